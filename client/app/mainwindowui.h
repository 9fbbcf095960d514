#pragma once

#include <QList>

class QAction;
class QLabel;
class QLineEdit;
class QMainWindow;
class QMenu;
class QPushButton;
class QToolButton;
class QVBoxLayout;
class QWidget;

namespace zerda {

class ClientDataSet;
class OrderPanel;
class TBusyIndicator;
class TcxGrid;
class TcxGridBandedView;
class TsPageControl;
class WebPanel;

// The data sets the main window's grids show.
struct MainWindowData {
    ClientDataSet* stok = nullptr;
    ClientDataSet* sepet = nullptr;
    ClientDataSet* onceki = nullptr;
    ClientDataSet* statementTab = nullptr;
    ClientDataSet* newItemsList = nullptr;
    ClientDataSet* kampstok = nullptr;
};

// The main window's widgets, built once by setupUi with their layout names (the tests find them
// by those names); the window and its tabs work with these members, never with a name looked up
// at run time. The bottom strip is the banners' own and is added by the window.
struct MainWindowUi {
    void setupUi(QMainWindow* window, const MainWindowData& data);
    // On a short window the header narrows to one band of small type, so that the rows have the
    // room; it takes its full height again when there is room.
    void setCompact(bool compact);

    QVBoxLayout* central = nullptr;

    // The header.
    QWidget* Panel1 = nullptr;
    QLabel* Image1 = nullptr;       // the logo
    QWidget* GridPanel1 = nullptr;  // the user's, the account's and the representative's lines
    QList<QLabel*> headerTexts;     // the lines' captions and values
    QLabel* kullanicilbl = nullptr;
    QLabel* cariadilbl = nullptr;
    QLabel* carikodlbl = nullptr;  // the account's code, beside its name
    QLabel* saticilbl = nullptr;
    QLabel* RxGIFAnimator1 = nullptr;  // the banner beside the user's lines
    QLabel* RxGIFAnimator2 = nullptr;  // the banner above the tabs
    QToolButton* Button3 = nullptr;    // the general menu

    // The search bar and the tabs' busy marks.
    QToolButton* SpeedButton1 = nullptr;  // "Temizle"
    QToolButton* SpeedButton2 = nullptr;  // "Ara"
    QLineEdit* araedit = nullptr;
    QPushButton* musteritus = nullptr;  // "Başka Cari Seç"
    TBusyIndicator* gifstokara = nullptr;
    TBusyIndicator* gifyeniler = nullptr;
    TBusyIndicator* gifkampanyali = nullptr;
    TBusyIndicator* gifduyuru = nullptr;
    TBusyIndicator* gifekstre = nullptr;
    TBusyIndicator* gifoncekiler = nullptr;

    // The tabs, their grids and what else they hold.
    TsPageControl* sPageControl1 = nullptr;
    QWidget* sstoklistesi = nullptr;
    QWidget* ssepet = nullptr;
    QWidget* sonceki = nullptr;
    QWidget* sccariekstre = nullptr;
    QWidget* syeniler = nullptr;
    QWidget* skampanyali = nullptr;
    QWidget* sTabSheetduyuru = nullptr;
    QWidget* sTabbakiyeler = nullptr;
    QWidget* ss = nullptr;
    TcxGrid* cxGrid1 = nullptr;       // stock list
    TcxGrid* cxGrid2 = nullptr;       // basket
    TcxGrid* cxGrid3 = nullptr;       // earlier orders
    TcxGrid* cxGrid5 = nullptr;       // statement
    TcxGrid* cxGrid6 = nullptr;       // new items
    TcxGrid* cxkampanyali = nullptr;  // campaign items
    QWidget* cxGridduyuru = nullptr;
    TcxGridBandedView* cxGridduyuruBandedDuyuru = nullptr;
    QPushButton* Button4 = nullptr;  // "Hepsini Seç"
    QPushButton* Button5 = nullptr;  // "Seçimleri Kaldır"
    QLabel* lbluyarbakiye = nullptr;
    OrderPanel* orderPanel = nullptr;
    WebPanel* sitem = nullptr;

    // The general menu.
    QMenu* Genelmenu = nullptr;
    QAction* M1 = nullptr;
    QAction* N4 = nullptr;
    QAction* WebSitesi1 = nullptr;
    QAction* G1 = nullptr;
    QAction* R1 = nullptr;
    // The grids' context menus: stock list, basket, earlier orders, statement.
    QAction* S2 = nullptr;
    QAction* B1 = nullptr;
    QAction* S3 = nullptr;
    QAction* Deitir1 = nullptr;
    QAction* SatrSil1 = nullptr;
    QAction* HepsiniSil1 = nullptr;
    QAction* S1 = nullptr;
    QAction* SipariBakiyeleriniz1 = nullptr;
    QAction* T1 = nullptr;
    QAction* H1 = nullptr;

private:
    QWidget* buildHeader(QWidget* parent);
    QWidget* buildSearchBar(QWidget* parent);
    QWidget* buildPages(QWidget* parent, const MainWindowData& data);
    QWidget* buildBasketSelectionBar(QWidget* page);
    QWidget* addPage(const char* name, const char* caption, int icon);
    TcxGrid* addGrid(QWidget* page, const char* gridName, const char* viewName,
                     ClientDataSet* data);
    void buildMenus(QWidget* owner);
};

}  // namespace zerda
