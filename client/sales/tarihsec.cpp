/*
 * Builds a small tool dialog with two date pickers in a grid and a default "Seç" button that
 * accepts it. Callers read the chosen dates through tarih1 and tarih2 after the dialog is
 * accepted. singleDate hides the second row when only one date is needed. Each time the dialog is
 * shown, showEvent centres it over its parent and focuses the first picker.
 */
#include "sales/tarihsec.h"

#include <QDateEdit>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>

#include "common/controls.h"
#include "common/datebox.h"
#include "common/desktop.h"

namespace zerda {

namespace {

// Each picker is a DateBox carrying the given object name, widened to at least 130 pixels.
QDateEdit* datePicker(QWidget* parent, const QString& name) {
    auto* picker = new DateBox(name, parent);
    picker->setMinimumWidth(130);
    return picker;
}

}  // namespace

Ttarihsec::Ttarihsec(QWidget* owner)
    : QDialog(owner, Qt::Tool),
      m_picker1(datePicker(this, QStringLiteral("DateTimePicker1"))),
      m_picker2(datePicker(this, QStringLiteral("DateTimePicker2"))),
      m_label2(namedLabel(this, QStringLiteral("Label2"), QStringLiteral("Tarih 1:"))) {
    setObjectName(QStringLiteral("tarihsec"));
    setWindowTitle(QStringLiteral("Tarih Seç"));
    auto* layout = new QGridLayout(this);
    layout->addWidget(namedLabel(this, QStringLiteral("Label1"), QStringLiteral("Tarih 1:")), 0, 0);
    layout->addWidget(m_picker1, 0, 1);
    layout->addWidget(m_label2, 1, 0);
    layout->addWidget(m_picker2, 1, 1);
    QPushButton* choose = namedButton(this, QStringLiteral("Button1"), QStringLiteral("Seç"));
    // As the default button it is pressed by Enter from either picker.
    choose->setDefault(true);
    layout->addWidget(choose, 2, 0, 1, 2, Qt::AlignRight);
    connect(choose, &QPushButton::clicked, this, &Ttarihsec::Button1Click);
    // SetFixedSize keeps the dialog at its layout's size hint, so hiding the second row through
    // singleDate shrinks the dialog instead of leaving a blank row.
    layout->setSizeConstraint(QLayout::SetFixedSize);
}

void Ttarihsec::singleDate() {
    m_label2->hide();
    m_picker2->hide();
}

void Ttarihsec::Button1Click() {
    accept();
}

QDate Ttarihsec::tarih1() const {
    return m_picker1->date();
}

QDate Ttarihsec::tarih2() const {
    return m_picker2->date();
}

void Ttarihsec::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // Placement happens after the base showEvent, on every show, so a dialog reused over a moved
    // parent is centred again.
    placeCentred(this, parentWidget());
    m_picker1->setFocus();
}

}  // namespace zerda
