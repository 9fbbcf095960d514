#pragma once

#include <QJsonObject>
#include <QString>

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
};

// Puts the entry into the outbox. Refused with CallError, and nothing stored: a field longer than
// its limit (the title 200 characters, a subject or message 4,000, any other field 500) with 400,
// and with 429 the 21st entry of a workstation or the 51st of an address on one day.
void addToOutbox(Database& database, const OutboxEntry& entry);

}  // namespace zerda::appserver
