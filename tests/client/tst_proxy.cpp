/*
 * Drives the client proxy end to end against a reference application server, which runs as a
 * separate process on a demo database, and checks its answers against the same database read
 * directly. initTestCase binds three workstations to three users before starting the server; the
 * session lookups of every later case depend on those bindings. Each case opens its own Connection
 * through open, wraps it in TServerMethods1Client, calls server methods and compares results with
 * SQL run through DatabaseCheck. All cases share one server and one database, so the case that
 * changes DEMO's password puts the old hash back before it ends, and cleanupTestCase closes the
 * direct handle before stopping the server.
 */
#include <QJsonDocument>
#include <QJsonObject>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QtConcurrent>
#include <QtTest>
#include <functional>

#include "server/calls.h"
#include "server/proxim.h"
#include "support/appserverprocess.h"
#include "support/databasecheck.h"
#include "support/demosession.h"

using namespace zerda;

// The proxy against the reference server, started on a demo database for this test.
class TestProxy : public QObject {
    Q_OBJECT

    std::unique_ptr<AppServerProcess> m_server;
    // Direct handle on the server's database file, used by fromDb and the raw queries; opened only
    // after the server has started.
    std::unique_ptr<DatabaseCheck> m_db;

    // A connection signed in as the user (DEMO unless told), or as nobody.
    std::unique_ptr<Connection> open(const QString& user = QStringLiteral("DEMO")) {
        // A fresh connection per call, so each case and each session lookup has its own.
        auto c = std::make_unique<Connection>();
        // Host and port point at the local server process started in initTestCase.
        c->setParam(QStringLiteral("HostName"), QStringLiteral("127.0.0.1"));
        c->setParam(QStringLiteral("Port"), QString::number(m_server->port()));
        // With an empty user no credentials are set, so the connection opens as nobody.
        if (!user.isEmpty())
            c->setCredentials(user, kDemoPassword);
        c->Open();
        return c;
    }

    QVariant fromDb(const QString& sql) { return m_db->value(sql); }

    // The session of a workstation, asked by the user bound to it.
    TSonucBilgisi sessionOf(const QString& workstation) {
        // Mirrors the bindings made in initTestCase; an id not in the map gives an empty user, so
        // the lookup runs unauthenticated.
        static const QHash<QString, QString> users = {
            {QStringLiteral("TEST-WS-1"), QStringLiteral("DEMO")},
            {QStringLiteral("TEST-WS-S"), QStringLiteral("SATICI")},
            {QStringLiteral("TEST-WS-T"), QStringLiteral("TEMSILCI")}};
        // The session is asked by the user bound to that workstation, which is what the server
        // accepts.
        auto c = open(users.value(workstation));
        TServerMethods1Client proxy(*c);
        // Dereferenced into the returned value, since the connection and the proxy end with this
        // call.
        return *proxy.BuyukGetir(workstation);
    }

private Q_SLOTS:
    void initTestCase() {
        // The process object exists first; the bind commands below run against it before the
        // server is started.
        m_server = std::make_unique<AppServerProcess>(300);
        QVERIFY(m_server->ready());
        // Each bind-workstation command must exit with 0; all three run before start().
        QCOMPARE(m_server->command({QStringLiteral("bind-workstation"), QStringLiteral("TEST-WS-1"),
                                    QStringLiteral("DEMO")}),
                 0);
        QCOMPARE(m_server->command({QStringLiteral("bind-workstation"), QStringLiteral("TEST-WS-S"),
                                    QStringLiteral("SATICI")}),
                 0);
        QCOMPARE(m_server->command({QStringLiteral("bind-workstation"), QStringLiteral("TEST-WS-T"),
                                    QStringLiteral("TEMSILCI")}),
                 0);
        // Only after the bindings does the server start answering calls.
        QVERIFY(m_server->start());
        // The path comes from the server object, so the test reads the very file the server
        // writes.
        m_db = std::make_unique<DatabaseCheck>(m_server->databasePath());
        QVERIFY(m_db->isOpen());
    }

    void cleanupTestCase() {
        // The direct handle is closed before the server stops; stop must exit with 0.
        m_db.reset();
        QCOMPARE(m_server->stop(), 0);
    }

