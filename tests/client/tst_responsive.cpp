#include <QElapsedTimer>
#include <QTabWidget>
#include <QTcpServer>
#include <QThreadPool>
#include <QTimer>
#include <QtTest>

#include "account/bakiyesiparisler.h"
#include "account/cariekstre.h"
#include "account/oncekisiparisler.h"
#include "account/sanalpos.h"
#include "app/mainwindow.h"
#include "basket/sepet.h"
#include "basket/siparispaneli.h"
#include "catalogue/stokayarinti.h"
#include "catalogue/stoklistesi.h"
#include "catalogue/urunacici.h"
#include "common/asynctask.h"
#include "common/beklesin.h"
#include "common/desktop.h"
#include "common/settings.h"
#include "support/appserverprocess.h"
#include "support/connectionmessages.h"
#include "support/messageboxcloser.h"
#include "support/timing.h"
#include "support/waiting.h"

using namespace zerda;

namespace {

// The longest time the event loop went without running: a timer that should fire every 5 ms
// notes the largest gap between two of its runs.
class StallMeter : public QObject {
public:
    StallMeter() {
        m_timer.setTimerType(Qt::PreciseTimer);
        connect(&m_timer, &QTimer::timeout, this,
                [this] { m_longest = std::max(m_longest, m_since.restart()); });
        m_since.start();
        m_timer.start(5);
    }
    qint64 longest() const { return m_longest; }

private:
    QTimer m_timer;
    QElapsedTimer m_since;
    qint64 m_longest = 0;
};

}  // namespace

// No window waits on the network: against a server that takes connections and never answers, and
// against one that is not there, every window's call leaves the event loop running, and each is
// told once when it is given up.
class TestResponsive : public QObject {
    Q_OBJECT

    QTcpServer m_hung;

    void pointAt(TForm1& w, int port) {
        TSonucBilgisi& s = w.sbilgi();
        s.setCARINO(1);
        s.setMusteriTipi(3);
        s.setADI(QStringLiteral("DEMO"));
        s.setCariAdi(QStringLiteral("DEMO TİCARET"));
        Connection& c = w.bagc();
        c.setParam(QStringLiteral("HostName"), QStringLiteral("127.0.0.1"));
        c.setParam(QStringLiteral("Port"), QString::number(port));
        c.setCredentials(QStringLiteral("DEMO"), QStringLiteral("1234"));
    }

private Q_SLOTS:
    void initTestCase() {
        QVERIFY(m_hung.listen(QHostAddress::LocalHost));
        // A short budget keeps the test short; the windows' waiting does not depend on it.
        Settings::override(Setting::ConnectBudgetMs, QStringLiteral("1500"));
        closeMessageBoxesAsTheyOpen(this);
        setErrorReporter([](const QString&) {});
    }

    void cleanupTestCase() {
        // Work given up by its windows ends within the budget too.
        QVERIFY(runnerPool().waitForDone(10000));
        Settings::override(Setting::ConnectBudgetMs, QString());
    }

    void windowsStayResponsive_data() {
        QTest::addColumn<bool>("hung");
        QTest::newRow("a server that never answers") << true;
        QTest::newRow("a server that is not there") << false;
    }
    void windowsStayResponsive() {
        QFETCH(bool, hung);
        TForm1 w;
        w.resize(1366, 768);
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        pointAt(w, hung ? m_hung.serverPort() : AppServerProcess::freePort());
        auto* pages = w.findChild<QTabWidget*>(QStringLiteral("sPageControl1"));
        auto tab = [&](const char* name) {
            pages->setCurrentWidget(pages->findChild<QWidget*>(QLatin1String(name)));
        };
        setModalHandler([](QDialog*) { return int(QDialog::Rejected); });
        MessageCounter told;

        StallMeter meter;
        QVERIFY(stepAndWait(&w, &TForm1::startupFinished, [&] { w.runStartup(); }));
        QVERIFY(stepAndWait(&w.basketTab(), &Sepet::loaded, [&] { tab("ssepet"); }));
        OrderPanel& panel = w.orderPanel();
        QVERIFY(stepAndWait(&panel, &OrderPanel::companiesLoaded, [&] { panel.KargolarGetir(1); }));
        QVERIFY(stepAndWait(&panel, &OrderPanel::orderSent, [&] { panel.SiparisGonder(1, 1, 1); }));
        QVERIFY(stepAndWait(&w.basketTab(), &Sepet::selectionSaved, [&] {
            w.basketTab().SecimGuncelle({1, 2}, 1);
        }));
        {
            Tstokayarinti dialog(&w, 7);
            QVERIFY(stepAndWait(w.productOpener(), &ProductOpener::pictureFetched,
                                [&] { w.productOpener()->ResimGetir(7, dialog); }));
        }
        ClientDataSet item;
        for (const char* field : {"STOK_STOKNO", "KDV", "K"})
            item.addField(QLatin1String(field), DbxType::Double);
        for (const char* field : {"BARKOD", "ADI"})
            item.addField(QLatin1String(field), DbxType::WideString);
        item.CreateDataSet();
        item.Append();
        item.FieldByName(QStringLiteral("STOK_STOKNO")).setValue(7);
        item.Post();
        QSignalSpy reloaded(&w.basketTab(), &Sepet::loaded);
        QVERIFY(stepAndWait(w.productOpener(), &ProductOpener::lineSent,
                            [&] { w.productOpener()->SepeteEkle(item, 2, 10, 0, 0, 0, 0); }));
        QVERIFY(anotherOne(reloaded));  // the basket is asked for again after a line
        QVERIFY(stepAndWait(w.stockList(), &StockList::searchFinished, [&] {
            w.findChild<QLineEdit*>(QStringLiteral("araedit"))->setText(QStringLiteral("FREN"));
            w.stockList()->SpeedButton2Click();
        }));
        QVERIFY(stepAndWait(w.earlierOrders(), &OncekiSiparisler::loadFinished,
                            [&] { tab("sonceki"); }));
        QVERIFY(stepAndWait(w.statementTab(), &StatementTab::loadFinished,
                            [&] { tab("sccariekstre"); }));
        QVERIFY(stepAndWait(w.paymentTab(), &PaymentTab::loaded, [&] { tab("ss"); }));
        tab("sTabbakiyeler");
        QVERIFY(w.balancesWindow());
        QVERIFY(stepAndWait(w.balancesWindow(), &Tbakiyesiparisler::loaded, [] {}));
        const qint64 longest = meter.longest();
        qInfo("longest stall of the event loop: %lld ms", longest);

        QVERIFY2(longest < timeLimit(100),
                 qPrintable(QStringLiteral("the event loop stood still for %1 ms").arg(longest)));
        // Each of the 12 calls that could not be made was told once (the payment tab has words of
        // its own, the overdue warning none).
        QCOMPARE(told.count.load(), 12);
        QCOMPARE(told.last, kBaglantiKurulamiyor);
    }
};

QTEST_MAIN(TestResponsive)
#include "tst_responsive.moc"
