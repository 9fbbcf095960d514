/*
 * Turns a flat source model into a grouped table. Each group gives a header row, its source rows
 * while expanded, and a footer row of group summaries. rebuild buckets source rows by the group
 * column's display text, sorts the groups and records each source row's group and position.
 * placeGroups then numbers the rows, and each source change reruns the whole build inside a model
 * reset. Expanded state is remembered by group value across rebuilds; data answers KindRole and
 * ExpandedRole for the delegate and forwards ordinary rows to the source.
 */
#include "common/gridgroups.h"

#include <QCollator>
#include <QColor>
#include <QFont>
#include <algorithm>

#include "common/grid.h"

namespace zerda {

// A source reset is bracketed by forwarding its about-to-be-reset signal and rebuilding on
// modelReset; other changes rebuild inside a reset of their own.
GridGroups::GridGroups(TcxGridView* view, QAbstractItemModel* source, int groupColumn)
    : QAbstractTableModel(view), m_view(view), m_source(source), m_groupColumn(groupColumn) {
    rebuild();
    connect(source, &QAbstractItemModel::modelAboutToBeReset, this, &GridGroups::beginResetModel);
    connect(source, &QAbstractItemModel::modelReset, this, [this] {
        rebuild();
        endResetModel();
    });
    connect(source, &QAbstractItemModel::layoutChanged, this, &GridGroups::rebuildInReset);
    connect(source, &QAbstractItemModel::rowsInserted, this, &GridGroups::rebuildInReset);
    connect(source, &QAbstractItemModel::rowsRemoved, this, &GridGroups::rebuildInReset);
    // Any data change rebuilds every group, since an edited value may move a row to another group;
    // the rebuild also drops the cached summaries.
    connect(source, &QAbstractItemModel::dataChanged, this, &GridGroups::rebuildInReset);
}

void GridGroups::rebuildInReset() {
    beginResetModel();
    rebuild();
    endResetModel();
}

void GridGroups::rebuild() {
    // The groups' expanded state is saved by value first, so a rebuilt group with the same value
    // opens as it was; values no longer present stay remembered.
    for (const Group& g : m_groups)
        if (g.expanded)
            m_expandedValues.insert(g.value);
        else
            m_expandedValues.remove(g.value);
    m_groups.clear();
    const int rows = m_source->rowCount();
    m_groupOfSource.assign(size_t(rows), 0);
    m_indexInGroup.assign(size_t(rows), 0);
    QHash<QString, int> byValue;
    for (int r = 0; r < rows; ++r) {
        const QString value = m_source->index(r, m_groupColumn).data(Qt::DisplayRole).toString();
        auto it = byValue.find(value);
        if (it == byValue.end()) {
            // byValue keeps groups in order of first appearance, and each group's row list keeps
            // source order.
            it = byValue.insert(value, int(m_groups.size()));
            m_groups.push_back({value, {}, m_expandedValues.contains(value), 0, {}});
        }
        m_groups[size_t(*it)].rows.push_back(r);
    }
    // Groups in ascending order of their values, as the language sorts them.
    QCollator collator{QLocale()};
    // Numeric collation puts "2" before "10"; stable_sort keeps groups that compare equal in their
    // first-appearance order.
    collator.setNumericMode(true);
    std::stable_sort(m_groups.begin(), m_groups.end(), [&](const Group& a, const Group& b) {
        return collator.compare(a.value, b.value) < 0;
    });
    // The lookup tables are filled only after sorting, when group indices are final.
    for (int g = 0; g < groupCount(); ++g)
        for (int i = 0; i < groupSize(g); ++i) {
            const int source = m_groups[size_t(g)].rows[size_t(i)];
            m_groupOfSource[size_t(source)] = g;
            m_indexInGroup[size_t(source)] = i;
        }
    placeGroups();
}

void GridGroups::placeGroups() {
    int row = 0;
    for (Group& g : m_groups) {
        g.start = row;
        // Each group takes a header row, its shown rows and a footer row: with 3 and 0 rows shown,
        // the groups start at 0 and 5, and m_rows is 7.
        row += 2 + shownRows(g);
    }
    m_rows = row;
}

void GridGroups::setExpanded(int group, bool expanded) {
    // Out-of-range groups and calls that change nothing return at once; an empty group only flips
    // its flag, since no rows come or go.
    if (group < 0 || group >= groupCount() || isExpanded(group) == expanded)
        return;
    Group& g = m_groups[size_t(group)];
    if (g.rows.empty()) {
        g.expanded = expanded;
        return;
    }
    // The rows sit just below the header; begin is called while the layout is still the old one,
    // and placeGroups runs before end, so the view reads the new layout.
    const int first = g.start + 1, last = g.start + int(g.rows.size());
    if (expanded)
        beginInsertRows({}, first, last);
    else
        beginRemoveRows({}, first, last);
    g.expanded = expanded;
    placeGroups();
    if (expanded)
        endInsertRows();
    else
        endRemoveRows();
    // The header row is refreshed across all its columns so the sign redraws.
    const QModelIndex groupRow = index(g.start, 0);
    Q_EMIT dataChanged(groupRow, groupRow.siblingAtColumn(columnCount() - 1));
}

// Every group's row count may change at once, so one reset replaces per-group inserts.
void GridGroups::setAllExpanded(bool expanded) {
    beginResetModel();
    for (Group& g : m_groups)
        g.expanded = expanded;
    placeGroups();
    endResetModel();
}

int GridGroups::groupOf(int row) const {
    if (row < 0 || row >= m_rows)
        return -1;
    // Groups are ordered by start; upper_bound finds the first group starting after the row, and
    // the group before it holds the row. With starts 0 and 5, row 6 is in group 1.
    const auto after = std::upper_bound(m_groups.begin(), m_groups.end(), row,
                                        [](int r, const Group& g) { return r < g.start; });
    return int(after - m_groups.begin()) - 1;
}

GridGroups::Kind GridGroups::kindOf(int row) const {
    const int group = groupOf(row);
    if (group < 0)
        return Kind::Row;
    const Group& g = m_groups[size_t(group)];
    if (row == g.start)
        return Kind::Group;
    // With start 5 and 3 shown rows, rows 6 to 8 are ordinary and row 9 is the footer.
    return row == g.start + 1 + shownRows(g) ? Kind::Footer : Kind::Row;
}

int GridGroups::sourceRow(int row) const {
    const int group = groupOf(row);
    if (group < 0 || kindOf(row) != Kind::Row)
        return -1;
    const Group& g = m_groups[size_t(group)];
    return g.rows[size_t(row - g.start - 1)];
}

int GridGroups::rowOfSource(int sourceRow) const {
    if (sourceRow < 0 || sourceRow >= int(m_groupOfSource.size()))
        return -1;
    const Group& g = m_groups[size_t(m_groupOfSource[size_t(sourceRow)])];
    // A row in a collapsed group is not shown and maps to -1.
    return g.expanded ? g.start + 1 + m_indexInGroup[size_t(sourceRow)] : -1;
}

int GridGroups::groupOfSource(int sourceRow) const {
    return sourceRow >= 0 && sourceRow < int(m_groupOfSource.size())
               ? m_groupOfSource[size_t(sourceRow)]
               : -1;
}

QString GridGroups::summaryText(int group, int column) const {
    const GridColumn* c = m_view->gridColumns().value(column);
    if (!c || c->groupSummary == GridColumn::Summary::None || group < 0 || group >= groupCount())
        return {};
    const Group& g = m_groups[size_t(group)];
    // Each column's summary is computed once and kept in its group until the next rebuild
    // recreates the groups.
    auto kept = g.summaries.constFind(column);
    if (kept != g.summaries.constEnd())
        return *kept;
    const QString text =
        columnSummary(m_view, column, c->groupSummary, qsizetype(g.rows.size()), [&](qsizetype i) {
            return m_source->index(g.rows[size_t(i)], column)
                .data(DataSetModel::RawValueRole)
                .toDouble();
        });
    g.summaries.insert(column, text);
    return text;
}

int GridGroups::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : m_rows;
}