    void sessionOfABoundWorkstation() {
        const TSonucBilgisi s = sessionOf(QStringLiteral("TEST-WS-1"));
        // Fixed fields must equal the demo data, and the password is the one the caller proved;
        // the remaining fields are checked against the database.
        QVERIFY(s.Varmi());
        QCOMPARE(s.ADI(), QStringLiteral("DEMO"));
        QCOMPARE(s.SIFRE(), QStringLiteral("1234"));  // the password the caller proved
        QCOMPARE(s.MusteriTipi(), 3);
        QCOMPARE(s.AKTIF(), 1);
        QCOMPARE(s.Version(), 3);
        QCOMPARE(s.BILGISAYARID(), QStringLiteral("TEST-WS-1"));
        // CARINO comes from DEMO's user row, while the next lookups name account 1, so DEMO is
        // expected on account 1.
        QCOMPARE(
            s.CARINO(),
            fromDb(QStringLiteral("SELECT carino FROM kullanicilar WHERE adi = 'DEMO'")).toInt());
        QCOMPARE(s.CariAdi(),
                 fromDb(QStringLiteral("SELECT cariadi FROM cariler WHERE carino = 1")).toString());
        QCOMPARE(s.carikod(),
                 fromDb(QStringLiteral("SELECT carikod FROM cariler WHERE carino = 1")).toString());
        QCOMPARE(s.SaticiAdi(),
                 fromDb(QStringLiteral("SELECT s.adi FROM saticilar s JOIN cariler c ON c.saticino "
                                       "= s.saticino WHERE c.carino = 1"))
                     .toString());
        QCOMPARE(
            s.Sirano(),
            fromDb(QStringLiteral("SELECT sirano FROM kullanicilar WHERE adi = 'DEMO'")).toInt());

        // The user bound to TEST-WS-S gets type 2 and account 0, with its SaticiNo taken from its
        // user row.
        const TSonucBilgisi sales = sessionOf(QStringLiteral("TEST-WS-S"));
        QCOMPARE(sales.MusteriTipi(), 2);
        QCOMPARE(sales.CARINO(), 0);
        QCOMPARE(sales.SaticiNo(),
                 fromDb(QStringLiteral("SELECT saticino FROM kullanicilar WHERE adi = 'SATICI'"))
                     .toInt());
    }

    void unknownOrEmptyWorkstation() {
        // An unknown id and an empty one both give a record with Varmi false, version 3 and an
        // empty name, not an error.
        for (const QString& id : {QStringLiteral("BILINMEYEN"), QString()}) {
            const TSonucBilgisi s = sessionOf(id);
            QVERIFY(!s.Varmi());
            QCOMPARE(s.Version(), 3);
            QCOMPARE(s.ADI(), QString());
        }
    }

    void accountDetails() {
        auto c = open();
        TServerMethods1Client proxy(*c);
        // Asked with sirano 0 and the caller's own workstation; the answer is compared with
        // account 1.
        const auto a = proxy.MobilCariBilgisiGetir(0, QStringLiteral("TEST-WS-1"));
        QVERIFY(a.has_value());
        QCOMPARE(a->CARIADI(),
                 fromDb(QStringLiteral("SELECT cariadi FROM cariler WHERE carino = 1")).toString());
        QCOMPARE(a->VERGINO(),
                 fromDb(QStringLiteral("SELECT vergino FROM cariler WHERE carino = 1")).toString());
        QCOMPARE(a->KULLANICIADI(), QStringLiteral("DEMO"));
        QCOMPARE(a->FAX1(),
                 fromDb(QStringLiteral("SELECT fax1 FROM cariler WHERE carino = 1")).toString());
        // Totals of the account's movements; the expected balance is debit minus credit rounded to
        // cents.
        const double debit =
            fromDb(QStringLiteral("SELECT SUM(borc) FROM cari_hareketler WHERE carino = 1"))
                .toDouble();
        const double credit =
            fromDb(QStringLiteral("SELECT SUM(alacak) FROM cari_hareketler WHERE carino = 1"))
                .toDouble();
        QCOMPARE(a->TLBORC(), debit);
        // Example: debit 1500.456 and credit 200.1 give 1300.356, times 100 is 130035.6, rounded
        // 130036, divided by 100 gives 1300.36.
        QCOMPARE(a->TLBAKIYE(), std::round((debit - credit) * 100) / 100);
        QCOMPARE(a->SIFRE(), QStringLiteral("1234"));  // what the caller proved
        // The same record comes back when asked by the session's Sirano with an empty workstation.
        QCOMPARE(proxy
                     .MobilCariBilgisiGetir(proxy.BuyukGetir(QStringLiteral("TEST-WS-1"))->Sirano(),
                                            QString())
                     ->KULLANICIADI(),
                 QStringLiteral("DEMO"));
        // Only one's own: not another workstation's, not another user's.
        QVERIFY_THROWS_EXCEPTION(ServerError,
                                 proxy.MobilCariBilgisiGetir(0, QStringLiteral("TEST-WS-S")));
        // Sirano 3 with no workstation must be refused too.
        QVERIFY_THROWS_EXCEPTION(ServerError, proxy.MobilCariBilgisiGetir(3, QString()));
    }

