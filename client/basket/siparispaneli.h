#pragma once

#include <QWidget>
#include <functional>

#include "common/clientdataset.h"
#include "common/toplamlar.h"
#include "protocol/records.h"
#include "server/connection.h"
#include "server/tablereader.h"

class QComboBox;
class QLabel;
class QPlainTextEdit;
class QPushButton;

namespace zerda {

class TRadioGroup;
class TcxGridView;

// The basket tab's lower panel: delivery option, cargo type and company, the note, the totals
// group, "Gönder" (the order of the ticked lines, after a confirmation) and "Excel Kaydet".
class OrderPanel : public QWidget {
    Q_OBJECT
public:
    struct Parts {
        ClientDataSet* sepet = nullptr;
        Connection* bagc = nullptr;
        const TSonucBilgisi* sbilgi = nullptr;
        QLabel* lbluyarbakiye = nullptr;
        TcxGridView* grid = nullptr;       // exported by "Excel Kaydet"
        std::function<void()> sepetGetir;  // reloads the basket after an order
    };

    explicit OrderPanel(QWidget* parent = nullptr);
    // The panel's partners; set once the basket exists.
    void setParts(Parts parts) { m_parts = std::move(parts); }

    // Loads the delivery options (the second one preselected) and the cargo types (none) on a
    // worker; then choicesLoaded. Likewise KargolarGetir and companiesLoaded.
    void TeslimKargoGetir();
    // Another dealer: no cargo type, company or note of the one before stays chosen.
    void forgetChoices();
    void boxkargoClick();
    void KargolarGetir(int gn);
    void kargocomboChange();
    void Button1Click();  // "Gönder"
    // Sends the order on a worker, "Gönder" disabled meanwhile; then tells the outcome and emits
    // orderSent.
    void SiparisGonder(int kargoyeni, int kargo, int teslim);
    void Button2Click();  // "Excel Kaydet"

    // The seven lines of the confirmation, joined by CR LF.
    QString orderSummary() const;

    ClientDataSet& kargo() { return m_kargo; }
    // The totals of the ticked lines, which the basket writes.
    const TotalLabels& totals() const { return m_totals; }

Q_SIGNALS:
    void choicesLoaded(bool ok);
    void companiesLoaded(bool ok);
    void orderSent(bool ok);

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    QWidget* buildMessageGroup();
    // Shows a warning of the checks and ends the send; false when the check failed.
    bool check(bool passed, const QString& message);
    void showCompanies(TableReader& companies);

    Parts m_parts;
    ClientDataSet m_kargo;
    TRadioGroup* m_teslimbox;
    TRadioGroup* m_boxkargo;
    QComboBox* m_kargocombo;
    QLabel* m_uyarikargo;
    QPlainTextEdit* m_aciklamagir;
    TotalLabels m_totals;
    QPushButton* m_gonder;
    int m_companiesRequest = 0;
};

}  // namespace zerda
