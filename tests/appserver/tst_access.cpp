#include <httplib.h>

#include <QElapsedTimer>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTemporaryDir>
#include <QtTest>
#include <functional>

#include "appserver/authentication.h"
#include "appserver/callerror.h"
#include "appserver/database.h"
#include "appserver/schema.h"
#include "server/proxim.h"
#include "support/appserverprocess.h"
#include "support/databasecheck.h"
#include "support/demosession.h"

using namespace zerda;
using appserver::CallError;
using appserver::GuessLimiter;

namespace {

// Who calls, in the columns of the table below.
enum Caller {
    NoCredentials,
    WrongPassword,
    Dealer,                    // DEMO for its own account 1
    DealerForAnother,          // DEMO for account 2, with account 2's objects
    Type1,                     // TEMSILCI for account 2, whose salesperson it is
    Type1ForAnother,           // TEMSILCI for account 1, which is not its
    Type2,                     // SATICI for account 1
    DealerWithForeignObjects,  // DEMO for account 1, with account 2's objects
    CallerCount
};

// The numbered objects of one account.
struct Objects {
    int basketLine = 0, order = 0, orderLine = 0, orderLineItem = 0, invoice = 0, collection = 0,
        receipt = 0;
};

// Everything a call is made with.
struct Scenario {
    TSonucBilgisi session;  // the caller's own record, naming the account it works for
    int account = 0;
    Objects objects;
    QString workstation;  // the caller's, or another's where the caller asks for somebody else
};

using Call = std::function<void(TServerMethods1Client&, const Scenario&)>;

}  // namespace

Q_DECLARE_METATYPE(Call)

// Every method of the catalogue called by every kind of caller against the reference server: the
// status each one gets, and nothing changed by a refused call.
class TestAccess : public QObject {
    Q_OBJECT
    std::unique_ptr<AppServerProcess> m_server;
    std::unique_ptr<DatabaseCheck> m_db;
    QHash<QString, TSonucBilgisi> m_sessions;  // by user
    Objects m_objects[3];                      // of accounts 1 and 2
    int m_row = 0;
    QSet<QString> m_covered;

    int number(const QString& sql) { return m_db->value(sql).toInt(); }

    // What a call could change of the business data, as one text: a wrong password is counted in
    // the database and every refusal goes into the audit trail, so a refused call does change the
    // database, but nothing of this.
    QString businessData() {
        QStringList parts;
        for (const char* table :
             {"sepet", "siparisler", "siparis_satirlari", "bakiye_degisiklikleri", "giden_kutusu",
              "cari_hareketler", "tahsilatlar", "odeme_formlari", "odeme_baglantilari",
              "sanalpos_makbuzlari", "kullanicilar", "dosyalar"}) {
            QSqlQuery q(m_db->database());
            q.exec(QStringLiteral("SELECT * FROM %1").arg(QLatin1String(table)));
            while (q.next())
                for (int i = 0; i < q.record().count(); ++i)
                    parts << q.value(i).toString();
        }
        return parts.join(QLatin1Char('|'));
    }

    // One ticked basket line in each account, and its first order line open, the same every time.
    void freshBaskets() {
        QVERIFY(
            m_db->execute(QStringLiteral("UPDATE siparis_satirlari SET miktar = 5, "
                                         "teslim_edilen = 0, kapatilan = 0 WHERE id IN (%1, %2)")
                              .arg(m_objects[1].orderLine)
                              .arg(m_objects[2].orderLine)));
        QVERIFY(m_db->execute(QStringLiteral("DELETE FROM sepet WHERE carino IN (1, 2)")));
        for (int account : {1, 2}) {
            QVERIFY(m_db->execute(
                QStringLiteral("INSERT INTO sepet (sirano, carino, stokno, miktar, fiyat, kdv, "
                               "sec, tarih) VALUES (%1, %2, 5, 1, 10, 20, 1, 46000)")
                    .arg(900000 + account)
                    .arg(account)));
            m_objects[account].basketLine = 900000 + account;
        }
    }

