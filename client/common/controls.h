#pragma once

#include <QHash>
#include <QLabel>
#include <QPushButton>
#include <QString>
#include <QTabWidget>

namespace zerda {

// Controls created with the object names the tests and the layout refer to them by. A label
// shows its text as plain text, whatever it looks like: much of it comes from the server.
inline QLabel* namedLabel(QWidget* parent, const QString& name, const QString& text) {
    auto* l = new QLabel(parent);
    l->setTextFormat(Qt::PlainText);
    l->setText(text);
    l->setObjectName(name);
    return l;
}

inline QPushButton* namedButton(QWidget* parent, const QString& name, const QString& caption) {
    auto* b = new QPushButton(caption, parent);
    b->setObjectName(name);
    return b;
}

// Controls of one kind kept by their layout names as a window makes them, for a window that fills
// many of them from a row of data: looked up in the window's own table, not in its widget tree.
template <class Control>
class NamedControls {
public:
    Control* add(Control* control) {
        m_controls.insert(control->objectName(), control);
        return control;
    }
    Control* operator[](const QString& name) const {
        Control* control = m_controls.value(name);
        Q_ASSERT_X(control, "NamedControls", qPrintable(name));
        return control;
    }
    Control* operator[](const char* name) const { return (*this)[QString::fromLatin1(name)]; }

private:
    QHash<QString, Control*> m_controls;
};

// Runs `shown` every time the tab becomes the current page, for as long as `receiver` lives.
template <class Receiver, class Shown>
void whenTabShown(QTabWidget* pages, QWidget* tab, Receiver* receiver, Shown shown) {
    QObject::connect(pages, &QTabWidget::currentChanged, receiver, [pages, tab, receiver, shown] {
        if (pages->currentWidget() == tab)
            (receiver->*shown)();
    });
}

}  // namespace zerda
