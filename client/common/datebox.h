#pragma once

#include <QDateEdit>

namespace zerda {

// A date box in the Turkish day.month.year form ("01.11.2026") that takes a date typed in full:
// a section that fills up moves on by itself, and the dot typed after it is then not taken as a
// second move, which would skip the month. "/", "," and "-" are taken as the dot.
class DateBox : public QDateEdit {
    Q_OBJECT
public:
    explicit DateBox(const QString& objectName, QWidget* parent = nullptr);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;

private:
    bool m_movedOnByItself = false;
};

}  // namespace zerda
