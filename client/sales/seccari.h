#pragma once

#include <QDate>
#include <QDialog>
#include <QHash>
#include <QIcon>
#include <functional>

#include "common/clientdataset.h"
#include "common/controls.h"
#include "protocol/records.h"
#include "server/connection.h"
#include "server/tablereader.h"

class QGroupBox;
class QLabel;
class QLineEdit;
class QToolButton;

namespace zerda {

class TcxGrid;
class GridColumn;
class TServerMethods1Client;

// "Cari Seçimi": a salesperson finds the dealer account to work for, by a search text, as the
// full list or by order status, sees its details and chooses it into the session record.
class Tseccari : public QDialog {
    Q_OBJECT
public:
    explicit Tseccari(QWidget* owner = nullptr);

    Connection* bagc = nullptr;       // the opener's connection itself
    TSonucBilgisi* sbilgi = nullptr;  // the session record itself: choosing writes into it
    ClientDataSet CARILER;

    // The counts on the status buttons, read as the window opens.
    void SepetSayisiYaz();
    void TusSonuclari();

    // "ı" becomes "i"; blanks at both ends go.
    static QString AramaMetniDuzelt(const QString& text);

    void CarileriAra();
    void CariSepetListele(int n);
    void SeciliCariyiAl();
    // "Bakiyelerini Göster": asks for the focused account's open balances (balancesWanted), the
    // session left as it is.
    void B1Click();

    // The reports: the focused account's summary at a date, the purchases and sales of the
    // session's account with the focused row's salesperson over two dates, and the receivables
    // of all accounts at a date (of the user's own for a type-1 salesperson).
    void C1Click();
    void CariAlSatTablosuSatcl1Click();
    void CariTopluAlacakVadeleri1Click();
    // Fetches the report as "rapor<raporno + carino>.pdf" in the documents folder and opens it;
    // a report that can't be had leaves no file and says nothing.
    void RaporAl(int raporno, int carino, const QDate& tarih1, const QDate& tarih2,
                 const QString& saticiadi);
    static QString reportPath(int raporno, int carino);

    // Cancelling returns to the dealer already chosen; otherwise it asks whether to leave the
    // program, as there is no dealer to work for.
    void setCancelReturns(bool returns) { m_cancelReturns = returns; }
    void reject() override;

Q_SIGNALS:
    void countsShown();
    void rowsLoaded();
    void reportSaved(bool saved);
    // The session record with the focused account in it, for its balances.
    void balancesWanted(const TSonucBilgisi& account);

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildStatusButtons(QWidget* strip);
    void buildGrid();
    QGroupBox* buildDetails();
    void buildContextMenu();
    void FocusedRecordChanged();
    void Button2Click();
    void loadRows(TableReader&& reader);
    void fitColumns();
    // The focused row's account and salesperson; false when there is no row or no account.
    bool focusedAccount(int& carino, QString& saticisi) const;
    // Lists the accounts the call gives on a worker; then rowsLoaded.
    void listAccounts(std::function<TableReader(TServerMethods1Client&)> call, bool selectSearch);

    QLineEdit* m_search = nullptr;
    TcxGrid* m_grid = nullptr;
    QGroupBox* m_details = nullptr;
    NamedControls<QLabel> m_fields;  // the account's details
    QToolButton* m_sepettus = nullptr;
    QHash<QString, QToolButton*> m_statusButtons;
    // The pictures the order counts carry in their headers where their captions do not fit,
    // drawn once.
    QHash<GridColumn*, QIcon> m_countPictures;
    int m_listRequest = 0;
    bool m_cancelReturns = false;
};

}  // namespace zerda
