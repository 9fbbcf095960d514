/*
 * Serves the grid's columns from the client data set and filters its rows by the values picked in
 * each column. GridModel resolves each column's field name to a field index in refreshFields,
 * which runs when the columns are set or the data set's structure changes. data() then reads cells
 * through those indices, by role. GridFilter keeps a set of allowed texts for each filtered
 * column, and a row passes only when every filtered column's text is in its set.
 */
#include "common/grid.h"

#include <QApplication>
#include <QCheckBox>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <QScrollBar>
#include <QStyle>
#include <algorithm>
#include <cmath>

#include "common/clientdataset.h"
#include "common/controls.h"
#include "common/gridgroups.h"
#include "common/utils.h"
#include "protocol/decimal.h"

namespace zerda {

// The grid's model over the client data set, and the filter of the column header menus.

// ---------------------------------------------------------------------------------------------
// GridModel

void GridModel::setColumns(const QList<GridColumn*>& columns) {
    // The field indices are rebuilt inside the reset, so attached views never see columns whose
    // fields have not been resolved yet.
    beginResetModel();
    m_columns = columns;
    refreshFields();
    endResetModel();
}

void GridModel::refreshFields() {
    m_fields.clear();
    // m_fields stays parallel to m_columns. It holds -1 for a column without a field name, and for
    // every column when there is no data set, so data() returns empty values for those columns.
    for (GridColumn* c : m_columns)
        m_fields << (dataSet() && !c->fieldName.isEmpty() ? dataSet()->FieldIndex(c->fieldName)
                                                          : -1);
}

int GridModel::fieldOf(int column) const {
    // A column out of range counts as having no field, the same as a column without a field name.
    return column >= 0 && column < m_fields.size() ? m_fields[column] : -1;
}

int GridModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : int(m_columns.size());
}

QVariant GridModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.column() >= m_columns.size() || !dataSet())
        return {};
    const GridColumn* column = m_columns[index.column()];
    const int field = fieldOf(index.column());
    switch (role) {
        case Qt::DisplayRole:
            // Only text columns give display text; the other kinds get an empty value for this
            // role.
            if (column->kind != GridColumn::Kind::Text)
                return {};
            return field < 0 ? QVariant() : QVariant(dataSet()->displayText(index.row(), field));
        case RawValueRole:
        case Qt::EditRole:
            return field < 0 ? QVariant() : dataSet()->cell(index.row(), field);
        case FieldNameRole:
            return column->fieldName;
        case Qt::TextAlignmentRole:
            // A double field left at the default left alignment is shown right-aligned so that its
            // numbers line up. Any other alignment set on the column is returned unchanged.
            if (column->alignment == (Qt::AlignLeft | Qt::AlignVCenter) && field >= 0 &&
                dataSet()->fieldInfo(field).type == DbxType::Double)
                return QVariant::fromValue(Qt::Alignment(Qt::AlignRight | Qt::AlignVCenter));
            return QVariant::fromValue(column->alignment);
        case Qt::ToolTipRole:
            if (column->kind == GridColumn::Kind::Icon && field >= 0) {
                // The cell's raw value, read as an int, selects the picture's entry; a value with
                // no entry shows no tip.
                const auto it =
                    column->icons.constFind(dataSet()->cell(index.row(), field).toInt());
                return it == column->icons.constEnd() ? QVariant() : QVariant(it->name);
            }
            // A wrapping text may be cut at the row's foot; its tip holds it whole.
            if (column->kind == GridColumn::Kind::Text && column->wrap && field >= 0)
                return dataSet()->displayText(index.row(), field);
            return {};
        default:
            return {};
    }
}

QVariant GridModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation == Qt::Horizontal && section >= 0 && section < m_columns.size()) {
        const GridColumn* column = m_columns[section];
        const bool pictured = !column->headerIcon.isNull();
        if (role == Qt::DisplayRole && !pictured)
            return column->captionWrapped ? twoLineCaption(column->caption) : column->caption;
        if (role == Qt::DecorationRole && pictured)
            return column->headerIcon;
        if (role == Qt::ToolTipRole && pictured)
            return column->caption;
        if (role == FieldNameRole)
            return m_columns[section]->fieldName;
        return {};
    }
    // Vertical headers and sections outside the columns fall back to the base data-set model.
    return DataSetModel::headerData(section, orientation, role);
}

void GridModel::structureChanged() {
    // The columns stay as they are, but their field indices can shift when the data set's fields
    // change, so they are resolved again.
    refreshFields();
}

// ---------------------------------------------------------------------------------------------
// GridFilter

void GridFilter::setAllowed(int column, const QSet<QString>& values) {
    m_allowed.insert(column, values);
    invalidateFilter();
}

void GridFilter::clearFilter(int column) {
    // The rows are filtered again only when a filter for this column actually existed.
    if (m_allowed.remove(column))
        invalidateFilter();
}

void GridFilter::clearAll() {
    if (m_allowed.isEmpty())
        return;
    m_allowed.clear();
    invalidateFilter();
}

bool GridFilter::filterAcceptsRow(int row, const QModelIndex& parent) const {
    for (auto it = m_allowed.constBegin(); it != m_allowed.constEnd(); ++it) {
        const QModelIndex index = sourceModel()->index(row, it.key(), parent);
        // The display text is compared first. For a column with no display text, such as an icon
        // column, the raw value's text is used instead, so such columns still filter by their
        // stored values.
        QString text = index.data(Qt::DisplayRole).toString();
        if (text.isEmpty())
            text = index.data(DataSetModel::RawValueRole).toString();
        if (!it->contains(text))
            return false;
    }
    // Reached with no filters at all, or when every filtered column's text was allowed.
    return true;
}

}  // namespace zerda
