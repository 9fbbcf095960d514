#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace zerda::appserver {

// Passwords are kept as Argon2id hashes in libsodium's text form ("$argon2id$v=19$m=...").
// The cost is the common recommendation for interactive logins: 19 MiB of memory, two passes
// (about 20 ms on the reference machine); it is read back from every stored hash, so hashes made
// with other costs still verify.
QString hashPassword(const QString& password);

// The shortest password that may be set anew (the demo users keep their short ones).
inline constexpr int kShortestPassword = 8;
// Many at once, on every core (a new database's users, a migration).
QStringList hashPasswords(const QStringList& passwords);
bool verifyPassword(const QString& storedHash, const QString& password);
bool isPasswordHash(const QString& text);

// A keyed BLAKE2b digest of the parts with a key made at start-up: an identifier of verified
// credentials that is useless outside this process.
QByteArray credentialDigest(const QString& user, const QString& password, const QString& address);

}  // namespace zerda::appserver
