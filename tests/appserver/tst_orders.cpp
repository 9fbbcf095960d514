/*
 * Exercises the order calls of a running app server against its own database. initTestCase starts
 * the server and binds a workstation to the salesperson user. It also opens a demo dealer session
 * and a salesperson session aimed at the dealer's account, and opens a direct handle on the
 * server's database file. Each test opens fresh connections through connectionOf, calls
 * TServerMethods1Client, and checks answers and side effects with SQL through number, real and
 * m_db. The slots share the server, the database and its changes: stock quantities written by one
 * test stay, and openLine skips lines that earlier tests already recorded changes for.
 */
#include <QtTest>

#include "server/proxim.h"
#include "server/tablereader.h"
#include "support/appserverprocess.h"
#include "support/databasecheck.h"
#include "support/demosession.h"

using namespace zerda;

namespace {

// A column's values of a table result, by name.
QVariantList valuesOf(const DataTable& t, const QString& column) {
    QVariantList values;
    // The column index is looked up once and rows are read in order, so first() on the result is
    // always row 0.
    const int c = t.indexOf(column);
    for (qsizetype r = 0; r < t.rowCount(); ++r)
        values << t.value(r, c);
    return values;
}

double sumOf(const DataTable& t, const QString& column) {
    double sum = 0;
    for (const QVariant& v : valuesOf(t, column))
        sum = qRound64((sum + v.toDouble()) * 100) / 100.0;
    return sum;
}

}  // namespace

// The orders after they are sent, against the reference server: the lists and footers agree with
// the database, another account's orders are refused, and every balance change is checked in the
// database with its record.
class TestOrders : public QObject {
    Q_OBJECT
    std::unique_ptr<AppServerProcess> m_server;
    // Reads and writes the server's database file directly, beside the server, to check and to set
    // up what the calls should see.
    std::unique_ptr<DatabaseCheck> m_db;
    // The dealer comes from a demo session; the salesperson comes from BuyukGetir and has its
    // account replaced by the dealer's in initTestCase.
    TSonucBilgisi m_dealer, m_salesperson;
    // The dealer's account number, used by every query and call that names an account.
    int m_account = 0;

    // An empty result gives an invalid QVariant, which converts to 0, so a query that finds
    // nothing reads as 0.
    int number(const QString& sql) const { return m_db->value(sql).toInt(); }
    double real(const QString& sql) const { return m_db->value(sql).toDouble(); }

    // Each caller gets its own connection; the session is signed in before Open, and the
    // connection lives only as long as the returned pointer.
    std::unique_ptr<Connection> connectionOf(const TSonucBilgisi& session) const {
        auto c = std::make_unique<Connection>();
        c->setParam(QStringLiteral("HostName"), QStringLiteral("127.0.0.1"));
        c->setParam(QStringLiteral("Port"), QString::number(m_server->port()));
        signIn(*c, session);
        c->Open();
        return c;
    }

    // The status of a call's refusal; 200 when it went through.
    template <typename Call>
    int statusOf(const TSonucBilgisi& session, Call call) const {
        // A separate connection per check, so one refused call cannot affect the next one.
        auto c = connectionOf(session);
        TServerMethods1Client proxy(*c);
        try {
            call(proxy);
        } catch (const ServerError& e) {
            // Only ServerError is turned into a status; any other exception leaves the test.
            return e.status();
        }
        // 200 is this helper's own value for a call that threw nothing, not a status read from the
        // server.
        return 200;
    }

