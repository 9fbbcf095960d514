#include "appserver/outbox.h"

#include <QDateTime>
#include <QJsonDocument>

#include "appserver/callerror.h"

namespace zerda::appserver {

namespace {

constexpr int kMostTitle = 200;
constexpr int kMostMessage = 4000;
constexpr int kMostField = 500;
constexpr int kMostPerWorkstation = 20;
constexpr int kMostPerAddress = 50;

void checkLengths(const OutboxEntry& entry) {
    auto check = [&](const QString& name, const QString& value, int most) {
        if (value.size() > most)
            throw CallError(400, QStringLiteral("%1: \"%2\" en çok %3 karakter olabilir")
                                     .arg(entry.method, name)
                                     .arg(most));
    };
    check(QStringLiteral("başlık"), entry.title, kMostTitle);
    for (auto it = entry.content.constBegin(); it != entry.content.constEnd(); ++it) {
        const bool message =
            it.key() == QLatin1String("konu") || it.key() == QLatin1String("mesaj");
        check(it.key(), it.value().toString(), message ? kMostMessage : kMostField);
    }
}

int sentToday(QSqlDatabase db, const char* column, const QString& value, const QString& today) {
    return scalar(db,
                  QStringLiteral("SELECT COUNT(*) FROM giden_kutusu WHERE %1 = ? AND zaman >= ?")
                      .arg(QLatin1String(column)),
                  {value, today})
        .toInt();
}

}  // namespace

void addToOutbox(Database& database, const OutboxEntry& entry) {
    checkLengths(entry);
    const QDateTime now = QDateTime::currentDateTimeUtc();
    const QString today = now.date().toString(Qt::ISODate);
    database.transaction([&](QSqlDatabase& db) {
        if (!entry.workstation.isEmpty() &&
            sentToday(db, "idsi", entry.workstation, today) >= kMostPerWorkstation)
            throw CallError(429, QStringLiteral("%1: bu iş istasyonundan bugün en çok %2 istek "
                                                "gönderilebilir; lütfen yarın tekrar deneyiniz")
                                     .arg(entry.method)
                                     .arg(kMostPerWorkstation));
        if (sentToday(db, "istemci", entry.client, today) >= kMostPerAddress)
            throw CallError(429, QStringLiteral("%1: bu adresten bugün en çok %2 istek "
                                                "gönderilebilir; lütfen yarın tekrar deneyiniz")
                                     .arg(entry.method)
                                     .arg(kMostPerAddress));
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

}  // namespace zerda::appserver