    void requestsAndMailsGoToTheOutbox() {
        auto c = open();
        TServerMethods1Client proxy(*c);
        const QString firm = QStringLiteral("DEMO OTO YEDEK PARÇA");
        // Called on DEMO's connection while naming another workstation; the stored row must still
        // carry TEST-WS-1, the caller's own, and the call returns 1.
        QCOMPARE(proxy.MailGonserCari(
                     QStringLiteral("BASKA-WS"), QStringLiteral("Şifre Değiştirme İsteği"), firm,
                     QStringLiteral("Sanayi Sitesi"), QString(), QStringLiteral("İkitelli"),
                     QStringLiteral("İstanbul"), QStringLiteral("0212"), QString(),
                     QStringLiteral("İkitelli V.D."), QStringLiteral("1234567890"),
                     QStringLiteral("Ali Kaya"), QStringLiteral("DEMO"),
                     QStringLiteral("yeni şifre"), QStringLiteral("demo@ornek.com"), QString()),
                 1);
        // A plain mail with the message in the last argument; it too must be stored and return 1.
        QCOMPARE(proxy.MailGonserCariNormal(
                     QStringLiteral("TEST-WS-1"), QStringLiteral("Sipariş hakkında"), firm,
                     QString(), QString(), QString(), QString(), QString(), QString(), QString(),
                     QString(), QString(), QStringLiteral("DEMO"), QString(), QString(), QString(),
                     QStringLiteral("Teslimat ne zaman?")),
                 1);
        // Rows are read in insert order: first the password request, then the plain mail.
        QSqlQuery q(m_db->database());
        QVERIFY(q.exec(QStringLiteral(
            "SELECT yontem, idsi, baslik, konu, icerik FROM giden_kutusu ORDER BY id")));
        QVERIFY(q.next());
        QCOMPARE(q.value(0).toString(), QStringLiteral("MailGonserCari"));
        QCOMPARE(q.value(2).toString(), QStringLiteral("Şifre Değiştirme İsteği"));
        // The stored content column is JSON; its keys are checked below.
        const QJsonObject content =
            QJsonDocument::fromJson(q.value(4).toString().toUtf8()).object();
        QCOMPARE(content.value("firmaadi").toString(), firm);
        // The wanted password is kept only as the hash of its upper-case form; the workstation
        // and the user are the caller's.
        QVERIFY(!content.contains("sifre"));
        // The upper-cased password does not appear anywhere in the raw stored text either.
        QVERIFY(!q.value(4).toString().contains(QStringLiteral("ŞİFRE")));
        QVERIFY(content.value("sifre_ozeti").toString().startsWith(QStringLiteral("$argon2id$")));
        QCOMPARE(content.value("_kullanici").toString(), QStringLiteral("DEMO"));
        QCOMPARE(q.value(1).toString(), QStringLiteral("TEST-WS-1"));
        QVERIFY(q.next());
        QCOMPARE(q.value(3).toString(), QStringLiteral("Teslimat ne zaman?"));
        QString listing;
        // The outbox command lists stored rows; its output must contain the mail but never the
        // hash.
        QCOMPARE(m_server->command({QStringLiteral("outbox")}, &listing), 0);
        QVERIFY(listing.contains(QStringLiteral("Teslimat ne zaman?")));
        QVERIFY(!listing.contains(QStringLiteral("$argon2id$")));

        // The distributor grants the wanted password; DEMO logs in with it, then gets another one
        // from the administrator, and at last its own back.
        const QString ownHash =
            fromDb(QStringLiteral("SELECT sifre_ozeti FROM kullanicilar WHERE adi = 'DEMO'"))
                .toString();
        // The request's outbox id, read back from the database, is what approve-request takes.
        QSqlQuery id(m_db->database());
        QVERIFY(id.exec(
            QStringLiteral("SELECT MIN(id) FROM giden_kutusu WHERE yontem = 'MailGonserCari'")));
        QVERIFY(id.next());
        // Approval grants the wanted password to DEMO; the listing string just receives the
        // command's output.
        QCOMPARE(m_server->command({QStringLiteral("approve-request"), id.value(0).toString()},
                                   &listing),
                 0);
        // Opened without credentials, then given DEMO with the upper-cased wanted password, since
        // the hash was made of the upper-case form.
        auto renewed = open(QString());
        renewed->setCredentials(QStringLiteral("DEMO"), QStringLiteral("YENI ŞIFRE"));
        // The session echoes the password proven on this connection, so seeing it back shows the
        // new password was accepted.
        QCOMPARE(TServerMethods1Client(*renewed).BuyukGetir(QStringLiteral("TEST-WS-1"))->SIFRE(),
                 QStringLiteral("YENI ŞIFRE"));
        // The new password is fed on standard input; four characters are refused with exit 1.
        QCOMPARE(m_server->command({QStringLiteral("set-password"), QStringLiteral("demo")},
                                   nullptr, nullptr, "1234\n"),
                 1);  // too short
        // Eight characters are accepted with exit 0, replacing the password granted above.
        QCOMPARE(m_server->command({QStringLiteral("set-password"), QStringLiteral("demo")},
                                   nullptr, nullptr, "12345678\n"),
                 0);
        // After the reset the granted password no longer proves anything, so SIFRE comes back
        // empty while a record still arrives.
        QCOMPARE(TServerMethods1Client(*renewed).BuyukGetir(QStringLiteral("TEST-WS-1"))->SIFRE(),
                 QString());
        // DEMO's original hash goes back, so later cases can still sign in with kDemoPassword.
        QSqlQuery restore(m_db->database());
        restore.prepare(
            QStringLiteral("UPDATE kullanicilar SET sifre_ozeti = ? WHERE adi = 'DEMO'"));
        restore.addBindValue(ownHash);
        q.finish();  // its snapshot of the database is older than the server's writes
        // id also keeps a read open and is finished before the write as well.
        id.finish();
        // The write must succeed, or later cases would find DEMO's password changed.
        QVERIFY2(restore.exec(), qPrintable(restore.lastError().text()));
    }

