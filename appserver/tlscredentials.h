#pragma once

#include <gnutls/abstract.h>
#include <gnutls/gnutls.h>

#include <QString>
#include <atomic>
#include <memory>
#include <mutex>
#include <vector>

namespace zerda::appserver {

// The server's certificate (with its chain) and key, read from their PEM files, and read again on
// request (a renewal) while the server serves: each new TLS handshake takes the current ones, the
// connections already open keep theirs. The credentials of a process are one: the handshake's
// callback has no word of which server asks.
class TlsCredentials {
public:
    // Reads both files; raises Error when they can't be read or do not belong together.
    TlsCredentials(const QString& certificateFile, const QString& keyFile);
    ~TlsCredentials();
    TlsCredentials(const TlsCredentials&) = delete;
    TlsCredentials& operator=(const TlsCredentials&) = delete;

    // Reads the files again; raises Error and keeps the current ones when they are not good.
    void reload();

    // For the TLS library: hands the current certificate chain and key to a handshake.
    static int retrieve(gnutls_session_t session, const gnutls_datum_t* requestedAuthorities,
                        int authorityCount, const gnutls_pk_algorithm_t* algorithms,
                        int algorithmCount, gnutls_pcert_st** chain, unsigned int* chainLength,
                        gnutls_privkey_t* key);

private:
    struct Loaded;
    std::unique_ptr<Loaded> load() const;

    QString m_certificateFile;
    QString m_keyFile;
    std::mutex m_mutex;
    // Every set read is kept to the end: a handshake may still hold an earlier one.
    std::vector<std::unique_ptr<Loaded>> m_loaded;
    std::atomic<Loaded*> m_current{nullptr};
};

}  // namespace zerda::appserver
