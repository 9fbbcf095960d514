/*
 * Runs the main window: the constructor lays out the tabs and hands each area's controller its
 * widgets, the one main Connection m_bagc and the session record m_sbilgi, which all of them
 * share. FormCreate fills the session with the machine's identity and the connection with its host
 * and port; loginAndStart then needs a successful login before the window is shown and the startup
 * sequence fills the tab counters and may show the opening adverts. Changing the dealer refreshes
 * the header, counters and basket and empties the stock list. The balances tab holds a balances
 * window only while it is the current tab.
 */
#include "app/mainwindow.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QResizeEvent>
#include <QScreen>
#include <QToolButton>
#include <QVBoxLayout>
#include <functional>
#include <vector>

#include "account/bakiyesiparisler.h"
#include "account/cariekstre.h"
#include "account/oncekisiparisler.h"
#include "account/sanalpos.h"
#include "app/accountchoice.h"
#include "app/startup.h"
#include "app/tabpainter.h"
#include "basket/sepet.h"
#include "basket/siparispaneli.h"
#include "catalogue/stoklistesi.h"
#include "catalogue/urunacici.h"
#include "catalogue/urunlistesi.h"
#include "common/beklesin.h"
#include "common/controls.h"
#include "common/counters.h"
#include "common/customerrules.h"
#include "common/desktop.h"
#include "common/grid.h"
#include "common/mesajgoster.h"
#include "common/resources.h"
#include "common/settings.h"
#include "common/utils.h"
#include "messages/mailform.h"
#include "news/acilisreklam.h"
#include "news/bantlar.h"
#include "news/duyurular.h"
#include "sales/raporform.h"
#include "server/calls.h"
#include "server/proxim.h"
#include "session/girisformu.h"
#include "session/identity.h"
#include "session/kullanicikayit.h"