    Scenario scenario(Caller caller) {
        const QString user = caller == Type1 || caller == Type1ForAnother
                                 ? QStringLiteral("TEMSILCI")
                             : caller == Type2 ? QStringLiteral("SATICI")
                                               : QStringLiteral("DEMO");
        const int account = caller == DealerForAnother || caller == Type1 ? 2 : 1;
        const int objectsOf =
            caller == DealerForAnother || caller == Type1 || caller == DealerWithForeignObjects ? 2
                                                                                                : 1;
        Scenario s;
        s.session.Kopyala(m_sessions.value(user));
        s.session.setCARINO(account);
        s.account = account;
        s.objects = m_objects[objectsOf];
        s.workstation = caller == DealerForAnother || caller == Type1ForAnother
                            ? workstationOf(QStringLiteral("BAYI4"))
                            : workstationOf(user);
        return s;
    }

    // A connection for the caller. Each wrong password is tried by another user from another
    // address, so that the guessing limit (tested on its own) stays out of this table.
    std::unique_ptr<Connection> connectionFor(Caller caller, const Scenario& s) {
        auto c = std::make_unique<Connection>();
        c->setParam(QStringLiteral("HostName"), QStringLiteral("127.0.0.1"));
        c->setParam(QStringLiteral("Port"), QString::number(m_server->port()));
        if (caller == WrongPassword) {
            static const QStringList users = [] {
                QStringList names = {QStringLiteral("DEMO"), QStringLiteral("BAYI4")};
                for (int account = 3; account <= 20; ++account)
                    names << QStringLiteral("BAYI%1").arg(account, 3, 10, QLatin1Char('0'));
                return names;
            }();
            ++m_row;
            c->setCredentials(users.at(m_row % users.size()), QStringLiteral("9999"));
            c->setParam(QStringLiteral("LocalAddress"),
                        QStringLiteral("127.0.1.%1").arg(1 + m_row % 250));
        } else if (caller != NoCredentials) {
            signIn(*c, s.session);
        }
        return c;
    }

private Q_SLOTS:
    void initTestCase() {
        m_server = std::make_unique<AppServerProcess>(300);
        QVERIFY(m_server->ready());
        QVERIFY(bindDemoUsers(*m_server));
        QVERIFY(m_server->start());
        m_db = std::make_unique<DatabaseCheck>(m_server->databasePath());
        QVERIFY(m_db->isOpen());
        for (const char* user : {"DEMO", "TEMSILCI", "SATICI"}) {
            Connection c;
            c.setParam(QStringLiteral("HostName"), QStringLiteral("127.0.0.1"));
            c.setParam(QStringLiteral("Port"), QString::number(m_server->port()));
            c.setCredentials(QLatin1String(user), kDemoPassword);
            c.Open();
            m_sessions.insert(QLatin1String(user), *TServerMethods1Client(c).BuyukGetir(
                                                       workstationOf(QLatin1String(user))));
        }
        // Account 2's salesperson is TEMSILCI's, account 1's is not.
        QCOMPARE(number(QStringLiteral("SELECT COUNT(*) FROM cariler c JOIN kullanicilar k ON "
                                       "k.saticino = c.saticino WHERE k.adi = 'TEMSILCI' AND "
                                       "c.carino IN (1, 2)")),
                 1);
        for (int account : {1, 2}) {
            Objects& o = m_objects[account];
            o.order =
                number(QStringLiteral("SELECT MIN(siparisno) FROM siparisler WHERE carino = %1")
                           .arg(account));
            o.orderLine = number(QStringLiteral("SELECT MIN(id) FROM siparis_satirlari WHERE "
                                                "siparisno = %1")
                                     .arg(o.order));
            o.orderLineItem =
                number(QStringLiteral("SELECT stokno FROM siparis_satirlari WHERE id = %1")
                           .arg(o.orderLine));
            o.invoice = number(
                QStringLiteral("SELECT MIN(idno) FROM faturalar WHERE carino = %1").arg(account));
            o.collection = number(
                QStringLiteral("SELECT MIN(idno) FROM tahsilatlar WHERE carino = %1").arg(account));
            o.receipt = 700 + account;
            QVERIFY(m_db->execute(QStringLiteral("INSERT INTO sanalpos_makbuzlari (sirano, "
                                                 "tahsilat_idno) VALUES (%1, %2)")
                                      .arg(o.receipt)
                                      .arg(o.collection)));
            QVERIFY(o.order > 0 && o.orderLine > 0 && o.invoice > 0 && o.collection > 0);
        }
    }

