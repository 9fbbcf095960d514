/*
 * A modal form for writing a subject and a multi-line text and sending them through the server.
 * Button2Click checks the fields with MailKontrol and starts MailGonder. MailGonder disables
 * Gönder, sets m_sending, and on a background task fetches the account's details, then calls the
 * server's mail method with them. The result handler reports the outcome, clears m_sending and
 * re-enables the button. While m_sending is set, Button1Click, reject and closeEvent all refuse to
 * close the form, so the user can't close it under a running send.
 */
#include "messages/mailform.h"

#include <QCloseEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>

#include "common/beklesin.h"
#include "common/controls.h"
#include "common/mesajgoster.h"
#include "common/utils.h"
#include "server/calls.h"
#include "server/proxim.h"
#include "server/servercall.h"
#include "session/identity.h"

namespace zerda {

// bagc holds the form's own clone of the caller's connection, and every send here goes over it.
Tmailform::Tmailform(QWidget* owner, const Connection& _c, const TSonucBilgisi& _b)
    : QDialog(owner), bagc(_c.CloneConnection()) {
    setObjectName(QStringLiteral("mailform"));
    setWindowTitle(QStringLiteral("Mail Gönder"));
    sbilgi.Kopyala(_b);
    resize(560, 400);

    auto* grid = new QGridLayout(this);
    grid->addWidget(new QLabel(QStringLiteral("Konu:"), this), 0, 0);
    baslik = new QLineEdit(this);
    baslik->setObjectName(QStringLiteral("baslik"));
    grid->addWidget(baslik, 0, 1);
    auto* mailLabel = new QLabel(QStringLiteral("Mail:"), this);
    mailLabel->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    grid->addWidget(mailLabel, 1, 0);
    konu = new QPlainTextEdit(this);
    konu->setObjectName(QStringLiteral("konu"));
    // No wrapping, because the text goes out as its lines (see MailGonder): the lines the user
    // sees are the ones sent, and long lines scroll sideways instead.
    konu->setLineWrapMode(QPlainTextEdit::NoWrap);
    konu->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    konu->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    grid->addWidget(konu, 1, 1);
    // Row 1, the text box, takes all extra height when the form grows.
    grid->setRowStretch(1, 1);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    m_gonder = namedButton(this, QStringLiteral("Button2"), QStringLiteral("Gönder"));
    auto* kapat = namedButton(this, QStringLiteral("Button1"), QStringLiteral("Kapat"));
    // Neither button is an auto-default, so Enter typed in the subject line doesn't press Gönder
    // or Kapat.
    m_gonder->setAutoDefault(false);
    kapat->setAutoDefault(false);
    buttons->addWidget(m_gonder);
    buttons->addWidget(kapat);
    grid->addLayout(buttons, 2, 0, 1, 2);
    connect(m_gonder, &QPushButton::clicked, this, &Tmailform::Button2Click);
    connect(kapat, &QPushButton::clicked, this, &Tmailform::Button1Click);
    baslik->setFocus();
}

bool Tmailform::MailKontrol() {
    // Trim makes a subject of only spaces count as empty. The subject is checked before the text,
    // so only the first empty field gets the focus and a warning.
    if (Trim(baslik->text()).isEmpty()) {
        baslik->selectAll();
        baslik->setFocus();
        MesajGoster(QStringLiteral("Lütfen Başlık Giriniz !"), MessageKind::Warning,
                    {MessageButton::Ok}, MessageButton::Ok);
        return false;
    }
    if (Trim(konu->toPlainText()).isEmpty()) {
        konu->selectAll();
        konu->setFocus();
        MesajGoster(QStringLiteral("Lütfen Konu Giriniz !"), MessageKind::Warning,
                    {MessageButton::Ok}, MessageButton::Ok);
        return false;
    }
    return true;
}

void Tmailform::Button2Click() {
    // A disabled button means a send is already running, so a second call in the meantime returns
    // without checking or sending.
    if (!m_gonder->isEnabled() || !MailKontrol())
        return;
    MailGonder();
}

void Tmailform::MailGonder() {
    const QString subject = baslik->text();
    // The text is split into its lines and joined by CommaText into one string before it leaves.
    const QString text = CommaText(linesOf(konu->toPlainText()));
    m_sending = true;
    m_gonder->setEnabled(false);
    callServer<bool>(
        this, *bagc,
        [subject, text](TServerMethods1Client& proxy) {
            // Runs on the background task. The account's details come first, and a missing record
            // throws, so the mail call is never made without them.
            const std::optional<TMobilCariBilgisi> a =
                proxy.MobilCariBilgisiGetir(0, BilgisayarIdAl());
            if (!a)
                throw Error(QStringLiteral("Cari bilgileri alınamadı"));
            // The account's stored fields go out beside the subject and text; the argument before
            // the text is passed as an empty string.
            proxy.MailGonserCariNormal(BilgisayarIdAl(), subject, a->CARIADI(), a->ADRES1(),
                                       a->ADRES2(), a->ILCE(), a->SEHIR(), a->TEL1(), a->FAX1(),
                                       a->VERGIDAIRESI(), a->VERGINO(), a->YETKILI(),
                                       a->KULLANICIADI(), a->SIFRE(), a->MAIL(), QString(), text);
            return true;
        },
        [this](Result<bool> sent) {
            // A line out of reach or the server's refusal is told in its own words first.
            if (!sent && sent.failure().kind != Failure::Kind::Local)
                reportFailure(sent.failure());
            // Every failure, of any kind, then ends in the generic retry message; a Local failure
            // gets only that message.
            if (!sent)
                MesajGoster(QStringLiteral("Mail Göndermede Hata\r\nLütfen Tekrar Deneyin !"),
                            MessageKind::Error, {MessageButton::Ok}, MessageButton::Ok);
            else
                MesajGoster(QStringLiteral("Mail Gönderildi !"), MessageKind::Information,
                            {MessageButton::Ok}, MessageButton::Ok);
            // Only here is the form released: m_sending clears and Gönder comes back, with the
            // subject and text left in place for another send.
            m_sending = false;
            m_gonder->setEnabled(true);
            // sendFinished carries true only when the server call succeeded.
            Q_EMIT sendFinished(sent.ok());
        });
}

void Tmailform::Button1Click() {
    // Kapat does nothing during a send; otherwise the form closes as accepted.
    if (!m_sending)
        accept();
}

void Tmailform::reject() {
    // Escape and any other reject are ignored while a send runs.
    if (!m_sending)
        QDialog::reject();
}

void Tmailform::closeEvent(QCloseEvent* event) {
    // Ignoring the event keeps the window open when it is closed from its title bar during a send.
    if (m_sending)
        event->ignore();
    else
        QDialog::closeEvent(event);
}

}  // namespace zerda
