#include "appserver/payments.h"

#include <QDateTime>
#include <QLocale>
#include <QRandomGenerator>
#include <QRegularExpression>

#include "appserver/database.h"
#include "appserver/httpexchange.h"
#include "appserver/receipts.h"
#include "protocol/decimal.h"
#include "protocol/errors.h"

namespace zerda::appserver {

double accountBalance(QSqlDatabase db, int carino) {
    return roundToCents(
        scalar(db,
               QStringLiteral("SELECT COALESCE(SUM(borc) - SUM(alacak), 0) FROM cari_hareketler "
                              "WHERE carino = ?"),
               {carino})
            .toDouble());
}

QString balanceText(double balance) {
    return QLocale(QLocale::Turkish).toString(roundToCents(balance), 'f', 2);
}

bool cardNumberValid(const QString& digits) {
    if (digits.size() < 13 || digits.size() > 19)
        return false;
    int sum = 0;
    bool twice = false;
    for (qsizetype i = digits.size() - 1; i >= 0; --i) {
        if (!digits[i].isDigit() || digits[i].unicode() > '9')
            return false;
        int d = digits[i].unicode() - '0';
        if (twice) {
            d *= 2;
            if (d > 9)
                d -= 9;
        }
        sum += d;
        twice = !twice;
    }
    return sum % 10 == 0;
}

namespace {

const QString kTitle = QStringLiteral("Zerda Otomotiv Sanal POS");

QString page(const QString& body) {
    return QStringLiteral(
               "<!DOCTYPE html><html lang=\"tr\"><head><meta charset=\"utf-8\">"
               "<meta name=\"viewport\" content=\"width=device-width\"><title>%1</title><style>"
               "body{font-family:'DejaVu Sans',Arial,sans-serif;background:#E9EFF6;color:#1B2B3A;"
               "margin:0}header{background:#004080;color:#fff;padding:10px 24px;font-size:20px;"
               "font-weight:bold}main{max-width:560px;margin:12px auto;background:#fff;"
               "border:1px solid #7B9CC1;padding:4px 24px 16px}.demo{background:#FFF4D6;border:1px "
               "solid #E0B84C;padding:8px;margin:12px 0;font-size:13px}.bilgi td{padding:4px 12px "
               "4px 0}"
               "label{display:block;margin-top:8px;font-weight:bold}input{width:100%;"
               "box-sizing:border-box;padding:6px;font-size:15px}.satir{display:flex;gap:12px}"
               ".satir div{flex:1}button{margin-top:12px;background:#004080;color:#fff;border:0;"
               "padding:8px 24px;font-size:15px}.hata{color:#B00020;font-weight:bold}"
               ".tamam{color:#176B2C;font-weight:bold}</style></head><body><header>%1</header>"
               "<main>%2</main></body></html>")
        .arg(kTitle.toHtmlEscaped(), body);
}

QString demoNote() {
    return QStringLiteral(
        "<p class=\"demo\">Bu sayfa örnek sunucunun ödeme benzetimidir: hiçbir "
        "kart ağına bağlanılmaz ve kartınızdan para çekilmez.</p>");
}

// The form, with what was typed kept (the card number and CVC never).
QString form(const HttpRequest& req, const QString& token, const QString& error) {
    auto value = [&](const char* name) { return req.param(name).toHtmlEscaped(); };
    const QString amount =
        req.params.contains(QStringLiteral("tutar")) ? value("tutar") : value("bakiye");
    QString html = demoNote();
    if (!error.isEmpty())
        html += QStringLiteral("<p class=\"hata\">%1</p>").arg(error.toHtmlEscaped());
    html += QStringLiteral(
                "<table class=\"bilgi\"><tr><td>Firma</td><td><b>%1</b></td></tr>"
                "<tr><td>Bakiye</td><td><b>%2 TL</b></td></tr></table>")
                .arg(value("firmasi"), value("bakiye"));
    html += QStringLiteral(
                "<form method=\"post\" action=\"lalekart.html\" autocomplete=\"off\">"
                "<input type=\"hidden\" name=\"belirtec\" value=\"%1\">"
                "<input type=\"hidden\" name=\"carino\" value=\"%2\">"
                "<input type=\"hidden\" name=\"sube\" value=\"%3\">"
                "<input type=\"hidden\" name=\"firmasi\" value=\"%4\">"
                "<input type=\"hidden\" name=\"bakiye\" value=\"%5\">"
                "<label for=\"sahip\">Kart Sahibi</label>"
                "<input id=\"sahip\" name=\"sahip\" value=\"%6\" required>"
                "<label for=\"kartno\">Kart Numarası</label>"
                "<input id=\"kartno\" name=\"kartno\" inputmode=\"numeric\" required>"
                "<div class=\"satir\"><div><label for=\"sonkullanma\">Son Kullanma (AA/YY)</label>"
                "<input id=\"sonkullanma\" name=\"sonkullanma\" value=\"%7\" required></div>"
                "<div><label for=\"cvc\">CVC</label><input id=\"cvc\" name=\"cvc\" "
                "inputmode=\"numeric\" required></div></div>"
                "<label for=\"tutar\">Tutar (TL)</label>"
                "<input id=\"tutar\" name=\"tutar\" value=\"%8\" required>"
                "<button type=\"submit\">Öde</button></form>")
                .arg(token, value("carino"), value("sube"), value("firmasi"), value("bakiye"),
                     value("sahip"), value("sonkullanma"), amount);
    return page(html);
}

QString newToken() {
    QString token;
    for (int i = 0; i < 4; ++i)
        token += QStringLiteral("%1").arg(QRandomGenerator::system()->generate(), 8, 16,
                                          QLatin1Char('0'));
    return token;
}

QString issueToken(Database& database, int carino) {
    const QString token = newToken();
    database.transaction([&](QSqlDatabase& db) {
        Query(db, QStringLiteral("INSERT INTO odeme_formlari (belirtec, carino, zaman) VALUES "
                                 "(?, ?, ?)"))
            .bind(token)
            .bind(carino)
            .bind(QDateTime::currentDateTime().toString(Qt::ISODate))
            .exec();
    });
    return token;
}

// A refusal of the post: the form again with the reason, under a new token.
class Refused : public Error {
public:
    Refused(int status, const QString& message) : Error(message), m_status(status) {}
    int status() const { return m_status; }

private:
    int m_status;
};

double amountOf(const QString& typed) {
    QString t = typed.trimmed();
    t.remove(QStringLiteral("TL")).remove(u' ');
    bool ok = false;
    double v = QLocale(QLocale::Turkish).toDouble(t, &ok);
    if (!ok)
        v = QLocale::c().toDouble(t, &ok);
    return ok ? v : -1;
}

struct Card {
    QString holder, masked;
    double amount = 0;
};

Card checkedCard(const HttpRequest& req) {
    Card c;
    c.holder = req.param("sahip").trimmed();
    if (c.holder.isEmpty())
        throw Refused(400, QStringLiteral("Lütfen kart sahibinin adını yazınız."));
    QString digits = req.param("kartno");
    digits.remove(u' ').remove(u'-');
    if (!cardNumberValid(digits))
        throw Refused(400, QStringLiteral("Kart numarası geçerli değil."));
    c.masked = digits.left(4) + QStringLiteral(" **** **** ") + digits.right(4);
    const QStringList expiry = req.param("sonkullanma").trimmed().split(u'/');
    bool monthOk = false, yearOk = false;
    const int month = expiry.value(0).toInt(&monthOk);
    const int year = 2000 + expiry.value(1).toInt(&yearOk);
    const QDate today = QDate::currentDate();
    if (expiry.size() != 2 || !monthOk || !yearOk || month < 1 || month > 12 ||
        year < today.year() || (year == today.year() && month < today.month()))
        throw Refused(400, QStringLiteral("Son kullanma tarihi geçerli değil (AA/YY)."));
    const QString cvc = req.param("cvc").trimmed();
    static const QRegularExpression digitsOnly(QStringLiteral("^[0-9]{3,4}$"));
    if (!digitsOnly.match(cvc).hasMatch())
        throw Refused(400, QStringLiteral("CVC geçerli değil."));
    c.amount = roundToCents(amountOf(req.param("tutar")));
    if (!(c.amount > 0))
        throw Refused(400, QStringLiteral("Tutar 0'dan büyük olmalı."));
    return c;
}

// Records the collection with its receipt in one transaction; the form's token is spent in it,
// so a second post of the same form pays nothing.
int recordPayment(Database& database, const HttpRequest& req, const Card& card) {
    bool ok = false;
    const int carino = req.param("carino").toInt(&ok);
    int receipt = 0;
    database.transaction([&](QSqlDatabase& db) {
        Query spend(db, QStringLiteral("UPDATE odeme_formlari SET kullanildi = 1 WHERE "
                                       "belirtec = ? AND carino = ? AND kullanildi = 0"));
        spend.bind(req.param("belirtec")).bind(carino).exec();
        if (!ok || spend.raw().numRowsAffected() != 1)
            throw Refused(409, QStringLiteral("Bu form daha önce gönderildi ya da geçerli değil; "
                                              "ödeme ikinci kez alınmadı."));
        const QVariant firm =
            scalar(db, QStringLiteral("SELECT cariadi FROM cariler WHERE carino = ?"), {carino});
        if (!firm.isValid())
            throw Refused(400, QStringLiteral("Cari bulunamadı."));
        const double balance = accountBalance(db, carino);
        const bool more = scalar(db, QStringLiteral("SELECT deger FROM ayarlar WHERE anahtar = "
                                                    "'odeme_bakiye_ustu'"))
                              .toString() == QLatin1String("1");
        if (!more && card.amount > balance)
            throw Refused(
                400,
                QStringLiteral("Tutar bakiyeden (%1 TL) büyük olamaz.").arg(balanceText(balance)));
        const QDateTime now = QDateTime::currentDateTime();
        const double day = double(QDate(1899, 12, 30).daysTo(now.date()));
        const int idno =
            scalar(db, QStringLiteral("SELECT COALESCE(MAX(idno), 0) + 1 FROM tahsilatlar"))
                .toInt();
        const QString number = QStringLiteral("THS%1").arg(idno, 7, 10, QLatin1Char('0'));
        Query movement(db, QStringLiteral("INSERT INTO cari_hareketler (carino, tarih, vade, "
                                          "belge_turu, belgeno, aciklama, borc, alacak) VALUES "
                                          "(?, ?, ?, 'TAHSİLAT', ?, 'Sanal POS tahsilatı', 0, ?) "
                                          "RETURNING id"));
        movement.bind(carino).bind(day).bind(day).bind(number).bind(card.amount);
        const QVariant movementId = movement.execReturning();
        Query(db, QStringLiteral("INSERT INTO tahsilatlar (idno, carino, hareket_id, tarih, tur, "
                                 "tutar, aciklama) VALUES (?, ?, ?, ?, 'KREDİ KARTI', ?, ?)"))
            .bind(idno)
            .bind(carino)
            .bind(movementId)
            .bind(day)
            .bind(card.amount)
            .bind(QStringLiteral("Sanal POS: %1").arg(card.holder))
            .exec();
        receipt = scalar(db, QStringLiteral("SELECT COALESCE(MAX(sirano), 0) + 1 FROM "
                                            "sanalpos_makbuzlari"))
                      .toInt();
        const QString approval = QStringLiteral("%1").arg(
            QRandomGenerator::system()->bounded(1000000), 6, 10, QLatin1Char('0'));
        Receipt r{
            receipt,
            firm.toString(),
            scalar(db, QStringLiteral("SELECT carikod FROM cariler WHERE carino = ?"), {carino})
                .toString(),
            now,
            card.amount,
            card.masked,
            approval};
        Query(db, QStringLiteral("INSERT INTO sanalpos_makbuzlari (sirano, tahsilat_idno, kart, "
                                 "onay_kodu, zaman, pdf) VALUES (?, ?, ?, ?, ?, ?)"))
            .bind(receipt)
            .bind(idno)
            .bind(card.masked)
            .bind(approval)
            .bind(now.toString(Qt::ISODate))
            .bind(receiptPdf(r))
            .exec();
        Query(db, QStringLiteral("UPDATE odeme_formlari SET tahsilat_idno = ? WHERE belirtec = ?"))
            .bind(idno)
            .bind(req.param("belirtec"))
            .exec();
    });
    return receipt;
}

}  // namespace

void addPaymentPage(Router& router, Database& database) {
    router.get(QStringLiteral("/lalekart.html"), [&database](const HttpRequest& req) {
        bool ok = false;
        const int carino = req.param("carino").toInt(&ok);
        if (!ok || carino <= 0)
            return HttpReply::html(400, page(QStringLiteral("<p class=\"hata\">Cari numarası "
                                                            "eksik ya da geçersiz.</p>")));
        return HttpReply::html(200, form(req, issueToken(database, carino), QString()));
    });
    router.post(QStringLiteral("/lalekart.html"), [&database](const HttpRequest& req) {
        try {
            const Card card = checkedCard(req);
            const int receipt = recordPayment(database, req, card);
            return HttpReply::html(
                200, page(demoNote() +
                          QStringLiteral("<p class=\"tamam\">Ödemeniz alındı.</p><table "
                                         "class=\"bilgi\"><tr><td>Firma</td><td><b>%1</b></td>"
                                         "</tr><tr><td>Tutar</td><td><b>%2 TL</b></td></tr><tr>"
                                         "<td>Makbuz No</td><td><b>%3</b></td></tr></table><p>"
                                         "Makbuzunuzu B2B programında Cari Ekstre'deki "
                                         "tahsilattan alabilirsiniz.</p>")
                              .arg(req.param("firmasi").toHtmlEscaped(), balanceText(card.amount))
                              .arg(receipt)));
        } catch (const Refused& e) {
            bool ok = false;
            const int carino = req.param("carino").toInt(&ok);
            return HttpReply::html(
                e.status(), form(req, ok ? issueToken(database, carino) : QString(), e.message()));
        }
    });
}

}  // namespace zerda::appserver
