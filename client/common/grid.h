#pragma once

#include <QHash>
#include <QIcon>
#include <QMap>
#include <QPointer>
#include <QSet>
#include <QSortFilterProxyModel>
#include <QStyledItemDelegate>
#include <QTableView>
#include <functional>
#include <optional>

#include "common/datasetmodel.h"

class QLabel;
class QHBoxLayout;
class QMenu;

namespace zerda {

class GridGroups;
class TcxGrid;

// The width of a group row's sign, which a click toggles.
inline constexpr int kGroupSignWidth = 22;

class TcxGridView;

// One column of a grid view: the field it shows (empty for a column bound to no field), its
// caption, sizing weight (Tag), visibility, whether the user may show it from the header menu,
// and how its cells look. Its object name is the column's name in the window's layout.
class GridColumn : public QObject {
    Q_OBJECT
public:
    enum class Kind { Text, Icon, Check, Custom };
    enum class Summary { None, Count, Sum };
    struct IconEntry {
        QIcon icon;
        QString name;
    };
    using CustomDraw =
        std::function<void(QPainter*, const QStyleOptionViewItem&, const QModelIndex&)>;

    GridColumn(const QString& objectName, const QString& fieldName, const QString& caption, int tag,
               QObject* parent = nullptr);

    QString fieldName;
    QString caption;
    int tag = 1;
    bool userMayShow = true;
    Kind kind = Kind::Text;
    // Left for texts; a column of numbers left at that is shown right-aligned, as accounts are.
    Qt::Alignment alignment = Qt::AlignLeft | Qt::AlignVCenter;
    QMap<int, IconEntry> icons;  // for icon columns: value -> picture and name
    bool wrap = false;
    // Shown on two lines: the column is narrower than its caption on one.
    bool captionWrapped = false;
    // A picture in the header instead of the caption, which becomes the header's tip: for narrow
    // columns of small numbers whose meaning a picture beside the grid already gives.
    QIcon headerIcon;
    bool bold = false;
    int pointSize = 0;  // 0: the grid's font
    CustomDraw customDraw;
    int minimumWidth = 0;             // what a custom column's drawing or a key text needs at least
    int footerWidth = 0;              // what the footer's sum needs; kept by the grid
    Summary summary = Summary::None;  // in the grid's footer
    Summary groupSummary = Summary::None;  // in each group's footer, when the rows are grouped

    bool visible() const { return m_visible; }
    void setVisible(bool visible);

Q_SIGNALS:
    void visibilityChanged();

private:
    bool m_visible = true;
};

// The grid's model: the view's columns over the fields of a client data set.
class GridModel : public DataSetModel {
    Q_OBJECT
public:
    explicit GridModel(QObject* parent = nullptr) : DataSetModel(parent) {}
    void setColumns(const QList<GridColumn*>& columns);
    const QList<GridColumn*>& columns() const { return m_columns; }
    int fieldOf(int column) const;

    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;

protected:
    void structureChanged() override;

private:
    void refreshFields();
    QList<GridColumn*> m_columns;
    QList<int> m_fields;  // field index per column, -1 when unbound or missing
};

// The header filter: rows whose value of a column is among the chosen ones.
class GridFilter : public QSortFilterProxyModel {
    Q_OBJECT
public:
    using QSortFilterProxyModel::QSortFilterProxyModel;
    void setAllowed(int column, const QSet<QString>& values);
    void clearFilter(int column);
    void clearAll();
    bool isFiltered(int column) const { return m_allowed.contains(column); }
    QSet<QString> allowed(int column) const { return m_allowed.value(column); }

protected:
    bool filterAcceptsRow(int row, const QModelIndex& parent) const override;

private:
    QHash<int, QSet<QString>> m_allowed;
};

// Draws icon, tick-box and custom columns, bold or larger texts, and wrapped text.
class GridDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    explicit GridDelegate(TcxGridView* view);
    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;
    bool editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option,
                     const QModelIndex& index) override;

protected:
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override;

private:
    void paintGroupRow(QPainter* painter, const QStyleOptionViewItem& option,
                       const QModelIndex& index) const;
    TcxGridView* m_view;
};

// A grid view: a virtualised table over a client data set, read-only, whole-row selection,
// alternating rows, a header menu to choose columns and a filter button per header.
class TcxGridView : public QTableView {
    Q_OBJECT
public:
    explicit TcxGridView(const QString& objectName, QWidget* parent = nullptr);

    GridColumn* addColumn(const QString& objectName, const QString& fieldName,
                          const QString& caption, int tag = 1);
    const QList<GridColumn*>& gridColumns() const { return m_columns; }
    GridColumn* column(const QString& objectName) const;
    QList<GridColumn*> visibleColumns() const;  // in their visible order

    // Attach to a data set; nullptr detaches (the view then shows nothing).
    void setDataSet(ClientDataSet* dataSet);
    ClientDataSet* dataSet() const { return m_model->dataSet(); }

    GridModel* gridModel() const { return m_model; }
    GridFilter* filter() const { return m_filter; }
    // The data-set row of a view row (rows may be filtered out), and back.
    int dataSetRow(int viewRow) const;
    int viewRow(int dataSetRow) const;
    // The data-set row of the focused row, -1 when there is none; focuses a data-set row.
    // The menu opens where the user right-clicks, on the row under the mouse, which is focused
    // first where it stands.
    void setContextMenu(QMenu* menu);
    int focusedRow() const;
    void setFocusedRow(int dataSetRow);

