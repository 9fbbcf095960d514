/*
 * Runs the reference application server as a child process and checks its catalogue search,
 * pricing, pictures, basket, order and cargo methods through the client's proxy, comparing each
 * answer with what the test reads or writes directly in the same database. initTestCase binds two
 * workstations, starts the server and takes a dealer session and a salesperson session, with the
 * salesperson's account set to the dealer's. Every later call goes through call or callAs, which
 * sign the shared connection in as a session, open it, make one call and close it. The test
 * functions share one database, so most of them first set the rows they depend on (discounts,
 * prices, basket lines) and remove items they insert. Refusals arrive as ServerError, and the
 * catch then closes the connection itself.
 */
#include <httplib.h>
#include <QSqlQuery>
#include <QtTest>
#include <atomic>
#include <latch>

#include "server/proxim.h"
#include "support/appserverprocess.h"
#include "support/databasecheck.h"
#include "support/demosession.h"

using namespace zerda;

// The catalogue and basket methods of the reference server, asked through the client's proxy.
class TestCatalogue : public QObject {
    Q_OBJECT
    std::unique_ptr<AppServerProcess> m_server;
    // Opened on the server's database file after the server has started; used to set up rows and
    // to read the expected answers without going through the server.
    std::unique_ptr<DatabaseCheck> m_db;
    // One connection shared by every call made from the main thread; concurrentSendsMakeOneOrder
    // gives each of its threads a connection of its own.
    Connection m_connection;
    // Both are taken once in initTestCase from BuyukGetir; later calls pass them, or copies of
    // them, as the session.
    TSonucBilgisi m_dealer, m_salesperson;

    // Signs in first because the shared connection may still carry another session's credentials
    // from the previous call. The session goes in as a copy, so the stored one stays as
    // initTestCase left it. If the call throws, Close is not reached and the caller must close the
    // connection.
    DataTable search(const QString& text, const TSonucBilgisi& session) {
        signIn(m_connection, session);
        m_connection.Open();
        TSonucBilgisi copy;
        copy.Kopyala(session);
        DataTable rows = TServerMethods1Client(m_connection).StokAraGetir(text, copy);
        m_connection.Close();
        return rows;
    }

    // How many items the text finds, as the server counts them.
    int counted(const QString& text) {
        // Same sign-in, copy and close sequence as search, but asks StokAraSay;
        // findsByCodesAndNames requires it to equal the number of distinct items the list
        // returned.
        signIn(m_connection, m_dealer);
        m_connection.Open();
        TSonucBilgisi copy;
        copy.Kopyala(m_dealer);
        const int count = TServerMethods1Client(m_connection).StokAraSay(text, copy);
        m_connection.Close();
        return count;
    }

    // Reduces the search answer to its set of STOK_STOKNO values, so row order does not affect the
    // comparison with fromDb.
    QSet<int> found(const QString& text) {
        const DataTable rows = search(text, m_dealer);
        const int stokno = rows.indexOf(u"STOK_STOKNO");
        QSet<int> items;
        for (qsizetype r = 0; r < rows.rowCount(); ++r)
            items << int(rows.value(r, stokno).toInt());
        return items;
    }

    // The expected side of the search tests: the condition is pasted after WHERE as given, so a
    // data row of "0" selects nothing.
    QSet<int> fromDb(const QString& where) {
        QSqlQuery q(m_db->database());
        q.exec(QStringLiteral("SELECT stokno FROM stoklar WHERE ") + where);
        QSet<int> items;
        while (q.next())
            items << q.value(0).toInt();
        return items;
    }

    // Signs in with a user name and the demo password rather than with a session, then asks
    // BuyukGetir for the session bound to the workstation; the result is dereferenced, so it must
    // be present.
    TSonucBilgisi sessionOf(const QString& workstation, const QString& user) {
        m_connection.setCredentials(user, kDemoPassword);
        m_connection.Open();
        TSonucBilgisi s = *TServerMethods1Client(m_connection).BuyukGetir(workstation);
        m_connection.Close();
        return s;
    }

    // A call as the dealer, or as the given session's user.
    template <class F>
    auto call(F&& f) {
        // Shorthand for callAs with the dealer's session; the lambda gets the proxy, and its
        // return value is handed back.
        return callAs(m_dealer, std::forward<F>(f));
    }
    template <class F>
    auto callAs(const TSonucBilgisi& session, F&& f) {
        // Each call gets its own sign-in, open and close, so consecutive calls can use different
        // sessions on the one connection. A throwing lambda skips Close, which is why the catch
        // blocks close the connection themselves.
        signIn(m_connection, session);
        m_connection.Open();
        TServerMethods1Client proxy(m_connection);
        auto result = f(proxy);
        m_connection.Close();
        return result;
    }

