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
    if (visible == m_visible)
        return;
    m_visible = visible;
    Q_EMIT visibilityChanged();
}

// ---------------------------------------------------------------------------------------------
// GridModel

void GridModel::setColumns(const QList<GridColumn*>& columns) {
    beginResetModel();
    m_columns = columns;
    refreshFields();
    endResetModel();
}

void GridModel::refreshFields() {
    m_fields.clear();
    for (GridColumn* c : m_columns)
        m_fields << (dataSet() && !c->fieldName.isEmpty() ? dataSet()->FieldIndex(c->fieldName)
                                                          : -1);
}

int GridModel::fieldOf(int column) const {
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
            if (column->kind != GridColumn::Kind::Text)
                return {};
            return field < 0 ? QVariant() : QVariant(dataSet()->displayText(index.row(), field));
        case RawValueRole:
        case Qt::EditRole:
            return field < 0 ? QVariant() : dataSet()->cell(index.row(), field);
        case FieldNameRole:
            return column->fieldName;
        case Qt::TextAlignmentRole:
            return QVariant::fromValue(column->alignment);
        case Qt::ToolTipRole:
            if (column->kind == GridColumn::Kind::Icon && field >= 0) {
                const auto it =
                    column->icons.constFind(dataSet()->cell(index.row(), field).toInt());
                return it == column->icons.constEnd() ? QVariant() : QVariant(it->name);
            }
            return {};
        default:
            return {};
    }
}

QVariant GridModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation == Qt::Horizontal && section >= 0 && section < m_columns.size()) {
        if (role == Qt::DisplayRole)
            return m_columns[section]->caption;
        if (role == FieldNameRole)
            return m_columns[section]->fieldName;
        return {};
    }
    return DataSetModel::headerData(section, orientation, role);
}

void GridModel::structureChanged() {
    refreshFields();
}

// ---------------------------------------------------------------------------------------------
// GridFilter

void GridFilter::setAllowed(int column, const QSet<QString>& values) {
    m_allowed.insert(column, values);
    invalidateFilter();
}

void GridFilter::clearFilter(int column) {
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
        QString text = index.data(Qt::DisplayRole).toString();
        if (text.isEmpty())
            text = index.data(DataSetModel::RawValueRole).toString();
        if (!it->contains(text))
            return false;
    }
    return true;
}

// ---------------------------------------------------------------------------------------------
// GridDelegate

GridDelegate::GridDelegate(TcxGridView* view) : QStyledItemDelegate(view), m_view(view) {}

void GridDelegate::initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const {
    QStyledItemDelegate::initStyleOption(option, index);
    const GridColumn* column = m_view->gridColumns().value(index.column());
    if (!column)
        return;
    // Only text that may wrap does; a number wrapped at its separator is misread.
    if (column->wrap)
        option->features |= QStyleOptionViewItem::WrapText;
    else
        option->features &= ~QStyleOptionViewItem::WrapText;
    if (column->bold)
        option->font.setBold(true);
    if (column->pointSize > 0)
        option->font.setPointSize(column->pointSize);
    option->displayAlignment = column->alignment;
}

void GridDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                         const QModelIndex& index) const {
    const QVariant rowKind = index.data(GridGroups::KindRole);
    if (rowKind.isValid() && rowKind.toInt() == int(GridGroups::Kind::Group)) {
        paintGroupRow(painter, option, index);
        return;
    }
    const GridColumn* column = m_view->gridColumns().value(index.column());
    if (!column || column->kind == GridColumn::Kind::Text ||
        (rowKind.isValid() && rowKind.toInt() == int(GridGroups::Kind::Footer))) {
        QStyledItemDelegate::paint(painter, option, index);
        return;
    }
    QStyleOptionViewItem background = option;
    initStyleOption(&background, index);
    background.text.clear();
    const QWidget* widget = option.widget;
    QStyle* style = widget ? widget->style() : QApplication::style();
    style->drawControl(QStyle::CE_ItemViewItem, &background, painter, widget);
    const QVariant value = index.data(DataSetModel::RawValueRole);
    switch (column->kind) {
        case GridColumn::Kind::Icon: {
            const auto it = column->icons.constFind(value.toInt());
            if (it == column->icons.constEnd() || !value.isValid())
                break;
            const int side = std::min(option.rect.height() - 2, 24);
            QRect target(0, 0, side, side);
            if (column->alignment & Qt::AlignHCenter)
                target.moveCenter(option.rect.center());
            else
                target.moveTopLeft(
                    QPoint(option.rect.left() + 2, option.rect.center().y() - side / 2));
            it->icon.paint(painter, target);
            if (!(column->alignment & Qt::AlignHCenter))
                painter->drawText(option.rect.adjusted(side + 6, 0, 0, 0),
                                  Qt::AlignLeft | Qt::AlignVCenter, it->name);
            break;
        }
        case GridColumn::Kind::Check: {
            QStyleOptionButton box;
            box.state =
                QStyle::State_Enabled | (value.toInt() == 1 ? QStyle::State_On : QStyle::State_Off);
            const QSize size = style->sizeFromContents(QStyle::CT_CheckBox, &box, QSize(), widget);
            box.rect = QRect(QPoint(), size);
            box.rect.moveCenter(option.rect.center());
            style->drawControl(QStyle::CE_CheckBox, &box, painter, widget);
            break;
        }
        case GridColumn::Kind::Custom:
            if (column->customDraw)
                column->customDraw(painter, option, index);
            break;
        case GridColumn::Kind::Text:
            break;
    }
}

void GridDelegate::paintGroupRow(QPainter* painter, const QStyleOptionViewItem& option,
                                 const QModelIndex& index) const {
    painter->save();
    const QRect r = option.rect;
    painter->fillRect(r, (option.state & QStyle::State_Selected) ? QColor(0xC8, 0xE6, 0xF5)
                                                                 : QColor(0xDC, 0xE5, 0xEF));
    painter->setPen(QColor(0xB4, 0xC3, 0xD3));
    painter->drawLine(r.bottomLeft(), r.bottomRight());
    // The sign: a triangle pointing right when the group is collapsed, down when expanded.
    const bool expanded = index.data(GridGroups::ExpandedRole).toBool();
    const QPointF c(r.left() + kGroupSignWidth / 2.0, r.center().y() + 0.5);
    QPolygonF sign;
    if (expanded)
        sign << c + QPointF(-5, -3) << c + QPointF(5, -3) << c + QPointF(0, 3);
    else
        sign << c + QPointF(-3, -5) << c + QPointF(3, 0) << c + QPointF(-3, 5);
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setPen(Qt::NoPen);
    painter->setBrush(QColor(0x00, 0x40, 0x80));
    painter->drawPolygon(sign);
    QFont bold = option.font;
    bold.setBold(true);
    painter->setFont(bold);
    painter->setPen(QColor(0x1B, 0x2B, 0x3A));
    painter->drawText(r.adjusted(kGroupSignWidth + 2, 0, -4, 0), Qt::AlignLeft | Qt::AlignVCenter,
                      index.data(Qt::DisplayRole).toString());
    painter->restore();
}

bool GridDelegate::editorEvent(QEvent* event, QAbstractItemModel* model,
                               const QStyleOptionViewItem& option, const QModelIndex& index) {
    GridColumn* column = m_view->gridColumns().value(index.column());
    if (column && column->kind == GridColumn::Kind::Check &&
        event->type() == QEvent::MouseButtonRelease &&
        static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
        const int current = index.data(DataSetModel::RawValueRole).toInt();
        Q_EMIT m_view->checkToggled(m_view->dataSetRow(index.row()), column, current == 1 ? 0 : 1);
        return true;
    }
    return QStyledItemDelegate::editorEvent(event, model, option, index);
}

// ---------------------------------------------------------------------------------------------
// TcxGridView

