/*
 * Starts its own server process with two workstations bound to the users TEMSILCI and SATICI,
 * signs each user in once and keeps the sessions, then copies the demo accounts three times so
 * that receivables run over several pages. Each PDF report is fetched as a stream through
 * RaporGetir, written to a temporary file and read back with pdftotext and pdfinfo. Its figures
 * are parsed from the Turkish number format and compared in whole cents with SQL run directly on
 * the server's database. Tabular reports come back as DataTables and are checked against their own
 * SQL. Slots run in declaration order, so figuresAreNeverCut, which adds a large debt, stays last.
 */
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

#include "protocol/tdate.h"
#include "server/proxim.h"
#include "server/tablereader.h"
#include "support/appserverprocess.h"
#include "support/databasecheck.h"
#include "support/demosession.h"

using namespace zerda;

// The salespeople's reports against the reference server: the PDF documents read back as text
// agree with the database, and each salesperson gets what it may see.
class TestReports : public QObject {
    Q_OBJECT
    std::unique_ptr<AppServerProcess> m_server;
    // A direct handle on the server's database, used both to check figures and to insert test
    // rows.
    std::unique_ptr<DatabaseCheck> m_db;
    // Keyed by user name; value() on an unknown name gives a default-constructed session.
    QHash<QString, TSonucBilgisi> m_sessions;
    QTemporaryDir m_dir;
    // Today's day number, floored to a whole day. Ranges use m_today + 1 as an exclusive bound so
    // that all of today counts: with m_today 45000, tarih < 45001 takes any time on that day.
    const double m_today = std::floor(dayNumberFromDate(QDate::currentDate()));

    // Signs in with the stored session; a user not in m_sessions is signed in with a default
    // session.
    std::unique_ptr<Connection> connectionOf(const QString& user) {
        auto c = std::make_unique<Connection>();
        c->setParam(QStringLiteral("HostName"), QStringLiteral("127.0.0.1"));
        c->setParam(QStringLiteral("Port"), QString::number(m_server->port()));
        signIn(*c, m_sessions.value(user));
        c->Open();
        return c;
    }

    // A size mismatch yields an empty array, which then fails the caller's %PDF- check.
    QByteArray report(const QString& user, int number, int account, const QString& salesperson,
                      double date1, double date2) {
        auto c = connectionOf(user);
        qint64 size = 0;
        std::unique_ptr<QIODevice> stream = TServerMethods1Client(*c).RaporGetir(
            number, number, 0, account, salesperson, date1, date2, size);
        stream->seek(0);
        const QByteArray bytes = stream->readAll();
        return bytes.size() == size ? bytes : QByteArray();
    }

    // The document's text with its lines laid out as on the page, and its number of pages.
    std::pair<QString, int> readBack(const QByteArray& pdf) {
        const QString path = m_dir.filePath(QStringLiteral("rapor.pdf"));
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly))
            return {};
        file.write(pdf);
        file.close();
        QProcess text, info;
        text.start(QStringLiteral("pdftotext"),
                   {QStringLiteral("-layout"), path, QStringLiteral("-")});
        info.start(QStringLiteral("pdfinfo"), {path});
        if (!text.waitForFinished(30000) || !info.waitForFinished(30000))
            return {};
        const QRegularExpressionMatch pages =
            QRegularExpression(QStringLiteral("Pages:\\s+(\\d+)"))
                .match(QString::fromUtf8(info.readAllStandardOutput()));
        return {QString::fromUtf8(text.readAllStandardOutput()),
                pages.hasMatch() ? pages.captured(1).toInt() : 0};
    }

    // The figures of the first line that holds the words, as numbers.
    static QList<double> figuresAfter(const QString& text, const QString& words) {
        // Only the first line that holds the words is used, and only the part after them, so text
        // before the words on that line is never taken as a figure.
        for (const QString& line : text.split(u'\n')) {
            const qsizetype at = line.indexOf(words);
            if (at < 0)
                continue;
            QList<double> figures;
            // Matches numbers written with dots for thousands, a comma and two decimals, and an
            // optional minus sign directly before the digits.
            static const QRegularExpression money(QStringLiteral("-?[\\d.]+,\\d\\d"));
            auto it = money.globalMatch(line.mid(at + words.size()));
            while (it.hasNext()) {
                QString figure = it.next().captured(0);
                // For example, "1.234.567,89" loses its dots and has its comma turned into a
                // point, giving 1234567.89.
                figures << figure.remove(u'.').replace(u',', u'.').toDouble();
            }
            return figures;
        }
        return {};
    }

    // A NULL result, such as SUM over no rows, converts to 0.
    double sum(const QString& sql) const { return m_db->value(sql).toDouble(); }
    // Money is compared as whole cents so that small floating-point differences between the PDF
    // text and the SQL sums do not matter.
    static qint64 cents(double v) { return qRound64(v * 100); }

