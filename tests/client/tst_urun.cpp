/*
 * Tests the product dialog (Tstokayarinti) and ProductOpener against the demo server. Pricing and
 * the captions of each mode are checked on dialogs filled by hand or opened from lists built with
 * fillList. The way into the basket is followed from a double-click through the dialog to the
 * server's basket table, which is read back through m_demo.db. The helper open answers the dialog
 * from a queued callback once dialogReady fires, and sentAndReloaded waits for the line to be sent
 * and the basket to reload. Expected texts use Turkish number formatting, set for the whole run.
 */
#include <QApplication>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QSpinBox>
#include <QTabWidget>
#include <QtTest>

#include "app/mainwindow.h"
#include "basket/sepet.h"
#include "catalogue/asyncresim.h"
#include "catalogue/stokayarinti.h"
#include "catalogue/stoklistesi.h"
#include "catalogue/urunacici.h"
#include "catalogue/urunlistesi.h"
#include "common/grid.h"
#include "common/mesajgoster.h"
#include "common/settings.h"
#include "common/utils.h"
#include "server/calls.h"
#include "server/proxim.h"
#include "session/identity.h"
#include "support/appserverprocess.h"
#include "support/connectionmessages.h"
#include "support/databasecheck.h"
#include "support/demosession.h"
#include "support/gridcheck.h"
#include "support/waiting.h"

using namespace zerda;

namespace {

// One list row as the product lists give it.
struct Row {
    // One fillList row: rates fill IND1 to IND4 in order, and ratesText goes to INDIRIMYAZI as
    // shown text.
    int stokno;
    double fiyat, kdv, k;
    QList<double> rates;
    QString ratesText;
};

// Rebuilds list with a fixed set of fields and appends one record per row. BARKOD is ZR followed
// by 100000 + stokno (ZR100007 for 7), and ADI is PARÇA with the number; MARKA, FINISHKOD, MODEL
// and KDVDAHIL stay unset.
void fillList(ClientDataSet& list, const QList<Row>& rows) {
    // Closed first, so the fields are defined anew even on a list that was used before.
    list.Close();
    for (const auto& [name, type] : {std::pair{"STOK_STOKNO", DbxType::Int32},
                                     {"BARKOD", DbxType::WideString},
                                     {"ADI", DbxType::WideString},
                                     {"MARKA", DbxType::WideString},
                                     {"FINISHKOD", DbxType::WideString},
                                     {"MODEL", DbxType::WideString},
                                     {"KDV", DbxType::Double},
                                     {"FIYAT", DbxType::Double},
                                     {"K", DbxType::Double},
                                     {"IND1", DbxType::Double},
                                     {"IND2", DbxType::Double},
                                     {"IND3", DbxType::Double},
                                     {"IND4", DbxType::Double},
                                     {"INDIRIMYAZI", DbxType::WideString},
                                     {"KDVDAHIL", DbxType::Double}})
        list.addField(QLatin1String(name), type);
    list.CreateDataSet();
    for (const Row& r : rows) {
        list.Append();
        list.FieldByName(QStringLiteral("STOK_STOKNO")).setValue(r.stokno);
        list.FieldByName(QStringLiteral("BARKOD"))
            .setValue(QStringLiteral("ZR%1").arg(100000 + r.stokno));
        list.FieldByName(QStringLiteral("ADI")).setValue(QStringLiteral("PARÇA %1").arg(r.stokno));
        list.FieldByName(QStringLiteral("KDV")).setValue(r.kdv);
        list.FieldByName(QStringLiteral("FIYAT")).setValue(r.fiyat);
        list.FieldByName(QStringLiteral("K")).setValue(r.k);
        // A rate list shorter than four gives 0 for the missing rates through value().
        for (int i = 0; i < 4; ++i)
            list.FieldByName(QStringLiteral("IND%1").arg(i + 1)).setValue(r.rates.value(i));
        list.FieldByName(QStringLiteral("INDIRIMYAZI")).setValue(r.ratesText);
        list.Post();
    }
}

}  // namespace

// The product dialog, its pricing and its modes, and the way from a list into the basket, against
// the reference server as the dealer DEMO.
class TestUrun : public QObject {
    Q_OBJECT
    DemoDealer m_demo;
    const TSonucBilgisi& m_session = m_demo.session;

