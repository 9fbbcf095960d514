/*
 * The login dialog. A click, or Return in a filled password box, first looks up the external
 * address in the background; only an answer lets the attempt go on. A second background step then
 * asks the server, on a cloned connection, for the session bound to the workstation identifier and
 * gathers the machine's identity into an Answer. completeAttempt copies all of this into the
 * opener's record, compares the typed name and password with the returned ones, and then accepts,
 * reports a failure, starts the update or opens the request form. The opener must set bagc and
 * sbilgi before the first click. The shared m_gone flag stops the address look-ups once the dialog
 * is gone.
 */
#include "session/girisformu.h"

#include <QCheckBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "common/asynctask.h"
#include "common/beklesin.h"
#include "common/customerrules.h"
#include "common/desktop.h"
#include "common/mesajgoster.h"
#include "common/resources.h"
#include "common/settings.h"
#include "server/calls.h"
#include "server/proxim.h"
#include "session/ayarlar.h"
#include "session/dosyaindir.h"
#include "session/identity.h"
#include "session/istekformu.h"

namespace zerda {

// What the background steps bring back to the dialog.
struct Tgirisform::Answer {
    // Present whenever ok is true: GirisBilgisiAl throws, and so returns false, when the server
    // sends no session, and completeAttempt reads it only after checking ok.
    std::optional<TSonucBilgisi> session;
    // Gathered only after the server has answered, so they stay empty in a failed attempt.
    QString bilgisayarAdi, kullanici, icIp, bilgisayarId, disIp;
    int failedLogins = 0;  // wrong passwords tried for the user since it was last told
    bool ok = false;       // the server answered
    QString error;         // why it did not, when it said so
};

// m_gone is created here and copied into every background lambda, so the flag outlives the dialog
// for as long as a look-up still holds it.
Tgirisform::Tgirisform(QWidget* owner)
    : QDialog(owner, Qt::Tool | Qt::WindowTitleHint | Qt::WindowCloseButtonHint),
      m_gone(std::make_shared<std::atomic<bool>>(false)) {
    setObjectName(QStringLiteral("girisform"));
    setWindowTitle(QStringLiteral("Giriş"));
    setFixedSize(368, 550);
    setFont(programFont(13, true));

    auto* background = new QLabel(this);
    background->setObjectName(QStringLiteral("Image1"));
    // rect() already has the fixed 368 by 550 size here, so the gradient covers the whole dialog.
    background->setGeometry(rect());
    background->setStyleSheet(QStringLiteral(
        "background: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 #0B5394, stop:1 #E9EFF6);"));
    auto* logo = new QLabel(this);
    logo->setPixmap(Icons::logo(QSize(300, 100)));
    logo->setGeometry(34, 20, 300, 100);
    auto* address = new QLabel(this);
    address->setObjectName(QStringLiteral("RxLabel1"));
    address->setAlignment(Qt::AlignCenter);
    address->setText(QStringLiteral(
        "Zerda Otomotiv Yedek Parça San. ve Tic. A.Ş.\nİkitelli OSB Oto Sanayi Sitesi\n"
        "34490 Başakşehir / İstanbul\nsiparis@zerdaotomotiv.com.tr\n0 (212) 555 00 00"));
    address->setGeometry(14, 130, 340, 110);
    auto* nameLabel = new QLabel(QStringLiteral(" Kullanıcı Adı:"), this);
    nameLabel->setObjectName(QStringLiteral("Label1"));
    auto* passwordLabel = new QLabel(QStringLiteral(" Şifre:"), this);
    passwordLabel->setObjectName(QStringLiteral("Label2"));
    for (QLabel* l : {nameLabel, passwordLabel})
        l->setStyleSheet(
            QStringLiteral("color: white; background: #004080;"));  // colour value 8404992
    nameLabel->setGeometry(34, 270, 300, 24);
    passwordLabel->setGeometry(34, 330, 300, 24);
    m_adi = new QLineEdit(this);
    m_adi->setObjectName(QStringLiteral("adi"));
    m_adi->setGeometry(34, 296, 300, 28);
    m_sifre = new QLineEdit(this);
    m_sifre->setObjectName(QStringLiteral("sifre"));
    m_sifre->setEchoMode(QLineEdit::Password);
    m_sifre->setGeometry(34, 356, 300, 28);
    // Both entries are passed to upperCaseEntry. Their key presses also go through eventFilter
    // below, which turns Return into moving on or logging in.
    for (QLineEdit* e : {m_adi, m_sifre}) {
        upperCaseEntry(e);
        e->installEventFilter(this);
    }
    m_hatirla = new QCheckBox(QStringLiteral("Beni hatırla"), this);
    m_hatirla->setObjectName(QStringLiteral("benihatirla"));
    m_hatirla->setChecked(true);
    m_hatirla->setGeometry(34, 392, 300, 24);
    m_giris = new QPushButton(QStringLiteral("Giriş"), this);
    m_giris->setObjectName(QStringLiteral("Button1"));
    m_giris->setGeometry(34, 430, 145, 36);
    // With autoDefault off, neither button becomes the dialog's default by taking focus, so Return
    // is handled by the event filter and not by a button.
    m_giris->setAutoDefault(false);
    connect(m_giris, &QPushButton::clicked, this, &Tgirisform::Button1Click);
    auto* cancel = new QPushButton(QStringLiteral("Vazgeç"), this);
    cancel->setObjectName(QStringLiteral("Button2"));
    cancel->setGeometry(189, 430, 145, 36);
    cancel->setAutoDefault(false);
    connect(cancel, &QPushButton::clicked, this, &Tgirisform::Button2Click);
    m_busy = new TBusyIndicator(QStringLiteral("RxGIFAnimator1"), this);
    m_busy->setFixedSize(28, 28);
    m_busy->move(170, 480);
    m_busy->hide();
    setTabOrder(m_giris, cancel);
    setTabOrder(cancel, m_hatirla);
    setTabOrder(m_hatirla, m_adi);
    setTabOrder(m_adi, m_sifre);
    // FormCreate runs only after all widgets exist, because AyarOku writes into the check box and
    // both entries.
    FormCreate();
    m_adi->setFocus();
}

void Tgirisform::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    placeCentred(this);
}

