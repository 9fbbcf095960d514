#include <httplib.h>

#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QSqlQuery>
#include <QUrlQuery>
#include <QtTest>
#include <atomic>
#include <thread>
#include <vector>

#include "protocol/datatable.h"
#include "server/proxim.h"
#include "support/appserverprocess.h"
#include "support/certificates.h"
#include "support/databasecheck.h"
#include "support/demosession.h"
#include "support/rawsocket.h"

using namespace zerda;

namespace {

// What an answer said: its status, and the record or the error's text.
struct Answer {
    int status = 200;
    std::optional<TSonucBilgisi> session;
    QString message;
};

}  // namespace

// What an attacker tried against the server, each tried again and shown refused, on both
// databases: the payment page without a login, guessing and look-ups from one address and from
// many, personal data before the password, quotas spent by strangers, lines given away, control
// characters, slow senders, weak TLS; and the trail all of it leaves.
class TestAttacks : public QObject {
    Q_OBJECT
    std::unique_ptr<AppServerProcess> m_server;
    std::unique_ptr<DatabaseCheck> m_db;
    QTemporaryDir m_certificates;

    int number(const QString& sql) const { return m_db->value(sql).toInt(); }

    // The login's look-up, from an address, with credentials or without (an empty user).
    Answer lookUp(const QString& from, const QString& user, const QString& password,
                  const QString& workstation) const {
        auto c = connectionTo(m_server->port(), from);
        if (!user.isEmpty())
            c->setCredentials(user, password);
        Answer a;
        try {
            c->Open();
            a.session = TServerMethods1Client(*c).BuyukGetir(workstation);
        } catch (const ServerError& e) {
            a.status = e.status();
            a.message = e.message();
        }
        return a;
    }

    TSonucBilgisi sessionOf(const QString& user) const {
        return *lookUp(QString(), user, kDemoPassword, workstationOf(user)).session;
    }

    std::unique_ptr<Connection> signedIn(const QString& user) const {
        auto c = connectionTo(m_server->port());
        c->setCredentials(user, kDemoPassword);
        c->Open();
        return c;
    }

    // Every row the payment page could have written.
    QString paymentRows() const {
        return m_db->rows(QStringLiteral(
                   "SELECT COUNT(*) FROM odeme_formlari UNION ALL SELECT COUNT(*) FROM "
                   "tahsilatlar UNION ALL SELECT COUNT(*) FROM cari_hareketler UNION ALL SELECT "
                   "COUNT(*) FROM sanalpos_makbuzlari")) +
               m_db->rows(QStringLiteral("SELECT kullanildi FROM odeme_baglantilari"));
    }

private Q_SLOTS:
    void initTestCase() {
        m_server = std::make_unique<AppServerProcess>(300);
        QVERIFY(m_server->ready());
        QVERIFY(bindDemoUsers(*m_server));
        QVERIFY(m_server->start(0, {QStringLiteral("--request-deadline"), QStringLiteral("3")}));
        m_db = std::make_unique<DatabaseCheck>(m_server->databasePath());
        QVERIFY(m_db->isOpen());
    }