    void startUpCounters() {
        TSonucBilgisi session = sessionOf(QStringLiteral("TEST-WS-1"));
        auto c = open();
        TServerMethods1Client proxy(*c);
        TSonucBilgisi copy;
        // BalonGetir is given a copy made by Kopyala, so a copied session must be accepted as the
        // original.
        copy.Kopyala(session);
        TableReader reader = proxy.BalonGetir(copy);
        // One row of five columns: basket lines of account 1, new items, campaign items and
        // announcements as counts, then a positive Double.
        QCOMPARE(reader.ColumnCount(), 5);
        QVERIFY(reader.Next());
        QCOMPARE(reader.GetInt32(0),
                 fromDb(QStringLiteral("SELECT COUNT(*) FROM sepet WHERE carino = 1")).toInt());
        QCOMPARE(reader.GetInt32(1),
                 fromDb(QStringLiteral("SELECT COUNT(*) FROM stoklar WHERE yeni = 1")).toInt());
        QCOMPARE(
            reader.GetInt32(2),
            fromDb(QStringLiteral("SELECT COUNT(*) FROM stoklar WHERE kampanyali = 1")).toInt());
        QCOMPARE(reader.GetInt32(3),
                 fromDb(QStringLiteral("SELECT COUNT(*) FROM duyurular")).toInt());
        QCOMPARE(reader.ColumnType(4), DbxType::Double);
        QVERIFY(reader.GetDouble(4) > 0);
        // Exactly one row: a second Next must find nothing.
        QVERIFY(!reader.Next());
    }