// A DisIpAl loop that is still retrying sees the flag through its own shared copy and returns
// empty instead of asking again.
Tgirisform::~Tgirisform() {
    *m_gone = true;
}

// The identifier is computed once and sent in every attempt; the value stored in the session
// record is computed afresh in GirisBilgisiAl.
void Tgirisform::FormCreate() {
    idsi = BilgisayarIdAl();
    AyarOku();
}

// When the settings can't be read, the widgets keep their start state: remember checked and both
// entries empty. The stored name and password are filled in only when remember was saved as true.
void Tgirisform::AyarOku() {
    LoginSettings settings;
    if (!zerda::AyarOku(settingsFilePath(), settings))
        return;
    m_hatirla->setChecked(settings.hatirla);
    if (settings.hatirla) {
        m_adi->setText(settings.isim);
        m_sifre->setText(settings.sifre);
    }
}

// Writes the typed values and the remember state as they are; it is called only after a proven
// login.
void Tgirisform::AyarKaydet() {
    zerda::AyarKaydet(settingsFilePath(), {m_adi->text(), m_sifre->text(), m_hatirla->isChecked()});
}

// Return or Enter in the name box selects the password box and moves focus there. In the password
// box it starts a login. In either box, an entry that is blank after trimming gets a warning and
// keeps the focus instead.
bool Tgirisform::eventFilter(QObject* watched, QEvent* event) {
    if ((watched == m_adi || watched == m_sifre) && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key != Qt::Key_Return && key != Qt::Key_Enter)
            return QDialog::eventFilter(watched, event);
        auto* edit = static_cast<QLineEdit*>(watched);
        if (edit->text().trimmed().isEmpty()) {
            standardMessage(QMessageBox::Warning,
                            edit == m_adi ? QStringLiteral("Lütfen kullanıcı adını giriniz !")
                                          : QStringLiteral("Lütfen kullanıcı şifresini giriniz !"));
            edit->selectAll();
            edit->setFocus();
        } else if (edit == m_adi) {
            m_sifre->selectAll();
            m_sifre->setFocus();
        } else {
            Button1Click();
        }
        return true;  // the key is used up either way
    }
    return QDialog::eventFilter(watched, event);
}

