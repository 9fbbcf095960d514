/*
 * Drives one running application server through its client proxy, its web payment page and its
 * database file, checking that what the proxy gives for a demo dealer's account matches what the
 * database holds. initTestCase starts the server, opens a demo session, binds a DatabaseCheck to
 * the server's database path and signs in one Connection that every slot reuses. Reference numbers
 * come straight from SQL. collectionAndItsReceipt and paymentPageRecordsACollection also write to
 * the database, so slots after them see the rows they added.
 */
#include <httplib.h>

#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QUrlQuery>
#include <QtTest>

#include "server/proxim.h"
#include "server/tablereader.h"
#include "support/appserverprocess.h"
#include "support/databasecheck.h"
#include "support/demosession.h"

using namespace zerda;

// The account's statement and its documents against the reference server: they agree with the
// database and with one another.
class TestStatement : public QObject {
    Q_OBJECT
    std::unique_ptr<AppServerProcess> m_server;
    // Opened on the server's own database path, so its reads and writes touch the data the server
    // serves.
    std::unique_ptr<DatabaseCheck> m_db;
    TSonucBilgisi m_dealer;
    std::unique_ptr<Connection> m_connection;

    // Reads one scalar from the database as an int; an empty result such as MIN over no rows reads
    // as 0.
    int number(const QString& sql) const { return m_db->value(sql).toInt(); }
    // Finds the column by name on each call, so the tests do not depend on column order.
    static QVariant cell(const DataTable& t, qsizetype row, const char* column) {
        return t.value(row, t.indexOf(QString::fromLatin1(column)));
    }

private Q_SLOTS:
    void initTestCase() {
        m_server = std::make_unique<AppServerProcess>(300);
        const auto dealer = startDemoSession(*m_server, QStringLiteral("DEMO"));
        QVERIFY(dealer);
        m_dealer = *dealer;
        m_db = std::make_unique<DatabaseCheck>(m_server->databasePath());
        m_connection = std::make_unique<Connection>();
        m_connection->setParam(QStringLiteral("HostName"), QStringLiteral("127.0.0.1"));
        m_connection->setParam(QStringLiteral("Port"), QString::number(m_server->port()));
        signIn(*m_connection, m_dealer);
        m_connection->Open();
    }
    void cleanupTestCase() {
        m_connection.reset();
        m_db.reset();
    }

    // Every movement of the account in date order, with numbers for debit and credit, the
    // document's number, and names that open the right document.
    void statementAgreesWithTheMovements() {
        TServerMethods1Client proxy(*m_connection);
        const DataTable rows = proxy.CariEkstreVer(m_dealer.CARINO()).table();
        const int account = m_dealer.CARINO();
        // There must be one statement row per cari_hareketler row of the account, so a lost or
        // doubled movement changes the count.
        QCOMPARE(rows.rowCount(),
                 qsizetype(number(QStringLiteral("SELECT COUNT(*) FROM cari_hareketler WHERE "
                                                 "carino = %1")
                                      .arg(account))));
        // balance adds up BORC minus ALACAK per row; previous keeps the last row's Julian day, so
        // each date is checked against the one before it, and equal dates pass.
        double balance = 0, previous = 0;
        int invoices = 0, collections = 0;
        for (qsizetype r = 0; r < rows.rowCount(); ++r) {
            balance += cell(rows, r, "BORC").toDouble() - cell(rows, r, "ALACAK").toDouble();
            const double date = cell(rows, r, "TARIH").toDate().toJulianDay();
            QVERIFY(date >= previous);
            previous = date;
            const QString type = cell(rows, r, "TURADI").toString();
            // Any type name containing Fatura counts as an invoice, while Tahsilat must match
            // exactly; both must carry a positive IDNO to open their document.
            if (type.contains(QStringLiteral("Fatura"))) {
                ++invoices;
                QVERIFY(cell(rows, r, "IDNO").toInt() > 0);
            } else if (type == QStringLiteral("Tahsilat")) {
                ++collections;
                QVERIFY(cell(rows, r, "IDNO").toInt() > 0);
            }
        }
        // The demo data must hold at least one of each kind, or the IDNO checks above would have
        // checked nothing.
        QVERIFY(invoices > 0 && collections > 0);
        // Sums are compared in whole hundredths so rounding noise cannot fail them: 0.1 + 0.2
        // gives 0.30000000000000004, and times 100 that rounds to 30, the same as 0.3.
        QCOMPARE(qRound64(balance * 100),
                 qRound64(m_db->value(QStringLiteral("SELECT SUM(borc) - SUM(alacak) FROM "
                                                     "cari_hareketler WHERE carino = %1")
                                          .arg(account))
                              .toDouble() *
                          100));
    }