int GridGroups::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : m_source->columnCount();
}

QVariant GridGroups::data(const QModelIndex& index, int role) const {
    if (!index.isValid())
        return {};
    // KindRole is answered for every row; an ordinary row forwards every other role to its source
    // row.
    const Kind kind = kindOf(index.row());
    if (role == KindRole)
        return int(kind);
    if (kind == Kind::Row)
        return m_source->index(sourceRow(index.row()), index.column()).data(role);
    const int group = groupOf(index.row());
    if (role == ExpandedRole)
        return isExpanded(group);
    if (kind == Kind::Group) {
        if (role == Qt::DisplayRole) {
            const QString caption =
                m_source->headerData(m_groupColumn, Qt::Horizontal, Qt::DisplayRole).toString();
            // A header row reads the group column's caption, then " : ", then the group's value.
            return QStringLiteral("%1 : %2").arg(caption, groupValue(group));
        }
        return {};
    }
    switch (role) {
        case Qt::DisplayRole:
            return summaryText(group, index.column());
        case Qt::BackgroundRole:
            return QColor(0xE9, 0xEE, 0xF4);
        case Qt::FontRole: {
            QFont bold = m_view->font();
            bold.setBold(true);
            return bold;
        }
        default:
            return {};
    }
}

QVariant GridGroups::headerData(int section, Qt::Orientation orientation, int role) const {
    // Only horizontal headers are forwarded, since grouped rows have no vertical header text.
    if (orientation == Qt::Horizontal)
        return m_source->headerData(section, orientation, role);
    return {};
}

}  // namespace zerda
