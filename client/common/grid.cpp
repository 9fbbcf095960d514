/*
 * Grid widgets built in layers. TcxGridView shows a GridModel over the data set through a
 * GridFilter that holds per-column value filters, optionally with a GridGroups model on top, and
 * it maps rows between view, filtered and data set positions. TcxGrid wraps the view with a notice
 * label above and a footer of per-column summaries below, which model and header signals keep in
 * step. Loading follows beginLoad then endLoad, and columnLayoutDue tells whoever shares out the
 * column widths to share them again.
 */
#include "common/grid.h"

#include <QApplication>
#include <QCheckBox>
#include <QCollator>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <QScrollBar>
#include <QStyle>
#include <QVBoxLayout>
#include <QWidgetAction>
#include <algorithm>
#include <cmath>

#include "common/controls.h"
#include "common/gridgroups.h"
#include "common/utils.h"
#include "protocol/decimal.h"

namespace zerda {

// ---------------------------------------------------------------------------------------------
// GridColumn

GridColumn::GridColumn(const QString& objectName, const QString& field, const QString& text,
                       int weight, QObject* parent)
    : QObject(parent), fieldName(field), caption(text), tag(weight) {
    setObjectName(objectName);
}

void GridColumn::setVisible(bool visible) {
    // Emits only on a real change, so a menu action set to a column's current state triggers no
    // work.
    if (visible == m_visible)
        return;
    m_visible = visible;
    Q_EMIT visibilityChanged();
}

// ---------------------------------------------------------------------------------------------
// TcxGridView

TcxGridView::TcxGridView(const QString& objectName, QWidget* parent)
    : QTableView(parent), m_model(new GridModel(this)), m_filter(new GridFilter(this)) {
    setObjectName(objectName);
    // Rows run model → filter → view; groupBy later puts GridGroups between the filter and the
    // view.
    m_filter->setSourceModel(m_model);
    // The filter is not re-applied by itself when the source rows change.
    m_filter->setDynamicSortFilter(false);
    setModel(m_filter);
    setItemDelegate(new GridDelegate(this));
    setSelectionBehavior(SelectRows);
    setSelectionMode(SingleSelection);
    setEditTriggers(NoEditTriggers);
    setAlternatingRowColors(true);
    setWordWrap(true);
    setHorizontalScrollMode(ScrollPerPixel);
    // Rows have a fixed height of 22 pixels by default, and the row indicator is 12 pixels wide.
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    verticalHeader()->setDefaultSectionSize(22);
    verticalHeader()->setFixedWidth(12);
    horizontalHeader()->setSectionsMovable(true);
    horizontalHeader()->setHighlightSections(false);
    horizontalHeader()->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(horizontalHeader(), &QHeaderView::customContextMenuRequested, this,
            &TcxGridView::showHeaderMenu);
    // A left click on a header section opens its value filter, and a right click opens the column
    // chooser.
    connect(horizontalHeader(), &QHeaderView::sectionClicked, this, &TcxGridView::showFilterMenu);
    // A column narrower than its caption shows the caption on two lines.
    connect(horizontalHeader(), &QHeaderView::sectionResized, this,
            [this](int section, int, int size) {
                // The section index equals the index in m_columns, because the model's columns are
                // set from that list in the same order; value() gives null for a section beyond
                // it.
                GridColumn* c = m_columns.value(section);
                if (!c)
                    return;
                // A caption wraps only when it has a space to break at and the section is narrower
                // than the caption.
                const bool wrapped =
                    c->caption.contains(QLatin1Char(' ')) && size < captionWidth(c->caption);
                if (wrapped != c->captionWrapped) {
                    c->captionWrapped = wrapped;
                    Q_EMIT m_model->headerDataChanged(Qt::Horizontal, section, section);
                }
                // The header only ever grows here, so it keeps the two-line height after the
                // captions unwrap.
                if (wrapped)
                    makeRoomForTwoLineCaptions();
            });
    // Measured widths hold until the data change.
    connect(m_model, &QAbstractItemModel::modelReset, this, [this] { m_contentWidths.clear(); });
    connect(m_model, &QAbstractItemModel::layoutChanged, this, [this] { m_contentWidths.clear(); });
    connect(m_model, &QAbstractItemModel::dataChanged, this, [this] { m_contentWidths.clear(); });
    connect(m_model, &QAbstractItemModel::rowsInserted, this, [this] { m_contentWidths.clear(); });
    connect(m_model, &QAbstractItemModel::rowsRemoved, this, [this] { m_contentWidths.clear(); });
    setStyleSheet(QStringLiteral(
        "QTableView { background: white; alternate-background-color: #EFEFEF;"
        " selection-background-color: #D2F0F9; selection-color: black; gridline-color: #D8D8D8; }"
        "QHeaderView::section:horizontal { background: #004080; color: white; font-weight: bold;"
        " border: 1px solid #2A5C8F; padding: 2px; }"));
}

GridColumn* TcxGridView::addColumn(const QString& objectName, const QString& fieldName,
                                   const QString& caption, int tag) {
    auto* column = new GridColumn(objectName, fieldName, caption, tag, this);
    m_columns << column;
    connect(column, &GridColumn::visibilityChanged, this, &TcxGridView::applyColumnVisibility);
    // Each added column hands the whole list to the model again, so the hidden flags are applied
    // again too.
    m_model->setColumns(m_columns);
    applyColumnVisibility();
    return column;
}

GridColumn* TcxGridView::column(const QString& objectName) const {
    for (GridColumn* c : m_columns)
        if (c->objectName() == objectName)
            return c;
    return nullptr;
}

QList<GridColumn*> TcxGridView::visibleColumns() const {
    QList<std::pair<int, GridColumn*>> ordered;
    // Sorted by visual index so that the user's dragged order counts: with A, B, C and C dragged
    // first, the result is C, A, B.
    for (int i = 0; i < m_columns.size(); ++i)
        if (m_columns[i]->visible())
            ordered.append({horizontalHeader()->visualIndex(i), m_columns[i]});
    std::sort(ordered.begin(), ordered.end(),
              [](const auto& a, const auto& b) { return a.first < b.first; });
    QList<GridColumn*> result;
    for (const auto& [position, column] : ordered)
        result << column;
    return result;
}

void TcxGridView::applyColumnVisibility() {
    for (int i = 0; i < m_columns.size(); ++i)
        setColumnHidden(i, !m_columns[i]->visible());
    // Tells the grid to rebuild its footer labels for the new set of shown columns.
    Q_EMIT columnsChanged();
}

void TcxGridView::setDataSet(ClientDataSet* dataSet) {
    m_model->setDataSet(dataSet);
    // The flags are applied again after the model changes data sets, so the header matches each
    // column.
    applyColumnVisibility();
}

int TcxGridView::dataSetRow(int viewRow) const {
    // A view row goes through the groups to a filtered row and then to a data set row; a row with
    // no source comes back as -1.
    return dataSetRowOfFiltered(m_groups ? m_groups->sourceRow(viewRow) : viewRow);
}

int TcxGridView::viewRow(int dataSetRow) const {
    const QModelIndex view = m_filter->mapFromSource(m_model->index(dataSetRow, 0));
    // A data set row the filter hides has no view row.
    if (!view.isValid())
        return -1;
    return m_groups ? m_groups->rowOfSource(view.row()) : view.row();
}

int TcxGridView::filteredRowCount() const {
    return m_filter->rowCount();
}

int TcxGridView::dataSetRowOfFiltered(int row) const {
    // Negative rows, such as a group row's missing source, give -1 instead of being mapped.
    if (row < 0)
        return -1;
    const QModelIndex source = m_filter->mapToSource(m_filter->index(row, 0));
    return source.isValid() ? source.row() : -1;
}

void TcxGridView::groupBy(GridColumn* column) {
    // A column that is not in this grid, nullptr included, gives -1 and removes the grouping.
    const int section = int(m_columns.indexOf(column));
    // The old groups and their spans go before anything is rebuilt.
    delete m_groups;
    m_groups = nullptr;
    clearSpans();
    if (section < 0) {
        setModel(m_filter);
        return;
    }
    m_groups = new GridGroups(this, m_filter, section);
    setModel(m_groups);
    // Setting a new model gives the header fresh sections, so the hidden columns are hidden again.
    applyColumnVisibility();
    // A group row is one cell over the whole width.
    connect(m_groups, &QAbstractItemModel::modelReset, this, &TcxGridView::spanGroupRows);
    connect(m_groups, &QAbstractItemModel::rowsInserted, this, &TcxGridView::spanGroupRows);
    connect(m_groups, &QAbstractItemModel::rowsRemoved, this, &TcxGridView::spanGroupRows);
    spanGroupRows();
}

void TcxGridView::spanGroupRows() {
    clearSpans();
    // With a single column there is nothing to span.
    if (!m_groups || m_columns.size() < 2)
        return;
    for (int g = 0; g < m_groups->groupCount(); ++g)
        setSpan(m_groups->groupRow(g), 0, 1, int(m_columns.size()));
}

bool TcxGridView::toggleGroupAt(int row) {
    // Returns false for ordinary rows so that callers pass the event on.
    if (!m_groups || m_groups->kindOf(row) != GridGroups::Kind::Group)
        return false;
    const int group = m_groups->groupOf(row);
    m_groups->setExpanded(group, !m_groups->isExpanded(group));
    // Keeps the cursor on the group row, in the same column, while its member rows appear or
    // disappear.
    setCurrentIndex(m_groups->index(m_groups->groupRow(group), currentIndex().column()));
    return true;
}

void TcxGridView::keyPressEvent(QKeyEvent* event) {
    const int row = currentIndex().row();
    // On a group row, Right or + opens and Left or - closes. These keys are consumed even when the
    // group is already in that state, so the cursor does not move sideways.
    if (m_groups && row >= 0 && m_groups->kindOf(row) == GridGroups::Kind::Group) {
        const int group = m_groups->groupOf(row);
        switch (event->key()) {
            case Qt::Key_Right:
            case Qt::Key_Plus:
                if (!m_groups->isExpanded(group))
                    toggleGroupAt(row);
                return;
            case Qt::Key_Left:
            case Qt::Key_Minus:
                if (m_groups->isExpanded(group))
                    toggleGroupAt(row);
                return;
            case Qt::Key_Return:
            case Qt::Key_Enter:
            case Qt::Key_Space:
                toggleGroupAt(row);
                return;
            default:
                break;
        }
    }
    QTableView::keyPressEvent(event);
}

void TcxGridView::mousePressEvent(QMouseEvent* event) {
    // A right click aims at the row under the mouse: a half-visible row is not scrolled into view
    // under the menu that is about to open.
    const bool autoScrolls = hasAutoScroll();
    // Auto-scroll is off for this press only and is restored right after.
    if (event->button() == Qt::RightButton)
        setAutoScroll(false);
    QTableView::mousePressEvent(event);
    setAutoScroll(autoScrolls);
    const QModelIndex at = indexAt(event->position().toPoint());
    // Only a left click within kGroupSignWidth pixels of the row's left edge toggles the group;
    // elsewhere the click only selects.
    if (m_groups && at.isValid() && event->button() == Qt::LeftButton &&
        m_groups->kindOf(at.row()) == GridGroups::Kind::Group &&
        event->position().x() < visualRect(at).left() + kGroupSignWidth)
        toggleGroupAt(at.row());
}

void TcxGridView::mouseDoubleClickEvent(QMouseEvent* event) {
    const QModelIndex at = indexAt(event->position().toPoint());
    // A double-click anywhere on a group row toggles it, and other rows get the view's own
    // handling.
    if (at.isValid() && toggleGroupAt(at.row()))
        return;
    QTableView::mouseDoubleClickEvent(event);
}

void TcxGridView::setContextMenu(QMenu* menu) {
    setContextMenuPolicy(Qt::CustomContextMenu);
    // The menu is the context object, so the connection ends when the menu is destroyed.
    connect(this, &QWidget::customContextMenuRequested, menu, [this, menu](const QPoint& pos) {
        const QModelIndex at = indexAt(pos);
        const int row = at.isValid() ? dataSetRow(at.row()) : -1;
        // The current row moves only when the click hits another data row; clicks on a group row
        // or on empty space leave it where it is.
        if (row >= 0 && row != focusedRow()) {
            const bool autoScrolls = hasAutoScroll();
            setAutoScroll(false);
            setCurrentIndex(at);
            setAutoScroll(autoScrolls);
        }
        // The menu opens even over empty space.
        menu->popup(viewport()->mapToGlobal(pos));
    });
}

int TcxGridView::focusedRow() const {
    const QModelIndex current = currentIndex();
    return current.isValid() ? dataSetRow(current.row()) : -1;
}

void TcxGridView::setFocusedRow(int row) {
    // A row of a collapsed group is shown first.
    if (m_groups && viewRow(row) < 0) {
        const QModelIndex filtered = m_filter->mapFromSource(m_model->index(row, 0));
        if (filtered.isValid())
            m_groups->setExpanded(m_groups->groupOfSource(filtered.row()), true);
    }
    const int v = viewRow(row);
    // A row the filter hides leaves the focus where it is.
    if (v < 0)
        return;
    int firstVisible = 0;
    while (firstVisible < m_columns.size() && isColumnHidden(firstVisible))
        ++firstVisible;
    // Goes to the first visible column; when all are hidden, firstVisible equals the column count
    // and min() picks the last column, for example 3 hidden columns give column 2.
    setCurrentIndex(model()->index(v, std::min<int>(firstVisible, int(m_columns.size()) - 1)));
}

void TcxGridView::setRowHeight(int pixels) {
    verticalHeader()->setDefaultSectionSize(pixels);
}

void TcxGridView::setHeaderHeight(int pixels) {
    horizontalHeader()->setFixedHeight(pixels);
}

void TcxGridView::setHeaderPicture(GridColumn* column, const QIcon& picture) {
    const int section = int(m_columns.indexOf(column));
    // Setting the same icon again, compared by cache key, does not repaint the header.
    if (section < 0 || column->headerIcon.cacheKey() == picture.cacheKey())
        return;
    column->headerIcon = picture;
    Q_EMIT m_model->headerDataChanged(Qt::Horizontal, section, section);
}

void TcxGridView::makeRoomForTwoLineCaptions() {
    QFont bold = horizontalHeader()->font();
    bold.setBold(true);
    // Two lines of bold caption plus 6 pixels: a line spacing of 16 gives 38.
    const int twoLines = 2 * QFontMetrics(bold).lineSpacing() + 6;
    if (horizontalHeader()->height() < twoLines)
        horizontalHeader()->setFixedHeight(twoLines);
}

void TcxGridView::beginUpdate() {
    // Calls nest, and only the outermost pair switches painting: begin, begin, end still leaves it
    // off until the second end.
    if (m_updateDepth++ == 0)
        setUpdatesEnabled(false);
}

void TcxGridView::endUpdate() {
    // An end without a matching begin is ignored, so the depth never goes negative.
    if (m_updateDepth == 0)
        return;
    if (--m_updateDepth == 0)
        setUpdatesEnabled(true);
}

QMenu* TcxGridView::columnChooserMenu() {
    auto* menu = new QMenu(this);
    menu->setObjectName(objectName() + QStringLiteral("Sutunlar"));
    for (GridColumn* c : m_columns) {
        // Columns with userMayShow off are left out of the menu, so the user can neither show nor
        // hide them.
        if (!c->userMayShow)
            continue;
        QAction* action = menu->addAction(c->caption.isEmpty() ? c->fieldName : c->caption);
        action->setCheckable(true);
        action->setChecked(c->visible());
        // Toggling an action sets the column's flag, which in turn triggers applyColumnVisibility.
        connect(action, &QAction::toggled, c, &GridColumn::setVisible);
    }
    return menu;
}

void TcxGridView::showHeaderMenu(const QPoint& pos) {
    QMenu* menu = columnChooserMenu();
    // A new menu is built on every request, so it always shows the current flags.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->popup(horizontalHeader()->mapToGlobal(pos));
}

QStringList TcxGridView::filterValues(int column) const {
    QSet<QString> values;
    // Values are read from the unfiltered model, so the list keeps values that other columns'
    // filters hide.
    for (int r = 0; r < m_model->rowCount(); ++r) {
        const QModelIndex index = m_model->index(r, column);
        QString text = index.data(Qt::DisplayRole).toString();
        // When the display text is empty, the raw value's text is used instead.
        if (text.isEmpty())
            text = index.data(DataSetModel::RawValueRole).toString();
        values.insert(text);
    }
    QStringList sorted(values.begin(), values.end());
    // In the program's language, whatever the system's: "ÇI-" comes before "D", not after "ZE-".
    QCollator collator{QLocale()};
    // Numeric mode puts "2" before "10".
    collator.setNumericMode(true);
    std::sort(sorted.begin(), sorted.end(),
              [&](const QString& a, const QString& b) { return collator.compare(a, b) < 0; });
    return sorted;
}

void TcxGridView::showFilterMenu(int section) {
    // A value list, as a spreadsheet's auto-filter: "(Tümü)" shows every row again.
    auto* menu = new QMenu(this);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->addAction(QStringLiteral("(Tümü)"), this,
                    [this, section] { m_filter->clearFilter(section); });
    menu->addSeparator();
    for (const QString& value : filterValues(section)) {
        QAction* action = menu->addAction(value.isEmpty() ? QStringLiteral("(Boş)") : value);
        action->setCheckable(true);
        // With no filter on the column nothing is checked, although every row is shown.
        action->setChecked(m_filter->isFiltered(section) &&
                           m_filter->allowed(section).contains(value));
        connect(action, &QAction::toggled, this, [this, section, value](bool on) {
            QSet<QString> allowed = m_filter->allowed(section);
            if (on)
                allowed.insert(value);
            else
                allowed.remove(value);
            // Unchecking the last allowed value clears the filter, so every row comes back instead
            // of none.
            if (allowed.isEmpty())
                m_filter->clearFilter(section);
            else
                m_filter->setAllowed(section, allowed);
        });
    }
    // The menu opens under the section's left edge, at the bottom of the header.
    const int x = horizontalHeader()->sectionViewportPosition(section);
    menu->popup(horizontalHeader()->mapToGlobal(QPoint(x, horizontalHeader()->height())));
}

// ---------------------------------------------------------------------------------------------
// TcxGrid

TcxGrid::TcxGrid(const QString& gridName, const QString& viewName, QWidget* parent)
    : QWidget(parent),
      m_view(new TcxGridView(viewName, this)),
      m_notice(new QLabel(this)),
      m_footer(new QWidget(this)) {
    setObjectName(gridName);
    m_notice->setObjectName(gridName + QStringLiteral("Notice"));
    m_notice->setStyleSheet(QStringLiteral(
        "QLabel { background: #FFF4CE; color: #5C4400; border-bottom: 1px solid #E0C36C;"
        " padding: 3px 8px; }"));
    // The notice and the footer stay hidden until something is shown in them.
    m_notice->hide();
    m_footer->setObjectName(gridName + QStringLiteral("Footer"));
    m_footer->setFixedHeight(24);
    m_footer->setStyleSheet(QStringLiteral("background: #F4F4F4; border-top: 1px solid #C0C0C0;"));
    m_footer->hide();
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(m_notice);
    layout->addWidget(m_view);
    layout->addWidget(m_footer);
    // The footer follows the filter model, not the groups, so collapsing a group leaves the sums
    // unchanged.
    QAbstractItemModel* model = m_view->filter();
    connect(model, &QAbstractItemModel::modelReset, this, &TcxGrid::refreshFooter);
    connect(model, &QAbstractItemModel::layoutChanged, this, &TcxGrid::refreshFooter);
    connect(model, &QAbstractItemModel::dataChanged, this, &TcxGrid::refreshFooter);
    connect(model, &QAbstractItemModel::rowsInserted, this, &TcxGrid::refreshFooter);
    connect(model, &QAbstractItemModel::rowsRemoved, this, &TcxGrid::refreshFooter);
    connect(m_view, &TcxGridView::columnsChanged, this, &TcxGrid::refreshFooter);
    // Footer labels follow section widths, section moves and horizontal scrolling.
    connect(m_view->horizontalHeader(), &QHeaderView::sectionResized, this, &TcxGrid::layoutFooter);
    connect(m_view->horizontalHeader(), &QHeaderView::sectionMoved, this, &TcxGrid::layoutFooter);
    connect(m_view->horizontalScrollBar(), &QScrollBar::valueChanged, this, &TcxGrid::layoutFooter);
}

QString TcxGrid::footerText(GridColumn* column) const {
    const int index = int(m_view->gridColumns().indexOf(column));
    // A column of another grid, or one with no summary, shows nothing.
    if (index < 0 || column->summary == GridColumn::Summary::None)
        return {};
    // Over every row the filter lets through, in collapsed groups too.
    const QAbstractItemModel* rows = m_view->filter();
    return columnSummary(m_view, index, column->summary, rows->rowCount(), [&](qsizetype r) {
        return rows->index(int(r), index).data(DataSetModel::RawValueRole).toDouble();
    });
}

QString columnSummary(const TcxGridView* view, int column, GridColumn::Summary kind,
                      qsizetype count, const std::function<double(qsizetype)>& valueAt) {
    // Count is the number of filtered rows, whatever their values.
    if (kind == GridColumn::Summary::Count)
        return QString::number(count);
    double sum = 0;
    for (qsizetype r = 0; r < count; ++r)
        sum = IkiHaneYuvarla(sum + valueAt(r));
    const ClientDataSet* ds = view->dataSet();
    const int field = view->gridModel()->fieldOf(column);
    // The data set's own format for the field comes first; fieldOf gives -1 for a column with no
    // field.
    QString format = ds && field >= 0 ? ds->displayFormat(field) : QString();
    // Before any rows arrive the field's own kind decides: no "0,00" under a count of pieces.
    if (format.isEmpty() && view->gridColumns().value(column))
        format = displayFormatFor(view->gridColumns().value(column)->fieldName);
    // Formatted in the program's locale.
    return formatFloat(format, sum, QLocale());
}

void TcxGrid::beginLoad() {
    // The grid is disabled and detached first, so the view sees no rows while the data set is
    // being filled, and painting is frozen.
    setEnabled(false);
    m_view->setDataSet(nullptr);
    m_view->beginUpdate();
}

void TcxGrid::endLoad(ClientDataSet* data) {
    // Reattaches the data, unfreezes painting and re-enables the grid, then refreshes the sums and
    // asks for a new column layout.
    m_view->setDataSet(data);
    m_view->endUpdate();
    setEnabled(true);
    refreshFooter();
    Q_EMIT columnLayoutDue();
}

void TcxGrid::refreshFooter() {
    bool any = false;
    for (GridColumn* c : m_view->gridColumns()) {
        if (c->summary == GridColumn::Summary::None) {
            // A column whose summary became None loses its label, which is deleted once control
            // returns to the event loop.
            if (QLabel* l = m_footerLabels.take(c))
                l->deleteLater();
            continue;
        }
        any = true;
        // The reference creates a null entry on first use, and that entry is filled just below.
        QLabel*& label = m_footerLabels[c];
        if (!label) {
            label = namedLabel(m_footer, c->objectName() + QStringLiteral("Toplam"), QString());
            label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        }
        label->setText(footerText(c));
        // Recorded on the column as the width its sum needs: the text width plus 16 pixels.
        c->footerWidth = label->fontMetrics().horizontalAdvance(label->text()) + 16;
    }
    // The footer is hidden when no column has a summary.
    m_footer->setVisible(any);
    // A sum wider than its column widens it: footers show whole sums.
    // Widened columns may push others out of sight: whoever shares the width shares it anew.
    if (m_view->ensureNeededWidths())
        Q_EMIT columnLayoutDue();
    layoutFooter();
}

void TcxGrid::setNotice(const QString& text) {
    m_notice->setText(text);
    // Empty text hides the notice.
    m_notice->setVisible(!text.isEmpty());
}

QString TcxGrid::notice() const {
    return m_notice->text();
}

void TcxGrid::layoutFooter() {
    QHeaderView* header = m_view->horizontalHeader();
    // The footer starts at the grid's left edge, but the sections begin after the row indicator
    // and the frame.
    const int offset = m_view->verticalHeader()->width() + m_view->frameWidth();
    for (auto it = m_footerLabels.constBegin(); it != m_footerLabels.constEnd(); ++it) {
        const int section = int(m_view->gridColumns().indexOf(it.key()));
        const bool shown = section >= 0 && !m_view->isColumnHidden(section);
        it.value()->setVisible(shown);
        if (shown)
            it.value()->setGeometry(offset + header->sectionViewportPosition(section), 0,
                                    header->sectionSize(section) - 4, m_footer->height());
    }
}

void TcxGrid::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    layoutFooter();
    // A resized grid changes the width available to the columns, so the layout is asked for again.
    Q_EMIT columnLayoutDue();
}

}  // namespace zerda
