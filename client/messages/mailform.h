#pragma once

#include <QDialog>
#include <memory>

#include "protocol/records.h"
#include "server/connection.h"

class QLineEdit;
class QPlainTextEdit;
class QPushButton;

namespace zerda {

// "Mail Gönder": the dealer writes to the distributor. The subject and the lines of the text go
// to the server with the account's details; the server composes the e-mail.
//
// The send runs on a background task over the form's own connection clone; while it runs the
// form can't be closed and "Gönder" waits, so one send at a time uses the clone. The form stays
// open with its texts afterwards, for another message.
class Tmailform : public QDialog {
    Q_OBJECT
public:
    Tmailform(QWidget* owner, const Connection& _c, const TSonucBilgisi& _b);

    void Button2Click();  // "Gönder"
    void Button1Click();  // "Kapat"
    bool busy() const { return m_sending; }

Q_SIGNALS:
    void sendFinished(bool sent);

protected:
    void closeEvent(QCloseEvent* event) override;
    void reject() override;

private:
    bool MailKontrol();
    void MailGonder();

    std::shared_ptr<Connection> bagc;
    TSonucBilgisi sbilgi;
    QLineEdit* baslik = nullptr;
    QPlainTextEdit* konu = nullptr;
    QPushButton* m_gonder = nullptr;
    bool m_sending = false;
};

}  // namespace zerda
