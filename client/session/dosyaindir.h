#pragma once

#include <QDateTime>
#include <QDialog>

#include "server/connection.h"

class QLabel;
class QProgressBar;

namespace zerda {

// This program's version; the server names the one it expects of each user.
inline constexpr int kProgramVersion = 3;

// "Dosya İndir": the server expects another client version, so the installer is downloaded from
// the update server, started in its silent mode, and the program ends. There is no way back.
// Whether the signature is the distributor's Ed25519 signature of the data, for the public key in
// Base64.
bool signatureValid(const QByteArray& data, const QByteArray& signature,
                    const QString& publicKeyBase64);

// What the distributor signs beside an installer: the file it is for, the version it installs,
// the file's size and SHA-256, and the time it is good until. The program installs only a file
// whose manifest is signed with its key, is for this installer, names a version above its own and
// has not expired, and whose bytes are the ones the manifest names.
struct InstallerManifest {
    QString file;
    int version = 0;
    qint64 size = 0;
    QByteArray sha256;  // in hexadecimal, lower case
    QDateTime until;
    QString refusal;  // why the manifest is not taken; empty when it is
};
InstallerManifest checkedManifest(const QByteArray& manifest, const QByteArray& signature,
                                  const QString& publicKeyBase64, const QString& file,
                                  int ownVersion, const QDateTime& now);
// Why the downloaded bytes are not the installer the manifest names; empty when they are.
QString installerMismatch(const InstallerManifest& manifest, const QByteArray& installer);

class Tdosyaindir : public QDialog {
    Q_OBJECT
public:
    static constexpr int kZamanAsimiMs = 60000;

    Tdosyaindir(QWidget* owner, int _y);

    // Where the installer is saved: the local application-data folder.
    static QString installerPath();
    // The progress text for R bytes read of L.
    static QString progressText(qint64 read, qint64 length);

protected:
    void showEvent(QShowEvent* event) override;

private:
    struct Download {
        int status = 0;
        QByteArray body;
        QString error;
        bool tooLarge = false;
    };
    Download fetchFile(const QString& url, qint64 limit, bool showProgress);
    void Indir();
    void KurulumuBaslat(const QString& path);
    void fail(const QString& reason);

    QLabel* m_notice;
    QLabel* m_bilgi;
    QProgressBar* m_progress;
    QString m_url;
    bool basladi = false;
};

}  // namespace zerda