    void sessionsThatDoNotCheckOutAreRefused_data() {
        // 0 changes the user name, 1 the account, 2 the workstation; a single mismatch with the
        // caller's real session must be refused.
        QTest::addColumn<int>("change");
        QTest::newRow("another user's record") << 0;
        QTest::newRow("another account") << 1;
        QTest::newRow("unbound workstation") << 2;
    }
    void sessionsThatDoNotCheckOutAreRefused() {
        QFETCH(int, change);
        TSonucBilgisi s = sessionOf(QStringLiteral("TEST-WS-1"));
        if (change == 0)
            s.setADI(QStringLiteral("BAYI4"));
        if (change == 1)
            s.setCARINO(5);
        if (change == 2)
            s.setBILGISAYARID(QStringLiteral("BASKA"));
        auto c = open();
        TServerMethods1Client proxy(*c);
        try {
            proxy.BalonGetir(s);
            QFAIL("accepted");
        } catch (const ServerError& e) {
            // The refusal names the method, so the check holds only for BalonGetir's own session
            // check.
            QVERIFY2(e.message().contains(QStringLiteral("BalonGetir: bu işlem için yetkiniz yok")),
                     qPrintable(e.message()));
        }
    }

    void everyMethodIsCalledWithTheServersParameters() {
        // Each operation reaches its method with the declared parameters: the answer is a result
        // or "not yet offered", never a complaint about a parameter.
        const TSonucBilgisi s = sessionOf(QStringLiteral("TEST-WS-1"));
        // One connection serves every call below.
        auto c = open();
        qint64 size = 0;
        // Each entry pairs a method name with a call on a proxy; size is passed to the calls that
        // take a size argument, and s is the bound session.
        const QList<std::pair<const char*, std::function<void(TServerMethods1Client&)>>> calls = {
            {"StokAraGetir", [&](auto& p) { p.StokAraGetir(QStringLiteral("FREN"), s); }},
            {"ResimVer5", [&](auto& p) { p.ResimVer5(1, size); }},
            {"YenilerVer2", [&](auto& p) { p.YenilerVer2(1); }},
            {"KampanyaliVer2", [&](auto& p) { p.KampanyaliVer2(1, 3); }},
            {"SepetVer2", [&](auto& p) { p.SepetVer2(1); }},
            {"SepetEkle2",
             [&](auto& p) {
                 p.SepetEkle2(s, 1, 1, QStringLiteral("ZR100001"), QStringLiteral("X"), 1, 20, 10,
                              0, 1, 0, 0, 0, 0);
             }},
            {"SepetGuncelle2",
             [&](auto& p) {
                 p.SepetGuncelle2(s, 1, 0, QString(), QString(), 1, 20, 10, 0, 1, 1, 0, 0, 0);
             }},
            {"SepetSatirSil", [&](auto& p) { p.SepetSatirSil(s, 1, QStringLiteral("a-b")); }},
            {"SepetHepsiniSil", [&](auto& p) { p.SepetHepsiniSil(s); }},
            {"SepetSecimGuncelle", [&](auto& p) { p.SepetSecimGuncelle(1, 1); }},
            {"TeslimVer", [&](auto& p) { p.TeslimVer(); }},
            {"KargoVer", [&](auto& p) { p.KargoVer(); }},
            {"KargolarVer", [&](auto& p) { p.KargolarVer(1); }},
            {"SiparisKaydet", [&](auto& p) { p.SiparisKaydet(s, 1, 1, 1, QString(), 1, 1); }},
            {"CariVadeGunGecmismiBul", [&](auto& p) { p.CariVadeGunGecmismiBul(1); }},
            {"OncekiSiparisler", [&](auto& p) { p.OncekiSiparisler(1); }},
            {"SiparisAyrintisi2", [&](auto& p) { p.SiparisAyrintisi2(1, 1001); }},
            {"SiparisAytintisiDip", [&](auto& p) { p.SiparisAytintisiDip(0, 1001); }},
            {"TumSiparislerVer", [&](auto& p) { p.TumSiparislerVer(1, 1); }},
            {"BakiyelerVer2", [&](auto& p) { p.BakiyelerVer2(1); }},
            {"BakiyeDuzenle", [&](auto& p) { p.BakiyeDuzenle(s, 1, 0, 1001, 1, 1, QString()); }},
            {"BakiyeDegistir", [&](auto& p) { p.BakiyeDegistir(s, 1, 0, 1001, 1, 1, QString()); }},
            {"BakiyeFiyatDegistir",
             [&](auto& p) { p.BakiyeFiyatDegistir(s, 1, 0, 1001, 1, 1, QString(), 10, 5); }},
            {"CariEkstreVer", [&](auto& p) { p.CariEkstreVer(1); }},
            {"FaturaGetir", [&](auto& p) { p.FaturaGetir(1, 1); }},
            {"FaturaAltGetir", [&](auto& p) { p.FaturaAltGetir(1); }},
            {"Tahsilat", [&](auto& p) { p.Tahsilat(1); }},
            {"SanalposSiranoVer", [&](auto& p) { p.SanalposSiranoVer(1); }},
            {"SAnalPosPdfVer", [&](auto& p) { p.SAnalPosPdfVer(1, size); }},
            {"CariDurumVer", [&](auto& p) { p.CariDurumVer(1); }},
            {"PaymentPageLink", [&](auto& p) { p.PaymentPageLink(1); }},
            {"StokAraSay", [&](auto& p) { p.StokAraSay(QStringLiteral("FREN"), s); }},
            {"FailedLoginCount", [&](auto& p) { p.FailedLoginCount(); }},
            {"CariAra", [&](auto& p) { p.CariAra(s, QStringLiteral("OTO")); }},
            {"CariSepetVer", [&](auto& p) { p.CariSepetVer(s, 1); }},
            {"SepetSayisi", [&](auto& p) { p.SepetSayisi(s); }},
            {"TusSonuclariVer", [&](auto& p) { p.TusSonuclariVer(s); }},
            {"RaporGetir",
             [&](auto& p) {
                 p.RaporGetir(1, 1, 1, 1, QStringLiteral("Mehmet"), 46000, 46100, size);
             }},
            {"RaporAlinanSiparisler", [&](auto& p) { p.RaporAlinanSiparisler(s, 46000, 46100); }},
            {"RaporEnCokSatilanStoklar",
             [&](auto& p) { p.RaporEnCokSatilanStoklar(s, 46000, 46100); }},
            {"KayanYaziGetir", [&](auto& p) { p.KayanYaziGetir(); }},
            {"AcilisEkranlarVer2", [&](auto& p) { p.AcilisEkranlarVer2(); }},
            {"BannerResimVer", [&](auto& p) { p.BannerResimVer(size); }},
            {"BannerResimVer2", [&](auto& p) { p.BannerResimVer2(size); }},
            {"BannerResimVer3", [&](auto& p) { p.BannerResimVer3(size); }},
            {"AcilisReklamAdet", [&](auto& p) { p.AcilisReklamAdet(); }},
            {"AcilisREklamVer", [&](auto& p) { p.AcilisREklamVer(0); }},
        };
        // With the five session methods tested above, every method of the server is covered.
        QCOMPARE(calls.size() + 5, qsizetype(serverMethods().size()));
        // A new proxy for each call, all over the same connection.
        for (const auto& [name, call] : calls) {
            TServerMethods1Client proxy(*c);
            try {
                // Only ServerError is caught; any other exception escapes and fails the case.
                call(proxy);
            } catch (const ServerError& e) {
                // Not offered yet, or refused for this session: never a complaint about a
                // parameter.
                QVERIFY2(!e.message().contains(QStringLiteral("parametre")),
                         qPrintable(e.message()));
            }
        }
        // After all the refusals the connection must still be connected.
        QVERIFY(c->Connected());
    }