TcxGridView::TcxGridView(const QString& objectName, QWidget* parent)
    : QTableView(parent), m_model(new GridModel(this)), m_filter(new GridFilter(this)) {
    setObjectName(objectName);
    m_filter->setSourceModel(m_model);
    m_filter->setDynamicSortFilter(false);
    setModel(m_filter);
    setItemDelegate(new GridDelegate(this));
    setSelectionBehavior(SelectRows);
    setSelectionMode(SingleSelection);
    setEditTriggers(NoEditTriggers);
    setAlternatingRowColors(true);
    setWordWrap(true);
    setHorizontalScrollMode(ScrollPerPixel);
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    verticalHeader()->setDefaultSectionSize(22);
    verticalHeader()->setFixedWidth(12);
    horizontalHeader()->setSectionsMovable(true);
    horizontalHeader()->setHighlightSections(false);
    horizontalHeader()->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(horizontalHeader(), &QHeaderView::customContextMenuRequested, this,
            &TcxGridView::showHeaderMenu);
    connect(horizontalHeader(), &QHeaderView::sectionClicked, this, &TcxGridView::showFilterMenu);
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
    Q_EMIT columnsChanged();
}

void TcxGridView::setDataSet(ClientDataSet* dataSet) {
    m_model->setDataSet(dataSet);
    applyColumnVisibility();
}

int TcxGridView::dataSetRow(int viewRow) const {
    return dataSetRowOfFiltered(m_groups ? m_groups->sourceRow(viewRow) : viewRow);
}

int TcxGridView::viewRow(int dataSetRow) const {
    const QModelIndex view = m_filter->mapFromSource(m_model->index(dataSetRow, 0));
    if (!view.isValid())
        return -1;
    return m_groups ? m_groups->rowOfSource(view.row()) : view.row();
}

int TcxGridView::filteredRowCount() const {
    return m_filter->rowCount();
}

int TcxGridView::dataSetRowOfFiltered(int row) const {
    if (row < 0)
        return -1;
    const QModelIndex source = m_filter->mapToSource(m_filter->index(row, 0));
    return source.isValid() ? source.row() : -1;
}

void TcxGridView::groupBy(GridColumn* column) {
    const int section = int(m_columns.indexOf(column));
    delete m_groups;
    m_groups = nullptr;
    clearSpans();
    if (section < 0) {
        setModel(m_filter);
        return;
    }
    m_groups = new GridGroups(this, m_filter, section);
    setModel(m_groups);
    applyColumnVisibility();
    // A group row is one cell over the whole width.
    connect(m_groups, &QAbstractItemModel::modelReset, this, &TcxGridView::spanGroupRows);
    connect(m_groups, &QAbstractItemModel::rowsInserted, this, &TcxGridView::spanGroupRows);
    connect(m_groups, &QAbstractItemModel::rowsRemoved, this, &TcxGridView::spanGroupRows);
    spanGroupRows();
}

void TcxGridView::spanGroupRows() {
    clearSpans();
    if (!m_groups || m_columns.size() < 2)
        return;
    for (int g = 0; g < m_groups->groupCount(); ++g)
        setSpan(m_groups->groupRow(g), 0, 1, int(m_columns.size()));
}

bool TcxGridView::toggleGroupAt(int row) {
    if (!m_groups || m_groups->kindOf(row) != GridGroups::Kind::Group)
        return false;
    const int group = m_groups->groupOf(row);
    m_groups->setExpanded(group, !m_groups->isExpanded(group));
    setCurrentIndex(m_groups->index(m_groups->groupRow(group), currentIndex().column()));
    return true;
}

void TcxGridView::keyPressEvent(QKeyEvent* event) {
    const int row = currentIndex().row();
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
    QTableView::mousePressEvent(event);
    const QModelIndex at = indexAt(event->position().toPoint());
    if (m_groups && at.isValid() && event->button() == Qt::LeftButton &&
        m_groups->kindOf(at.row()) == GridGroups::Kind::Group &&
        event->position().x() < visualRect(at).left() + kGroupSignWidth)
        toggleGroupAt(at.row());
}

void TcxGridView::mouseDoubleClickEvent(QMouseEvent* event) {
    const QModelIndex at = indexAt(event->position().toPoint());
    if (at.isValid() && toggleGroupAt(at.row()))
        return;
    QTableView::mouseDoubleClickEvent(event);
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
    if (v < 0)
        return;
    int firstVisible = 0;
    while (firstVisible < m_columns.size() && isColumnHidden(firstVisible))
        ++firstVisible;
    setCurrentIndex(model()->index(v, std::min<int>(firstVisible, int(m_columns.size()) - 1)));
}

void TcxGridView::setRowHeight(int pixels) {
    verticalHeader()->setDefaultSectionSize(pixels);
}

