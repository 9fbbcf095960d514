// Decoding a table reply of 10,000 rows and 40 columns into the client data set, beside a bare
// JSON parse of the same bytes (Qt's parser and RapidJSON's document parser), in one run.
#include <rapidjson/document.h>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QJsonDocument>
#include <QTextStream>
#include <algorithm>
#include <vector>

#include "common/clientdataset.h"
#include "protocol/wire.h"

using namespace zerda;

namespace {

// Ten thousand rows, the figure main checks the decoded data set against and prints in its
// heading.
constexpr int kRows = 10000;

// Columns like those of a stock list: codes and names, prices and rates, flags and counts.
DataTable stockLikeTable() {
    // There are 40 entries here, a count main repeats as a literal in its shape check and its
    // heading, so adding or removing a column means changing both.
    const QList<std::pair<const char*, DbxType>> columns = {
        {"STOK_STOKNO", DbxType::Int32},
        {"BARKOD", DbxType::WideString},
        {"ADI", DbxType::WideString},
        {"FINISHKOD", DbxType::WideString},
        {"URETICIKODU", DbxType::WideString},
        {"OEMNO", DbxType::WideString},
        {"OEM1", DbxType::WideString},
        {"OEM2", DbxType::WideString},
        {"OEM3", DbxType::WideString},
        {"OEM4", DbxType::WideString},
        {"DIGERADI", DbxType::WideString},
        {"DPKOD", DbxType::WideString},
        {"PKOD", DbxType::WideString},
        {"BARKOD_BARKODNO", DbxType::WideString},
        {"MARKA", DbxType::WideString},
        {"MODEL", DbxType::WideString},
        {"ANAGRUP", DbxType::WideString},
        {"OZELKOD", DbxType::WideString},
        {"BIRIM", DbxType::WideString},
        {"KALAN", DbxType::Double},
        {"ALINANSIPARIS", DbxType::Double},
        {"VERILENSIPARIS", DbxType::Double},
        {"DURUM", DbxType::Int32},
        {"RESIM", DbxType::Int32},
        {"Y", DbxType::Int32},
        {"K", DbxType::Int32},
        {"KDV", DbxType::Double},
        {"LISTEFIYAT1", DbxType::Double},
        {"KAMPFIYAT", DbxType::Double},
        {"FIYAT", DbxType::Double},
        {"IND1", DbxType::Double},
        {"IND2", DbxType::Double},
        {"IND3", DbxType::Double},
        {"IND4", DbxType::Double},
        {"INDIRIMYAZI", DbxType::WideString},
        {"NETFIYAT", DbxType::Double},
        {"KDVDAHIL", DbxType::Double},
        {"GUNCELLEME", DbxType::Date},
        {"ACIKLAMA", DbxType::WideString},
        {"STOKTA", DbxType::Boolean},
    };
    DataTable t;
    for (const auto& [name, type] : columns) {
        ColumnInfo info;
        info.name = QLatin1String(name);
        info.type = type;
        t.addColumn(info);
    }
    // The table is filled row by row, one cell in every column per row, so all columns end up with
    // kRows values each.
    for (int r = 0; r < kRows; ++r) {
        for (int c = 0; c < t.columnCount(); ++c) {
            Column& column = t.column(c);
            // A cell is null when its row and column agree modulo 17, but never in column 0. Row
            // 20 gives 20 % 17 = 3, so columns 3, 20 and 37 are null. Row 17 matches only columns
            // 17 and 34, because column 0 is excluded.
            if (r % 17 == c % 17 && c > 0) {
                column.appendNull();
                continue;
            }
            switch (column.info().type) {
                case DbxType::Int32:
                    // Small integers from 0 to 5. Row 1, column 0 gives 31 % 6 = 1.
                    column.appendInteger((r * 31 + c) % 6);
                    break;
                case DbxType::Double:
                    // Two-decimal values from 0.00 to 999.99. Row 2, column 19 gives (74 + 209) %
                    // 100000 = 283, so 2.83.
                    column.appendReal(((r * 37 + c * 11) % 100000) / 100.0);
                    break;
                case DbxType::Date:
                    // A date as a day count that cycles through 365 values from 46000, stored the
                    // same way as a real number.
                    column.appendReal(46000 + r % 365);
                    break;
                case DbxType::Boolean:
                    // Flags alternate by row: even rows 0, odd rows 1.
                    column.appendInteger(r % 2);
                    break;
                default:
                    // Every text column gets the same pattern, with non-ASCII letters and the row
                    // and column numbers. Each cell is therefore distinct and the decoder has
                    // multibyte UTF-8 to handle.
                    column.appendText(QStringLiteral("FREN BALATASI ÖN %1 ŞĞÜ %2").arg(r).arg(c));
                    break;
            }
        }
    }
    // This is called once, after the last row has been appended to every column.
    t.finishColumns();
    return t;
}

// Milliseconds of one measured part: the median run and the fastest run.
struct Timing {
    double median;
    double best;
};

// Runs work the given number of times, timing each run alone, then sorts the times. The median is
// the element at size/2, so with 4 runs it is the third fastest. Repetitions must be at least 1,
// or indexing the empty vector is undefined.
template <class F>
Timing measure(int repetitions, F&& work) {
    std::vector<double> times;
    for (int i = 0; i < repetitions; ++i) {
        QElapsedTimer timer;
        timer.start();
        work();
        times.push_back(double(timer.nsecsElapsed()) / 1e6);
    }
    std::sort(times.begin(), times.end());
    return {times[times.size() / 2], times.front()};
}

}  // namespace