    // Looks the column up by name on every call, so callers need not know a table's column order.
    static double number(const DataTable& t, qsizetype row, const char16_t* column) {
        return t.value(row, t.indexOf(column)).toDouble();
    }

private Q_SLOTS:
    void initTestCase() {
        m_server = std::make_unique<AppServerProcess>(2000);
        QVERIFY(m_server->ready());
        // The workstations are bound with the server's own command before it is started, so the
        // sessions asked for below exist.
        for (const auto& [ws, user] : {std::pair{"WS-BAYI", "DEMO"}, {"WS-SATICI", "SATICI"}})
            QCOMPARE(m_server->command({QStringLiteral("bind-workstation"), QLatin1String(ws),
                                        QLatin1String(user)}),
                     0);
        QVERIFY(m_server->start());
        m_connection.setParam(QStringLiteral("HostName"), QStringLiteral("127.0.0.1"));
        m_connection.setParam(QStringLiteral("Port"), QString::number(m_server->port()));
        m_dealer = sessionOf(QStringLiteral("WS-BAYI"), QStringLiteral("DEMO"));
        m_salesperson = sessionOf(QStringLiteral("WS-SATICI"), QStringLiteral("SATICI"));
        // Setting the salesperson's account to the dealer's lets the salesperson's calls act on
        // the dealer's basket and lists, as the price, basket and order tests need.
        m_salesperson.setCARINO(m_dealer.CARINO());
        m_db = std::make_unique<DatabaseCheck>(m_server->databasePath());
        QVERIFY(m_db->isOpen());
    }

    void cleanupTestCase() { m_db.reset(); }

