#pragma once

#include <QProcess>
#include <QString>
#include <QTemporaryDir>

// A self-signed certificate for a test server, made with the openssl command: `name`.pem and its
// key `name`.key in the folder, for the subject's alternative name (e.g. "IP:127.0.0.1"); an EC
// key on P-256 unless another key is named ("rsa:2048").
inline bool makeCertificate(const QTemporaryDir& dir, const QString& name,
                            const QString& subjectAltName, const QString& key = QString()) {
    const QStringList newKey = key.isEmpty()
                                   ? QStringList{QStringLiteral("ec"), QStringLiteral("-pkeyopt"),
                                                 QStringLiteral("ec_paramgen_curve:prime256v1")}
                                   : QStringList{key};
    QProcess openssl;
    openssl.start(
        QStringLiteral("openssl"),
        QStringList{QStringLiteral("req"), QStringLiteral("-x509"), QStringLiteral("-newkey")} +
            newKey +
            QStringList{QStringLiteral("-nodes"), QStringLiteral("-days"), QStringLiteral("2"),
                        QStringLiteral("-subj"), QStringLiteral("/CN=Zerda"),
                        QStringLiteral("-addext"),
                        QStringLiteral("subjectAltName=") + subjectAltName,
                        QStringLiteral("-keyout"), dir.filePath(name + QStringLiteral(".key")),
                        QStringLiteral("-out"), dir.filePath(name + QStringLiteral(".pem"))});
    return openssl.waitForFinished(20000) && openssl.exitStatus() == QProcess::NormalExit &&
           openssl.exitCode() == 0;
}

// The options of serve that make it serve HTTPS with the certificate `name` of the folder.
inline QStringList tlsOptions(const QTemporaryDir& dir, const QString& name) {
    return {QStringLiteral("--tls-cert"), dir.filePath(name + QStringLiteral(".pem")),
            QStringLiteral("--tls-key"), dir.filePath(name + QStringLiteral(".key"))};
}
