/*
 * Lays out a report in two passes: heading, pairs and table move a cursor m_y down from m_top,
 * start a new page through need or newPage when the next piece would pass m_bottom, and store a
 * closure that draws that piece on the current page. finish then builds the PdfDocument and, for
 * each stored page, draws the frame (letterhead, title, subtitles, print time and "Sayfa n / m")
 * before replaying that page's closures, so the page count is known by then. Tables fit their
 * column widths first, with a separate document used only for measuring.
 */
#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>
#include <algorithm>
#include <functional>
#include <memory>
#include <vector>

#include "appserver/pdfdocument.h"

namespace zerda::appserver {

// Laying out a report: pages of a letterhead, a title and the lines under it, a table's header
// repeated on every page it runs over, and "Sayfa n / m" at the foot of each page. What a page
// shows is collected first and drawn when the number of pages is known.

struct TableColumn {
    QString caption;
    double width;
    bool right = false;
};

enum class LineKind { Row, Subtotal, Total };

struct TableLine {
    LineKind kind = LineKind::Row;
    QStringList cells;
};

class ReportWriter {
public:
    ReportWriter(const QString& title, const QStringList& subtitle)
        : m_title(title), m_subtitle(subtitle) {
        // Content starts below the frame's subtitles: with two subtitle lines, 132 + 26 + 8 = 166,
        // while frame draws the last subtitle at 140 + 13 = 153. m_bottom stays above the footer
        // rule drawn 36 points from the foot.
        m_top = 132 + 13.0 * double(subtitle.size()) + 8;
        m_bottom = PdfDocument::kA4Height - 44;
        // The first page exists from the start, so add always has a page to append to.
        m_pages.emplace_back();
        m_y = m_top;
    }

    double contentWidth() const { return PdfDocument::kA4Width - 2 * kMargin; }

    void heading(const QString& text) {
        // Reserves 40 points, more than the 30 the heading itself takes, so a heading is not put
        // at the very foot of a page.
        need(40);
        m_y += 10;
        const double y = m_y + 12;
        // Positions are captured by value, since the closure runs only in finish, after m_y has
        // moved on.
        add([text, y](PdfDocument& pdf) {
            pdf.colour(0.0, 0.25, 0.5);
            pdf.text(kMargin, y, text, 11, true);
        });
        m_y += 20;
    }

    void pairs(const QList<std::pair<QString, QString>>& rows) {
        for (const auto& [caption, value] : rows) {
            need(kRowHeight);
            const double y = m_y + 10;
            add([caption = caption, value = value, y](PdfDocument& pdf) {
                pdf.colour(0.35, 0.35, 0.35);
                pdf.text(kMargin, y, caption, 9);
                pdf.colour(0.0, 0.0, 0.0);
                // The value starts 130 points right of the caption and is cut to fit the rest of
                // the content width, in bold.
                pdf.text(kMargin + 130, y,
                         pdf.fitted(value, PdfDocument::kA4Width - 2 * kMargin - 130, 9, true), 9,
                         true);
            });
            m_y += kRowHeight + 2;
        }
    }

    void table(const QList<TableColumn>& designed, const QList<TableLine>& lines,
               const QString& emptyText = QStringLiteral("Kayıt yok.")) {
        const QList<TableColumn> columns = fittedColumns(designed, lines);
        // Room for the header band (16) and one row (13) plus the gap, so a header is not put
        // alone at the foot of a page.
        need(2 * kRowHeight + 6);
        tableHeader(columns);
        if (lines.isEmpty()) {
            const double y = m_y + 10;
            add([emptyText, y](PdfDocument& pdf) {
                pdf.colour(0.4, 0.4, 0.4);
                pdf.text(kMargin + 4, y, emptyText, 8.5);
            });
            m_y += kRowHeight;
        }
        int shaded = 0;
        for (const TableLine& line : lines) {
            // A row that would pass m_bottom starts a new page, and the header is repeated at its
            // top.
            if (m_y + kRowHeight > m_bottom) {
                newPage();
                tableHeader(columns);
            }
            const double y = m_y;
            // Only plain rows advance the count, and every second one is shaded: for row, row,
            // subtotal, row, the second row is shaded and the third is not.
            const bool shade = line.kind == LineKind::Row && shaded++ % 2 == 1;
            add([columns, line, y, shade](PdfDocument& pdf) {
                drawLine(pdf, columns, line, y, shade);
            });
            m_y += kRowHeight;
        }
        m_y += 6;
    }