    // An invoice's totals are the sums of its lines, and its grand total is the statement's
    // debit for it.
    void invoiceTotalsAgreeWithLinesAndStatement() {
        TServerMethods1Client proxy(*m_connection);
        const int invoice =
            number(QStringLiteral("SELECT MIN(idno) FROM faturalar WHERE carino = %1")
                       .arg(m_dealer.CARINO()));
        const DataTable lines = proxy.FaturaGetir(m_dealer.CARINO(), invoice).table();
        QCOMPARE(lines.rowCount(),
                 qsizetype(number(QStringLiteral("SELECT COUNT(*) FROM fatura_satirlari WHERE "
                                                 "fatura_idno = %1")
                                      .arg(invoice))));
        const DataTable totals = proxy.FaturaAltGetir(invoice).table();
        QCOMPARE(totals.rowCount(), qsizetype(1));
        double gross = 0, net = 0;
        for (qsizetype r = 0; r < lines.rowCount(); ++r) {
            gross += cell(lines, r, "STOKHAR_TLTUTAR").toDouble();
            net += cell(lines, r, "STOKHAR_NETTLTUTAR").toDouble();
            // Per line, net must equal gross minus the total discount; QCOMPARE compares doubles
            // fuzzily, so tiny rounding differences pass.
            QCOMPARE(cell(lines, r, "STOKHAR_TLTUTAR").toDouble() -
                         cell(lines, r, "STOKHAR_TOPLAMINDIRIM").toDouble(),
                     cell(lines, r, "STOKHAR_NETTLTUTAR").toDouble());
        }
        // TOPLAM must be the sum of gross line amounts and MATRAH the sum of net ones, both in
        // hundredths; KDVDAHIL must then be MATRAH plus KDVTUTAR.
        QCOMPARE(qRound64(cell(totals, 0, "TOPLAM").toDouble() * 100), qRound64(gross * 100));
        QCOMPARE(qRound64(cell(totals, 0, "MATRAH").toDouble() * 100), qRound64(net * 100));
        QCOMPARE(cell(totals, 0, "KDVDAHIL").toDouble(),
                 cell(totals, 0, "MATRAH").toDouble() + cell(totals, 0, "KDVTUTAR").toDouble());
        // The invoice reaches the statement through faturalar.hareket_id; the joined movement's
        // borc must equal KDVDAHIL.
        QCOMPARE(cell(totals, 0, "KDVDAHIL").toDouble(),
                 m_db->value(QStringLiteral("SELECT h.borc FROM faturalar f JOIN cari_hareketler "
                                            "h ON h.id = f.hareket_id WHERE f.idno = %1")
                                 .arg(invoice))
                     .toDouble());
    }

    // A collection's row, and its card-payment receipt number: 0 without one.
    void collectionAndItsReceipt() {
        TServerMethods1Client proxy(*m_connection);
        const int collection = number(QStringLiteral("SELECT MIN(idno) FROM tahsilatlar WHERE "
                                                     "carino = %1")
                                          .arg(m_dealer.CARINO()));
        // The account's lowest collection must come back as exactly one row, with Tutar as stored.
        const DataTable rows = proxy.Tahsilat(collection).table();
        QCOMPARE(rows.rowCount(), qsizetype(1));
        QCOMPARE(
            cell(rows, 0, "Tutar").toDouble(),
            m_db->value(
                    QStringLiteral("SELECT tutar FROM tahsilatlar WHERE idno = %1").arg(collection))
                .toDouble());
        // Deleting this collection's receipts first forces the no-receipt case whatever the demo
        // data held, so SanalposSiranoVer must give 0.
        QVERIFY(
            m_db->execute(QStringLiteral("DELETE FROM sanalpos_makbuzlari WHERE tahsilat_idno = %1")
                              .arg(collection)));
        QCOMPARE(proxy.SanalposSiranoVer(collection), 0);
        // After a receipt row is inserted by hand, the same call must return its sirano.
        QVERIFY(m_db->execute(QStringLiteral("INSERT INTO sanalpos_makbuzlari (sirano, "
                                             "tahsilat_idno) VALUES (4711, %1)")
                                  .arg(collection)));
        QCOMPARE(proxy.SanalposSiranoVer(collection), 4711);
    }

