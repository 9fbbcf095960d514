#pragma once

#include <QLabel>
#include <QLineEdit>
#include <QList>
#include <QString>

namespace zerda {

// What a typed number came to: its value, or why it was refused (a Turkish sentence).
struct NumberReading {
    bool ok = false;
    double value = 0;
    QString problem;
};

// Reads a number the way a Turkish user writes it: "," is the decimal mark and "." groups
// thousands ("1.234,50"). A dot that cannot be a grouping is the decimal mark ("12.5"); one that
// could be either ("12.345") is refused rather than guessed. A trailing "TL" or "%" is allowed;
// at most four decimals. An empty text reads as 0.
NumberReading readTurkishNumber(const QString& typed);

// A box for a price or a rate: shows its value with two to four decimals (and a suffix such as
// " TL"), and reads back what is typed. A wrong entry is never turned into another number: the
// box keeps its last right value, turns red and says why (problem()).
class NumberBox : public QLineEdit {
    Q_OBJECT
public:
    explicit NumberBox(const QString& objectName, QWidget* parent = nullptr);

    // Values outside [least, most] are refused; what names the value in the reason.
    void setLimits(double least, double most, const QString& what);
    // An empty box is refused instead of read as 0.
    void setRequired(bool required) { m_required = required; }
    void setSuffix(const QString& suffix) { m_suffix = suffix; }
    // The decimals shown: at least two, more when the value has them, up to the given number.
    void setMostDecimals(int decimals) { m_mostDecimals = decimals; }

    // The value as it was given or last typed correctly.
    double value() const { return m_value; }
    void setValue(double value);
    // Why the typed text was refused; empty when it reads.
    QString problem() const { return m_problem; }

Q_SIGNALS:
    void problemChanged(const QString& problem);

private:
    void readTyped(const QString& typed);
    void setProblem(const QString& problem);

    double m_value = 0;
    double m_least = 0;
    double m_most = 1e12;
    QString m_what = QStringLiteral("Değer");
    QString m_suffix;
    int m_mostDecimals = 4;
    bool m_required = false;
    QString m_problem;
};

// A red line that tells what is wrong with the first of some number boxes; hidden while all of
// them read.
class NumberProblemLabel : public QLabel {
    Q_OBJECT
public:
    NumberProblemLabel(const QList<NumberBox*>& boxes, QWidget* parent);
    // The first box holding a wrong entry, focused with its reason shown; null when none does.
    NumberBox* focusFirstWrong();
    // Whether every box reads: nothing is worked out from one that does not.
    bool allRead() const;

private:
    void refresh();
    QList<NumberBox*> m_boxes;
};

}  // namespace zerda