    QByteArray finish() {
        const QDateTime now = QDateTime::currentDateTime();
        PdfDocument pdf(PdfDocument::kA4Width, PdfDocument::kA4Height, m_title, now);
        const int pages = int(m_pages.size());
        for (int page = 0; page < pages; ++page) {
            if (page > 0)
                pdf.nextPage();
            // The frame is drawn before the page's closures, so the content lies over it.
            frame(pdf, page + 1, pages, now);
            for (const Op& op : m_pages[size_t(page)])
                op(pdf);
        }
        return pdf.finish();
    }

private:
    using Op = std::function<void(PdfDocument&)>;
    static constexpr double kMargin = 36;
    static constexpr double kRowHeight = 13;

    void add(Op op) { m_pages.back().push_back(std::move(op)); }
    void newPage() {
        m_pages.emplace_back();
        m_y = m_top;
    }
    void need(double height) {
        if (m_y + height > m_bottom)
            newPage();
    }

    // The figures are never cut: a right-aligned column grows to its widest value (a total's
    // in bold, the caption's), and the text columns give up what it takes, in proportion to
    // their widths, down to a third of them. The table keeps its width.
    QList<TableColumn> fittedColumns(QList<TableColumn> columns, const QList<TableLine>& lines) {
        if (!m_measure)
            m_measure = std::make_unique<PdfDocument>(PdfDocument::kA4Width, PdfDocument::kA4Height,
                                                      QString(), QDateTime());
        double wanted = 0, giving = 0;
        for (int i = 0; i < columns.size(); ++i) {
            TableColumn& c = columns[i];
            if (!c.right) {
                giving += c.width * 2 / 3;
                continue;
            }
            // Measured as drawn: the caption at 7.5 in bold, cells at 8, in bold for subtotal and
            // total lines.
            double widest = m_measure->textWidth(c.caption, 7.5, true);
            for (const TableLine& line : lines)
                widest = std::max(widest, m_measure->textWidth(line.cells.value(i), 8,
                                                               line.kind != LineKind::Row));
            // 7 points of padding, above the 6 that drawLine takes off for its 3-point insets.
            const double need = widest + 7;
            if (need > c.width) {
                wanted += need - c.width;
                c.width = need;
            }
        }
        if (wanted == 0 || giving == 0)
            return columns;
        // Example: text columns of 150 and 90 can give 100 + 60 = 160; if the figures want 40
        // more, share is 0.25 and the text columns lose 25 and 15. When wanted passes giving,
        // share stops at 1, the text columns go down to a third and the table grows by the
        // difference.
        const double share = std::min(1.0, wanted / giving);
        for (TableColumn& c : columns)
            if (!c.right)
                c.width -= c.width * 2 / 3 * share;
        return columns;
    }

    void tableHeader(const QList<TableColumn>& columns) {
        const double y = m_y;
        add([columns, y](PdfDocument& pdf) {
            pdf.colour(0.0, 0.25, 0.5);
            double width = 0;
            for (const TableColumn& c : columns)
                width += c.width;
            // The band spans the sum of the column widths and is 16 points high; captions are
            // white, bold, cut to each column less 6.
            pdf.rectangle(kMargin, y, width, kRowHeight + 3);
            pdf.colour(1, 1, 1);
            double x = kMargin;
            for (const TableColumn& c : columns) {
                const QString text = pdf.fitted(c.caption, c.width - 6, 7.5, true);
                if (c.right)
                    pdf.textRight(x + c.width - 3, y + 11, text, 7.5, true);
                else
                    pdf.text(x + 3, y + 11, text, 7.5, true);
                x += c.width;
            }
        });
        m_y += kRowHeight + 3;
    }

