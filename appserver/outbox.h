#pragma once

#include <QJsonObject>
#include <QString>
#include <QStringList>

#include "appserver/database.h"

namespace zerda::appserver {

// A request or mail for the distributor's staff, from the program or a web form.
struct OutboxEntry {
    QString method;       // the method or page it came through
    QString workstation;  // the sender's workstation
    QString title;
    QString subject;
    QString client;       // the sender's address
    QJsonObject content;  // every field, as sent
    // A user of the program, whose workstation is proven; or anybody, through a web form.
    enum class From { User, Anybody };
    From from = From::User;
};

// Puts the entry into the outbox. Refused with CallError, and nothing stored: a field longer than
// its limit (the title 200 characters, a subject or message 4,000, any other field 500) with 400,
// and with 429 a user's 21st entry from its workstation on one day, or the 51st web form of an
// address: the two are counted apart, so that no outsider can spend a user's.
void addToOutbox(Database& database, const OutboxEntry& entry);

// The outbox entry as an e-mail to the distributor (RFC 5322 with a UTF-8 subject and a UTF-8
// text body holding the message and the sender's account), ready to be saved as an .eml file.
// Raises Error when there is no such entry.
QByteArray mailMessage(QSqlDatabase db, int id);

// The lines of a text in comma form: fields split at commas, a field in double quotes taken
// with its doubled quotes made single.
QStringList fromCommaText(const QString& text);

}  // namespace zerda::appserver