    // Counts the demo dealer's basket lines for one item directly in the server's database.
    int basketLines(int stokno) {
        return m_demo.db
            ->value(QStringLiteral("SELECT COUNT(*) FROM sepet WHERE carino = %1 AND stokno = %2")
                        .arg(m_session.CARINO())
                        .arg(stokno))
            .toInt();
    }

    // Opens the product of the list's row in the window's opener; `answer` runs on the shown
    // dialog, which then closes with OK or Cancel.
    // Waits for the dialog (the basket may come first) and, after OK, for the server's answer.
    static void open(ProductOpener& opener, ProductOpener::Source mode, ClientDataSet& list,
                     int stokno, const std::function<bool(Tstokayarinti&)>& answer) {
        bool accepted = false;
        // Connected before openProduct, so a dialog shown during that call is still answered.
        QMetaObject::Connection c =
            QObject::connect(&opener, &ProductOpener::dialogReady, [&](Tstokayarinti* dialog) {
                // Queued with the dialog as context, so answer runs once the event loop turns with
                // the dialog shown, not inside the signal; the timer is dropped if the dialog is
                // destroyed first.
                QTimer::singleShot(0, dialog, [dialog, &answer, &accepted] {
                    accepted = answer(*dialog);
                    if (accepted)
                        dialog->accept();
                    else
                        dialog->reject();
                });
            });
        QSignalSpy shown(&opener, &ProductOpener::dialogReady);
        QSignalSpy sent(&opener, &ProductOpener::lineSent);
        opener.openProduct(mode, list, stokno);
        // dialogReady may already have fired inside openProduct, so the spy is waited on only
        // while it is still empty.
        QVERIFY(!shown.isEmpty() || shown.wait(20000));
        // Cancelling sends nothing, so lineSent is awaited only after OK.
        if (accepted)
            QVERIFY(!sent.isEmpty() || sent.wait(20000));
        // Disconnected so later dialogs are not answered by this call's answer, which refers to
        // this call's locals.
        QObject::disconnect(c);
    }

    // Runs a step that sends a line of the basket and waits until the basket has been shown
    // again after the server's answer.
    template <class Step>
    static bool sentAndReloaded(TForm1& w, Step step) {
        // Both spies exist before the step runs, so signals sent during it are counted.
        QSignalSpy sent(w.productOpener(), &ProductOpener::lineSent);
        QSignalSpy loaded(&w.basketTab(), &Sepet::loaded);
        step();
        // Fails if lineSent does not come within 20 s; otherwise the result rests on anotherOne
        // and the loaded spy.
        if (sent.isEmpty() && !sent.wait(20000))
            return false;
        return anotherOne(loaded);
    }

private Q_SLOTS:
    void initTestCase() {
        QVERIFY(m_demo.start(500));
        // The Turkish locale for the whole run, so amounts read with a decimal comma and a dot
        // between thousands.
        QLocale::setDefault(QLocale(QStringLiteral("tr_TR")));
    }

    void cleanupTestCase() { m_demo.db.reset(); }

