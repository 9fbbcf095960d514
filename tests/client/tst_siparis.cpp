/*
 * Drives the order panel of the basket tab over TLS against the demo server. It covers the
 * delivery and cargo choices, the checks made on send, the confirmation dialog, failed sends, the
 * Excel export, and a full order from search to stored row. Before each test, init rebuilds a
 * basket of two ticked lines. Each test then builds a Window, which signs in, and waits on
 * OrderPanel signals (choicesLoaded, companiesLoaded, orderSent) through stepAndWait. Confirmation
 * answers the modal TONAYSIP and keeps its texts. MessageBox::setNextAnswer answers the next box,
 * and lastMessage and shownCount check what was said. Results are read back from siparisler and
 * siparis_satirlari in the server's database.
 */
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QtTest>

#include "app/mainwindow.h"
#include "basket/onaysip.h"
#include "basket/sepet.h"
#include "basket/siparispaneli.h"
#include "catalogue/stokayarinti.h"
#include "catalogue/stoklistesi.h"
#include "catalogue/urunacici.h"
#include "common/grid.h"
#include "common/gridexport.h"
#include "common/mesajgoster.h"
#include "common/radiogroup.h"
#include "common/utils.h"
#include "server/calls.h"
#include "support/appserverprocess.h"
#include "support/certificates.h"
#include "support/databasecheck.h"
#include "support/demosession.h"
#include "support/messageboxcloser.h"
#include "support/waiting.h"
#include "support/xlsreadback.h"

using namespace zerda;

namespace {

// The warning the panel shows for the single company of entry TekFirma; several tests compare
// against it.
const QString kDepotWarning =
    QStringLiteral("Ambar teslimatı 2-3 iş günü sürer; ambardan teslim alınız.");

// The entries of the cargo types as the demo has them, in order: 1 "Anlaşmalı Kargo" (three
// companies here), 2 "Alıcı Ödemeli" (two), 3 "Gönderici Ödemeli" (none), 4 "Ambar" (one).
enum CargoType { UcFirma = 0, IkiFirma = 1, FirmaYok = 2, TekFirma = 3 };

// Answers the confirmation window once it is shown and keeps what it said.
struct Confirmation {
    // summary comes from Label2, warning from Label3 and caption from the window title, all
    // captured just before the answer is clicked.
    QString summary, warning, caption;
    // Set only once the dialog has been found, so a test can tell that the confirmation actually
    // appeared.
    bool seen = false;
    // Tests check seen right after the send call returns, so the dialog is answered from the event
    // loop that runs while it is open. A timer started here polls for it every 10 ms. Once found,
    // the timer clicks Button1 for yes or Button2 for no, and deleteLater then stops the polling.
    explicit Confirmation(bool yes) {
        auto* poll = new QTimer;
        QObject::connect(poll, &QTimer::timeout, [this, poll, yes] {
            auto* dialog = qobject_cast<TONAYSIP*>(QApplication::activeModalWidget());
            // Ticks that come before the dialog opens, or while a different modal widget is
            // active, do nothing.
            if (!dialog)
                return;
            seen = true;
            summary = dialog->Label2()->text();
            warning = dialog->Label3()->text();
            caption = dialog->windowTitle();
            dialog
                ->findChild<QPushButton*>(yes ? QStringLiteral("Button1")
                                              : QStringLiteral("Button2"))
                ->click();
            poll->deleteLater();
        });
        poll->start(10);
    }
};

}  // namespace

// The order panel of the basket tab against the reference server, as the dealer DEMO.
class TestSiparis : public QObject {
    Q_OBJECT
    QTemporaryDir m_tls;
    // Declared after m_tls, so it is built after the certificate directory exists and destroyed
    // before it.
    DemoDealer m_demo;
    const TSonucBilgisi& m_session = m_demo.session;