    void salespeopleFindTheirAccounts() {
        auto c = open();
        const TSonucBilgisi manager =
            sessionOf(QStringLiteral("TEST-WS-S"));  // type 2: every account
        const TSonucBilgisi representative =
            sessionOf(QStringLiteral("TEST-WS-T"));  // type 1: its own
        TServerMethods1Client proxy(*c);
        // signIn puts the connection under the given session before each call; after the
        // representative's call it is switched back to the manager.
        signIn(*c, manager);
        // An empty search by the type 2 manager must return every row of cariler, in 37 columns
        // that include VADEKONTROLAY.
        TableReader all = proxy.CariAra(manager, QString());
        QCOMPARE(int(all.table().rowCount()),
                 fromDb(QStringLiteral("SELECT COUNT(*) FROM cariler")).toInt());
        QCOMPARE(all.table().columnCount(), 37);
        QVERIFY(all.table().indexOf(QStringLiteral("VADEKONTROLAY")) >= 0);
        signIn(*c, representative);
        TableReader own = proxy.CariAra(representative, QString());
        signIn(*c, manager);
        // The representative sees only the accounts of its own saticino, fewer than the manager.
        QCOMPARE(int(own.table().rowCount()),
                 fromDb(QStringLiteral(
                            "SELECT COUNT(*) FROM cariler WHERE saticino = (SELECT saticino FROM "
                            "kullanicilar WHERE adi = 'TEMSILCI')"))
                     .toInt());
        QVERIFY(own.table().rowCount() < all.table().rowCount());

        // Dotted and dotless i match alike; every word must be found.
        TableReader demo = proxy.CariAra(manager, QStringLiteral("demo parca"));
        QCOMPARE(demo.table().rowCount(), 0);  // "PARÇA" has a ç
        // Both words are found in account 1, whose row must come first.
        TableReader found = proxy.CariAra(manager, QStringLiteral("demo tic"));
        QVERIFY(found.Next());
        QCOMPARE(found.GetInt32(found.table().indexOf(QStringLiteral("CARINO"))), 1);
        QCOMPARE(found.GetString(found.table().indexOf(QStringLiteral("CARIADI"))),
                 fromDb(QStringLiteral("SELECT cariadi FROM cariler WHERE carino = 1")).toString());
        const double balance = found.GetDouble(found.table().indexOf(QStringLiteral("TLBAKIYE")));
        // The balance is rounded to cents the same way as in accountDetails.
        QCOMPARE(
            balance,
            std::round(
                fromDb(QStringLiteral(
                           "SELECT SUM(borc) - SUM(alacak) FROM cari_hareketler WHERE carino = 1"))
                    .toDouble() *
                100) /
                100);

        // List code 1 gives one row per account that has a basket, which SepetSayisi must also
        // count.
        TableReader baskets = proxy.CariSepetVer(manager, 1);
        QCOMPARE(int(baskets.table().rowCount()),
                 fromDb(QStringLiteral("SELECT COUNT(DISTINCT carino) FROM sepet")).toInt());
        QCOMPARE(proxy.SepetSayisi(manager), int(baskets.table().rowCount()));
        // List code 2 gives one row per account with orders in state 0.
        TableReader received = proxy.CariSepetVer(manager, 2);
        QCOMPARE(
            int(received.table().rowCount()),
            fromDb(QStringLiteral("SELECT COUNT(DISTINCT carino) FROM siparisler WHERE durum = 0"))
                .toInt());

        // The counts come per order state, 0 to 5; SevkEdildi counts state 5 only inside the date
        // window of its query.
        const auto counts = proxy.TusSonuclariVer(manager);
        QVERIFY(counts.has_value());
        QCOMPARE(counts->Alindi(),
                 fromDb(QStringLiteral("SELECT COUNT(*) FROM siparisler WHERE durum = 0")).toInt());
        QCOMPARE(counts->Onaylandi(),
                 fromDb(QStringLiteral("SELECT COUNT(*) FROM siparisler WHERE durum = 1")).toInt());
        QCOMPARE(counts->Goruldu(),
                 fromDb(QStringLiteral("SELECT COUNT(*) FROM siparisler WHERE durum = 2")).toInt());
        QCOMPARE(counts->Hazirlandi(),
                 fromDb(QStringLiteral("SELECT COUNT(*) FROM siparisler WHERE durum = 3")).toInt());
        QCOMPARE(counts->ParcaliHazirlandi(),
                 fromDb(QStringLiteral("SELECT COUNT(*) FROM siparisler WHERE durum = 4")).toInt());
        QCOMPARE(counts->SevkEdildi(),
                 fromDb(QStringLiteral("SELECT COUNT(*) FROM siparisler WHERE durum = 5 AND tarih "
                                       ">= julianday('now', 'localtime') - 2415018.5 - 30"))
                     .toInt());

        // A dealer has no salesperson console; a list code outside 1..7 is refused.
        try {
            // Taken inside the try, so a refusal anywhere in the sequence reaches the catch.
            const TSonucBilgisi dealer = sessionOf(QStringLiteral("TEST-WS-1"));
            signIn(*c, dealer);
            proxy.CariAra(dealer, QString());
            QFAIL("a dealer listed accounts");
        } catch (const ServerError& e) {
            QVERIFY(e.message().contains(QStringLiteral("yalnızca satıcılar")));
        }
        // Back to the manager, so the refusal below comes from the list code, not from the
        // session.
        signIn(*c, manager);
        // Code 8 is past the range 1 to 7.
        QVERIFY_THROWS_EXCEPTION(ServerError, proxy.CariSepetVer(manager, 8));
    }

