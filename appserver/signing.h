#pragma once

#include <QByteArray>
#include <QString>

namespace zerda::appserver {

// Ed25519 signatures of the installers the server hands out (libsodium). A key file holds the
// secret key in Base64, readable by its owner only; the public key goes beside it in FILE.pub.

// Makes a new key pair; returns the public key in Base64. Raises Error when a file can't be
// written.
QString makeSigningKey(const QString& path);
// The detached signature (64 bytes) of the data with the secret key of the file. Raises Error
// when the file holds no key.
QByteArray signDetached(const QByteArray& data, const QString& keyPath);

}  // namespace zerda::appserver
