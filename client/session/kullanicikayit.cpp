/*
 * Builds the password request form, fills it and sends it. buildFields lays out labelled edits
 * from two row tables and chains their tab order. The constructor then fills the user and firm
 * names from its copy of the session record, and CariBilgisiDoldur asks the server for the rest of
 * the firm's details. "Gönder" runs Kontrol over the required edits and then SifreIstegiGonder.
 * m_gonder's enabled state and m_sending together keep one server call at a time on the shared
 * clone and keep the window open until a send has been answered.
 */
#include "session/kullanicikayit.h"

#include <QCloseEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>
#include <optional>

#include "common/beklesin.h"
#include "common/controls.h"
#include "common/mesajgoster.h"
#include "common/resources.h"
#include "server/calls.h"
#include "server/proxim.h"
#include "server/servercall.h"
#include "session/identity.h"

namespace zerda {

namespace {

// Used both as the window title and as the subject passed with the request.
const QString kBaslik = QStringLiteral("Şifre Değiştirme İsteği");

// One row of the form: its label and the edits side by side on it.
struct FieldRow {
    // Shown right-aligned in the grid's first column.
    const char* label;
    // Object names of the row's edits; edit() finds them by these names.
    QList<const char*> edits;
};

// Rows with two names put two edits side by side, one in each edit column.
const QList<FieldRow>& firmRows() {
    static const QList<FieldRow> rows = {{"Firma Adı:", {"firmaadi"}},
                                         {"Adres:", {"adres1"}},
                                         {"Adres2:", {"adres2"}},
                                         {"İlçe/Şehir:", {"ilce", "sehir"}},
                                         {"Telefon/Fax:", {"telefon", "fax"}},
                                         {"Vergi Dairesi / No:", {"vd", "vn"}},
                                         {"Yetkili:", {"yetkili"}}};
    return rows;
}

const QList<FieldRow>& userRows() {
    static const QList<FieldRow> rows = {{"Kullanıcı Adı:", {"kullaniciadi"}},
                                         {"Şifre:", {"sifre"}},
                                         {"Mail:", {"mail"}},
                                         {"Kargo Ambar:", {"kargoambar"}}};
    return rows;
}

// The edits that must not be empty, in the order they are checked, with their messages.
const QList<std::pair<const char*, const char*>>& requiredEdits() {
    // Optional edits such as adres2, fax, vd, vn and kargoambar are absent, so they may be sent
    // empty.
    static const QList<std::pair<const char*, const char*>> required = {
        {"firmaadi", "Firma Adı boş olamaz !"},
        {"adres1", "Adres boş olamaz !"},
        {"ilce", "İlçe Adı boş olamaz !"},
        {"sehir", "Şehir Adı boş olamaz !"},
        {"telefon", "Telefon  boş olamaz !"},
        {"yetkili", "Yetkili  boş olamaz !"},
        {"kullaniciadi", "Kullanıcı  boş olamaz !"},
        {"sifre", "Şifre  boş olamaz !"},
        {"mail", "Mail  boş olamaz !"}};
    return required;
}

// What a request carries besides the workstation: the edits' texts as typed.
struct Request {
    // Copied by value into the server call, so the texts stay those present when "Gönder" was
    // pressed even if the user edits the form while the call runs.
    QString firmaadi, adres1, adres2, ilce, sehir, telefon, fax, vd, vn, yetkili, kullaniciadi,
        sifre, mail, kargoambar;
};

QLabel* sectionTitle(const QString& text, QWidget* parent, const QString& name) {
    auto* title = new QLabel(text, parent);
    title->setObjectName(name);
    title->setAlignment(Qt::AlignCenter);
    return title;
}

}  // namespace

// Order matters: buildFields must run first, because m_lblid, edit() and m_gonder are only created
// there, and CariBilgisiDoldur disables m_gonder.
Tkullanicikayit::Tkullanicikayit(QWidget* owner, const Connection& _c, const TSonucBilgisi& _b)
    : QDialog(owner), bagc(_c.CloneConnection()) {
    setObjectName(QStringLiteral("kullanicikayit"));
    setModal(true);
    resize(705, 514);
    setFont(programFont(13, true));
    sbilgi.Kopyala(_b);
    buildFields();
    m_lblid->setText(QStringLiteral("Bilgisayar ID: ") + BilgisayarIdAl());
    edit("kullaniciadi")->setText(sbilgi.ADI());
    // The firm name comes from the session record only; the details call never overwrites it.
    edit("firmaadi")->setText(sbilgi.CariAdi());
    CariBilgisiDoldur();
    setWindowTitle(kBaslik);
}

void Tkullanicikayit::buildFields() {
    auto* layout = new QVBoxLayout(this);
    m_lblid = namedLabel(this, QStringLiteral("lblid"), QString());
    m_lblid->setTextInteractionFlags(Qt::TextSelectableByMouse);
    layout->addWidget(m_lblid);

    // Three columns: labels in column 0 and edits in columns 1 and 2, which share any extra width
    // equally.
    auto* grid = new QGridLayout;
    grid->setColumnStretch(1, 1);
    grid->setColumnStretch(2, 1);
    // Both captured by reference, so the row count runs on across both sections and the tab chain
    // links the last firm edit to the first user edit.
    int row = 0;
    QWidget* previous = nullptr;
    auto addRows = [&](const QList<FieldRow>& rows) {
        for (const FieldRow& r : rows) {
            grid->addWidget(new QLabel(QString::fromUtf8(r.label), this), row, 0, Qt::AlignRight);
            for (int i = 0; i < r.edits.size(); ++i) {
                QLineEdit* e = new QLineEdit(this);
                e->setObjectName(QLatin1String(r.edits[i]));
                m_edits.add(e);
                // A lone edit spans both edit columns; for "İlçe/Şehir:" ilce goes to column 1 and
                // sehir to column 2, each spanning one.
                grid->addWidget(e, row, 1 + i, 1, r.edits.size() == 1 ? 2 : 1);
                if (previous)
                    setTabOrder(previous, e);
                previous = e;
            }
            ++row;
        }
    };
    // The section title spans all three columns on its own row, and row++ moves the fields below
    // it.
    grid->addWidget(sectionTitle(QStringLiteral("Firma Bilgileri"), this, QStringLiteral("Label1")),
                    row++, 0, 1, 3);
    addRows(firmRows());
    grid->addWidget(
        sectionTitle(QStringLiteral("Kullanıcı Bilgileri"), this, QStringLiteral("Label8")), row++,
        0, 1, 3);
    addRows(userRows());
    layout->addLayout(grid);
    layout->addStretch(1);

    auto* panel = new QHBoxLayout;
    panel->addStretch(1);
    auto* kapat = new QPushButton(QStringLiteral("Kapat"), this);
    kapat->setObjectName(QStringLiteral("Button1"));
    kapat->setAutoDefault(false);
    connect(kapat, &QPushButton::clicked, this, &Tkullanicikayit::Button1Click);
    m_gonder = new QPushButton(QStringLiteral("Gönder"), this);
    m_gonder->setObjectName(QStringLiteral("Button2"));
    m_gonder->setAutoDefault(false);
    connect(m_gonder, &QPushButton::clicked, this, &Tkullanicikayit::Button2Click);
    panel->addWidget(kapat);
    panel->addWidget(m_gonder);
    layout->addLayout(panel);
    // previous is the last edit created here, and it is never null because both row tables are
    // non-empty.
    setTabOrder(previous, kapat);
    setTabOrder(kapat, m_gonder);
}

QLineEdit* Tkullanicikayit::edit(const char* name) const {
    return m_edits[name];
}

void Tkullanicikayit::CariBilgisiDoldur() {
    // Sending waits for the details: both would use the one connection clone.
    m_gonder->setEnabled(false);
    // The window shows what went wrong, so nothing appears once it has been closed.
    callServer<std::optional<TMobilCariBilgisi>>(
        this, *bagc,
        [](TServerMethods1Client& proxy) {
            // Asks with 0 and this workstation's id; the answer may hold no record.
            return proxy.MobilCariBilgisiGetir(0, BilgisayarIdAl());
        },
        [this](Result<std::optional<TMobilCariBilgisi>> answer) {
            // A failed call is reported and leaves the edits as they are.
            if (!answer)
                reportFailure(answer.failure());
            else if (const auto& a = *answer) {
                const QList<std::pair<const char*, QString>> values = {
                    {"adres1", a->ADRES1()},   {"adres2", a->ADRES2()}, {"ilce", a->ILCE()},
                    {"sehir", a->SEHIR()},     {"telefon", a->TEL1()},  {"fax", a->FAX1()},
                    {"vd", a->VERGIDAIRESI()}, {"vn", a->VERGINO()}};
                for (const auto& [name, value] : values)
                    edit(name)->setText(value);
            }
            // Re-enabled in every outcome, so the user can still send after a failure or an empty
            // answer.
            m_gonder->setEnabled(true);
            Q_EMIT filled();
        });
}

// Checks in requiredEdits order and stops at the first empty edit; text of only blanks counts as
// empty. That edit gets focus with its text selected before the warning shows.
bool Tkullanicikayit::Kontrol() {
    for (const auto& [name, message] : requiredEdits()) {
        QLineEdit* e = edit(name);
        if (e->text().trimmed().isEmpty()) {
            e->selectAll();
            e->setFocus();
            MesajGoster(QString::fromUtf8(message), MessageKind::Warning, {MessageButton::Ok},
                        MessageButton::Ok);
            return false;
        }
    }
    return true;
}

// Public and callable directly, so this guard makes a call while details are loading or a request
// is being sent do nothing.
void Tkullanicikayit::Button2Click() {
    if (!m_gonder->isEnabled())
        return;
    if (Kontrol())
        SifreIstegiGonder();
}

void Tkullanicikayit::SifreIstegiGonder() {
    // Sent as typed: an edit that isn't empty keeps its blanks.
    const Request r{edit("firmaadi")->text(), edit("adres1")->text(),       edit("adres2")->text(),
                    edit("ilce")->text(),     edit("sehir")->text(),        edit("telefon")->text(),
                    edit("fax")->text(),      edit("vd")->text(),           edit("vn")->text(),
                    edit("yetkili")->text(),  edit("kullaniciadi")->text(), edit("sifre")->text(),
                    edit("mail")->text(),     edit("kargoambar")->text()};
    // From here until the answer arrives, reject and closeEvent refuse to close the window.
    m_sending = true;
    m_gonder->setEnabled(false);
    callServer<int>(
        this, *bagc,
        [r](TServerMethods1Client& proxy) {
            // The workstation id is read when the call runs, not when the request was captured.
            return proxy.MailGonserCari(BilgisayarIdAl(), kBaslik, r.firmaadi, r.adres1, r.adres2,
                                        r.ilce, r.sehir, r.telefon, r.fax, r.vd, r.vn, r.yetkili,
                                        r.kullaniciadi, r.sifre, r.mail, r.kargoambar);
        },
        [this](Result<int> sent) {
            // Cleared before the message, so the window can be closed once the outcome has been
            // shown.
            m_sending = false;
            m_gonder->setEnabled(true);
            if (sent)
                MesajGoster(QStringLiteral("İsteğiniz Gönderildi!"), MessageKind::Information,
                            {MessageButton::Ok}, MessageButton::Ok);
            else
                reportFailure(sent.failure());
            // Emitted after the message, with true only for a successful call.
            Q_EMIT sendFinished(sent.ok());
        });
}

// Goes through reject so that "Kapat" is refused while a request is being sent.
void Tkullanicikayit::Button1Click() {
    reject();
}

// QDialog's Escape key also calls reject, so it is refused too while sending.
void Tkullanicikayit::reject() {
    if (!m_sending)
        QDialog::reject();
}

void Tkullanicikayit::closeEvent(QCloseEvent* event) {
    // Ignoring the event keeps the window open when it is closed from the title bar during a send.
    if (m_sending)
        event->ignore();
    else
        QDialog::closeEvent(event);
}

}  // namespace zerda
