#include <QDir>
#include <QFile>
#include <QHeaderView>
#include <QLabel>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPushButton>
#include <QStandardPaths>
#include <QTabWidget>
#include <QUrlQuery>
#include <QtTest>

#include "account/cariekstre.h"
#include "account/evrakayrinti.h"
#include "account/sanalpos.h"
#include "app/mainwindow.h"
#include "common/desktop.h"
#include "common/grid.h"
#include "common/mesajgoster.h"
#include "common/settings.h"
#include "common/trust.h"
#include "common/utils.h"
#include "common/webview.h"
#include "support/certificates.h"
#include "support/connectionmessages.h"
#include "support/demosession.h"
#include "support/messageboxcloser.h"
#include "support/waiting.h"

using namespace zerda;

// The "Cari Ekstre" tab and the documents behind its rows, against the reference server, as the
// dealer DEMO.
class TestEkstre : public QObject {
    Q_OBJECT
    DemoDealer m_demo;
    const TSonucBilgisi& m_session = m_demo.session;
    QTemporaryDir m_certificate;

    // A page of the demo server over HTTPS, as the program's browser would get it: its status
    // and body.
    std::pair<int, QString> page(const QUrl& address) {
        applyConfiguredTrust();
        QNetworkAccessManager network;
        QUrl url = address;
        url.setScheme(QStringLiteral("https"));
        url.setHost(QStringLiteral("127.0.0.1"));
        url.setPort(m_demo.server->port());
        QNetworkReply* reply = network.get(QNetworkRequest(url));
        QSignalSpy finished(reply, &QNetworkReply::finished);
        if (!reply->isFinished() && !finished.wait(20000))
            return {0, QString()};
        const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        const QString body = QString::fromUtf8(reply->readAll());
        reply->deleteLater();
        return {status, body};
    }

    int number(const QString& sql) const { return m_demo.db->value(sql).toInt(); }

    struct Window {
        TForm1 w;
        QTabWidget* pages;
        explicit Window(const TSonucBilgisi& session)
            : pages(w.findChild<QTabWidget*>(QStringLiteral("sPageControl1"))) {
            w.sbilgi().Kopyala(session);
            signIn(w.bagc(), session);
        }
        bool showStatement() {
            QSignalSpy done(w.statementTab(), &StatementTab::loadFinished);
            pages->setCurrentWidget(pages->findChild<QWidget*>(QStringLiteral("sccariekstre")));
            return done.wait(20000) && !done.first().at(0).toBool();
        }
        // Focuses the first statement row of the kind.
        bool focusFirst(const QString& type) {
            ClientDataSet& e = w.EKSTRE;
            for (int row = 0; row < e.RecordCount(); ++row)
                if (e.cell(row, e.FieldIndex(QStringLiteral("TURADI"))).toString() == type) {
                    w.findChild<TcxGridView*>(QStringLiteral("cxGridDBTableView4"))
                        ->setFocusedRow(row);
                    return true;
                }
            return false;
        }
    };

private Q_SLOTS:
    void initTestCase() {
        QStandardPaths::setTestModeEnabled(true);  // the documents folder is the test's own
        // Everything over TLS, as a dealer's program reaches the distributor.
        QVERIFY(makeCertificate(m_certificate, QStringLiteral("sunucu"),
                                QStringLiteral("IP:127.0.0.1")));
        QVERIFY(m_demo.start(300, QStringLiteral("DEMO"),
                             tlsOptions(m_certificate, QStringLiteral("sunucu"))));
        QLocale::setDefault(QLocale(QStringLiteral("tr_TR")));
        closeMessageBoxesAsTheyOpen(this);
    }
    void cleanupTestCase() { m_demo.db.reset(); }
    void init() { MessageBox::resetLog(); }
    void cleanup() { setModalHandler({}); }

