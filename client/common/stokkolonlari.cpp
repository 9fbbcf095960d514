/*
 * Builds product list columns from a table of definitions: each definition's flags choose the
 * column's kind, visibility, alignment and font, and icon columns take their value-to-icon map
 * from stockStateIcons. setUpList makes the view read-only with whole-row selection before adding
 * the columns.
 */
#include "common/stokkolonlari.h"

#include "common/resources.h"

namespace zerda {

QMap<int, GridColumn::IconEntry> stockStateIcons(const QString& field, bool zeroWithoutIcon) {
    QMap<int, GridColumn::IconEntry> icons;
    // Any field other than these four gets an empty map.
    if (field == QLatin1String("DURUM")) {
        for (int state = 0; state <= 5; ++state)
            icons.insert(state, {Icons::stockState(state), Icons::stockStateName(state)});
    } else if (field == QLatin1String("RESIM")) {
        icons.insert(1, {Icons::picture(), QStringLiteral("Var")});
        icons.insert(0, {QIcon(), QStringLiteral("Yok")});
    } else if (field == QLatin1String("Y")) {
        icons.insert(0, {Icons::no(), QStringLiteral("Hayır")});
        icons.insert(1, {Icons::yes(), QStringLiteral("Evet")});
    } else if (field == QLatin1String("K")) {
        // With zeroWithoutIcon the value 0 is named "Hayır" but drawn blank; without it, 0 shows
        // the no icon and has no name.
        icons.insert(0, zeroWithoutIcon ? GridColumn::IconEntry{QIcon(), QStringLiteral("Hayır")}
                                        : GridColumn::IconEntry{Icons::no(), QString()});
        icons.insert(1, {Icons::yes(), QStringLiteral("Evet")});
    }
    return icons;
}

void addColumns(TcxGridView* view, const QList<ColumnDefinition>& columns) {
    for (const ColumnDefinition& c : columns) {
        const QString field = QLatin1String(c.field);
        // A definition without a name gets the view's object name followed by the field, so a view
        // "liste" with field "DURUM" gives "listeDURUM".
        const QString name = c.name ? QLatin1String(c.name) : view->objectName() + field;
        GridColumn* column = view->addColumn(name, c.flags & Drawn ? QString() : field,
                                             QString::fromUtf8(c.caption), c.weight);
        column->userMayShow = c.flags & Choosable;
        column->setVisible(c.flags & Shown);
        // Only one kind is set, in this order: IconOnly wins over TickBox, which wins over Drawn;
        // with none of them the kind is not touched here.
        if (c.flags & IconOnly) {
            column->kind = GridColumn::Kind::Icon;
            column->icons = stockStateIcons(field, c.flags & ZeroWithoutIcon);
        } else if (c.flags & TickBox) {
            column->kind = GridColumn::Kind::Check;
        } else if (c.flags & Drawn) {
            column->kind = GridColumn::Kind::Custom;
        }
        column->wrap = c.flags & Wrapped;
        column->alignment =
            (c.flags & Centred ? Qt::AlignHCenter : Qt::AlignLeft) | Qt::AlignVCenter;
        if (c.flags & Large) {
            column->bold = true;
            column->pointSize = 11;
        }
        // The OEM1 column carries a count summary whatever its flags.
        if (field == QLatin1String("OEM1"))
            column->summary = GridColumn::Summary::Count;
    }
}

void setUpList(TcxGridView* view, const QList<ColumnDefinition>& columns, int rowHeight) {
    view->setEditTriggers(QAbstractItemView::NoEditTriggers);
    view->setSelectionBehavior(QAbstractItemView::SelectRows);
    // Zero or a negative height leaves the view's own row height.
    if (rowHeight > 0)
        view->setRowHeight(rowHeight);
    view->setHeaderHeight(40);
    addColumns(view, columns);
}

}  // namespace zerda
