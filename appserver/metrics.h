#pragma once

#include <QByteArray>
#include <QHash>
#include <QString>
#include <array>
#include <atomic>
#include <chrono>
#include <functional>
#include <mutex>

namespace zerda::appserver {

// What the server counts for its operators' monitoring, written in Prometheus' text format by
// /metrics. One set for the process; counters only grow.
class Metrics {
public:
    // The upper bounds of the call-duration histogram, in seconds.
    static constexpr std::array<double, 11> kBuckets = {0.005, 0.01, 0.025, 0.05, 0.1, 0.25,
                                                        0.5,   1,    2.5,   5,    10};

    void call(const QString& method, int status, std::chrono::microseconds duration);
    std::atomic<quint64> databaseErrors{0};
    std::atomic<quint64> databaseRetries{0};        // transactions tried again
    std::atomic<quint64> databaseReconnections{0};  // connections opened anew after a loss
    std::atomic<quint64> failedLogins{0};
    std::atomic<quint64> orders{0};
    std::atomic<quint64> payments{0};

    // The gauges are read when written out: open connections and busy workers.
    QByteArray text(quint64 openConnections, int busyWorkers) const;

private:
    mutable std::mutex m_mutex;
    QHash<QString, quint64> m_calls;  // "method\nstatus"
    std::array<quint64, kBuckets.size()> m_buckets{};
    quint64 m_count = 0;
    double m_seconds = 0;
};

Metrics& metrics();

// A method call's name as it is counted and logged: the name in the path of a method call, the
// path itself otherwise (cut short).
QString callName(const QString& path);

// One line in the log for each answered request: when, what, who, from where, how it ended, how
// long it took and how many bytes came and went. Never a password (only the user's name of the
// credentials) nor a request's body. An error's incident number is named when its answer has one.
struct RequestRecord {
    QString method;  // callName()
    QByteArray httpMethod;
    QString user;
    QString address;
    int status = 0;
    std::chrono::microseconds duration{0};
    qint64 bytesIn = 0;
    qint64 bytesOut = 0;
    QString incident;
};
void logRequest(const RequestRecord& record);

// The incident number an error's answer names ("olay no 2E96F465"), if any.
QString incidentIn(const QByteArray& body);

}  // namespace zerda::appserver