    // An open line of the dealer's account with at least the quantity open, not delivered at all.
    int openLine(double open = 4) const {
        // Lines that already have a record in bakiye_degisiklikleri are excluded, so each test
        // that calls this gets a line no earlier test changed; the lowest id wins, and when no
        // line qualifies number gives 0.
        return number(QStringLiteral("SELECT l.id FROM siparis_satirlari l JOIN siparisler o ON "
                                     "o.siparisno = l.siparisno WHERE o.carino = %1 AND "
                                     "l.teslim_edilen = 0 AND l.kapatilan = 0 AND l.miktar >= %2 "
                                     "AND l.id NOT IN (SELECT satir_id FROM "
                                     "bakiye_degisiklikleri) ORDER BY l.id LIMIT 1")
                          .arg(m_account)
                          .arg(open));
    }
    int itemOf(int line) const {
        return number(
            QStringLiteral("SELECT stokno FROM siparis_satirlari WHERE id = %1").arg(line));
    }
    // Open quantity is ordered less delivered less closed: 5 ordered, 0 delivered and 3 closed
    // gives 2.
    double openOf(int line) const {
        return real(QStringLiteral("SELECT miktar - teslim_edilen - kapatilan FROM "
                                   "siparis_satirlari WHERE id = %1")
                        .arg(line));
    }

private Q_SLOTS:
    void initTestCase() {
        m_server = std::make_unique<AppServerProcess>(400);
        QVERIFY(m_server->ready());
        // The command's exit code must be 0; BuyukGetir below asks for this same workstation name.
        QCOMPARE(m_server->command({QStringLiteral("bind-workstation"), QStringLiteral("WS-SATICI"),
                                    QStringLiteral("SATICI")}),
                 0);
        const auto dealer = startDemoSession(*m_server, QStringLiteral("DEMO"));
        QVERIFY(dealer);
        m_dealer = *dealer;
        m_account = m_dealer.CARINO();
        Connection c;
        c.setParam(QStringLiteral("HostName"), QStringLiteral("127.0.0.1"));
        c.setParam(QStringLiteral("Port"), QString::number(m_server->port()));
        // The salesperson signs in with its user name and the demo password directly rather than
        // through startDemoSession.
        c.setCredentials(QStringLiteral("SATICI"), kDemoPassword);
        c.Open();
        m_salesperson = *TServerMethods1Client(c).BuyukGetir(QStringLiteral("WS-SATICI"));
        // Pointing the salesperson at the dealer's account lets later tests compare the two
        // sessions on the same orders.
        m_salesperson.setCARINO(m_account);
        m_db = std::make_unique<DatabaseCheck>(m_server->databasePath());
        QVERIFY(m_db->isOpen());
    }

    // Only the database handle is released here; the server process goes with the test object.
    void cleanupTestCase() { m_db.reset(); }

    // The orders with their sums, an order's lines and footer, the movements and the balances,
    // as the database has them; the demo's latest orders are in every state.
    void listsAgreeWithTheDatabase() {
        auto c = connectionOf(m_dealer);
        TServerMethods1Client proxy(*c);
        const DataTable orders = proxy.OncekiSiparisler(m_account).table();
        QCOMPARE(
            orders.rowCount(),
            qsizetype(number(QStringLiteral("SELECT COUNT(*) FROM siparisler WHERE carino = %1")
                                 .arg(m_account))));
        const QVariantList states = valuesOf(orders, QStringLiteral("DURUM"));
        // Each of the six states must appear at least once among the dealer's orders, or the test
        // fails naming the missing one.
        for (const char* state :
             {"Alındı", "Onaylandı", "Görüldü", "Eksik Hazırlandı", "Hazırlandı", "Sevk Edildi"})
            QVERIFY2(states.contains(QString::fromUtf8(state)), state);

        // Newest first; the order's sums are its lines' sums.
        const int order = valuesOf(orders, QStringLiteral("IDNO")).first().toInt();
        // The first listed order must be the newest by date, with the higher order number winning
        // a tie.
        QCOMPARE(order, number(QStringLiteral("SELECT siparisno FROM siparisler WHERE carino = %1 "
                                              "ORDER BY tarih DESC, siparisno DESC LIMIT 1")
                                   .arg(m_account)));
        const DataTable lines = proxy.SiparisAyrintisi2(m_account, order).table();
        QCOMPARE(lines.rowCount(),
                 qsizetype(number(QStringLiteral("SELECT COUNT(*) FROM siparis_satirlari "
                                                 "WHERE siparisno = %1")
                                      .arg(order))));
        // The order's gross and net must equal its lines' totals, each summed to cents.
        for (const char* column : {"TUTAR", "NETTUTAR"})
            QCOMPARE(valuesOf(orders, QLatin1String(column)).first().toDouble(),
                     sumOf(lines, QLatin1String(column)));
        QCOMPARE(valuesOf(orders, QStringLiteral("VERGI")).first().toDouble(),
                 sumOf(lines, QStringLiteral("VERGITUTARI")));
        // A line's amounts: gross less the discount is the net.
        const double gross = valuesOf(lines, QStringLiteral("TUTAR")).first().toDouble();
        const double discount = valuesOf(lines, QStringLiteral("INDIRIMTUTAR")).first().toDouble();
        // For example, a gross of 100 and a discount of 12.5 must give a net of 87.5.
        QCOMPARE(valuesOf(lines, QStringLiteral("NETTUTAR")).first().toDouble(),
                 qRound64((gross - discount) * 100) / 100.0);

        // The footer is asked with account 0; the order number alone selects it.
        const auto footer = proxy.SiparisAytintisiDip(0, order);
        QVERIFY(footer);
        QCOMPARE(footer->SizinMesaj(),
                 m_db->value(QStringLiteral("SELECT aciklama FROM siparisler WHERE siparisno = %1")
                                 .arg(order))
                     .toString());
        // The footer's status must be the one the orders list shows for the same order.
        QCOMPARE(footer->Durumu(), valuesOf(orders, QStringLiteral("DURUM")).first().toString());
        QVERIFY(!footer->TeslimCinsi().isEmpty() && !footer->KargoCinsi().isEmpty());

        // Item 0 asks for every line of the account across all its orders.
        const DataTable all = proxy.TumSiparislerVer(m_account, 0).table();
        QCOMPARE(all.rowCount(),
                 qsizetype(number(QStringLiteral("SELECT COUNT(*) FROM siparis_satirlari l JOIN "
                                                 "siparisler o ON o.siparisno = l.siparisno "
                                                 "WHERE o.carino = %1")
                                      .arg(m_account))));
        const int item = valuesOf(all, QStringLiteral("STOK_STOKNO")).first().toInt();
        const DataTable ofItem = proxy.TumSiparislerVer(m_account, item).table();
        // The item was taken from the full list, so its filtered list cannot be empty.
        QVERIFY(ofItem.rowCount() >= 1);
        for (const QVariant& v : valuesOf(ofItem, QStringLiteral("STOK_STOKNO")))
            QCOMPARE(v.toInt(), item);

        // Only lines with a positive open quantity are listed, and each listed KALAN must be
        // positive.
        const DataTable balances = proxy.BakiyelerVer2(m_account).table();
        QCOMPARE(balances.rowCount(),
                 qsizetype(number(QStringLiteral("SELECT COUNT(*) FROM siparis_satirlari l JOIN "
                                                 "siparisler o ON o.siparisno = l.siparisno "
                                                 "WHERE o.carino = %1 AND l.miktar - "
                                                 "l.teslim_edilen - l.kapatilan > 0")
                                      .arg(m_account))));
        QVERIFY(balances.rowCount() > 0);
        for (const QVariant& v : valuesOf(balances, QStringLiteral("KALAN")))
            QVERIFY(v.toDouble() > 0);
    }

