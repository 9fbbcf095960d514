/*
 * Makes Ed25519 key files and signs bytes with them, and builds the JSON manifest that is signed
 * beside an installer. makeSigningKey writes the Base64 secret key to a file asked to be
 * owner-only, and the public key to a ".pub" file beside it. signDetached reads that secret file
 * back, so a key must be made before anything can be signed. Both call sodium_init themselves, so
 * neither depends on the other running first. Each failure raises Error with the path and the
 * file's error text.
 */
#include "appserver/signing.h"

#include <sodium.h>

#include <QCryptographicHash>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>

#include "protocol/errors.h"

namespace zerda::appserver {

namespace {

// QSaveFile replaces the target only on commit, so a failed write leaves any earlier key file as
// it was. The permissions are narrowed before the secret is written.
void writePrivately(const QString& path, const QByteArray& text) {
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) ||
        !file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner) ||
        file.write(text) != text.size() || !file.commit())
        throw Error(QStringLiteral("%1 yazılamadı: %2").arg(path, file.errorString()));
}

}  // namespace

QByteArray installerManifest(const QString& fileName, const QByteArray& installer, int version,
                             const QDateTime& until) {
    // The bytes returned are what gets signed, so the verifier must check exactly these compact
    // bytes. The size goes in as a double because JSON numbers are doubles in Qt.
    return QJsonDocument(
               QJsonObject{
                   {QStringLiteral("dosya"), fileName},
                   {QStringLiteral("surum"), version},
                   {QStringLiteral("boyut"), double(installer.size())},
                   {QStringLiteral("sha256"),
                    QString::fromLatin1(
                        QCryptographicHash::hash(installer, QCryptographicHash::Sha256).toHex())},
                   {QStringLiteral("gecerlilik"), until.toUTC().toString(Qt::ISODate)}})
        .toJson(QJsonDocument::Compact);
}

QString makeSigningKey(const QString& path) {
    if (sodium_init() < 0)
        throw Error(QStringLiteral("Şifreleme kitaplığı başlatılamadı"));
    unsigned char publicKey[crypto_sign_PUBLICKEYBYTES];
    unsigned char secretKey[crypto_sign_SECRETKEYBYTES];
    crypto_sign_keypair(publicKey, secretKey);
    const QByteArray secret =
        QByteArray(reinterpret_cast<const char*>(secretKey), sizeof secretKey).toBase64();
    // The raw secret on the stack is wiped once its Base64 copy exists.
    sodium_memzero(secretKey, sizeof secretKey);
    const QByteArray pub =
        QByteArray(reinterpret_cast<const char*>(publicKey), sizeof publicKey).toBase64();
    writePrivately(path, secret + '\n');
    QSaveFile file(path + QStringLiteral(".pub"));
    // The public key file is written with default permissions. The written length is checked
    // against the key plus its newline.
    if (!file.open(QIODevice::WriteOnly) || file.write(pub + '\n') != pub.size() + 1 ||
        !file.commit())
        throw Error(QStringLiteral("%1 yazılamadı: %2").arg(file.fileName(), file.errorString()));
    return QString::fromLatin1(pub);
}

QByteArray signDetached(const QByteArray& data, const QString& keyPath) {
    if (sodium_init() < 0)
        throw Error(QStringLiteral("Şifreleme kitaplığı başlatılamadı"));
    QFile file(keyPath);
    if (!file.open(QIODevice::ReadOnly))
        throw Error(QStringLiteral("%1 okunamadı: %2").arg(keyPath, file.errorString()));
    // trimmed drops the newline that makeSigningKey appends. Any file that decodes to another
    // length is refused; a ".pub" file, for example, decodes to 32 bytes, not 64.
    const QByteArray secret = QByteArray::fromBase64(file.readAll().trimmed());
    if (secret.size() != crypto_sign_SECRETKEYBYTES)
        throw Error(QStringLiteral("%1 bir imza anahtarı değil (keygen ile yapılır)").arg(keyPath));
    QByteArray signature(crypto_sign_BYTES, Qt::Uninitialized);
    // The signature's length is fixed, so no length is asked back.
    crypto_sign_detached(reinterpret_cast<unsigned char*>(signature.data()), nullptr,
                         reinterpret_cast<const unsigned char*>(data.constData()),
                         size_t(data.size()),
                         reinterpret_cast<const unsigned char*>(secret.constData()));
    return signature;
}

}  // namespace zerda::appserver
