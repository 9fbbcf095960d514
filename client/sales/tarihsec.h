#pragma once

#include <QDate>
#include <QDialog>

class QDateEdit;
class QLabel;

namespace zerda {

// "Tarih Seç": the date, or the two dates, of a report; both today's at first. "Seç" accepts.
class Ttarihsec : public QDialog {
    Q_OBJECT
public:
    explicit Ttarihsec(QWidget* owner = nullptr);

    // For the reports of one date: the second picker and its label go.
    void singleDate();
    void Button1Click();

    QDate tarih1() const;
    QDate tarih2() const;

protected:
    void showEvent(QShowEvent* event) override;

private:
    QDateEdit* m_picker1;
    QDateEdit* m_picker2;
    QLabel* m_label2;
};

}  // namespace zerda