namespace zerda {

TForm1::TForm1(QWidget* parent) : QMainWindow(parent), m_bagc(std::make_unique<Connection>()) {
    setObjectName(QStringLiteral("Form1"));
    setFont(programFont(13, true));
    resize(1350, 652);
    m_ui.setupUi(this, {&stok, &sepet, &ONCEKILER, &EKSTRE, &YENILER, &kampstok});
    m_bantlar = new Banners(this, m_ui.RxGIFAnimator1, m_ui.RxGIFAnimator2);
    m_ui.central->addWidget(m_bantlar->Panel5());
    wireMenus();
    buildBasket();
    buildCatalogue();
    buildOrders();
    buildNews();
    // FormCreate runs after the builders; it writes into the session the controllers already point
    // at and focuses the search edit.
    FormCreate();
}

TForm1::~TForm1() = default;

void TForm1::wireMenus() {
    connect(m_ui.M1, &QAction::triggered, this, &TForm1::M1Click);
    connect(m_ui.N4, &QAction::triggered, this, &TForm1::N4Click);
    connect(m_ui.WebSitesi1, &QAction::triggered, this, &TForm1::WebSitesi1Click);
    connect(m_ui.G1, &QAction::triggered, this, &TForm1::G1Click);
    connect(m_ui.R1, &QAction::triggered, this, &TForm1::R1Click);
    connect(m_ui.musteritus, &QPushButton::clicked, this, &TForm1::CariDegistir);
}

void TForm1::buildBasket() {
    Sepet::Parts basket;
    basket.sepet = &sepet;
    basket.bagc = m_bagc.get();
    basket.sbilgi = &m_sbilgi;
    basket.setCaption = [this](const QString& caption) { setCounterCaption(m_ui.ssepet, caption); };
    basket.totals = m_ui.orderPanel->totals();
    basket.pages = m_ui.sPageControl1;
    basket.tab = m_ui.ssepet;
    basket.grid = m_ui.cxGrid2;
    basket.lbluyarbakiye = m_ui.lbluyarbakiye;
    basket.araedit = m_ui.araedit;
    basket.teslimKargoGetir = [this] { m_ui.orderPanel->TeslimKargoGetir(); };
    m_sepet = std::make_unique<Sepet>(std::move(basket));
    OrderPanel::Parts order;
    order.sepet = &sepet;
    order.bagc = m_bagc.get();
    order.sbilgi = &m_sbilgi;
    order.lbluyarbakiye = m_ui.lbluyarbakiye;
    order.grid = m_ui.cxGrid2->view();
    // The order panel reaches the basket only through this callback, which reads m_sepet when it
    // runs.
    order.sepetGetir = [this] { m_sepet->SepetGetir(); };
    m_ui.orderPanel->setParts(std::move(order));
    connect(m_ui.orderPanel, &OrderPanel::orderSent, this, [this](bool ok) {
        if (ok)
            refreshBalanceCount();  // the new order's lines are open balances now
    });
    Sepet* lines = m_sepet.get();
    connect(m_ui.Button4, &QPushButton::clicked, lines, &Sepet::Button4Click);
    connect(m_ui.Button5, &QPushButton::clicked, lines, &Sepet::Button5Click);
    connect(m_ui.Deitir1, &QAction::triggered, lines, &Sepet::Deitir1Click);
    connect(m_ui.SatrSil1, &QAction::triggered, lines, &Sepet::SatrSil1Click);
    connect(m_ui.HepsiniSil1, &QAction::triggered, lines, &Sepet::HepsiniSil1Click);

    ProductOpener::Parts opener;
    opener.owner = this;
    opener.bagc = m_bagc.get();
    opener.sbilgi = &m_sbilgi;
    opener.sepet = &sepet;
    // The opener's continuation is passed on to the basket's load.
    opener.loadBasket = [this](std::function<void(bool)> then) {
        m_sepet->SepetGetir(std::move(then));
    };
    m_urunAcici = new ProductOpener(opener, this);
    // After the opener changes the basket, the basket tab reloads; a basket line asked to open
    // goes back to the opener.
    connect(m_urunAcici, &ProductOpener::basketChanged, lines, [lines] { lines->SepetGetir(); });
    connect(lines, &Sepet::lineOpenRequested, m_urunAcici, &ProductOpener::SepetSatiriAc);
}

void TForm1::buildCatalogue() {
    StockList::Parts parts;
    parts.window = this;
    parts.araedit = m_ui.araedit;
    parts.ara = m_ui.SpeedButton2;
    parts.temizle = m_ui.SpeedButton1;
    parts.gifstokara = m_ui.gifstokara;
    parts.pages = m_ui.sPageControl1;
    parts.tab = m_ui.sstoklistesi;
    parts.grid = m_ui.cxGrid1;
    parts.stok = &stok;
    parts.bagc = m_bagc.get();
    parts.sbilgi = &m_sbilgi;
    parts.setCaption = [this](const QString& caption) {
        setCounterCaption(m_ui.sstoklistesi, caption);
    };
    m_stokListesi = new StockList(std::move(parts), this);
    connect(m_ui.S2, &QAction::triggered, m_stokListesi, &StockList::cxGrid1DBTableView1DblClick);
    connect(m_stokListesi, &StockList::productRequested, this, [this](int stokno) {
        m_urunAcici->openProduct(ProductOpener::Source::StockList, stok, stokno);
    });

    // Both product tabs are made alike; each opens products from its own data set and with its own
    // source value.
    auto productList = [this](ProductList::Kind kind, QWidget* tab, TcxGrid* grid, QWidget* gif,
                              ClientDataSet* list, ProductOpener::Source mode) {
        ProductList::Parts p;
        p.pages = m_ui.sPageControl1;
        p.tab = tab;
        p.grid = grid;
        p.gif = gif;
        p.list = list;
        p.bagc = m_bagc.get();
        p.sbilgi = &m_sbilgi;
        p.setCaption = [this, tab](const QString& caption) { setCounterCaption(tab, caption); };
        auto* l = new ProductList(kind, std::move(p), this);
        connect(l, &ProductList::productRequested, this,
                [this, list, mode](int stokno) { m_urunAcici->openProduct(mode, *list, stokno); });
        return l;
    };
    m_yeniler = productList(ProductList::Kind::NewItems, m_ui.syeniler, m_ui.cxGrid6,
                            m_ui.gifyeniler, &YENILER, ProductOpener::Source::NewItems);
    m_kampanyalilar =
        productList(ProductList::Kind::CampaignItems, m_ui.skampanyali, m_ui.cxkampanyali,
                    m_ui.gifkampanyali, &kampstok, ProductOpener::Source::Campaign);
}

void TForm1::buildOrders() {
    OncekiSiparisler::Parts p;
    p.window = this;
    p.pages = m_ui.sPageControl1;
    p.tab = m_ui.sonceki;
    p.grid = m_ui.cxGrid3;
    p.gif = m_ui.gifoncekiler;
    p.list = &ONCEKILER;
    p.bagc = m_bagc.get();
    p.sbilgi = &m_sbilgi;
    m_oncekiler = new OncekiSiparisler(p, this);
    connect(m_ui.S1, &QAction::triggered, m_oncekiler, &OncekiSiparisler::S1Click);
    connect(m_ui.T1, &QAction::triggered, m_oncekiler, &OncekiSiparisler::T1Click);
    connect(m_ui.SipariBakiyeleriniz1, &QAction::triggered, m_oncekiler,
            &OncekiSiparisler::BakiyeleriGoster);
    // The stock list's menu: the balances, and the order movements of the focused item.
    connect(m_ui.B1, &QAction::triggered, m_oncekiler, &OncekiSiparisler::BakiyeleriGoster);
    // Nothing opens when the stock list has no focused item.
    connect(m_ui.S3, &QAction::triggered, this, [this] {
        if (const std::optional<int> stokno = m_stokListesi->focusedItem())
            m_oncekiler->TumSiparisleriGoster(*stokno);
    });
    StatementTab::Parts e;
    e.window = this;
    e.pages = m_ui.sPageControl1;
    e.tab = m_ui.sccariekstre;
    e.grid = m_ui.cxGrid5;
    e.gif = m_ui.gifekstre;
    e.list = &EKSTRE;
    e.bagc = m_bagc.get();
    e.sbilgi = &m_sbilgi;
    m_ekstre = new StatementTab(e, this);
    connect(m_ui.H1, &QAction::triggered, m_ekstre, &StatementTab::H1Click);
    PaymentTab::Parts pos;
    pos.pages = m_ui.sPageControl1;
    pos.tab = m_ui.ss;
    pos.stockTab = m_ui.sstoklistesi;
    pos.sitem = m_ui.sitem;
    pos.bagc = m_bagc.get();
    pos.sbilgi = &m_sbilgi;
    m_sanalPos = new PaymentTab(pos, this);
    // The "Bakiyeler" tab holds the balances window while it is shown.
    connect(m_ui.sPageControl1, &QTabWidget::currentChanged, this, [this] {
        if (m_ui.sPageControl1->currentWidget() == m_ui.sTabbakiyeler)
            sTabbakiyelerShow();
        else
            sTabbakiyelerHide();
    });
}

void TForm1::buildNews() {
    Duyurular::Parts d;
    d.pages = m_ui.sPageControl1;
    d.tab = m_ui.sTabSheetduyuru;
    d.grid = m_ui.cxGridduyuru;
    d.view = m_ui.cxGridduyuruBandedDuyuru;
    d.gif = m_ui.gifduyuru;
    d.bagc = m_bagc.get();
    m_duyurular = new Duyurular(d, this);
    connect(m_duyurular, &Duyurular::actionRequested, this, &TForm1::applyAction);
}

Tbakiyesiparisler* TForm1::balancesWindow() const {
    return benimbakiyesiparisler;
}

void TForm1::sTabbakiyelerShow() {
    // One window at a time: showing the tab again while one exists changes nothing.
    if (benimbakiyesiparisler)
        return;
    auto* window = new Tbakiyesiparisler(m_ui.sTabbakiyeler);
    benimbakiyesiparisler = window;
    window->bagc = m_bagc.get();
    window->sbilgi = &m_sbilgi;
    window->adaptToCustomerType(m_sbilgi.MusteriTipi(), true);
    window->embedIn(m_ui.sTabbakiyeler);
    // The counter says what the tab lists, after every load: a change, a deletion, another dealer.
    connect(window, &Tbakiyesiparisler::loaded, this, [this, window](bool ok) {
        // A failed load leaves the counter as it was.
        if (ok)
            showBalanceCount(window->bakiyesepet.RecordCount());
    });
    window->show();
    // The window is embedded and shown before the load starts, so the rows fill a page already in
    // view.
    window->BakiyeAlalim();
}

void TForm1::sTabbakiyelerHide() {
    if (Tbakiyesiparisler* window = benimbakiyesiparisler) {
        // The pointer is cleared at once and the window deleted later, so a show in the same turn
        // builds a new window and balancesWindow never returns one that is about to go.
        benimbakiyesiparisler = nullptr;
        window->deleteLater();
    }
}

void TForm1::FormCreate() {
    // No adverts are counted until the startup reports them.
    _acilisadet = 0;
    QApplication::setApplicationDisplayName(QStringLiteral("Zerda Otomotiv B2B"));
    setWindowTitle(QStringLiteral("Zerda Otomotiv B2B Programı"));
    // The session is built fresh, then given this computer's name, user, local IP and id before
    // any login.
    m_sbilgi = TSonucBilgisi::Create();
    m_sbilgi.setBilgiSayarAdi(BilgisayarAdiAl());
    m_sbilgi.setBilgisayarKullanici(WindowsKullaniciAl());
    m_sbilgi.setIcip(YerelIpAl());
    m_sbilgi.setBILGISAYARID(BilgisayarIdAl());
    m_bagc->setParam(QStringLiteral("HostName"), Settings::text(Setting::B2BHost));
    m_bagc->setParam(QStringLiteral("Port"), Settings::text(Setting::B2BPort));
    // The site by its name; the whole address is the entry's tip.
    const QUrl site(Settings::text(Setting::SiteUrl));
    m_ui.WebSitesi1->setText(QStringLiteral("Web Sitesi (%1)").arg(site.host()));
    m_ui.WebSitesi1->setToolTip(site.toString());
    m_ui.araedit->setFocus();
}

bool TForm1::GirisYap() {
    {
        // The dialog sits in its own scope, so it is gone before the checks below; it picks the
        // account through chooseAccount as the first choice.
        Tgirisform dialog(this);
        dialog.bagc = m_bagc.get();
        dialog.sbilgi = &m_sbilgi;
        dialog.chooseAccount = [this](QWidget* owner) {
            return chooseAccount(owner, m_bagc.get(), &m_sbilgi, ChoiceMoment::First);
        };
        if (dialog.exec() != QDialog::Accepted) {
            // A cancelled login ends the program.
            terminateProcess(0);
            return false;
        }
    }
    // A login that leaves Disip blank, or only spaces, ends the program too.
    if (m_sbilgi.Disip().trimmed().isEmpty()) {
        terminateProcess(0);
        return false;
    }
    // Columns and menus are set for the customer type only after login, once MusteriTipi is known.
    adaptToCustomerType();
    return true;
}

void TForm1::loginAndStart() {
    if (!GirisYap())
        return;
    // The window is shown only after a successful login, and the startup runs on the shown window.
    fillScreen(this);
    show();
    runStartup();
}

void TForm1::runStartup() {
    showHeader();
    StartupSequence::Parts parts;
    parts.bagc = m_bagc.get();
    parts.sbilgi = m_sbilgi;
    parts.banners = m_bantlar;
    parts.setCaption = [this](StartupSequence::Counter counter, const QString& caption) {
        using Counter = StartupSequence::Counter;
        // Any other counter goes to the balances tab.
        QWidget* tab = counter == Counter::Basket     ? m_ui.ssepet
                       : counter == Counter::NewItems ? m_ui.syeniler
                       : counter == Counter::Campaign ? m_ui.skampanyali
                       : counter == Counter::News     ? m_ui.sTabSheetduyuru
                                                      : m_ui.sTabbakiyeler;
        setCounterCaption(tab, caption);
    };
    parts.setAdvertCount = [this](int count) {
        // The advert count is kept for AcilisReklamGoster, which shows nothing when it is 0.
        _acilisadet = count;
        setCounterCaption(m_ui.sTabSheetduyuru,
                          QString::number(count) + QStringLiteral("=Duyurular"));
    };
    _acilisadet = 0;
    auto* startup = new StartupSequence(std::move(parts), this);
    connect(startup, &StartupSequence::finished, this, [this, startup] {
        // The sequence is deleted after its finished signal; the opening adverts come only after
        // startupFinished.
        startup->deleteLater();
        Q_EMIT startupFinished();
        AcilisReklamGoster();
    });
    startup->start();
}

void TForm1::AcilisReklamGoster() {
    // The adverts show at most once per run, and not at all when none were counted.
    if (_acilisgoruldu || _acilisadet == 0)
        return;
    _acilisgoruldu = true;
    // An advert may return an action, applied the same way as one asked for from the news.
    if (const std::optional<QString> action = showOpeningAdverts(this, *m_bagc, m_sbilgi))
        applyAction(*action);
}

void TForm1::applyAction(const QString& arama) {
    // Two markers switch tabs; any other text becomes a stock search, typed into the search box
    // and run as if the search button were pressed.
    if (arama == QLatin1String("#KAMPANYA#")) {
        m_ui.sPageControl1->setCurrentWidget(m_ui.skampanyali);
    } else if (arama == QStringLiteral("#YENİ#")) {
        m_ui.sPageControl1->setCurrentWidget(m_ui.syeniler);
    } else {
        m_ui.araedit->setText(arama);
        m_stokListesi->SpeedButton2Click();
    }
}

void TForm1::M1Click() {
    Tmailform form(this, *m_bagc, m_sbilgi);
    placeCentred(&form, this);
    runModal(&form);
}

void TForm1::WebSitesi1Click() {
    openWithDesktop(QUrl(Settings::text(Setting::SiteUrl)));
    // Focus goes back to the search box after the site opens.
    focusSearch();
}

void TForm1::focusSearch() {
    m_ui.araedit->selectAll();
    m_ui.araedit->setFocus();
}

void TForm1::showHeader() {
    m_ui.kullanicilbl->setText(m_sbilgi.ADI());
    m_ui.cariadilbl->setText(m_sbilgi.CariAdi());
    m_ui.carikodlbl->setText(
        m_sbilgi.carikod().isEmpty() ? QString() : QStringLiteral("(%1)").arg(m_sbilgi.carikod()));
    m_ui.saticilbl->setText(m_sbilgi.SaticiAdi() + QStringLiteral(" Telefonu: ") +
                            m_sbilgi.SaticiTelefon() + QStringLiteral(" email: ") +
                            m_sbilgi.SaticiMail());
}

void TForm1::showBalanceCount(int lines) {
    setCounterCaption(m_ui.sTabbakiyeler, counterCaption(lines, QStringLiteral("Bakiyeler")));
}

void TForm1::refreshBalanceCount() {
    // The count comes from the server, not from the balances window, so it is kept whether or not
    // that tab is open.
    Tbakiyesiparisler::fetchOpenLineCount(this, *m_bagc, m_sbilgi,
                                          [this](int lines) { showBalanceCount(lines); });
}

void TForm1::setCounterCaption(QWidget* tab, const QString& caption) {
    const int index = m_ui.sPageControl1->indexOf(tab);
    // A tab the page control does not hold, index -1, keeps its text.
    if (index >= 0)
        m_ui.sPageControl1->setTabText(index, caption);
}

namespace {

// Shows or hides the grid's columns by their layout names; a column shown is offered in its
// grid's column chooser too, a hidden one is not.
void showColumns(TcxGrid* grid, std::initializer_list<const char*> names, bool shown) {
    for (const char* name : names) {
        // A name with no column in the grid is skipped.
        if (GridColumn* column = grid->view()->column(QLatin1String(name))) {
            column->userMayShow = shown;
            column->setVisible(shown);
        }
    }
}

}  // namespace

void TForm1::adaptToCustomerType() {
    // Columns are only switched where a rule asks; columns no rule names keep the layout's
    // setting.
    const CustomerRules rules = customerRules(m_sbilgi.MusteriTipi());
    // The account button and the reports menu are for salespeople only.
    m_ui.musteritus->setVisible(rules.salesperson);
    m_ui.R1->setVisible(rules.salesperson);
    if (rules.salesperson) {
        // What is left to deliver and the quantities on order.
        showColumns(m_ui.cxGrid1,
                    {"cxGrid1DBTableView1KALAN", "cxGrid1DBTableView1ALINANSIPARIS",
                     "cxGrid1DBTableView1VERILENSIPARIS"},
                    true);
        showColumns(m_ui.cxGrid2, {"cxGridDBTableView1KALAN"}, true);
        showColumns(m_ui.cxGrid6, {"cxGridDBColumn19", "cxGridDBColumn22", "cxGridDBColumn23"},
                    true);
        showColumns(m_ui.cxkampanyali,
                    {"cxGridDBColumnKALAN", "cxGridDBColumn49", "cxGridDBColumn50"}, true);
        // In the basket the remaining column is captioned "Kalan".
        if (GridColumn* remaining =
                m_ui.cxGrid2->view()->column(QStringLiteral("cxGridDBTableView1KALAN")))
            remaining->caption = QStringLiteral("Kalan");
    }
    if (!rules.seesLineState)
        showColumns(m_ui.cxGrid2, {"cxGridDBTableView1DURUM"}, false);
    if (!rules.seesCampaign) {
        // Without campaigns the campaign tab goes, along with the campaign price columns of the
        // stock and new-item lists.
        m_ui.sPageControl1->setTabVisible(m_ui.sPageControl1->indexOf(m_ui.skampanyali), false);
        showColumns(m_ui.cxGrid1, {"cxGrid1DBTableView1KAMPFIYAT", "cxGrid1DBTableView1K"}, false);
        showColumns(m_ui.cxGrid6, {"cxGridDBTableView5K", "cxGridDBTableView5KAMPFIYAT"}, false);
    }
}

void TForm1::R1Click() {
    Traporform window(this);
    // The reports get a clone of the connection, not the main one.
    window.bagc = m_bagc->CloneConnection();
    window.sbilgi = &m_sbilgi;
    runModal(&window);
}

void TForm1::CariDegistir() {
    if (!chooseAccount(this, m_bagc.get(), &m_sbilgi, ChoiceMoment::Another))
        return;  // still the same dealer, his screens as they were
    showHeader();
    refreshBalanceCount();
    // The order panel's earlier choices are dropped and the new dealer's basket loaded; the last
    // dealer's stock list is emptied and its counter set to 0.
    m_ui.orderPanel->forgetChoices();
    m_sepet->SepetGetir();
    if (stok.Active())
        stok.EmptyDataSet();
    setCounterCaption(m_ui.sstoklistesi, counterCaption(0, QStringLiteral("Stok Listesi")));
    // The first tab and the search box are where work for the new dealer starts.
    m_ui.sPageControl1->setCurrentIndex(0);
    focusSearch();
}

bool TForm1::FormCloseQuery() {
    return confirmQuit();
}

void TForm1::closeEvent(QCloseEvent* event) {
    // The event is always ignored: the window never closes by Qt's route, and the program leaves
    // only through terminateProcess when confirmQuit agrees.
    event->ignore();
    // m_closing blocks a second question while the first is still open.
    if (m_closing)
        return;
    m_closing = true;
    const bool leave = FormCloseQuery();
    m_closing = false;
    if (leave)
        terminateProcess(0);
}

void TForm1::resizeEvent(QResizeEvent* event) {
    QMainWindow::resizeEvent(event);
    // Below this height the rows come first: the header narrows and the bands fold away.
    constexpr int kCompactBelow = 900;
    // Example: at 880 pixels high the window is compact, at 900 it is not.
    const bool compact = height() < kCompactBelow;
    // The switch runs only when the state changes; the null check covers a resize that comes
    // before the banners exist.
    if (m_bantlar && compact != m_bantlar->compact()) {
        m_ui.setCompact(compact);
        m_bantlar->setCompact(compact);
    }
}

void TForm1::G1Click() {
    // Closing goes through closeEvent, so the quit question is asked.
    close();
}

void TForm1::N4Click() {
    Tkullanicikayit form(this, *m_bagc, m_sbilgi);
    // The user registration form runs modally on the main connection and session.
    form.exec();
}

}  // namespace zerda
