#include "appserver/authentication.h"

#include <atomic>

#include "appserver/callerror.h"
#include "appserver/database.h"
#include "appserver/passwords.h"

namespace zerda::appserver {

namespace {

QString addressKey(const QString& address) {
    return QStringLiteral("a:") + address;
}
QString userKey(const QString& user) {
    return QStringLiteral("u:") + user;
}
QString pairKey(const QString& address, const QString& user) {
    return QStringLiteral("p:") + address + QLatin1Char('\n') + user;
}

CallError heldBack() {
    return CallError(429, QStringLiteral("Çok fazla hatalı giriş denemesi yapıldı. Lütfen bir "
                                         "süre sonra tekrar deneyiniz."));
}

// Checked when the user is unknown, so that an unknown name takes as long as a wrong password.
const QString& decoyHash() {
    static const QString hash = hashPassword(QStringLiteral("zerda-b2b-olmayan-kullanici"));
    return hash;
}

constexpr auto kVerifiedFor = std::chrono::minutes(5);
constexpr int kMostVerified = 10000;

}  // namespace

Credentials parseBasicAuthorization(const QByteArray& header) {
    Credentials c;
    const QByteArray value = header.trimmed();
    if (value.isEmpty())
        return c;
    c.given = true;
    if (!value.startsWith("Basic ") && !value.startsWith("basic "))
        return c;
    const auto decoded = QByteArray::fromBase64Encoding(value.mid(6).trimmed(),
                                                        QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded)
        return c;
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
    int failures(const QString& key, Clock::time_point at, std::chrono::seconds window) override {
        QMutexLocker lock(&m_mutex);
        const auto it = m_counts.find(key);
        if (it == m_counts.end())
            return 0;
        if (at - it->last > window) {
            m_counts.erase(it);
            return 0;
        }
        return it->failures;
    }
    void count(const QStringList& keys, Clock::time_point at,
               std::chrono::seconds window) override {
        QMutexLocker lock(&m_mutex);
        // Counts that nobody renewed within the window are dropped now and then, so that a
        // stream of made-up names and addresses cannot grow the table without bound.
        if (m_counts.size() > 100000) {
            for (auto it = m_counts.begin(); it != m_counts.end();)
                it = at - it->last > window ? m_counts.erase(it) : std::next(it);
        }
        for (const QString& key : keys) {
            Count& c = m_counts[key];
            if (c.failures > 0 && at - c.last > window)
                c.failures = 0;
            ++c.failures;
            c.last = at;
        }
    }
    void forget(const QStringList& keys) override {
        QMutexLocker lock(&m_mutex);
        for (const QString& key : keys)
            m_counts.remove(key);
    }

private:
    struct Count {
        int failures = 0;
        Clock::time_point last;
    };
    QMutex m_mutex;
    QHash<QString, Count> m_counts;
};

qint64 milliseconds(GuessCounts::Clock::time_point at) {
    return std::chrono::duration_cast<std::chrono::milliseconds>(at.time_since_epoch()).count();
}

// In the database, as milliseconds of the wall clock, which the processes share.
class CountsInDatabase : public GuessCounts {
public:
    explicit CountsInDatabase(Database& database) : m_database(database) {}

    int failures(const QString& key, Clock::time_point at, std::chrono::seconds window) override {
        Query& q = keptQuery(m_database.connection(),
                             QStringLiteral("SELECT hatalar FROM giris_denemeleri WHERE "
                                            "anahtar = ? AND son >= ?"));
        q.bind(key).bind(milliseconds(at - window)).exec();
        const int n = q.next() ? q.value(0).toInt() : 0;
        q.finish();
        return n;
    }
    void count(const QStringList& keys, Clock::time_point at,
               std::chrono::seconds window) override {
        const qint64 now = milliseconds(at), since = milliseconds(at - window);
        m_database.transaction([&](QSqlDatabase& db) {
            if (++m_counted % 256 == 0)
                Query(db, QStringLiteral("DELETE FROM giris_denemeleri WHERE son < ?"))
                    .bind(since)
                    .exec();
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
        });
    }
    void forget(const QStringList& keys) override {
        m_database.transaction([&](QSqlDatabase& db) {
            for (const QString& key : keys)
                Query(db, QStringLiteral("DELETE FROM giris_denemeleri WHERE anahtar = ?"))
                    .bind(key)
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

std::chrono::milliseconds GuessLimiter::delayAfter(int failures, int free) const {
    if (failures < free)
        return std::chrono::milliseconds(0);
    const int doublings = std::min(failures - free, 20);
    return std::min<std::chrono::milliseconds>(m_policy.firstDelay * (qint64(1) << doublings),
                                               m_policy.longestDelay);
}

std::chrono::milliseconds GuessLimiter::admit(const QString& address, const QString& user) {
    const Clock::time_point at = now();
    const int byAddress = m_counts->failures(addressKey(address), at, m_policy.window);
    if (byAddress >= m_policy.refuseByAddress)
        throw heldBack();
    std::chrono::milliseconds wait = delayAfter(byAddress, m_policy.freeByAddress);
    if (!user.isEmpty()) {
        if (m_counts->failures(pairKey(address, user), at, m_policy.window) >=
            m_policy.refuseByPair)
            throw heldBack();
        wait = std::max(wait, delayAfter(m_counts->failures(userKey(user), at, m_policy.window),
                                         m_policy.freeByUser));
    }
    return wait;
}

void GuessLimiter::failed(const QString& address, const QString& user) {
    QStringList keys{addressKey(address)};
    if (!user.isEmpty())
        keys << userKey(user) << pairKey(address, user);
    m_counts->count(keys, now(), m_policy.window);
}

void GuessLimiter::succeeded(const QString& address, const QString& user) {
    m_counts->forget({userKey(user), pairKey(address, user)});
}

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
    return it != m_verified.constEnd() && it->storedHash == storedHash &&
           it->until > GuessLimiter::Clock::now();
}

void PasswordAuthenticator::remember(const QByteArray& digest, const QString& storedHash) {
    QMutexLocker lock(&m_mutex);
    const auto at = GuessLimiter::Clock::now();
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
    const QByteArray digest = credentialDigest(credentials.user, credentials.password, address);
    if (caller && verifiedBefore(digest, storedHash)) {
        caller->password = credentials.password;
        return caller;
    }
    waitForTurn(address, credentials.user, waited);
    const bool good = caller ? verifyPassword(storedHash, credentials.password)
                             : (verifyPassword(decoyHash(), credentials.password), false);
    if (!good) {
        m_limiter.failed(address, credentials.user);
        return std::nullopt;
    }
    m_limiter.succeeded(address, credentials.user);
    remember(digest, storedHash);
    caller->password = credentials.password;
    return caller;
}

void PasswordAuthenticator::waitForTurn(const QString& address, const QString& user,
                                        std::chrono::milliseconds waited) {
    const std::chrono::milliseconds wait = m_limiter.admit(address, user);
    if (wait > waited)
        throw WaitBeforeAttempt(wait - waited);
}

void PasswordAuthenticator::admitLookup(const QString& address, std::chrono::milliseconds waited) {
    waitForTurn(address, QString(), waited);
}

void PasswordAuthenticator::failedLookup(const QString& address, const QString& user) {
    m_limiter.failed(address, user);
}

}  // namespace zerda::appserver
