#pragma once

#include <QList>
#include <QMap>
#include <QString>

#include "common/grid.h"

namespace zerda {

// How a column of the product lists looks and behaves.
enum ColumnFlag {
    Shown = 1,              // shown at start
    Choosable = 2,          // the user may show or hide it from the header menu
    IconOnly = 4,           // an icon for each value, no text
    Centred = 8,            // centred
    Large = 16,             // bold, larger
    Drawn = 32,             // drawn by the program, bound to no field
    Wrapped = 64,           // text wraps, centred vertically
    ZeroWithoutIcon = 128,  // the value 0 has a name but no icon
    TickBox = 256,          // a tick box: 1 ticked, 0 not
};

struct ColumnDefinition {
    const char* field;
    const char* caption;
    int weight;
    int flags;
    const char* name = nullptr;  // the column's name when it is not the view's name + field
};

// The icons of the state, picture, new and campaign columns by value, with their names.
QMap<int, GridColumn::IconEntry> stockStateIcons(const QString& field,
                                                 bool zeroWithoutIcon = false);

// Adds the columns to the view, in order.
void addColumns(TcxGridView* view, const QList<ColumnDefinition>& columns);

// A read-only list of whole rows with a 40-pixel header and the columns; rowHeight 0 leaves the
// rows as they are (a layout sets them).
void setUpList(TcxGridView* view, const QList<ColumnDefinition>& columns, int rowHeight);

}  // namespace zerda
