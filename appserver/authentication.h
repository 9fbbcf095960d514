#pragma once

#include <QByteArray>
#include <QHash>
#include <QMutex>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <chrono>
#include <exception>
#include <functional>
#include <memory>
#include <optional>

namespace zerda::appserver {

// The user name and password a request carries (HTTP Basic authorization).
struct Credentials {
    QString user;
    QString password;
    bool given = false;
};

// Reads "Basic <base64 of user:password>"; nothing when the header is missing or malformed, and
// `given` with empty texts when it is there but unreadable, so that it counts as wrong.
Credentials parseBasicAuthorization(const QByteArray& header);

// Who calls: the user the credentials proved, as the database holds it now.
struct Caller {
    int sirano = 0;
    QString name;
    QString password;  // the password the caller proved
    int customerType = 0;
    bool active = false;
    int ownAccount = 0;     // a dealer's account
    int salespersonNo = 0;  // a salesperson's number
    QString workstation;    // the workstation bound to the user; empty when none is
    bool isSalesperson() const { return customerType == 1 || customerType == 2; }
};

struct GuessPolicy {
    int freeByAddress = 10;
    int refuseByAddress = 20;
    int freeByUser = 5;
    int refuseByPair = 10;
    std::chrono::milliseconds firstDelay{50};
    std::chrono::milliseconds longestDelay{500};
    std::chrono::seconds window{15 * 60};
};

// Where the counts of failures are kept: in the process, or in the database that every server
// process on it shares. A count is a number of failures and the time of the last one; one older
// than the window counts as none.
class GuessCounts {
public:
    using Clock = std::chrono::system_clock;
    virtual ~GuessCounts() = default;
    virtual int failures(const QString& key, Clock::time_point at, std::chrono::seconds window) = 0;
    // One more failure under each key.
    virtual void count(const QStringList& keys, Clock::time_point at,
                       std::chrono::seconds window) = 0;
    virtual void forget(const QStringList& keys) = 0;
};

std::unique_ptr<GuessCounts> countsInMemory();
class Database;
std::unique_ptr<GuessCounts> countsInDatabase(Database& database);

// Holds back whoever keeps guessing: failed logins and look-ups of unknown workstations are
// counted per client address, per user name and per pair of both. Past a few free failures every
// further attempt waits a delay that doubles with each failure (at most half a second); an address
// with many failures, or a user name with many failures from one address, is refused outright.
// A user name alone is never refused, so nobody can lock a dealer out by guessing its password
// from elsewhere. A count is forgotten when its last failure is older than the window; a good
// login clears the counts of its user and of its pair.
class GuessLimiter {
public:
    using Clock = GuessCounts::Clock;
    using Policy = GuessPolicy;

    explicit GuessLimiter(Policy policy = {}, std::unique_ptr<GuessCounts> counts = {});

    // Before an attempt: the time it has to wait, or CallError 429 when it is refused.
    std::chrono::milliseconds admit(const QString& address, const QString& user);
    void failed(const QString& address, const QString& user);
    void succeeded(const QString& address, const QString& user);

    std::function<Clock::time_point()> now = [] { return Clock::now(); };

private:
    std::chrono::milliseconds delayAfter(int failures, int free) const;

    Policy m_policy;
    std::unique_ptr<GuessCounts> m_counts;
};

// Raised instead of sleeping when an attempt has to wait before it is tried: the server tries the
// call again once `wait` has passed, telling how long it has waited, and holds no worker meanwhile.
class WaitBeforeAttempt : public std::exception {
public:
    explicit WaitBeforeAttempt(std::chrono::milliseconds wait) : m_wait(wait) {}
    std::chrono::milliseconds wait() const { return m_wait; }
    const char* what() const noexcept override { return "wait before the attempt"; }

private:
    std::chrono::milliseconds m_wait;
};

// Resolves callers from their credentials. The server's own checks the password against the
// stored hash; a test or benchmark may put another in its place.
class Authenticator {
public:
    virtual ~Authenticator() = default;
    // The caller the credentials prove, or nothing when they are wrong. Raises CallError 429 while
    // the address or the user is held back, and WaitBeforeAttempt while the call, which has
    // waited `waited` so far, must wait longer.
    virtual std::optional<Caller> verify(QSqlDatabase db, const Credentials& credentials,
                                         const QString& address,
                                         std::chrono::milliseconds waited) = 0;
    // A look-up of something that is not there (an unknown workstation) counts like a failed
    // login; `admitLookup` raises 429 while the address is held back, and WaitBeforeAttempt.
    virtual void admitLookup(const QString& address, std::chrono::milliseconds waited) = 0;
    virtual void failedLookup(const QString& address, const QString& user) = 0;
};

// Checks passwords against their Argon2id hashes. A password is hashed once per user, password
// and client address for a while: verified credentials are kept for a few minutes under a keyed
// digest of the three, and a kept entry counts only while the user's stored hash is still the one
// it was checked against. The address is part of the key so that a guess from an address that is
// held back never meets a password that the user proved from elsewhere.
class PasswordAuthenticator : public Authenticator {
public:
    // The counts of failures kept in the process unless others are given.
    explicit PasswordAuthenticator(GuessPolicy policy = {},
                                   std::unique_ptr<GuessCounts> counts = {});

    std::optional<Caller> verify(QSqlDatabase db, const Credentials& credentials,
                                 const QString& address, std::chrono::milliseconds waited) override;
    void admitLookup(const QString& address, std::chrono::milliseconds waited) override;
    void failedLookup(const QString& address, const QString& user) override;

    GuessLimiter& limiter() { return m_limiter; }

private:
    // Raises WaitBeforeAttempt while the delay the limiter asks for is longer than what the call
    // has waited, or the limiter's 429.
    void waitForTurn(const QString& address, const QString& user, std::chrono::milliseconds waited);
    bool verifiedBefore(const QByteArray& digest, const QString& storedHash);
    void remember(const QByteArray& digest, const QString& storedHash);

    struct Verified {
        QString storedHash;
        GuessLimiter::Clock::time_point until;
    };
    GuessLimiter m_limiter;
    QMutex m_mutex;
    QHash<QByteArray, Verified> m_verified;
};

// The user row of a name, without checking any password; nothing when there is no such user.
std::optional<Caller> userNamed(QSqlDatabase db, const QString& name, QString* storedHash);

}  // namespace zerda::appserver
