/*
 * Reads and writes the remembered login. A small INI-like file holds the name and the tick, and
 * the password goes through secretStore under a key built from the name. AyarOku parses the file
 * line by line. When it finds a password stored in the file, it calls AyarKaydet to rewrite the
 * file without it.
 */
#include "session/ayarlar.h"

#include <QDir>
#include <QFile>
#include <QSaveFile>
#include <optional>

#include "common/utils.h"
#include "protocol/errors.h"
#include "session/secretstore.h"

namespace zerda {

namespace {
const QString kSection = QStringLiteral("kullanici");
const QString kHatirla = QStringLiteral("hatırla");
}  // namespace

QString settingsFilePath() {
    return QDir(YerelKlasor()).filePath(QStringLiteral("ayar.ini"));
}

namespace {

// The file alone: the name and the tick.
void writeFile(const QString& path, const LoginSettings& settings) {
    // QSaveFile writes to a temporary file and replaces path only on commit, so a failed write
    // leaves the old file as it was.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Text))
        throw Error(QStringLiteral("%1 yazılamadı: %2").arg(path, file.errorString()));
    // What a user is called is nobody else's business either.
    if (!file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner))
        throw Error(QStringLiteral("%1 yazılamadı: %2").arg(path, file.errorString()));
    // For the name demo with the tick set, this gives three lines: [kullanici], isim=demo and
    // hatırla=1; no password line is written.
    const QString text = QStringLiteral("[%1]\nisim=%2\n%3=%4\n")
                             .arg(kSection, settings.isim, kHatirla,
                                  settings.hatirla ? QStringLiteral("1") : QStringLiteral("0"));
    file.write(text.toUtf8());
    if (!file.commit())
        throw Error(QStringLiteral("%1 yazılamadı: %2").arg(path, file.errorString()));
}

QString secretKey(const QString& user) {
    return QStringLiteral("kullanici/") + user;
}

}  // namespace

bool AyarOku(const QString& path, LoginSettings& out) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return false;
    out = LoginSettings();
    QString section;
    QString hatirla;
    bool sawHatirla = false;
    std::optional<QString> inFile;  // a password an older program wrote into the file
    // Lines are trimmed, empty lines and those starting with ';' are skipped, and a repeated key
    // keeps its last value.
    for (const QString& raw : QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'))) {
        const QString line = raw.trimmed();
        if (line.isEmpty() || line.startsWith(QLatin1Char(';')))
            continue;
        if (line.startsWith(QLatin1Char('[')) && line.endsWith(QLatin1Char(']'))) {
            section = line.mid(1, line.size() - 2).trimmed();
            continue;
        }
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        // Lines outside the kullanici section (matched without regard to case) and lines without
        // '=' are ignored.
        if (eq < 0 || section.compare(kSection, Qt::CaseInsensitive) != 0)
            continue;
        const QString key = line.left(eq).trimmed();
        // The value is not trimmed, so spaces after '=' stay part of the name.
        const QString value = line.mid(eq + 1);
        if (key.compare(QStringLiteral("isim"), Qt::CaseInsensitive) == 0)
            out.isim = value;
        else if (key.compare(QStringLiteral("sifre"), Qt::CaseInsensitive) == 0)
            inFile = value;
        else if (key.compare(kHatirla, Qt::CaseInsensitive) == 0) {
            hatirla = value.trimmed();
            sawHatirla = true;
        }
    }
    file.close();
    bool ok = false;
    const int flag = hatirla.toInt(&ok);
    // Only a hatırla that is present and parses as the integer 0 turns remembering off: '0' gives
    // false, while 'no' or an absent key gives true.
    out.hatirla = !sawHatirla || !ok || flag != 0;
    if (inFile) {
        out.sifre = out.hatirla ? *inFile : QString();
        // Out of the file at once; into the store when it is to be remembered.
        try {
            // A failed rewrite is swallowed, and the settings read are still returned.
            AyarKaydet(path, out);
        } catch (const Error&) {
        }
    } else if (out.hatirla && !out.isim.isEmpty()) {
        // An absent store entry gives an empty password.
        out.sifre = secretStore().read(secretKey(out.isim)).value_or(QString());
    }
    return true;
}

void AyarKaydet(const QString& path, const LoginSettings& settings) {
    writeFile(path, settings);
    // With an empty name the store is left untouched; an unticked box writes the empty text under
    // the name.
    if (!settings.isim.isEmpty())
        secretStore().write(secretKey(settings.isim),
                            settings.hatirla ? settings.sifre : QString());
}

}  // namespace zerda
