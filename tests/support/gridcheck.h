#pragma once

#include <QFontMetrics>
#include <QString>
#include <QtTest>
#include <algorithm>

#include "common/datasetmodel.h"
#include "common/grid.h"

// The first value of a column that does not wrap whose text is wider than its column, as
// "FIELD text"; empty when every value shows whole. `largest` receives the largest number seen.
inline QString firstCutCell(const zerda::TcxGridView* view, double* largest = nullptr) {
    using namespace zerda;
    const QFontMetrics metrics(view->font());
    for (const GridColumn* c : view->visibleColumns()) {
        const int section = int(view->gridColumns().indexOf(c));
        if (c->kind != GridColumn::Kind::Text || c->wrap)
            continue;
        for (int r = 0; r < view->model()->rowCount(); ++r) {
            const QModelIndex cell = view->model()->index(r, section);
            if (largest)
                *largest = std::max(*largest, cell.data(DataSetModel::RawValueRole).toDouble());
            const QString text = cell.data().toString();
            if (metrics.horizontalAdvance(text) + 8 > view->columnWidth(section))
                return c->fieldName + QLatin1Char(' ') + text;
        }
    }
    return {};
}

// How many rows the view shows whole, from the top of its viewport.
inline int wholeRowsShown(const zerda::TcxGridView* view) {
    const int height = view->viewport()->height();
    int whole = 0;
    for (int r = view->rowAt(0); r >= 0 && r < view->model()->rowCount(); ++r) {
        const int top = view->rowViewportPosition(r);
        if (top < 0)
            continue;
        if (top + view->rowHeight(r) > height)
            break;
        ++whole;
    }
    return whole;
}

// The screen widths the dealers' screens have, for a `_data()` table.
inline void dealerScreenWidths() {
    QTest::addColumn<int>("width");
    QTest::newRow("1366") << 1366;
    QTest::newRow("1024") << 1024;
}