    void pricing_data() {
        QTest::addColumn<double>("price");
        QTest::addColumn<int>("quantity");
        QTest::addColumn<QList<double>>("rates");
        QTest::addColumn<QString>("discount");
        QTest::addColumn<QString>("withVat");
        QTest::addColumn<QString>("amount");
        QTest::addColumn<bool>("discountShown");
        // With price 100, rates 10 and 5 and 20% VAT: 100 × 0.90 × 0.95 = 85.5, so 14.50 off a
        // piece and 85.5 × 1.2 = 102.60 with VAT; three pieces give 43.50 off and 307.80.
        const QList<double> tenFive{10, 5, 0, 0};
        QTest::newRow("one piece") << 100.0 << 1 << tenFive << "14,50"
                                   << "102,60"
                                   << "102,60" << true;
        QTest::newRow("three pieces") << 100.0 << 3 << tenFive << "43,50"
                                      << "102,60"
                                      << "307,80" << true;
        // 100 × 0.99 = 99, so 1.00 off and 99 × 1.2 = 118.80.
        QTest::newRow("a rate of 1 lowers the price, shows no row")
            << 100.0 << 1 << QList<double>{1, 0, 0, 0} << "1,00"
            << "118,80"
            << "118,80" << false;
        // The −5 is skipped and the 3 applies: 97 net, 3.00 off, and 97 × 1.2 = 116.40.
        QTest::newRow("a negative rate is skipped but counted")
            << 100.0 << 1 << QList<double>{-5, 3, 0, 0} << "3,00"
            << "116,40"
            << "116,40" << false;
        // A zero price gives zeros everywhere, while the discount row stays shown for the rates.
        QTest::newRow("no price") << 0.0 << 2 << tenFive << "0,00"
                                  << "0,00"
                                  << "0,00" << true;
        // Worked out from the rate as given, not from its two-decimal display.
        QTest::newRow("a rate with three decimals")
            << 12.5 << 4 << QList<double>{33.333, 0, 0, 0} << "16,67"
            << "10,00"
            << "40,00" << true;
        // A price with three decimals: the amount is the basket's net plus VAT, to the cent.
        QTest::newRow("a price with three decimals")
            << 12.345 << 3 << QList<double>{0, 0, 0, 0} << "0,00"
            << "14,82"
            << "44,45" << false;
    }
    void pricing() {
        QFETCH(double, price);
        QFETCH(int, quantity);
        QFETCH(QList<double>, rates);
        QFETCH(QString, discount);
        QFETCH(QString, withVat);
        QFETCH(QString, amount);
        QFETCH(bool, discountShown);
        // A dialog with no parent and no product; the 20% VAT rate is set by hand through kdvoran.
        Tstokayarinti dialog(nullptr);
        dialog.kdvoran = 20;
        dialog.box("birimfiyat")->setValue(price);
        for (int i = 0; i < 4; ++i)
            dialog.box(QStringLiteral("edindirim%1").arg(i + 1).toLatin1().constData())
                ->setValue(rates[i]);
        dialog.adet()->setValue(quantity);
        // Shown, because isVisible below is only true for widgets on screen.
        dialog.show();
        QCOMPARE(dialog.box("birimfiyat")->value(), price);
        QCOMPARE(dialog.box("edindirim1")->value(), rates[0]);
        QCOMPARE(dialog.box("indtutar")->text(), discount);
        QCOMPARE(dialog.box("kdvdahiltutar")->text(), withVat);
        QCOMPARE(dialog.box("geneltutar")->text(), amount);
        QCOMPARE(dialog.box("indtutar")->isVisible(), discountShown);
        QCOMPARE(dialog.label("indirimoran")->isVisible(), discountShown);
        // A new quantity is worked out at once; the row stays as it was decided.
        dialog.adet()->setValue(quantity + 1);
        QCOMPARE(dialog.box("indtutar")->isVisible(), discountShown);
    }

