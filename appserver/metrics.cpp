/*
 * Keeps the process-wide request statistics, renders them as Prometheus text, and writes one JSON
 * log line per request. Metrics::call adds a request under the mutex to a count keyed by method
 * and status and to a cumulative duration histogram; text reads these under the same lock, then
 * appends gauges for the figures passed in and the other counters. callName reduces a request path
 * to a bounded set of label values, and incidentIn finds an incident number in a reply body.
 */
#include "appserver/metrics.h"

#include <QDateTime>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QStringList>
#include <QUrl>
#include <cmath>
#include <cstdio>

namespace zerda::appserver {

namespace {

constexpr QLatin1String kMethodPrefix("/datasnap/rest/TServerMethods1/");

// A label's value as Prometheus reads it.
QByteArray labelValue(const QString& text) {
    QByteArray out;
    // Works on UTF-8 bytes; the bytes of multibyte characters never equal these ASCII ones and
    // pass unchanged.
    for (const char c : text.toUtf8()) {
        if (c == '\\' || c == '"')
            out += '\\';
        if (c == '\n')
            out += "\\n";
        else
            out += c;
    }
    return out;
}

void counter(QByteArray& out, const char* name, const char* help, quint64 value) {
    out += QByteArray("# HELP ") + name + ' ' + help + "\n# TYPE " + name + " counter\n" + name +
           ' ' + QByteArray::number(value) + '\n';
}

void gauge(QByteArray& out, const char* name, const char* help, qint64 value) {
    out += QByteArray("# HELP ") + name + ' ' + help + "\n# TYPE " + name + " gauge\n" + name +
           ' ' + QByteArray::number(value) + '\n';
}

}  // namespace

Metrics& metrics() {
    // A function-local static, created on first use; its initialisation is thread-safe in C++11
    // and later.
    static Metrics m;
    return m;
}

QString callName(const QString& path) {
    // Paths outside the method prefix are kept as they are, cut to 100 characters.
    if (!path.startsWith(kMethodPrefix))
        return path.left(100);
    QString name = path.mid(kMethodPrefix.size());
    if (name.endsWith(QLatin1Char('/')))
        name.chop(1);
    name = QUrl::fromPercentEncoding(name.toUtf8());
    // For example a path ending in %22Foo%22/ loses the slash, decodes to "Foo" with its quotes,
    // and yields Foo; the size test keeps a lone quote from counting as a pair.
    if (name.startsWith(QLatin1Char('"')) && name.endsWith(QLatin1Char('"')) && name.size() > 1)
        name = name.mid(1, name.size() - 2);
    // Only a method's letters: anything else a caller wrote is not a method and would make a label
    // of its own.
    static const QRegularExpression word(QStringLiteral("^[A-Za-z0-9_]{1,60}$"));
    return word.match(name).hasMatch() ? name : QStringLiteral("(bilinmeyen)");
}

void Metrics::call(const QString& method, int status, std::chrono::microseconds duration) {
    const double seconds = double(duration.count()) / 1e6;
    std::lock_guard lock(m_mutex);
    // Method and status share one key, joined by a newline that text splits on again.
    ++m_calls[method + QLatin1Char('\n') + QString::number(status)];
    // Buckets are cumulative as Prometheus expects: a 0.3 s request counts in every bucket whose
    // bound is at least 0.3.
    for (size_t i = 0; i < kBuckets.size(); ++i)
        if (seconds <= kBuckets[i])
            ++m_buckets[i];
    ++m_count;
    m_seconds += seconds;
}

QByteArray Metrics::text(quint64 openConnections, int busyWorkers) const {
    QByteArray out;
    {
        std::lock_guard lock(m_mutex);
        out +=
            "# HELP zerda_requests_total Requests answered, by method call (or path) and HTTP "
            "status.\n# TYPE zerda_requests_total counter\n";
        // Sorted so the series come out in the same order on every scrape.
        QStringList keys = m_calls.keys();
        keys.sort();
        for (const QString& key : keys)
            out += "zerda_requests_total{method=\"" +
                   labelValue(key.section(QLatin1Char('\n'), 0, 0)) + "\",status=\"" +
                   key.section(QLatin1Char('\n'), 1).toLatin1() + "\"} " +
                   QByteArray::number(m_calls.value(key)) + '\n';
        out +=
            "# HELP zerda_request_duration_seconds Time from a request's arrival to its "
            "answer.\n# TYPE zerda_request_duration_seconds histogram\n";
        for (size_t i = 0; i < kBuckets.size(); ++i)
            out += "zerda_request_duration_seconds_bucket{le=\"" + QByteArray::number(kBuckets[i]) +
                   "\"} " + QByteArray::number(m_buckets[i]) + '\n';
        // The +Inf bucket holds every request, so it equals the count.
        out += "zerda_request_duration_seconds_bucket{le=\"+Inf\"} " + QByteArray::number(m_count) +
               '\n';
        out += "zerda_request_duration_seconds_sum " + QByteArray::number(m_seconds, 'f', 6) + '\n';
        out += "zerda_request_duration_seconds_count " + QByteArray::number(m_count) + '\n';
    }
    gauge(out, "zerda_open_connections", "Connections open now.", qint64(openConnections));
    gauge(out, "zerda_busy_workers", "Workers answering a request now.", busyWorkers);
    counter(out, "zerda_database_errors_total", "Calls that failed on a database error.",
            databaseErrors);
    counter(out, "zerda_database_retries_total",
            "Transactions tried again after meeting another one or a lost connection.",
            databaseRetries);
    counter(out, "zerda_database_reconnections_total",
            "Database connections opened anew after the database ended one.",
            databaseReconnections);
    counter(out, "zerda_failed_logins_total", "Logins refused for a wrong password.", failedLogins);
    counter(out, "zerda_orders_total", "Orders taken.", orders);
    counter(out, "zerda_payments_total", "Card payments taken.", payments);
    return out;
}

QString incidentIn(const QByteArray& body) {
    static const QRegularExpression number(QStringLiteral("olay no ([0-9A-F]{8})"));
    // Only the first 4096 bytes are searched, bounding the cost on a large body; the result is the
    // eight hex digits, or empty when none follow the phrase.
    const QRegularExpressionMatch m = number.match(QString::fromUtf8(body.left(4096)));
    return m.hasMatch() ? m.captured(1) : QString();
}

void logRequest(const RequestRecord& r) {
    // Control characters become spaces and the text is cut to 100 characters, so a caller's method
    // or user name can't split the log into extra lines.
    auto oneLine = [](QString text) {
        for (QChar& c : text)
            if (c.unicode() < 0x20 || c.unicode() == 0x7F)
                c = u' ';
        return text.left(100);
    };
    // ms is rounded to tenths: the duration count is divided by 100, rounded, then divided by 10,
    // so a count of 1234 gives 1.2.
    QJsonObject line{
        {QStringLiteral("zaman"), QDateTime::currentDateTimeUtc().toString(Qt::ISODateWithMs)},
        {QStringLiteral("olay"), QStringLiteral("istek")},
        {QStringLiteral("yontem"), oneLine(r.method)},
        {QStringLiteral("http"), QString::fromLatin1(r.httpMethod.left(10))},
        {QStringLiteral("kullanici"), oneLine(r.user)},
        {QStringLiteral("adres"), r.address},
        {QStringLiteral("durum"), r.status},
        {QStringLiteral("ms"), std::round(double(r.duration.count()) / 100) / 10},
        {QStringLiteral("gelen"), r.bytesIn},
        {QStringLiteral("giden"), r.bytesOut}};
    if (!r.incident.isEmpty())
        line.insert(QStringLiteral("olay_no"), r.incident);
    // The line goes out in one fwrite and is flushed at once, so it reaches the log as soon as the
    // request ends.
    const QByteArray bytes = QJsonDocument(line).toJson(QJsonDocument::Compact) + '\n';
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stderr);
    std::fflush(stderr);
}

}  // namespace zerda::appserver