    QString carino() const { return QString::number(m_session.CARINO()); }
    // Counts every order on the server, not only this dealer's; tests compare it before and after
    // a send.
    int orders() {
        return m_demo.db->value(QStringLiteral("SELECT COUNT(*) FROM siparisler")).toInt();
    }
    // Evaluates the given SQL expression on the order with the highest siparisno, which is the one
    // sent last.
    QString lastOrder(const QString& columns) {
        return m_demo.db
            ->value(QStringLiteral("SELECT %1 FROM siparisler WHERE siparisno = "
                                   "(SELECT MAX(siparisno) FROM siparisler)")
                        .arg(columns))
            .toString();
    }
    // Two ticked lines of 2 and 5 pieces.
    void basketOfTwo() {
        // The dealer's basket is emptied first, then stokno 21 (2 × 100) and stokno 22 (5 × 40)
        // are added, both with kdv 20 and both ticked. That makes a net amount of 400.
        QVERIFY(m_demo.db->execute(QStringLiteral("DELETE FROM sepet WHERE carino = ") + carino()));
        QVERIFY(m_demo.db->execute(
            QStringLiteral("INSERT INTO sepet (carino, stokno, miktar, fiyat, kdv, sec, verenid, "
                           "tarih) VALUES (%1, 21, 2, 100, 20, 1, %2, 46000), "
                           "(%1, 22, 5, 40, 20, 1, %2, 46000)")
                .arg(carino())
                .arg(m_session.Sirano())));
    }

    // The widgets are looked up by object name after TForm1 is built; panel is a reference, valid
    // as long as this Window lives.
    struct Window {
        TForm1 w;
        QTabWidget* pages;
        OrderPanel& panel;
        TRadioGroup* teslimbox;
        TRadioGroup* boxkargo;
        QComboBox* kargocombo;
        QLabel* uyarikargo;
        QPlainTextEdit* aciklamagir;
        explicit Window(const TSonucBilgisi& session)
            : pages(w.findChild<QTabWidget*>(QStringLiteral("sPageControl1"))),
              panel(w.orderPanel()),
              teslimbox(w.findChild<TRadioGroup*>(QStringLiteral("teslimbox"))),
              boxkargo(w.findChild<TRadioGroup*>(QStringLiteral("boxkargo"))),
              kargocombo(w.findChild<QComboBox*>(QStringLiteral("kargocombo"))),
              uyarikargo(w.findChild<QLabel*>(QStringLiteral("uyarikargo"))),
              aciklamagir(w.findChild<QPlainTextEdit*>(QStringLiteral("aciklamagir"))) {
            w.sbilgi().Kopyala(session);
            signIn(w.bagc(), session);
        }
        // Shows the basket tab and waits for the choices of the panel, its last step.
        void showBasket() {
            // Switching to tab 0 first makes the move to tab 1 a real change even when tab 1 is
            // already shown, so the panel loads its choices again each time.
            QVERIFY(stepAndWait(&panel, &OrderPanel::choicesLoaded, [this] {
                pages->setCurrentIndex(0);
                pages->setCurrentIndex(1);
            }));
        }
        void chooseCargoType(int entry) {
            // entry is the button's place in boxkargo, 0 to 3, as CargoType numbers them.
            QVERIFY(stepAndWait(&panel, &OrderPanel::companiesLoaded,
                                [this, entry] { boxkargo->button(entry)->click(); }));
        }
        // The combo's items in order; when the list is filled, its first item is the blank " ".
        QStringList companies() const {
            QStringList out;
            for (int i = 0; i < kargocombo->count(); ++i)
                out << kargocombo->itemText(i);
            return out;
        }
        // Only clicks; the checks and the confirmation happen inside this call, but the server's
        // answer may come later.
        void send() { w.findChild<QPushButton*>(QStringLiteral("Button1"))->click(); }
        // Sends and waits for the server's answer and what follows it.
        void sendAndWait() {
            // Waits for orderSent, which comes after the server's answer and the box that reports
            // it.
            QVERIFY(stepAndWait(&panel, &OrderPanel::orderSent, [this] { send(); }));
        }
    };

private Q_SLOTS:
    // Everything here goes over TLS: the typical request through the windows included.
    void initTestCase() {
        QVERIFY(makeCertificate(m_tls, QStringLiteral("server"), QStringLiteral("IP:127.0.0.1")));
        QVERIFY(
            m_demo.start(300, QStringLiteral("DEMO"), tlsOptions(m_tls, QStringLiteral("server"))));
        QLocale::setDefault(QLocale(QStringLiteral("tr_TR")));
        closeMessageBoxesAsTheyOpen(this);
        // Adds a third company with a warning to cargo type 1, which gives entry UcFirma the three
        // companies expected by companiesOfACargoType_data.
        QVERIFY(m_demo.db->execute(
            QStringLiteral("INSERT INTO kargo_firmalari (id, kargocinsi, adi, uyari) "
                           "VALUES (9, 1, 'Yurtiçi Hat', 'Cumartesi dağıtım yapılmaz.')")));
        // Removes these companies so that each cargo type offers exactly the companies the tests
        // expect.
        QVERIFY(m_demo.db->execute(
            QStringLiteral("DELETE FROM kargo_firmalari WHERE id IN (5, 6, 8)")));
        // A debt long overdue, so the confirmation carries the warning.
        QVERIFY(m_demo.db->execute(
            QStringLiteral(
                "INSERT INTO cari_hareketler (carino, tarih, vade, belge_turu, belgeno, borc) "
                "VALUES (%1, 40000, 40000, 'Fatura', 'ESKI', 1000000)")
                .arg(carino())));
    }