    void dialogByMode_data() {
        QTest::addColumn<int>("mode");
        QTest::addColumn<double>("k");
        QTest::addColumn<int>("customerType");
        QTest::addColumn<QString>("priceCaption");
        QTest::addColumn<QString>("discountCaption");
        QTest::addColumn<QString>("price");
        QTest::addColumn<bool>("editable");
        QTest::addColumn<bool>("ratesShown");
        using M = ProductOpener::Source;
        // Dealer rows (type 3) expect read-only prices and no rate grid, and the salesperson row
        // (type 2) expects both editable and the grid shown. Rows with K 1.0 expect the campaign
        // captions, and K below 0 a price of 0,00 and no rates in the caption.
        QTest::newRow("stock list") << int(M::StockList) << 0.0 << 3 << "Fiyat:"
                                    << "İndirim: %10 + 5"
                                    << "100,00" << false << false;
        QTest::newRow("stock list, campaign")
            << int(M::StockList) << 1.0 << 3 << "Kampanyalı Fiyat:"
            << "Kampanyalı 10 + 5"
            << "100,00" << false << false;
        QTest::newRow("stock list, K below 0") << int(M::StockList) << -1.0 << 3 << "Fiyat:"
                                               << "İndirim:"
                                               << "0,00" << false << false;
        QTest::newRow("stock list, salesperson") << int(M::StockList) << 0.0 << 2 << "Fiyat:"
                                                 << "İndirim: %10 + 5"
                                                 << "100,00" << true << true;
        QTest::newRow("new products") << int(M::NewItems) << 0.0 << 3 << "Fiyat:"
                                      << "İndirim:  % 10 + 5"
                                      << "100,00" << false << false;
        QTest::newRow("new products, campaign")
            << int(M::NewItems) << 1.0 << 3 << "Kampanyalı Fiyat:"
            << "Kampanyalı 10 + 5"
            << "100,00" << false << false;
        QTest::newRow("campaign list, salesperson")
            << int(M::Campaign) << 1.0 << 1 << "Kampanyalı Fiyat:"
            << "Kampanyalı 10 + 5"
            << "100,00" << true << false;
    }
    void dialogByMode() {
        QFETCH(int, mode);
        QFETCH(double, k);
        QFETCH(int, customerType);
        QFETCH(QString, priceCaption);
        QFETCH(QString, discountCaption);
        QFETCH(QString, price);
        QFETCH(bool, editable);
        QFETCH(bool, ratesShown);
        TForm1 w;
        w.sbilgi().Kopyala(m_session);
        signIn(w.bagc(), m_session);
        w.sbilgi().setMusteriTipi(customerType);
        ClientDataSet list;
        fillList(list, {{7, 100, 20, k, {10, 5, 0, 0}, QStringLiteral("10 + 5")}});
        const int before = basketLines(7);
        // With no basket line for item 7, the dialog opens from the list row with quantity 1
        // rather than from a line left by an earlier row.
        QVERIFY(
            m_demo.db->execute(QStringLiteral("DELETE FROM sepet WHERE carino = %1 AND stokno = 7")
                                   .arg(m_session.CARINO())));
        bool seen = false;
        open(*w.productOpener(), ProductOpener::Source(mode), list, 7, [&](Tstokayarinti& d) {
            seen = true;
            // The checks run in an inner void lambda, since QCOMPARE returns without a value and
            // the answer itself must return bool.
            [&] {
                QCOMPARE(d.label("Label2")->text(), priceCaption);
                QCOMPARE(d.label("indirimoran")->text(), discountCaption);
                QCOMPARE(d.box("birimfiyat")->text(), price);
                QCOMPARE(!d.box("birimfiyat")->isReadOnly(), editable);
                QCOMPARE(!d.box("edindirim2")->isReadOnly(), editable);
                QCOMPARE(d.findChild<QWidget*>(QStringLiteral("GridPanel2"))->isVisible(),
                         ratesShown);
                QCOMPARE(d.label("adi")->text(), QStringLiteral("PARÇA 7"));
                QCOMPARE(d.adet()->value(), 1);
                QCOMPARE(d.stokno(), 7);
            }();
            return false;  // "Vazgeç": nothing is sent
        });
        QVERIFY(seen);
        // Cancelling left no line behind.
        QCOMPARE(basketLines(7), 0);
        Q_UNUSED(before);
    }