    void cleanupTestCase() { m_db.reset(); }

    void everyMethodForEveryCaller_data() {
        QTest::addColumn<QString>("statuses");  // one per caller, in the order of the enum
        QTest::addColumn<Call>("call");
        using P = TServerMethods1Client;
        using S = const Scenario&;
        const QString open = QStringLiteral("200 200 200 200 200 200 200 200");
        const QString anyUser = QStringLiteral("401 401 200 200 200 200 200 200");
        const QString account = QStringLiteral("401 401 200 403 200 403 200 200");
        const QString object = QStringLiteral("401 401 200 403 200 403 200 403");
        const QString salespeople = QStringLiteral("401 401 403 403 200 200 200 403");
        auto row = [](const char* name, const QString& statuses, Call call) {
            QTest::newRow(name) << statuses << call;
        };
        static qint64 size = 0;
        // Session and identity
        row("BuyukGetir", open, [](P& p, S s) { p.BuyukGetir(s.workstation); });
        row("MobilCariBilgisiGetir", QStringLiteral("401 401 200 403 200 403 200 200"),
            [](P& p, S s) { p.MobilCariBilgisiGetir(0, s.workstation); });
        row("MailGonserCari", anyUser, [](P& p, S) {
            p.MailGonserCari(QString(), QStringLiteral("Şifre Değiştirme İsteği"), {}, {}, {}, {},
                             {}, {}, {}, {}, {}, {}, {}, QStringLiteral("YENISIFRE"), {}, {});
        });
        row("MailGonserCariNormal", anyUser, [](P& p, S) {
            p.MailGonserCariNormal(QString(), QStringLiteral("Konu"), {}, {}, {}, {}, {}, {}, {},
                                   {}, {}, {}, {}, {}, {}, {}, QStringLiteral("Mesaj"));
        });
        row("BalonGetir", account, [](P& p, S s) { p.BalonGetir(s.session); });
        row("FailedLoginCount", anyUser, [](P& p, S) { p.FailedLoginCount(); });
        // Catalogue
        row("StokAraGetir", account,
            [](P& p, S s) { p.StokAraGetir(QStringLiteral("FREN"), s.session); });
        row("StokAraSay", account,
            [](P& p, S s) { p.StokAraSay(QStringLiteral("FREN"), s.session); });
        row("ResimVer5", anyUser, [](P& p, S) { p.ResimVer5(1, size); });
        row("YenilerVer2", account, [](P& p, S s) { p.YenilerVer2(s.account); });
        row("KampanyaliVer2", account, [](P& p, S s) { p.KampanyaliVer2(s.account, 2); });
        // Basket and ordering
        row("SepetVer2", account, [](P& p, S s) { p.SepetVer2(s.account); });
        row("SepetEkle2", account, [](P& p, S s) {
            p.SepetEkle2(s.session, s.account, 7, {}, {}, 1, 20, 0.01, 0, 0, 0, 0, 0, 0);
        });
        row("SepetGuncelle2", object, [](P& p, S s) {
            p.SepetGuncelle2(s.session, s.account, 0, {}, {}, 2, 20, 10, 0, 0, s.objects.basketLine,
                             0, 0, 0);
        });
        row("SepetSatirSil", object, [](P& p, S s) {
            p.SepetSatirSil(s.session, s.objects.basketLine, QStringLiteral("-"));
        });
        row("SepetHepsiniSil", account, [](P& p, S s) { p.SepetHepsiniSil(s.session); });
        row("SepetSecimGuncelle", object,
            [](P& p, S s) { p.SepetSecimGuncelle(s.objects.basketLine, 0); });
        row("TeslimVer", anyUser, [](P& p, S) { p.TeslimVer(); });
        row("KargoVer", anyUser, [](P& p, S) { p.KargoVer(); });
        row("KargolarVer", anyUser, [](P& p, S) { p.KargolarVer(1); });
        row("SiparisKaydet", account, [](P& p, S s) {
            p.SiparisKaydet(s.session, s.account, 1, 4, QString(), s.session.Sirano(), 7);
        });
        row("CariVadeGunGecmismiBul", account,
            [](P& p, S s) { p.CariVadeGunGecmismiBul(s.account); });
        // Orders and account
        row("OncekiSiparisler", account, [](P& p, S s) { p.OncekiSiparisler(s.account); });
        row("SiparisAyrintisi2", object,
            [](P& p, S s) { p.SiparisAyrintisi2(s.account, s.objects.order); });
        row("SiparisAytintisiDip", object,
            [](P& p, S s) { p.SiparisAytintisiDip(0, s.objects.order); });
        row("TumSiparislerVer", account, [](P& p, S s) { p.TumSiparislerVer(s.account, 1); });
        row("BakiyelerVer2", account, [](P& p, S s) { p.BakiyelerVer2(s.account); });
        row("BakiyeDuzenle", object, [](P& p, S s) {
            p.BakiyeDuzenle(s.session, s.objects.orderLineItem, s.objects.orderLine,
                            s.objects.orderLine, 1, 1, {});
        });
        row("BakiyeDegistir", object, [](P& p, S s) {
            p.BakiyeDegistir(s.session, s.objects.orderLineItem, s.objects.orderLine,
                             s.objects.orderLine, 1, 1, {});
        });
        row("BakiyeFiyatDegistir", QStringLiteral("401 401 403 403 403 403 200 403"),
            [](P& p, S s) {
                p.BakiyeFiyatDegistir(s.session, 0, s.objects.orderLine, s.objects.orderLine, 1, 1,
                                      {}, 10, 5);
            });
        row("CariEkstreVer", account, [](P& p, S s) { p.CariEkstreVer(s.account); });
        row("FaturaGetir", object, [](P& p, S s) { p.FaturaGetir(s.account, s.objects.invoice); });
        row("FaturaAltGetir", object, [](P& p, S s) { p.FaturaAltGetir(s.objects.invoice); });
        row("Tahsilat", object, [](P& p, S s) { p.Tahsilat(s.objects.collection); });
        row("SanalposSiranoVer", object,
            [](P& p, S s) { p.SanalposSiranoVer(s.objects.collection); });
        row("SAnalPosPdfVer", object, [](P& p, S s) { p.SAnalPosPdfVer(s.objects.receipt, size); });
        row("CariDurumVer", account, [](P& p, S s) { p.CariDurumVer(s.account); });
        row("PaymentPageLink", account, [](P& p, S s) { p.PaymentPageLink(s.account); });
        // Salesperson console
        row("CariAra", salespeople, [](P& p, S s) { p.CariAra(s.session, QString()); });
        row("CariSepetVer", salespeople, [](P& p, S s) { p.CariSepetVer(s.session, 1); });
        row("SepetSayisi", salespeople, [](P& p, S s) { p.SepetSayisi(s.session); });
        row("TusSonuclariVer", salespeople, [](P& p, S s) { p.TusSonuclariVer(s.session); });
        row("RaporGetir", QStringLiteral("401 401 403 403 200 403 200 403"), [](P& p, S s) {
            p.RaporGetir(6, 6, 0, s.account, QStringLiteral("."), 46000, 46100, size);
        });
        row("RaporAlinanSiparisler", salespeople,
            [](P& p, S s) { p.RaporAlinanSiparisler(s.session, 46000, 46100); });
        row("RaporEnCokSatilanStoklar", salespeople,
            [](P& p, S s) { p.RaporEnCokSatilanStoklar(s.session, 46000, 46100); });
        // Announcements and promotions
        row("KayanYaziGetir", anyUser, [](P& p, S) { p.KayanYaziGetir(); });
        row("AcilisEkranlarVer2", anyUser, [](P& p, S) { p.AcilisEkranlarVer2(); });
        row("BannerResimVer", anyUser, [](P& p, S) { p.BannerResimVer(size); });
        row("BannerResimVer2", anyUser, [](P& p, S) { p.BannerResimVer2(size); });
        row("BannerResimVer3", anyUser, [](P& p, S) { p.BannerResimVer3(size); });
        row("AcilisReklamAdet", anyUser, [](P& p, S) { p.AcilisReklamAdet(); });
        row("AcilisREklamVer", anyUser, [](P& p, S) { p.AcilisREklamVer(0); });
    }
    void everyMethodForEveryCaller() {
        QFETCH(QString, statuses);
        QFETCH(Call, call);
        m_covered << QString::fromLatin1(QTest::currentDataTag());
        const QStringList expected = statuses.split(QLatin1Char(' '));
        QCOMPARE(expected.size(), int(CallerCount));
        for (int caller = 0; caller < CallerCount; ++caller) {
            freshBaskets();
            const Scenario s = scenario(Caller(caller));
            auto connection = connectionFor(Caller(caller), s);
            const QString businessBefore = businessData();
            const int auditedBefore =
                number(QStringLiteral("SELECT COUNT(*) FROM denetim WHERE "
                                      "olay = 'ret'"));
            int status = 200;
            QString message;
            try {
                connection->Open();
                TServerMethods1Client proxy(*connection);
                call(proxy, s);
            } catch (const ServerError& e) {
                status = e.status();
                message = e.message();
            }
            QVERIFY2(QString::number(status) == expected.at(caller),
                     qPrintable(
                         QStringLiteral("caller %1: %2 %3").arg(caller).arg(status).arg(message)));
            if (status != 200) {
                QVERIFY2(businessData() == businessBefore,
                         qPrintable(QStringLiteral("caller %1 changed data").arg(caller)));
                QCOMPARE(number(QStringLiteral("SELECT COUNT(*) FROM denetim WHERE olay = 'ret'")),
                         auditedBefore + 1);
                // The refusal names the method.
                QVERIFY2(message.startsWith(QLatin1String(QTest::currentDataTag()) + u':'),
                         qPrintable(message));
            }
        }
    }