    void cleanupTestCase() { m_demo.db.reset(); }

    void init() {
        // Each test starts with no logged boxes, no pending answer and the same two-line basket,
        // whatever the previous test sent or deleted.
        MessageBox::resetLog();
        MessageBox::clearNextAnswer();
        basketOfTwo();
    }

    // A note of a few lines wraps: the confirmation stays within the screen, over its owner.
    void confirmationStaysOnTheScreen() {
        QWidget owner;
        const QRect area = owner.screen()->availableGeometry();
        // The owner fills the available area, so a dialog centred over it would spill off the
        // screen if it grew too tall.
        owner.setGeometry(area);
        owner.show();
        QString note;
        // The phrase is 33 characters long; five copies make 165 and six make 198, so the loop
        // stops at 198 characters.
        while (note.size() < 180)
            note += QStringLiteral("Saat onda kapıdan teslim edilsin ");
        TONAYSIP dialog(QStringLiteral("Kullanıcı: DEMO\r\nTutar    : 9.999.999,99\r\n"
                                       "Açıklama     : ") +
                            note,
                        QStringLiteral("Vadesi geçmiş borcunuz var."), &owner);
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        // The whole frame, title bar included, must lie inside the available area.
        QVERIFY2(area.contains(dialog.frameGeometry()),
                 qPrintable(QStringLiteral("%1,%2 %3x%4 in %5x%6")
                                .arg(dialog.x())
                                .arg(dialog.y())
                                .arg(dialog.width())
                                .arg(dialog.height())
                                .arg(area.width())
                                .arg(area.height())));
        // Taller than three text lines, which shows that the long note wrapped instead of widening
        // the dialog.
        QVERIFY(dialog.Label2()->height() > 3 * dialog.Label2()->fontMetrics().height());
    }

    void choicesAreLoadedWithTheTab() {
        Window win(m_session);
        win.showBasket();
        // Four delivery options; the second, with id 2, is selected when the tab loads.
        QCOMPARE(win.teslimbox->count(), 4);
        QCOMPARE(win.teslimbox->ItemIndex(), 1);
        QCOMPARE(win.teslimbox->itemText(1), QStringLiteral("Müşteri Teslim Alacak"));
        QCOMPARE(win.teslimbox->itemId(1), 2);
        QCOMPARE(win.boxkargo->count(), 4);
        // No cargo type is chosen until the dealer picks one.
        QCOMPARE(win.boxkargo->ItemIndex(), -1);
        QCOMPARE(win.boxkargo->itemText(3), QStringLiteral("Ambar"));
        QCOMPARE(win.kargocombo->count(), 0);  // companies come with a cargo type
    }