    void fromTheStockListIntoTheBasket() {
        TForm1 w;
        w.sbilgi().Kopyala(m_session);
        signIn(w.bagc(), m_session);
        // 1300 wide, above the 1152 at which the stock list is laid out narrow.
        w.resize(1300, 700);
        // An empty basket, so the added line is the only one and the caption reads 1=Sepet.
        QVERIFY(m_demo.db->execute(
            QStringLiteral("DELETE FROM sepet WHERE carino = %1").arg(m_session.CARINO())));
        QLineEdit* search = w.findChild<QLineEdit*>(QStringLiteral("araedit"));
        search->setText(QStringLiteral("ZR100012"));
        QSignalSpy finished(w.stockList(), &StockList::searchFinished);
        // SpeedButton2Click starts the search, as Enter would.
        w.stockList()->SpeedButton2Click();
        QVERIFY(finished.wait(20000));
        QCOMPARE(w.stok.RecordCount(), 1);
        TcxGridView* view = w.findChild<TcxGridView*>(QStringLiteral("cxGrid1DBTableView1"));
        // The double-click opens the focused row, so row 0 is focused first.
        view->setFocusedRow(0);

        // Added with three pieces: the basket is reloaded with its caption and totals.
        QMetaObject::Connection c =
            connect(w.productOpener(), &ProductOpener::dialogReady, [](Tstokayarinti* d) {
                QTimer::singleShot(0, d, [d] {
                    d->adet()->setValue(3);
                    QTest::keyClick(d->adet(), Qt::Key_Return);  // Enter closes with OK
                });
            });
        QVERIFY(sentAndReloaded(w, [&] { w.stockList()->cxGrid1DBTableView1DblClick(); }));
        disconnect(c);
        QCOMPARE(basketLines(12), 1);
        auto* pages = w.findChild<QTabWidget*>(QStringLiteral("sPageControl1"));
        QCOMPARE(pages->tabText(1), QStringLiteral("1=Sepet"));
        QCOMPARE(w.sepet.FieldByName(QStringLiteral("MIKTAR")).AsFloat(), 3.0);
        const double net = w.sepet.FieldByName(QStringLiteral("NETTUTAR")).AsFloat();
        const double vat = w.sepet.FieldByName(QStringLiteral("VERGITUTARI")).AsFloat();
        // The grand total label is the line's net plus VAT, rounded to two places and formatted as
        // money in the Turkish locale.
        QCOMPARE(w.findChild<QLabel*>(QStringLiteral("geneltoplaml"))->text(),
                 formatFloat(kParaBicimi, IkiHaneYuvarla(net + vat), QLocale()));

        // The same item again opens its basket line, with its quantity and its own discounted
        // amount, and changes it.
        QVERIFY(w.sepet.FieldByName(QStringLiteral("INDIRIMORANI1")).AsFloat() > 0);
        int shownQuantity = 0;
        QString shownAmount;
        c = connect(w.productOpener(), &ProductOpener::dialogReady, [&](Tstokayarinti* d) {
            QTimer::singleShot(0, d, [d, &shownQuantity, &shownAmount] {
                shownQuantity = d->adet()->value();
                shownAmount = d->box("geneltutar")->text();
                d->adet()->setValue(4);
                // The click on ParcaliTus1 is what sends the changed quantity here.
                d->findChild<QPushButton*>(QStringLiteral("ParcaliTus1"))->click();
            });
        });
        QVERIFY(sentAndReloaded(w, [&] { w.stockList()->cxGrid1DBTableView1DblClick(); }));
        disconnect(c);
        QCOMPARE(shownQuantity, 3);
        QCOMPARE(shownAmount, formatFloat(kParaBicimi, IkiHaneYuvarla(net + vat), QLocale()));
        // Still one line: the quantity changes in place from 3 to 4, both on the server and in
        // w.sepet.
        QCOMPARE(basketLines(12), 1);
        QCOMPARE(
            m_demo.db
                ->value(QStringLiteral("SELECT miktar FROM sepet WHERE carino = %1 AND stokno = 12")
                            .arg(m_session.CARINO()))
                .toDouble(),
            4.0);
        QCOMPARE(w.sepet.FieldByName(QStringLiteral("MIKTAR")).AsFloat(), 4.0);
    }

    void picturesOfTheDialog() {
        TForm1 w;
        w.sbilgi().Kopyala(m_session);
        signIn(w.bagc(), m_session);
        // One item with a picture and one without, each the smallest such stock number.
        const int with =
            m_demo.db->value(QStringLiteral("SELECT MIN(stokno) FROM stok_resimleri")).toInt();
        const int without =
            m_demo.db
                ->value(QStringLiteral("SELECT MIN(stokno) FROM stoklar WHERE stokno NOT IN "
                                       "(SELECT stokno FROM stok_resimleri)"))
                .toInt();
        MessageBox::resetLog();
        Tstokayarinti dialog(nullptr, with);
        // ResimGetir fetches the picture through the opener; the step waits for pictureFetched
        // before the pixmap is read.
        QVERIFY(stepAndWait(w.productOpener(), &ProductOpener::pictureFetched,
                            [&] { w.productOpener()->ResimGetir(with, dialog); }));
        const QPixmap server = dialog.findChild<QLabel*>(QStringLiteral("Image1"))->pixmap();
        QVERIFY(!server.isNull());
        // Showing the dialog also starts asyncResim's own load, which reports true for the item
        // with a picture.
        QSignalSpy loaded(dialog.asyncResim(), &TAsyncResim::loaded);
        dialog.show();
        QVERIFY(loaded.wait(10000));
        QCOMPARE(loaded.first().at(0).toBool(), true);

        Tstokayarinti empty(nullptr, without);
        QVERIFY(stepAndWait(w.productOpener(), &ProductOpener::pictureFetched,
                            [&] { w.productOpener()->ResimGetir(without, empty); }));
        QVERIFY(empty.findChild<QLabel*>(QStringLiteral("Image1"))->pixmap().isNull());
        // Without a picture a quiet frame says so, also once the address gave none.
        QCOMPARE(empty.findChild<QLabel*>(QStringLiteral("Image1"))->text(),
                 QStringLiteral("Bu ürünün resmi yok"));
        // The spy exists before show(), so the load's result is not missed.
        QSignalSpy none(empty.asyncResim(), &TAsyncResim::loaded);
        empty.show();
        QVERIFY(none.wait(10000));
        QCOMPARE(none.first().at(0).toBool(), false);
        QCOMPARE(empty.findChild<QLabel*>(QStringLiteral("Image1"))->text(),
                 QStringLiteral("Bu ürünün resmi yok"));
        // Neither a missing picture nor an empty load shows a message box.
        QCOMPARE(MessageBox::shownCount(), 0);
    }

