#pragma once

#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>
#include <cmath>

// What the demo generator draws from: its random numbers and the words of a parts catalogue, its
// vehicles, cities and people.
namespace zerda::appserver::demo {

// SplitMix64: small, fast and the same on every platform, so a seed always makes the same data.
class Random {
public:
    explicit Random(quint64 seed) : m_state(seed) {}
    quint64 next() {
        quint64 z = (m_state += 0x9E3779B97F4A7C15ULL);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
        return z ^ (z >> 31);
    }
    int between(int low, int high) { return low + int(next() % quint64(high - low + 1)); }
    double real(double low, double high) {
        return low + (high - low) * double(next() >> 11) / double(1ULL << 53);
    }
    bool chance(double p) { return real(0, 1) < p; }
    template <class T>
    const T& pick(const QList<T>& list) {
        return list.at(between(0, int(list.size()) - 1));
    }
    QString digits(int count) {
        QString s;
        for (int i = 0; i < count; ++i)
            s += QChar(u'0' + between(0, 9));
        return s;
    }

private:
    quint64 m_state;
};

inline double money(double v) {
    return std::round(v * 100.0) / 100.0;
}

// The demo's "today": fixed, so that the same seed gives the same dates.
extern const QDate kToday;

struct PartType {
    QString name;
    QString group;
    double basePrice;
    QString unit;
};
const QList<PartType>& partTypes();

struct Vehicle {
    QString make;
    QStringList models;
    double priceFactor;
};
const QList<Vehicle>& vehicles();

struct City {
    QString name;
    QStringList districts;
    QString areaCode;
};
const QList<City>& cities();

// Brands, surnames, first names and the words of firm names.
extern const QStringList kProducers;
extern const QStringList kSurnames;
extern const QStringList kFirstNames;
extern const QStringList kFirmWords;

}  // namespace zerda::appserver::demo