// The button stays disabled until fail or Devamet's empty-address branch enables it again, so only
// one attempt runs at a time.
void Tgirisform::Button1Click() {
    m_giris->setText(QStringLiteral("Bağlanıyor..."));
    m_giris->setEnabled(false);
    m_busy->show();
    const auto gone = m_gone;
    runThenCallback(
        this, [gone] { return DisIpAl([gone] { return gone->load(); }); },
        [this](const QString& address) {
            m_giris->setText(QStringLiteral("Giriş!"));
            m_busy->hide();
            // The address serves here only as proof that the network is reachable; the one stored
            // in the session is looked up again in GirisBilgisiAl.
            Devamet(address);
        });
}

void Tgirisform::Devamet(const QString& externalAddress) {
    // The busy indicator was already hidden by the callback; this branch only re-enables the
    // button and reports the end of the attempt.
    if (externalAddress.trimmed().isEmpty()) {
        MesajGoster(QStringLiteral("Bağlantı Kurulamıyor Lütfen Tekrar Deneyiniz !"),
                    MessageKind::Error, {MessageButton::Ok}, MessageButton::Ok);
        m_giris->setEnabled(true);
        Q_EMIT attemptFinished();
        return;
    }
    // HostName is read from the settings on every attempt, so a changed host takes effect at the
    // next try.
    bagc->setParam(QStringLiteral("HostName"), Settings::text(Setting::B2BHost));
    // The server answers with the password only to whoever proves it; from here on every call of
    // the session carries these credentials.
    bagc->setCredentials(m_adi->text(), m_sifre->text());
    // The background step works only on this clone, copied here, and never touches bagc; the
    // shared pointer keeps the clone alive inside the lambda.
    std::shared_ptr<Connection> clone = bagc->CloneConnection();
    // The identifier is copied so that the lambda reads no member of a dialog that may already be
    // destroyed.
    const QString id = idsi;
    const auto gone = m_gone;
    runThenCallback(
        this,
        [clone, id, gone] {
            Answer answer;
            answer.ok = GirisBilgisiAl(*clone, id, answer, gone);
            return answer;
        },
        [this](const Answer& answer) { completeAttempt(answer); });
}

// Runs away from the widgets, which is why it is static. It returns false without error text when
// no connection can be made, so only the generic failure is shown. It also returns false with the
// Error's message when a call throws. The clone is closed on both the error path and the success
// path.
bool Tgirisform::GirisBilgisiAl(Connection& clone, const QString& idsi, Answer& answer,
                                const std::shared_ptr<std::atomic<bool>>& gone) {
    if (!BaglantiKur(clone, 0))
        return false;
    try {
        TServerMethods1Client proxy(clone);
        answer.session = proxy.BuyukGetir(idsi);
        if (!answer.session)
            throw Error(QStringLiteral("Sunucu bu iş istasyonu için oturum bilgisi göndermedi"));
        // The count is asked while the connection is still open, right after the session has
        // arrived.
        answer.failedLogins = failedLoginsSince(proxy, *answer.session);
    } catch (const Error& e) {
        clone.Close();
        answer.error = e.message();
        return false;
    }
    clone.Close();
    // These are gathered after the connection is closed. The external-address look-up repeats
    // until it answers or the dialog is gone, so the attempt can wait here.
    answer.bilgisayarAdi = BilgisayarAdiAl();
    answer.kullanici = WindowsKullaniciAl();
    answer.icIp = YerelIpAl();
    answer.bilgisayarId = BilgisayarIdAl();
    answer.disIp = DisIpAl([gone] { return gone->load(); });
    return true;
}

// Once the server has answered with the password the user proved, how many wrong ones were tried
// for that user meanwhile; 0 when it can't tell, which never stands in the way of the login.
int Tgirisform::failedLoginsSince(TServerMethods1Client& proxy, const TSonucBilgisi& session) {
    if (session.SIFRE().isEmpty())
        return 0;
    try {
        return proxy.FailedLoginCount();
    } catch (const Error&) {
        return 0;
    }
}

