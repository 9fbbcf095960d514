/*
 * Hashes and checks passwords with libsodium's Argon2id, and makes credential digests whose key
 * lives only as long as the process. Every entry point calls initialise first, which runs
 * sodium_init once and throws on every call if it failed. hashPasswords spreads hashPassword over
 * threads, and verifyPassword screens the stored text with isPasswordHash before asking libsodium.
 */
#include "appserver/passwords.h"

#include <sodium.h>

#include <atomic>
#include <exception>
#include <mutex>
#include <thread>
#include <vector>

#include "protocol/errors.h"

namespace zerda::appserver {

namespace {

// Two passes over 19 MiB; each stored hash carries its own cost, so changing these affects only
// hashes made afterwards.
constexpr unsigned long long kOpsLimit = 2;
constexpr size_t kMemLimit = 19u * 1024 * 1024;

void initialise() {
    // A function-local static is set up once even when threads race to it; a failed start is
    // remembered, so every later call throws too.
    static const bool ready = sodium_init() >= 0;
    if (!ready)
        throw Error(QStringLiteral("Şifreleme kitaplığı başlatılamadı"));
}

}  // namespace

QString hashPassword(const QString& password) {
    initialise();
    const QByteArray bytes = password.toUtf8();
    char out[crypto_pwhash_STRBYTES];
    if (crypto_pwhash_str_alg(out, bytes.constData(), size_t(bytes.size()), kOpsLimit, kMemLimit,
                              crypto_pwhash_ALG_ARGON2ID13) != 0)
        throw Error(QStringLiteral("Şifre özeti çıkarılamadı (bellek yetersiz)"));
    // libsodium writes ASCII ended by a NUL into out, so fromLatin1 reads up to that NUL.
    return QString::fromLatin1(out);
}

QStringList hashPasswords(const QStringList& passwords) {
    initialise();
    QStringList hashes(passwords.size());
    // Threads take the next index from the shared counter, so each password is hashed exactly once
    // and each slot of hashes is written by one thread only.
    std::atomic<qsizetype> next{0};
    std::exception_ptr failure;
    std::mutex failureMutex;
    auto work = [&] {
        try {
            for (qsizetype i = next++; i < passwords.size(); i = next++)
                hashes[i] = hashPassword(passwords.at(i));
        } catch (...) {
            std::lock_guard lock(failureMutex);
            failure = std::current_exception();
        }
    };
    const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
    std::vector<std::thread> workers;
    // No more threads than passwords, the calling thread counting as one, so an empty list starts
    // none and returns an empty list.
    const qsizetype threads = std::min<qsizetype>(cores, passwords.size());
    for (qsizetype i = 1; i < threads; ++i)
        workers.emplace_back(work);
    work();
    for (std::thread& t : workers)
        t.join();
    if (failure)
        std::rethrow_exception(failure);
    return hashes;
}

bool verifyPassword(const QString& storedHash, const QString& password) {
    initialise();
    if (!isPasswordHash(storedHash))
        return false;
    const QByteArray hash = storedHash.toLatin1();
    const QByteArray bytes = password.toUtf8();
    return crypto_pwhash_str_verify(hash.constData(), bytes.constData(), size_t(bytes.size())) == 0;
}

bool isPasswordHash(const QString& text) {
    // The length bound leaves room for the NUL within crypto_pwhash_STRBYTES; text that is not
    // Argon2id is turned away before libsodium sees it.
    return text.startsWith(QLatin1String("$argon2id$")) && text.size() < crypto_pwhash_STRBYTES;
}

QByteArray credentialDigest(const QString& user, const QString& password, const QString& address) {
    initialise();
    // The key is random, made on first use and held only in memory, so the same credentials give
    // different digests in each run of the process.
    static const QByteArray key = [] {
        QByteArray k(crypto_generichash_KEYBYTES, Qt::Uninitialized);
        randombytes_buf(k.data(), size_t(k.size()));
        return k;
    }();
    crypto_generichash_state state;
    crypto_generichash_init(&state, reinterpret_cast<const unsigned char*>(key.constData()),
                            size_t(key.size()), crypto_generichash_BYTES);
    for (const QString& part : {user, password, address}) {
        const QByteArray bytes = part.toUtf8();
        // Each part with its length first, so "AB"+"C" and "A"+"BC" differ.
        const quint64 length = quint64(bytes.size());
        crypto_generichash_update(&state, reinterpret_cast<const unsigned char*>(&length),
                                  sizeof length);
        crypto_generichash_update(&state, reinterpret_cast<const unsigned char*>(bytes.constData()),
                                  size_t(bytes.size()));
    }
    QByteArray digest(crypto_generichash_BYTES, Qt::Uninitialized);
    crypto_generichash_final(&state, reinterpret_cast<unsigned char*>(digest.data()),
                             size_t(digest.size()));
    return digest;
}

}  // namespace zerda::appserver