    // A shop of several users behind one address, mistyping now and then, logs in. Then fifty
    // quick wrong logins from another address: the first five answered at once, then each one
    // later than the one before, then refused for that user from that address, right password and
    // all. Workstation identifiers guessed without credentials are held back per address, and
    // leave a right login from that address working.
    void guessingIsSlowedThenRefused() {
        struct Answer {
            int status = 200;
            QString password;
            qint64 ms = 0;
        };
        auto login = [&](const QString& from, const QString& user, const QString& password,
                         const QString& workstation) {
            Connection c;
            c.setParam(QStringLiteral("HostName"), QStringLiteral("127.0.0.1"));
            c.setParam(QStringLiteral("Port"), QString::number(m_server->port()));
            c.setParam(QStringLiteral("LocalAddress"), from);
            if (!user.isEmpty())
                c.setCredentials(user, password);
            Answer a;
            QElapsedTimer t;
            t.start();
            try {
                c.Open();
                const auto s = TServerMethods1Client(c).BuyukGetir(workstation);
                a.password = s->SIFRE();
            } catch (const ServerError& e) {
                a.status = e.status();
                a.password = e.message();
            }
            a.ms = t.elapsed();
            return a;
        };
        const QString shop = QStringLiteral("127.0.2.3");
        for (const char* user : {"DEMO", "BAYI4", "TEMSILCI", "SATICI"}) {
            const QString name = QLatin1String(user);
            for (int typo = 0; typo < 2; ++typo)
                QCOMPARE(login(shop, name, QStringLiteral("12345"), workstationOf(name)).password,
                         QString());
            const Answer right = login(shop, name, kDemoPassword, workstationOf(name));
            QCOMPARE(right.status, 200);
            QCOMPARE(right.password, kDemoPassword);
        }

        const QString attacker = QStringLiteral("127.0.2.1");
        const QString demoWs = workstationOf(QStringLiteral("DEMO"));
        QList<Answer> answers;
        for (int i = 0; i < 50; ++i)
            answers << login(attacker, QStringLiteral("DEMO"),
                             QStringLiteral("%1").arg(i, 4, 10, QLatin1Char('0')), demoWs);
        for (int i = 0; i < 10; ++i) {
            QCOMPARE(answers[i].status, 200);
            QCOMPARE(answers[i].password, QString());  // a wrong login
        }
        // From the sixth failure on, each attempt waits twice as long as the one before.
        QVERIFY2(answers[9].ms >= 3500, qPrintable(QString::number(answers[9].ms)));
        QVERIFY(answers[9].ms > answers[7].ms && answers[7].ms > answers[5].ms);
        for (int i = 10; i < 50; ++i) {
            QCOMPARE(answers[i].status, 429);
            QVERIFY(answers[i].password.contains(QStringLiteral("Çok fazla hatalı")));
        }
        QCOMPARE(login(attacker, QStringLiteral("DEMO"), kDemoPassword, demoWs).status, 429);
        // The shop, where DEMO logged in before, has turns of its own.
        const Answer atShop = login(shop, QStringLiteral("DEMO"), kDemoPassword, demoWs);
        QCOMPARE(atShop.password, kDemoPassword);
        QVERIFY2(atShop.ms < 1000, qPrintable(QString::number(atShop.ms)));

        const QString prober = QStringLiteral("127.0.2.4");
        for (int i = 0; i < 25; ++i) {
            const Answer a = login(prober, QString(), QString(), QStringLiteral("WS-%1").arg(i));
            QCOMPARE(a.status, i < 20 ? 200 : 429);
        }
        QCOMPARE(login(prober, QStringLiteral("BAYI4"), kDemoPassword,
                       workstationOf(QStringLiteral("BAYI4")))
                     .password,
                 kDemoPassword);
    }