    void newAndCampaignTabs() {
        TForm1 w;
        w.sbilgi().Kopyala(m_session);
        signIn(w.bagc(), m_session);
        auto* pages = w.findChild<QTabWidget*>(QStringLiteral("sPageControl1"));
        const int fresh =
            m_demo.db->value(QStringLiteral("SELECT COUNT(*) FROM stoklar WHERE yeni = 1")).toInt();
        const int campaign =
            m_demo.db->value(QStringLiteral("SELECT COUNT(*) FROM stoklar WHERE kampanyali = 1"))
                .toInt();
        // Tab 4 holds the new items and tab 5 the campaign items; loadFinished carries true for a
        // failed load.
        QSignalSpy freshLoads(w.newItemsList(), &ProductList::loadFinished);
        QSignalSpy campaignLoads(w.campaignList(), &ProductList::loadFinished);
        // Every showing loads the list again.
        for (int showing = 1; showing <= 2; ++showing) {
            pages->setCurrentIndex(4);
            // cxGrid6 is disabled while its load runs.
            QVERIFY(!w.findChild<QWidget*>(QStringLiteral("cxGrid6"))->isEnabled());
            QVERIFY(freshLoads.wait(20000));
            QCOMPARE(freshLoads.size(), showing);
            // Leaves the tab, so the next setCurrentIndex(4) is a new showing.
            pages->setCurrentIndex(0);
        }
        QCOMPARE(pages->tabText(4), QStringLiteral("%1=Yeni Stoklar").arg(fresh));
        QCOMPARE(w.YENILER.RecordCount(), fresh);
        QVERIFY(w.findChild<QWidget*>(QStringLiteral("cxGrid6"))->isEnabled());
        QVERIFY(w.findChild<QWidget*>(QStringLiteral("gifyeniler"))->isHidden());

        pages->setCurrentIndex(5);
        QVERIFY(campaignLoads.wait(20000));
        // false: the campaign load did not fail.
        QCOMPARE(campaignLoads.last().at(0).toBool(), false);
        QCOMPARE(pages->tabText(5), QStringLiteral("%1=Kampanyalı").arg(campaign));

        // A double-click opens the focused row in the campaign mode.
        QVERIFY(m_demo.db->execute(
            QStringLiteral("DELETE FROM sepet WHERE carino = %1").arg(m_session.CARINO())));
        // The double-click opens the focused row, so row 0 is focused first.
        w.findChild<TcxGridView*>(QStringLiteral("cxGridDBTableViewkampanyali"))->setFocusedRow(0);
        QString caption;
        QMetaObject::Connection c =
            connect(w.productOpener(), &ProductOpener::dialogReady, [&](Tstokayarinti* d) {
                caption = d->label("Label2")->text();
                // The caption is read at once, and the reject is queued so it runs on the shown
                // dialog.
                QTimer::singleShot(0, d, &QDialog::reject);
            });
        QVERIFY(stepAndWait(w.productOpener(), &ProductOpener::dialogReady,
                            [&] { w.campaignList()->DblClick(); }));
        disconnect(c);
        QCOMPARE(caption, QStringLiteral("Kampanyalı Fiyat:"));

        // Server down: the list keeps what it had, the message comes once.
        w.bagc().setParam(QStringLiteral("Port"), QString::number(AppServerProcess::freePort()));
        // Counted from here, the failed reload must report exactly once.
        MessageCounter reported;
        pages->setCurrentIndex(4);
        QVERIFY(freshLoads.wait(20000));
        QCOMPARE(freshLoads.last().at(0).toBool(), true);
        QCOMPARE(reported.count.load(), 1);
        QCOMPARE(reported.last, kBaglantiKurulamiyor);
        // The rows of the earlier load are kept, and the grid is enabled again.
        QCOMPARE(w.YENILER.RecordCount(), fresh);
        QVERIFY(w.findChild<QWidget*>(QStringLiteral("cxGrid6"))->isEnabled());
    }

