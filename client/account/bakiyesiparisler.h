#pragma once

#include <QDialog>
#include <QLineEdit>
#include <functional>

#include "account/siparisdipi.h"
#include "common/clientdataset.h"
#include "common/controls.h"
#include "common/numberbox.h"
#include "protocol/records.h"
#include "server/connection.h"
#include "server/tablereader.h"

class QFormLayout;
class QMenu;
class QPushButton;
class QSpinBox;

namespace zerda {

class TcxGrid;
class TServerMethods1Client;

// "Bakiye Siparişler": the open balance lines of an account with the footer of the focused line's
// order and the totals; a balance may be deleted, set anew, or (where switched on) repriced. Shown
// in the "Bakiyeler" tab without its frame, or on its own.
class Tbakiyesiparisler : public QDialog {
    Q_OBJECT
public:
    explicit Tbakiyesiparisler(QWidget* owner);

    Connection* bagc = nullptr;             // the main connection itself
    const TSonucBilgisi* sbilgi = nullptr;  // the session, or a copy for another account
    ClientDataSet bakiyesepet;

    // The columns and entries by customer type; the embedded form also shows the orders
    // received and given to salespeople.
    void adaptToCustomerType(int musteriTipi, bool gomulu);
    // Switches the repricing on: the first price's column and "Fiyat Değiştir".
    void enableRepricing();
    // Into the tab: frameless, "Kapat" hidden, filling it.
    void embedIn(QWidget* tab);
    // Loads the rows, the totals and the footer on a worker; then emits loaded and runs `then`.
    // A failure is told and the rows stay as they were.
    void BakiyeAlalim(std::function<void()> then = {});
    // The screen less 100 by 150 pixels, centred over the owner when shown.
    void Goster();
    // The number of open balance lines of the session's account, asked on a worker; done gets
    // it on the context's thread, nothing when the server could not tell.
    static void fetchOpenLineCount(QObject* context, const Connection& bagc,
                                   const TSonucBilgisi& session, std::function<void(int)> done);

    void B1Click();  // "Bakiyeyi Sil"
    void B2Click();  // "Bakiye Değiştir"
    void F1Click();  // "Fiyat Değiştir"

    TcxGrid* grid() const { return m_grid; }
    QMenu* menu() const { return m_menu; }

Q_SIGNALS:
    void loaded(bool ok);
    // The focused line's order footer has come.
    void footerShown();

protected:
    void showEvent(QShowEvent* event) override;

private:
    void BakiyeToplamla();
    void DipGoster();
    void SiparisDipAl(int idno);
    void focusedRecordChanged();
    // The focused line's fields, by name; false when no line is focused.
    bool focused(int& row) const;
    QVariant cell(int row, const char* field) const;
    void showLines(TableReader& rows);
    // Runs a change on a worker with a copy of the session, then loads the rows anew and runs
    // done; a failure is told instead.
    void changeBalance(std::function<void(TServerMethods1Client&, TSonucBilgisi)> call,
                       std::function<void()> done = {});

    TcxGrid* m_grid;
    OrderFooterPanel* m_dip;
    QMenu* m_menu;
    QAction* m_F1 = nullptr;  // "Fiyat Değiştir", where switched on
    QPushButton* m_kapat;
    QWidget* m_legend;
    TSiparisDipAyrinti asagi;
    bool m_loading = false;
    int m_footerRequest = 0;
};

// "Bakiye Değiştir": the line's details and the new balance, a whole number from 1 to 1000.
class Tbakiyedegistir : public QDialog {
    Q_OBJECT
public:
    explicit Tbakiyedegistir(QWidget* owner);
    QSpinBox* adet() const { return m_adet; }
    // Hides "Elimizde:" with its value.
    void hideOnHand();
    // A detail's value by its layout name: barkod, adi, finishkod, marka, model, alinansiparis,
    // teslimedilen, elimizde, eskibakiye.
    QLabel* field(const char* name) const { return m_fields[name]; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QSpinBox* m_adet;
    QFormLayout* m_form;
    NamedControls<QLabel> m_fields;
};

// "Fiyat Değiştir": a new price and first rate, with the net and VAT-inclusive unit price the
// line will have worked out as they are typed, by the same rules as the server's.
class Tfiyatdegistir : public QDialog {
    Q_OBJECT
public:
    explicit Tfiyatdegistir(QWidget* owner);
    NumberBox* fiyat() const { return m_fiyat; }
    NumberBox* iskonto() const { return m_iskonto; }
    // The line the new price is for: its quantity, VAT rate and the rates after the first, which
    // the change keeps.
    void setLine(double quantity, double vatRate, const QList<double>& laterRates);
    void NetHesapla();
    // Refused while a box holds an entry that does not read; the reason is shown instead.
    void accept() override;

private:
    NumberBox* m_fiyat;
    NumberBox* m_iskonto;
    QLabel* m_net = nullptr;
    QLabel* m_withTax = nullptr;
    NumberProblemLabel* m_problem = nullptr;
    double m_quantity = 1;
    double m_vatRate = 20;
    QList<double> m_laterRates;
};

}  // namespace zerda
