#include "basket/onaysip.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

#include "common/controls.h"
#include "common/desktop.h"
#include "common/resources.h"

namespace zerda {

namespace {

// The summary and the warning hold the user's and the server's texts as they are.
QLabel* plainLabel(QWidget* parent, const char* name, const QString& text) {
    QLabel* l = namedLabel(parent, QLatin1String(name), text);
    l->setTextFormat(Qt::PlainText);
    return l;
}

}  // namespace

TONAYSIP::TONAYSIP(const QString& summary, const QString& warning, QWidget* owner)
    : QDialog(owner, Qt::Tool) {
    setObjectName(QStringLiteral("ONAYSIP"));
    setWindowTitle(QStringLiteral("Sipariş Onay"));
    setModal(true);
    auto* layout = new QVBoxLayout(this);

    m_summary = plainLabel(this, "Label2", summary);
    // The summary's colons stand under one another only in a fixed-pitch font.
    m_summary->setFont(programFixedPitchFont(16, true));
    // A long note wraps instead of widening the window past the screen.
    m_summary->setWordWrap(true);
    layout->addWidget(m_summary);

    m_warning = plainLabel(this, "Label3", warning);
    m_warning->setFont(programFixedPitchFont(13, true));
    m_warning->setWordWrap(true);
    m_warning->setStyleSheet(QStringLiteral("color: red;"));
    layout->addWidget(m_warning);

    auto* question = plainLabel(
        this, "Label1", QStringLiteral("Yukarıda bilgileri verilen siparişi onaylıyor musunuz ?"));
    QFont bold = question->font();
    bold.setBold(true);
    question->setFont(bold);
    question->setAlignment(Qt::AlignCenter);
    layout->addWidget(question);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    for (const auto& [name, caption, accept] :
         {std::tuple{"Button1", "Evet", true}, {"Button2", "Hayır", false}}) {
        QPushButton* b = namedButton(this, QLatin1String(name), QString::fromUtf8(caption));
        b->setMinimumWidth(100);
        connect(b, &QPushButton::clicked, this, accept ? &QDialog::accept : &QDialog::reject);
        buttons->addWidget(b);
    }
    buttons->addStretch(1);
    layout->addLayout(buttons);
}

void TONAYSIP::showEvent(QShowEvent* event) {
    QWidget* owner = parentWidget() ? parentWidget()->window() : nullptr;
    const QScreen* screen = owner && owner->screen() ? owner->screen() : this->screen();
    if (screen) {
        // Within the screen, with room for the frame; the summary wraps to fit.
        const QRect area = screen->availableGeometry();
        setMaximumSize(area.width() - 40, area.height() - 60);
        adjustSize();
    }
    QDialog::showEvent(event);
    placeCentred(this, owner);
}

}  // namespace zerda
