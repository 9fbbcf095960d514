#pragma once

#include <QObject>
#include <functional>
#include <memory>

#include "common/clientdataset.h"
#include "protocol/records.h"
#include "protocol/result.h"
#include "server/connection.h"

class QTabWidget;
class QWidget;

namespace zerda {

class TcxGrid;
class TcxGridView;
class Tbakiyesiparisler;

// The "Önceki Siparişler" tab: the account's orders, loaded on a background task every time the
// tab is shown; an order opens into "Sipariş Ayrıntısı", and the order movements and the open
// balances open from its menu.
class OncekiSiparisler : public QObject {
    Q_OBJECT
public:
    struct Parts {
        QWidget* window = nullptr;  // the owner of the windows opened from here
        QTabWidget* pages = nullptr;
        QWidget* tab = nullptr;  // sonceki
        TcxGrid* grid = nullptr;
        QWidget* gif = nullptr;         // gifoncekiler
        ClientDataSet* list = nullptr;  // ONCEKILER
        Connection* bagc = nullptr;
        const TSonucBilgisi* sbilgi = nullptr;
    };

    explicit OncekiSiparisler(Parts parts, QObject* parent = nullptr);

    // The tab's show handler: starts the load.
    void soncekiShow();
    bool loading() const;

    // "Siparişi İncele" and the double-click: the focused order in the detail window.
    void S1Click();
    // "Tüm Siparişler" and the stock list's "Siparişleri Göster": the order movements of every
    // item (0) or of one.
    void T1Click() { TumSiparisleriGoster(0); }
    void TumSiparisleriGoster(int stokno);
    // "Sipariş Bakiyeleriniz": the open balances in a window of their own.
    void BakiyeleriGoster();

Q_SIGNALS:
    void loadFinished(bool hata);

private:
    void buildColumns();
    void loadDone(Result<DataTable>& rows);
    TcxGridView* view() const;

    Parts m_parts;
};

}  // namespace zerda
