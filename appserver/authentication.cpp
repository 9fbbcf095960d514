/*
 * Authenticates callers by user name and password while slowing down password guessing.
 * parseBasicAuthorization yields Credentials. PasswordAuthenticator::verify looks the user up and
 * accepts a recently verified digest without rehashing. Otherwise it asks GuessLimiter whether to
 * refuse or wait, checks the hash, and reports the outcome back to the limiter. GuessLimiter keeps
 * its counters behind GuessCounts, held either in memory or in the giris_denemeleri and
 * giris_adresleri tables, and counts IPv6 callers by their /64 network.
 */
#include "appserver/authentication.h"

#include <arpa/inet.h>

#include <atomic>
#include <cstring>

#include "appserver/callerror.h"
#include "appserver/database.h"
#include "appserver/passwords.h"

namespace zerda::appserver {

namespace {

// The prefixes keep the different kinds of counter apart inside one keyed store.
QString lookupKey(const QString& address) {
    return QStringLiteral("l:") + guessingAddress(address);
}
QString addressKey(const QString& address) {
    return QStringLiteral("a:") + guessingAddress(address);
}
QString pairKey(const QString& address, const QString& user) {
    return QStringLiteral("p:") + guessingAddress(address) + QLatin1Char('\n') + user;
}
// A user's turns: those of the addresses it is known from, and those of everywhere else.
QString turnsKey(const QString& user, bool knownAddress) {
    return (knownAddress ? QStringLiteral("k:") : QStringLiteral("u:")) + user;
}
// The wrong passwords the user is told of at the next login.
QString untoldKey(const QString& user) {
    return QStringLiteral("n:") + user;
}

// Returned for a refused address or address-and-user pair, with no time given.
CallError heldBack() {
    return CallError(429, QStringLiteral("Çok fazla hatalı giriş denemesi yapıldı. Lütfen bir "
                                         "süre sonra tekrar deneyiniz."));
}

CallError userHeldBack(std::chrono::milliseconds wait) {
    // Rounds the wait up to whole minutes, never below 1. A 61 s wait plus 59 s is 120 s, giving 2
    // minutes; a 1 s wait gives 1.
    const auto minutes = std::max<qint64>(
        1,
        std::chrono::duration_cast<std::chrono::minutes>(wait + std::chrono::seconds(59)).count());
    return CallError(429, QStringLiteral("Bu kullanıcı için çok fazla hatalı şifre denendi. Lütfen "
                                         "%1 dakika sonra tekrar deneyiniz.")
                              .arg(minutes));
}

// Checked when the user is unknown, so that an unknown name takes as long as a wrong password.
const QString& decoyHash() {
    // Hashed once on first use and kept for the life of the process.
    static const QString hash = hashPassword(QStringLiteral("zerda-b2b-olmayan-kullanici"));
    return hash;
}

// A verified digest is accepted again for five minutes, and at most 10000 of them are kept.
constexpr auto kVerifiedFor = std::chrono::minutes(5);
constexpr int kMostVerified = 10000;

}  // namespace

// IPv4 text, v4-mapped addresses and anything not parsed as IPv6 come back unchanged. Other IPv6
// addresses lose their low 64 bits, so 2001:db8::1 becomes 2001:db8::/64 and a whole network
// counts as one guesser.
QString guessingAddress(const QString& address) {
    in6_addr a{};
    const QByteArray text = address.toLatin1();
    if (inet_pton(AF_INET6, text.constData(), &a) != 1 || IN6_IS_ADDR_V4MAPPED(&a))
        return address;
    std::memset(a.s6_addr + 8, 0, 8);
    char network[INET6_ADDRSTRLEN] = {};
    inet_ntop(AF_INET6, &a, network, sizeof network);
    return QString::fromLatin1(network) + QStringLiteral("/64");
}

Credentials parseBasicAuthorization(const QByteArray& header) {
    Credentials c;
    const QByteArray value = header.trimmed();
    if (value.isEmpty())
        return c;
    // Any non-empty header counts as given, even a malformed one. verify then handles it as a
    // login with an empty user, which fails as a wrong password.
    c.given = true;
    if (!value.startsWith("Basic ") && !value.startsWith("basic "))
        return c;
    // Aborts on any base64 error, so only a value that decodes exactly yields a user.
    const auto decoded = QByteArray::fromBase64Encoding(value.mid(6).trimmed(),
                                                        QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded)
        return c;
    // Splits at the first colon, so the password may itself contain colons.
    const qsizetype colon = decoded.decoded.indexOf(':');
    if (colon < 0)
        return c;
    c.user = QString::fromUtf8(decoded.decoded.left(colon));
    c.password = QString::fromUtf8(decoded.decoded.mid(colon + 1));
    return c;
}

namespace {

class CountsInMemory : public GuessCounts {
public:
    // A counter whose last failure lies outside the window reads as 0, but is not reset.
    int failures(const QString& key, Clock::time_point at, std::chrono::seconds window) override {
        QMutexLocker lock(&m_mutex);
        const auto it = m_counts.constFind(key);
        return it == m_counts.constEnd() || at - it->last > window ? 0 : it->failures;
    }
    int count(const QStringList& keys, Clock::time_point at, std::chrono::seconds window) override {
        QMutexLocker lock(&m_mutex);
        // Counts that nobody renewed for long are dropped now and then, so that a stream of
        // made-up names and addresses cannot grow the table without bound.
        if (m_counts.size() > 100000) {
            // Runs only past 100000 entries and drops entries idle for more than an hour.
            for (auto it = m_counts.begin(); it != m_counts.end();)
                it = at - it->last > std::chrono::hours(1) ? m_counts.erase(it) : std::next(it);
        }
        for (const QString& key : keys) {
            Count& c = m_counts[key];
            // A counter whose last failure lies outside the window restarts at 1. For example, 5
            // failures from 20 minutes ago under a 15-minute window become 1. Only the first key's
            // count is returned.
            if (c.failures > 0 && at - c.last > window)
                c.failures = 0;
            ++c.failures;
            c.last = at;
        }
        return keys.isEmpty() ? 0 : m_counts.value(keys.first()).failures;
    }
    void forget(const QStringList& keys) override {
        QMutexLocker lock(&m_mutex);
        for (const QString& key : keys)
            m_counts.remove(key);
    }
    std::optional<Clock::time_point> takeTurn(const QString& key, Clock::time_point at,
                                              std::chrono::milliseconds spacing,
                                              Clock::time_point latest) override {
        QMutexLocker lock(&m_mutex);
        Count& c = m_counts[key];
        // Gives a new entry a last time so the pruning in count can measure its age.
        if (c.last == Clock::time_point())
            c.last = at;
        // Turns are handed out spacing apart. With nextTurn at 10:00:05, a call at 10:00:00 with 2
        // s spacing gets 10:00:05 and the next caller 10:00:07. A turn later than latest is
        // refused and reserves nothing.
        const Clock::time_point turn = std::max(at, c.nextTurn);
        if (turn > latest)
            return std::nullopt;
        c.nextTurn = turn + spacing;
        return turn;
    }
    bool known(const QString& user, const QString& address, Clock::time_point since) override {
        QMutexLocker lock(&m_mutex);
        const auto it = m_known.constFind(user + QLatin1Char('\n') + address);
        return it != m_known.constEnd() && *it >= since;
    }
    void remember(const QString& user, const QString& address, Clock::time_point at) override {
        QMutexLocker lock(&m_mutex);
        // Past 100000 pairs, all are cleared at once, so every user then counts as calling from an
        // unknown network.
        if (m_known.size() > 100000)
            m_known.clear();
        m_known.insert(user + QLatin1Char('\n') + address, at);
    }

private:
    struct Count {
        int failures = 0;
        Clock::time_point last;
        Clock::time_point nextTurn;
    };
    QMutex m_mutex;
    QHash<QString, Count> m_counts;
    QHash<QString, Clock::time_point> m_known;
};

qint64 epochMilliseconds(GuessCounts::Clock::time_point at) {
    return std::chrono::duration_cast<std::chrono::milliseconds>(at.time_since_epoch()).count();
}

GuessCounts::Clock::time_point timeOf(qint64 milliseconds) {
    return GuessCounts::Clock::time_point(std::chrono::milliseconds(milliseconds));
}

// In the database, as milliseconds of the wall clock, which the processes share.
class CountsInDatabase : public GuessCounts {
public:
    explicit CountsInDatabase(Database& database) : m_database(database) {}