int main(int argc, char* argv[]) {
    QCoreApplication app(argc, argv);
    // The first argument sets the repetitions. A non-number or a value below 1 becomes 1, and the
    // default is 9.
    const int repetitions = argc > 1 ? std::max(1, atoi(argv[1])) : 9;
    // A second argument runs one part only (none, qt, rapid, decode), for instruction counts.
    const QString only = argc > 2 ? QString::fromLatin1(argv[2]) : QString();
    // With no second argument every part runs; otherwise only the named one does.
    auto runs = [&](const char* part) { return only.isEmpty() || only == QLatin1String(part); };

    // The reply bytes are built once, outside any timing, so all three parts work on the same
    // input.
    ReplyWriter writer;
    stockLikeTable().writeJson(writer.out());
    const QByteArray bytes = writer.finishBytes();

    // Each part adds something to sink, and main exits with 1 when sink is still 0 at the end.
    qsizetype sink = 0;
    // A part that was not chosen is still measured once with an empty body, which gives a
    // near-zero time.
    const Timing qtParse = measure(runs("qt") ? repetitions : 1, [&] {
        if (runs("qt"))
            sink += QJsonDocument::fromJson(bytes).object().size();
    });
    const Timing rapidParse = measure(runs("rapid") ? repetitions : 1, [&] {
        if (!runs("rapid"))
            return;
        rapidjson::Document document;
        document.Parse(bytes.constData(), size_t(bytes.size()));
        sink += document.IsObject() ? 1 : 0;
    });
    ClientDataSet dataSet;
    // dataSet lives outside the lambda so the result of the last decode can be checked after
    // measuring.
    const Timing decode = measure(runs("decode") ? repetitions : 1, [&] {
        if (!runs("decode"))
            return;
        // The body as it comes from the connection, read where it stands.
        std::string body(bytes.constData(), size_t(bytes.size()));
        // Asking for one DataPacket yields one value, a DataTable at index 0. std::get throws if
        // that value holds anything else.
        std::vector<ReplyValue> values = decodeReplyInPlace(body, {Kind::DataPacket});
        dataSet.DisableControls();
        dataSet.setData(std::move(std::get<DataTable>(values[0])));
        dataSet.EnableControls();
        sink += dataSet.RecordCount();
    });
    // The final data set must have the built shape, 10,000 rows by 40 fields; otherwise main exits
    // with 1.
    if (dataSet.RecordCount() != kRows || dataSet.FieldCount() != 40)
        return 1;

    QTextStream out(stdout);
    // One result line: the label left-aligned in 34 characters (the negative width), then median
    // and best to one decimal.
    auto line = [&](const QString& what, const Timing& t) {
        out << QStringLiteral("  %1 ortanca %2 ms, en iyi %3 ms\n")
                   .arg(what, -34)
                   .arg(t.median, 0, 'f', 1)
                   .arg(t.best, 0, 'f', 1);
    };
    out << QStringLiteral("Tablo yanıtı: %1 satır x %2 sütun, %3 bayt, %4 tekrar\n")
               .arg(kRows)
               .arg(40)
               .arg(bytes.size())
               .arg(repetitions);
    line(QStringLiteral("çıplak çözümleme, Qt JSON"), qtParse);
    line(QStringLiteral("çıplak çözümleme, RapidJSON DOM"), rapidParse);
    line(QStringLiteral("veri kümesine çözme"), decode);
    // Decode time relative to each bare parse, using best times. A 120 ms decode against a 40 ms
    // Qt parse prints 3.00.
    out << QStringLiteral("  oran (en iyi süreler): Qt JSON'a göre %1, RapidJSON DOM'a göre %2\n")
               .arg(decode.best / qtParse.best, 0, 'f', 2)
               .arg(decode.best / rapidParse.best, 0, 'f', 2);
    return sink > 0 ? 0 : 1;
}