    void companiesOfACargoType_data() {
        // entry is the cargo type button, companies is the expected combo list, selected is the
        // expected current index, and warning is the expected warning text.
        QTest::addColumn<int>("entry");
        QTest::addColumn<QStringList>("companies");
        QTest::addColumn<int>("selected");
        QTest::addColumn<QString>("warning");
        QTest::newRow("three") << int(UcFirma)
                               << QStringList{" ", "Kartal Kargo", "Hızlı Lojistik", "Yurtiçi Hat"}
                               << -1 << QString();
        QTest::newRow("two") << int(IkiFirma) << QStringList{" ", "Kartal Kargo", "Marmara Kargo"}
                             << -1 << QString();
        QTest::newRow("none") << int(FirmaYok) << QStringList{" "} << -1 << QString();
        // The only company is selected at once (index 1), and its warning is shown.
        QTest::newRow("one, chosen at once")
            << int(TekFirma) << QStringList{" ", "Anadolu Ambarı"} << 1 << kDepotWarning;
    }
    void companiesOfACargoType() {
        QFETCH(int, entry);
        QFETCH(QStringList, companies);
        QFETCH(int, selected);
        QFETCH(QString, warning);
        Window win(m_session);
        win.showBasket();
        // A warning left from another cargo type goes when a type is chosen.
        win.chooseCargoType(TekFirma);
        QCOMPARE(win.uyarikargo->text(), kDepotWarning);
        // For the TekFirma row the choice first moves to IkiFirma, so that the final click is a
        // change of type rather than a repeat.
        if (entry == TekFirma)
            win.chooseCargoType(IkiFirma);
        win.chooseCargoType(entry);
        QCOMPARE(win.companies(), companies);
        QCOMPARE(win.kargocombo->currentIndex(), selected);
        QCOMPARE(win.uyarikargo->text(), warning);
    }

    void choosingACompanyShowsItsWarning() {
        Window win(m_session);
        win.showBasket();
        win.chooseCargoType(UcFirma);
        win.kargocombo->setFocus();
        for (int i = 0; i < 4; ++i)  // from no entry: the blank one, then the companies
            QTest::keyClick(win.kargocombo, Qt::Key_Down);
        QCOMPARE(win.kargocombo->currentText(), QStringLiteral("Yurtiçi Hat"));
        QCOMPARE(win.uyarikargo->text(), QStringLiteral("Cumartesi dağıtım yapılmaz."));
        // One step up lands on "Hızlı Lojistik", which has no warning, so the label is cleared.
        QTest::keyClick(win.kargocombo, Qt::Key_Up);
        QCOMPARE(win.uyarikargo->text(), QString());
    }

    void sendChecks_data() {
        QTest::addColumn<QString>("state");
        QTest::addColumn<QString>("message");
        QTest::newRow("no line ticked") << "unticked"
                                        << "Gönderilecek Parça Yok ";
        QTest::newRow("empty basket") << "empty"
                                      << "Gönderilecek Parça Yok ";
        QTest::newRow("no delivery option") << "no delivery"
                                            << "Lütfen Teslim Durumu Seçiniz !";
        QTest::newRow("no cargo type") << "no type"
                                       << "Lütfen Kargo Türünü Seçiniz !";
        // The double space is part of the message the panel shows.
        QTest::newRow("a type without companies") << "no company"
                                                  << "Lütfen Kargo  Seçiniz !";
        QTest::newRow("three companies, none chosen") << "none chosen"
                                                      << "Lütfen Kargo  Seçiniz !";
        QTest::newRow("tab shown again after choosing") << "shown again"
                                                        << "Lütfen Kargo Türünü Seçiniz !";
    }
    void sendChecks() {
        QFETCH(QString, state);
        QFETCH(QString, message);
        // All lines unticked; the basket still has two lines.
        if (state == QStringLiteral("unticked"))
            QVERIFY(m_demo.db->execute(QStringLiteral("UPDATE sepet SET sec = 0 WHERE carino = ") +
                                       carino()));
        if (state == QStringLiteral("empty"))
            QVERIFY(
                m_demo.db->execute(QStringLiteral("DELETE FROM sepet WHERE carino = ") + carino()));
        Window win(m_session);
        // The window must be active for the focus check at the end.
        win.w.show();
        QVERIFY(QTest::qWaitForWindowActive(&win.w));
        win.showBasket();
        if (state == QStringLiteral("no delivery"))
            win.teslimbox->setItemIndex(-1);
        if (state == QStringLiteral("no company"))
            win.chooseCargoType(FirmaYok);
        else if (state == QStringLiteral("none chosen"))
            win.chooseCargoType(UcFirma);
        else if (state != QStringLiteral("no type"))
            win.chooseCargoType(TekFirma);
        if (state == QStringLiteral("shown again")) {
            // Showing the tab again clears the chosen cargo type but keeps the company list it had
            // loaded.
            win.showBasket();
            QCOMPARE(win.boxkargo->ItemIndex(), -1);
            QCOMPARE(win.companies(), (QStringList{" ", "Anadolu Ambarı"}));  // kept
        }
        const int before = orders();
        MessageBox::resetLog();
        // Acknowledges the warning box so that send returns.
        MessageBox::setNextAnswer(kSonucTamam);
        win.send();
        QCOMPARE(MessageBox::shownCount(), 1);
        QCOMPARE(MessageBox::lastMessage()->text, message);
        QCOMPARE(MessageBox::lastMessage()->kind, MessageKind::Warning);
        QCOMPARE(orders(), before);
        // For the company messages the panel also puts the focus on the company combo.
        if (message.startsWith(QStringLiteral("Lütfen Kargo  ")))
            QCOMPARE(QApplication::focusWidget(), win.kargocombo);
    }