void TcxGridView::setHeaderHeight(int pixels) {
    horizontalHeader()->setFixedHeight(pixels);
}

void TcxGridView::beginUpdate() {
    if (m_updateDepth++ == 0)
        setUpdatesEnabled(false);
}

void TcxGridView::endUpdate() {
    if (m_updateDepth == 0)
        return;
    if (--m_updateDepth == 0)
        setUpdatesEnabled(true);
}

int TcxGridView::sizeHintForColumn(int column) const {
    return m_groups ? neededWidth(column) : QTableView::sizeHintForColumn(column);
}

void TcxGridView::ApplyBestFit() {
    beginUpdate();
    for (int i = 0; i < m_columns.size(); ++i)
        if (m_columns[i]->visible())
            resizeColumnToContents(i);
    endUpdate();
}

void TcxGridView::sizeColumnsByWeight(int gridWidth, bool withScreenTest, int screenWidth) {
    if (withScreenTest && screenWidth <= kNarrowScreenWidth) {
        ApplyBestFit();
        return;
    }
    const QList<GridColumn*> visible = visibleColumns();
    QList<int> weights;
    for (GridColumn* c : visible)
        weights << c->tag;
    const QList<int> widths = weightedColumnWidths(weights, gridWidth);
    if (widths.isEmpty())
        return;
    setColumnWidthsFitting(widths, gridWidth);
}

std::optional<QList<int>> TcxGridView::widestNumberRows(int column, int rows) const {
    // A number's text grows with its size and its sign, the decimals being fixed by the column's
    // format: the rows of the largest sizes, and of the most negative values, are the candidates,
    // and only they are formatted.
    std::vector<std::pair<double, int>> sizes, negatives;
    sizes.reserve(size_t(rows));
    for (int r = 0; r < rows; ++r) {
        const QVariant v = m_model->index(r, column).data(DataSetModel::RawValueRole);
        switch (v.typeId()) {
            case QMetaType::Double:
            case QMetaType::Int:
            case QMetaType::LongLong:
                break;
            default:
                if (!v.isNull())
                    return std::nullopt;
                continue;
        }
        const double d = v.toDouble();
        sizes.push_back({std::abs(d), r});
        if (d < 0)
            negatives.push_back({d, r});
    }
    auto firstOf = [](std::vector<std::pair<double, int>>& list, bool largest, QList<int>& out) {
        const size_t n = std::min<size_t>(list.size(), 8);
        std::partial_sort(list.begin(), list.begin() + qsizetype(n), list.end(),
                          [largest](const auto& a, const auto& b) {
                              return largest ? a.first > b.first : a.first < b.first;
                          });
        for (size_t i = 0; i < n; ++i)
            out << list[i].second;
    };
    QList<int> candidates;
    firstOf(sizes, true, candidates);
    firstOf(negatives, false, candidates);
    return candidates;
}

int TcxGridView::contentWidth(int column) const {
    const auto kept = m_contentWidths.constFind(column);
    if (kept != m_contentWidths.constEnd())
        return kept.value();
    const GridColumn* c = m_columns.value(column);
    int widest = 0;
    if (c && c->kind == GridColumn::Kind::Text && !c->wrap) {
        QFont font = this->font();
        if (c->bold)
            font.setBold(true);
        if (c->pointSize > 0)
            font.setPointSize(c->pointSize);
        const QFontMetrics metrics(font);
        // The longest texts are the widest ones, digits being of one width; a few of them are
        // measured. Very long lists are judged by their first rows.
        const int rows = std::min(m_model->rowCount(), 20000);
        QMultiMap<int, QString> longest;
        auto consider = [&](int r) {
            const QString text = m_model->index(r, column).data(Qt::DisplayRole).toString();
            if (longest.size() < 8 || text.size() > longest.firstKey()) {
                longest.insert(int(text.size()), text);
                if (longest.size() > 8)
                    longest.erase(longest.begin());
            }
        };
        const std::optional<QList<int>> numbers = widestNumberRows(column, rows);
        if (numbers) {
            for (int r : *numbers)
                consider(r);
        } else {
            for (int r = 0; r < rows; ++r)
                consider(r);
        }
        for (const QString& text : std::as_const(longest))
            widest = std::max(widest, metrics.horizontalAdvance(text) + 14);
    }
    m_contentWidths.insert(column, widest);
    return widest;
}

