#pragma once

#include <QPointer>
#include <QWidget>

namespace zerda {

// While it lives the widget shows that it waits on the server (the busy cursor over it); the
// rest of the window stays usable. Several marks on one widget nest.
class WaitMark {
public:
    explicit WaitMark(QWidget* widget);
    ~WaitMark();
    WaitMark(const WaitMark&) = delete;
    WaitMark& operator=(const WaitMark&) = delete;

private:
    QPointer<QWidget> m_widget;
};

// Whether a mark lives on the widget.
bool isWaiting(const QWidget* widget);

}  // namespace zerda