    void answeringNoSendsNothing() {
        Window win(m_session);
        // Waiting for the overdue warning before sending ensures the confirmation carries it
        // (checked at 615).
        QSignalSpy warning(&win.w.basketTab(), &Sepet::warningShown);
        win.showBasket();
        QVERIFY(!warning.isEmpty() || warning.wait(20000));
        // The first delivery option, which the summary below reads as "Kargo İle Gönderim".
        win.teslimbox->button(0)->click();
        win.chooseCargoType(TekFirma);
        win.aciklamagir->setPlainText(QStringLiteral("Öğleden önce lütfen"));
        const int before = orders();
        Confirmation answer(false);
        // "Gönder" is the default button: Enter on a choice presses it.
        QTest::keyClick(win.teslimbox->button(0), Qt::Key_Return);
        QVERIFY(answer.seen);
        QCOMPARE(answer.caption, QStringLiteral("Sipariş Onay"));
        const QString total = win.w.findChild<QLabel*>(QStringLiteral("geneltoplaml"))->text();
        QCOMPARE(total, QStringLiteral("480,00"));  // 2 × 100 + 5 × 40, and 20 % VAT
        QCOMPARE(answer.summary, QStringLiteral("Kullanıcı    : %1\r\n"
                                                "Cari         : %2\r\n"
                                                "Teslim       : Kargo İle Gönderim\r\n"
                                                "Kargo Türü   : Ambar\r\n"
                                                "Tutar        : 480,00\r\n"
                                                "Kargo Firması: Anadolu Ambarı\r\n"
                                                "Açıklama     : Öğleden önce lütfen")
                                     .arg(m_session.ADI(), m_session.CariAdi()));
        QVERIFY(answer.warning.startsWith(QStringLiteral("Vadesi geçmiş borcunuz var: ")));
        QCOMPARE(orders(), before);
        // Answering No keeps the note and shows no further box.
        QCOMPARE(win.aciklamagir->toPlainText(), QStringLiteral("Öğleden önce lütfen"));
        QCOMPARE(MessageBox::shownCount(), 0);
    }

    void emptyNoteIsSentEmpty() {
        Window win(m_session);
        win.showBasket();
        win.chooseCargoType(IkiFirma);
        win.kargocombo->setCurrentIndex(2);
        // setCurrentIndex does not emit activated, which Qt only sends for user choices, so it is
        // emitted here to run the panel's handler.
        Q_EMIT win.kargocombo->activated(2);
        Confirmation answer(true);
        MessageBox::setNextAnswer(kSonucTamam);
        const int before = orders();
        win.sendAndWait();
        QVERIFY(answer.summary.endsWith(
            QStringLiteral("\r\nKargo Firması: Marmara Kargo\r\nAçıklama     : ")));
        QCOMPARE(orders(), before + 1);
        // teslimid 2 is the default delivery option and kargoid 2 the second cargo type. 4 is the
        // company id stored for this choice, and SQLite's quote() of an empty text gives ''.
        QCOMPARE(lastOrder(QStringLiteral("teslimid || '/' || kargoid || '/' || kargofirmaid || "
                                          "'/' || quote(aciklama)")),
                 QStringLiteral("2/2/4/''"));
    }