    static void drawLine(PdfDocument& pdf, const QList<TableColumn>& columns, const TableLine& line,
                         double y, bool shade) {
        double width = 0;
        for (const TableColumn& c : columns)
            width += c.width;
        const bool bold = line.kind != LineKind::Row;
        if (line.kind == LineKind::Subtotal)
            pdf.colour(0.88, 0.92, 0.97);
        else if (line.kind == LineKind::Total)
            pdf.colour(0.75, 0.83, 0.93);
        else
            pdf.colour(0.95, 0.95, 0.95);
        // Only subtotals, totals and shaded rows get a filled band; the colour chosen above for an
        // unshaded row is not used.
        if (bold || shade)
            pdf.rectangle(kMargin, y, width, kRowHeight);
        pdf.colour(0.0, 0.0, 0.0);
        double x = kMargin;
        for (int i = 0; i < columns.size(); ++i) {
            const TableColumn& c = columns[i];
            // A text on the left runs on over the empty text columns after it (a sub-total's
            // label over the code and the name).
            double room = c.width;
            // Example: for cells "Ara toplam", "", "", "12,00" over text columns of 60, 40 and
            // 150, the label may use 250 points; x still moves by its own column's width, so the
            // label is drawn over the empty cells.
            for (int next = i + 1; !c.right && next < columns.size() && !columns[next].right &&
                                   line.cells.value(next).isEmpty();
                 ++next)
                room += columns[next].width;
            const QString text = pdf.fitted(line.cells.value(i), room - 6, 8, bold);
            if (c.right)
                pdf.textRight(x + c.width - 3, y + 9.5, text, 8, bold);
            else
                pdf.text(x + 3, y + 9.5, text, 8, bold);
            x += c.width;
        }
    }

    void frame(PdfDocument& pdf, int page, int pages, const QDateTime& printed) const {
        // The title at 124 and subtitles from 140, 13 apart, match the m_top worked out in the
        // constructor; the print time and page number sit 24 points above the page's foot.
        pdf.letterhead(kMargin, 100);
        pdf.colour(0.0, 0.0, 0.0);
        pdf.text(kMargin, 124, m_title, 13, true);
        pdf.colour(0.25, 0.25, 0.25);
        for (int i = 0; i < m_subtitle.size(); ++i)
            pdf.text(kMargin, 140 + 13.0 * i, m_subtitle[i], 9);
        pdf.colour(0.75, 0.8, 0.86);
        pdf.rectangle(kMargin, PdfDocument::kA4Height - 36, PdfDocument::kA4Width - 2 * kMargin,
                      0.8);
        pdf.colour(0.35, 0.35, 0.35);
        pdf.text(
            kMargin, PdfDocument::kA4Height - 24,
            QStringLiteral("Düzenlenme: ") + printed.toString(QStringLiteral("dd.MM.yyyy HH:mm")),
            7.5);
        pdf.textRight(PdfDocument::kA4Width - kMargin, PdfDocument::kA4Height - 24,
                      QStringLiteral("Sayfa %1 / %2").arg(page).arg(pages), 7.5);
    }

    QString m_title;
    QStringList m_subtitle;
    // m_y is the cursor, measured down from the page's top like m_top and m_bottom.
    double m_top, m_bottom, m_y;
    // One list of drawing closures per page, in drawing order.
    std::vector<std::vector<Op>> m_pages;
    std::unique_ptr<PdfDocument> m_measure;  // measures texts for the tables' widths
};

}  // namespace zerda::appserver
