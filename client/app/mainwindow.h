#pragma once

#include <QMainWindow>
#include <QPointer>
#include <memory>

#include "app/mainwindowui.h"
#include "common/clientdataset.h"
#include "protocol/records.h"
#include "server/connection.h"

namespace zerda {

class Banners;
class StatementTab;
class Duyurular;
class OncekiSiparisler;
class PaymentTab;
class Sepet;
class Tbakiyesiparisler;
class OrderPanel;
class StockList;
class ProductOpener;
class ProductList;

// The program's main window: header, search bar, the page control with its nine tabs, the
// status legend and the bottom strip. It owns the main connection, the session record and the
// tabs' data sets for the life of the process. Each tab's logic lives in its own folder; this
// window lays them out and wires them.
class TForm1 : public QMainWindow {
    Q_OBJECT
public:
    explicit TForm1(QWidget* parent = nullptr);
    ~TForm1() override;

    Connection& bagc() { return *m_bagc; }
    TSonucBilgisi& sbilgi() { return m_sbilgi; }
    int acilisAdet() const { return _acilisadet; }
    StockList* stockList() const { return m_stokListesi; }
    Sepet& basketTab() { return *m_sepet; }
    OrderPanel& orderPanel() { return *m_ui.orderPanel; }
    ProductOpener* productOpener() const { return m_urunAcici; }
    ProductList* newItemsList() const { return m_yeniler; }
    ProductList* campaignList() const { return m_kampanyalilar; }
    OncekiSiparisler* earlierOrders() const { return m_oncekiler; }
    StatementTab* statementTab() const { return m_ekstre; }
    PaymentTab* paymentTab() const { return m_sanalPos; }
    Banners* banners() const { return m_bantlar; }
    Duyurular* newsTab() const { return m_duyurular; }
    bool acilisGoruldu() const { return _acilisgoruldu; }
    // The balances window of the "Bakiyeler" tab while the tab is shown.
    Tbakiyesiparisler* balancesWindow() const;

    // The login; the program ends unless it succeeds. Adapts the window to the customer type.
    bool GirisYap();
    // The login, then the window is shown and the start-up task runs.
    void loginAndStart();
    // The header from the session, then the start-up loads on a worker (the scrolling text, the
    // banners, the advert count and the tab counters); then the opening adverts are offered.
    void runStartup();

    // The header's user, account and representative lines, from the session record.
    void showHeader();
    // Offers the opening adverts once, when the server has any; an advert clicked leads where its
    // action says.
    void AcilisReklamGoster();
    // An announcement's or advert's action: "#KAMPANYA#" the campaign tab, "#YENİ#" the new
    // products, any other text a stock search for it.
    void applyAction(const QString& arama);
    // "Mail Gönder" and the web-site entry.
    void M1Click();
    void WebSitesi1Click();

    // Adapts tabs, columns and menu to the session's customer type (1, 2 salespeople; 3 sees no
    // basket state; 4 sees no campaign). Columns a grid doesn't have yet are passed over.
    void adaptToCustomerType();
    // "Başka Cari Seç": the customer selection, then the window works for the chosen account.
    void CariDegistir();

    // Writes a tab's caption; the tab painter shows its count.
    void setCounterCaption(QWidget* tab, const QString& caption);
    // "Bakiyeler"'s counter: the open lines as the tab lists them, or as the server counts them.
    void showBalanceCount(int lines);
    void refreshBalanceCount();

    // The tabs' data sets.
    ClientDataSet stok, sepet, ONCEKILER, EKSTRE, YENILER, kampstok;

Q_SIGNALS:
    void startupFinished();

protected:
    void closeEvent(QCloseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void FormCreate();
    bool FormCloseQuery();
    void G1Click();
    void N4Click();
    // "Raporlar": the salesperson's reports window, with a connection of its own.
    void R1Click();
    void focusSearch();

    // Each tab's parts are made and wired here; the widgets come from m_ui.
    void wireMenus();
    void buildBasket();
    void buildCatalogue();
    void buildOrders();
    void buildNews();
    void sTabbakiyelerShow();
    void sTabbakiyelerHide();

    std::unique_ptr<Connection> m_bagc;
    TSonucBilgisi m_sbilgi;
    int _acilisadet = 0;
    bool _acilisgoruldu = false;
    Banners* m_bantlar = nullptr;
    Duyurular* m_duyurular = nullptr;
    MainWindowUi m_ui;
    std::unique_ptr<Sepet> m_sepet;
    StockList* m_stokListesi = nullptr;
    ProductOpener* m_urunAcici = nullptr;
    ProductList* m_yeniler = nullptr;
    ProductList* m_kampanyalilar = nullptr;
    OncekiSiparisler* m_oncekiler = nullptr;
    StatementTab* m_ekstre = nullptr;
    PaymentTab* m_sanalPos = nullptr;
    QPointer<Tbakiyesiparisler> benimbakiyesiparisler;
    bool m_closing = false;
};

}  // namespace zerda
