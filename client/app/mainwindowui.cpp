/*
 * Builds every widget of the main window into the MainWindowUi members and gives each its layout
 * name. setupUi stacks the header, the search bar, the top banner, the page control and the state
 * legend in one vertical layout, then builds the menus. The builders must run in that order:
 * buildMenus gives Button3 its menu and hangs context menus on cxGrid1, cxGrid2, cxGrid3 and
 * cxGrid5, so buildHeader and buildPages must come first. setCompact later switches the header
 * between two sets of sizes and relies on the members buildHeader stored.
 */
#include "app/mainwindowui.h"

#include <QAction>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenu>
#include <QPushButton>
#include <QTabBar>
#include <QToolButton>
#include <QVBoxLayout>
#include <initializer_list>

#include "app/tabpainter.h"
#include "basket/siparispaneli.h"
#include "common/controls.h"
#include "common/grid.h"
#include "common/legend.h"
#include "common/ownrowsview.h"
#include "common/resources.h"
#include "common/webview.h"

namespace zerda {

namespace {

// The compact sizes are derived from kCompactHeaderHeight: with 46, the logo is drawn 42 high and
// the menu button 44 high.
constexpr int kHeaderHeight = 100, kCompactHeaderHeight = 46;

// Gives only a name and a fixed height; the caller puts a layout on the panel.
QWidget* panel(QWidget* parent, const QString& name, int height) {
    auto* p = new QWidget(parent);
    p->setObjectName(name);
    p->setFixedHeight(height);
    return p;
}

// A menu item with its layout name; a separator goes before every item but the first.
QAction* menuItem(QMenu* menu, const char* name, const char* caption) {
    if (!menu->actions().isEmpty())
        menu->addSeparator();
    QAction* action = menu->addAction(QString::fromUtf8(caption));
    // The caption goes through UTF-8 because the captions are Turkish; the name is plain ASCII.
    action->setObjectName(QLatin1String(name));
    return action;
}

// A grid's context menu, opened where the user clicked.
QMenu* contextMenu(QWidget* owner, const char* name, TcxGrid* grid) {
    auto* menu = new QMenu(owner);
    menu->setObjectName(QLatin1String(name));
    // The menu is parented to the owner, not to the grid, so it lives as long as the window.
    grid->view()->setContextMenu(menu);
    return menu;
}

// Sizes the grid's columns by weight as it changes size; a grid that says so only while it is
// enabled (not while it loads).
void sizeColumnsByWeight(TcxGrid* grid, bool whileEnabledOnly) {
    // The grid is the connection's context, so the handler goes when the grid is destroyed.
    // cxGrid2 and cxkampanyali pass true; cxGrid6 passes false.
    QObject::connect(grid, &TcxGrid::columnLayoutDue, grid, [grid, whileEnabledOnly] {
        if (grid->isEnabled() || !whileEnabledOnly)
            KolonGenislikAyarla(grid->view(), grid);
    });
}

}  // namespace

void MainWindowUi::setupUi(QMainWindow* window, const MainWindowData& data) {
    auto* centralWidget = new QWidget(window);
    central = new QVBoxLayout(centralWidget);
    central->setContentsMargins(0, 0, 0, 0);
    central->setSpacing(0);
    central->addWidget(buildHeader(centralWidget));
    central->addWidget(buildSearchBar(centralWidget));
    // The top banner takes its picture's height and stands centred; it never makes the window
    // wider than the screen.
    RxGIFAnimator2 = namedLabel(centralWidget, QStringLiteral("RxGIFAnimator2"), QString());
    // Zero height until a picture is set, so the strip takes no room at start.
    RxGIFAnimator2->setFixedHeight(0);
    RxGIFAnimator2->setAlignment(Qt::AlignCenter);
    RxGIFAnimator2->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    central->addWidget(RxGIFAnimator2);
    // Stretch 1: the pages take all the height the fixed parts leave.
    central->addWidget(buildPages(centralWidget, data), 1);
    central->addWidget(stateLegend(centralWidget, QStringLiteral("Panel3")));
    window->setCentralWidget(centralWidget);
    // Last, because the menus need Button3 and the grids built above.
    buildMenus(window);
}

QWidget* MainWindowUi::buildHeader(QWidget* parent) {
    // Kept in Panel1 because setCompact resizes it later.
    QWidget* header = Panel1 = panel(parent, QStringLiteral("Panel1"), kHeaderHeight);
    auto* row = new QHBoxLayout(header);
    row->setContentsMargins(4, 3, 4, 3);
    auto* logo = Image1 = namedLabel(header, QStringLiteral("Image1"), QString());
    logo->setFixedWidth(193);
    logo->setAlignment(Qt::AlignCenter);
    // The 189 by 90 logo fits the 193 wide label and the 94 pixels the header leaves inside its 3
    // pixel margins.
    logo->setPixmap(Icons::logo(QSize(189, 90)));
    row->addWidget(logo);

    auto* info = GridPanel1 = new QWidget(header);
    info->setObjectName(QStringLiteral("GridPanel1"));
    // At least its designed width, and as wide as the representative's line needs where there
    // is room: the banner gives way first.
    info->setMinimumWidth(442);
    info->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    auto* grid = new QGridLayout(info);
    grid->setContentsMargins(0, 0, 0, 0);
    struct Line {
        const char* caption;
        const char* name;
        QLabel** value;
    };
    // The grid row of the current line: captions go in column 0, values in column 1.
    int i = 0;
    for (const Line& line : {Line{"Kullanıcı: ", "kullanicilbl", &kullanicilbl},
                             Line{"Firma: ", "cariadilbl", &cariadilbl},
                             Line{"Temsilci: ", "saticilbl", &saticilbl}}) {
        auto* caption = new QLabel(QString::fromUtf8(line.caption), info);
        headerTexts << caption;
        caption->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        grid->addWidget(caption, i, 0);
        *line.value = namedLabel(info, QLatin1String(line.name), QLatin1String(line.name));
        // headerTexts gathers captions and values so that setCompact can change all their fonts
        // together.
        headerTexts << *line.value;
        grid->addWidget(*line.value, i, 1);
        grid->setRowStretch(i, 1);
        ++i;
    }
    // The account's code beside its name: several accounts may share a name.
    grid->removeWidget(cariadilbl);
    auto* firm = new QWidget(info);
    auto* firmRow = new QHBoxLayout(firm);
    firmRow->setContentsMargins(0, 0, 0, 0);
    firmRow->addWidget(cariadilbl);
    carikodlbl = namedLabel(firm, QStringLiteral("carikodlbl"), QString());
    carikodlbl->setStyleSheet(QStringLiteral("QLabel { color: #52606D; }"));
    firmRow->addWidget(carikodlbl);
    headerTexts << carikodlbl;
    firmRow->addStretch(1);
    grid->addWidget(firm, 1, 1);
    // Spare width is shared 18 to 82: of 100 extra pixels, 18 go to the captions and 82 to the
    // values.
    grid->setColumnStretch(0, 18);
    grid->setColumnStretch(1, 82);
    row->addWidget(info);

    RxGIFAnimator1 = namedLabel(header, QStringLiteral("RxGIFAnimator1"), QString());
    // 409 pixels where there is room; on narrower windows the banner gives way, so the window
    // fits screens of 1024 pixels.
    RxGIFAnimator1->setMaximumWidth(409);
    RxGIFAnimator1->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    RxGIFAnimator1->setScaledContents(true);
    // Stretch 100 against the others' 0, so the banner takes the spare width first, up to its 409
    // pixels.
    row->addWidget(RxGIFAnimator1, 100);

    Button3 = new QToolButton(header);
    Button3->setObjectName(QStringLiteral("Button3"));
    // 94 high fits the 100 pixel header less its 3 pixel top and bottom margins.
    Button3->setFixedSize(84, 94);
    Button3->setIcon(Icons::menuButton());
    Button3->setIconSize(QSize(48, 48));
    // The whole button opens the menu, not only its arrow.
    Button3->setPopupMode(QToolButton::InstantPopup);
    row->addWidget(Button3);
    return header;
}

void MainWindowUi::setCompact(bool compact) {
    // Compact: 46 high with 1 pixel margins, so 44 pixels inside.
    Panel1->setFixedHeight(compact ? kCompactHeaderHeight : kHeaderHeight);
    Panel1->layout()->setContentsMargins(4, compact ? 1 : 3, 4, compact ? 1 : 3);
    Image1->setFixedWidth(compact ? 100 : 193);
    Image1->setPixmap(compact ? Icons::logo(QSize(96, kCompactHeaderHeight - 4))
                              : Icons::logo(QSize(189, 90)));
    // An 11 pixel copy of the panel's font; in full size the labels get the panel's own font back,
    // because a font set on a label no longer follows its parent.
    QFont small = GridPanel1->font();
    small.setPixelSize(11);
    for (QLabel* label : headerTexts)
        label->setFont(compact ? small : GridPanel1->font());
    // Spacing -1 returns the grid to the style's default spacing.
    GridPanel1->layout()->setSpacing(compact ? 0 : -1);
    // Compact: 64 by 44, filling the 44 pixels inside the compact margins.
    Button3->setFixedSize(compact ? QSize(64, kCompactHeaderHeight - 2) : QSize(84, 94));
    Button3->setIconSize(compact ? QSize(28, 28) : QSize(48, 48));
}

QWidget* MainWindowUi::buildSearchBar(QWidget* parent) {
    // Fixed at 35 pixels; the 2 pixel margins leave 31 for the field and the buttons.
    QWidget* bar = panel(parent, QStringLiteral("Panel2"), 35);
    auto* row = new QHBoxLayout(bar);
    row->setContentsMargins(4, 2, 4, 2);
    auto* icon = namedLabel(bar, QStringLiteral("Image2"), QString());
    icon->setPixmap(Icons::search().pixmap(24, 24));
    row->addWidget(icon);
    struct Tool {
        const char* name;
        const char* hint;
        QIcon picture;
        QToolButton** button;
    };
    // Each entry carries the address of its member, so the loop stores each button where the
    // window finds it.
    for (const Tool& tool : {Tool{"SpeedButton1", "Temizle", Icons::clear(), &SpeedButton1},
                             Tool{"SpeedButton2", "Ara", Icons::search(), &SpeedButton2}}) {
        auto* button = new QToolButton(bar);
        button->setObjectName(QLatin1String(tool.name));
        button->setToolTip(QLatin1String(tool.hint));
        button->setIcon(tool.picture);
        button->setAutoRaise(true);
        row->addWidget(button);
        *tool.button = button;
    }
    // Six busy marks, one per loading tab, all hidden at start.
    for (const auto& [name, busy] :
         {std::pair{"gifstokara", &gifstokara}, std::pair{"gifyeniler", &gifyeniler},
          std::pair{"gifkampanyali", &gifkampanyali}, std::pair{"gifduyuru", &gifduyuru},
          std::pair{"gifekstre", &gifekstre}, std::pair{"gifoncekiler", &gifoncekiler}}) {
        *busy = new TBusyIndicator(QLatin1String(name), bar);
        (*busy)->hide();
        row->addWidget(*busy);
    }
    araedit = new QLineEdit(bar);
    araedit->setObjectName(QStringLiteral("araedit"));
    // A fixed 340 pixels wide with 20 pixel type, whatever the window's width.
    araedit->setFixedWidth(340);
    QFont big = araedit->font();
    big.setPixelSize(20);
    araedit->setFont(big);
    row->addWidget(araedit);
    musteritus = namedButton(bar, QStringLiteral("musteritus"), QStringLiteral("Başka Cari Seç"));
    // Hidden at start.
    musteritus->hide();
    row->addWidget(musteritus);
    // The stretch keeps the search controls packed to the left.
    row->addStretch(1);
    return bar;
}

// Tabs are appended, so their indexes follow the call order in buildPages: stock list 0, basket 1,
// up to "Sanal Pos" 8. Every page gets a margin-free vertical layout, which addGrid and the later
// widgets rely on.
QWidget* MainWindowUi::addPage(const char* name, const char* caption, int icon) {
    auto* page = new QWidget(sPageControl1);
    page->setObjectName(QLatin1String(name));
    auto* layout = new QVBoxLayout(page);
    layout->setContentsMargins(0, 0, 0, 0);
    sPageControl1->addTab(page, Icons::tab(icon), QString::fromUtf8(caption));
    return page;
}

TcxGrid* MainWindowUi::addGrid(QWidget* page, const char* gridName, const char* viewName,
                               ClientDataSet* data) {
    auto* grid = new TcxGrid(QLatin1String(gridName), QLatin1String(viewName), page);
    page->layout()->addWidget(grid);
    grid->view()->setDataSet(data);
    return grid;
}

QWidget* MainWindowUi::buildBasketSelectionBar(QWidget* page) {
    auto* bar = new QWidget(page);
    bar->setObjectName(QStringLiteral("panelsec"));
    auto* row = new QHBoxLayout(bar);
    row->setContentsMargins(4, 2, 4, 2);
    Button4 = namedButton(bar, QStringLiteral("Button4"), QStringLiteral("Hepsini Seç"));
    Button5 = namedButton(bar, QStringLiteral("Button5"), QStringLiteral("Seçimleri Kaldır"));
    row->addWidget(Button4);
    row->addWidget(Button5);
    lbluyarbakiye = namedLabel(bar, QStringLiteral("lbluyarbakiye"), QString());
    lbluyarbakiye->setStyleSheet(QStringLiteral("color: red; font-weight: bold;"));
    // Stretch 1: the warning takes all the width the two buttons leave.
    row->addWidget(lbluyarbakiye, 1);
    return bar;
}

QWidget* MainWindowUi::buildPages(QWidget* parent, const MainWindowData& data) {
    sPageControl1 = new TsPageControl(parent);
    sPageControl1->setObjectName(QStringLiteral("sPageControl1"));
    sPageControl1->setIconSize(QSize(32, 32));
    // Nine tabs of 120 pixels need 1080 pixels, more than a 1024 pixel screen, so the bar scrolls
    // there.
    sPageControl1->setUsesScrollButtons(true);
    sPageControl1->tabBar()->setStyleSheet(
        QStringLiteral("QTabBar::tab { width: 120px; height: 50px; }"));
    sPageControl1->painter()->setLabelColour(Qt::white);
    QFont tabFont = parent->font();
    tabFont.setPixelSize(13);
    sPageControl1->tabBar()->setFont(tabFont);

    sstoklistesi = addPage("sstoklistesi", "Stok Listesi", 0);
    cxGrid1 = addGrid(sstoklistesi, "cxGrid1", "cxGrid1DBTableView1", data.stok);
    ssepet = addPage("ssepet", "Sepet", 8);
    cxGrid2 = addGrid(ssepet, "cxGrid2", "cxGridDBTableView1", data.sepet);
    // The basket page stacks its grid, the selection bar and the order panel from top to bottom.
    ssepet->layout()->addWidget(buildBasketSelectionBar(ssepet));
    orderPanel = new OrderPanel(ssepet);
    ssepet->layout()->addWidget(orderPanel);
    sonceki = addPage("sonceki", "Önceki Siparişler", 3);
    cxGrid3 = addGrid(sonceki, "cxGrid3", "cxGridDBTableView2", data.onceki);
    sccariekstre = addPage("sccariekstre", "Cari Ekstre", 1);
    cxGrid5 = addGrid(sccariekstre, "cxGrid5", "cxGridDBTableView4", data.statementTab);
    syeniler = addPage("syeniler", "Yeni Stoklar", 10);
    cxGrid6 = addGrid(syeniler, "cxGrid6", "cxGridDBTableView5", data.newItemsList);
    skampanyali = addPage("skampanyali", "Kampanyalı Stoklar", 6);
    cxkampanyali =
        addGrid(skampanyali, "cxkampanyali", "cxGridDBTableViewkampanyali", data.kampstok);
    // The announcements are rows of their own, with pictures.
    sTabSheetduyuru = addPage("sTabSheetduyuru", "Duyurular", 5);
    // A plain widget holding a banded view rather than a TcxGrid, so sizeColumnsByWeight is not
    // applied to it.
    cxGridduyuru = new QWidget(sTabSheetduyuru);
    cxGridduyuru->setObjectName(QStringLiteral("cxGridduyuru"));
    auto* newsLayout = new QVBoxLayout(cxGridduyuru);
    newsLayout->setContentsMargins(0, 0, 0, 0);
    cxGridduyuruBandedDuyuru =
        new TcxGridBandedView(QStringLiteral("cxGridduyuruBandedDuyuru"), cxGridduyuru);
    newsLayout->addWidget(cxGridduyuruBandedDuyuru);
    sTabSheetduyuru->layout()->addWidget(cxGridduyuru);
    // The page is left empty here.
    sTabbakiyeler = addPage("sTabbakiyeler", "Bakiyeler", 7);
    ss = addPage("ss", "Sanal Pos", 12);
    sitem = new WebPanel(ss);
    sitem->setObjectName(QStringLiteral("sitem"));
    ss->layout()->addWidget(sitem);

    // cxGrid6 sizes its columns even while disabled; the basket and campaign grids wait until
    // enabled.
    sizeColumnsByWeight(cxGrid2, true);
    sizeColumnsByWeight(cxGrid6, false);
    sizeColumnsByWeight(cxkampanyali, true);
    // The stock list is the first tab shown.
    sPageControl1->setCurrentIndex(0);
    return sPageControl1;
}

void MainWindowUi::buildMenus(QWidget* owner) {
    Genelmenu = new QMenu(owner);
    Genelmenu->setObjectName(QStringLiteral("Genelmenu"));
    M1 = menuItem(Genelmenu, "M1", "Mail Gönder");
    N4 = menuItem(Genelmenu, "N4", "Şifre Değiştirme İsteği");
    // Its caption is left empty here.
    WebSitesi1 = menuItem(Genelmenu, "WebSitesi1", "");
    // "Çıkış" last, as in every program's menu.
    R1 = menuItem(Genelmenu, "R1", "Raporlar");
    G1 = menuItem(Genelmenu, "G1", "Çıkış");
    // Hidden at start.
    R1->setVisible(false);
    // With InstantPopup, a click anywhere on Button3 opens this menu.
    Button3->setMenu(Genelmenu);

    // The stock list's menu; each of the four grid menus below takes separators from menuItem the
    // same way.
    QMenu* stock = contextMenu(owner, "popstok", cxGrid1);
    S2 = menuItem(stock, "S2", "Sepete Ekle");
    B1 = menuItem(stock, "B1", "Sipariş Bakiyeleriniz");
    S3 = menuItem(stock, "S3", "Siparişleri Göster");
    QMenu* basket = contextMenu(owner, "PopupMenu1", cxGrid2);
    Deitir1 = menuItem(basket, "Deitir1", "Satır Değiştir");
    SatrSil1 = menuItem(basket, "SatrSil1", "Satır Sil");
    HepsiniSil1 = menuItem(basket, "HepsiniSil1", "Hepsini Sil");
    QMenu* orders = contextMenu(owner, "poponceki", cxGrid3);
    S1 = menuItem(orders, "S1", "Siparişi İncele");
    SipariBakiyeleriniz1 = menuItem(orders, "SipariBakiyeleriniz1", "Sipariş Bakiyeleriniz");
    T1 = menuItem(orders, "T1", "Tüm Siparişler");
    QMenu* statement = contextMenu(owner, "popekstre", cxGrid5);
    // The statement grid's menu holds this single item.
    H1 = menuItem(statement, "H1", "Hareket İncele");
}

}  // namespace zerda