    // The new and the campaign items on dealers' screens: no code, amount or make cut at
    // either width, and at 1366x768 the prices in sight without a sideways scroll (the
    // description and the model wrap, long captions take two lines).
    void productListsInSight_data() {
        QTest::addColumn<int>("tab");
        QTest::addColumn<QString>("view");
        QTest::addColumn<int>("width");
        // Four rows: each tab at each of the two widths.
        for (const int width : {1366, 1024}) {
            QTest::addRow("new %d", width) << 4 << QStringLiteral("cxGridDBTableView5") << width;
            QTest::addRow("campaign %d", width)
                << 5 << QStringLiteral("cxGridDBTableViewkampanyali") << width;
        }
    }
    void productListsInSight() {
        QFETCH(int, tab);
        QFETCH(QString, view);
        QFETCH(int, width);
        TForm1 w;
        w.sbilgi().Kopyala(m_session);
        signIn(w.bagc(), m_session);
        w.resize(width, 768);
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        QSignalSpy loads(tab == 4 ? w.newItemsList() : w.campaignList(),
                         &ProductList::loadFinished);
        w.findChild<QTabWidget*>(QStringLiteral("sPageControl1"))->setCurrentIndex(tab);
        QVERIFY(loads.wait(20000));
        // Lets pending layout work run after the load, before the columns are sized.
        QTest::qWait(50);
        auto* list = w.findChild<TcxGridView*>(view);
        // Sized as on a screen of that width (the test's own screen is another).
        list->sizeColumnsByWeight(qobject_cast<TcxGrid*>(list->parentWidget())->width(), true,
                                  width);
        // Lets the new widths take effect before the cells are measured.
        QTest::qWait(20);
        const QString cut = firstCutCell(list);
        QVERIFY2(cut.isEmpty(), qPrintable(cut));
        // The codes and the make read whole on every row, on one line.
        const QFontMetrics metrics(list->font());
        // Each code and the make must fit on one line with 8 px to spare, on every row.
        for (const char* field : {"BARKOD", "FINISHKOD", "MARKA"}) {
            const int section = int(list->gridColumns().indexOf(
                list->column(list->objectName() + QLatin1String(field))));
            // Each of the three columns must exist in the view.
            QVERIFY(section >= 0);
            for (int r = 0; r < list->model()->rowCount(); ++r) {
                const QString text = list->model()->index(r, section).data().toString();
                QVERIFY2(metrics.horizontalAdvance(text) + 8 <= list->columnWidth(section),
                         qPrintable(QStringLiteral("%1 %2").arg(QLatin1String(field), text)));
            }
        }
        // At 1024 a sideways scroll is allowed, so only the cut checks apply.
        if (width < 1366)
            return;
        // No horizontal scroll range: every column fits.
        QCOMPARE(list->horizontalScrollBar()->maximum(), 0);
        for (const char* field : {"LISTEFIYAT1", "NETFIYAT", "KDVDAHIL"}) {
            const GridColumn* column = list->column(list->objectName() + QLatin1String(field));
            // A price column this view lacks is skipped.
            if (!column)
                continue;
            const int section = int(list->gridColumns().indexOf(column));
            // Each price column that is present ends inside the viewport.
            QVERIFY2(list->columnViewportPosition(section) + list->columnWidth(section) <=
                         list->viewport()->width(),
                     field);
        }
    }

    void totalsOfTheTickedLines() {
        ClientDataSet lines;
        // A basket data set with only the four fields the totals read.
        for (const char* name : {"SEC", "TUTAR", "INDIRIMTUTAR", "VERGITUTARI"})
            lines.addField(QLatin1String(name), DbxType::Double);
        lines.CreateDataSet();
        for (const QList<double>& row :
             QList<QList<double>>{{1, 100, 10, 16.2}, {1, 50, 5, 8.1}, {0, 1000, 0, 200}}) {
            lines.Append();
            for (int i = 0; i < 4; ++i)
                lines.Fields(i).setValue(row[i]);
            lines.Post();
        }
        QWidget holder;
        const TotalLabels labels = makeTotalLabels(&holder);
        holder.setLayout(labels.layout);
        // The basket is given only this data set and these labels.
        Sepet::Parts parts;
        parts.sepet = &lines;
        parts.totals = labels;
        Sepet basket(parts);
        basket.ToplamlariHesapla();
        QCOMPARE(labels.aratoplaml->text(), QStringLiteral("150,00"));
        QCOMPARE(labels.indiriml->text(), QStringLiteral("15,00"));
        QCOMPARE(labels.nettutarl->text(), QStringLiteral("135,00"));
        QCOMPARE(labels.vergil->text(), QStringLiteral("24,30"));
        QCOMPARE(labels.geneltoplaml->text(), QStringLiteral("159,30"));
        // Totalling walks the data set and leaves it at its end.
        QVERIFY(lines.Eof());
    }