    void failedSendKeepsEverything_data() {
        QTest::addColumn<bool>("reachable");
        QTest::newRow("the server answers false") << true;
        QTest::newRow("the server can't be reached") << false;
    }
    void failedSendKeepsEverything() {
        QFETCH(bool, reachable);
        Window win(m_session);
        win.showBasket();
        win.chooseCargoType(TekFirma);
        win.aciklamagir->setPlainText(QStringLiteral("tekrar denenecek"));
        // The lines were unticked elsewhere after this basket was loaded.
        QVERIFY(m_demo.db->execute(QStringLiteral("UPDATE sepet SET sec = 0 WHERE carino = ") +
                                   carino()));
        if (!reachable)
            win.w.bagc().setParam(QStringLiteral("Port"),
                                  QString::number(AppServerProcess::freePort()));
        const int before = orders();
        Confirmation answer(true);
        MessageBox::resetLog();
        if (!reachable)  // the connection message, then the failure
            QTest::ignoreMessage(QtWarningMsg, qPrintable(kBaglantiKurulamiyor));
        win.sendAndWait();
        QVERIFY(answer.seen);
        QCOMPARE(MessageBox::lastMessage()->text, QStringLiteral("Sipariş Göndermede Hata"));
        QCOMPARE(MessageBox::lastMessage()->kind, MessageKind::Error);
        QCOMPARE(MessageBox::shownCount(), 1);
        QCOMPARE(orders(), before);
        QCOMPARE(win.aciklamagir->toPlainText(), QStringLiteral("tekrar denenecek"));
        // After the failure the cargo type, the note and both lines are all still there, so the
        // dealer can send again.
        QCOMPARE(win.boxkargo->ItemIndex(), int(TekFirma));
        QCOMPARE(win.w.sepet.RecordCount(), 2);
    }

    void unreachableServerLeavesTheListsAsTheyWere() {
        Window win(m_session);
        win.showBasket();
        win.chooseCargoType(IkiFirma);
        // The companies of IkiFirma are already loaded; from here on every call fails to connect.
        win.w.bagc().setParam(QStringLiteral("Port"),
                              QString::number(AppServerProcess::freePort()));
        MessageBox::resetLog();
        QTest::ignoreMessage(QtWarningMsg, qPrintable(kBaglantiKurulamiyor));
        // choicesLoaded is still emitted when the reload fails, and the delivery options and the
        // chosen cargo type stay as they were.
        QVERIFY(stepAndWait(&win.panel, &OrderPanel::choicesLoaded,
                            [&] { win.panel.TeslimKargoGetir(); }));
        QCOMPARE(win.teslimbox->count(), 4);
        QCOMPARE(win.boxkargo->ItemIndex(), int(IkiFirma));
        QTest::ignoreMessage(QtWarningMsg, qPrintable(kBaglantiKurulamiyor));
        win.chooseCargoType(TekFirma);
        // Choosing another type without a server keeps the previous type's companies in the combo.
        QCOMPARE(win.companies(), (QStringList{" ", "Kartal Kargo", "Marmara Kargo"}));
    }

    void basketExportsToExcel() {
        Window win(m_session);
        win.showBasket();
        QTemporaryDir dir;
        // Given without an extension; the export writes "sepet.xls".
        setNextSaveFileName(dir.filePath(QStringLiteral("sepet")));
        win.w.findChild<QPushButton*>(QStringLiteral("Button2"))->click();
        const auto rows = readBack(dir.filePath(QStringLiteral("sepet.xls")));
        // A header row plus the two basket lines; the first column is the tick, 1 for a ticked
        // line.
        QCOMPARE(rows.size(), 3);
        QCOMPARE(rows[0][0].text, QStringLiteral("Seç"));
        QCOMPARE(rows[1][0].number, 1.0);
    }

