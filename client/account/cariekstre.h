#pragma once

#include <QObject>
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

// The "Cari Ekstre" tab: the account's statement with a running balance worked out here, loaded on
// a background task every time the tab is shown; a row opens its invoice or collection.
class StatementTab : public QObject {
    Q_OBJECT
public:
    struct Parts {
        QWidget* window = nullptr;  // the owner of the document windows
        QTabWidget* pages = nullptr;
        QWidget* tab = nullptr;  // sccariekstre
        TcxGrid* grid = nullptr;
        QWidget* gif = nullptr;         // gifekstre
        ClientDataSet* list = nullptr;  // EKSTRE
        Connection* bagc = nullptr;
        const TSonucBilgisi* sbilgi = nullptr;
    };

    explicit StatementTab(Parts parts, QObject* parent = nullptr);

    void sccariekstreShow();
    bool loading() const;
    // The running balance B of BORC - ALACAK into BAKIYE, unrounded, and into D "B" for a balance
    // above 0, "A" below 0, a blank at 0.
    static void BakiyeHesapla(ClientDataSet& statement);
    // 1 a collection or payment ("Tahsilat", "Tediye"), 2 an invoice (a name holding "Fatura"),
    // 0 nothing; case-sensitive.
    static int EvrakTuru(const QString& name);

    // "Hareket İncele" and the double-click.
    void H1Click();
    void FaturaGoster(int idno);
    void TahsilatGoster(int idno);

Q_SIGNALS:
    void loadFinished(bool hata);

private:
    void buildColumns();
    void loadDone(Result<DataTable>& rows);
    TcxGridView* view() const;

    Parts m_parts;
};

}  // namespace zerda