    void badRequestsGetAClearErrorAndTheServerGoesOn_data() {
        QTest::addColumn<QString>("method");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("mentions");
        // Each row gives a method, a raw request body and a fragment the error must contain: the
        // method, a parameter's position and name, or a field name.
        QTest::newRow("malformed JSON")
            << "BuyukGetir" << QByteArray(R"({"_parameters":[)") << "BuyukGetir: İstek JSON";
        QTest::newRow("too many parameters")
            << "BuyukGetir" << QByteArray(R"({"_parameters":["a","b"]})")
            << "1 parametre bekleniyordu, 2 geldi";
        QTest::newRow("wrong kind")
            << "MobilCariBilgisiGetir" << QByteArray(R"({"_parameters":["0","x"]})")
            << "1. parametre (sirano)";
        QTest::newRow("fraction for integer")
            << "MobilCariBilgisiGetir" << QByteArray(R"({"_parameters":[0.5,"x"]})") << "(sirano)";
        QTest::newRow("unknown method") << "SepetVer3" << QByteArray(R"({"_parameters":[]})")
                                        << "\"SepetVer3\" adında bir sunucu yöntemi yok";
        QTest::newRow("record of another class")
            << "BalonGetir"
            << QByteArray(
                   R"({"_parameters":[{"type":"baglantiu.TTusSonuclari","id":1,"fields":{}}]})")
            << "1. parametre (bil)";
        QTest::newRow("record with a mistyped field")
            << "BalonGetir"
            << QByteArray(
                   R"({"_parameters":[{"type":"baglantiu.TSonucBilgisi","id":1,"fields":{"FCARINO":"bir"}}]})")
            << "FCARINO";
        QTest::newRow("parameters not an array")
            << "BuyukGetir" << QByteArray(R"({"_parameters":{}})") << "_parameters";
    }
    void badRequestsGetAClearErrorAndTheServerGoesOn() {
        QFETCH(QString, method);
        QFETCH(QByteArray, body);
        QFETCH(QString, mentions);
        auto c = open();
        try {
            // Call sends the raw body past the typed proxy, so malformed input reaches the server
            // as written.
            c->Call(method, body);
            QFAIL("accepted");
        } catch (const ServerError& e) {
            QVERIFY2(e.message().contains(mentions), qPrintable(e.message()));
        }
        TServerMethods1Client proxy(*c);
        // The same connection still answers a good call afterwards, so the bad request stopped
        // neither it nor the server.
        QVERIFY(proxy.BuyukGetir(QStringLiteral("TEST-WS-1"))->Varmi());
    }

