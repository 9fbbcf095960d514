/*
 * A read-only table of tall rows whose columns hold either text or pictures, filled row by row
 * through TcxGridBandedView. The nested Model holds the column specs and one QVariantList per row;
 * it hands raw cell values out under Qt::UserRole and display text only for Text columns. The
 * nested Delegate paints wrapped text for other columns and a scaled image for Picture columns.
 * Column changes go through a full model reset while rows are appended with insert notifications,
 * and BeginUpdate/EndUpdate pause repainting across a batch.
 */
#include "common/ownrowsview.h"

#include <QHeaderView>
#include <QPainter>

namespace zerda {

class TcxGridBandedView::Model : public QAbstractTableModel {
public:
    using QAbstractTableModel::QAbstractTableModel;

    struct ColumnSpec {
        QString name;
        QString caption;
        Kind kind;
    };
    QList<ColumnSpec> columns;
    // Each row is indexed by column position; a row shorter than the column list yields invalid
    // QVariants for the missing cells.
    QList<QVariantList> rows;

    int rowCount(const QModelIndex& parent = {}) const override {
        return parent.isValid() ? 0 : int(rows.size());
    }
    int columnCount(const QModelIndex& parent = {}) const override {
        return parent.isValid() ? 0 : int(columns.size());
    }
    // Qt::UserRole returns the raw value for any column; Qt::DisplayRole returns it only for Text
    // columns, so other kinds show no text of their own.
    QVariant data(const QModelIndex& index, int role) const override {
        if (!index.isValid() || index.row() >= rows.size() || index.column() >= columns.size())
            return {};
        const QVariant v = rows[index.row()].value(index.column());
        if (role == Qt::UserRole)
            return v;
        if (role == Qt::DisplayRole && columns[index.column()].kind == Kind::Text)
            return v;
        return {};
    }
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override {
        if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section < columns.size())
            return columns[section].caption;
        return {};
    }
    // Every column or full row change goes through here so attached views drop their cached
    // indices and header sizes.
    void reset(const std::function<void()>& change) {
        beginResetModel();
        change();
        endResetModel();
    }
    void append(const QVariantList& values) {
        // Notifies a single-row insert at the end, so the view keeps its selection and scroll
        // position.
        beginInsertRows({}, int(rows.size()), int(rows.size()));
        rows.append(values);
        endInsertRows();
    }
};

class TcxGridBandedView::Delegate : public QStyledItemDelegate {
public:
    Delegate(TcxGridBandedView* view) : QStyledItemDelegate(view), m_view(view) {}
    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override {
        // Columns of any kind other than Picture are painted as word-wrapped text, aligned left
        // and centred vertically.
        if (m_view->columnKind(index.column()) != Kind::Picture) {
            QStyleOptionViewItem wrapped = option;
            wrapped.features |= QStyleOptionViewItem::WrapText;
            wrapped.displayAlignment = Qt::AlignLeft | Qt::AlignVCenter;
            QStyledItemDelegate::paint(painter, wrapped, index);
            return;
        }
        QStyleOptionViewItem background = option;
        // The item background, including the selection highlight, is drawn through the style
        // before the image goes on top.
        initStyleOption(&background, index);
        option.widget->style()->drawControl(QStyle::CE_ItemViewItem, &background, painter,
                                            option.widget);
        const QImage image = index.data(Qt::UserRole).value<QImage>();
        // A cell that holds no QImage keeps only its background.
        if (image.isNull())
            return;
        const QRect room = option.rect.adjusted(2, 2, -2, -2);
        QSize size = image.size();
        // Fits inside the cell less 2 pixels per side and keeps the aspect ratio: a 400x200 image
        // in a 150x156 room is drawn at 150x75, centred.
        size.scale(room.size(), Qt::KeepAspectRatio);
        QRect target(QPoint(), size);
        target.moveCenter(room.center());
        painter->setRenderHint(QPainter::SmoothPixmapTransform);
        painter->drawImage(target, image);
    }

private:
    TcxGridBandedView* m_view;
};

TcxGridBandedView::TcxGridBandedView(const QString& objectName, QWidget* parent)
    : QTableView(parent), m_model(new Model(this)) {
    setObjectName(objectName);
    setModel(m_model);
    setItemDelegate(new Delegate(this));
    setSelectionBehavior(SelectRows);
    setSelectionMode(SingleSelection);
    setEditTriggers(NoEditTriggers);
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    // Rows have a fixed height of 160 pixels so pictures get room; the user cannot resize them.
    verticalHeader()->setDefaultSectionSize(160);
    verticalHeader()->hide();
    horizontalHeader()->setStretchLastSection(true);
    // Reports the row index only; the clicked column is not passed on.
    connect(this, &QAbstractItemView::doubleClicked, this,
            [this](const QModelIndex& index) { Q_EMIT rowDoubleClicked(index.row()); });
}

void TcxGridBandedView::addColumn(const QString& name, const QString& caption, Kind kind,
                                  int width) {
    // Adding a column resets the model, which also re-notifies every existing row.
    m_model->reset([&] { m_model->columns.append({name, caption, kind}); });
    // Set after the reset, since the reset would drop any earlier width; a width of 0 or less
    // keeps the default.
    if (width > 0)
        setColumnWidth(int(m_model->columns.size()) - 1, width);
}

int TcxGridBandedView::columnIndex(const QString& name) const {
    // Linear search returning the first column with that name, or -1 when none matches.
    for (int i = 0; i < m_model->columns.size(); ++i)
        if (m_model->columns[i].name == name)
            return i;
    return -1;
}

TcxGridBandedView::Kind TcxGridBandedView::columnKind(int column) const {
    // Out-of-range columns count as Text, so the delegate paints them as plain text.
    return column >= 0 && column < m_model->columns.size() ? m_model->columns[column].kind
                                                           : Kind::Text;
}

void TcxGridBandedView::BeginUpdate() {
    // Nested calls are counted; only the outermost pair switches repainting off and back on.
    if (m_updates++ == 0)
        setUpdatesEnabled(false);
}

void TcxGridBandedView::EndUpdate() {
    // An EndUpdate without a matching BeginUpdate is ignored instead of driving the counter
    // negative.
    if (m_updates > 0 && --m_updates == 0)
        setUpdatesEnabled(true);
}

void TcxGridBandedView::clearRows() {
    m_model->reset([&] { m_model->rows.clear(); });
}

int TcxGridBandedView::appendRow(const QVariantList& values) {
    m_model->append(values);
    // The index of the row just added, that is the row count minus one.
    return int(m_model->rows.size()) - 1;
}

int TcxGridBandedView::rowCount() const {
    return int(m_model->rows.size());
}

QVariant TcxGridBandedView::value(int row, int column) const {
    // Invalid for an out-of-range row; QList::value also gives an invalid QVariant for an
    // out-of-range column.
    return row >= 0 && row < m_model->rows.size() ? m_model->rows[row].value(column) : QVariant();
}

}  // namespace zerda