    // The running balance is kept in cents; the flag says debit, credit or settled, and a
    // floating-point residue is no balance.
    void runningBalance() {
        ClientDataSet e;
        for (const char* name : {"BORC", "ALACAK", "BAKIYE"})
            e.addField(QLatin1String(name), DbxType::Double);
        e.addField(QStringLiteral("D"), DbxType::WideString);
        e.CreateDataSet();
        for (const auto& [borc, alacak] :
             {std::pair{100.0, 0.0}, {0.0, 100.0}, {0.0, 50.0}, {50.1, 0.0}, {0.0, 0.1}}) {
            e.Append();
            e.FieldByName(QStringLiteral("BORC")).setValue(borc);
            e.FieldByName(QStringLiteral("ALACAK")).setValue(alacak);
            e.Post();
        }
        StatementTab::BakiyeHesapla(e);
        QStringList flags;
        QList<double> balances;
        for (int row = 0; row < e.RecordCount(); ++row) {
            balances << e.cell(row, e.FieldIndex(QStringLiteral("BAKIYE"))).toDouble();
            flags << e.cell(row, e.FieldIndex(QStringLiteral("D"))).toString();
        }
        // 50.1 - 50 - 0.1 leaves a residue in floating point, but nothing in cents.
        QCOMPARE(flags, (QStringList{"B", " ", "A", "B", " "}));
        QCOMPARE(balances, (QList<double>{100, 0, -50, 0.1, 0}));
        QCOMPARE(e.RecNo(), 0);
    }