    // A salesperson's typed price and rate reach the basket as typed, not as their two-decimal
    // display. Last, since the workstation goes to the salesperson and back.
    void typedPriceAndRateAreSentAsTheyAre() {
        // Binds the workstation WS-7A12 to SATICI; the command's result must be 0.
        QCOMPARE(m_demo.server->command({QStringLiteral("bind-workstation"),
                                         QStringLiteral("WS-7A12"), QStringLiteral("SATICI")}),
                 0);
        Connection c;
        c.setParam(QStringLiteral("HostName"), QStringLiteral("127.0.0.1"));
        c.setParam(QStringLiteral("Port"), QString::number(m_demo.server->port()));
        c.setCredentials(QStringLiteral("SATICI"), QStringLiteral("1234"));
        c.Open();
        // BuyukGetir gives the session for the workstation, which is checked by its password.
        auto session = TServerMethods1Client(c).BuyukGetir(QStringLiteral("WS-7A12"));
        QVERIFY(session && session->SIFRE() == QLatin1String("1234"));
        // A customer account of that salesperson, for the basket lines to be written under.
        const int account =
            m_demo.db
                ->value(QStringLiteral("SELECT MIN(carino) FROM cariler WHERE saticino = (SELECT "
                                       "saticino FROM kullanicilar WHERE adi = 'SATICI')"))
                .toInt();
        QVERIFY(account > 0);
        // The session's account becomes that customer, so the window works for it.
        session->setCARINO(account);
        TForm1 w;
        w.sbilgi().Kopyala(*session);
        signIn(w.bagc(), *session);
        // Reads what reached the basket as "price/rate" text, joined by the database's ||
        // operator.
        auto sent = [&](int stokno) {
            return m_demo.db
                ->value(QStringLiteral("SELECT fiyat || '/' || ind1 FROM sepet WHERE carino = %1 "
                                       "AND stokno = %2")
                            .arg(account)
                            .arg(stokno))
                .toString();
        };
        // Removes earlier lines for both items, so each opens from its list row.
        QVERIFY(m_demo.db->execute(
            QStringLiteral("DELETE FROM sepet WHERE carino = %1 AND stokno IN (7, 8)")
                .arg(account)));
        // As the list gave them, shown with their own decimals and sent whole.
        ClientDataSet list;
        fillList(list, {{7, 0.1234, 20, 0, {12.345, 0, 0, 0}, QStringLiteral("12.345")},
                        {8, 100, 20, 0, {10, 5, 0, 0}, QStringLiteral("10 + 5")}});
        // OK only if the price shows all four of its decimals as 0,1234; otherwise the dialog is
        // cancelled.
        open(*w.productOpener(), ProductOpener::Source::StockList, list, 7, [](Tstokayarinti& d) {
            return d.box("birimfiyat")->text() == QLatin1String("0,1234");
        });
        QCOMPARE(sent(7), QStringLiteral("0.1234/12.345"));
        // As typed.
        open(*w.productOpener(), ProductOpener::Source::StockList, list, 8, [](Tstokayarinti& d) {
            // selectAll makes the typed text replace the box's value, and the comma is the Turkish
            // decimal sign.
            for (const auto& [name, typed] :
                 {std::pair{"birimfiyat", "0,1234"}, {"edindirim1", "12,345"}}) {
                NumberBox* box = d.box(name);
                box->selectAll();
                QTest::keyClicks(box, QLatin1String(typed));
            }
            return true;
        });
        QCOMPARE(sent(8), QStringLiteral("0.1234/12.345"));
        // The workstation goes back to DEMO.
        QCOMPARE(m_demo.server->command({QStringLiteral("bind-workstation"),
                                         QStringLiteral("WS-7A12"), QStringLiteral("DEMO")}),
                 0);
    }
};

QTEST_MAIN(TestUrun)
#include "tst_urun.moc"