    // Another account's orders, lines and footers are refused to a dealer; its salesperson of
    // type 2 may see them.
    void anotherAccountsOrdersAreRefused() {
        // Picks the lowest other account that has orders, and its first order below.
        const int other = number(
            QStringLiteral("SELECT MIN(carino) FROM siparisler WHERE carino <> %1").arg(m_account));
        const int order = number(
            QStringLiteral("SELECT MIN(siparisno) FROM siparisler WHERE carino = %1").arg(other));
        QCOMPARE(statusOf(m_dealer, [&](auto& p) { p.OncekiSiparisler(other); }), 403);
        // The dealer names its own account but another account's order, so the refusal must follow
        // the order's owner, not the account argument.
        QCOMPARE(statusOf(m_dealer, [&](auto& p) { p.SiparisAyrintisi2(m_account, order); }), 403);
        QCOMPARE(statusOf(m_dealer, [&](auto& p) { p.SiparisAytintisiDip(0, order); }), 403);
        QCOMPARE(statusOf(m_dealer, [&](auto& p) { p.BakiyelerVer2(other); }), 403);
        QCOMPARE(statusOf(m_salesperson, [&](auto& p) { p.SiparisAytintisiDip(0, order); }), 200);
        QCOMPARE(statusOf(m_salesperson, [&](auto& p) { p.BakiyelerVer2(other); }), 200);
    }

    // The items' quantities on hand and in orders go to salespeople only, as in the stock lists.
    void quantitiesAreForSalespeople() {
        // The update has no WHERE clause, so every item gets these quantities, and they stay for
        // the tests after this one.
        QVERIFY(
            m_db->execute(QStringLiteral("UPDATE stoklar SET kalan = 7, alinansiparis = 3, "
                                         "verilensiparis = 2")));
        for (const TSonucBilgisi* session : {&m_dealer, &m_salesperson}) {
            auto c = connectionOf(*session);
            const DataTable lines =
                TServerMethods1Client(*c).TumSiparislerVer(m_account, 0).table();
            // The dealer must see 0 on hand on every line; the salesperson sees the 7 just
            // written.
            const double expected = session == &m_dealer ? 0 : 7;
            for (const QVariant& v : valuesOf(lines, QStringLiteral("ELDEKI")))
                QCOMPARE(v.toDouble(), expected);
            // Orders received show 3 only to the salesperson, and only the first row is checked.
            QCOMPARE(valuesOf(lines, QStringLiteral("ALINANSIPARIS")).first().toDouble(),
                     expected == 0 ? 0.0 : 3.0);
        }
    }