    void documentKind_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("kind");
        QTest::newRow("Tahsilat") << "Tahsilat" << 1;
        QTest::newRow("Tediye") << "Tediye" << 1;
        QTest::newRow("ends in Fatura") << "Satış Fatura" << 2;
        QTest::newRow("Fatura inside") << "İadeFaturası" << 2;
        QTest::newRow("lower case") << "tahsilat" << 0;
        QTest::newRow("trailing blank") << "Tediye " << 0;
        QTest::newRow("fatura lower") << "satış faturası" << 0;
        QTest::newRow("other") << "Devir" << 0;
    }
    void documentKind() {
        QFETCH(QString, name);
        QFETCH(int, kind);
        QCOMPARE(StatementTab::EvrakTuru(name), kind);
    }

    // The statement as the server keeps it, with the balance after the last row; an account
    // without movements shows an empty list and no message.
    void tabShowsTheStatement() {
        {
            Window win(m_session);
            QVERIFY(win.showStatement());
            ClientDataSet& e = win.w.EKSTRE;
            QCOMPARE(e.RecordCount(),
                     number(QStringLiteral("SELECT COUNT(*) FROM cari_hareketler WHERE "
                                           "carino = %1")
                                .arg(m_session.CARINO())));
            const double last =
                e.cell(e.RecordCount() - 1, e.FieldIndex(QStringLiteral("BAKIYE"))).toDouble();
            const double expected =
                m_demo.db
                    ->value(QStringLiteral("SELECT SUM(borc) - SUM(alacak) FROM cari_hareketler "
                                           "WHERE carino = %1")
                                .arg(m_session.CARINO()))
                    .toDouble();
            QCOMPARE(qRound64(last * 100), qRound64(expected * 100));
            QCOMPARE(MessageBox::shownCount(), 0);
        }
        const QString move =
            QStringLiteral("UPDATE cari_hareketler SET carino = -carino WHERE carino = %1");
        QVERIFY(m_demo.db->execute(move.arg(m_session.CARINO())));
        Window win(m_session);
        const bool shown = win.showStatement();
        QVERIFY(m_demo.db->execute(move.arg(-m_session.CARINO())));
        QVERIFY(shown);
        QCOMPARE(win.w.EKSTRE.RecordCount(), 0);
        QCOMPARE(MessageBox::shownCount(), 0);
    }

    // An invoice row opens the invoice with its lines, header and the server's totals.
    void invoiceOpensFromItsRow() {
        Window win(m_session);
        QVERIFY(win.showStatement());
        QVERIFY(win.focusFirst(QStringLiteral("Satış Faturası")));
        int lines = -1;
        QString total, number, discountHeader, date;
        bool amountsInSight = true;
        setModalHandler([&](QDialog* d) {
            auto* f = qobject_cast<Tayrinti_fatura*>(d);
            if (!f)
                return 0;
            settled(f);
            lines = f->fatura.RecordCount();
            total = f->findChild<QLabel*>(QStringLiteral("geneltoplaml"))->text();
            number = f->findChild<QLabel*>(QStringLiteral("_evrakno"))->text();
            date = f->findChild<QLabel*>(QStringLiteral("_tarih"))->text();
            TcxGridView* v = f->grid()->view();
            discountHeader =
                v->column(v->objectName() + QStringLiteral("STOKHAR_INDIRIM1"))->caption;
            // As wide as a 1366-pixel screen gives it: the amounts at the end are in sight.
            f->show();
            if (QTest::qWaitForWindowExposed(f)) {
                // The test's own screen is narrower than a dealer's: the grid is given the width
                // it has on a 1366-pixel screen.
                f->grid()->resize(1246, f->grid()->height());
                f->EnIyile();
                for (const char* field : {"STOKHAR_TOPLAMINDIRIM", "STOKHAR_NETTLTUTAR"}) {
                    const int section = int(v->gridColumns().indexOf(
                        v->column(v->objectName() + QLatin1String(field))));
                    amountsInSight = amountsInSight &&
                                     v->columnViewportPosition(section) + v->columnWidth(section) <=
                                         v->viewport()->width();
                }
            }
            return 0;
        });
        win.w.statementTab()->H1Click();
        const int row =
            win.w.findChild<TcxGridView*>(QStringLiteral("cxGridDBTableView4"))->focusedRow();
        ClientDataSet& e = win.w.EKSTRE;
        const int idno = e.cell(row, e.FieldIndex(QStringLiteral("IDNO"))).toInt();
        QCOMPARE(lines, this->number(QStringLiteral("SELECT COUNT(*) FROM fatura_satirlari "
                                                    "WHERE fatura_idno = %1")
                                         .arg(idno)));
        QCOMPARE(number, e.cell(row, e.FieldIndex(QStringLiteral("EVRAK"))).toString());
        QCOMPARE(total, formatFloat(kParaBicimi,
                                    e.cell(row, e.FieldIndex(QStringLiteral("BORC"))).toDouble(),
                                    QLocale()));
        QCOMPARE(discountHeader, QStringLiteral("%İnd1 "));
        QVERIFY(amountsInSight);
        QCOMPARE(date, e.displayText(row, e.FieldIndex(QStringLiteral("TARIH"))));
    }

    // A collection row opens the collection; "PDF Al" only for a card-payment receipt, which it
    // saves as "sanalposodeme<number>.pdf" in the documents folder, an older one replaced, and
    // opens with the desktop. A receipt the server refuses leaves no file, the older one gone too,
    // opens nothing and says nothing.
    void collectionShowsPdfOnlyWithAReceipt_data() {
        QTest::addColumn<bool>("receipt");
        QTest::addColumn<bool>("refused");
        QTest::newRow("none") << false << false;
        QTest::newRow("a receipt") << true << false;
        QTest::newRow("a receipt refused") << true << true;
    }
    void collectionShowsPdfOnlyWithAReceipt() {
        QFETCH(bool, receipt);
        QFETCH(bool, refused);
        Window win(m_session);
        QVERIFY(win.showStatement());
        QVERIFY(win.focusFirst(QStringLiteral("Tahsilat")));
        ClientDataSet& e = win.w.EKSTRE;
        const int row =
            win.w.findChild<TcxGridView*>(QStringLiteral("cxGridDBTableView4"))->focusedRow();
        const int idno = e.cell(row, e.FieldIndex(QStringLiteral("IDNO"))).toInt();
        QVERIFY(m_demo.db->execute(
            QStringLiteral("DELETE FROM sanalpos_makbuzlari WHERE tahsilat_idno = %1").arg(idno)));
        if (receipt)
            QVERIFY(m_demo.db->execute(QStringLiteral("INSERT INTO sanalpos_makbuzlari (sirano, "
                                                      "tahsilat_idno) VALUES (900, %1)")
                                           .arg(idno)));
        bool pdf = !receipt;
        int rows = -1;
        QString path;
        setModalHandler([&](QDialog* d) {
            auto* t = qobject_cast<Tayrinti_tahsilat*>(d);
            if (!t)
                return 0;
            settled(t);
            rows = t->TAH.RecordCount();
            pdf = t->findChild<QPushButton*>(QStringLiteral("belgeyaz"))->isVisibleTo(t);
            if (pdf) {
                // A number of no receipt of this account's.
                if (refused)
                    t->sirano = 987654;
                path = t->receiptPath();
                QDir().mkpath(QFileInfo(path).absolutePath());
                QFile old(path);
                old.open(QIODevice::WriteOnly);
                old.write("eski");
                old.close();
                stepAndWait(t, &Tayrinti_tahsilat::receiptSaved, [t] { t->belgeyazClick(); });
            }
            return 0;
        });
        QList<QUrl> opened;
        setUrlOpener([&](const QUrl& url) {
            opened << url;
            return true;
        });
        MessageBox::resetLog();
        MessageCounter connectionMessages;
        win.w.statementTab()->H1Click();
        setUrlOpener({});
        QCOMPARE(rows, 1);
        QCOMPARE(pdf, receipt);
        QCOMPARE(MessageBox::shownCount() + connectionMessages.count, 0);
        if (refused) {
            QVERIFY(!QFile::exists(path));
            QVERIFY(QFileInfo(path).fileName().startsWith(QStringLiteral("sanalposodeme987654")));
            QVERIFY(opened.isEmpty());
        } else if (receipt) {
            QCOMPARE(QFileInfo(path).fileName(), QStringLiteral("sanalposodeme900.pdf"));
            QFile saved(path);
            QVERIFY(saved.open(QIODevice::ReadOnly));
            QVERIFY(saved.readAll().startsWith("%PDF-"));
            QCOMPARE(opened, QList<QUrl>{QUrl::fromLocalFile(path)});
        }
    }

    // Each value of the payment page's address is encoded on its own: the page receives a firm
    // named with "&" and "#" whole, and the balance as given.
    void paymentAddressArrivesWhole() {
        const QString firm = QStringLiteral("Yılmaz & Oğulları #2");
        const QUrl url =
            PaymentTab::paymentAddress(QStringLiteral("https://b2b.example/"), 7, firm,
                                       QStringLiteral("1.234,56"), QStringLiteral("a1&b"));
        const QUrlQuery query(url);
        QCOMPARE(url.path(), QStringLiteral("/lalekart.html"));
        QCOMPARE(query.queryItemValue(QStringLiteral("carino")), QStringLiteral("7"));
        QCOMPARE(query.queryItemValue(QStringLiteral("sube")), QStringLiteral("MERKEZ"));
        QCOMPARE(query.queryItemValue(QStringLiteral("firmasi"), QUrl::FullyDecoded), firm);
        QCOMPARE(query.queryItemValue(QStringLiteral("bakiye"), QUrl::FullyDecoded),
                 QStringLiteral("1.234,56"));
        QCOMPARE(query.queryItemValue(QStringLiteral("link"), QUrl::FullyDecoded),
                 QStringLiteral("a1&b"));
    }

    // The tab opens the page for the balance in the tab's browser, or in Chrome where that can't
    // run; without a balance it goes back to the stock list, without an encrypted address or a
    // browser it says the system is not safe for payments.
    void paymentTab_data() {
        QTest::addColumn<bool>("reachable");
        QTest::addColumn<QString>("webBase");
        QTest::addColumn<bool>("chrome");
        QTest::addColumn<QString>("message");
        QTest::addColumn<bool>("started");
        const QString unsafe = QStringLiteral(
            "Sisteminiz Güvenli Değil\r\nÖdeme Alamıyoruz "
            "!\r\nLütfen Windows'u güncelleyiniz");
        QTest::newRow("no balance")
            << false << "https://127.0.0.1:1/" << true
            << "Bağlantı Hatası \r\nLütfen Sonra Tekrar Deneyiniz !" << false;
        QTest::newRow("not encrypted") << true << "http://127.0.0.1:1/" << true << unsafe << false;
        QTest::newRow("Chrome") << true << "https://127.0.0.1:1/" << true << QString() << true;
        QTest::newRow("no Chrome") << true << "https://127.0.0.1:1/" << false << unsafe << false;
    }
    void paymentTab() {
        QFETCH(bool, reachable);
        QFETCH(QString, webBase);
        QFETCH(bool, chrome);
        QFETCH(QString, message);
        QFETCH(bool, started);
        Settings::override(Setting::WebSecureBase, webBase);
        Settings::override(Setting::WebBase, QStringLiteral("https://127.0.0.1:1/"));
        Settings::override(Setting::EmbeddedBrowser, QStringLiteral("0"));
        setFileExistsCheck([chrome](const QString& path) {
            return chrome && path.contains(QStringLiteral("chrom"));
        });
        QStringList arguments;
        setProgramStarter([&](const QString&, const QStringList& args) {
            arguments = args;
            return true;
        });
        Window win(m_session);
        if (!reachable)
            win.w.bagc().setParam(QStringLiteral("Port"),
                                  QString::number(AppServerProcess::freePort()));
        MessageBox::setNextAnswer(kSonucTamam);
        QSignalSpy loaded(win.w.findChild<PaymentTab*>(), &PaymentTab::loaded);
        win.pages->setCurrentWidget(win.pages->findChild<QWidget*>(QStringLiteral("ss")));
        // The tab shows at once, saying the page is coming; the balance and the link come on a
        // worker.
        QCOMPARE(MessageBox::shownCount(), 0);
        auto* panel = win.w.findChild<WebPanel*>(QStringLiteral("sitem"));
        QVERIFY(!panel->isHidden());
        QCOMPARE(panel->loadingText(), QStringLiteral("Ödeme sayfası açılıyor…"));
        QVERIFY(loaded.wait(30000));
        QVERIFY(panel->isHidden());  // the page was not embedded here
        setFileExistsCheck({});
        setProgramStarter({});
        Settings::override(Setting::EmbeddedBrowser, QString());
        Settings::override(Setting::WebSecureBase, QString());
        QCOMPARE(MessageBox::shownCount(), message.isEmpty() ? 0 : 1);
        if (!message.isEmpty())
            QCOMPARE(MessageBox::lastMessage()->text, message);
        QCOMPARE(!arguments.isEmpty(), started);
        if (started) {
            // The page the browser is given opens once, with the account's own firm.
            const QUrl url(arguments.value(0));
            const QUrlQuery query{url};
            QCOMPARE(query.queryItemValue(QStringLiteral("firmasi"), QUrl::FullyDecoded),
                     m_session.CariAdi());
            const auto [status, body] = page(url);
            QCOMPARE(status, 200);
            QVERIFY(body.contains(m_session.CariAdi().toHtmlEscaped()));
            QCOMPARE(page(url).first, 403);
        }
        QCOMPARE(win.pages->currentIndex() == 0, !reachable);
        MessageBox::clearNextAnswer();
    }
};

QTEST_MAIN(TestEkstre)
#include "tst_ekstre.moc"