    // Groups the rows by the values of a column (see GridGroups); nullptr shows them ungrouped.
    // The view's model changes with it: whoever watches the selection does so after.
    void groupBy(GridColumn* column);
    GridGroups* groups() const { return m_groups; }
    // The rows after the filter, grouped or not, and the data-set row of one of them.
    int filteredRowCount() const;
    int dataSetRowOfFiltered(int row) const;

    void setRowHeight(int pixels);
    void setHeaderHeight(int pixels);
    // Shows a picture in the column's header instead of its caption (none: the caption).
    void setHeaderPicture(GridColumn* column, const QIcon& picture);
    // A header lower than two lines of captions is raised to them, so none is cut at its foot.
    void makeRoomForTwoLineCaptions();
    void beginUpdate();
    void endUpdate();
    // Fits every visible column to its content.
    void ApplyBestFit();
    // Fits every visible column to its content when that fits in the grid's width, and shares
    // the width by weight otherwise; true when the content fitted.
    bool bestFitWithin(int gridWidth);
    // Widths by weight (see weightedColumnWidths); withScreenTest fits to content on narrow
    // screens, as far as the width allows.
    void sizeColumnsByWeight(int gridWidth, bool withScreenTest, int screenWidth);
    // The width a column needs: its header whole and, unless its text wraps, every value and its
    // footer whole (numbers, dates and codes are never wrapped or cut).
    int neededWidth(int column) const;
    // The width a caption takes in the header, its widest line, with the header's padding.
    int captionWidth(const QString& caption) const;
    // Sets the visible columns' widths (in their visible order) to at least what each needs; what
    // that adds is taken from the wrapping columns and then from the others, down to what each
    // needs, and a horizontal scroll bar shows whatever still does not fit within the grid's width.
    void setColumnWidthsFitting(QList<int> widths, int gridWidth);
    // What of a grid's width its rows never get: the row indicator, the frame, the scroll bar.
    int chromeWidth() const;
    // Widens the columns that have become too narrow for their content; true when one was.
    bool ensureNeededWidths();

    // The header menu, as offered: the columns the user may show, with their visibility.
    QMenu* columnChooserMenu();
    // The filter values offered for a column: its distinct display texts, sorted.
    QStringList filterValues(int column) const;

Q_SIGNALS:
    // A tick-box cell was clicked: the data-set row, the column, the new value.
    void checkToggled(int dataSetRow, GridColumn* column, int newValue);
    void columnsChanged();

protected:
    // Grouped, a column fits its rows and sums, not the group rows' labels across the grid.
    int sizeHintForColumn(int column) const override;
    // On a group row: Right or "+" expands, Left or "-" collapses, Enter and Space toggle.
    void keyPressEvent(QKeyEvent* event) override;
    // A click on a group row's sign, or a double click on the row, toggles the group.
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;

private:
    void applyColumnVisibility();
    void showHeaderMenu(const QPoint& pos);
    void showFilterMenu(int section);
    void spanGroupRows();
    // Toggles the group of a group row; false when the row is not one.
    bool toggleGroupAt(int row);

    int contentWidth(int column) const;
    // The rows whose texts may be the widest of a column of numbers; nothing when the column
    // holds other values.
    std::optional<QList<int>> widestNumberRows(int column, int rows) const;

    GridModel* m_model;
    GridFilter* m_filter;
    GridGroups* m_groups = nullptr;
    QList<GridColumn*> m_columns;
    mutable QHash<int, int> m_contentWidths;  // by column, until the data change
    int m_updateDepth = 0;
};

// A grid: its view and a footer row with the column summaries.
class TcxGrid : public QWidget {
    Q_OBJECT
public:
    TcxGrid(const QString& gridName, const QString& viewName, QWidget* parent = nullptr);
    TcxGridView* view() const { return m_view; }
    // The footer's text for a column ("" when it has no summary).
    QString footerText(GridColumn* column) const;
    void refreshFooter();
    // A load on a background task: the grid is disabled and lets go of its data set, and its
    // view's painting waits. endLoad gives it the data set back, enabled, with its footer.
    void beginLoad();
    void endLoad(ClientDataSet* data);
    // A line over the rows that says something about them as a whole (that the list was cut,
    // say); hidden while it is empty.
    void setNotice(const QString& text);
    QString notice() const;

Q_SIGNALS:
    // The grid changed size, or a load ended with content that may need other widths: whoever
    // sizes the columns sizes them anew.
    void columnLayoutDue();

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void layoutFooter();
    TcxGridView* m_view;
    QLabel* m_notice;
    QWidget* m_footer;
    QHash<GridColumn*, QLabel*> m_footerLabels;
};

// A caption broken at the blank nearest its middle, for a header of two lines; unchanged when it
// has no blank.
QString twoLineCaption(const QString& caption);

// A column's summary over some rows of its view: their count, or the sum of their values
// (`valueAt` gives the i-th), rounded to cents at each step and shown with the field's display
// format.
QString columnSummary(const TcxGridView* view, int column, GridColumn::Summary kind,
                      qsizetype count, const std::function<double(qsizetype)>& valueAt);

// Sizes the view's visible columns by their weights over the grid's width; with the screen test,
// a screen 1152 pixels wide or narrower fits them to their content instead.
void KolonGenislikAyarla(TcxGridView* view, TcxGrid* grid, bool screenTest = true);

}  // namespace zerda
