/*
 * Tests the client's helper functions: the secure defaults of the address settings, rounding to
 * cents, display formats for money and for named fields, reading typed Turkish numbers, the
 * NumberBox input and its problem label, record and selection checks on a ClientDataSet, URL
 * percent-encoding, the browser path look-up, local folders and weighted column widths. Most
 * checks are data-driven: a _data slot adds rows, and the slot of the same name reads each row
 * with QFETCH. initTestCase makes Turkish the default QLocale before any slot runs. The basket
 * helper builds the table that the data-set tests share.
 */
#include <QDir>
#include <QStandardPaths>
#include <QtTest>

#include "common/clientdataset.h"
#include "common/numberbox.h"
#include "common/settings.h"
#include "common/utils.h"
#include "protocol/decimal.h"

#include "support/tables.h"
using namespace zerda;

namespace {

DataTable basket(const QList<QVariant>& sec) {
    QList<QVariantList> rows;
    for (int i = 0; i < sec.size(); ++i)
        rows.append({i + 1, sec[i], 1234.5 * (i + 1), QStringLiteral("satır %1").arg(i)});
    return tableOf({{"SIRANO", DbxType::Int32},
                    {"SEC", DbxType::Int32},
                    {"TUTAR", DbxType::Double},
                    {"ADI", DbxType::WideString}},
                   rows);
}

}  // namespace