    // Nobody without a link of the account's own user gets a form, a balance or a payment; a
    // link opens the page once, for its account, and a form pays once, within its time.
    void paymentPageIsForTheAccountsUsersOnly() {
        httplib::Client web("127.0.0.1", m_server->port());
        const QString before = paymentRows();
        for (const char* path : {"/lalekart.html?carino=2&sube=MERKEZ&firmasi=X&bakiye=1",
                                 "/lalekart.html?carino=999999&sube=MERKEZ&firmasi=X&bakiye=1",
                                 "/lalekart.html?carino=2&link=0123456789abcdef0123456789abcdef"}) {
            auto page = web.Get(path);
            QVERIFY(page);
            QCOMPARE(page->status, 403);
            QVERIFY(!QString::fromStdString(page->body).contains(QStringLiteral("belirtec")));
        }
        // A post with a made-up form neither pays nor tells the balance.
        auto probe = web.Post("/lalekart.html",
                              "belirtec=00000000000000000000000000000000&carino=2&sahip=A&kartno="
                              "4111111111111111&sonkullanma=12/39&cvc=123&tutar=999999999",
                              "application/x-www-form-urlencoded");
        QVERIFY(probe && probe->status == 409);
        QVERIFY(!QString::fromStdString(probe->body).contains(QStringLiteral("bakiyeden")));
        QCOMPARE(paymentRows(), before);

        // DEMO's link for its own account opens that account's page only, once.
        auto demo = signedIn(QStringLiteral("DEMO"));
        const QString link = TServerMethods1Client(*demo).PaymentPageLink(1);
        QCOMPARE(web.Get(("/lalekart.html?carino=2&link=" + link).toStdString())->status, 403);
        auto page = web.Get(("/lalekart.html?carino=1&link=" + link).toStdString());
        QVERIFY(page && page->status == 200);
        QCOMPARE(web.Get(("/lalekart.html?carino=1&link=" + link).toStdString())->status, 403);
        try {
            TServerMethods1Client(*demo).PaymentPageLink(2);
            QFAIL("a link for another dealer's account");
        } catch (const ServerError& e) {
            QCOMPARE(e.status(), 403);
        }
        // A form out of its time pays nothing.
        const QString token =
            QRegularExpression(QStringLiteral("name=\"belirtec\" value=\"(\\w+)\""))
                .match(QString::fromStdString(page->body))
                .captured(1);
        QVERIFY(m_db->execute(
            QStringLiteral("UPDATE odeme_formlari SET gecerlilik = 0 WHERE belirtec = '%1'")
                .arg(token)));
        const int collections = number(QStringLiteral("SELECT COUNT(*) FROM tahsilatlar"));
        auto late = web.Post("/lalekart.html",
                             ("belirtec=" + token +
                              "&sahip=A&kartno=4111111111111111&sonkullanma=12/39&cvc=123&tutar=1")
                                 .toStdString(),
                             "application/x-www-form-urlencoded");
        QVERIFY(late && late->status == 409);
        QCOMPARE(number(QStringLiteral("SELECT COUNT(*) FROM tahsilatlar")), collections);

        // An account is given so many forms an hour and no more.
        int opened = 1;
        while (opened < 25) {
            const QString next = TServerMethods1Client(*demo).PaymentPageLink(1);
            const int status =
                web.Get(("/lalekart.html?carino=1&link=" + next).toStdString())->status;
            if (status != 200) {
                QCOMPARE(status, 429);
                break;
            }
            ++opened;
        }
        QCOMPARE(opened, 20);
    }

    // Look-ups of unknown workstations without credentials are held back per address, and only
    // further look-ups: the users behind that address still log in.
    void anonymousLookUpsLockOutNobody() {
        const QString from = QStringLiteral("127.0.6.1");
        for (int i = 0; i < 21; ++i)
            QCOMPARE(lookUp(from, QString(), QString(), QStringLiteral("NOPE-%1").arg(i)).status,
                     i < 20 ? 200 : 429);
        for (const char* user : {"BAYI4", "SATICI"}) {
            const Answer a = lookUp(from, QLatin1String(user), kDemoPassword,
                                    workstationOf(QLatin1String(user)));
            QCOMPARE(a.status, 200);
            QCOMPARE(a.session->SIFRE(), kDemoPassword);
        }
    }

    // Before the password is proven the look-up tells nothing of the user: no names, account,
    // mail or salesperson, and no version that would start an update.
    void lookUpWithoutProofTellsNothing() {
        QCOMPARE(m_server->command(
                     {QStringLiteral("set-version"), QStringLiteral("BAYI4"), QStringLiteral("4")}),
                 0);
        for (const QString& password : {QString(), QStringLiteral("YANLIS")}) {
            const Answer a = lookUp(QStringLiteral("127.0.6.2"),
                                    password.isEmpty() ? QString() : QStringLiteral("BAYI4"),
                                    password, workstationOf(QStringLiteral("BAYI4")));
            QCOMPARE(a.status, 200);
            const TSonucBilgisi& s = *a.session;
            QVERIFY(s.Varmi());
            QCOMPARE(s.Version(), 3);
            QCOMPARE(s.BILGISAYARID(), workstationOf(QStringLiteral("BAYI4")));
            for (const QString& personal :
                 {s.ADI(), s.SIFRE(), s.CariAdi(), s.carikod(), s.Kullanicimail(), s.SaticiAdi(),
                  s.SaticiTelefon(), s.SaticiMail()})
                QVERIFY2(personal.isEmpty(), qPrintable(personal));
            QCOMPARE(s.CARINO(), 0);
            QCOMPARE(s.Sirano(), 0);
        }
        const TSonucBilgisi proven = sessionOf(QStringLiteral("BAYI4"));
        QCOMPARE(proven.Version(), 4);
        QVERIFY(!proven.CariAdi().isEmpty());
        QCOMPARE(m_server->command(
                     {QStringLiteral("set-version"), QStringLiteral("BAYI4"), QStringLiteral("3")}),
                 0);
    }