int TcxGridView::neededWidth(int column) const {
    const GridColumn* c = m_columns.value(column);
    if (!c)
        return 0;
    QFont headerFont = horizontalHeader()->font();
    headerFont.setBold(true);
    const int header = QFontMetrics(headerFont).horizontalAdvance(c->caption) + 14;
    int need = std::max({header, c->minimumWidth, c->footerWidth});
    switch (c->kind) {
        case GridColumn::Kind::Text:
            need = std::max(need, c->wrap ? 40 : contentWidth(column));
            break;
        case GridColumn::Kind::Icon:
        case GridColumn::Kind::Check:
            need = std::max(need, 32);
            break;
        case GridColumn::Kind::Custom:
            break;
    }
    return need;
}

void TcxGridView::setColumnWidthsFitting(QList<int> widths, int gridWidth) {
    const QList<GridColumn*> visible = visibleColumns();
    QList<int> needs;
    int total = 0;
    for (int i = 0; i < visible.size() && i < widths.size(); ++i) {
        needs << neededWidth(int(m_columns.indexOf(visible[i])));
        widths[i] = std::max(widths[i], needs[i]);
        total += widths[i];
    }
    // What the widened columns added comes out of the wrapping ones first and then out of the
    // others, each in proportion to its room, so that no scroll bar appears for a few pixels.
    const int available = std::min(gridWidth - 30, gridWidth - chromeWidth());
    int excess = total - available;
    for (const bool wrapping : {true, false}) {
        int room = 0;
        for (int i = 0; i < needs.size(); ++i)
            if (visible[i]->wrap == wrapping)
                room += widths[i] - needs[i];
        if (excess <= 0 || room <= 0)
            continue;
        const int taken = std::min(excess, room);
        for (int i = 0; i < needs.size(); ++i)
            if (visible[i]->wrap == wrapping) {
                const int cut = int(std::ceil(double(widths[i] - needs[i]) * taken / room));
                widths[i] -= cut;
                excess -= cut;
            }
    }
    beginUpdate();
    for (int i = 0; i < needs.size(); ++i)
        setColumnWidth(int(m_columns.indexOf(visible[i])), std::max(widths[i], needs[i]));
    endUpdate();
}

int TcxGridView::chromeWidth() const {
    const int indicator = verticalHeader()->isHidden() ? 0 : verticalHeader()->width();
    return indicator + 2 * frameWidth() + style()->pixelMetric(QStyle::PM_ScrollBarExtent);
}

void TcxGridView::ensureNeededWidths() {
    for (GridColumn* c : visibleColumns()) {
        const int section = int(m_columns.indexOf(c));
        const int need = neededWidth(section);
        if (columnWidth(section) < need)
            setColumnWidth(section, need);
    }
}

QMenu* TcxGridView::columnChooserMenu() {
    auto* menu = new QMenu(this);
    menu->setObjectName(objectName() + QStringLiteral("Sutunlar"));
    for (GridColumn* c : m_columns) {
        if (!c->userMayShow)
            continue;
        QAction* action = menu->addAction(c->caption.isEmpty() ? c->fieldName : c->caption);
        action->setCheckable(true);
        action->setChecked(c->visible());
        connect(action, &QAction::toggled, c, &GridColumn::setVisible);
    }
    return menu;
}

void TcxGridView::showHeaderMenu(const QPoint& pos) {
    QMenu* menu = columnChooserMenu();
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->popup(horizontalHeader()->mapToGlobal(pos));
}

