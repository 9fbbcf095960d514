/*
 * Shows a fixed-size window that downloads a new installer, checks it against a signed manifest
 * and saves and starts it only when every check passes; every outcome ends the process. Indir runs
 * after the window is shown. It fetches the manifest and its signature, verifies them with
 * checkedManifest, fetches the installer with fetchFile capped at the manifest's size, and
 * compares the result with installerMismatch. A refusal goes through fail, which shows the reason
 * and exits, and success goes through KurulumuBaslat.
 */
#include "session/dosyaindir.h"

#include <sodium.h>

#include <QCryptographicHash>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QProgressBar>
#include <QSaveFile>
#include <QStandardPaths>
#include <QTimer>
#include <QVBoxLayout>

#include "common/beklesin.h"
#include "common/desktop.h"
#include "common/mesajgoster.h"
#include "common/resources.h"
#include "common/settings.h"
#include "common/trust.h"

namespace zerda {

Tdosyaindir::Tdosyaindir(QWidget* owner, int _y)
    : QDialog(owner, Qt::Tool | Qt::WindowTitleHint),
      m_notice(new QLabel(this)),
      m_bilgi(new QLabel(this)),
      m_progress(new QProgressBar(this)) {
    setObjectName(QStringLiteral("dosyaindir"));
    m_notice->setTextFormat(Qt::PlainText);
    m_bilgi->setTextFormat(Qt::PlainText);
    setWindowTitle(QStringLiteral("Dosya İndir"));
    setFixedSize(543, 309);
    auto* layout = new QVBoxLayout(this);
    m_notice->setObjectName(QStringLiteral("sLabel1"));
    m_notice->setFont(programFont(27));
    m_notice->setStyleSheet(QStringLiteral("color: #434C58;"));  // colour value 5786691
    m_notice->setAlignment(Qt::AlignCenter);
    m_notice->setWordWrap(true);
    m_notice->setText(
        QStringLiteral(
            "Zerda Otomotiv B2B Programının\nYeni versiyonu indirilecektir\nLütfen Bekleyiniz...!\n"
            "Version: %1-3")
            .arg(_y));
    layout->addWidget(m_notice, 1);
    auto* panel = new QWidget(this);
    panel->setObjectName(QStringLiteral("Panel1"));
    panel->setFixedHeight(58);
    auto* bottom = new QVBoxLayout(panel);
    m_bilgi->setObjectName(QStringLiteral("bilgi"));
    m_bilgi->setFont(programFont(13, true));
    m_progress->setObjectName(QStringLiteral("ProgressBar1"));
    bottom->addWidget(m_bilgi);
    bottom->addWidget(m_progress);
    layout->addWidget(panel);
    // A trailing slash on the configured base is dropped, so the joined URL has one slash before
    // exe.
    QString base = Settings::text(Setting::UpdateBase);
    if (base.endsWith(QLatin1Char('/')))
        base.chop(1);
    // The manifest and signature URLs are this URL with .manifest and .manifest.sig appended.
    m_url = base + QStringLiteral("/exe/ZerdaB2BSetup.exe");
}

QString Tdosyaindir::installerPath() {
    // The folder is created if needed, so the saved file has a place to go.
    QString folder = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    QDir().mkpath(folder);
    return QDir(folder).filePath(QStringLiteral("ZerdaB2BSetup.exe"));
}

QString Tdosyaindir::progressText(qint64 read, qint64 length) {
    const QLocale locale;
    // Callers only pass a positive length. For 5 MiB read of 10 MiB this gives 50 percent and 5/10
    // Mb, with two decimals and the locale's decimal separator.
    const double percent = double(read) / double(length) * 100.0;
    return QStringLiteral("Bilgi: %") + locale.toString(percent, 'f', 2) +
           QStringLiteral("  İndirilen: ") + locale.toString(read / 1024.0 / 1024.0, 'f', 2) +
           QLatin1Char('/') + locale.toString(length / 1024.0 / 1024.0, 'f', 2) +
           QStringLiteral(" Mb");
}

void Tdosyaindir::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // Started once the window is on the screen, and only once.
    QTimer::singleShot(0, this, &Tdosyaindir::Indir);
}