    // The limiter's rules on a clock of the test's, kept in the process or in the database the
    // server processes share.
    void guessesAreForgotten_data() {
        QTest::addColumn<bool>("inDatabase");
        QTest::newRow("in the process") << false;
        QTest::newRow("in the database") << true;
    }
    void guessesAreForgotten() {
        QFETCH(bool, inDatabase);
        QTemporaryDir dir;
        std::optional<appserver::Database> database;
        if (inDatabase)
            database.emplace(AppServerProcess::newDatabase(dir, QStringLiteral("sayilar.db")));
        GuessLimiter limiter(
            {}, inDatabase ? appserver::countsInDatabase(*database) : appserver::countsInMemory());
        auto now = GuessLimiter::Clock::now();
        limiter.now = [&now] { return now; };
        using std::chrono::milliseconds;
        const QString demo = QStringLiteral("DEMO"), bayi = QStringLiteral("BAYI4");
        const QString address = QStringLiteral("10.0.0.1"), shop = QStringLiteral("10.0.0.9");
        limiter.rightPassword(shop, demo);  // DEMO has logged in at the shop before
        for (int i = 0; i < 10; ++i) {
            // The first five are free; then each turn comes later than the one before.
            const milliseconds wait = limiter.admitPassword(address, demo, true);
            QCOMPARE(wait.count() > 0, i > 5);
            now += wait;
            limiter.wrongPassword(address, demo, true);
        }
        // That user from that address is refused, whatever the password.
        QVERIFY_THROWS_EXCEPTION(CallError, limiter.admitPassword(address, demo, true));
        // Another user from that address is slowed by the address's failures, never refused.
        QCOMPARE(limiter.admitPassword(address, bayi, true).count(), 50);
        // From the shop DEMO's turns are its own.
        QCOMPARE(limiter.admitPassword(shop, demo, true).count(), 0);
        // From a third address DEMO waits behind the guesser's turns: an attempt takes the next
        // turn, and a parallel one whose turn would be too far off is refused at once.
        const QString elsewhere = QStringLiteral("10.0.0.2");
        QVERIFY(limiter.admitPassword(elsewhere, demo, true).count() > 0);
        QVERIFY_THROWS_EXCEPTION(CallError, limiter.admitPassword(elsewhere, demo, true));
        // Twenty addresses guessing every minute: once the delay has grown, an hour gets about
        // ten checks.
        int otherStatus = 0;
        auto guess = [&](int minutes) {
            int checked = 0;
            for (int minute = 0; minute < minutes; ++minute, now += std::chrono::minutes(1))
                for (int a = 0; a < 20; ++a) {
                    const QString from = QStringLiteral("10.1.%1.%2").arg(minute).arg(a);
                    try {
                        limiter.admitPassword(from, demo, true);
                        ++checked;
                        limiter.wrongPassword(from, demo, true);
                    } catch (const CallError& e) {
                        if (e.status() != 429)
                            otherStatus = e.status();
                    }
                }
            return checked;
        };
        const int growing = guess(30);
        const int grown = guess(60);
        QCOMPARE(otherStatus, 0);
        QVERIFY2(grown <= 11, qPrintable(QString::number(grown)));
        // The user is told of every wrong password, once.
        QCOMPARE(limiter.takeWrongPasswords(demo), 10 + growing + grown);
        QCOMPARE(limiter.takeWrongPasswords(demo), 0);
        // An IPv6 address counts by its /64.
        for (int i = 0; i < 10; ++i)
            limiter.wrongPassword(QStringLiteral("2001:db8:1:2::%1").arg(i + 1), bayi, true);
        QVERIFY_THROWS_EXCEPTION(
            CallError, limiter.admitPassword(QStringLiteral("2001:db8:1:2:ffff::9"), bayi, true));
        // Counts are forgotten a while after their last failure.
        now += std::chrono::hours(25);
        QCOMPARE(limiter.admitPassword(address, demo, true).count(), 0);
        QCOMPARE(limiter.admitPassword(elsewhere, demo, true).count(), 0);
    }