    void findsByCodesAndNames_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("expected");  // which items, as a condition on stoklar
        // Each row's expected column is an SQL condition on stoklar that fromDb turns into a set
        // of items; codes match from their start, names anywhere in adi or digeradi.
        QTest::newRow("part of the stock code") << "ZR1000"
                                                << "barkod LIKE 'ZR1000%'";
        // Lower-case input with dotted capitals must match the upper-case stored name, so the
        // search folds case the Turkish way.
        QTest::newRow("a name, Turkish letters folded")
            << "fren dİskİ"
            << "adi LIKE '%FREN DİSKİ%' OR digeradi LIKE '%FREN DİSKİ%'";
        QTest::newRow("the same typed plainly")
            << "FREN DISKI"
            << "adi LIKE '%FREN DİSKİ%' OR digeradi LIKE '%FREN DİSKİ%'";
        // Each word is matched on its own, in either name column, so the order of the words does
        // not matter.
        QTest::newRow("words in any order")
            << "arka balatası"
            << "(adi LIKE '%BALATASI%' OR digeradi LIKE '%BALATASI%') AND "
               "(adi LIKE '%ARKA%' OR digeradi LIKE '%ARKA%')";
        // A two-letter text is matched only against the start of the code.
        QTest::newRow("short text: the start of the code") << "zr"
                                                           << "barkod LIKE 'ZR%'";
        // A text of blanks finds nothing; the condition 0 is false for every row.
        QTest::newRow("blanks only") << "   "
                                     << "0";
    }
    void findsByCodesAndNames() {
        QFETCH(QString, typed);
        QFETCH(QString, expected);
        const QSet<int> items = found(typed);
        QCOMPARE(items, fromDb(expected));
        // The count the server reports must equal the number of distinct items the list returned.
        QCOMPARE(counted(typed), items.size());
    }

    void findsCodesWithoutTheirSeparators() {
        // Item 17 must carry a finish code with a dash; the checks below find it typed in lower
        // case, without its dash, and with a blank inserted into its OEM code.
        const QString finish =
            m_db->value(QStringLiteral("SELECT finishkod FROM stoklar WHERE stokno = 17"))
                .toString();
        QVERIFY(finish.contains(QLatin1Char('-')));
        QVERIFY(found(finish.toLower()).contains(17));
        QVERIFY(found(QString(finish).remove(QLatin1Char('-'))).contains(17));
        const QString oem =
            m_db->value(QStringLiteral("SELECT oem1 FROM stoklar WHERE stokno = 17")).toString();
        // The blank goes after the third character, so a code ABC123 would be typed ABC 123.
        QVERIFY(found(oem.left(3) + QLatin1Char(' ') + oem.mid(3)).contains(17));
    }

    void indexFollowsTheItems() {
        // Changes made straight in the database, with no call to the server, must show in the next
        // search.
        QVERIFY(m_db->execute(
            QStringLiteral("UPDATE stoklar SET adi = 'ÖZEL ÇEKİ DEMİRİ' WHERE stokno = 5")));
        QCOMPARE(found(QStringLiteral("ozel ceki")), QSet<int>{5});
        QVERIFY(m_db->execute(QStringLiteral(
            "INSERT INTO stoklar (stokno, barkod, adi) VALUES (99001, 'YN-1', 'ŞAFT KÖRÜĞÜ')")));
        // Ş, Ö, Ü and Ğ in the stored name are matched by plain S, O, U and G.
        QCOMPARE(found(QStringLiteral("SAFT KORUGU")), QSet<int>{99001});
        // The inserted item is deleted again so it stays out of later tests, and the search must
        // stop finding it.
        QVERIFY(m_db->execute(QStringLiteral("DELETE FROM stoklar WHERE stokno = 99001")));
        QVERIFY(found(QStringLiteral("SAFT KORUGU")).isEmpty());
    }

    void pricesAreTheDealersOwn() {
        // Discounts of 10 and 5 on the dealer's account and a list price of 100 with kdv 20 on
        // item 3 give the values checked below: 100 × 0.90 × 0.95 = 85.5 net, and 85.5 × 1.20 =
        // 102.6 with tax.
        QSqlQuery q(m_db->database());
        QVERIFY(q.exec(QStringLiteral("UPDATE cariler SET ind1 = 10, ind2 = 5, ind3 = 0, ind4 = 0 "
                                      "WHERE carino = %1")
                           .arg(m_dealer.CARINO())));
        QVERIFY(q.exec(QStringLiteral(
            "UPDATE stoklar SET listefiyat = 100, kampfiyat = 80, kampanyali = 0, kdv = 20, "
            "kalan = 7 WHERE stokno = 3")));
        // Item 4 is on campaign, so its FIYAT is the campaign price 80 and its net price is 80 ×
        // 0.90 × 0.95 = 68.4; item 3 is not, so its KAMPFIYAT comes back as 0.
        QVERIFY(q.exec(QStringLiteral(
            "UPDATE stoklar SET listefiyat = 100, kampfiyat = 80, kampanyali = 1, kdv = 20 "
            "WHERE stokno = 4")));
        // The code prefix is expected to find both items 3 and 4; row answers -1 when an item is
        // missing from the rows.
        const DataTable rows = search(QStringLiteral("ZR10000"), m_dealer);
        auto row = [&](int stokno) {
            for (qsizetype r = 0; r < rows.rowCount(); ++r)
                if (rows.value(r, rows.indexOf(u"STOK_STOKNO")).toInt() == stokno)
                    return r;
            return qsizetype(-1);
        };
        auto value = [&](int stokno, const char16_t* column) {
            return rows.value(row(stokno), rows.indexOf(column));
        };
        QCOMPARE(value(3, u"FIYAT").toDouble(), 100.0);
        QCOMPARE(value(3, u"KAMPFIYAT").toDouble(), 0.0);
        QCOMPARE(value(3, u"NETFIYAT").toDouble(), 85.5);
        QCOMPARE(value(3, u"KDVDAHIL").toDouble(), 102.6);
        QCOMPARE(value(3, u"INDIRIMYAZI").toString(), QStringLiteral("10 + 5"));
        QCOMPARE(value(3, u"IND2").toDouble(), 5.0);
        QCOMPARE(value(3, u"KALAN").toDouble(), 0.0);  // a dealer sees no quantities
        QCOMPARE(value(4, u"K").toInt(), 1);
        QCOMPARE(value(4, u"KAMPFIYAT").toDouble(), 80.0);
        QCOMPARE(value(4, u"FIYAT").toDouble(), 80.0);
        QCOMPARE(value(4, u"NETFIYAT").toDouble(), 68.4);

        // The full code of item 3 finds exactly one row, and for the salesperson KALAN carries the
        // stored quantity 7 that the dealer saw as 0.
        const DataTable forSalesperson = search(QStringLiteral("ZR100003"), m_salesperson);
        QCOMPARE(forSalesperson.rowCount(), 1);
        QCOMPARE(forSalesperson.value(0, forSalesperson.indexOf(u"KALAN")).toDouble(), 7.0);
    }

    void newAndCampaignLists() {
        // Row counts are compared with the flagged items in stoklar, so each list must hold every
        // flagged item.
        const DataTable fresh = call([&](auto& p) { return p.YenilerVer2(m_dealer.CARINO()); });
        QCOMPARE(
            fresh.rowCount(),
            m_db->value(QStringLiteral("SELECT COUNT(*) FROM stoklar WHERE yeni = 1")).toInt());
        QVERIFY(fresh.indexOf(u"INDIRIM") >= 0);
        const DataTable campaign =
            call([&](auto& p) { return p.KampanyaliVer2(m_dealer.CARINO(), 3); });
        QCOMPARE(campaign.rowCount(),
                 m_db->value(QStringLiteral("SELECT COUNT(*) FROM stoklar WHERE kampanyali = 1"))
                     .toInt());
        // Keeps the per-row checks below from passing on an empty list.
        QVERIFY(campaign.rowCount() > 0);
        for (qsizetype r = 0; r < campaign.rowCount(); ++r) {
            // Every campaign row shows the campaign price as FIYAT, below its old price, and no
            // quantity to the dealer.
            QVERIFY(number(campaign, r, u"FIYAT") < number(campaign, r, u"ESKIFIYAT"));
            QCOMPARE(number(campaign, r, u"FIYAT"), number(campaign, r, u"KAMPFIYAT"));
            QCOMPARE(number(campaign, r, u"KALAN"), 0.0);
        }
        // A dealer that says it is a salesperson sees no quantities; a salesperson sees them in
        // both lists.
        const DataTable claimed =
            call([&](auto& p) { return p.KampanyaliVer2(m_dealer.CARINO(), 2); });
        // The salesperson's quantities must add up to the stored total for the new items, so none
        // is zeroed or left out.
        const DataTable forSalesperson =
            callAs(m_salesperson, [&](auto& p) { return p.YenilerVer2(m_dealer.CARINO()); });
        double quantities = 0;
        for (qsizetype r = 0; r < forSalesperson.rowCount(); ++r)
            quantities += number(forSalesperson, r, u"KALAN");
        QVERIFY(quantities > 0);
        QCOMPARE(quantities,
                 m_db->value(QStringLiteral("SELECT SUM(kalan) FROM stoklar WHERE yeni = 1"))
                     .toDouble());
        // claimed was asked for by the dealer with 2 as the last argument; its quantities stay 0
        // all the same.
        for (qsizetype r = 0; r < claimed.rowCount(); ++r)
            QCOMPARE(number(claimed, r, u"KALAN"), 0.0);
    }

    void pictures() {
        // Takes the lowest item that has a stored picture; the stored bytes must begin with the
        // JPEG start marker, which gives the Content-Type check below its meaning.
        const int withPicture =
            m_db->value(QStringLiteral("SELECT MIN(stokno) FROM stok_resimleri")).toInt();
        const QByteArray stored =
            m_db->value(QStringLiteral("SELECT resim FROM stok_resimleri WHERE stokno = %1")
                            .arg(withPicture))
                .toByteArray();
        QVERIFY(stored.startsWith("\xFF\xD8"));
        // -1 can never be a picture size, so the comparison fails unless the call fills it in.
        qint64 size = -1;
        const QByteArray fetched =
            call([&](auto& p) { return p.ResimVer5(withPicture, size)->readAll(); });
        QCOMPARE(size, stored.size());
        QCOMPARE(fetched, stored);
        // The lowest item without a picture; the call must report a size of 0 for it.
        const int without =
            m_db->value(QStringLiteral("SELECT MIN(stokno) FROM stoklar WHERE stokno NOT IN "
                                       "(SELECT stokno FROM stok_resimleri)"))
                .toInt();
        call([&](auto& p) {
            p.ResimVer5(without, size);
            return 0;
        });
        QCOMPARE(size, 0);

        // The same picture is served over plain HTTP on the server's port as image/jpeg; an
        // unknown number and a non-numeric id both give 404 with an empty body.
        httplib::Client web("127.0.0.1", m_server->port());
        auto page =
            web.Get(QStringLiteral("/resimgoster.ashx?id=%1").arg(withPicture).toStdString());
        QVERIFY(page && page->status == 200);
        QCOMPARE(page->get_header_value("Content-Type"), std::string("image/jpeg"));
        QCOMPARE(QByteArray::fromStdString(page->body), stored);
        for (const char* missing : {"/resimgoster.ashx?id=999999", "/resimgoster.ashx?id=x"}) {
            auto none = web.Get(missing);
            QVERIFY(none && none->status == 404);
            QVERIFY(none->body.empty());
        }
    }

    void basketLines() {
        // Same discounts as pricesAreTheDealersOwn; any earlier line for item 11 is removed so the
        // additions below start from nothing.
        QVERIFY(m_db->execute(QStringLiteral("UPDATE cariler SET ind1 = 10, ind2 = 5, ind3 = 0, "
                                             "ind4 = 0 WHERE carino = %1")
                                  .arg(m_dealer.CARINO())));
        QVERIFY(m_db->execute(QStringLiteral(
            "UPDATE stoklar SET listefiyat = 100, kampanyali = 0, kdv = 20 WHERE stokno = 11")));
        QVERIFY(m_db->execute(QStringLiteral("DELETE FROM sepet WHERE carino = %1 AND stokno = 11")
                                  .arg(m_dealer.CARINO())));
        auto add = [&](double quantity, double price) {
            return call([&](auto& p) {
                return p.SepetEkle2(m_dealer, m_dealer.CARINO(), 11, QStringLiteral("ZR100011"),
                                    QStringLiteral("X"), quantity, 20, price, 0, m_dealer.Sirano(),
                                    0, 0, 0, 0);
            });
        };
        // A dealer's own price and rates don't count: the account's do.
        QCOMPARE(add(1, 1), 1);
        QCOMPARE(add(2, 1), 1);  // the same item: one line, three pieces
        // Reads the basket again and finds the row of item 11, returning the table with it so its
        // columns can be read; the index is -1 when the item is absent.
        const auto line = [&] {
            const DataTable lines = call([&](auto& p) { return p.SepetVer2(m_dealer.CARINO()); });
            for (qsizetype r = 0; r < lines.rowCount(); ++r)
                if (lines.value(r, lines.indexOf(u"STOKNO")).toInt() == 11)
                    return std::pair{lines, r};
            return std::pair{lines, qsizetype(-1)};
        };
        auto [lines, r] = line();
        QVERIFY(r >= 0);
        // 3 × 100 = 300; discounts of 10 then 5 give 300 × 0.90 × 0.95 = 256.5, so 43.5 off and
        // 85.5 a piece; tax at 20% of 256.5 is 51.3.
        QCOMPARE(number(lines, r, u"MIKTAR"), 3.0);
        QCOMPARE(number(lines, r, u"BIRIMFIYAT"), 100.0);
        QCOMPARE(number(lines, r, u"TUTAR"), 300.0);
        QCOMPARE(number(lines, r, u"INDIRIMTUTAR"), 43.5);
        QCOMPARE(number(lines, r, u"NETTUTAR"), 256.5);
        QCOMPARE(number(lines, r, u"NETBIRIMFIYAT"), 85.5);
        QCOMPARE(number(lines, r, u"VERGITUTARI"), 51.3);
        QCOMPARE(lines.value(r, lines.indexOf(u"INDIRIMYAZI")).toString(),
                 QStringLiteral("10 + 5"));
        QCOMPARE(lines.value(r, lines.indexOf(u"VEREN")).toString(), QStringLiteral("DEMO"));
        // SIRANO identifies the line for the updates below.
        const int sirano = lines.value(r, lines.indexOf(u"SIRANO")).toInt();

        auto update = [&](int line, double quantity) {
            return call([&](auto& p) {
                return p.SepetGuncelle2(m_dealer, m_dealer.CARINO(), 0, QString(), QString(),
                                        quantity, 20, 1, 0, m_dealer.Sirano(), line, 0, 0, 0);
            });
        };
        // The update finds the line by its SIRANO; a number with no line answers 0 instead of
        // raising an error.
        QCOMPARE(update(sirano, 5), 1);
        QCOMPARE(number(line().first, line().second, u"MIKTAR"), 5.0);
        QCOMPARE(update(987654, 5), 0);  // no such line

        // A salesperson sets the price and the rates.
        TSonucBilgisi salesperson;
        salesperson.Kopyala(m_salesperson);
        // The salesperson's price of 90 is taken as given, with no discount: 5 × 90 = 450.
        QCOMPARE(callAs(salesperson,
                        [&](auto& p) {
                            return p.SepetGuncelle2(salesperson, m_dealer.CARINO(), 0, QString(),
                                                    QString(), 5, 20, 90, 0, 0, sirano, 0, 0, 0);
                        }),
                 1);
        QCOMPARE(number(line().first, line().second, u"TUTAR"), 450.0);
        QCOMPARE(number(line().first, line().second, u"INDIRIMTUTAR"), 0.0);
    }

    void ticksDeletionsAndTheOverdueWarning() {
        // The basket is emptied so the three lines added next are its only rows, and rows 0 and 1
        // are read as the first two added.
        QVERIFY(m_db->execute(
            QStringLiteral("DELETE FROM sepet WHERE carino = %1").arg(m_dealer.CARINO())));
        for (int stokno : {21, 22, 23})
            QCOMPARE(call([&](auto& p) {
                         return p.SepetEkle2(m_dealer, m_dealer.CARINO(), stokno, QString(),
                                             QString(), 1, 20, 0, 0, 0, 0, 0, 0, 0);
                     }),
                     1);
        auto lines = [&] { return call([&](auto& p) { return p.SepetVer2(m_dealer.CARINO()); }); };
        DataTable t = lines();
        QCOMPARE(t.rowCount(), 3);
        const int first = t.value(0, t.indexOf(u"SIRANO")).toInt();
        const int second = t.value(1, t.indexOf(u"SIRANO")).toInt();
        QCOMPARE(t.value(0, t.indexOf(u"SEC")).toInt(), 1);  // new lines are ticked
        // Unticking the first line must show as SEC 0 on the next read.
        call([&](auto& p) {
            p.SepetSecimGuncelle(first, 0);
            return 0;
        });
        QCOMPARE(lines().value(0, t.indexOf(u"SEC")).toInt(), 0);
        // A tick other than 0 or 1 raises ServerError; the catch closes the connection because
        // callAs skipped its Close.
        try {
            call([&](auto& p) {
                p.SepetSecimGuncelle(first, 2);
                return 0;
            });
            QFAIL("a tick is 0 or 1");
        } catch (const ServerError&) {
            m_connection.Close();
        }
        auto remove = [&](int line) {
            return call(
                [&](auto& p) { return p.SepetSatirSil(m_dealer, line, QStringLiteral("X-Y")); });
        };
        // Deleting the same line twice answers 1 and then 0, so a missing line is not an error.
        QCOMPARE(remove(second), 1);
        QCOMPARE(remove(second), 0);
        QCOMPARE(lines().rowCount(), 2);
        // SepetHepsiniSil empties the rest of the basket.
        QCOMPARE(call([&](auto& p) { return p.SepetHepsiniSil(m_dealer); }), 1);
        QCOMPARE(lines().rowCount(), 0);

        const int carino = m_dealer.CARINO();
        // The account's movements are emptied in place: the documents keep their movements.
        QVERIFY(m_db->execute(
            QStringLiteral("UPDATE cari_hareketler SET borc = 0, alacak = 0 WHERE carino = %1")
                .arg(carino)));
        auto warning = [&] {
            return call([&](auto& p) { return p.CariVadeGunGecmismiBul(carino); });
        };
        // With every movement of the account at zero, the warning is an empty string.
        QCOMPARE(warning(), QString());
        // 1,500 fell due on 2026-01-15, 400 of it paid; a debt not yet due doesn't count.
        QVERIFY(m_db->execute(
            QStringLiteral("INSERT INTO cari_hareketler (carino, tarih, vade, belge_turu, belgeno, "
                           "borc, alacak) "
                           "VALUES (%1, 46000, 46037, 'Fatura', 'F1', 1500, 0), (%1, 46010, 46010, "
                           "'Tahsilat', "
                           "'T1', 0, 400), (%1, 46300, 99999, 'Fatura', 'F2', 700, 0)")
                .arg(carino)));
        // Overdue is 1,500 owed less 400 paid, so 1,100; the 700 invoice falls due far ahead and
        // is left out, and the amount is printed with Turkish separators.
        QCOMPARE(
            warning(),
            QStringLiteral("Vadesi geçmiş borcunuz var: 1.100,00 TL (en eski vade 15.01.2026)"));
    }

    void deliveryAndCargoChoices() {
        // Takes a callable that picks the proxy method, and reads each row's first column as a
        // number and its second as text, joined by a blank.
        auto rows = [&](auto method) {
            return call([&](auto& p) {
                TableReader reader = method(p);
                QStringList out;
                while (reader.Next())
                    out << QStringLiteral("%1 %2").arg(reader.GetInt32(0)).arg(reader.GetString(1));
                return out;
            });
        };
        QCOMPARE(rows([](auto& p) { return p.TeslimVer(); }).first(),
                 QStringLiteral("1 Kargo İle Gönderim"));
        QCOMPARE(rows([](auto& p) { return p.KargoVer(); }).size(), 4);
        // Cargo type 1 lists two companies; company 7 is not among them, which
        // orderChoicesAreChecked relies on for one of its refusals.
        QCOMPARE(rows([](auto& p) { return p.KargolarVer(1); }),
                 (QStringList{"1 Kartal Kargo", "2 Hızlı Lojistik"}));
        QVERIFY(rows([](auto& p) { return p.KargolarVer(99); }).isEmpty());
        // For cargo type 4 the first company's UYARI column carries a warning text.
        const QString warning = call([&](auto& p) {
            TableReader reader = p.KargolarVer(4);
            reader.Next();
            return reader.GetString(reader.table().indexOf(u"UYARI"));
        });
        QVERIFY(warning.startsWith(QStringLiteral("Ambar teslimatı")));
    }

    // Fills the dealer's basket with one line per item; the lines' numbers in item order.
    QList<int> freshBasket(const QList<int>& items) {
        // Empties the dealer's basket, then adds each item with a quantity of 2, which the order
        // tests then expect to see in siparis_satirlari.
        m_db->execute(QStringLiteral("DELETE FROM sepet WHERE carino = %1").arg(m_dealer.CARINO()));
        for (int stokno : items)
            call([&](auto& p) {
                return p.SepetEkle2(m_dealer, m_dealer.CARINO(), stokno, QString(), QString(), 2,
                                    20, 0, 0, 0, 0, 0, 0, 0);
            });
        const DataTable t = call([&](auto& p) { return p.SepetVer2(m_dealer.CARINO()); });
        QList<int> lines;
        for (qsizetype r = 0; r < t.rowCount(); ++r)
            lines << t.value(r, t.indexOf(u"SIRANO")).toInt();
        return lines;
    }

    // Takes the connection as a parameter so each thread of concurrentSendsMakeOneOrder can send
    // on its own; the order is for the dealer's account, with delivery 3, cargo type 1 and the
    // given company.
    bool send(Connection& connection, const QString& note, int company = 2) {
        signIn(connection, m_dealer);
        connection.Open();
        const bool saved =
            TServerMethods1Client(connection)
                .SiparisKaydet(m_dealer, m_dealer.CARINO(), 3, 1, note, m_dealer.Sirano(), company);
        connection.Close();
        return saved;
    }

    // Counts orders over all accounts, so tests compare before and after rather than absolute
    // numbers.
    int orderCount() {
        return m_db->value(QStringLiteral("SELECT COUNT(*) FROM siparisler")).toInt();
    }

    void ordersAreFormedFromTheTickedLines() {
        // Unticking the middle line, item 32, leaves only items 31 and 33 to form the order.
        const QList<int> lines = freshBasket({31, 32, 33});
        call([&](auto& p) {
            p.SepetSecimGuncelle(lines[1], 0);
            return 0;
        });
        const int before = orderCount();
        QVERIFY(send(m_connection, QStringLiteral("Öğleden önce, lütfen")));
        QCOMPARE(orderCount(), before + 1);
        // Subquery text for the newest order, pasted into the queries below.
        const QString order = QStringLiteral("(SELECT MAX(siparisno) FROM siparisler)");
        // The fields joined by slashes: the account, delivery 3, cargo type 1 and company 2 from
        // send, the dealer as giver, state 0 and the note.
        QCOMPARE(m_db->value(QStringLiteral("SELECT carino || '/' || teslimid || '/' || kargoid "
                                            "|| '/' || kargofirmaid || '/' || verenid || '/' || "
                                            "durum || '/' || aciklama FROM siparisler WHERE "
                                            "siparisno = ") +
                             order)
                     .toString(),
                 QStringLiteral("%1/3/1/2/%2/0/Öğleden önce, lütfen")
                     .arg(m_dealer.CARINO())
                     .arg(m_dealer.Sirano()));
        QCOMPARE(m_db->rows(QStringLiteral("SELECT stokno, miktar FROM siparis_satirlari WHERE "
                                           "siparisno = %1 ORDER BY id")
                                .arg(order)),
                 QStringLiteral("31/2 33/2"));
        // The unticked line stays; with nothing ticked the answer is false and nothing changes.
        QCOMPARE(m_db->rows(QStringLiteral("SELECT sirano FROM sepet WHERE carino = %1")
                                .arg(m_dealer.CARINO())),
                 QString::number(lines[1]));
        // Nothing is ticked now, so send answers false, adds no order and leaves the one line.
        QVERIFY(!send(m_connection, QString()));
        QCOMPARE(orderCount(), before + 1);
        QCOMPARE(m_db->value(QStringLiteral("SELECT COUNT(*) FROM sepet WHERE carino = %1")
                                 .arg(m_dealer.CARINO()))
                     .toInt(),
                 1);

        // A salesperson sends the account's basket as the one who gave the order.
        call([&](auto& p) {
            // Ticking the line again gives the salesperson something to send; company 7 is
            // accepted with cargo type 4, where it is refused with type 1.
            p.SepetSecimGuncelle(lines[1], 1);
            return 0;
        });
        QVERIFY(callAs(m_salesperson, [&](auto& p) {
            return p.SiparisKaydet(m_salesperson, m_dealer.CARINO(), 1, 4, QString(),
                                   m_salesperson.Sirano(), 7);
        }));
        // The newest order's giver must be the salesperson and its account the dealer's.
        QCOMPARE(m_db->value(QStringLiteral("SELECT verenid || '/' || carino FROM siparisler "
                                            "ORDER BY siparisno DESC LIMIT 1"))
                     .toString(),
                 QStringLiteral("%1/%2").arg(m_salesperson.Sirano()).arg(m_dealer.CARINO()));
    }

    void orderChoicesAreChecked_data() {
        QTest::addColumn<int>("teslim");
        QTest::addColumn<int>("kargo");
        QTest::addColumn<int>("company");
        QTest::addColumn<int>("verenid");
        QTest::addColumn<QString>("message");
        // Each row breaks one choice: an unknown delivery, an unknown cargo type, a company of
        // another cargo type, or a giver one past the session's own Sirano.
        QTest::newRow("unknown delivery") << 99 << 1 << 2 << 0 << "teslim durumu geçersiz";
        QTest::newRow("unknown cargo type") << 1 << 99 << 2 << 0 << "kargo türü geçersiz";
        QTest::newRow("company of another type") << 1 << 1 << 7 << 0 << "bu kargo türünde yok";
        QTest::newRow("another user") << 1 << 1 << 2 << 1 << "oturumun kullanıcısı değil";
    }
    void orderChoicesAreChecked() {
        QFETCH(int, teslim);
        QFETCH(int, kargo);
        QFETCH(int, company);
        QFETCH(int, verenid);
        QFETCH(QString, message);
        // A fresh ticked line ensures the refusal comes from the checked choice and not from an
        // empty basket.
        freshBasket({41});
        const int before = orderCount();
        try {
            call([&](auto& p) {
                return p.SiparisKaydet(m_dealer, m_dealer.CARINO(), teslim, kargo, QString(),
                                       m_dealer.Sirano() + verenid, company);
            });
            QFAIL("refused orders raise the server's error");
        } catch (const ServerError& e) {
            QVERIFY2(e.message().contains(message), qPrintable(e.message()));
            m_connection.Close();
        }
        // A refused order must leave the order count unchanged.
        QCOMPARE(orderCount(), before);
    }

    // Two clients sending the same basket at the same moment make exactly one whole order.
    void concurrentSendsMakeOneOrder() {
        // Several rounds, since a single race may pass by chance.
        for (int round = 0; round < 8; ++round) {
            freshBasket({51, 52, 53, 54});
            const int before = orderCount();
            // The latch lets both threads go only after both have connected and signed in, so
            // their sends start together.
            std::latch start(2);
            std::atomic<int> saved = 0;
            QList<QThread*> threads;
            for (int client = 0; client < 2; ++client) {
                // Each thread uses a Connection of its own rather than m_connection; start and
                // saved are captured by reference, and the threads are joined below before the
                // round's locals go out of scope.
                threads << QThread::create([&] {
                    Connection connection;
                    connection.setParam(QStringLiteral("HostName"), QStringLiteral("127.0.0.1"));
                    connection.setParam(QStringLiteral("Port"), QString::number(m_server->port()));
                    signIn(connection, m_dealer);
                    start.arrive_and_wait();
                    if (send(connection, QStringLiteral("aynı anda")))
                        ++saved;
                });
                threads.last()->start();
            }
            for (QThread* t : threads) {
                QVERIFY(t->wait(30000));
                delete t;
            }
            // Exactly one send answers true, the one order has all four lines and the basket is
            // empty, so the other send neither duplicated nor split it.
            QCOMPARE(saved.load(), 1);
            QCOMPARE(orderCount(), before + 1);
            QCOMPARE(m_db->value(QStringLiteral("SELECT COUNT(*) FROM siparis_satirlari WHERE "
                                                "siparisno = (SELECT MAX(siparisno) FROM "
                                                "siparisler)"))
                         .toInt(),
                     4);
            QCOMPARE(m_db->value(QStringLiteral("SELECT COUNT(*) FROM sepet WHERE carino = %1")
                                     .arg(m_dealer.CARINO()))
                         .toInt(),
                     0);
        }
    }

    // A number that could never be a price or a quantity is refused where it comes in, and the
    // basket stays loadable.
    void unusableNumbersAreRefused() {
        // Puts a line for item 11 in the basket so the salesperson has a line to change.
        QCOMPARE(call([&](auto& p) {
                     return p.SepetEkle2(m_dealer, m_dealer.CARINO(), 11, QString(), QString(), 1,
                                         20, 0, 0, 0, 0, 0, 0, 0);
                 }),
                 1);
        const int line =
            m_db->value(QStringLiteral("SELECT MIN(sirano) FROM sepet WHERE carino = %1")
                            .arg(m_dealer.CARINO()))
                .toInt();
        QVERIFY(line > 0);
        try {
            callAs(m_salesperson, [&](auto& p) {
                // A quantity of 100000 with a price of 1e308: the price is refused with status
                // 400.
                return p.SepetGuncelle2(m_salesperson, m_dealer.CARINO(), 0, QString(), QString(),
                                        100000, 20, 1e308, 0, 0, line, 0, 0, 0);
            });
            QFAIL("a price of 1e308 was taken");
        } catch (const ServerError& e) {
            QCOMPARE(e.status(), 400);
            QVERIFY2(e.message().contains(QStringLiteral("fiyat geçersiz")),
                     qPrintable(e.message()));
        }
        // The proxy takes the quantity as a double, so an infinite one is sent by writing the
        // request by hand: the SepetEkle2 arguments with a marker quantity whose text occurs once
        // in the body, then replaced by 1e999, a value no double holds.
        RequestWriter request;
        TSonucBilgisi copy;
        copy.Kopyala(m_dealer);
        request.record(std::optional(copy));
        request.integer(m_dealer.CARINO());
        request.integer(11);
        request.string(QString());
        request.string(QString());
        request.number(424242.5);  // the quantity, replaced below
        // The eight arguments after the quantity, all sent as zero.
        for (int i = 0; i < 8; ++i)
            request.integer(0);
        const QByteArray body = request.finish().replace("424242.5", "1e999");
        signIn(m_connection, m_dealer);
        m_connection.Open();
        try {
            m_connection.Call(QStringLiteral("SepetEkle2"), body);
            QFAIL("an infinite quantity was taken");
        } catch (const ServerError& e) {
            // The refusal has status 400 and its message begins with the method's name.
            QVERIFY2(e.status() == 400 && e.message().startsWith(QStringLiteral("SepetEkle2:")),
                     qPrintable(e.message()));
        }
        m_connection.Close();
        // The basket must still load after both refusals, so no unusable number was stored.
        const DataTable lines = call([&](auto& p) { return p.SepetVer2(m_dealer.CARINO()); });
        QVERIFY(lines.rowCount() > 0);
    }

    void searchTextsAreLimited_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("taken");
        // The limit is 200 characters and 12 words, so 201 characters or 13 words are refused; the
        // 13-word row is split by tabs, so tabs separate words as well.
        QTest::newRow("200 characters") << QString(200, QLatin1Char('A')) << true;
        QTest::newRow("201 characters") << QString(201, QLatin1Char('A')) << false;
        QTest::newRow("12 words") << QStringLiteral("FIL ").repeated(12) << true;
        QTest::newRow("13 words") << QStringLiteral("FIL\t").repeated(13) << false;
    }
    // The list and its count take the same texts.
    void searchTextsAreLimited() {
        QFETCH(QString, text);
        QFETCH(bool, taken);
        // Returns true only for a 400 whose message names the limit; the connection is closed in
        // the catch because the call skipped its Close.
        auto refused = [&](const std::function<void()>& call) {
            try {
                call();
                return false;
            } catch (const ServerError& e) {
                m_connection.Close();
                return e.status() == 400 &&
                       e.message().contains(QStringLiteral("en çok 200 karakter ve 12 kelime"));
            }
        };
        QCOMPARE(refused([&] { search(text, m_dealer); }), !taken);
        QCOMPARE(refused([&] { counted(text); }), !taken);
    }

    void basketRefusals_data() {
        QTest::addColumn<int>("carinoOffset");
        QTest::addColumn<int>("stokno");
        QTest::addColumn<double>("quantity");
        QTest::addColumn<QString>("message");
        // An offset of 1 makes the account one past the dealer's own; a quantity of 0 and one of
        // 1e9 are both refused.
        QTest::newRow("another account") << 1 << 11 << 1.0 << "cari hesap adına işlem yapamazsınız";
        QTest::newRow("no such item") << 0 << 999999 << 1.0 << "stok bulunamadı";
        QTest::newRow("no quantity") << 0 << 11 << 0.0 << "miktar geçersiz";
        QTest::newRow("too many") << 0 << 11 << 1e9 << "miktar geçersiz";
    }
    void basketRefusals() {
        QFETCH(int, carinoOffset);
        QFETCH(int, stokno);
        QFETCH(double, quantity);
        QFETCH(QString, message);
        try {
            call([&](auto& p) {
                return p.SepetEkle2(m_dealer, m_dealer.CARINO() + carinoOffset, stokno, QString(),
                                    QString(), quantity, 20, 1, 0, 0, 0, 0, 0, 0);
            });
            QFAIL("refused calls raise the server's error");
        } catch (const ServerError& e) {
            QVERIFY2(e.message().contains(message), qPrintable(e.message()));
            m_connection.Close();
        }
    }
};

QTEST_MAIN(TestCatalogue)
#include "tst_catalogue.moc"