    // 60 addresses guessing DEMO's password 9 times each, 8 at a time: only a few guesses are
    // checked, each in its turn; the rest are refused unchecked. DEMO, from where it logged in
    // before, logs in at once and is told how many wrong passwords were tried.
    void guessingSpreadOverAddressesIsLimited() {
        const TSonucBilgisi before = sessionOf(QStringLiteral("DEMO"));  // from 127.0.0.1
        auto told = signedIn(QStringLiteral("DEMO"));
        TServerMethods1Client(*told).FailedLoginCount();  // nothing of earlier tests
        std::atomic<int> checked{0}, refused{0}, other{0}, next{0};
        QElapsedTimer t;
        t.start();
        std::vector<std::thread> guessers;
        for (int g = 0; g < 8; ++g)
            guessers.emplace_back([&] {
                for (int n = next++; n < 540; n = next++) {
                    const Answer a =
                        lookUp(QStringLiteral("127.0.7.%1").arg(n / 9 + 1), QStringLiteral("DEMO"),
                               QStringLiteral("G%1").arg(n), workstationOf(QStringLiteral("DEMO")));
                    if (a.status == 200 && a.session->SIFRE().isEmpty())
                        ++checked;
                    else if (a.status == 429)
                        ++refused;
                    else
                        ++other;
                }
            });
        for (std::thread& g : guessers)
            g.join();
        qInfo("540 guesses in %lld ms: %d checked, %d refused", t.elapsed(), checked.load(),
              refused.load());
        QCOMPARE(other.load(), 0);
        // Five free, then turns a second, two, four, eight and sixteen seconds apart.
        QVERIFY2(checked <= 11, qPrintable(QString::number(checked)));
        QCOMPARE(checked + refused, 540);
        QCOMPARE(number(QStringLiteral("SELECT COUNT(*) FROM denetim WHERE olay = "
                                       "'hatali_sifre' AND kullanici = 'DEMO'")),
                 checked.load());
        QElapsedTimer login;
        login.start();
        const Answer right = lookUp(QStringLiteral("127.0.0.1"), QStringLiteral("DEMO"),
                                    kDemoPassword, workstationOf(QStringLiteral("DEMO")));
        QCOMPARE(right.session->SIFRE(), kDemoPassword);
        QVERIFY2(login.elapsed() < 1000, qPrintable(QString::number(login.elapsed())));
        QCOMPARE(TServerMethods1Client(*told).FailedLoginCount(), checked.load());
        QCOMPARE(TServerMethods1Client(*told).FailedLoginCount(), 0);
        QCOMPARE(before.ADI(), QStringLiteral("DEMO"));
    }

    // Anybody's web forms naming a dealer's workstation spend only their own address's quota.
    void webFormsCannotSpendAUsersQuota() {
        httplib::Client web("127.0.0.1", m_server->port());
        for (int i = 0; i < 21; ++i) {
            auto sent = web.Post("/normalmailgonder.aspx",
                                 "carino=0&kullanici=BAYI4&id=WS-BAYI4&firma=X&telefon=1&mesaj=x",
                                 "application/x-www-form-urlencoded");
            QVERIFY(sent && sent->status == 200);
        }
        auto bayi = signedIn(QStringLiteral("BAYI4"));
        QCOMPARE(TServerMethods1Client(*bayi).MailGonserCariNormal(
                     QString(), QStringLiteral("Başlık"), {}, {}, {}, {}, {}, {}, {}, {}, {}, {},
                     {}, {}, {}, {}, QStringLiteral("Mesaj")),
                 1);
    }