class TestHelpers : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Runs once before the first test, so every slot that uses the default QLocale sees Turkish
    // separators unless it passes its own locale.
    void initTestCase() { QLocale::setDefault(QLocale(QLocale::Turkish, QLocale::Turkey)); }

    // Left to their defaults, every address the program reaches is https and its calls go over
    // TLS: the credentials travel with every call.
    void defaultsAreEncrypted() {
        // Saves any environment override and clears it, so that Settings::text reports the
        // built-in default. It then puts the saved value back so that later tests see the
        // environment the run started with.
        const QByteArray tls = qgetenv("ZERDA_B2B_TLS");
        qunsetenv("ZERDA_B2B_TLS");
        QCOMPARE(Settings::text(Setting::B2BTls), QStringLiteral("1"));
        qputenv("ZERDA_B2B_TLS", tls);
        for (const Setting s : {Setting::WebBase, Setting::WebSecureBase, Setting::SiteUrl,
                                Setting::UpdateBase, Setting::IpLookupBase})
            QVERIFY2(QString::fromLatin1(Settings::info(s).defaultValue)
                         .startsWith(QStringLiteral("https://")),
                     Settings::info(s).environmentVariable);
    }

    // Several rows sit on exact halves: 0.125 and -0.125 are exact in binary, while 1.005 and
    // 2.675 are stored as doubles just below the half. In every case the expected result rounds
    // the half away from zero, so 1.005 must give 1.01 and not 1.00.
    void twoDecimalRounding_data() {
        QTest::addColumn<double>("x");
        QTest::addColumn<double>("expected");
        QTest::newRow("1234.567") << 1234.567 << 1234.57;
        QTest::newRow("0.004") << 0.004 << 0.0;
        QTest::newRow("0.125") << 0.125 << 0.13;
        QTest::newRow("-0.125") << -0.125 << -0.13;
        QTest::newRow("1.005") << 1.005 << 1.01;
        QTest::newRow("2.675") << 2.675 << 2.68;
        QTest::newRow("whole") << 42.0 << 42.0;
        QTest::newRow("large") << 12345678.905 << 12345678.91;
    }
    void twoDecimalRounding() {
        QFETCH(double, x);
        QFETCH(double, expected);
        QCOMPARE(IkiHaneYuvarla(x), expected);
    }

    // The quick rounding agrees with the decimal form everywhere, halves and thousandths included.
    void quickRoundingAgreesWithTheDecimalForm() {
        // Sweeps 80,001 values of k, each giving three inputs: thousandths from -40 to 40, every
        // half-cent step from -200 to 200, and an irregular 0.0101 step offset by 0.3333. The
        // two-place decimal text is the reference. A mismatch prints the input to 17 significant
        // digits, which is enough to single out the exact double.
        for (int k = -40000; k <= 40000; ++k)
            for (double v : {k / 1000.0, k * 0.005, k * 0.0101 + 0.3333}) {
                const double slow = decimalTextValue(toDecimalText(v, 2));
                // The comparison uses !=, not a fuzzy compare, so the quick path and the decimal
                // path must give the identical double.
                if (roundToCents(v) != slow && !(slow == 0 && roundToCents(v) == 0))
                    QFAIL(qPrintable(QString::number(v, 'g', 17)));
            }
    }

    void moneyFormatOnFloatColumnsOnly() {
        ClientDataSet ds;
        ds.setLocale(QLocale(QStringLiteral("tr_TR")));
        // One basket row plus an appended row whose column 2 (TUTAR) is set to 0.5, so the float
        // column holds 1234.5 and 0.5.
        DataTable t = basket({0});
        t.appendRow();
        t.setValue(1, 2, 0.5);
        ds.setData(t);
        // FormatAyarla must give only the Double column the grouped two-decimal pattern and leave
        // the Int32 and WideString columns unformatted. Under the tr_TR locale set on the data
        // set, 1234.5 shows as 1.234,50 and 0.5 as 0,50.
        FormatAyarla(ds);
        QCOMPARE(ds.displayFormat(2), QStringLiteral("#,###,##0.00"));
        QVERIFY(ds.displayFormat(0).isEmpty());
        QVERIFY(ds.displayFormat(3).isEmpty());
        QCOMPARE(ds.displayText(0, 2), QStringLiteral("1.234,50"));
        QCOMPARE(ds.displayText(1, 2), QStringLiteral("0,50"));
        QCOMPARE(ds.displayText(0, 0), QStringLiteral("1"));
    }

    // Pieces without ",00", unit prices with their own decimals up to four, money with two.
    void displayFormatsByField_data() {
        QTest::addColumn<QString>("field");
        QTest::addColumn<double>("value");
        QTest::addColumn<QString>("shown");
        QTest::newRow("pieces") << "MIKTAR" << 3.0 << "3";
        QTest::newRow("part of a piece") << "KALAN" << 2.5 << "2,5";
        QTest::newRow("thousands of pieces") << "TESLIMEDILEN" << 1200.0 << "1.200";
        QTest::newRow("VAT rate") << "KDV" << 20.0 << "20";
        QTest::newRow("an invoice line's pieces") << "STOKHAR_MIKTAR" << 6.0 << "6";
        QTest::newRow("discount rate") << "STOKHAR_INDIRIM1" << 25.0 << "25";
        QTest::newRow("discount rate with a part") << "INDIRIMORANI1" << 7.5 << "7,5";
        QTest::newRow("discount amount") << "STOKHAR_TOPLAMINDIRIM" << 25.0 << "25,00";
        QTest::newRow("price, two decimals") << "BIRIMFIYAT" << 12.5 << "12,50";
        QTest::newRow("price, three decimals") << "BIRIMFIYAT" << 12.345 << "12,345";
        QTest::newRow("price, four decimals") << "FIYAT" << 0.1234 << "0,1234";
        // 0.1 + 0.2 is 0.30000000000000004 as a double. The price format must not show that
        // residue and gives 0,30.
        QTest::newRow("price, float residue") << "NETBIRIMFIYAT" << 0.1 + 0.2 << "0,30";
        // Money always shows two decimals, so 37.035 shows as 37,04.
        QTest::newRow("money") << "TUTAR" << 37.035 << "37,04";
    }
    void displayFormatsByField() {
        QFETCH(QString, field);
        QFETCH(double, value);
        QFETCH(QString, shown);
        // displayFormatFor chooses the pattern from the field name alone. formatFloat applies it
        // with an explicit tr_TR locale, so the expected texts do not depend on the default set in
        // initTestCase.
        QCOMPARE(formatFloat(displayFormatFor(field), value, QLocale(QStringLiteral("tr_TR"))),
                 shown);
    }

    // A dot is never silently a thousands separator where it cannot be one; what cannot be read
    // for certain is refused with a reason.
    void turkishNumbers_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<double>("value");
        QTest::newRow("comma") << "12,5" << true << 12.5;
        QTest::newRow("dot as decimal mark") << "12.5" << true << 12.5;
        QTest::newRow("dot, two decimals") << "7.25" << true << 7.25;
        QTest::newRow("dot, four decimals") << "0.1234" << true << 0.1234;
        QTest::newRow("grouped with a comma") << "1.234,50" << true << 1234.5;
        QTest::newRow("grouped twice") << "1.234.567" << true << 1234567.0;
        QTest::newRow("with TL") << "1.234,50 TL" << true << 1234.5;
        QTest::newRow("with %") << "%7,5" << true << 7.5;
        // Blank input is accepted and reads as zero.
        QTest::newRow("empty") << "  " << true << 0.0;
        QTest::newRow("negative") << "-5" << true << -5.0;
        // 12.345 could be a decimal or 12345 with a grouping dot, so it is refused. In 12.5, 7.25
        // and 0.1234 the digits after the dot cannot form a group of three, so those rows are read
        // as decimals.
        QTest::newRow("dot or grouping: refused") << "12.345" << false << 0.0;
        QTest::newRow("bad grouping") << "12.34,5" << false << 0.0;
        QTest::newRow("dot after the comma") << "1,234.5" << false << 0.0;
        QTest::newRow("two commas") << "1,2,3" << false << 0.0;
        QTest::newRow("letters") << "12a" << false << 0.0;
        QTest::newRow("five decimals") << "1,23456" << false << 0.0;
        QTest::newRow("a lone sign") << "-" << false << 0.0;
    }
    void turkishNumbers() {
        QFETCH(QString, typed);
        QFETCH(bool, ok);
        QFETCH(double, value);
        const NumberReading r = readTurkishNumber(typed);
        QCOMPARE(r.ok, ok);
        // An accepted reading carries no problem text and a refused one always carries some. The
        // value is compared only for accepted rows, since a refused row's value is not defined by
        // these checks.
        QCOMPARE(r.problem.isEmpty(), ok);
        if (ok)
            QCOMPARE(r.value, value);
    }

    // A box keeps its last right value and says why a wrong entry is refused; a rate above its
    // limit is refused, never capped.
    void numberBoxRefusesWithAReason() {
        NumberBox box(QStringLiteral("rate"));
        box.setLimits(0, 100, QStringLiteral("İndirim oranı"));
        NumberProblemLabel problem({&box}, nullptr);
        box.clear();
        QTest::keyClicks(&box, QStringLiteral("12.5"));
        QCOMPARE(box.value(), 12.5);
        QVERIFY(problem.isHidden());
        box.clear();
        // Typed key by key, the text passes through 1 and 12, which are both in range, and then
        // 125 exceeds 100. The box keeps 12 instead of capping the value at 100, and the message
        // uses the name given to setLimits.
        QTest::keyClicks(&box, QStringLiteral("125"));
        QCOMPARE(box.value(), 12.0);  // the last text that read, "12"
        QCOMPARE(problem.text(), QStringLiteral("İndirim oranı 0 ile 100 arasında olmalıdır."));
        QCOMPARE(box.toolTip(), problem.text());
        QCOMPARE(problem.focusFirstWrong(), &box);
        // Backspace leaves 12, which reads again. The box's problem and the label's text both
        // clear, and no wrong box is left to focus.
        QTest::keyClick(&box, Qt::Key_Backspace);
        QVERIFY(box.problem().isEmpty());
        QVERIFY(problem.text().isEmpty());
        QCOMPARE(problem.focusFirstWrong(), nullptr);
        // setValue writes the number back in Turkish form with all three of its decimals.
        box.setValue(12.345);
        QCOMPARE(box.text(), QStringLiteral("12,345"));
    }

    void recordsAndSelections() {
        ClientDataSet ds;
        // With no data, with an empty table, and with a table whose SEC column is all zero, there
        // is no selection. With SEC values 0, 1, 0 the check is expected to leave RecNo() at 1.
        // After the all-zero scan the data set is at Eof.
        QVERIFY(!KayitVarmi(ds));
        QVERIFY(!SeciliVarmi(ds));
        ds.setData(basket({}));
        QVERIFY(!KayitVarmi(ds));
        QVERIFY(!SeciliVarmi(ds));
        ds.setData(basket({0, 1, 0}));
        QVERIFY(KayitVarmi(ds));
        QVERIFY(SeciliVarmi(ds));
        QCOMPARE(ds.RecNo(), 1);
        ds.setData(basket({0, 0, 0}));
        QVERIFY(!SeciliVarmi(ds));
        QVERIFY(ds.Eof());
    }

    void urlEncoding_data() {
        QTest::addColumn<QString>("url");
        QTest::addColumn<QString>("expected");
        // Non-ASCII letters become percent-encoded UTF-8 bytes, the space becomes %20 and the
        // comma becomes %2C. The ?, & and = that structure the query stay as they are, as does the
        // dot in 1.234.
        QTest::newRow("query values")
            << "http://b2b.ornek.com/lalekart.html?carino=12&sube=MERKEZ&firmasi=ÇELİK "
               "OTO&bakiye=1.234,50"
            << "http://b2b.ornek.com/"
               "lalekart.html?carino=12&sube=MERKEZ&firmasi=%C3%87EL%C4%B0K%20OTO&bakiye=1.234%"
               "2C50";
        QTest::newRow("path") << "https://ornek.com:8443/yeni klasör/sayfa.aspx"
                              << "https://ornek.com:8443/yeni%20klas%C3%B6r/sayfa.aspx";
        // An address made only of safe characters comes back unchanged.
        QTest::newRow("nothing to encode") << "http://127.0.0.1:9090/"
                                           << "http://127.0.0.1:9090/";
    }
    void urlEncoding() {
        QFETCH(QString, url);
        QFETCH(QString, expected);
        QCOMPARE(UrlKodla(url), expected);
    }

    void browserLookUps() {
        // The file-exists check is replaced first by one that finds nothing and then by one that
        // finds only paths containing chromium. An empty function is set at the end so the lambdas
        // do not carry into later tests.
        setFileExistsCheck([](const QString&) { return false; });
        QCOMPARE(ChromeYolu(), QString());
        setFileExistsCheck([](const QString& p) { return p.contains(QStringLiteral("chromium")); });
        QVERIFY(ChromeYolu().contains(QStringLiteral("chromium")));
        setFileExistsCheck({});
    }

    void folders() {
        // QStandardPaths test mode points the standard locations at test-only folders, so the
        // folder created here stays out of the user's real ones.
        QStandardPaths::setTestModeEnabled(true);
        const QString folder = YerelKlasor();
        // The local folder must exist after the call, end in the mercanlik directory and have no
        // trailing slash.
        QVERIFY(folder.endsWith(QStringLiteral("mercanlik")));
        QVERIFY(QDir(folder).exists());
        QVERIFY(!folder.endsWith(QLatin1Char('/')));
        QVERIFY(!BelgelerKlasoru().isEmpty());
    }

    void columnWidthsByWeight() {
        // Weights 1, 2 and 3 keep their 1:2:3 ratio. All-zero weights give an empty list, and one
        // column with a 31-wide total gets 0.
        QCOMPARE(weightedColumnWidths({1, 2, 3}, 1000), (QList<int>{161, 322, 483}));
        QCOMPARE(weightedColumnWidths({0, 0}, 1000), QList<int>());
        QCOMPARE(weightedColumnWidths({4}, 31), (QList<int>{0}));
    }
};

// QTEST_MAIN supplies main() with a GUI application object, which NumberBox and the key-click
// tests need.
QTEST_MAIN(TestHelpers)
#include "tst_helpers.moc"
