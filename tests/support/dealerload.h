#pragma once

#include <QElapsedTimer>
#include <QList>
#include <QSqlQuery>
#include <QString>
#include <atomic>
#include <functional>
#include <thread>
#include <vector>

#include "protocol/errors.h"
#include "server/connection.h"
#include "server/proxim.h"
#include "support/databasecheck.h"
#include "support/demosession.h"

// A call as a dealer saw it: when it started and ended (ms since the load began), whether it was
// answered, and otherwise the HTTP status (0 when none came) and the message.
struct DealerCall {
    qint64 start = 0, end = 0;
    bool answered = false;
    int status = 0;
    QString method, error;
    bool isOrder() const { return method == QLatin1String("SiparisKaydet"); }
};

// A dealer of the load: the user and the account it orders for.
struct LoadDealer {
    QString user;
    int account = 0;
};

// Dealers D01... with accounts of their own (made like the demo's third where there are too few),
// bound to workstations WS-D01..., with the demo's password.
inline QList<LoadDealer> addLoadDealers(const DatabaseCheck& db, int count) {
    db.execute(
        QStringLiteral("CREATE TEMPORARY TABLE ek AS SELECT * FROM cariler WHERE carino = 3"));
    for (int carino = db.value(QStringLiteral("SELECT MAX(carino) FROM cariler")).toInt() + 1;
         db.value(QStringLiteral("SELECT COUNT(*) FROM cariler")).toInt() < count; ++carino) {
        db.execute(QStringLiteral("UPDATE ek SET carino = %1, carikod = 'D%1'").arg(carino));
        db.execute(QStringLiteral("INSERT INTO cariler SELECT * FROM ek"));
    }
    QList<int> accounts;
    {
        QSqlQuery q(db.database());
        q.exec(QStringLiteral("SELECT carino FROM cariler ORDER BY carino"));
        while (q.next())
            accounts << q.value(0).toInt();
    }
    QList<LoadDealer> dealers;
    for (int i = 0; i < count && i < accounts.size(); ++i) {
        const QString name = QStringLiteral("D%1").arg(i + 1, 2, 10, QLatin1Char('0'));
        QSqlQuery insert(db.database());
        insert.prepare(QStringLiteral(
            "INSERT INTO kullanicilar (adi, sifre_ozeti, musteritipi, carino, bilgisayarid) "
            "SELECT ?, sifre_ozeti, musteritipi, ?, ? FROM kullanicilar WHERE adi = 'DEMO'"));
        insert.addBindValue(name);
        insert.addBindValue(accounts.at(i));
        insert.addBindValue(QStringLiteral("WS-") + name);
        if (insert.exec())
            dealers.append({name, accounts.at(i)});
    }
    return dealers;
}

// The number of orders of the load's dealers in the database.
inline qint64 loadDealerOrders(const QString& database) {
    return DatabaseCheck(database)
        .value(QStringLiteral("SELECT COUNT(*) FROM siparisler WHERE carino IN (SELECT carino "
                              "FROM kullanicilar WHERE adi LIKE 'D%')"))
        .toLongLong();
}

// Whether the orders stored match the answers: each answered true stored once, one whose answer
// was lost (`unsure`) stored or not. Empty when they match, what is wrong otherwise.
inline QString ordersNotStoredOnce(qint64 stored, qint64 answered, qint64 unsure) {
    if (stored >= answered && stored <= answered + unsure)
        return {};
    return QStringLiteral("%1 kayıtlı, %2 onaylı, %3 belirsiz")
        .arg(stored)
        .arg(answered)
        .arg(unsure);
}

// Dealers ordering at once, each in a thread and from a loopback address of its own, each call on a
// connection of its own as the program makes them: log in, then over and over add an item to the
// basket and order it, with a short pause. `during` runs on the calling thread while they order.
class DealerLoad {
public:
    DealerLoad(int port, const QList<LoadDealer>& dealers) : m_port(port), m_dealers(dealers) {}

    // Each dealer's calls, in the order of the dealers.
    std::vector<QList<DealerCall>> run(const std::function<void(const QElapsedTimer&)>& during) {
        std::vector<QList<DealerCall>> calls(size_t(m_dealers.size()));
        std::atomic<bool> done{false};
        QElapsedTimer clock;
        clock.start();
        std::vector<std::thread> threads;
        for (qsizetype i = 0; i < m_dealers.size(); ++i)
            threads.emplace_back(
                [&, i] { order(m_dealers.at(i).user, int(i), clock, done, calls[size_t(i)]); });
        during(clock);
        done = true;
        for (std::thread& t : threads)
            t.join();
        return calls;
    }

private:
    void order(const QString& user, int index, const QElapsedTimer& clock,
               const std::atomic<bool>& done, QList<DealerCall>& calls) const {
        std::optional<zerda::TSonucBilgisi> session;
        // Each dealer from an address of its own, as shops are.
        const QString from =
            QStringLiteral("127.0.%1.%2").arg(1 + index / 250).arg(1 + index % 250);
        auto call = [&](const QString& method,
                        const std::function<void(zerda::TServerMethods1Client&)>& body) {
            DealerCall c{clock.elapsed(), 0, false, 0, method, {}};
            try {
                auto connection = connectionTo(m_port, from);
                connection->setCredentials(user, kDemoPassword);
                connection->Open();
                zerda::TServerMethods1Client proxy(*connection);
                body(proxy);
                c.answered = true;
            } catch (const zerda::ServerError& e) {
                c.status = e.status();
                c.error = e.message();
            } catch (const zerda::Error& e) {
                c.error = e.message();
            }
            c.end = clock.elapsed();
            calls << c;
            return c.answered;
        };
        while (!done) {
            if (!session && !call(QStringLiteral("BuyukGetir"), [&](auto& p) {
                    session = p.BuyukGetir(QStringLiteral("WS-") + user);
                }))
                continue;
            // An order only after the line went in: an empty basket is answered false.
            if (call(QStringLiteral("SepetEkle2"), [&](auto& p) {
                    p.SepetEkle2(session, session->CARINO(), 1 + index, QString(), QString(), 1, 20,
                                 0, 0, session->Sirano(), 0, 0, 0, 0);
                }))
                call(QStringLiteral("SiparisKaydet"), [&](auto& p) {
                    if (!p.SiparisKaydet(session, session->CARINO(), 1, 4, QStringLiteral("yük"),
                                         session->Sirano(), 7))
                        throw zerda::Error(QStringLiteral("false"));
                });
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    }

    int m_port;
    QList<LoadDealer> m_dealers;
};
