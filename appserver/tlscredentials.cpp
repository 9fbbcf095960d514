/*
 * Loads a PEM certificate chain and private key with GnuTLS, checks that they belong together by
 * signing a probe with the key and verifying it with the first certificate, and offers them to TLS
 * handshakes. The constructor loads once and then registers the object in a process-wide pointer,
 * because the static retrieve callback receives no object. reload builds a new set without the
 * lock, so a failing load throws before anything changes. It then makes that set current under the
 * mutex and keeps it, so sets already handed to handshakes stay alive.
 */
#include "appserver/tlscredentials.h"

#include <gnutls/x509.h>

#include <QFile>

#include "protocol/errors.h"

namespace zerda::appserver {

namespace {

// Set by the most recently constructed TlsCredentials and read by retrieve without a lock.
std::atomic<TlsCredentials*> g_credentials{nullptr};

QByteArray readPem(const QString& path, const QString& what) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw Error(QStringLiteral("%1 okunamadı: %2 (%3)").arg(what, path, file.errorString()));
    // Reads at most 1 MiB. The "-----BEGIN " test only rejects files that have no PEM header at
    // all; the real parsing happens in load.
    QByteArray bytes = file.read(1024 * 1024);
    if (!bytes.contains("-----BEGIN "))
        throw Error(QStringLiteral("%1 PEM biçiminde değil: %2").arg(what, path));
    return bytes;
}

// The datum points into `bytes` without copying, so `bytes` must stay alive and unchanged while
// GnuTLS reads the datum.
gnutls_datum_t datum(QByteArray& bytes) {
    return {reinterpret_cast<unsigned char*>(bytes.data()), unsigned(bytes.size())};
}

}  // namespace

// Owns the imported certificates and the key. Whenever a load throws after this exists, the
// unique_ptr's unwinding releases whatever was imported.
struct TlsCredentials::Loaded {
    std::vector<gnutls_pcert_st> chain;
    gnutls_privkey_t key = nullptr;
    ~Loaded() {
        for (gnutls_pcert_st& c : chain)
            gnutls_pcert_deinit(&c);
        if (key)
            gnutls_privkey_deinit(key);
    }
};

TlsCredentials::TlsCredentials(const QString& certificateFile, const QString& keyFile)
    : m_certificateFile(certificateFile), m_keyFile(keyFile) {
    reload();
    g_credentials = this;
}

// Clears the global pointer only if it still names this object, so destroying an older object
// leaves a newer one registered.
TlsCredentials::~TlsCredentials() {
    TlsCredentials* self = this;
    g_credentials.compare_exchange_strong(self, nullptr);
}

std::unique_ptr<TlsCredentials::Loaded> TlsCredentials::load() const {
    QByteArray certificate = readPem(m_certificateFile, QStringLiteral("Sertifika"));
    QByteArray key = readPem(m_keyFile, QStringLiteral("Sertifikanın anahtarı"));
    auto loaded = std::make_unique<Loaded>();
    // `count` goes in as the capacity and comes out as the number imported. For example, a leaf
    // plus one intermediate turns 16 into 2, and the resize below shrinks the chain to 2.
    constexpr unsigned kMostInChain = 16;
    loaded->chain.resize(kMostInChain);
    unsigned count = kMostInChain;
    const gnutls_datum_t certificateData = datum(certificate);
    int rc = gnutls_pcert_list_import_x509_raw(loaded->chain.data(), &count, &certificateData,
                                               GNUTLS_X509_FMT_PEM, 0);
    if (rc < 0) {
        // Cleared so that ~Loaded deinitialises none of the entries the failed import left unset.
        loaded->chain.clear();
        throw Error(QStringLiteral("Sertifika okunamadı (%1): %2")
                        .arg(m_certificateFile, QString::fromUtf8(gnutls_strerror(rc))));
    }
    loaded->chain.resize(count);
    const gnutls_datum_t keyData = datum(key);
    if ((rc = gnutls_privkey_init(&loaded->key)) < 0 ||
        (rc = gnutls_privkey_import_x509_raw(loaded->key, &keyData, GNUTLS_X509_FMT_PEM, nullptr,
                                             0)) < 0)
        throw Error(QStringLiteral("Sertifikanın anahtarı okunamadı (%1): %2")
                        .arg(m_keyFile, QString::fromUtf8(gnutls_strerror(rc))));
    // The key must be the certificate's: signed with one, checked with the other.
    const QByteArray probe("zerda");
    const gnutls_datum_t probeData = {
        reinterpret_cast<unsigned char*>(const_cast<char*>(probe.constData())),
        unsigned(probe.size())};
    gnutls_datum_t signature{};
    // The signature algorithm follows the key's type with SHA-256, for example RSA-SHA256 for an
    // RSA key. Verification uses the same algorithm.
    const gnutls_sign_algorithm_t algorithm = gnutls_pk_to_sign(
        gnutls_pk_algorithm_t(gnutls_privkey_get_pk_algorithm(loaded->key, nullptr)),
        GNUTLS_DIG_SHA256);
    rc = gnutls_privkey_sign_data2(loaded->key, algorithm, 0, &probeData, &signature);
    if (rc >= 0) {
        rc = gnutls_pubkey_verify_data2(loaded->chain.front().pubkey, algorithm, 0, &probeData,
                                        &signature);
        // The signature buffer is allocated by GnuTLS and freed whether or not verification
        // passed.
        gnutls_free(signature.data);
    }
    // A negative rc here means either signing or verification failed; both count as a mismatch.
    if (rc < 0)
        throw Error(QStringLiteral("Sertifika (%1) ile anahtarı (%2) birbirine ait değil")
                        .arg(m_certificateFile, m_keyFile));
    return loaded;
}

void TlsCredentials::reload() {
    std::unique_ptr<Loaded> loaded = load();
    std::lock_guard lock(m_mutex);
    // Sets are appended and never removed while the object lives, since handshakes hold raw
    // pointers into them.
    m_current = loaded.get();
    m_loaded.push_back(std::move(loaded));
}

// The request details are ignored, so every handshake gets the same chain. A negative return fails
// the handshake when nothing is registered or loaded yet.
int TlsCredentials::retrieve(gnutls_session_t, const gnutls_datum_t*, int,
                             const gnutls_pk_algorithm_t*, int, gnutls_pcert_st** chain,
                             unsigned int* chainLength, gnutls_privkey_t* key) {
    TlsCredentials* credentials = g_credentials;
    Loaded* current = credentials ? credentials->m_current.load() : nullptr;
    if (!current)
        return -1;
    *chain = current->chain.data();
    *chainLength = unsigned(current->chain.size());
    *key = current->key;
    return 0;
}

}  // namespace zerda::appserver