    // Each change is made in the database with its record, or refused with nothing changed.
    void balanceChanges() {
        auto c = connectionOf(m_dealer);
        TServerMethods1Client proxy(*c);
        auto records = [&](int line) {
            return number(
                QStringLiteral("SELECT COUNT(*) FROM bakiye_degisiklikleri WHERE satir_id = %1")
                    .arg(line));
        };

        // A new balance within what was ordered less what was delivered.
        const int line = openLine();
        const double ordered =
            real(QStringLiteral("SELECT miktar FROM siparis_satirlari WHERE id = %1").arg(line));
        // The copy is refilled from the dealer's session before each call, so no call depends on
        // what an earlier one left in it.
        TSonucBilgisi copy;
        copy.Kopyala(m_dealer);
        // Asks for a new open quantity of 2 on the line, with the same line given as the movement.
        proxy.BakiyeDegistir(copy, itemOf(line), line, line, 2, 2, QString());
        QCOMPARE(openOf(line), 2.0);
        QCOMPARE(records(line), 1);
        // The line's single record is read back as one string of user, operation and new balance.
        QCOMPARE(m_db->rows(QStringLiteral("SELECT kullanici, islem, yeni_kalan FROM "
                                           "bakiye_degisiklikleri WHERE satir_id = %1")
                                .arg(line)),
                 QStringLiteral("DEMO/degistir/2"));

        // Out of bounds, another item, or another movement: refused, nothing changed.
        for (const auto& [bakiye, item, movement] : {std::tuple{ordered + 1, itemOf(line), line},
                                                     {-1.0, itemOf(line), line},
                                                     {1.0, itemOf(line) + 1, line},
                                                     {1.0, itemOf(line), line + 1}}) {
            // Each case differs from the accepted call in one value: ordered plus one, a negative
            // balance, the next item number, or the next line as movement.
            copy.Kopyala(m_dealer);
            QVERIFY_THROWS_EXCEPTION(
                ServerError, proxy.BakiyeDegistir(copy, item, line, movement, bakiye, bakiye, {}));
            // The open quantity must still be 2 after each refusal.
            QCOMPARE(openOf(line), 2.0);
        }
        // None of the four refused calls may have added a record.
        QCOMPARE(records(line), 1);

        // Deleting closes what is open; a closed line can't be changed again.
        copy.Kopyala(m_dealer);
        // Editing with the full ordered quantity closes the line's open part and adds a second
        // record.
        proxy.BakiyeDuzenle(copy, itemOf(line), line, line, ordered, 2, QString());
        QCOMPARE(openOf(line), 0.0);
        QCOMPARE(records(line), 2);
        copy.Kopyala(m_dealer);
        try {
            proxy.BakiyeDegistir(copy, itemOf(line), line, line, 1, 1, {});
            QFAIL("a closed line was changed");
        } catch (const ServerError& e) {
            // A change to a line with nothing open is refused with 409, and no record is added.
            QCOMPARE(e.status(), 409);
        }
        QCOMPARE(records(line), 2);
        // The balances counter counts the lines "Bakiyeler" lists, the closed one not among them.
        copy.Kopyala(m_dealer);
        TableReader counters = proxy.BalonGetir(copy);
        QVERIFY(counters.Next());
        // Column 4 of the counters must equal the number of rows the balances list gives right
        // now.
        QCOMPARE(counters.GetDouble(4), double(proxy.BakiyelerVer2(m_account).table().rowCount()));
    }

