#pragma once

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
