#pragma once

#include <QDialog>
#include <functional>
#include <memory>
#include <optional>

#include "protocol/records.h"
#include "server/connection.h"
#include "session/dosyaindir.h"

class QCheckBox;
class QLineEdit;
class QPushButton;

namespace zerda {

class TBusyIndicator;
class TServerMethods1Client;

// "Giriş": the server is asked with nothing but the workstation identifier and answers with the
// session of the user bound to it; the typed name and password are compared with it. The dialog
// fills the opener's session record in place.
class Tgirisform : public QDialog {
    Q_OBJECT
public:
    static constexpr int kIstemciSurumu = kProgramVersion;

    explicit Tgirisform(QWidget* owner = nullptr);
    ~Tgirisform() override;

    QString idsi;                     // the workstation identifier, computed at creation
    Connection* bagc = nullptr;       // the opener's connection
    TSonucBilgisi* sbilgi = nullptr;  // the opener's session record itself
    // A salesperson's choice of the account, over the login; false when none was chosen (the
    // program then ends).
    std::function<bool(QWidget* owner)> chooseAccount;

    void Button1Click();

Q_SIGNALS:
    // An attempt has ended: the dialog is back to idle (or closed).
    void attemptFinished();

protected:
    // Centred on the screen.
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void reject() override;

private:
    struct Answer;

    void FormCreate();
    void AyarOku();
    void AyarKaydet();
    void Devamet(const QString& externalAddress);
    static bool GirisBilgisiAl(Connection& clone, const QString& idsi, Answer& answer,
                               const std::shared_ptr<std::atomic<bool>>& gone);
    static int failedLoginsSince(TServerMethods1Client& proxy, const TSonucBilgisi& session);
    void completeAttempt(const Answer& answer);
    void fail(const QString& text, int kind);
    void CariSec();
    void GuncellemeIndir();
    void IstekFormuAc(const QString& webBase);
    void Button2Click();

    QLineEdit* m_adi = nullptr;
    QLineEdit* m_sifre = nullptr;
    QCheckBox* m_hatirla = nullptr;
    QPushButton* m_giris = nullptr;
    TBusyIndicator* m_busy = nullptr;
    std::shared_ptr<std::atomic<bool>> m_gone;  // tells the look-ups that the dialog is gone
};

}  // namespace zerda