    // A dealer finds a part, puts it into the basket, unticks a line, chooses delivery, cargo
    // type and company, writes a note and sends: the server keeps the order.
    void theTypicalRequest() {
        QVERIFY(m_demo.db->execute(QStringLiteral("DELETE FROM sepet WHERE carino = ") + carino()));
        Window win(m_session);
        win.w.resize(1300, 700);
        // Searches for one code, opens the single hit and answers the quantity dialog with the
        // given pieces. The helper then waits both for the line to be sent and for the basket to
        // reload.
        auto addFromSearch = [&](const QString& code, int pieces) {
            win.w.findChild<QLineEdit*>(QStringLiteral("araedit"))->setText(code);
            QSignalSpy finished(win.w.stockList(), &StockList::searchFinished);
            win.w.stockList()->SpeedButton2Click();
            QVERIFY(finished.wait(20000));
            QCOMPARE(win.w.stok.RecordCount(), 1);
            win.w.findChild<TcxGridView*>(QStringLiteral("cxGrid1DBTableView1"))->setFocusedRow(0);
            // The dialog is filled on the next pass of the event loop, after it has opened; Return
            // in the quantity field confirms it.
            QMetaObject::Connection c = connect(win.w.productOpener(), &ProductOpener::dialogReady,
                                                [pieces](Tstokayarinti* d) {
                                                    QTimer::singleShot(0, d, [d, pieces] {
                                                        d->adet()->setValue(pieces);
                                                        QTest::keyClick(d->adet(), Qt::Key_Return);
                                                    });
                                                });
            // Created before the double-click, so a reload that arrives during the wait on
            // lineSent is still counted.
            QSignalSpy reloaded(&win.w.basketTab(), &Sepet::loaded);
            QVERIFY(stepAndWait(win.w.productOpener(), &ProductOpener::lineSent,
                                [&] { win.w.stockList()->cxGrid1DBTableView1DblClick(); }));
            QVERIFY(anotherOne(reloaded));
            // Disconnected so that the next search's dialog gets only its own quantity.
            disconnect(c);
        };
        // These codes become stokno 12 and 13 in the basket, as the later checks show.
        addFromSearch(QStringLiteral("ZR100012"), 3);
        addFromSearch(QStringLiteral("ZR100013"), 1);
        win.showBasket();
        QCOMPARE(win.pages->tabText(1), QStringLiteral("2=Sepet"));

        // The second line is unticked from the grid's tick column.
        auto* view = win.w.findChild<TcxGridView*>(QStringLiteral("cxGridDBTableView1"));
        const int tick = int(
            view->gridColumns().indexOf(view->column(view->objectName() + QStringLiteral("SEC"))));
        // Row 1 is the second line, stokno 13; after this only stokno 12 is ticked.
        view->setCurrentIndex(view->model()->index(1, tick));
        QVERIFY(stepAndWait(&win.w.basketTab(), &Sepet::selectionSaved,
                            [&] { win.w.basketTab().Deitir1Click(); }));
        ClientDataSet& sepet = win.w.sepet;
        sepet.First();
        QCOMPARE(sepet.FieldByName(QStringLiteral("STOKNO")).AsInteger(), 12);
        const double amount = sepet.FieldByName(QStringLiteral("TUTAR")).AsFloat();
        const double price = sepet.FieldByName(QStringLiteral("BIRIMFIYAT")).AsFloat();
        // Net plus tax of the first line, rounded to two places. It is the only ticked line, so
        // this is the expected grand total.
        const QString total =
            formatFloat(kParaBicimi,
                        IkiHaneYuvarla(sepet.FieldByName(QStringLiteral("NETTUTAR")).AsFloat() +
                                       sepet.FieldByName(QStringLiteral("VERGITUTARI")).AsFloat()),
                        QLocale());
        QCOMPARE(win.w.findChild<QLabel*>(QStringLiteral("geneltoplaml"))->text(), total);

        win.teslimbox->button(0)->click();
        win.chooseCargoType(TekFirma);
        QCOMPARE(win.uyarikargo->text(), kDepotWarning);
        win.aciklamagir->setFocus();
        QTest::keyClicks(win.aciklamagir, QStringLiteral("Saat 10'dan once"));
        // Return in the note field adds a line break rather than sending; the stored note keeps it
        // as "\n".
        QTest::keyClick(win.aciklamagir, Qt::Key_Return);
        win.aciklamagir->insertPlainText(QStringLiteral("teslim, lütfen"));

        const int before = orders();
        Confirmation answer(true);
        MessageBox::setNextAnswer(kSonucTamam);
        QSignalSpy reloaded(&win.w.basketTab(), &Sepet::loaded);
        win.sendAndWait();
        QVERIFY(anotherOne(reloaded));
        QVERIFY(answer.summary.contains(QStringLiteral("\r\nTutar        : ") + total + "\r\n"));
        QCOMPARE(MessageBox::lastMessage()->text, QStringLiteral("Siparişiniz Gönderildi !"));
        QCOMPARE(MessageBox::lastMessage()->kind, MessageKind::Information);

        QCOMPARE(orders(), before + 1);
        // teslimid 1 comes from delivery option 0 and kargoid 4 from the fourth cargo type
        // (Ambar); verenid is the session's Sirano.
        QCOMPARE(lastOrder(QStringLiteral("carino || '/' || teslimid || '/' || kargoid || '/' || "
                                          "kargofirmaid || '/' || verenid || '/' || aciklama")),
                 QStringLiteral("%1/1/4/7/%2/Saat 10'dan once\nteslim, lütfen")
                     .arg(carino())
                     .arg(m_session.Sirano()));
        // Only the ticked line was ordered: 3 pieces of stokno 12, with the quantity stored as a
        // real number and so read back as "3.0".
        QCOMPARE(m_demo.db
                     ->value(QStringLiteral("SELECT group_concat(stokno || 'x' || miktar || '@' || "
                                            "fiyat) FROM siparis_satirlari WHERE siparisno = "
                                            "(SELECT MAX(siparisno) FROM siparisler)"))
                     .toString(),
                 QStringLiteral("12x3.0@%1").arg(price));
        // The line amount shown in the grid equals 3 × the unit price, rounded to two places.
        QCOMPARE(IkiHaneYuvarla(3 * price), amount);
        // The unticked line stays in the basket; the note is cleared.
        QCOMPARE(win.pages->tabText(1), QStringLiteral("1=Sepet"));
        QCOMPARE(m_demo.db
                     ->value(QStringLiteral("SELECT group_concat(stokno) FROM sepet WHERE "
                                            "carino = ") +
                             carino())
                     .toString(),
                 QStringLiteral("13"));
        // After a successful send the note is cleared, and the grand total is 0,00 because the
        // line that remains is unticked.
        QCOMPARE(win.aciklamagir->toPlainText(), QString());
        QCOMPARE(win.w.findChild<QLabel*>(QStringLiteral("geneltoplaml"))->text(),
                 QStringLiteral("0,00"));
        // The server's administrator sees it too.
        QString listing;
        // Runs the server's orders command for the latest order; an exit code of 0 means it
        // succeeded, and its output goes into listing.
        QCOMPARE(m_demo.server->command(
                     {QStringLiteral("orders"), QStringLiteral("--last"), QStringLiteral("1")},
                     &listing),
                 0);
        QVERIFY2(listing.contains(QStringLiteral("Teslim: Kargo İle Gönderim, Kargo: Ambar, "
                                                 "Firma: Anadolu Ambarı\n")),
                 qPrintable(listing));
        QVERIFY(listing.contains(QStringLiteral("  ZR100012 ")));
        QVERIFY(listing.contains(QStringLiteral(": 3 x ")));
        QVERIFY(listing.contains(QStringLiteral("veren=DEMO")));
    }
};

// Creates the application object and runs the private slots in the order they are declared.
QTEST_MAIN(TestSiparis)
#include "tst_siparis.moc"