    // A database of the schema before hashed passwords, with a user's password and a wanted one in
    // the outbox in clear, is migrated when the server opens it; the user logs in as before.
    void clearPasswordsAreMigrated() {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("eski.db"));
        {
            QSqlDatabase db =
                QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("eski"));
            db.setDatabaseName(path);
            QVERIFY(db.open());
            for (int version = 0; version < 4; ++version)
                appserver::schemaSteps().at(version)(db);
            for (const char* sql :
                 {"PRAGMA user_version=4",
                  "INSERT INTO cariler (carino, carikod, cariadi) VALUES (1, 'C1', 'ESKİ OTO')",
                  "INSERT INTO kullanicilar (sirano, adi, sifre, musteritipi, aktif, carino, "
                  "bilgisayarid) VALUES (1, 'ESKI', 'ŞİFRE9', 3, 1, 1, 'WS-ESKI')",
                  "INSERT INTO giden_kutusu (zaman, yontem, idsi, baslik, icerik) VALUES "
                  "('2026-01-01', 'MailGonserCari', 'WS-ESKI', 'Şifre Değiştirme İsteği', "
                  "'{\"kullaniciadi\":\"ESKI\",\"sifre\":\"yenisifre1\"}')"})
                QVERIFY2(QSqlQuery(db).exec(QString::fromUtf8(sql)), sql);
            db.close();
        }
        QSqlDatabase::removeDatabase(QStringLiteral("eski"));
        AppServerProcess old(path, 0);
        QVERIFY(old.start());
        Connection c;
        c.setParam(QStringLiteral("HostName"), QStringLiteral("127.0.0.1"));
        c.setParam(QStringLiteral("Port"), QString::number(old.port()));
        c.setCredentials(QStringLiteral("ESKI"), QStringLiteral("ŞİFRE9"));
        c.Open();
        QCOMPARE(TServerMethods1Client(c).BuyukGetir(QStringLiteral("WS-ESKI"))->SIFRE(),
                 QStringLiteral("ŞİFRE9"));
        const DatabaseCheck db(path);
        QCOMPARE(db.value(QStringLiteral("PRAGMA user_version")).toInt(),
                 appserver::Database::kSchemaVersion);
        QVERIFY(!db.value(QStringLiteral("SELECT sifre FROM kullanicilar")).isValid());
        const QString outbox =
            db.value(QStringLiteral("SELECT icerik FROM giden_kutusu")).toString();
        QVERIFY2(!outbox.contains(QStringLiteral("yenisifre1")), qPrintable(outbox));
        // The wanted password can still be granted, in the form the login box sends.
        QCOMPARE(old.command({QStringLiteral("approve-request"), QStringLiteral("1")}), 0);
        c.setCredentials(QStringLiteral("ESKI"), QStringLiteral("YENISIFRE1"));
        QCOMPARE(TServerMethods1Client(c).BuyukGetir(QStringLiteral("WS-ESKI"))->SIFRE(),
                 QStringLiteral("YENISIFRE1"));
    }

    // The outbox takes no field longer than its limit and at most twenty requests of a
    // workstation a day; a request body over a megabyte is refused.
    void outboxAndRequestLimits() {
        Connection c;
        c.setParam(QStringLiteral("HostName"), QStringLiteral("127.0.0.1"));
        c.setParam(QStringLiteral("Port"), QString::number(m_server->port()));
        signIn(c, m_sessions.value(QStringLiteral("SATICI")));
        c.Open();
        TServerMethods1Client proxy(c);
        auto send = [&](const QString& contact) {
            try {
                proxy.MailGonserCari(QString(), QStringLiteral("Başlık"), {}, {}, {}, {}, {}, {},
                                     {}, {}, {}, contact, {}, {}, {}, {});
                return 200;
            } catch (const ServerError& e) {
                // A refusal names the method.
                return e.message().startsWith(QStringLiteral("MailGonserCari:")) ? e.status() : -1;
            }
        };
        const QString count = QStringLiteral("SELECT COUNT(*) FROM giden_kutusu WHERE idsi = '%1'")
                                  .arg(workstationOf(QStringLiteral("SATICI")));
        QCOMPARE(send(QString(501, QLatin1Char('x'))), 400);
        QCOMPARE(send(QString(500, QLatin1Char('x'))), 200);
        while (number(count) < 20)
            QCOMPARE(send(QStringLiteral("Ali")), 200);
        QCOMPARE(send(QStringLiteral("Ali")), 429);
        QCOMPARE(number(count), 20);
    }

    void theTableCoversTheCatalogue() {
        QSet<QString> catalogue;
        for (const MethodInfo& m : serverMethods())
            catalogue << QLatin1String(m.name);
        QCOMPARE(m_covered, catalogue);
    }
};

QTEST_GUILESS_MAIN(TestAccess)
#include "tst_access.moc"
