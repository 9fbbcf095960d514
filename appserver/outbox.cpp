/*
 * Stores staff requests and web forms in the giden_kutusu table, and turns a stored entry back
 * into an e-mail. addToOutbox checks field lengths first. Then, in one transaction, it counts the
 * day's entries from the same workstation or address before inserting, so a refusal stores
 * nothing. mailMessage reads one row back and rebuilds the text from its JSON content, splitting
 * comma text for some methods with fromCommaText. It wraps that text in RFC 5322 headers made by
 * headerWord and mailbox, with a base64 body cut into lines by base64Lines.
 */
#include "appserver/outbox.h"

#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLocale>

#include "appserver/callerror.h"
#include "protocol/errors.h"

namespace zerda::appserver {

namespace {

// Lengths are in characters as QString::size counts them, and the last two are daily counts; the
// comment on addToOutbox in the header states the same figures, so both change together.
constexpr int kMostTitle = 200;
constexpr int kMostMessage = 4000;
constexpr int kMostField = 500;
constexpr int kMostPerWorkstation = 20;
constexpr int kMostPerAddress = 50;

// Throws 400 at the first field over its limit, naming the method and the field. The title is
// checked first, then the content keys in QJsonObject's order. Only string values are measured:
// toString gives an empty string for a number or an object, so those always pass.
void checkLengths(const OutboxEntry& entry) {
    auto check = [&](const QString& name, const QString& value, int most) {
        if (value.size() > most)
            throw CallError(400, QStringLiteral("%1: \"%2\" en çok %3 karakter olabilir")
                                     .arg(entry.method, name)
                                     .arg(most));
    };
    check(QStringLiteral("başlık"), entry.title, kMostTitle);
    for (auto it = entry.content.constBegin(); it != entry.content.constEnd(); ++it) {
        // Only the keys konu and mesaj get the 4,000 limit; every other key, including any the
        // sender adds, gets 500.
        const bool message =
            it.key() == QLatin1String("konu") || it.key() == QLatin1String("mesaj");
        check(it.key(), it.value().toString(), message ? kMostMessage : kMostField);
    }
}

// The web forms are stored under their page's name, the program's sends under their method's.
int sentToday(QSqlDatabase db, OutboxEntry::From from, const char* column, const QString& value,
              const QString& today) {
    // Counts from the start of today's UTC date by comparing ISO strings: a stored time such as
    // the date followed by T10:00:00 sorts at or after the bare date, so string order is time
    // order. With From::Anybody, LIKE keeps only .aspx page names (web forms); otherwise NOT LIKE
    // keeps only program methods, so the two quotas never count each other's rows.
    return scalar(db,
                  QStringLiteral("SELECT COUNT(*) FROM giden_kutusu WHERE %1 = ? AND zaman >= ? "
                                 "AND yontem %2 LIKE '%.aspx'")
                      .arg(QLatin1String(column),
                           from == OutboxEntry::From::Anybody ? QString() : QStringLiteral("NOT")),
                  {value, today})
        .toInt();
}

}  // namespace

void addToOutbox(Database& database, const OutboxEntry& entry) {
    // Lengths are checked before any transaction is opened, so an oversized entry touches nothing.
    checkLengths(entry);
    // One clock reading serves both the quota day and the stored time, so an entry made just
    // before UTC midnight is counted and stamped on the same day.
    const QDateTime now = QDateTime::currentDateTimeUtc();
    const QString today = now.date().toString(Qt::ISODate);
    database.transaction([&](QSqlDatabase& db) {
        const bool user = entry.from == OutboxEntry::From::User;
        // A user is counted per workstation (idsi), a web form per client address (istemci); with
        // 20 entries already stored the count is >= 20, so the 21st is refused.
        if (user &&
            sentToday(db, entry.from, "idsi", entry.workstation, today) >= kMostPerWorkstation)
            throw CallError(429, QStringLiteral("%1: bu iş istasyonundan bugün en çok %2 istek "
                                                "gönderilebilir; lütfen yarın tekrar deneyiniz")
                                     .arg(entry.method)
                                     .arg(kMostPerWorkstation));
        if (!user && sentToday(db, entry.from, "istemci", entry.client, today) >= kMostPerAddress)
            throw CallError(429, QStringLiteral("%1: bu adresten bugün en çok %2 istek "
                                                "gönderilebilir; lütfen yarın tekrar deneyiniz")
                                     .arg(entry.method)
                                     .arg(kMostPerAddress));
        // The whole content object is stored as compact JSON; mailMessage parses it back, and keys
        // it reads that the sender never gave come out empty there.
        Query(db, QStringLiteral("INSERT INTO giden_kutusu (zaman, yontem, idsi, baslik, konu, "
                                 "istemci, icerik) VALUES (?, ?, ?, ?, ?, ?, ?)"))
            .bind(now.toString(Qt::ISODate))
            .bind(entry.method)
            .bind(entry.workstation)
            .bind(entry.title)
            .bind(entry.subject)
            .bind(entry.client)
            .bind(QString::fromUtf8(QJsonDocument(entry.content).toJson(QJsonDocument::Compact)))
            .exec();
    });
}

// Scans once from left to right, cutting at each comma outside quotes. The loop runs while i <= n,
// so a trailing comma, or an empty text, still yields one last empty field. Example: a,"b""c",
// gives three fields: a, b"c and an empty one.
QStringList fromCommaText(const QString& text) {
    QStringList lines;
    qsizetype i = 0;
    const qsizetype n = text.size();
    while (i <= n) {
        QString field;
        // Only a quote at the very start of a field opens quoting; a quote later in an unquoted
        // field stays as a plain character.
        if (i < n && text[i] == QLatin1Char('"')) {
            ++i;
            while (i < n) {
                if (text[i] == QLatin1Char('"')) {
                    // Inside quotes a doubled quote stands for one quote and a single one closes
                    // the field; a quote that is never closed takes the rest of the text into the
                    // field.
                    if (i + 1 < n && text[i + 1] == QLatin1Char('"')) {
                        field += QLatin1Char('"');
                        i += 2;
                        continue;
                    }
                    ++i;
                    break;
                }
                field += text[i++];
            }
            // Anything between the closing quote and the next comma belongs to the field.
            while (i < n && text[i] != QLatin1Char(','))
                field += text[i++];
        } else {
            while (i < n && text[i] != QLatin1Char(','))
                field += text[i++];
        }
        lines << field;
        // Steps over the comma; after the last field i becomes n + 1 and the loop ends.
        ++i;  // past the comma
    }
    return lines;
}

namespace {

// An encoded word of a header (RFC 2047), so Turkish letters travel in 7-bit headers.
QByteArray headerWord(const QString& text) {
    // Text made only of printable ASCII (0x20 to 0x7E) goes out as it is; anything else, Turkish
    // letters or control characters alike, turns the whole text into one base64 encoded word.
    // Empty text stays empty, which mailbox relies on.
    bool ascii = true;
    for (const QChar c : text)
        if (c.unicode() < 0x20 || c.unicode() > 0x7E)
            ascii = false;
    if (ascii)
        return text.toLatin1();
    return "=?UTF-8?B?" + text.toUtf8().toBase64() + "?=";
}

// An address with its display name; the address itself is kept only when it looks like one.
QByteArray mailbox(const QString& name, const QString& address) {
    const QString plain = address.trimmed();
    // An address is used only with exactly one @ and none of space, angle brackets, CR or LF,
    // characters that would close the angle brackets or end the header line.
    const bool valid = plain.count(QLatin1Char('@')) == 1 && !plain.contains(QLatin1Char(' ')) &&
                       !plain.contains(QLatin1Char('<')) && !plain.contains(QLatin1Char('>')) &&
                       !plain.contains(QLatin1Char('\n')) && !plain.contains(QLatin1Char('\r'));
    // Quotes are dropped and whitespace folded before encoding, because the result goes inside
    // double quotes below.
    const QByteArray shown = headerWord(QString(name).remove(QLatin1Char('"')).simplified());
    // Without a usable address the header becomes an empty group: the name followed by " :;", or
    // undisclosed-recipients:; when there is no name either.
    if (!valid)
        return shown.isEmpty() ? QByteArray("undisclosed-recipients:;") : shown + " :;";
    return (shown.isEmpty() ? QByteArray() : "\"" + shown + "\" ") + "<" + plain.toLatin1() + ">";
}

// Cuts the base64 text into lines of at most 76 characters, each ended by CRLF, the MIME line
// limit. For example, 100 bytes give 136 characters: one line of 76 and one of 60. An empty body
// gives nothing.
QByteArray base64Lines(const QByteArray& bytes) {
    const QByteArray encoded = bytes.toBase64();
    QByteArray out;
    for (qsizetype i = 0; i < encoded.size(); i += 76)
        out += encoded.mid(i, 76) + "\r\n";
    return out;
}

}  // namespace

// Throws Error when the id has no row. A broken or non-object icerik parses to an empty object, so
// every field below then comes out empty rather than failing.
QByteArray mailMessage(QSqlDatabase db, int id) {
    Query q(db, QStringLiteral("SELECT zaman, yontem, baslik, icerik FROM giden_kutusu "
                               "WHERE id = ?"));
    q.bind(id).exec();
    if (!q.next())
        throw Error(QStringLiteral("Giden kutusunda %1 numaralı kayıt yok").arg(id));
    const QDateTime time = QDateTime::fromString(q.value(0).toString(), Qt::ISODate);
    const QString method = q.value(1).toString();
    const QString title = q.value(2).toString();
    const QJsonObject content = QJsonDocument::fromJson(q.value(3).toString().toUtf8()).object();
    const QJsonObject account = content.value(QStringLiteral("_hesap")).toObject();
    auto field = [&](const char* key) { return content.value(QLatin1String(key)).toString(); };
    // The firm is the account's cariadi under _hesap when that is set, else the form's firmaadi;
    // it serves as the body's Firma line and as the From display name.
    const QString firm = account.value(QStringLiteral("cariadi")).toString().isEmpty()
                             ? field("firmaadi")
                             : account.value(QStringLiteral("cariadi")).toString();
    // The recipient is a setting; when it is missing or empty the built-in address below is used
    // instead.
    const QString recipient =
        scalar(db, QStringLiteral("SELECT deger FROM ayarlar WHERE anahtar = 'eposta_alicisi'"))
            .toString();

    QString body;
    body += QStringLiteral("Konu: %1\n\n").arg(title);
    // konu wins over mesaj when both are present; methods named from MailGonserCari carry comma
    // text, which is shown one field per line.
    const QString text = field("konu").isEmpty() ? field("mesaj") : field("konu");
    body += (method.startsWith(QLatin1String("MailGonserCari")) ? fromCommaText(text)
                                                                : QStringList{text})
                .join(QLatin1Char('\n'));
    body += QStringLiteral("\n\n-- Gönderen --\n");
    const QList<std::pair<QString, QString>> sender = {
        {QStringLiteral("Firma"), firm},
        {QStringLiteral("Cari kodu"), account.value(QStringLiteral("carikod")).toString()},
        {QStringLiteral("Adres"), account.value(QStringLiteral("adres")).toString()},
        {QStringLiteral("İlçe / Şehir"),
         QStringList{account.value(QStringLiteral("ilce")).toString(),
                     account.value(QStringLiteral("sehir")).toString()}
             .join(QStringLiteral(" / "))},
        {QStringLiteral("Telefon"), account.value(QStringLiteral("telefon")).toString()},
        {QStringLiteral("Vergi dairesi / no"),
         QStringList{account.value(QStringLiteral("vergidairesi")).toString(),
                     account.value(QStringLiteral("vergino")).toString()}
             .join(QStringLiteral(" / "))},
        {QStringLiteral("Yetkili"), account.value(QStringLiteral("yetkili")).toString()},
        {QStringLiteral("Kullanıcı"), field("_kullanici")},
        {QStringLiteral("E-posta (formda)"), field("mail")},
        {QStringLiteral("İş istasyonu"), field("idsi")},
        {QStringLiteral("Gönderildiği adres"), field("_istemci")},
    };
    // A line is left out when its value is blank, or is just the slash that a two-part line gets
    // when both of its parts are empty.
    for (const auto& [label, value] : sender)
        if (!value.trimmed().isEmpty() && value.trimmed() != QLatin1String("/"))
            body += QStringLiteral("%1: %2\n").arg(label, value);
    // Line ends become CRLF here, before base64 hides the text, as mail text uses CRLF.
    body.replace(QLatin1Char('\n'), QStringLiteral("\r\n"));

    QByteArray m;
    // The sender is the firm with the address typed in the form; a form without a usable address
    // gives a group header instead.
    m += "From: " + mailbox(firm, field("mail")) + "\r\n";
    m += "To: " +
         mailbox(QStringLiteral("Zerda Otomotiv B2B"),
                 recipient.isEmpty() ? QStringLiteral("b2b@zerdaotomotiv.com.tr") : recipient) +
         "\r\n";
    m += "Subject: " + headerWord(QString(title).simplified()) + "\r\n";
    // The C locale keeps day and month names in English, as the Date header needs, whatever the
    // server's locale; the time is turned to UTC to match the fixed +0000 zone.
    m += "Date: " +
         QLocale::c()
             .toString(time.toUTC(), QStringLiteral("ddd, dd MMM yyyy HH:mm:ss"))
             .toLatin1() +
         " +0000\r\n";
    // Built from the row id, so the same entry made into mail twice keeps the same Message-ID.
    m += "Message-ID: <giden-" + QByteArray::number(id) + "@zerda-appserver>\r\n";
    m += "X-Zerda-Method: " + method.toLatin1() + "\r\n";
    m += "MIME-Version: 1.0\r\n";
    m += "Content-Type: text/plain; charset=UTF-8\r\n";
    m += "Content-Transfer-Encoding: base64\r\n\r\n";
    m += base64Lines(body.toUtf8());
    return m;
}

}  // namespace zerda::appserver