    // Repricing is for salespeople of type 2: the price and first rate change, the amounts
    // follow, the first price is kept, and a dealer is refused.
    void repricing() {
        // Since balanceChanges recorded changes on its line, this picks a different, untouched
        // line.
        const int line = openLine();
        const double price =
            real(QStringLiteral("SELECT fiyat FROM siparis_satirlari WHERE id = %1").arg(line));
        TSonucBilgisi copy;
        copy.Kopyala(m_dealer);
        // Same arguments as the accepted call below, but from the dealer: refused with 403.
        QCOMPARE(statusOf(m_dealer,
                          [&](auto& p) {
                              p.BakiyeFiyatDegistir(copy, 0, line, line, 1, 1, {}, 100, 10);
                          }),
                 403);
        copy.Kopyala(m_salesperson);
        // A rate of 101 is refused with 400; the same call with 10 then goes through.
        QCOMPARE(statusOf(m_salesperson,
                          [&](auto& p) {
                              p.BakiyeFiyatDegistir(copy, 0, line, line, 1, 1, {}, 100, 101);
                          }),
                 400);
        copy.Kopyala(m_salesperson);
        QCOMPARE(statusOf(m_salesperson,
                          [&](auto& p) {
                              p.BakiyeFiyatDegistir(copy, 0, line, line, 1, 1, {}, 100, 10);
                          }),
                 200);
        auto c = connectionOf(m_dealer);
        const DataTable balances = TServerMethods1Client(*c).BakiyelerVer2(m_account).table();
        // indexOf gives -1 when the line is not among the listed balances.
        const qsizetype row = valuesOf(balances, QStringLiteral("SIRANO")).indexOf(QVariant(line));
        QVERIFY(row >= 0);
        auto cell = [&](const char* column) {
            return balances.value(row, balances.indexOf(QString::fromLatin1(column))).toDouble();
        };
        QCOMPARE(cell("BIRIMFIYAT"), 100.0);
        QCOMPARE(cell("INDIRIMORANI1"), 10.0);
        QCOMPARE(cell("ILKFIYAT"), price);
        // The amount follows the new unit price times the quantity, without the discount rate.
        QCOMPARE(cell("TUTAR"), 100.0 * cell("MIKTAR"));
        QCOMPARE(m_db->value(QStringLiteral("SELECT kullanici || ' ' || islem FROM "
                                            "bakiye_degisiklikleri WHERE satir_id = %1")
                                 .arg(line))
                     .toString(),
                 QStringLiteral("SATICI fiyat"));
    }

    // The administrator's delivery: a quantity of a line leaves the order partly prepared, the
    // rest ships it; both are recorded and listed, and the balances answered after it show it,
    // though another process made it.
    void deliveryAdvancesTheOrder() {
        // At least 3 open, so after delivering 1 the remainder is still open and still listed.
        const int line = openLine(3);
        auto c = connectionOf(m_dealer);
        TServerMethods1Client proxy(*c);
        // Returns 0 when the line is no longer listed, as balances list only lines with something
        // open.
        auto listedOpen = [&] {
            const DataTable balances = proxy.BakiyelerVer2(m_account).table();
            const qsizetype row =
                valuesOf(balances, QStringLiteral("SIRANO")).indexOf(QVariant(line));
            return row < 0 ? 0.0 : balances.value(row, balances.indexOf(u"KALAN")).toDouble();
        };
        QCOMPARE(listedOpen(), openOf(line));
        const int order = number(
            QStringLiteral("SELECT siparisno FROM siparis_satirlari WHERE id = %1").arg(line));
        const double open = openOf(line);
        // Delivers a quantity of 1 of this line through the server's own command, which must exit
        // with 0.
        QCOMPARE(m_server->command({QStringLiteral("deliver"), QString::number(order),
                                    QString::number(line), QStringLiteral("1")}),
                 0);
        QCOMPARE(openOf(line), open - 1);
        // The listing must show the delivery at once, though another process made it.
        QCOMPARE(listedOpen(), open - 1);
        QCOMPARE(
            number(QStringLiteral("SELECT durum FROM siparisler WHERE siparisno = %1").arg(order)),
            4);
        QCOMPARE(m_server->command({QStringLiteral("deliver"), QString::number(order),
                                    QString::number(line), QString::number(open)}),
                 1);  // more than is open
        // Giving only the order delivers whatever is still open, closing the line.
        QCOMPARE(m_server->command({QStringLiteral("deliver"), QString::number(order)}), 0);
        QCOMPARE(openOf(line), 0.0);
        QCOMPARE(
            number(QStringLiteral("SELECT durum FROM siparisler WHERE siparisno = %1").arg(order)),
            5);
        // Two delivery records: the partial one and the rest, none from the refused attempt.
        QCOMPARE(number(QStringLiteral("SELECT COUNT(*) FROM bakiye_degisiklikleri WHERE "
                                       "satir_id = %1 AND islem = 'teslim'")
                            .arg(line)),
                 2);
        // The listing of balance changes must also run and exit with 0.
        QCOMPARE(m_server->command({QStringLiteral("balance-changes")}), 0);
    }
};

// QtTest runs the slots in the order they are declared, so tests see the changes of those before
// them.
QTEST_GUILESS_MAIN(TestOrders)
#include "tst_orders.moc"