    // A line given away (a net of 0 or below) is repricing: refused to a salesperson of type 1,
    // taken from one of type 2 and recorded.
    void onlyRepricingSalespeopleGiveLinesAway() {
        const QStringList salespeople = {QStringLiteral("TEMSILCI"), QStringLiteral("SATICI")};
        for (const QString& user : salespeople) {
            TSonucBilgisi s = sessionOf(user);
            const int account = user == QLatin1String("TEMSILCI")
                                    ? number(QStringLiteral("SELECT MIN(c.carino) FROM cariler c "
                                                            "JOIN kullanicilar k ON k.saticino = "
                                                            "c.saticino WHERE k.adi = 'TEMSILCI'"))
                                    : 1;
            s.setCARINO(account);
            auto c = signedIn(user);
            TServerMethods1Client proxy(*c);
            for (const auto& [price, rate] : {std::pair{0.0, 0.0}, {10.0, 100.0}}) {
                int status = 200;
                try {
                    proxy.SepetEkle2(s, account, 7, {}, {}, 1, 20, price, rate, s.Sirano(), 0, 0, 0,
                                     0);
                } catch (const ServerError& e) {
                    status = e.status();
                }
                QCOMPARE(status, user == QLatin1String("TEMSILCI") ? 403 : 200);
            }
        }
        QCOMPARE(number(QStringLiteral("SELECT COUNT(*) FROM denetim WHERE olay = 'fiyat' AND "
                                       "kullanici = 'SATICI'")),
                 2);
        QCOMPARE(number(QStringLiteral("SELECT COUNT(*) FROM denetim WHERE olay = 'fiyat' AND "
                                       "kullanici = 'TEMSILCI'")),
                 0);
    }

    // A NUL or another control character in a page's field or a method's text is refused alike
    // on both databases, stores nothing and tells nothing of the database.
    void controlCharactersAreRefused() {
        const int outbox = number(QStringLiteral("SELECT COUNT(*) FROM giden_kutusu"));
        httplib::Client web("127.0.0.1", m_server->port());
        for (const char* body : {"id=X&firma=A%00B&telefon=1&mesaj=x",
                                 "id=X&firma=A&telefon=1&mesaj=%07", "id=X%00&firma=A&telefon=1"}) {
            auto sent =
                web.Post("/normalmailgonder.aspx", body, "application/x-www-form-urlencoded");
            QVERIFY(sent);
            QCOMPARE(sent->status, 400);
            QVERIFY(!QString::fromStdString(sent->body).contains(QStringLiteral("INSERT")));
        }
        auto bayi = signedIn(QStringLiteral("BAYI4"));
        for (const QString& subject : {QStringLiteral("A\u0000B"), QStringLiteral("\u001b[2J")}) {
            try {
                TServerMethods1Client(*bayi).MailGonserCariNormal(
                    QString(), QStringLiteral("Başlık"), {}, {}, {}, {}, {}, {}, {}, {}, {}, {}, {},
                    {}, {}, {}, subject);
                QFAIL("a control character was taken");
            } catch (const ServerError& e) {
                QCOMPARE(e.status(), 400);
            }
        }
        // Lines and tabs are text.
        QCOMPARE(TServerMethods1Client(*bayi).MailGonserCariNormal(
                     QString(), QStringLiteral("Başlık"), {}, {}, {}, {}, {}, {}, {}, {}, {}, {},
                     {}, {}, {}, {}, QStringLiteral("bir\r\niki\tüç")),
                 1);
        QCOMPARE(number(QStringLiteral("SELECT COUNT(*) FROM giden_kutusu")), outbox + 1);
    }

    // A sender that dribbles a byte now and then loses its connection at the deadline; one
    // address holds at most 64 connections.
    void slowSendersAndCrowdsAreCutOff() {
        RawSocket slow(m_server->port());
        const QByteArray request =
            "POST /datasnap/rest/TServerMethods1/BuyukGetir/ HTTP/1.1\r\nHost: x\r\n"
            "Content-Length: 100\r\n\r\n";
        QElapsedTimer t;
        t.start();
        bool closed = false;
        for (int i = 0; i < 40 && !closed; ++i) {
            slow.send(request.mid(i % request.size(), 1));
            closed = slow.closedByPeer(250);
        }
        QVERIFY(closed);
        QVERIFY2(t.elapsed() >= 2500 && t.elapsed() < 6000,
                 qPrintable(QString::number(t.elapsed())));

        std::vector<std::unique_ptr<RawSocket>> crowd;
        for (int i = 0; i < 64; ++i)
            crowd.push_back(std::make_unique<RawSocket>(m_server->port()));
        RawSocket over(m_server->port());
        over.send("GET / HTTP/1.1\r\nHost: x\r\n\r\n");
        QVERIFY(over.closedByPeer(2000));
        QVERIFY(!over.read(0).contains("200 OK"));
    }