    void parallelClonesDoNotDisturbEachOther() {
        // The main connection is configured here but not opened; BaglantiKur opens it later, while
        // the clones are in use.
        auto main = std::make_unique<Connection>();
        main->setParam(QStringLiteral("HostName"), QStringLiteral("127.0.0.1"));
        main->setParam(QStringLiteral("Port"), QString::number(m_server->port()));
        main->setCredentials(QStringLiteral("DEMO"), kDemoPassword);
        auto load = [&](const QString& id) {
            std::unique_ptr<Connection> clone = main->CloneConnection();
            int matched = 0;
            // Each thread runs 25 rounds of connect, call and close on its own clone; a failed
            // connect returns -1, so it is not taken for a mismatch.
            for (int i = 0; i < 25; ++i) {
                if (!BaglantiKur(*clone, 0))
                    return -1;
                TServerMethods1Client proxy(*clone);
                // Counted only when the answer names the workstation asked for, so a reply crossed
                // between threads lowers the count.
                if (proxy.BuyukGetir(id)->BILGISAYARID() == id)
                    ++matched;
                clone->Close();
            }
            return matched;
        };
        // Two threads ask for different workstations at the same time.
        QFuture<int> a = QtConcurrent::run(load, QStringLiteral("TEST-WS-1"));
        QFuture<int> b = QtConcurrent::run(load, QStringLiteral("TEST-WS-S"));
        // Meanwhile a direct call on the main connection.
        QVERIFY(BaglantiKur(*main, 1));
        TServerMethods1Client proxy(*main);
        // The main connection must answer correctly while the clones are busy.
        QCOMPARE(proxy.BuyukGetir(QStringLiteral("TEST-WS-1"))->ADI(), QStringLiteral("DEMO"));
        main->Close();
        // result blocks until each thread ends; both must have matched all 25 rounds.
        QCOMPARE(a.result(), 25);
        QCOMPARE(b.result(), 25);
    }
};

QTEST_GUILESS_MAIN(TestProxy)
#include "tst_proxy.moc"
