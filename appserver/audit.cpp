/*
 * Writes audit events and server events as compact JSON lines on standard error, and also stores
 * audit events as rows of denetim. Every text passes through oneLine first, so no value can split
 * a log line or make one unbounded. reportIncident pairs a logged record with a random incident
 * number the user can quote. auditLines reads the table back for display.
 */
#include "appserver/audit.h"

#include <QDateTime>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRandomGenerator>
#include <cstdio>

#include "appserver/database.h"

namespace zerda::appserver {

namespace {

// Control characters, including newlines and DEL, become spaces so each record stays on one log
// line. The text is then cut to 1000 characters.
QString oneLine(QString text) {
    for (QChar& c : text)
        if (c.unicode() < 0x20 || c.unicode() == 0x7F)
            c = u' ';
    return text.left(1000);
}

void toLog(const QJsonObject& line) {
    const QByteArray bytes = QJsonDocument(line).toJson(QJsonDocument::Compact) + '\n';
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stderr);
    // Flushed after every record so each line reaches the log at once instead of waiting in a
    // buffer.
    std::fflush(stderr);
}

}  // namespace

void audit(Database& database, const AuditEvent& event, AuditLog log) {
    const QString at = QDateTime::currentDateTimeUtc().toString(Qt::ISODateWithMs);
    // The user is cut to 100 characters after cleaning. The address and detail keep oneLine's
    // 1000-character limit.
    const QString user = oneLine(event.user).left(100), address = oneLine(event.address),
                  detail = oneLine(event.detail);
    if (log == AuditLog::Written)
        toLog(QJsonObject{{QStringLiteral("zaman"), at},
                          {QStringLiteral("olay"), event.event},
                          {QStringLiteral("kullanici"), user},
                          {QStringLiteral("adres"), address},
                          {QStringLiteral("ayrinti"), detail}});
    // The row goes in its own transaction. An Error from it is logged as denetim_yazilamadi and
    // swallowed; this happens under TableOnly as well.
    try {
        database.transaction([&](QSqlDatabase& db) {
            Query(db, QStringLiteral("INSERT INTO denetim (zaman, olay, kullanici, adres, "
                                     "ayrinti) VALUES (?, ?, ?, ?, ?)"))
                .bind(at)
                .bind(event.event)
                .bind(user)
                .bind(address)
                .bind(detail)
                .exec();
        });
    } catch (const Error& e) {
        toLog(QJsonObject{{QStringLiteral("zaman"), at},
                          {QStringLiteral("olay"), QStringLiteral("denetim_yazilamadi")},
                          {QStringLiteral("ayrinti"), oneLine(e.message())}});
    }
}

void logEvent(const QString& event, const QString& detail) {
    toLog(QJsonObject{
        {QStringLiteral("zaman"), QDateTime::currentDateTimeUtc().toString(Qt::ISODateWithMs)},
        {QStringLiteral("olay"), event},
        {QStringLiteral("ayrinti"), oneLine(detail)}});
}

QString reportIncident(const QString& where, const QString& details) {
    // A 32-bit value from the system generator, written as eight zero-padded upper-case hex
    // digits, for example 00A3F2C1.
    const QString number = QStringLiteral("%1")
                               .arg(QRandomGenerator::system()->generate(), 8, 16, QLatin1Char('0'))
                               .toUpper();
    toLog(QJsonObject{
        {QStringLiteral("zaman"), QDateTime::currentDateTimeUtc().toString(Qt::ISODateWithMs)},
        {QStringLiteral("olay"), QStringLiteral("hata")},
        {QStringLiteral("olay_no"), number},
        {QStringLiteral("yer"), oneLine(where)},
        {QStringLiteral("ayrinti"), oneLine(details)}});
    return QStringLiteral(
               "Sunucuda beklenmeyen bir hata oluştu (olay no %1). Lütfen daha sonra "
               "tekrar deneyiniz; sorun sürerse bu numarayı bize bildiriniz.")
        .arg(number);
}

QStringList auditLines(QSqlDatabase db, int last) {
    // The inner query takes the newest `last` rows by id, and the outer one returns them in
    // ascending id order.
    Query q(db, QStringLiteral("SELECT zaman, olay, kullanici, adres, ayrinti FROM (SELECT * FROM "
                               "denetim ORDER BY id DESC LIMIT ?) son ORDER BY id"));
    q.bind(last).exec();
    QStringList lines;
    while (q.next())
        lines << QStringLiteral("%1  %2  %3  %4  %5")
                     .arg(q.value(0).toString(), q.value(1).toString().leftJustified(12),
                          q.value(2).toString().leftJustified(10),
                          q.value(3).toString().leftJustified(15), q.value(4).toString());
    return lines;
}

}  // namespace zerda::appserver