    // A failure inside the server tells the caller an incident number and nothing of the
    // database; the details go to the server's log under that number.
    void failuresTellNothingOfTheDatabase() {
        AppServerProcess server(50);
        QVERIFY(server.command({QStringLiteral("bind-workstation"), QStringLiteral("WS-DEMO"),
                                QStringLiteral("DEMO")}) == 0 &&
                server.start());
        {
            const DatabaseCheck db(server.databasePath());
            QVERIFY(db.execute(QStringLiteral("DROP TABLE duyurular")));
        }
        auto c = connectionTo(server.port());
        c->setCredentials(QStringLiteral("DEMO"), kDemoPassword);
        c->Open();
        try {
            TServerMethods1Client(*c).AcilisEkranlarVer2();
            QFAIL("answered without its table");
        } catch (const ServerError& e) {
            QCOMPARE(e.status(), 500);
            const QString number = QRegularExpression(QStringLiteral("olay no ([0-9A-F]{8})"))
                                       .match(e.message())
                                       .captured(1);
            QVERIFY2(!number.isEmpty(), qPrintable(e.message()));
            QVERIFY2(!e.message().contains(QStringLiteral("duyurular")) &&
                         !e.message().contains(QStringLiteral("SELECT")),
                     qPrintable(e.message()));
            QTRY_VERIFY(server.serverOutput().contains(number));
            QString line;
            // The incident's own line; the request's line names its number too.
            for (const QString& l : server.serverOutput().split(QLatin1Char('\n')))
                if (l.contains(number) && l.contains(QStringLiteral("\"olay\":\"hata\"")))
                    line = l;
            QVERIFY2(line.contains(QStringLiteral("duyurular")), qPrintable(line));
        }
    }

    // A word of separators alone no longer stands in every code; a text of nothing else is
    // refused instead of reading the whole catalogue.
    void searchesOfNothingAreRefused() {
        auto c = signedIn(QStringLiteral("DEMO"));
        const TSonucBilgisi s = sessionOf(QStringLiteral("DEMO"));
        TServerMethods1Client proxy(*c);
        const QString letters = QStringLiteral("A E I O U R S T N L K");
        QCOMPARE(DataTable(proxy.StokAraGetir(QStringLiteral("- ") + letters, s)).rowCount(),
                 DataTable(proxy.StokAraGetir(letters, s)).rowCount());
        try {
            proxy.StokAraGetir(QStringLiteral("- . /"), s);
            QFAIL("a search of separators alone was answered");
        } catch (const ServerError& e) {
            QCOMPARE(e.status(), 400);
        }
    }

    // The database's files are its owner's alone, and no database password is taken on the
    // command line.
    void secretsStayAtRest() {
        if (!AppServerProcess::onPostgres()) {
            for (const QString& suffix : {QString(), QStringLiteral("-wal")}) {
                const QFileInfo file(m_server->databasePath() + suffix);
                QVERIFY2(file.exists(), qPrintable(file.filePath()));
                QCOMPARE(file.permissions() & ~(QFile::ReadOwner | QFile::WriteOwner |
                                                QFile::ReadUser | QFile::WriteUser),
                         QFileDevice::Permissions());
            }
        }
        QString errors;
        AppServerProcess any(QStringLiteral("postgresql://zerda:gizli@127.0.0.1:1/b2b"), 0);
        QCOMPARE(any.command({QStringLiteral("users")}, nullptr, &errors), 2);
        QVERIFY(errors.contains(QStringLiteral("PGPASSWORD")));
    }