// One download in the window's own loop, so that the window repaints and stays movable; taken
// only up to the limit.
Tdosyaindir::Download Tdosyaindir::fetchFile(const QString& url, qint64 limit, bool showProgress) {
    applyConfiguredTrust();
    QNetworkAccessManager network;
    network.setCookieJar(nullptr);
    QNetworkRequest request{QUrl(url)};
    request.setRawHeader(
        "Accept",
        "text/html,application/xhtml+xml,application/xml;q=0.9,image/webp,image/apng,*/*;q=0.8");
    request.setRawHeader("Accept-Language", "en-US,tr-TR;q=0.8,tr;q=0.6,en;q=0.4");
    request.setRawHeader(
        "User-Agent",
        "Mozilla/5.0 (Windows NT 10.0; Win64; x64) AppleWebKit/537.36 (KHTML, like Gecko) "
        "Chrome/60.0.3112.32 Safari/537.36");
    // Qt asks for "gzip, deflate" itself and then also unpacks what comes compressed.
    request.setTransferTimeout(kZamanAsimiMs);
    // Redirects are followed only when they do not go from HTTPS to HTTP.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                         QNetworkRequest::NoLessSafeRedirectPolicy);
    QNetworkReply* reply = network.get(request);
    Download d;
    connect(reply, &QNetworkReply::downloadProgress, this,
            [this, reply, limit, showProgress, &d](qint64 read, qint64 length) {
                // Once either the bytes received or the announced total passes the limit, the
                // reply is aborted and marked tooLarge, so the transfer stops early.
                if (read > limit || length > limit) {
                    d.tooLarge = true;
                    reply->abort();
                    return;
                }
                // An unknown total (zero or less) leaves the bar untouched, which also keeps
                // progressText from dividing by zero.
                if (length <= 0 || !showProgress)
                    return;
                m_bilgi->setText(progressText(read, length));
                // Values are clamped to INT_MAX because QProgressBar takes int.
                m_progress->setMaximum(int(std::min<qint64>(length, INT_MAX)));
                m_progress->setValue(int(std::min<qint64>(read, INT_MAX)));
            });
    QEventLoop loop;
    connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    // The loop runs only while the reply is still open, and finished quits it.
    if (!reply->isFinished())
        loop.exec();
    // The status is 0 when no HTTP reply arrived.
    d.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    // An aborted oversized reply keeps an empty body.
    if (!d.tooLarge)
        d.body = reply->readAll();
    if (reply->error() != QNetworkReply::NoError)
        d.error = reply->errorString();
    reply->deleteLater();
    return d;
}

bool signatureValid(const QByteArray& data, const QByteArray& signature,
                    const QString& publicKeyBase64) {
    const QByteArray key = QByteArray::fromBase64(publicKeyBase64.toLatin1());
    // The key must decode to exactly crypto_sign_PUBLICKEYBYTES bytes and the signature must be
    // crypto_sign_BYTES long, otherwise the result is false without verifying, so a malformed
    // base64 key simply fails.
    return sodium_init() >= 0 && key.size() == crypto_sign_PUBLICKEYBYTES &&
           signature.size() == crypto_sign_BYTES &&
           crypto_sign_verify_detached(
               reinterpret_cast<const unsigned char*>(signature.data()),
               reinterpret_cast<const unsigned char*>(data.constData()), size_t(data.size()),
               reinterpret_cast<const unsigned char*>(key.constData())) == 0;
}

InstallerManifest checkedManifest(const QByteArray& manifest, const QByteArray& signature,
                                  const QString& publicKeyBase64, const QString& file,
                                  int ownVersion, const QDateTime& now) {
    InstallerManifest m;
    // The signature covers the exact manifest bytes, so it is checked before any JSON is parsed.
    if (!signatureValid(manifest, signature, publicKeyBase64)) {
        m.refusal =
            QStringLiteral("güncelleme bildirgesinin imzası doğrulanamadı; dosya kurulmadı");
        return m;
    }
    // Text that is not a JSON object gives an empty object, whose missing fields read as empty
    // text or zero and fail the checks below.
    const QJsonObject o = QJsonDocument::fromJson(manifest).object();
    m.file = o.value(QStringLiteral("dosya")).toString();
    m.version = o.value(QStringLiteral("surum")).toInt();
    m.size = qint64(o.value(QStringLiteral("boyut")).toDouble());
    m.sha256 = o.value(QStringLiteral("sha256")).toString().toLower().toLatin1();
    m.until = QDateTime::fromString(o.value(QStringLiteral("gecerlilik")).toString(), Qt::ISODate);
    // The checks run in this order and the first failure sets the only refusal; for example, surum
    // 12 against own version 12 is refused as not newer.
    if (m.file != file)
        m.refusal = QStringLiteral(
                        "güncelleme bildirgesi başka bir dosya için (%1); dosya "
                        "kurulmadı")
                        .arg(m.file);
    else if (m.version <= ownVersion)
        m.refusal = QStringLiteral(
                        "sunulan sürüm (%1) bu programın sürümünden (%2) yeni değil; "
                        "eski bir kurulum dosyası kurulmaz")
                        .arg(m.version)
                        .arg(ownVersion);
    else if (!m.until.isValid() || m.until < now)
        m.refusal =
            QStringLiteral("güncelleme bildirgesinin süresi dolmuş (%1); dosya kurulmadı")
                .arg(m.until.isValid()
                         ? m.until.toLocalTime().toString(QStringLiteral("dd.MM.yyyy HH:mm"))
                         : QStringLiteral("tarihsiz"));
    else if (m.size <= 0 || m.sha256.size() != 64)
        m.refusal = QStringLiteral("güncelleme bildirgesi eksik; dosya kurulmadı");
    return m;
}

