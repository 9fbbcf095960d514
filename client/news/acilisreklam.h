#pragma once

#include <QDialog>
#include <QImage>
#include <memory>
#include <optional>

#include "protocol/records.h"
#include "server/connection.h"

class QLabel;
class QPushButton;

namespace zerda {

class TBusyIndicator;

// The opening adverts, one at a time, fetched from the server as the user moves between them.
// Clicking an advert with an action closes the window with OK; the owner then carries the action
// out. Any key but the arrows closes it without one.
//
// One load at a time uses the window's connection: while an advert loads, previous and next do
// nothing.
class Tacilisreklam : public QDialog {
    Q_OBJECT
public:
    explicit Tacilisreklam(QWidget* owner = nullptr);

    // Prepares the window with its own clone of the connection and copy of the session, and
    // loads the first advert.
    void Ac(QWidget* owner, const Connection& _bagc, const TSonucBilgisi& _sbilgi);
    void REsimGoster(int n);

    void Button1Click();     // previous
    void Button2Click();     // next
    void Button1xxxClick();  // "Kapat"
    void cxImage1Click();

    const QString& arama() const { return m_arama; }
    int sirasi() const { return m_sirasi; }
    int adet() const { return m_adet; }
    bool loading() const { return m_loading; }

Q_SIGNALS:
    // An advert's load has ended, whether it came or not.
    void advertLoaded();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void setPosition();
    void showAdvert(const TAcilisEkran& advert, const QImage& picture);
    void FormKeyDown(int key);

    std::shared_ptr<Connection> bagc;
    TSonucBilgisi sbilgi;
    QLabel* m_Label1 = nullptr;
    QLabel* m_cxImage1 = nullptr;
    QLabel* m_Label2 = nullptr;
    QPushButton* m_Button1 = nullptr;
    QPushButton* m_Button2 = nullptr;
    TBusyIndicator* m_gifstokara = nullptr;
    int m_adet = 0;
    int m_sirasi = 1;
    QString m_arama;
    bool m_loading = false;
};

// The opening adverts over the owner, modal; the action of the advert clicked, if one was.
std::optional<QString> showOpeningAdverts(QWidget* owner, const Connection& bagc,
                                          const TSonucBilgisi& sbilgi);

}  // namespace zerda
