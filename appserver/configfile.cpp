#include "appserver/configfile.h"

#include <arpa/inet.h>

#include <QFile>
#include <QStringList>

#include "appserver/commandline.h"

namespace zerda::appserver {

namespace {

struct OptionRule {
    const char* option;
    int low = 0, high = 0;  // a number in [low, high] when high > 0
    enum Kind { Text, Number, Addresses, Switch } kind = Text;
};

const QList<OptionRule>& optionRules() {
    static const QList<OptionRule> rules = {
        {"--db"},
        {"--listen"},
        {"--port", 0, 65535, OptionRule::Number},
        {"--tls-cert"},
        {"--tls-key"},
        {"--connections-per-address", 1, 100000, OptionRule::Number},
        {"--trusted-proxy", 0, 0, OptionRule::Addresses},
        {"--request-deadline", 1, 3600, OptionRule::Number},
        {"--workers", 1, 256, OptionRule::Number},
        {"--metrics-from", 0, 0, OptionRule::Addresses},
        {"--request-log", 0, 0, OptionRule::Switch},
    };
    return rules;
}

bool isIpAddress(const QString& text) {
    const QByteArray bytes = text.toLatin1();
    unsigned char address[sizeof(in6_addr)];
    return inet_pton(AF_INET, bytes.constData(), address) == 1 ||
           inet_pton(AF_INET6, bytes.constData(), address) == 1;
}

}  // namespace

const QStringList& configurableOptions() {
    static const QStringList options = [] {
        QStringList list;
        for (const OptionRule& r : optionRules())
            list << QLatin1String(r.option);
        return list;
    }();
    return options;
}

QString complaintAbout(const QString& option, const QString& value) {
    for (const OptionRule& r : optionRules()) {
        if (option != QLatin1String(r.option))
            continue;
        switch (r.kind) {
            case OptionRule::Number: {
                bool ok = false;
                const int v = value.toInt(&ok);
                if (!ok || v < r.low || v > r.high)
                    return QStringLiteral("%1 ile %2 arasında bir sayı olmalı")
                        .arg(r.low)
                        .arg(r.high);
                return {};
            }
            case OptionRule::Addresses:
                for (const QString& a : value.split(QLatin1Char(','), Qt::SkipEmptyParts))
                    if (!isIpAddress(a.trimmed()))
                        return QStringLiteral("'%1' bir IP adresi değil").arg(a.trimmed());
                return {};
            case OptionRule::Switch:
                if (value != QLatin1String("on") && value != QLatin1String("off"))
                    return QStringLiteral("on ya da off olmalı");
                return {};
            case OptionRule::Text:
                if (value.isEmpty())
                    return QStringLiteral("boş olamaz");
                return {};
        }
    }
    return QStringLiteral("bilinmeyen ayar");
}

QHash<QString, QString> readConfigFile(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        throw UsageError(
            QStringLiteral("Ayar dosyası okunamadı: %1 (%2)").arg(path, file.errorString()));
    QHash<QString, QString> options;
    int number = 0;
    while (!file.atEnd()) {
        ++number;
        const QString line = QString::fromUtf8(file.readLine()).trimmed();
        auto refuse = [&](const QString& why) {
            return UsageError(QStringLiteral("%1:%2: %3").arg(path).arg(number).arg(why));
        };
        if (line.isEmpty() || line.startsWith(QLatin1Char('#')) ||
            line.startsWith(QLatin1Char(';')))
            continue;
        if (line.startsWith(QLatin1Char('['))) {
            if (line != QLatin1String("[serve]"))
                throw refuse(QStringLiteral("bilinmeyen bölüm %1 (yalnızca [serve])").arg(line));
            continue;
        }
        const qsizetype equals = line.indexOf(QLatin1Char('='));
        if (equals <= 0)
            throw refuse(
                QStringLiteral("'anahtar = değer' biçiminde değil: %1").arg(line.left(80)));
        const QString key = line.left(equals).trimmed();
        const QString value = line.mid(equals + 1).trimmed();
        const QString option = QStringLiteral("--") + key;
        if (!configurableOptions().contains(option))
            throw refuse(QStringLiteral("bilinmeyen ayar '%1' (bilinenler: %2)")
                             .arg(key.left(60), configurableOptions()
                                                    .join(QStringLiteral(", "))
                                                    .remove(QStringLiteral("--"))));
        if (options.contains(option))
            throw refuse(QStringLiteral("'%1' iki kez verilmiş").arg(key));
        if (const QString why = complaintAbout(option, value); !why.isEmpty())
            throw refuse(QStringLiteral("%1: %2").arg(key, why));
        options.insert(option, value);
    }
    return options;
}

}  // namespace zerda::appserver
