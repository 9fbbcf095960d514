/*
 * Registers the public web routes: a static home page, two contact forms, the payment page,
 * downloads of the installer files and product pictures read from the database. Every HTML reply
 * is wrapped by page(), which escapes the title but inserts the body unchanged, so each builder
 * escapes every request value it shows. A form's GET shows the form filled from the request. Its
 * POST checks the firm name and phone, stores the submission in the outbox, and answers either
 * with the form again plus an error message or with a confirmation page. Stored bytes come from a
 * one-column query by name or id, and no row gives the caller's `missing` reply.
 */
#include "appserver/webpages.h"

#include <QDateTime>
#include <QJsonDocument>
#include <QJsonObject>
#include <QString>

#include "appserver/audit.h"
#include "appserver/callerror.h"
#include "appserver/database.h"
#include "appserver/httpexchange.h"
#include "appserver/outbox.h"
#include "appserver/payments.h"

namespace zerda::appserver {

namespace {

// `%1` appears in both the title tag and the h1, and a single arg fills both.
QString page(const QString& title, const QString& body) {
    return QStringLiteral(
               "<!DOCTYPE html><html lang=\"tr\"><head><meta charset=\"utf-8\"><title>%1</title>"
               "<style>body{font-family:Tahoma,Arial,sans-serif;background:#E9EFF6;color:#1B2B3A;"
               "margin:24px}"
               "h1{color:#004080;font-size:20px}form{background:#fff;border:1px solid "
               "#7B9CC1;padding:16px;max-width:520px}"
               "label{display:block;margin-top:8px;font-weight:bold}input,textarea{width:100%;box-"
               "sizing:border-box;padding:4px}"
               "button{margin-top:12px;background:#004080;color:#fff;border:0;padding:6px "
               "18px}.hata{color:#B00020}"
               "</style></head><body><h1>%1</h1>%2</body></html>")
        .arg(title.toHtmlEscaped(), body);
}

struct FormPage {
    QString path;
    QString title;
};

// The form has no action, so it posts back to the URL it was served from. carino, kullanici and id
// travel through hidden fields from the GET to the POST. The error paragraph appears only when
// `error` is not empty.
QString form(const HttpRequest& req, const QString& error) {
    auto hidden = [&](const char* name) {
        return QStringLiteral("<input type=\"hidden\" name=\"%1\" value=\"%2\">")
            .arg(QLatin1String(name), req.param(name).toHtmlEscaped());
    };
    // Each value is refilled from the request, so a rejected post keeps what was typed. `area`
    // selects a textarea, which only the message field uses.
    auto field = [&](const char* name, const QString& label, bool area = false) {
        const QString value = req.param(name).toHtmlEscaped();
        return area ? QStringLiteral(
                          "<label for=\"%1\">%2</label><textarea id=\"%1\" name=\"%1\" "
                          "rows=\"5\">%3</textarea>")
                          .arg(QLatin1String(name), label, value)
                    : QStringLiteral(
                          "<label for=\"%1\">%2</label><input id=\"%1\" name=\"%1\" value=\"%3\">")
                          .arg(QLatin1String(name), label, value);
    };
    return (error.isEmpty()
                ? QString()
                : QStringLiteral("<p class=\"hata\">%1</p>").arg(error.toHtmlEscaped())) +
           QStringLiteral("<form method=\"post\">") + hidden("carino") + hidden("kullanici") +
           hidden("id") +
           QStringLiteral("<p>İş istasyonu: <b>%1</b></p>").arg(req.param("id").toHtmlEscaped()) +
           field("firma", QStringLiteral("Firma Adı")) +
           field("yetkili", QStringLiteral("Yetkili")) +
           field("telefon", QStringLiteral("Telefon")) +
           field("eposta", QStringLiteral("E-posta")) + field("sehir", QStringLiteral("Şehir")) +
           field("mesaj", QStringLiteral("Mesajınız"), true) +
           QStringLiteral("<button type=\"submit\">Gönder</button></form>");
}

// `status` is 200 for a GET, 400 for missing fields, or the CallError's own status.
HttpReply formReply(int status, const FormPage& formPage, const HttpRequest& req,
                    const QString& error) {
    return HttpReply::html(status, page(formPage.title, form(req, error)));
}

HttpReply storeForm(Database& database, const FormPage& formPage, const HttpRequest& req) {
    const QString firm = req.param("firma").trimmed();
    const QString phone = req.param("telefon").trimmed();
    // Both values are trimmed first, so a value of only spaces counts as empty.
    if (firm.isEmpty() || phone.isEmpty())
        return formReply(400, formPage, req,
                         QStringLiteral("Lütfen firma adını ve telefonu yazınız."));
    QJsonObject content;
    // Stores the nine parameters as sent, untrimmed, plus the sender's address under _istemci.
    for (const char* name :
         {"carino", "kullanici", "id", "firma", "yetkili", "telefon", "eposta", "sehir", "mesaj"})
        content.insert(QLatin1String(name), req.param(name));
    content.insert(QStringLiteral("_istemci"), req.remoteAddress);
    try {
        // Anybody may post a form: what it says of its workstation is kept, but only the
        // sender's address counts toward its limit.
        addToOutbox(database, {formPage.path.mid(1), req.param("id"), formPage.title, firm,
                               req.remoteAddress, content, OutboxEntry::From::Anybody});
    } catch (const CallError& e) {
        // The refused form comes back with its input intact and the CallError's message above it.
        return formReply(e.status(), formPage, req, e.message());
    } catch (const Error& e) {
        // Any other Error gives a 500 page carrying whatever reportIncident returns, escaped.
        return HttpReply::html(
            500, page(formPage.title,
                      QStringLiteral("<p class=\"hata\">İsteğiniz kaydedilemedi. %1</p>")
                          .arg(reportIncident(formPage.path, e.message()).toHtmlEscaped())));
    }
    return HttpReply::html(
        200,
        page(formPage.title,
             QStringLiteral("<p>İsteğiniz alındı. En kısa sürede size dönüş yapılacaktır.</p>")));
}

void addForm(Router& router, Database& database, const FormPage& formPage) {
    // formPage is captured by value so the handlers keep their own copy. The database is captured
    // by reference, so it must outlive the router.
    router.get(formPage.path, [formPage](const HttpRequest& req) {
        return formReply(200, formPage, req, QString());
    });
    router.post(formPage.path, [formPage, &database](const HttpRequest& req) {
        return storeForm(database, formPage, req);
    });
}

// A stored file or picture as it was stored, or `missing` when there is none.
HttpReply storedBytes(Database& database, const QString& sql, const QVariant& key,
                      const QByteArray& contentType, HttpReply missing) {
    // An invalid key skips the query entirely, and an invalid result is treated as no row; both
    // give `missing`.
    const QVariant bytes = key.isValid() ? scalar(database.connection(), sql, {key}) : QVariant();
    if (!bytes.isValid())
        return missing;
    return {200, contentType, bytes.toByteArray(), {}};
}

}  // namespace

void addWebPages(Router& router, Database& database) {
    router.get(QStringLiteral("/"), [](const HttpRequest&) {
        return HttpReply::html(
            200,
            page(QStringLiteral("Zerda Otomotiv"),
                 QStringLiteral(
                     "<p>Zerda Otomotiv yedek parça dağıtımı. B2B programı ile siparişlerinizi "
                     "verebilir, bakiyelerinizi izleyebilirsiniz.</p>")));
    });
    addForm(
        router, database,
        {QStringLiteral("/formmailgonder.aspx"), QStringLiteral("B2B Yeni Kullanıcı İstek Formu")});
    addForm(router, database,
            {QStringLiteral("/normalmailgonder.aspx"), QStringLiteral("Satıcıya Mesaj")});
    addPaymentPage(router, database);
    // The installer, its manifest and the manifest's signature, each as it was stored.
    const QString installer = QString::fromLatin1(kInstallerName);
    // Makes three routes: /exe/ followed by the installer's name, by that name plus the manifest
    // suffix, and by that plus ".sig".
    for (const QString& name : {installer, installer + kManifestSuffix,
                                installer + kManifestSuffix + QStringLiteral(".sig")})
        router.get(QStringLiteral("/exe/") + name, [&database, name](const HttpRequest&) {
            // Each route captured its own `name`, which is looked up as an exact file name.
            return storedBytes(database, QStringLiteral("SELECT icerik FROM dosyalar WHERE ad = ?"),
                               name, QByteArrayLiteral("application/octet-stream"),
                               HttpReply::html(404, page(QStringLiteral("Güncelleme"),
                                                         QStringLiteral("<p>Kurulum dosyası henüz "
                                                                        "yüklenmedi.</p>"))));
        });
    // A product's picture; an unknown or malformed id is a 404 with no body.
    router.get(QStringLiteral("/resimgoster.ashx"), [&database](const HttpRequest& req) {
        bool ok = false;
        // "42" looks up stokno 42. An empty or non-numeric id leaves `ok` false, so there is no
        // query and the reply is a 404 with no body.
        const int id = req.param("id").toInt(&ok);
        return storedBytes(database,
                           QStringLiteral("SELECT resim FROM stok_resimleri WHERE stokno = ?"),
                           ok ? QVariant(id) : QVariant(), QByteArrayLiteral("image/jpeg"),
                           HttpReply{404, {}, {}, {}});
    });
}

}  // namespace zerda::appserver