    // A card-payment receipt is a real PDF document: an independent reader finds its number,
    // amount and firm in it, and the same number gives the same bytes.
    void receiptIsAPdf() {
        // Only sirano values above 100000 are considered, so the 4711 row added by
        // collectionAndItsReceipt is never picked here.
        const int receipt = number(
            QStringLiteral(
                "SELECT MIN(m.sirano) FROM sanalpos_makbuzlari m JOIN tahsilatlar t ON t.idno = "
                "m.tahsilat_idno WHERE t.carino = %1 AND m.sirano > 100000")
                .arg(m_dealer.CARINO()));
        // With no such receipt MIN reads as 0, which becomes a skip rather than a failure.
        if (receipt == 0)
            QSKIP("the demo dealer has no card payment");
        // Each fetch builds a fresh proxy and reads the whole stream; if the bytes read differ
        // from the announced size it returns an empty array, which the checks below reject.
        auto fetch = [&] {
            qint64 size = 0;
            std::unique_ptr<QIODevice> stream =
                TServerMethods1Client(*m_connection).SAnalPosPdfVer(receipt, size);
            const QByteArray bytes = stream ? stream->readAll() : QByteArray();
            return size == bytes.size() ? bytes : QByteArray();
        };
        const QByteArray pdf = fetch();
        QVERIFY(pdf.startsWith("%PDF-"));
        QCOMPARE(fetch(), pdf);
        QTemporaryDir dir;
        // The bytes go to a temporary file because pdftotext reads from a path; '-' sends its text
        // to standard output.
        const QString path = dir.filePath(QStringLiteral("makbuz.pdf"));
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(pdf);
        file.close();
        QProcess reader;
        reader.start(QStringLiteral("pdftotext"), {path, QStringLiteral("-")});
        QVERIFY(reader.waitForFinished(20000));
        const QString text = QString::fromUtf8(reader.readAllStandardOutput());
        const double amount =
            m_db->value(QStringLiteral("SELECT t.tutar FROM sanalpos_makbuzlari m JOIN "
                                       "tahsilatlar t ON t.idno = m.tahsilat_idno WHERE "
                                       "m.sirano = %1")
                            .arg(receipt))
                .toDouble();
        // Each expected string must appear in the extracted text: the receipt number, the amount
        // in Turkish notation (1234.5 shows as 1.234,50), the account name, the fixed firm heading
        // and the currency name.
        for (const QString& shown :
             {QString::number(receipt), QLocale(QLocale::Turkish).toString(amount, 'f', 2),
              m_db->value(QStringLiteral("SELECT cariadi FROM cariler WHERE carino = %1")
                              .arg(m_dealer.CARINO()))
                  .toString(),
              QStringLiteral("ZERDA OTOMOTİV"), QStringLiteral("Türk Lirası")})
            QVERIFY2(text.contains(shown), qPrintable(shown + QStringLiteral(" in ") + text));
    }

