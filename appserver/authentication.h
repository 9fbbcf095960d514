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

// How guessing is held back. Three kinds of failure are counted apart, so that none of them
// refuses anybody else's right password:
// - look-ups of unknown workstations, per address: slowed, then refused (only further look-ups);
// - wrong passwords per address, whatever the user: slowed, never refused;
// - wrong passwords of a user from one address: refused past a number;
// - wrong passwords of a user from all addresses: past a few free ones, checked one at a time in
//   turns spaced by a delay that doubles up to `longestTurn`, so that parallel attempts wait behind
//   each other; an attempt whose turn would come later than `longestWait` is refused at once. The
//   addresses the user logged in from before have turns of their own, which a stranger's guesses
//   elsewhere never delay.
// An IPv6 address counts by its /64 network.
struct GuessPolicy {
    int freeLookups = 10;
    int refuseLookups = 20;
    int freeByAddress = 10;
    int refuseByPair = 10;
    int freeByUser = 5;
    std::chrono::milliseconds firstDelay{50};
    std::chrono::milliseconds longestDelay{500};
    std::chrono::milliseconds firstTurn{1000};
    std::chrono::milliseconds longestTurn{6 * 60 * 1000};
    std::chrono::milliseconds longestWait{20 * 1000};
    std::chrono::seconds window{15 * 60};
    std::chrono::seconds userWindow{24 * 60 * 60};
    std::chrono::seconds knownFor{30 * 24 * 60 * 60};
};

// Where the counts of failures are kept: in the process, or in the database that every server
// process on it shares. A count is a number of failures and the time of the last one; one older
// than its window counts as none. Counts are dropped after `kKeptFor` without a failure.
class GuessCounts {
public:
    using Clock = std::chrono::system_clock;
    static constexpr std::chrono::seconds kKeptFor{30 * 24 * 60 * 60};
    virtual ~GuessCounts() = default;
    virtual int failures(const QString& key, Clock::time_point at, std::chrono::seconds window) = 0;
    // One more failure under each key; the count under the first key after it.
    virtual int count(const QStringList& keys, Clock::time_point at,
                      std::chrono::seconds window) = 0;
    virtual void forget(const QStringList& keys) = 0;
    // Takes the key's next turn: the later of `at` and the key's next free turn, when that is no
    // later than `latest` (nothing otherwise); the key's next free turn is then `spacing` after it.
    virtual std::optional<Clock::time_point> takeTurn(const QString& key, Clock::time_point at,
                                                      std::chrono::milliseconds spacing,
                                                      Clock::time_point latest) = 0;
    // The addresses a user logged in from.
    virtual bool known(const QString& user, const QString& address, Clock::time_point since) = 0;
    virtual void remember(const QString& user, const QString& address, Clock::time_point at) = 0;
};

std::unique_ptr<GuessCounts> countsInMemory();
class Database;
std::unique_ptr<GuessCounts> countsInDatabase(Database& database);

// The address under which an address's failures are counted: an IPv6 address by its /64.
QString guessingAddress(const QString& address);

// Holds back whoever keeps guessing, as the policy says. A good login clears the counts of its
// user's turns and of its pair, and makes the address one the user is known from.
class GuessLimiter {
public:
    using Clock = GuessCounts::Clock;
    using Policy = GuessPolicy;

    explicit GuessLimiter(Policy policy = {}, std::unique_ptr<GuessCounts> counts = {});

    // Before a password is checked: the time the check has to wait, or CallError 429 when it is
    // refused. `existing`: the user name is a user's (an unknown name has no turns to keep).
    std::chrono::milliseconds admitPassword(const QString& address, const QString& user,
                                            bool existing);
    void wrongPassword(const QString& address, const QString& user, bool existing);
    void rightPassword(const QString& address, const QString& user);
    // The wrong passwords of the user since they were last told, which are then forgotten.
    int takeWrongPasswords(const QString& user);

    // Before a look-up of a workstation without proven credentials.
    std::chrono::milliseconds admitLookup(const QString& address);
    void failedLookup(const QString& address);

    std::function<Clock::time_point()> now = [] { return Clock::now(); };

private:
    std::chrono::milliseconds delayAfter(int failures, int free) const;
    QString turnsOf(const QString& address, const QString& user, Clock::time_point at);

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
    // The caller the credentials prove, or nothing when they are wrong. Raises CallError 429 when
    // the check is refused, and WaitBeforeAttempt when it must wait for its turn; a call that has
    // waited (`waited` above 0) is one that was told to and has had its turn.
    virtual std::optional<Caller> verify(QSqlDatabase db, const Credentials& credentials,
                                         const QString& address,
                                         std::chrono::milliseconds waited) = 0;
    // A look-up of a workstation without proven credentials: `admitLookup` raises 429 while the
    // address's look-ups are held back, and WaitBeforeAttempt; one of a workstation that is not
    // there counts as a failure.
    virtual void admitLookup(const QString& address, std::chrono::milliseconds waited) = 0;
    virtual void failedLookup(const QString& address) = 0;
    // The wrong passwords of the user since the user was last told.
    virtual int takeWrongPasswords(const QString& user) = 0;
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
    void failedLookup(const QString& address) override;
    int takeWrongPasswords(const QString& user) override;

    GuessLimiter& limiter() { return m_limiter; }
    // Called with every login checked and every wrong password, for the audit trail.
    std::function<void(const QString& event, const QString& user, const QString& address)> onCheck;

private:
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