    int failures(const QString& key, Clock::time_point at, std::chrono::seconds window) override {
        Query& q = keptQuery(m_database.connection(),
                             QStringLiteral("SELECT hatalar FROM giris_denemeleri WHERE "
                                            "anahtar = ? AND son >= ?"));
        // A row counts only if it was touched within the window.
        q.bind(key).bind(epochMilliseconds(at - window)).exec();
        const int n = q.next() ? q.value(0).toInt() : 0;
        q.finish();
        return n;
    }
    int count(const QStringList& keys, Clock::time_point at, std::chrono::seconds window) override {
        const qint64 now = epochMilliseconds(at), since = epochMilliseconds(at - window);
        int counted = 0;
        m_database.transaction([&](QSqlDatabase& db) {
            // Every 256th count also deletes rows idle longer than kKeptFor whose turn time has
            // passed. The counter is atomic, so concurrent calls each get a distinct number.
            if (++m_counted % 256 == 0)
                Query(db, QStringLiteral("DELETE FROM giris_denemeleri WHERE son < ? AND sira < ?"))
                    .bind(epochMilliseconds(at - kKeptFor))
                    .bind(now)
                    .exec();
            // Matches the in-memory count: within the window the failures grow, outside it they
            // restart at 1, and a key with no row gets a new row with 1.
            Query update(db, QStringLiteral("UPDATE giris_denemeleri SET hatalar = CASE WHEN "
                                            "son >= ? THEN hatalar + 1 ELSE 1 END, son = ? WHERE "
                                            "anahtar = ?"));
            Query insert(db, QStringLiteral("INSERT INTO giris_denemeleri (anahtar, hatalar, son) "
                                            "VALUES (?, 1, ?)"));
            for (const QString& key : keys) {
                update.bind(since).bind(now).bind(key).exec();
                if (update.raw().numRowsAffected() == 0)
                    insert.bind(key).bind(now).exec();
            }
            if (!keys.isEmpty())
                counted = scalar(db,
                                 QStringLiteral("SELECT hatalar FROM giris_denemeleri WHERE "
                                                "anahtar = ?"),
                                 {keys.first()})
                              .toInt();
        });
        return counted;
    }
    void forget(const QStringList& keys) override {
        m_database.transaction([&](QSqlDatabase& db) {
            for (const QString& key : keys)
                Query(db, QStringLiteral("DELETE FROM giris_denemeleri WHERE anahtar = ?"))
                    .bind(key)
                    .exec();
        });
    }
    std::optional<Clock::time_point> takeTurn(const QString& key, Clock::time_point at,
                                              std::chrono::milliseconds spacing,
                                              Clock::time_point latest) override {
        std::optional<Clock::time_point> turn;
        m_database.transaction([&](QSqlDatabase& db) {
            // Cleared on each run of the body, so turn is set only when the body stores a new
            // turn.
            turn.reset();
            const QVariant next = scalar(
                db, QStringLiteral("SELECT sira FROM giris_denemeleri WHERE anahtar = ?"), {key});
            // A key with no row reads as 0 ms, the epoch, so t is simply at.
            const Clock::time_point t = std::max(at, timeOf(next.toLongLong()));
            if (t > latest)
                return;
            // An existing row keeps its hatalar. A new row starts with 0 failures and son at the
            // current time.
            if (next.isValid())
                Query(db, QStringLiteral("UPDATE giris_denemeleri SET sira = ? WHERE anahtar = ?"))
                    .bind(epochMilliseconds(t + spacing))
                    .bind(key)
                    .exec();
            else
                Query(db, QStringLiteral("INSERT INTO giris_denemeleri (anahtar, hatalar, son, "
                                         "sira) VALUES (?, 0, ?, ?)"))
                    .bind(key)
                    .bind(epochMilliseconds(at))
                    .bind(epochMilliseconds(t + spacing))
                    .exec();
            turn = t;
        });
        return turn;
    }
    bool known(const QString& user, const QString& address, Clock::time_point since) override {
        Query& q = keptQuery(m_database.connection(),
                             QStringLiteral("SELECT 1 FROM giris_adresleri WHERE kullanici = ? "
                                            "AND adres = ? AND son >= ?"));
        q.bind(user).bind(address).bind(epochMilliseconds(since)).exec();
        const bool found = q.next();
        q.finish();
        return found;
    }
    void remember(const QString& user, const QString& address, Clock::time_point at) override {
        m_database.transaction([&](QSqlDatabase& db) {
            Query update(db, QStringLiteral("UPDATE giris_adresleri SET son = ? WHERE kullanici "
                                            "= ? AND adres = ?"));
            update.bind(epochMilliseconds(at)).bind(user).bind(address).exec();
            // Updates the existing pair, or inserts it when the update touched no row.
            if (update.raw().numRowsAffected() == 0)
                Query(db, QStringLiteral("INSERT INTO giris_adresleri (kullanici, adres, son) "
                                         "VALUES (?, ?, ?)"))
                    .bind(user)
                    .bind(address)
                    .bind(epochMilliseconds(at))
                    .exec();
        });
    }

private:
    Database& m_database;
    std::atomic<quint64> m_counted{0};
};

}  // namespace

std::unique_ptr<GuessCounts> countsInMemory() {
    return std::make_unique<CountsInMemory>();
}

std::unique_ptr<GuessCounts> countsInDatabase(Database& database) {
    return std::make_unique<CountsInDatabase>(database);
}

GuessLimiter::GuessLimiter(Policy policy, std::unique_ptr<GuessCounts> counts)
    : m_policy(policy), m_counts(counts ? std::move(counts) : countsInMemory()) {}

// With firstDelay 1 s and 3 free failures, 2 failures wait 0, 3 wait 1 s and 5 wait 4 s, capped at
// longestDelay. The doublings stop at 20 to keep the shift in range.
std::chrono::milliseconds GuessLimiter::delayAfter(int failures, int free) const {
    if (failures < free)
        return std::chrono::milliseconds(0);
    const int doublings = std::min(failures - free, 20);
    return std::min<std::chrono::milliseconds>(m_policy.firstDelay * (qint64(1) << doublings),
                                               m_policy.longestDelay);
}

QString GuessLimiter::turnsOf(const QString& address, const QString& user, Clock::time_point at) {
    // The pair counts as known when this /64 logged in successfully within knownFor.
    return turnsKey(user, m_counts->known(user, guessingAddress(address), at - m_policy.knownFor));
}

std::chrono::milliseconds GuessLimiter::admitPassword(const QString& address, const QString& user,
                                                      bool existing) {
    const Clock::time_point at = now();
    // An address-and-user pair with too many recent failures is refused outright, before any delay
    // is worked out.
    if (m_counts->failures(pairKey(address, user), at, m_policy.window) >= m_policy.refuseByPair)
        throw heldBack();
    std::chrono::milliseconds wait = delayAfter(
        m_counts->failures(addressKey(address), at, m_policy.window), m_policy.freeByAddress);
    // Unknown users never take turns and get only the address delay.
    if (!existing)
        return wait;
    // Every check counts as a failure of the user's turns until it proves right, so that checks
    // at the same moment cannot all pass as free ones.
    const QString turns = turnsOf(address, user, at);
    // count has just added this attempt, so subtracting 1 gives the failures before it.
    const int failures = m_counts->count({turns}, at, m_policy.userWindow) - 1;
    if (failures < m_policy.freeByUser)
        return wait;
    // With firstTurn 1 s and 5 free failures, 7 failures space turns 4 s apart, capped at
    // longestTurn.
    const int doublings = std::min(failures - m_policy.freeByUser, 20);
    const auto spacing = std::min<std::chrono::milliseconds>(
        m_policy.firstTurn * (qint64(1) << doublings), m_policy.longestTurn);
    const auto turn = m_counts->takeTurn(turns, at, spacing, at + m_policy.longestWait);
    // A turn further away than longestWait is refused now, and the 429 names the spacing as the
    // time to wait.
    if (!turn)
        throw userHeldBack(spacing);
    // The caller waits for whichever is longer, the address delay or its turn.
    return std::max(wait, std::chrono::duration_cast<std::chrono::milliseconds>(*turn - at));
}

void GuessLimiter::wrongPassword(const QString& address, const QString& user, bool existing) {
    const Clock::time_point at = now();
    // Both the address and pair counters grow on every wrong password, whether the user exists or
    // not.
    m_counts->count({addressKey(address), pairKey(address, user)}, at, m_policy.window);
    if (existing)  // its turns counted it already
        m_counts->count({untoldKey(user)}, at, GuessCounts::kKeptFor);
}

void GuessLimiter::rightPassword(const QString& address, const QString& user) {
    const Clock::time_point at = now();
    // Success clears the user's turns counter and the pair counter but leaves the address counter
    // as it is. It then marks the /64 as known for this user.
    m_counts->forget({turnsOf(address, user, at), pairKey(address, user)});
    m_counts->remember(user, guessingAddress(address), at);
}

int GuessLimiter::takeWrongPasswords(const QString& user) {
    const int n = m_counts->failures(untoldKey(user), now(), GuessCounts::kKeptFor);
    // Read and clear: each count of wrong passwords is reported once.
    if (n > 0)
        m_counts->forget({untoldKey(user)});
    return n;
}

std::chrono::milliseconds GuessLimiter::admitLookup(const QString& address) {
    const int failures = m_counts->failures(lookupKey(address), now(), m_policy.window);
    // Too many failed lookups from the address refuse it outright; fewer only add a delay.
    if (failures >= m_policy.refuseLookups)
        throw heldBack();
    return delayAfter(failures, m_policy.freeLookups);
}

void GuessLimiter::failedLookup(const QString& address) {
    m_counts->count({lookupKey(address)}, now(), m_policy.window);
}

// Returns the row's active flag and stored hash without acting on them. storedHash is filled only
// when a pointer is given. Null account, salesperson and workstation columns read as 0 or empty.
std::optional<Caller> userNamed(QSqlDatabase db, const QString& name, QString* storedHash) {
    Query& q = keptQuery(db, QStringLiteral("SELECT sirano, adi, sifre_ozeti, musteritipi, aktif, "
                                            "COALESCE(carino, 0), COALESCE(saticino, 0), "
                                            "COALESCE(bilgisayarid, '') FROM kullanicilar "
                                            "WHERE adi = ?"));
    q.bind(name).exec();
    if (!q.next()) {
        q.finish();
        return std::nullopt;
    }
    Caller c;
    c.sirano = q.value(0).toInt();
    c.name = q.value(1).toString();
    if (storedHash)
        *storedHash = q.value(2).toString();
    c.customerType = q.value(3).toInt();
    // Only the value exactly 1 counts as active.
    c.active = q.value(4).toInt() == 1;
    c.ownAccount = q.value(5).toInt();
    c.salespersonNo = q.value(6).toInt();
    c.workstation = q.value(7).toString();
    q.finish();
    return c;
}

PasswordAuthenticator::PasswordAuthenticator(GuessPolicy policy,
                                             std::unique_ptr<GuessCounts> counts)
    : m_limiter(policy, std::move(counts)) {}

bool PasswordAuthenticator::verifiedBefore(const QByteArray& digest, const QString& storedHash) {
    QMutexLocker lock(&m_mutex);
    const auto it = m_verified.constFind(digest);
    // A cached digest is accepted only while the stored hash is unchanged and its five minutes
    // have not passed, so changing the password ends it.
    return it != m_verified.constEnd() && it->storedHash == storedHash &&
           it->until > GuessLimiter::Clock::now();
}

void PasswordAuthenticator::remember(const QByteArray& digest, const QString& storedHash) {
    QMutexLocker lock(&m_mutex);
    const auto at = GuessLimiter::Clock::now();
    // At the limit, expired entries are dropped first; if the cache is still full, it is cleared
    // entirely.
    if (m_verified.size() >= kMostVerified) {
        for (auto it = m_verified.begin(); it != m_verified.end();)
            it = it->until <= at ? m_verified.erase(it) : std::next(it);
        if (m_verified.size() >= kMostVerified)
            m_verified.clear();
    }
    m_verified.insert(digest, {storedHash, at + kVerifiedFor});
}

std::optional<Caller> PasswordAuthenticator::verify(QSqlDatabase db, const Credentials& credentials,
                                                    const QString& address,
                                                    std::chrono::milliseconds waited) {
    if (!credentials.given)
        return std::nullopt;
    QString storedHash;
    std::optional<Caller> caller =
        credentials.user.isEmpty() ? std::nullopt : userNamed(db, credentials.user, &storedHash);
    // The digest includes the address, so a cached verification holds only for the same address.
    const QByteArray digest = credentialDigest(credentials.user, credentials.password, address);
    // A cache hit skips the limiter and onCheck altogether.
    if (caller && verifiedBefore(digest, storedHash)) {
        caller->password = credentials.password;
        return caller;
    }
    // A call that has waited was told to by the check before, and has had its turn.
    if (waited.count() == 0) {
        // May throw 429. A positive wait is thrown as WaitBeforeAttempt, so the caller retries
        // later with waited set.
        const std::chrono::milliseconds wait =
            m_limiter.admitPassword(address, credentials.user, caller.has_value());
        if (wait.count() > 0)
            throw WaitBeforeAttempt(wait);
    }
    // An unknown user still pays for one hash check against decoyHash, and its result is
    // discarded.
    const bool good = caller ? verifyPassword(storedHash, credentials.password)
                             : (verifyPassword(decoyHash(), credentials.password), false);
    if (!good) {
        m_limiter.wrongPassword(address, credentials.user, caller.has_value());
        if (onCheck)
            onCheck(QStringLiteral("hatali_sifre"), credentials.user, address);
        return std::nullopt;
    }
    m_limiter.rightPassword(address, credentials.user);
    remember(digest, storedHash);
    if (onCheck)
        onCheck(QStringLiteral("giris"), credentials.user, address);
    // caller is set here, since good can be true only when it was found.
    caller->password = credentials.password;
    return caller;
}

void PasswordAuthenticator::admitLookup(const QString& address, std::chrono::milliseconds waited) {
    const std::chrono::milliseconds wait = m_limiter.admitLookup(address);
    // Only the part of the delay not yet waited is asked for: a 4 s delay after waiting 3 s asks
    // for 1 s more.
    if (wait > waited)
        throw WaitBeforeAttempt(wait - waited);
}

void PasswordAuthenticator::failedLookup(const QString& address) {
    m_limiter.failedLookup(address);
}

int PasswordAuthenticator::takeWrongPasswords(const QString& user) {
    return m_limiter.takeWrongPasswords(user);
}

}  // namespace zerda::appserver