private Q_SLOTS:
    void initTestCase() {
        // The workstations are bound before start(), and the database is opened only after it.
        m_server = std::make_unique<AppServerProcess>(300);
        QVERIFY(m_server->ready());
        for (const char* user : {"TEMSILCI", "SATICI"})
            QCOMPARE(m_server->command({QStringLiteral("bind-workstation"),
                                        QStringLiteral("WS-%1").arg(QLatin1String(user)),
                                        QLatin1String(user)}),
                     0);
        QVERIFY(m_server->start());
        m_db = std::make_unique<DatabaseCheck>(m_server->databasePath());
        QVERIFY(m_db->isOpen());
        for (const char* user : {"TEMSILCI", "SATICI"}) {
            Connection c;
            c.setParam(QStringLiteral("HostName"), QStringLiteral("127.0.0.1"));
            c.setParam(QStringLiteral("Port"), QString::number(m_server->port()));
            c.setCredentials(QLatin1String(user), kDemoPassword);
            c.Open();
            // BuyukGetir with the bound workstation name gives the session kept for that user; the
            // result is dereferenced without a check.
            m_sessions.insert(QLatin1String(user),
                              *TServerMethods1Client(c).BuyukGetir(
                                  QStringLiteral("WS-%1").arg(QLatin1String(user))));
        }
        // Enough accounts for the receivables to run over several pages: each demo account again,
        // with its movements.
        for (int copy = 1; copy <= 3; ++copy) {
            // Copies each original account as carino + 1000, + 2000 and + 3000, with -1, -2 or -3
            // added to carikod. Only accounts below 1000 are read, so later rounds do not copy
            // earlier copies; account 2 becomes 1002, 2002 and 3002. Copies keep their saticino,
            // so the type-1 scope grows as well.
            QVERIFY(m_db->execute(QStringLiteral("INSERT INTO cariler (carino, carikod, cariadi, "
                                                 "saticino, vade_gun) SELECT carino + %1, "
                                                 "carikod || '-%2', cariadi, saticino, vade_gun "
                                                 "FROM cariler WHERE carino < 1000")
                                      .arg(copy * 1000)
                                      .arg(copy)));
            // Movements follow their accounts with their due dates moved 30, 60 and 90 days later,
            // so the copies split differently between overdue and future amounts.
            QVERIFY(m_db->execute(
                QStringLiteral("INSERT INTO cari_hareketler (carino, tarih, vade, belge_turu, "
                               "belgeno, aciklama, borc, alacak) SELECT carino + %1, tarih, "
                               "vade + %2, belge_turu, belgeno, aciklama, borc, alacak FROM "
                               "cari_hareketler WHERE carino < 1000")
                    .arg(copy * 1000)
                    .arg(copy * 30)));
        }
    }

    void cleanupTestCase() { m_db.reset(); }

    // The receivables of many accounts: the grand total and the number of accounts agree with the
    // database for the accounts the caller may see, the overdue and future parts add up to the
    // balance, and the pages are numbered "Sayfa n / m" with m the document's pages.
    void receivablesAgreeWithTheDatabase_data() {
        QTest::addColumn<QString>("user");
        QTest::addColumn<QString>("salesperson");
        QTest::addColumn<QString>("scope");  // the accounts covered, as SQL on cariler
        QTest::addColumn<bool>("pagesMany");
        // The accounts whose saticino is TEMSILCI's, as recorded in kullanicilar.
        const QString type1 =
            QStringLiteral("saticino = (SELECT saticino FROM kullanicilar WHERE adi = 'TEMSILCI')");
        // "." as the salesperson asks for everyone; only this row covers enough accounts to need
        // several pages.
        QTest::newRow("type 2, everyone") << "SATICI"
                                          << "."
                                          << "1 = 1" << true;
        QTest::newRow("type 2, one salesperson by user name") << "SATICI"
                                                              << "TEMSILCI" << type1 << false;
        QTest::newRow("type 1 asking for everyone gets its own") << "TEMSILCI"
                                                                 << "." << type1 << false;
    }
    void receivablesAgreeWithTheDatabase() {
        QFETCH(QString, user);
        QFETCH(QString, salesperson);
        QFETCH(QString, scope);
        QFETCH(bool, pagesMany);
        // Report 6 with account 0 is the receivables of many accounts, both dates being today.
        const QByteArray pdf = report(user, 6, 0, salesperson, m_today, m_today);
        QVERIFY(pdf.startsWith("%PDF-"));
        const auto [text, pages] = readBack(pdf);
        // One balance per account in scope, from the movements before the end of today.
        const QString balances = QStringLiteral(
                                     "SELECT carino, SUM(borc) - SUM(alacak) AS b FROM "
                                     "cari_hareketler WHERE tarih < %1 AND carino IN (SELECT "
                                     "carino FROM cariler WHERE %2) GROUP BY carino")
                                     .arg(m_today + 1)
                                     .arg(scope);
        // Only accounts whose balance rounds to a non-zero amount are counted, and that count is
        // part of the total's label. A wrong count finds no line, so the size check fails and
        // prints the label it looked for.
        const int accounts = m_db->value(QStringLiteral("SELECT COUNT(*) FROM (%1) AS t WHERE "
                                                        "ROUND(b, 2) <> 0")
                                             .arg(balances))
                                 .toInt();
        QVERIFY(accounts > 0);
        const QString totalWords = QStringLiteral("Genel Toplam (%1 cari)").arg(accounts);
        const QList<double> total = figuresAfter(text, totalWords);
        // The grand total line carries five figures: the balance first, then four parts of it.
        QVERIFY2(total.size() == 5, qPrintable(totalWords));
        QCOMPARE(cents(total[0]),
                 cents(sum(QStringLiteral("SELECT SUM(b) FROM (%1) AS t").arg(balances))));
        // The four parts must together reach at least the balance.
        QVERIFY(cents(total[1] + total[2] + total[3] + total[4]) >= cents(total[0]));
        // Several pages are expected exactly for the everyone row.
        QCOMPARE(pages > 1, pagesMany);
        // Every page from 1 to the page count must carry its own "Sayfa n / m".
        for (int page = 1; page <= pages; ++page)
            QVERIFY(text.contains(QStringLiteral("Sayfa %1 / %2").arg(page).arg(pages)));
        QVERIFY(text.contains(QStringLiteral("ZERDA OTOMOTİV")));
    }

    // An account's summary shows its name, its balance at the day as the database has it, and its
    // latest order; the purchases and sales of a year net the invoices less the returns.
    void accountReportsAgreeWithTheDatabase() {
        const int account = 2;  // a type-1 salesperson's, with a return
        // The same report number with an account given yields that account's one-page summary.
        const auto [summary, summaryPages] =
            readBack(report(QStringLiteral("TEMSILCI"), 6, account, QString(), m_today, m_today));
        QCOMPARE(summaryPages, 1);
        QVERIFY(summary.contains(
            m_db->value(
                    QStringLiteral("SELECT cariadi FROM cariler WHERE carino = %1").arg(account))
                .toString()));
        // The label is matched with the two spaces that follow it in the laid-out text, so only
        // that line is taken.
        const QList<double> balance = figuresAfter(summary, QStringLiteral("Bakiye  "));
        QVERIFY(!balance.isEmpty());
        // The expected balance sums all of the account's movements, whatever their date.
        QCOMPARE(cents(balance[0]),
                 cents(sum(QStringLiteral("SELECT SUM(borc) - SUM(alacak) FROM cari_hareketler "
                                          "WHERE carino = %1")
                               .arg(account))));
        // The latest order is found by date, with ties broken by the higher order number, and its
        // number must be printed.
        QVERIFY(summary.contains(
            m_db->value(QStringLiteral("SELECT siparisno FROM siparisler WHERE carino = %1 ORDER "
                                       "BY tarih DESC, siparisno DESC LIMIT 1")
                            .arg(account))
                .toString()));

        // 400 days back covers more than a year of invoices.
        const double from = m_today - 400;
        const auto [table, tablePages] = readBack(report(
            QStringLiteral("TEMSILCI"), 7, account, QStringLiteral("Ayşe Korkmaz"), from, m_today));
        QVERIFY(tablePages >= 1);
        QVERIFY(table.contains(QStringLiteral("Satıcı: Ayşe Korkmaz")));
        // Totals the invoices since from whose movement has the given document type; COALESCE
        // gives 0 when there are none.
        auto invoiced = [&](const char* kind) {
            return sum(QStringLiteral("SELECT COALESCE(SUM(f.genel_toplam), 0) FROM faturalar f "
                                      "JOIN cari_hareketler h ON h.id = f.hareket_id WHERE "
                                      "f.carino = %1 AND h.belge_turu = '%2' AND f.tarih >= %3")
                           .arg(account)
                           .arg(QString::fromUtf8(kind))
                           .arg(from));
        };
        // The account must have returns, or the net would equal the invoices and the subtraction
        // would go untested.
        QVERIFY(invoiced("İADE") > 0);
        // The three figures are the net, then the invoices, then the returns; for example 1.000,00
        // invoiced and 150,00 returned give a net of 850,00.
        const QList<double> net = figuresAfter(table, QStringLiteral("Net: "));
        QCOMPARE(net.size(), 3);
        QCOMPARE(cents(net[0]), cents(invoiced("FATURA") - invoiced("İADE")));
        QCOMPARE(cents(net[1]), cents(invoiced("FATURA")));
        QCOMPARE(cents(net[2]), cents(invoiced("İADE")));
    }

    // Reports that are not made, or for an account the caller may not see, are refused.
    void refusedReports() {
        // One connection serves all three requests, each a report number, an account and the
        // expected HTTP status. Report 9 and report 7 without an account are refused with 400;
        // account 1 is outside TEMSILCI's accounts and gets 403.
        auto c = connectionOf(QStringLiteral("TEMSILCI"));
        TServerMethods1Client proxy(*c);
        qint64 size = 0;
        for (const auto& [number, account, status] :
             {std::tuple{9, 2, 400}, std::tuple{7, 0, 400}, std::tuple{6, 1, 403}}) {
            try {
                proxy.RaporGetir(number, number, 0, account, QStringLiteral("."), m_today, m_today,
                                 size);
                // Reached only if no exception was thrown; an Error that is not a ServerError
                // passes out of the loop and fails the test.
                QFAIL("the report was made");
            } catch (const ServerError& e) {
                QCOMPARE(e.status(), status);
            }
        }
    }

    // The orders received and the items sold of a date range: a type-1 salesperson's are those of
    // its own accounts, a type-2's all; an order's sums are those of the account's order list,
    // and the items' amounts those of the invoices less the returns.
    void tabularReportsByWhoAsks_data() {
        QTest::addColumn<QString>("user");
        QTest::addColumn<QString>("scope");
        // The scope uses the alias c because the SQL below joins cariler under that name.
        QTest::newRow("type 1") << "TEMSILCI"
                                << "c.saticino = (SELECT saticino FROM kullanicilar WHERE adi = "
                                   "'TEMSILCI')";
        QTest::newRow("type 2") << "SATICI"
                                << "1 = 1";
    }
    void tabularReportsByWhoAsks() {
        QFETCH(QString, user);
        QFETCH(QString, scope);
        const double from = m_today - 60;
        auto c = connectionOf(user);
        TServerMethods1Client proxy(*c);
        const DataTable orders =
            proxy.RaporAlinanSiparisler(m_sessions.value(user), from, m_today).table();
        // Orders from 60 days back up to the end of today, limited to the accounts in scope.
        const QString ordersSql = QStringLiteral(
                                      "FROM siparisler o JOIN cariler c ON c.carino = "
                                      "o.carino WHERE o.tarih >= %1 AND o.tarih < %2 "
                                      "AND %3")
                                      .arg(from)
                                      .arg(m_today + 1)
                                      .arg(scope);
        QCOMPARE(orders.rowCount(),
                 qsizetype(m_db->value(QStringLiteral("SELECT COUNT(*) ") + ordersSql).toInt()));
        QVERIFY(orders.rowCount() > 0);
        for (const char* column : {"SATICIADI", "IDNO", "CARINO", "TARIH", "KUR", "KURTL",
                                   "VERENIDNO", "KARGO", "TESLIM", "VEREN", "CARIKOD", "CARIADI",
                                   "DURUM", "KARGOADI", "VERGI", "NETTUTAR", "TUTAR"})
            QVERIFY2(orders.indexOf(QString::fromLatin1(column)) >= 0, column);
        QCOMPARE(orders.columnInfo(orders.indexOf(u"IDNO")).type, DbxType::Double);
        QCOMPARE(orders.columnInfo(orders.indexOf(u"TARIH")).type, DbxType::Date);
        // The first order's sums are those the account's own list shows.
        const int order = int(orders.value(0, orders.indexOf(u"IDNO")).toDouble());
        const int account = orders.value(0, orders.indexOf(u"CARINO")).toInt();
        // The first order is looked for in its account's own order list, whose sums must match the
        // report's.
        const DataTable own = proxy.OncekiSiparisler(account).table();
        bool found = false;
        for (qsizetype r = 0; r < own.rowCount(); ++r)
            if (own.value(r, own.indexOf(u"IDNO")).toInt() == order) {
                found = true;
                for (const char* column : {"VERGI", "NETTUTAR", "TUTAR"})
                    QCOMPARE(
                        own.value(r, own.indexOf(QString::fromLatin1(column))).toDouble(),
                        orders.value(0, orders.indexOf(QString::fromLatin1(column))).toDouble());
            }
        QVERIFY(found);

        const DataTable items =
            proxy.RaporEnCokSatilanStoklar(m_sessions.value(user), m_today - 400, m_today).table();
        QVERIFY(items.rowCount() > 0);
        double net = 0;
        for (qsizetype r = 0; r < items.rowCount(); ++r) {
            net += items.value(r, items.indexOf(u"NETTUTAR")).toDouble();
            // Each row's MIKTAR may not exceed the one before it, so the items come in descending
            // order of quantity.
            if (r > 0)
                QVERIFY(items.value(r, items.indexOf(u"MIKTAR")).toDouble() <=
                        items.value(r - 1, items.indexOf(u"MIKTAR")).toDouble());
        }
        // Invoice lines from 400 days back, with no upper date bound, in scope; the document type
        // is appended per query. The returns' sum uses COALESCE, and a NULL invoice sum reads as 0
        // through sum().
        const QString lines = QStringLiteral(
                                  "FROM fatura_satirlari l JOIN faturalar f ON f.idno = "
                                  "l.fatura_idno JOIN cari_hareketler h ON h.id = f.hareket_id "
                                  "JOIN cariler c ON c.carino = f.carino WHERE f.tarih >= %1 AND "
                                  "%2 AND h.belge_turu = ")
                                  .arg(m_today - 400)
                                  .arg(scope);
        QCOMPARE(cents(net), cents(sum(QStringLiteral("SELECT SUM(l.tutar) ") + lines +
                                       QStringLiteral("'FATURA'")) -
                                   sum(QStringLiteral("SELECT COALESCE(SUM(l.tutar), 0) ") + lines +
                                       QStringLiteral("'İADE'"))));
    }

    // The figures of a report are never cut, the grand total's with its hundreds of millions
    // included: its columns take the room the names give up. Last, as it adds a large debt.
    void figuresAreNeverCut() {
        // A debt of 987,654,321.98 on account 1, dated yesterday and due 100 days ago, lifts the
        // grand total into the hundreds of millions.
        QVERIFY(m_db->execute(
            QStringLiteral("INSERT INTO cari_hareketler (carino, tarih, vade, belge_turu, belgeno, "
                           "aciklama, borc, alacak) VALUES (1, %1, %2, 'Fatura', 'BÜYÜK', '', "
                           "987654321.98, 0)")
                .arg(m_today - 1)
                .arg(m_today - 100)));
        const auto [text, pages] =
            readBack(report(QStringLiteral("SATICI"), 6, 0, QStringLiteral("."), m_today, m_today));
        QVERIFY(pages > 0);
        // The total label must appear on exactly one line.
        const QStringList totals = text.split(u'\n').filter(QStringLiteral("Genel Toplam"));
        QCOMPARE(totals.size(), 1);
        // U+2026 is the ellipsis character, which would show a figure that had been cut.
        QVERIFY2(!totals[0].contains(QChar(0x2026)), qPrintable(totals[0]));
        // The words are rebuilt from the line itself, from "Genel" up to and including the first
        // ')', so the account count need not be known.
        const QList<double> figures = figuresAfter(
            text,
            totals[0].mid(totals[0].indexOf(QStringLiteral("Genel"))).section(u')', 0, 0) + u')');
        QCOMPARE(figures.size(), 5);
        // A total above the added debt alone shows that the figure was read at its full size.
        QVERIFY(figures[0] > 987654321.98);
    }
};

QTEST_GUILESS_MAIN(TestReports)
#include "tst_reports.moc"
