#pragma once

#include <QObject>
#include <functional>

#include "common/clientdataset.h"
#include "protocol/records.h"
#include "server/connection.h"

class QWidget;

namespace zerda {

class TServerMethods1Client;
class Tstokayarinti;

// Opens a product of a list in the product dialog and sends what the user chose to the basket:
// an item of the stock, new-products or campaign list is added, an item already in the basket
// opens as its basket line and changes that line.
class ProductOpener : public QObject {
    Q_OBJECT
public:
    enum class Source { StockList, NewItems, Campaign, BasketLine };

    struct Parts {
        QWidget* owner = nullptr;
        Connection* bagc = nullptr;
        const TSonucBilgisi* sbilgi = nullptr;
        ClientDataSet* sepet = nullptr;
        // Loads the basket's lines into sepet, then runs its argument with whether they came.
        std::function<void(std::function<void(bool)>)> loadBasket;
    };

    explicit ProductOpener(Parts parts, QObject* parent = nullptr);

    // The item of the list's row with the stock number: its basket line when there is one,
    // else the list's own mode.
    void openProduct(Source mode, ClientDataSet& list, int stokno);
    // The dialog for the current row of a list; OK adds the line.
    void openListLine(Source mode, ClientDataSet& list, int stokno);
    // The dialog for the current basket line; OK changes it. The basket is reloaded either way.
    void SepetSatiriAc(int sirano);

    // Send the line on a worker; then lineSent and basketChanged.
    void SepeteEkle(ClientDataSet& list, double miktar, double fiyat, double isk1, double isk2,
                    double isk3, double isk4);
    void SepetSatiriGuncelle(int sirano, double miktar, double fiyat);
    // The item's picture through the server, into the dialog's Image1 once it comes (while the
    // dialog is open); then pictureFetched.
    void ResimGetir(int stokno, Tstokayarinti& dialog);

Q_SIGNALS:
    // The dialog is about to be shown modally; tests answer it from here.
    void dialogReady(Tstokayarinti* dialog);
    // The server took the line (or refused it: the reason has been told).
    void lineSent(bool taken);
    // The basket on the server may have changed: it is to be shown again.
    void basketChanged();
    void pictureFetched(Tstokayarinti* dialog);

private:
    bool isSalesperson() const;
    void openItem(Source mode, ClientDataSet& list, int stokno);
    void sendLine(std::function<int(TServerMethods1Client&)> call);

    Parts m_parts;
};

}  // namespace zerda
