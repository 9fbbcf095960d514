/*
 * Builds a window whose WebPanel fills all of it above a right-aligned "Kapat" button that accepts
 * the dialog. openAddress hands a leniently parsed address to the panel, and address reads back
 * the panel's current URL.
 */
#include "session/istekformu.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

#include "common/desktop.h"
#include "common/webview.h"

namespace zerda {

Tformistekyeni::Tformistekyeni(QWidget* owner) : QDialog(owner), m_sitem(new WebPanel(this)) {
    setObjectName(QStringLiteral("formistekyeni"));
    resize(900, 700);
    placeCentred(this);
    auto* layout = new QVBoxLayout(this);
    m_sitem->setObjectName(QStringLiteral("sitem"));
    layout->addWidget(m_sitem, 1);
    auto* buttons = new QHBoxLayout;
    auto* close = new QPushButton(QStringLiteral("Kapat"), this);
    close->setObjectName(QStringLiteral("Button1"));
    // With auto-default off, Enter pressed while the page has focus does not close the window
    // through this button.
    close->setAutoDefault(false);
    connect(close, &QPushButton::clicked, this, &QDialog::accept);
    buttons->addStretch(1);
    buttons->addWidget(close);
    layout->addLayout(buttons);
}

void Tformistekyeni::openAddress(const QString& address) {
    // TolerantMode repairs common slips, such as unescaped spaces, rather than giving an invalid
    // URL.
    m_sitem->Navigate(QUrl(address, QUrl::TolerantMode));
}

QUrl Tformistekyeni::address() const {
    return m_sitem->url();
}

}  // namespace zerda
