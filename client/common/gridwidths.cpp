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

// Column widths: measured from the content, fitted to the grid, shared by weight.

int TcxGridView::sizeHintForColumn(int column) const {
    return m_groups ? neededWidth(column) : QTableView::sizeHintForColumn(column);
}

void TcxGridView::ApplyBestFit() {
    beginUpdate();
    // The view measures the rows in sight; a wider value further down still gets its width.
    for (int i = 0; i < m_columns.size(); ++i)
        if (m_columns[i]->visible()) {
            resizeColumnToContents(i);
            setColumnWidth(i, std::max(columnWidth(i), neededWidth(i)));
        }
    endUpdate();
}

bool TcxGridView::bestFitWithin(int gridWidth) {
    ApplyBestFit();
    if (horizontalHeader()->length() <= gridWidth - chromeWidth())
        return true;
    // Wider than the grid, the columns share its width by weight instead: the figures whole, the
    // texts wrapping or giving up their room, no sideways scroll for the amounts at the end.
    sizeColumnsByWeight(gridWidth, false, 0);
    return false;
}

void TcxGridView::sizeColumnsByWeight(int gridWidth, bool withScreenTest, int screenWidth) {
    if (withScreenTest && screenWidth <= kNarrowScreenWidth) {
        bestFitWithin(gridWidth);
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

QString twoLineCaption(const QString& caption) {
    int best = -1;
    for (int i = 0; i < caption.size(); ++i)
        if (caption[i] == QLatin1Char(' ') &&
            (best < 0 ||
             std::abs(i - int(caption.size()) / 2) < std::abs(best - int(caption.size()) / 2)))
            best = i;
    if (best < 0)
        return caption;
    return caption.left(best) + QLatin1Char('\n') + caption.mid(best + 1);
}

int TcxGridView::captionWidth(const QString& caption) const {
    QFont headerFont = horizontalHeader()->font();
    headerFont.setBold(true);
    const QFontMetrics metrics(headerFont);
    int widest = 0;
    for (const QString& line : caption.split(QLatin1Char('\n')))
        widest = std::max(widest, metrics.horizontalAdvance(line));
    return widest + 14;
}

namespace {
// A header picture with the header's padding around it.
constexpr int kHeaderIconWidth = 16 + 20;
}  // namespace

int TcxGridView::neededWidth(int column) const {
    const GridColumn* c = m_columns.value(column);
    if (!c)
        return 0;
    // A caption may take two lines where its column would otherwise be wider than its values.
    const int header = !c->headerIcon.isNull() ? kHeaderIconWidth
                                               : std::min(captionWidth(c->caption),
                                                          captionWidth(twoLineCaption(c->caption)));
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
    // What the widened columns added comes out of the wrapping ones first, down to a width
    // that still reads, then out of the other columns' room beyond their need, and only then out
    // of the wrapping ones again, each in proportion to its room, so that no scroll bar appears
    // and the description is not all that pays.
    const int available = std::min(gridWidth - 30, gridWidth - chromeWidth());
    int excess = total - available;
    constexpr int kWrappedStillReads = 140;
    enum class Pass { WrappingToReadable, OthersToNeed, AllToNeed };
    for (const Pass pass : {Pass::WrappingToReadable, Pass::OthersToNeed, Pass::AllToNeed}) {
        QList<int> floors;
        int room = 0;
        for (int i = 0; i < needs.size(); ++i) {
            const int readable = std::min(widths[i], std::max(needs[i], kWrappedStillReads));
            if (pass == Pass::AllToNeed)
                floors << needs[i];
            else if (visible[i]->wrap)
                floors << readable;
            else
                floors << (pass == Pass::OthersToNeed ? needs[i] : widths[i]);
            room += widths[i] - floors[i];
        }
        if (excess <= 0 || room <= 0)
            continue;
        const int taken = std::min(excess, room);
        for (int i = 0; i < needs.size(); ++i) {
            const int cut = int(std::ceil(double(widths[i] - floors[i]) * taken / room));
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

bool TcxGridView::ensureNeededWidths() {
    bool widened = false;
    for (GridColumn* c : visibleColumns()) {
        const int section = int(m_columns.indexOf(c));
        const int need = neededWidth(section);
        if (columnWidth(section) < need) {
            setColumnWidth(section, need);
            widened = true;
        }
    }
    return widened;
}

void KolonGenislikAyarla(TcxGridView* view, TcxGrid* grid, bool screenTest) {
    const QScreen* screen = grid->screen();
    view->sizeColumnsByWeight(grid->width(), screenTest, screen ? screen->geometry().width() : 0);
}

}  // namespace zerda
