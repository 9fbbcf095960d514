#pragma once

#include <QAbstractTableModel>
#include <QHash>
#include <QSet>
#include <vector>

namespace zerda {

class TcxGridView;

// The rows of a grid grouped by the values of one column. Each group, in ascending order of its
// value, shows as a group row, then its rows when it is expanded, then its footer with the
// group's summaries, which shows expanded or not. Rows keep their order within a group.
class GridGroups : public QAbstractTableModel {
    Q_OBJECT
public:
    enum class Kind { Group, Row, Footer };
    enum Role { KindRole = Qt::UserRole + 40, ExpandedRole };

    // `source` holds the rows (the grid's filter), `view` says how columns sum up.
    GridGroups(TcxGridView* view, QAbstractItemModel* source, int groupColumn);

    int groupColumn() const { return m_groupColumn; }
    int groupCount() const { return int(m_groups.size()); }
    QString groupValue(int group) const { return m_groups[size_t(group)].value; }
    int groupSize(int group) const { return int(m_groups[size_t(group)].rows.size()); }
    bool isExpanded(int group) const { return m_groups[size_t(group)].expanded; }
    void setExpanded(int group, bool expanded);
    void setAllExpanded(bool expanded);

    Kind kindOf(int row) const;
    int groupOf(int row) const;
    int groupRow(int group) const { return m_groups[size_t(group)].start; }
    // The source row of a row, -1 for group and footer rows; a source row's row, -1 when its
    // group is collapsed.
    int sourceRow(int row) const;
    int rowOfSource(int sourceRow) const;
    int groupOfSource(int sourceRow) const;
    // What a group's footer shows under the column: its count or its sum, as the grid's footer.
    QString summaryText(int group, int column) const;

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;

private:
    struct Group {
        QString value;
        std::vector<int> rows;  // source rows
        bool expanded = false;
        int start = 0;  // the group row's row
        mutable QHash<int, QString> summaries;
    };
    void rebuild();
    void rebuildInReset();
    void placeGroups();
    int shownRows(const Group& g) const { return g.expanded ? int(g.rows.size()) : 0; }

    TcxGridView* m_view;
    QAbstractItemModel* m_source;
    int m_groupColumn;
    std::vector<Group> m_groups;
    std::vector<int> m_groupOfSource, m_indexInGroup;
    QSet<QString> m_expandedValues;  // kept over a rebuild
    int m_rows = 0;
};

}  // namespace zerda
