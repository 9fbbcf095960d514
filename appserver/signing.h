#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>

namespace zerda::appserver {

// Ed25519 signatures of the installers the server hands out (libsodium). A key file holds the
// secret key in Base64, readable by its owner only; the public key goes beside it in FILE.pub.

// What the distributor signs beside an installer, so that the program installs only a newer
// version, only before the manifest expires and only the very file: a small JSON object with the
// file's name ("dosya"), the version it installs ("surum"), its size in bytes ("boyut"), its
// SHA-256 in hexadecimal ("sha256") and the time it is good until ("gecerlilik", UTC, ISO 8601).
QByteArray installerManifest(const QString& fileName, const QByteArray& installer, int version,
                             const QDateTime& until);

// Makes a new key pair; returns the public key in Base64. Raises Error when a file can't be
// written.
QString makeSigningKey(const QString& path);
// The detached signature (64 bytes) of the data with the secret key of the file. Raises Error
// when the file holds no key.
QByteArray signDetached(const QByteArray& data, const QString& keyPath);

}  // namespace zerda::appserver