// If the server answered, the opener's record is overwritten before the credentials are compared,
// even when they then turn out wrong. The specific error is shown first, then the generic failure.
void Tgirisform::completeAttempt(const Answer& answer) {
    m_busy->hide();
    if (!answer.error.isEmpty())
        standardMessage(QMessageBox::Critical, answer.error);
    if (!answer.ok) {
        fail(QStringLiteral("Bağlantı Kurulamadı !"), int(MessageKind::Error));
        return;
    }
    sbilgi->Kopyala(*answer.session);
    sbilgi->setBilgiSayarAdi(answer.bilgisayarAdi);
    sbilgi->setBilgisayarKullanici(answer.kullanici);
    sbilgi->setIcip(answer.icIp);
    sbilgi->setBILGISAYARID(answer.bilgisayarId);
    sbilgi->setDisip(answer.disIp);
    // The server answers with the password only to whoever proved it. An update is taken only
    // then: an answer anybody could have made never starts one.
    const bool proven = !sbilgi->SIFRE().isEmpty() && sbilgi->ADI() == m_adi->text() &&
                        sbilgi->SIFRE() == m_sifre->text();
    // Any other version, lower as well as higher, starts the download. The function then returns
    // without emitting attemptFinished.
    if (proven && sbilgi->Version() != kIstemciSurumu) {
        GuncellemeIndir();  // the download window ends the program
        return;
    }
    // The request form opens and the program ends whether or not the credentials were proven.
    if (!sbilgi->Varmi()) {
        IstekFormuAc(Settings::text(Setting::WebBase));
        terminateProcess(0);
        return;
    }
    if (proven) {
        AyarKaydet();
        // A proven user whose AKTIF is not 1 falls through to the same wrong-credentials message
        // as a failed comparison.
        if (sbilgi->AKTIF() == 1) {
            if (answer.failedLogins > 0)
                MesajGoster(QStringLiteral("Son girişinizden bu yana kullanıcı adınızla %1 kez "
                                           "hatalı şifre denendi.\r\nBu denemeler size ait "
                                           "değilse şifrenizi değiştiriniz.")
                                .arg(answer.failedLogins),
                            MessageKind::Warning, {MessageButton::Ok}, MessageButton::Ok);
            // A salesperson must choose an account before the dialog is accepted; CariSec ends the
            // program otherwise.
            if (customerRules(sbilgi->MusteriTipi()).salesperson)
                CariSec();
            accept();
            Q_EMIT attemptFinished();
            return;
        }
    }
    fail(QStringLiteral("Kullanıcı Adı ve Şifre Hatalı Lütfen Tekrar Deneyiniz !"),
         int(MessageKind::Warning));
}

// kind arrives as an int and is cast back to MessageKind. Focus returns to the name box with its
// text selected, ready for the next try.
void Tgirisform::fail(const QString& text, int kind) {
    MesajGoster(text, MessageKind(kind), {MessageButton::Ok}, MessageButton::Ok);
    m_giris->setEnabled(true);
    m_adi->selectAll();
    m_adi->setFocus();
    Q_EMIT attemptFinished();
}

void Tgirisform::CariSec() {
    // A missing chooser ends the program with exit code 0, and so does a chooser that returns
    // false.
    if (!chooseAccount || !chooseAccount(this))
        terminateProcess(0);
}

void Tgirisform::GuncellemeIndir() {
    // The server's version goes to the download dialog, and exec blocks until that dialog closes.
    Tdosyaindir download(this, sbilgi->Version());
    download.exec();
}

void Tgirisform::IstekFormuAc(const QString& webBase) {
    Tformistekyeni form(this);
    form.setWindowTitle(QStringLiteral("Zerda Otomotiv B2B İstek Formu"));
    // Nothing is encoded; the value after kullanici= is one blank.
    form.openAddress(webBase + QStringLiteral("formmailgonder.aspx?carino=0&kullanici= &id=") +
                     BilgisayarIdAl());
    form.exec();
}

void Tgirisform::Button2Click() {
    // Ends the program at once with exit code 0, without saving the settings.
    terminateProcess(0);
}

void Tgirisform::reject() {
    // The close box closes the dialog without success; the opener ends the program.
    *m_gone = true;
    QDialog::reject();
}

}  // namespace zerda
