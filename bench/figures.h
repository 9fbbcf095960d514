#pragma once

#include <unistd.h>

#include <QFile>
#include <QList>
#include <QTextStream>
#include <algorithm>
#include <vector>

// What the benchmarks print to, and the figures they give of repeated timings.
inline QTextStream& out() {
    static QTextStream stream(stdout);
    return stream;
}

struct Figures {
    double median = 0, worst = 0;
};

inline Figures figures(std::vector<double> ms) {
    std::sort(ms.begin(), ms.end());
    return {ms[ms.size() / 2], ms.back()};
}

// Processor seconds a process has used, user and system together (0 when it can't be read).
inline double cpuSeconds(qint64 pid) {
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return 0;
    const QByteArray text = stat.readAll();
    // The fields after the command's name, which stands in parentheses and may hold blanks.
    const QList<QByteArray> fields = text.mid(text.lastIndexOf(')') + 2).split(' ');
    return fields.size() > 12 ? double(fields[11].toLongLong() + fields[12].toLongLong()) /
                                    double(sysconf(_SC_CLK_TCK))
                              : 0;
}

// The value below which the share p of the values lie (0 when there are none).
inline double percentile(std::vector<double> values, double p) {
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    return values[std::min(values.size() - 1, size_t(p * double(values.size())))];
}