QStringList TcxGridView::filterValues(int column) const {
    QSet<QString> values;
    for (int r = 0; r < m_model->rowCount(); ++r) {
        const QModelIndex index = m_model->index(r, column);
        QString text = index.data(Qt::DisplayRole).toString();
        if (text.isEmpty())
            text = index.data(DataSetModel::RawValueRole).toString();
        values.insert(text);
    }
    QStringList sorted(values.begin(), values.end());
    std::sort(sorted.begin(), sorted.end(), [](const QString& a, const QString& b) {
        return QString::localeAwareCompare(a, b) < 0;
    });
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
        action->setChecked(m_filter->isFiltered(section) &&
                           m_filter->allowed(section).contains(value));
        connect(action, &QAction::toggled, this, [this, section, value](bool on) {
            QSet<QString> allowed = m_filter->allowed(section);
            if (on)
                allowed.insert(value);
            else
                allowed.remove(value);
            if (allowed.isEmpty())
                m_filter->clearFilter(section);
            else
                m_filter->setAllowed(section, allowed);
        });
    }
    const int x = horizontalHeader()->sectionViewportPosition(section);
    menu->popup(horizontalHeader()->mapToGlobal(QPoint(x, horizontalHeader()->height())));
}

// ---------------------------------------------------------------------------------------------
// TcxGrid

TcxGrid::TcxGrid(const QString& gridName, const QString& viewName, QWidget* parent)
    : QWidget(parent), m_view(new TcxGridView(viewName, this)), m_footer(new QWidget(this)) {
    setObjectName(gridName);
    m_footer->setObjectName(gridName + QStringLiteral("Footer"));
    m_footer->setFixedHeight(24);
    m_footer->setStyleSheet(QStringLiteral("background: #F4F4F4; border-top: 1px solid #C0C0C0;"));
    m_footer->hide();
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(m_view);
    layout->addWidget(m_footer);
    QAbstractItemModel* model = m_view->filter();
    connect(model, &QAbstractItemModel::modelReset, this, &TcxGrid::refreshFooter);
    connect(model, &QAbstractItemModel::layoutChanged, this, &TcxGrid::refreshFooter);
    connect(model, &QAbstractItemModel::dataChanged, this, &TcxGrid::refreshFooter);
    connect(model, &QAbstractItemModel::rowsInserted, this, &TcxGrid::refreshFooter);
    connect(model, &QAbstractItemModel::rowsRemoved, this, &TcxGrid::refreshFooter);
    connect(m_view, &TcxGridView::columnsChanged, this, &TcxGrid::refreshFooter);
    connect(m_view->horizontalHeader(), &QHeaderView::sectionResized, this, &TcxGrid::layoutFooter);
    connect(m_view->horizontalHeader(), &QHeaderView::sectionMoved, this, &TcxGrid::layoutFooter);
    connect(m_view->horizontalScrollBar(), &QScrollBar::valueChanged, this, &TcxGrid::layoutFooter);
}

QString TcxGrid::footerText(GridColumn* column) const {
    const int index = int(m_view->gridColumns().indexOf(column));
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
    if (kind == GridColumn::Summary::Count)
        return QString::number(count);
    double sum = 0;
    for (qsizetype r = 0; r < count; ++r)
        sum = IkiHaneYuvarla(sum + valueAt(r));
    const ClientDataSet* ds = view->dataSet();
    const int field = view->gridModel()->fieldOf(column);
    const QString format = ds && field >= 0 ? ds->displayFormat(field) : QString();
    return formatFloat(format.isEmpty() ? kParaBicimi : format, sum, QLocale());
}

void TcxGrid::beginLoad() {
    setEnabled(false);
    m_view->setDataSet(nullptr);
    m_view->beginUpdate();
}

void TcxGrid::endLoad(ClientDataSet* data) {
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
            if (QLabel* l = m_footerLabels.take(c))
                l->deleteLater();
            continue;
        }
        any = true;
        QLabel*& label = m_footerLabels[c];
        if (!label) {
            label = namedLabel(m_footer, c->objectName() + QStringLiteral("Toplam"), QString());
            label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        }
        label->setText(footerText(c));
        c->footerWidth = label->fontMetrics().horizontalAdvance(label->text()) + 16;
    }
    m_footer->setVisible(any);
    // A sum wider than its column widens it: footers show whole sums.
    m_view->ensureNeededWidths();
    layoutFooter();
}

void TcxGrid::layoutFooter() {
    QHeaderView* header = m_view->horizontalHeader();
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
    Q_EMIT columnLayoutDue();
}

void KolonGenislikAyarla(TcxGridView* view, TcxGrid* grid, bool screenTest) {
    const QScreen* screen = grid->screen();
    view->sizeColumnsByWeight(grid->width(), screenTest, screen ? screen->geometry().width() : 0);
}

}  // namespace zerda