    // The payment page opens with a one-time link the program gets for its account, and shows the
    // account's firm and balance as the server holds them; its post records a card collection with
    // its receipt, which the statement then shows. A wrong card number or an amount above the
    // balance is refused with a new form; the same form posted again pays nothing.
    void paymentPageRecordsACollection() {
        const int account = m_dealer.CARINO();
        // The name holds characters that HTML escaping changes and letters outside ASCII; binding
        // it as a parameter stores it unchanged.
        const QString firm = QStringLiteral("Yılmaz & Oğulları <#2>");
        QSqlQuery rename(m_db->database());
        rename.prepare(QStringLiteral("UPDATE cariler SET cariadi = ? WHERE carino = ?"));
        rename.addBindValue(firm);
        rename.addBindValue(account);
        QVERIFY(rename.exec());
        const QString link = TServerMethods1Client(*m_connection).PaymentPageLink(account);
        // The query also offers another firm and a balance of 1,00; the page must ignore both and
        // show the database's values.
        QUrlQuery query;
        query.addQueryItem(QStringLiteral("carino"), QString::number(account));
        query.addQueryItem(QStringLiteral("sube"), QStringLiteral("MERKEZ"));
        query.addQueryItem(QStringLiteral("firmasi"), QStringLiteral("BAŞKA FİRMA"));
        query.addQueryItem(QStringLiteral("bakiye"), QStringLiteral("1,00"));
        query.addQueryItem(QStringLiteral("link"), link);
        httplib::Client web("127.0.0.1", m_server->port());
        // FullyEncoded percent-encodes the non-ASCII letters and spaces so the request path is
        // plain ASCII.
        const std::string path =
            "/lalekart.html?" + query.toString(QUrl::FullyEncoded).toStdString();
        auto shown = web.Get(path);
        QVERIFY(shown && shown->status == 200);
        QCOMPARE(shown->get_header_value("Cache-Control"), std::string("no-store"));
        QString html = QString::fromStdString(shown->body);
        // A page showing the raw name would fail here, since its < and > would not appear as &lt;
        // and &gt;.
        QVERIFY2(html.contains(firm.toHtmlEscaped()), qPrintable(html));
        QVERIFY(!html.contains(QStringLiteral("BAŞKA FİRMA")));
        // The page must show the very string CariDurumVer gives for the account.
        const QString balance = TServerMethods1Client(*m_connection).CariDurumVer(account);
        QVERIFY(html.contains(balance));
        // The link opens the page once.
        QCOMPARE(web.Get(path)->status, 403);
        const QRegularExpression tokenField(
            QStringLiteral("name=\"belirtec\" value=\"([0-9a-f]+)\""));
        QString token = tokenField.match(html).captured(1);
        QVERIFY(!token.isEmpty());

        const int collectionsBefore = number(
            QStringLiteral("SELECT COUNT(*) FROM tahsilatlar WHERE carino = %1").arg(account));
        // Each post answers with its status; a refused one gives the next form's token.
        auto post = [&](const QString& card, const QString& amount) {
            // Only card number and amount vary between posts; each sends the current token.
            httplib::Params form = {{"belirtec", token.toStdString()},
                                    {"sahip", "Ali Yılmaz"},
                                    {"kartno", card.toStdString()},
                                    {"sonkullanma", "12/39"},
                                    {"cvc", "123"},
                                    {"tutar", amount.toStdString()}};
            auto reply = web.Post("/lalekart.html", form);
            // No reply at all reads as status 0, which matches none of the expected codes.
            if (!reply)
                return 0;
            const QString next = tokenField.match(QString::fromStdString(reply->body)).captured(1);
            // A reply without a form leaves the token as it is, so the next post resends the one
            // just used.
            if (!next.isEmpty())
                token = next;
            return reply->status;
        };
        const QString spent = token;
        // A card number differing from the accepted one only in its last digit is refused with
        // 400, and the new form's token replaces the spent one.
        QCOMPARE(post(QStringLiteral("4111 1111 1111 1112"), QStringLiteral("12,50")), 400);
        QVERIFY(token != spent);
        QCOMPARE(post(QStringLiteral("4111 1111 1111 1111"), QStringLiteral("999999999,00")), 400);
        QCOMPARE(post(QStringLiteral("4111 1111 1111 1111"), QStringLiteral("12,50")), 200);
        QCOMPARE(post(QStringLiteral("4111 1111 1111 1111"), QStringLiteral("12,50")), 409);
        QCOMPARE(
            number(
                QStringLiteral("SELECT COUNT(*) FROM tahsilatlar WHERE carino = %1").arg(account)),
            collectionsBefore + 1);
        // No receipt may store the card's middle digits in its kart column; the pattern has no
        // .arg, so %1111 is a LIKE wildcard followed by digits.
        QVERIFY(!m_db->value(QStringLiteral("SELECT COUNT(*) FROM sanalpos_makbuzlari WHERE kart "
                                            "LIKE '%1111 1111%'"))
                     .toBool());

        TServerMethods1Client proxy(*m_connection);
        const DataTable rows = proxy.CariEkstreVer(account).table();
        const qsizetype last = rows.rowCount() - 1;
        // The new collection is the last row of the date-ordered statement, with ALACAK 12.5 from
        // the posted 12,50.
        QCOMPARE(cell(rows, last, "TURADI").toString(), QStringLiteral("Tahsilat"));
        QCOMPARE(cell(rows, last, "ALACAK").toDouble(), 12.5);
        const int receipt = proxy.SanalposSiranoVer(cell(rows, last, "IDNO").toInt());
        QVERIFY(receipt > 0);
        qint64 size = 0;
        std::unique_ptr<QIODevice> pdf = proxy.SAnalPosPdfVer(receipt, size);
        QVERIFY(pdf && size > 0 && pdf->readAll().startsWith("%PDF-"));
        // The balance string must be the database's borc minus alacak sum in Turkish notation with
        // two decimals, so it already counts the new payment.
        QCOMPARE(proxy.CariDurumVer(account),
                 QLocale(QLocale::Turkish)
                     .toString(m_db->value(QStringLiteral("SELECT SUM(borc) - SUM(alacak) FROM "
                                                          "cari_hareketler WHERE carino = %1")
                                               .arg(account))
                                   .toDouble(),
                               'f', 2));
    }
};

QTEST_GUILESS_MAIN(TestStatement)
#include "tst_statement.moc"