    // Pages may not be framed or fed from elsewhere, and the payment page is never cached.
    void pagesCarryTheirSafeguards() {
        httplib::Client web("127.0.0.1", m_server->port());
        auto home = web.Get("/");
        QVERIFY(home && home->status == 200);
        QCOMPARE(home->get_header_value("X-Frame-Options"), std::string("DENY"));
        QCOMPARE(home->get_header_value("X-Content-Type-Options"), std::string("nosniff"));
        const QString policy =
            QString::fromStdString(home->get_header_value("Content-Security-Policy"));
        QVERIFY(policy.contains(QStringLiteral("default-src 'none'")));
        QVERIFY(policy.contains(QStringLiteral("frame-ancestors 'none'")));
        QCOMPARE(web.Get("/lalekart.html?carino=1")->get_header_value("Cache-Control"),
                 std::string("no-store"));
    }

    // Over HTTPS the server speaks only TLS 1.2 and 1.3 with forward secrecy and authenticated
    // encryption, and tells browsers to keep to HTTPS.
    void onlyStrongTls() {
        QVERIFY(makeCertificate(m_certificates, QStringLiteral("rsa"),
                                QStringLiteral("IP:127.0.0.1"), QStringLiteral("rsa:2048")));
        AppServerProcess server(50);
        QVERIFY(server.start(0, tlsOptions(m_certificates, QStringLiteral("rsa"))));
        auto handshake = [&](const QStringList& options, QByteArray* reply) {
            QProcess openssl;
            openssl.start(QStringLiteral("openssl"),
                          QStringList{QStringLiteral("s_client"), QStringLiteral("-connect"),
                                      QStringLiteral("127.0.0.1:%1").arg(server.port()),
                                      QStringLiteral("-quiet"), QStringLiteral("-ign_eof")} +
                              options);
            openssl.write("GET / HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n");
            openssl.closeWriteChannel();
            openssl.waitForFinished(20000);
            if (reply)
                *reply = openssl.readAllStandardOutput();
            return openssl.exitCode() == 0;
        };
        struct Case {
            const char* name;
            QStringList options;
            bool accepted;
        };
        const QList<Case> cases = {
            {"TLS 1.0",
             {QStringLiteral("-tls1"), QStringLiteral("-cipher"),
              QStringLiteral("ALL:@SECLEVEL=0")},
             false},
            {"TLS 1.1",
             {QStringLiteral("-tls1_1"), QStringLiteral("-cipher"),
              QStringLiteral("ALL:@SECLEVEL=0")},
             false},
            {"RSA key exchange",
             {QStringLiteral("-tls1_2"), QStringLiteral("-cipher"),
              QStringLiteral("AES128-GCM-SHA256")},
             false},
            {"CBC with SHA-1",
             {QStringLiteral("-tls1_2"), QStringLiteral("-cipher"),
              QStringLiteral("ECDHE-RSA-AES128-SHA")},
             false},
            {"TLS 1.2 ECDHE with GCM",
             {QStringLiteral("-tls1_2"), QStringLiteral("-cipher"),
              QStringLiteral("ECDHE-RSA-AES128-GCM-SHA256")},
             true},
            {"TLS 1.3", {QStringLiteral("-tls1_3")}, true},
        };
        for (const Case& c : cases) {
            QByteArray reply;
            const bool done = handshake(c.options, &reply);
            QVERIFY2((done && reply.startsWith("HTTP/1.1 200")) == c.accepted,
                     qPrintable(QStringLiteral("%1: %2").arg(QLatin1String(c.name),
                                                             QString::fromLatin1(reply.left(80)))));
            if (c.accepted)
                QVERIFY(reply.contains("Strict-Transport-Security: max-age="));
        }
    }

    // Logins, wrong passwords, refusals, payments and the administrator's commands are in the
    // trail, which holds no password.
    void everythingLeavesATrail() {
        QString listing;
        QCOMPARE(m_server->command(
                     {QStringLiteral("audit"), QStringLiteral("--last"), QStringLiteral("100000")},
                     &listing),
                 0);
        for (const char* event : {"giris", "hatali_sifre", "ret", "fiyat", "yonetici"})
            QVERIFY2(listing.contains(QLatin1String(event)), event);
        QVERIFY(listing.contains(QStringLiteral("set-version BAYI4 4")));
        QVERIFY(!listing.contains(QStringLiteral("G10")));  // a guessed password
        QVERIFY(!listing.contains(QStringLiteral("YANLIS")));
    }
};

QTEST_GUILESS_MAIN(TestAttacks)
#include "tst_attacks.moc"
