#pragma once

#include <QSqlDatabase>
#include <QString>

namespace zerda::appserver {

class Database;

// One event of the audit trail: what happened, to whom, from where, and what of it may be kept.
// No password, card number or other secret ever goes into one.
struct AuditEvent {
    QString event;    // "giris", "hatali_sifre", "ret", "odeme", "bakiye", "fiyat", "yonetici"
    QString user;     // the user it was done by or for, as named; empty when none
    QString address;  // the caller's address; empty for the administrator's commands
    QString detail;
};

// Writes the event as a row of `denetim` and, from a serving process, as one line of JSON on the
// server's log (standard error). A failure to write the row is reported on the log and otherwise
// ignored: the trail never stops the work it records.
enum class AuditLog { Written, TableOnly };
void audit(Database& database, const AuditEvent& event, AuditLog log = AuditLog::Written);

// Writes an unexpected failure with its details to the server's log under a new incident number,
// and gives the message the caller gets instead: the number, and nothing of the details.
QString reportIncident(const QString& where, const QString& details);

// A line in the log only: an event of the server itself (a reload), with what came of it.
void logEvent(const QString& event, const QString& detail);

// The latest `last` events, oldest first, one line each.
QStringList auditLines(QSqlDatabase db, int last);

}  // namespace zerda::appserver
