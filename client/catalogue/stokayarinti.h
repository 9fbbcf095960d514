#pragma once

#include <QDialog>
#include <QLineEdit>

#include "common/controls.h"
#include "common/numberbox.h"

class QGridLayout;
class QLabel;
class QSpinBox;
class QWidget;

namespace zerda {

class TAsyncResim;

// "Sepete Ekle": one product with its codes, pictures and price; the quantity (and for
// salespeople the price and the rates) chosen, the line's discount, price with VAT and amount
// worked out as the user types. OK sends the line; the opener does that.
class Tstokayarinti : public QDialog {
    Q_OBJECT
public:
    // The dialog for a stock number (0 when the opener gives none).
    explicit Tstokayarinti(QWidget* owner, int _stokno = 0);

    double kdvlifiyat = 0;  // the VAT-inclusive unit price the opener hands over
    double kdvoran = 0;     // VAT rate in percent

    int stokno() const { return m_stokno; }
    QSpinBox* adet() const { return m_adet; }
    NumberBox* box(const char* name) const;  // birimfiyat, indtutar, ..., edindirim1..4
    QLabel* label(const char* name) const;
    TAsyncResim* asyncResim() const { return m_async; }
    // Shows a picture in Image1, kept in proportion and centred.
    void setImage1(const QImage& picture);
    // The frame shown where there is no picture.
    void showNoPicture();
    // The discount caption: a prefix such as "İndirim: %" and the rates as the server wrote them.
    // Once the user edits a rate, the caption follows the boxes.
    void setDiscountCaption(const QString& prefix, const QString& rates);
    // The opener lets a salesperson change the price and the rates, showing them or not.
    void setPricesEditable(bool editable, bool showRates);

    // Are there discounts to show: the four rates add up to more than 1.
    bool IndirimVarmi() const;
    void Hesapla();
    // Refused while a box holds an entry that does not read; the reason is shown instead.
    void accept() override;

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget* buildHeader();
    QWidget* buildPictures();
    QWidget* buildBottom();
    void showEditedRates();

    int m_stokno;
    QSpinBox* m_adet = nullptr;
    QLabel* m_image1 = nullptr;
    TAsyncResim* m_async = nullptr;
    QWidget* m_rates = nullptr;  // GridPanel2
    bool m_shown = false;
    NamedControls<NumberBox> m_boxes;
    NamedControls<QLabel> m_labels;
    NumberProblemLabel* m_problem = nullptr;
    QString m_discountPrefix;
    bool m_ratesEdited = false;
};

}  // namespace zerda
