/*
 * Paints a TcxGridView's cells and turns clicks on tick boxes into a signal. initStyleOption
 * applies each column's wrap, bold, point size and alignment after the base class has filled the
 * option from the model. paint sends rows that GridGroups marks as groups to paintGroupRow, and
 * leaves text columns and group footers to the base delegate. For icon, tick-box and custom
 * columns it draws the style's background without text, then the column's own content from the
 * cell's raw value. editorEvent reports a left-button release on a tick-box cell through the
 * view's checkToggled signal and leaves the model unchanged.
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

// How the grid's cells are drawn: alignment, formats, ticks, pictures and owner-drawn cells.

// ---------------------------------------------------------------------------------------------
// GridDelegate

GridDelegate::GridDelegate(TcxGridView* view) : QStyledItemDelegate(view), m_view(view) {}

void GridDelegate::initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const {
    QStyledItemDelegate::initStyleOption(option, index);
    // value() gives nullptr for a model column with no GridColumn, and the option then keeps what
    // the base class set.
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
    // An alignment the model supplies through TextAlignmentRole wins; only when it gives none does
    // the column's own alignment apply.
    const QVariant alignment = index.data(Qt::TextAlignmentRole);
    option->displayAlignment =
        alignment.isValid() ? alignment.value<Qt::Alignment>() : column->alignment;
}

void GridDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                         const QModelIndex& index) const {
    // An invalid KindRole means the model is not grouped and the row is an ordinary one.
    const QVariant rowKind = index.data(GridGroups::KindRole);
    if (rowKind.isValid() && rowKind.toInt() == int(GridGroups::Kind::Group)) {
        paintGroupRow(painter, option, index);
        return;
    }
    const GridColumn* column = m_view->gridColumns().value(index.column());
    // Group footers hold summary texts, not raw values, so like text columns and unknown columns
    // they are drawn by the base delegate.
    if (!column || column->kind == GridColumn::Kind::Text ||
        (rowKind.isValid() && rowKind.toInt() == int(GridGroups::Kind::Footer))) {
        QStyledItemDelegate::paint(painter, option, index);
        return;
    }
    // The style draws background, selection and focus with the text cleared, so the picture, tick
    // or custom drawing sits on the usual row look without the display text behind it.
    QStyleOptionViewItem background = option;
    initStyleOption(&background, index);
    background.text.clear();
    const QWidget* widget = option.widget;
    QStyle* style = widget ? widget->style() : QApplication::style();
    style->drawControl(QStyle::CE_ItemViewItem, &background, painter, widget);
    const QVariant value = index.data(DataSetModel::RawValueRole);
    switch (column->kind) {
        case GridColumn::Kind::Icon: {
            // Only values listed in the column's icons get a picture; an invalid value would read
            // as 0 through toInt, so it is rejected too.
            const auto it = column->icons.constFind(value.toInt());
            if (it == column->icons.constEnd() || !value.isValid())
                break;
            // The icon is square, 2 pixels shorter than the row and at most 24: a 20-pixel row
            // gives 18 pixels, a 40-pixel row 24.
            const int side = std::min(option.rect.height() - 2, 24);
            QRect target(0, 0, side, side);
            if (column->alignment & Qt::AlignHCenter)
                target.moveCenter(option.rect.center());
            else
                target.moveTopLeft(
                    QPoint(option.rect.left() + 2, option.rect.center().y() - side / 2));
            it->icon.paint(painter, target);
            // Centred columns show the icon alone; otherwise the entry's name starts side + 6
            // pixels from the cell's left, 4 pixels past the icon.
            if (!(column->alignment & Qt::AlignHCenter))
                painter->drawText(option.rect.adjusted(side + 6, 0, 0, 0),
                                  Qt::AlignLeft | Qt::AlignVCenter, it->name);
            break;
        }
        case GridColumn::Kind::Check: {
            QStyleOptionButton box;
            // Only the raw value 1 shows as ticked; any other value, an invalid one included,
            // shows unticked.
            box.state =
                QStyle::State_Enabled | (value.toInt() == 1 ? QStyle::State_On : QStyle::State_Off);
            // The box takes the style's natural tick-box size and is centred in the cell, whatever
            // the column's alignment.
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

// Draws the whole group row itself: a background that shows selection, a bottom line, the expand
// sign within the first kGroupSignWidth pixels, then the row's display text in bold.
void GridDelegate::paintGroupRow(QPainter* painter, const QStyleOptionViewItem& option,
                                 const QModelIndex& index) const {
    // Pen, brush, font and antialiasing change below; restoring them keeps the next cells drawn
    // with the painter's earlier state.
    painter->save();
    const QRect r = option.rect;
    painter->fillRect(r, (option.state & QStyle::State_Selected) ? QColor(0xC8, 0xE6, 0xF5)
                                                                 : QColor(0xDC, 0xE5, 0xEF));
    painter->setPen(QColor(0xB4, 0xC3, 0xD3));
    painter->drawLine(r.bottomLeft(), r.bottomRight());
    // The sign: a triangle pointing right when the group is collapsed, down when expanded.
    const bool expanded = index.data(GridGroups::ExpandedRole).toBool();
    // The sign is centred half of kGroupSignWidth in from the left, 11 pixels with a width of 22,
    // the same width a click on the sign is measured against.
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
    // The label starts 2 pixels past the sign's width and keeps 4 pixels clear at the right.
    painter->drawText(r.adjusted(kGroupSignWidth + 2, 0, -4, 0), Qt::AlignLeft | Qt::AlignVCenter,
                      index.data(Qt::DisplayRole).toString());
    painter->restore();
}

bool GridDelegate::editorEvent(QEvent* event, QAbstractItemModel* model,
                               const QStyleOptionViewItem& option, const QModelIndex& index) {
    GridColumn* column = m_view->gridColumns().value(index.column());
    // Only a left-button release counts, so one click toggles once; presses and other events fall
    // through to the base delegate.
    if (column && column->kind == GridColumn::Kind::Check &&
        event->type() == QEvent::MouseButtonRelease &&
        static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
        // The new value is 0 for a ticked cell and 1 otherwise; whoever handles checkToggled
        // writes it. The view row goes through dataSetRow because rows may be filtered out, and
        // returning true consumes the event.
        const int current = index.data(DataSetModel::RawValueRole).toInt();
        Q_EMIT m_view->checkToggled(m_view->dataSetRow(index.row()), column, current == 1 ? 0 : 1);
        return true;
    }
    return QStyledItemDelegate::editorEvent(event, model, option, index);
}

}  // namespace zerda
