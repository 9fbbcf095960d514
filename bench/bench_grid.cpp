// The grid over a 100,000-row data set: attaching the data set and scrolling to the end, each
// until the grid has been painted.
#include <QApplication>
#include <QElapsedTimer>
#include <QTextStream>
#include <algorithm>
#include <vector>

#include "common/grid.h"
#include "common/utils.h"

using namespace zerda;

namespace {

// Builds a table of `count` rows over nine columns. Each value comes from the row index alone:
// integers cycle through r % 6 (0 to 5), reals are r * 1.25 and text is a fixed prefix followed by
// r. Row 4, for example, holds 4, 5.0 and a text ending in "4".
DataTable rows(int count) {
    DataTable t;
    const QList<std::pair<const char*, DbxType>> columns = {{"STOK_STOKNO", DbxType::Int32},
                                                            {"BARKOD", DbxType::WideString},
                                                            {"ADI", DbxType::WideString},
                                                            {"MARKA", DbxType::WideString},
                                                            {"MODEL", DbxType::WideString},
                                                            {"FIYAT", DbxType::Double},
                                                            {"NETFIYAT", DbxType::Double},
                                                            {"DURUM", DbxType::Int32},
                                                            {"K", DbxType::Int32}};
    // Columns are added before any row, so column(c) below already exists for every c under
    // columnCount().
    for (const auto& [name, type] : columns) {
        ColumnInfo info;
        info.name = QLatin1String(name);
        info.type = type;
        t.addColumn(info);
    }
    // Rows are filled one row at a time, across the columns. The value is picked by the column's
    // storage kind rather than its declared DbxType, so both Int32 columns get the same r % 6.
    for (int r = 0; r < count; ++r)
        for (int c = 0; c < t.columnCount(); ++c) {
            Column& column = t.column(c);
            switch (column.storage()) {
                case Column::Storage::Integer:
                    column.appendInteger(r % 6);
                    break;
                case Column::Storage::Real:
                    column.appendReal(r * 1.25);
                    break;
                case Column::Storage::Text:
                    column.appendText(QStringLiteral("YAĞ FİLTRESİ %1").arg(r));
                    break;
            }
        }
    // Called once, after every column holds all `count` values.
    t.finishColumns();
    return t;
}

}  // namespace

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    // The first argument sets the repetitions, with 7 by default. atoi gives 0 for text that is
    // not a number, and std::max raises that to 1, so at least one run always happens.
    const int repetitions = argc > 1 ? std::max(1, atoi(argv[1])) : 7;
    ClientDataSet ds;
    ds.setData(rows(100000));
    FormatAyarla(ds);
    TcxGrid grid(QStringLiteral("cxGrid1"), QStringLiteral("cxGrid1DBTableView1"));
    // One grid column per data-set field, named kolon0, kolon1 and so on, using the field's name
    // for both name arguments.
    for (int i = 0; i < ds.FieldCount(); ++i)
        grid.view()->addColumn(QStringLiteral("kolon%1").arg(i), ds.fieldInfo(i).name,
                               ds.fieldInfo(i).name, 1);
    grid.resize(1300, 600);
    grid.show();
    // Lets the first show and paint happen before any timing, so the first repetition does not pay
    // for the window's creation.
    QApplication::processEvents();

    std::vector<double> attach, scroll;
    for (int i = 0; i < repetitions; ++i) {
        // Detaching the data set, scrolling to the top and flushing events puts every repetition
        // back in the same starting state, outside the timed interval.
        grid.view()->setDataSet(nullptr);
        grid.view()->scrollToTop();
        QApplication::processEvents();
        QElapsedTimer timer;
        timer.start();
        grid.view()->setDataSet(&ds);
        // repaint() paints at once rather than scheduling an update, so the timed interval covers
        // the painting itself.
        grid.repaint();
        // nsecsElapsed() / 1e6 gives milliseconds with a fraction, which the report prints to one
        // decimal.
        attach.push_back(timer.nsecsElapsed() / 1e6);
        timer.restart();
        grid.view()->scrollToBottom();
        grid.repaint();
        scroll.push_back(timer.nsecsElapsed() / 1e6);
    }
    // Sorting makes size() / 2 the median (index 3 of 7) and back() the worst run.
    std::sort(attach.begin(), attach.end());
    std::sort(scroll.begin(), scroll.end());
    QTextStream(stdout) << QStringLiteral(
                               "Izgara, %1 satır, %2 tekrar: bağlama ortanca %3 ms (en kötü %4), "
                               "sona kaydırma ortanca %5 ms (en kötü %6)\n")
                               .arg(ds.RecordCount())
                               .arg(repetitions)
                               .arg(attach[attach.size() / 2], 0, 'f', 1)
                               .arg(attach.back(), 0, 'f', 1)
                               .arg(scroll[scroll.size() / 2], 0, 'f', 1)
                               .arg(scroll.back(), 0, 'f', 1);
    return 0;
}
