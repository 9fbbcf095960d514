/*
 * Serves the simulated card-payment page. The program gets a one-time link from newPaymentLink;
 * showPage spends that link and issues a form token; pay spends the token in the same transaction
 * that records the collection and its receipt. Links are kept only as SHA-256 digests and last
 * five minutes. Form tokens last fifteen minutes, and each account or address gets only a limited
 * number of them per hour. Every refusal is a Refused that carries an HTTP status, and a refused
 * post trades its spent form for a new one showing the reason.
 */
#include "appserver/payments.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QLocale>
#include <QRandomGenerator>
#include <QRegularExpression>

#include "appserver/audit.h"
#include "appserver/database.h"
#include "appserver/httpexchange.h"
#include "appserver/metrics.h"
#include "appserver/receipts.h"
#include "protocol/decimal.h"
#include "protocol/errors.h"

namespace zerda::appserver {

// Debits less credits over all of the account's movements, rounded to cents; an account with no
// movements gives 0.
double accountBalance(QSqlDatabase db, int carino) {
    return roundToCents(
        scalar(db,
               QStringLiteral("SELECT COALESCE(SUM(borc) - SUM(alacak), 0) FROM cari_hareketler "
                              "WHERE carino = ?"),
               {carino})
            .toDouble());
}

// Turkish form with two decimals, so 1234.5 gives 1.234,50.
QString balanceText(double balance) {
    return QLocale(QLocale::Turkish).toString(roundToCents(balance), 'f', 2);
}

// Takes 13 to 19 digits and applies the Luhn check from the right: every second digit is doubled,
// less 9 when over 9 (a doubled 7 gives 14, then 5), and the sum must end in 0.
bool cardNumberValid(const QString& digits) {
    if (digits.size() < 13 || digits.size() > 19)
        return false;
    int sum = 0;
    bool twice = false;
    for (qsizetype i = digits.size() - 1; i >= 0; --i) {
        // isDigit alone would pass digits of other scripts; the bound on the code keeps only 0 to
        // 9.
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
// Both spans are in milliseconds, matched against gecerlilik, which holds epoch milliseconds.
constexpr qint64 kLinkValidMs = 5 * 60 * 1000;
constexpr qint64 kFormValidMs = 15 * 60 * 1000;
constexpr int kMostFormsPerAccount = 20;
constexpr int kMostFormsPerAddress = 40;

// The title is escaped here, but body goes in as given, so callers escape whatever they put in it.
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

// What the page shows of the account: its firm and balance as the server holds them, whatever the
// address said.
struct Account {
    int carino = 0;
    QString firm;
    double balance = 0;
};

// The form, with what was typed kept (the card number and CVC never).
QString form(const HttpRequest& req, const Account& account, const QString& token,
             const QString& error) {
    // Every typed value is HTML-escaped before it goes back into the page.
    auto value = [&](const char* name) { return req.param(name).toHtmlEscaped(); };
    // A post that carried an amount keeps it; a first view offers the balance, never below 0.
    const QString amount = req.params.contains(QStringLiteral("tutar"))
                               ? value("tutar")
                               : balanceText(std::max(0.0, account.balance));
    QString html = demoNote();
    if (!error.isEmpty())
        html += QStringLiteral("<p class=\"hata\">%1</p>").arg(error.toHtmlEscaped());
    html += QStringLiteral(
                "<table class=\"bilgi\"><tr><td>Firma</td><td><b>%1</b></td></tr>"
                "<tr><td>Bakiye</td><td><b>%2 TL</b></td></tr></table>")
                .arg(account.firm.toHtmlEscaped(), balanceText(account.balance));
    // Without a token only the firm and balance are shown, with no form to post.
    if (token.isEmpty())
        return page(html);
    html += QStringLiteral(
                "<form method=\"post\" action=\"lalekart.html\" autocomplete=\"off\">"
                "<input type=\"hidden\" name=\"belirtec\" value=\"%1\">"
                "<label for=\"sahip\">Kart Sahibi</label>"
                "<input id=\"sahip\" name=\"sahip\" value=\"%2\" required>"
                "<label for=\"kartno\">Kart Numarası</label>"
                "<input id=\"kartno\" name=\"kartno\" inputmode=\"numeric\" required>"
                "<div class=\"satir\"><div><label for=\"sonkullanma\">Son Kullanma (AA/YY)</label>"
                "<input id=\"sonkullanma\" name=\"sonkullanma\" value=\"%3\" required></div>"
                "<div><label for=\"cvc\">CVC</label><input id=\"cvc\" name=\"cvc\" "
                "inputmode=\"numeric\" required></div></div>"
                "<label for=\"tutar\">Tutar (TL)</label>"
                "<input id=\"tutar\" name=\"tutar\" value=\"%4\" required>"
                "<button type=\"submit\">Öde</button></form>")
                .arg(token, value("sahip"), value("sonkullanma"), amount);
    return page(html);
}

// Four 32-bit values from the system generator, each as eight hex digits: 32 hex characters in
// all.
QString newToken() {
    QString token;
    for (int i = 0; i < 4; ++i)
        token += QStringLiteral("%1").arg(QRandomGenerator::system()->generate(), 8, 16,
                                          QLatin1Char('0'));
    return token;
}

// A refusal of the page or its post, with its status; the form again with the reason when the
// caller holds a form.
class Refused : public Error {
public:
    Refused(int status, const QString& message) : Error(message), m_status(status) {}
    int status() const { return m_status; }

private:
    int m_status;
};

qint64 nowMs() {
    return QDateTime::currentMSecsSinceEpoch();
}

// Links are stored only as this hex SHA-256 digest, so the table holds no link that could be used
// as it stands.
QString digestOf(const QString& secret) {
    return QString::fromLatin1(
        QCryptographicHash::hash(secret.toUtf8(), QCryptographicHash::Sha256).toHex());
}

Account accountNumbered(QSqlDatabase db, int carino) {
    const QVariant firm =
        scalar(db, QStringLiteral("SELECT cariadi FROM cariler WHERE carino = ?"), {carino});
    // No cariadi means no such account, which gives 404.
    if (!firm.isValid())
        throw Refused(404, QStringLiteral("Cari bulunamadı."));
    return {carino, firm.toString(), accountBalance(db, carino)};
}

// Who holds a form: its account and user.
struct Holder {
    int carino = 0;
    int sirano = 0;
};

// A new form for the holder, valid for a while. Refused when the account or the address has
// been given too many forms lately: each form is a try at a card.
QString issueToken(QSqlDatabase db, const Holder& holder, const QString& address) {
    // Counted over the last hour by comparing local-time ISO strings with zaman, which the insert
    // below stores in the same form.
    const QString hourAgo = QDateTime::currentDateTime().addSecs(-3600).toString(Qt::ISODate);
    const auto issuedSince = [&](const char* column, const QVariant& value) {
        return scalar(db,
                      QStringLiteral("SELECT COUNT(*) FROM odeme_formlari WHERE %1 = ? AND "
                                     "zaman >= ?")
                          .arg(QLatin1String(column)),
                      {value, hourAgo})
            .toInt();
    };
    // Forms are counted before a new one is made, so within one hour the 21st form for an account,
    // or the 41st for an address, is refused with 429.
    if (issuedSince("carino", holder.carino) >= kMostFormsPerAccount ||
        issuedSince("adres", address) >= kMostFormsPerAddress)
        throw Refused(429, QStringLiteral("Son bir saatte çok fazla ödeme denemesi yapıldı. "
                                          "Lütfen daha sonra tekrar deneyiniz."));
    QString token = newToken();
    Query(db, QStringLiteral("INSERT INTO odeme_formlari (belirtec, carino, zaman, sirano, adres, "
                             "gecerlilik) VALUES (?, ?, ?, ?, ?, ?)"))
        .bind(token)
        .bind(holder.carino)
        .bind(QDateTime::currentDateTime().toString(Qt::ISODate))
        .bind(holder.sirano)
        .bind(address)
        .bind(nowMs() + kFormValidMs)
        .exec();
    return token;
}

// Spends a one-time link: the holder it was given to, or Refused when it is unknown, spent,
// out of date or for another account. Nothing is written for a refused link.
Holder spendLink(QSqlDatabase db, const QString& link, int carino) {
    // One UPDATE both checks and spends the link. Only an unspent, unexpired row of this account
    // changes, so a second open of the same link finds kullanildi = 1 and gets 403.
    Query spend(db, QStringLiteral("UPDATE odeme_baglantilari SET kullanildi = 1 WHERE ozet = ? "
                                   "AND carino = ? AND kullanildi = 0 AND gecerlilik >= ? "
                                   "RETURNING sirano"));
    spend.bind(digestOf(link)).bind(carino).bind(nowMs()).exec();
    if (link.isEmpty() || !spend.next())
        throw Refused(403, QStringLiteral("Ödeme sayfası yalnızca B2B programından açılabilir. "
                                          "Bağlantının süresi dolmuş ya da daha önce "
                                          "kullanılmış; lütfen sayfayı programdan yeniden "
                                          "açınız."));
    const Holder holder{carino, spend.value(0).toInt()};
    // Releases the query's result before the transaction goes on to other statements.
    spend.finish();
    return holder;
}

// The holder of a form that is still good to pay with, spent in the transaction that pays; or
// Refused.
Holder spendToken(QSqlDatabase db, const QString& token) {
    // Same pattern as spendLink for a form token, but any account's token matches and a refusal is
    // 409.
    Query spend(db, QStringLiteral("UPDATE odeme_formlari SET kullanildi = 1 WHERE belirtec = ? "
                                   "AND kullanildi = 0 AND gecerlilik >= ? RETURNING carino, "
                                   "sirano"));
    spend.bind(token).bind(nowMs()).exec();
    if (token.isEmpty() || !spend.next())
        throw Refused(409, QStringLiteral("Bu form daha önce gönderildi, süresi doldu ya da "
                                          "geçerli değil; ödeme alınmadı. Lütfen sayfayı "
                                          "programdan yeniden açınız."));
    const Holder holder{spend.value(0).toInt(), spend.value(1).toInt()};
    spend.finish();
    return holder;
}

// Accepts the Turkish form (1.234,50) or the plain one (1234.50) once TL and spaces are dropped;
// anything else gives -1, which checkedCard refuses as not above 0.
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

// Checks the fields in order and refuses with 400 at the first bad one. Only the first and last
// four card digits are kept, and the CVC is checked but stored nowhere.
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
    // A two-digit year is read as 20YY. The test passes a card through the whole of its expiry
    // month, so a card expiring in the current month and year is accepted.
    const int year = 2000 + expiry.value(1).toInt(&yearOk);
    const QDate today = QDate::currentDate();
    if (expiry.size() != 2 || !monthOk || !yearOk || month < 1 || month > 12 ||
        year < today.year() || (year == today.year() && month < today.month()))
        throw Refused(400, QStringLiteral("Son kullanma tarihi geçerli değil (AA/YY)."));
    const QString cvc = req.param("cvc").trimmed();
    static const QRegularExpression digitsOnly(QStringLiteral("^[0-9]{3,4}$"));
    if (!digitsOnly.match(cvc).hasMatch())
        throw Refused(400, QStringLiteral("CVC geçerli değil."));
    // Rounding comes before the check, so an amount under half a cent becomes 0 and is refused.
    c.amount = roundToCents(amountOf(req.param("tutar")));
    if (!(c.amount > 0))
        throw Refused(400, QStringLiteral("Tutar 0'dan büyük olmalı."));
    return c;
}

// Records the collection with its receipt, in the transaction that spends the form's token, so a
// second post of the same form pays nothing.
struct Paid {
    int receipt = 0;
    Account account;
    double amount = 0;
};

// Rereads the account inside the paying transaction, so the balance test uses the current figure.
Paid recordPayment(QSqlDatabase db, const Holder& holder, const Card& card) {
    const int carino = holder.carino;
    const Account account = accountNumbered(db, carino);
    const double balance = account.balance;
    // The setting odeme_bakiye_ustu set to 1 allows paying more than the balance; any other value,
    // or none, caps the amount at the balance.
    const bool more = scalar(db, QStringLiteral("SELECT deger FROM ayarlar WHERE anahtar = "
                                                "'odeme_bakiye_ustu'"))
                          .toString() == QLatin1String("1");
    if (!more && card.amount > balance)
        throw Refused(
            400, QStringLiteral("Tutar bakiyeden (%1 TL) büyük olamaz.").arg(balanceText(balance)));
    const QDateTime now = QDateTime::currentDateTime();
    // Dates are stored as a count of days from the base date in this line: that date is 0 and the
    // next day is 1.
    const double day = double(QDate(1899, 12, 30).daysTo(now.date()));
    // The next collection number is the highest plus one, or 1 on an empty table; it also forms
    // the document number, so 42 gives THS0000042.
    const int idno =
        scalar(db, QStringLiteral("SELECT COALESCE(MAX(idno), 0) + 1 FROM tahsilatlar")).toInt();
    const QString number = QStringLiteral("THS%1").arg(idno, 7, 10, QLatin1Char('0'));
    // The payment enters the account as a credit (alacak) whose due date is its own date, so
    // accountBalance falls by the amount.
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
    // Receipt numbers follow the same highest-plus-one rule, starting at 1.
    const int receipt = scalar(db, QStringLiteral("SELECT COALESCE(MAX(sirano), 0) + 1 FROM "
                                                  "sanalpos_makbuzlari"))
                            .toInt();
    // A six-digit code padded with zeros, so 4821 gives 004821; it is drawn at random, as no card
    // network is asked.
    const QString approval = QStringLiteral("%1").arg(QRandomGenerator::system()->bounded(1000000),
                                                      6, 10, QLatin1Char('0'));
    Receipt r{receipt,
              account.firm,
              scalar(db, QStringLiteral("SELECT carikod FROM cariler WHERE carino = ?"), {carino})
                  .toString(),
              now,
              card.amount,
              card.masked,
              approval};
    // The receipt's PDF is made now and stored in the same row, inside the paying transaction.
    Query(db, QStringLiteral("INSERT INTO sanalpos_makbuzlari (sirano, tahsilat_idno, kart, "
                             "onay_kodu, zaman, pdf) VALUES (?, ?, ?, ?, ?, ?)"))
        .bind(receipt)
        .bind(idno)
        .bind(card.masked)
        .bind(approval)
        .bind(now.toString(Qt::ISODate))
        .bind(receiptPdf(r))
        .exec();
    return {receipt, account, card.amount};
}

}  // namespace

// Expired links are deleted in the same transaction as the insert. The plain link goes back to the
// caller only once; the table keeps just its digest.
QString newPaymentLink(Database& database, int carino, int sirano) {
    QString link = newToken();
    database.transaction([&](QSqlDatabase& db) {
        Query(db, QStringLiteral("DELETE FROM odeme_baglantilari WHERE gecerlilik < ?"))
            .bind(nowMs())
            .exec();
        Query(db, QStringLiteral("INSERT INTO odeme_baglantilari (ozet, carino, sirano, "
                                 "gecerlilik) VALUES (?, ?, ?, ?)"))
            .bind(digestOf(link))
            .bind(carino)
            .bind(sirano)
            .bind(nowMs() + kLinkValidMs)
            .exec();
    });
    return link;
}

namespace {

HttpReply paymentReply(int status, const QString& html) {
    HttpReply reply = HttpReply::html(status, html);
    // Nothing of the page, the balance or the form's token stays in a cache.
    reply.headers.emplace_back("Cache-Control", "no-store");
    return reply;
}

// A page with only the escaped reason, sent with the Refused status and no form.
HttpReply refusal(const Refused& e) {
    return paymentReply(
        e.status(),
        page(QStringLiteral("<p class=\"hata\">%1</p>").arg(e.message().toHtmlEscaped())));
}

// The page: a one-time link the program got for the account opens it with a new form.
HttpReply showPage(Database& database, const HttpRequest& req) {
    bool ok = false;
    // The account number must be a positive integer; it is checked before the database is touched.
    const int carino = req.param("carino").toInt(&ok);
    if (!ok || carino <= 0)
        return refusal(Refused(400, QStringLiteral("Cari numarası eksik ya da geçersiz.")));
    try {
        QString html;
        // Spending the link, reading the account and issuing the form share one transaction; a
        // refusal from any of them ends in the refusal page.
        database.transaction([&](QSqlDatabase& db) {
            const Holder holder = spendLink(db, req.param("link"), carino);
            const Account account = accountNumbered(db, carino);
            html = form(req, account, issueToken(db, holder, req.remoteAddress), QString());
        });
        return paymentReply(200, html);
    } catch (const Refused& e) {
        return refusal(e);
    }
}

// The holder of a form that is still good to pay with, without spending it.
std::optional<Holder> holderOf(QSqlDatabase db, const QString& token) {
    // The same test as spendToken, but only a read, so the error path can learn whose form it was
    // without spending it.
    Query q(db, QStringLiteral("SELECT carino, sirano FROM odeme_formlari WHERE belirtec = ? AND "
                               "kullanildi = 0 AND gecerlilik >= ?"));
    q.bind(token).bind(nowMs()).exec();
    if (!q.next())
        return std::nullopt;
    return Holder{q.value(0).toInt(), q.value(1).toInt()};
}

// The post: pays once with a good form. A refused card or amount spends the form and gives its
// holder a new one with the reason, so that one form is one try at a card.
HttpReply pay(Database& database, const HttpRequest& req) {
    QString token = req.param("belirtec");
    try {
        Paid paid;
        QString user;
        database.transaction([&](QSqlDatabase& db) {
            // The token is spent before the card is checked; on a refusal the catch below spends
            // it if it is still unspent, and issues a new form.
            const Holder holder = spendToken(db, token);
            paid = recordPayment(db, holder, checkedCard(req));
            user = scalar(db, QStringLiteral("SELECT adi FROM kullanicilar WHERE sirano = ?"),
                          {holder.sirano})
                       .toString();
        });
        // The count and the audit line come only after the transaction returns, so a refused
        // payment leaves neither.
        ++metrics().payments;
        audit(database, {QStringLiteral("odeme"), user, req.remoteAddress,
                         QStringLiteral("cari %1, %2 TL, makbuz %3")
                             .arg(paid.account.carino)
                             .arg(balanceText(paid.amount))
                             .arg(paid.receipt)});
        return paymentReply(
            200,
            page(demoNote() + QStringLiteral("<p class=\"tamam\">Ödemeniz alındı.</p><table "
                                             "class=\"bilgi\"><tr><td>Firma</td><td><b>%1</b></td>"
                                             "</tr><tr><td>Tutar</td><td><b>%2 TL</b></td></tr><tr>"
                                             "<td>Makbuz No</td><td><b>%3</b></td></tr></table><p>"
                                             "Makbuzunuzu B2B programında Cari Ekstre'deki "
                                             "tahsilattan alabilirsiniz.</p>")
                                  .arg(paid.account.firm.toHtmlEscaped(), balanceText(paid.amount))
                                  .arg(paid.receipt)));
    } catch (const Refused& e) {
        // If the form is still unspent, it is spent now and its holder gets a new form with the
        // reason. If it was already paid, has expired or is unknown, the first refusal goes on and
        // is shown without a form.
        try {
            QString html;
            database.transaction([&](QSqlDatabase& db) {
                const std::optional<Holder> holder = holderOf(db, token);
                // Rethrows the first refusal, which the catch below turns into a plain refusal
                // page with its own status.
                if (!holder)
                    throw e;
                spendToken(db, token);
                html = form(req, accountNumbered(db, holder->carino),
                            issueToken(db, *holder, req.remoteAddress), e.message());
            });
            // The new form goes back with the status of the first refusal, such as 400 for a bad
            // card.
            return paymentReply(e.status(), html);
        } catch (const Refused& again) {
            return refusal(again);
        }
    }
}

}  // namespace

// GET shows the page and POST pays, both on the path the form posts to; database is captured by
// reference, so it must outlive the router's handlers.
void addPaymentPage(Router& router, Database& database) {
    router.get(QStringLiteral("/lalekart.html"),
               [&database](const HttpRequest& req) { return showPage(database, req); });
    router.post(QStringLiteral("/lalekart.html"),
                [&database](const HttpRequest& req) { return pay(database, req); });
}

}  // namespace zerda::appserver