QString installerMismatch(const InstallerManifest& manifest, const QByteArray& installer) {
    // The size is compared first. The hash, as lower-case hex, must then equal the manifest's
    // sha256, which checkedManifest also lowered.
    if (installer.size() != manifest.size ||
        QCryptographicHash::hash(installer, QCryptographicHash::Sha256).toHex() != manifest.sha256)
        return QStringLiteral(
            "indirilen dosya güncelleme bildirgesindekiyle aynı değil; dosya "
            "kurulmadı");
    return {};
}

void Tdosyaindir::Indir() {
    // basladi stops a second run if the window is shown again.
    if (basladi)
        return;
    basladi = true;
    const QString target = installerPath();
    // A leftover installer from an earlier run is removed before anything is fetched.
    if (QFile::exists(target))
        QFile::remove(target);

    // The signed manifest first: it says which file of which version may be installed.
    const Download manifest = fetchFile(m_url + QStringLiteral(".manifest"), 4096, false);
    const Download signature = fetchFile(m_url + QStringLiteral(".manifest.sig"), 1024, false);
    // Either download failing stops the update. The reason is 'çok büyük' for tooLarge, the HTTP
    // status when one arrived, and otherwise the network error text.
    for (const Download* d : {&manifest, &signature})
        if (d->status != 200 || !d->error.isEmpty() || d->tooLarge)
            return fail(QStringLiteral("güncelleme bildirgesi alınamadı (%1); dosya kurulmadı")
                            .arg(d->tooLarge     ? QStringLiteral("çok büyük")
                                 : d->status > 0 ? QStringLiteral("HTTP %1").arg(d->status)
                                                 : d->error));
    const InstallerManifest checked = checkedManifest(
        manifest.body, signature.body, Settings::text(Setting::UpdatePublicKey),
        QStringLiteral("ZerdaB2BSetup.exe"), kProgramVersion, QDateTime::currentDateTimeUtc());
    if (!checked.refusal.isEmpty())
        return fail(checked.refusal);

    // The configured megabytes, at least 1, are shifted into bytes: 50 gives 52,428,800.
    const qint64 limit = qint64(std::max(1, Settings::number(Setting::MaxInstallerMb))) << 20;
    // The cap is the smaller of that limit and the manifest size, so a body longer than the
    // manifest says is cut off as tooLarge. The refusal then names the limit when the manifest
    // size exceeds it, and otherwise reports a mismatch, because an empty body never matches the
    // manifest size.
    const Download installer = fetchFile(m_url, std::min(limit, checked.size), true);
    // An error status, an empty or oversized body, or other bytes than the manifest names are no
    // installer: nothing is saved, nothing started.
    if (installer.tooLarge)
        return fail(
            checked.size > limit
                ? QStringLiteral("indirilen dosya çok büyük (en çok %1 MB)").arg(limit >> 20)
                : installerMismatch(checked, {}));
    if (installer.status >= 400)
        return fail(QStringLiteral("sunucu HTTP %1 ile yanıt verdi").arg(installer.status));
    if (!installer.error.isEmpty())
        return fail(installer.error);
    if (installer.body.isEmpty())
        return fail(QStringLiteral("indirilen dosya boş"));
    if (const QString mismatch = installerMismatch(checked, installer.body); !mismatch.isEmpty())
        return fail(mismatch);
    // The bytes are written only after they match, and QSaveFile puts them at target only on
    // commit.
    QSaveFile file(target);
    if (!file.open(QIODevice::WriteOnly) || file.write(installer.body) != installer.body.size() ||
        !file.commit())
        return fail(QStringLiteral("%1 yazılamadı: %2").arg(target, file.errorString()));
    KurulumuBaslat(target);
}

void Tdosyaindir::KurulumuBaslat(const QString& path) {
    // The installer runs on its own; the program ends whether or not it could be started.
    QFile::setPermissions(path,
                          QFile::permissions(path) | QFileDevice::ExeOwner | QFileDevice::ExeUser);
    startDetachedProgram(path, {QStringLiteral("/silent")});
    terminateProcess(0);
}

void Tdosyaindir::fail(const QString& reason) {
    // The reason follows a fixed heading, and the exit code is 0, so a refused update also ends
    // the program.
    standardMessage(QMessageBox::Critical, QStringLiteral("Hata Oluştu !\r\nHata: ") + reason);
    terminateProcess(0);
}

}  // namespace zerda
