/*
 * Draws PDF pages with cairo into a byte array held in memory, with helpers for text, rectangles
 * and the distributor's mark. The constructor creates a stream surface that writes into m_bytes,
 * stamps its dates, title and creator, and then creates the one drawing context that every helper
 * uses. Callers draw a page, call nextPage between pages and call finish once at the end; finish
 * flushes the surface and returns the bytes.
 */
#include "appserver/pdfdocument.h"

#include <cairo-pdf.h>
#include <cairo.h>

#include <QLocale>
#include <numbers>

#include "protocol/decimal.h"

namespace zerda::appserver {

namespace {

// Cairo's write callback appends each chunk of PDF output to the QByteArray passed as closure,
// which is m_bytes, and always reports success.
cairo_status_t appendTo(void* closure, const unsigned char* data, unsigned int length) {
    static_cast<QByteArray*>(closure)->append(reinterpret_cast<const char*>(data), length);
    return CAIRO_STATUS_SUCCESS;
}

}  // namespace

// m_bytes is declared before m_surface, so it already exists when the stream surface is given its
// address.
PdfDocument::PdfDocument(double width, double height, const QString& title, const QDateTime& stamp)
    : m_width(width),
      m_height(height),
      m_surface(cairo_pdf_surface_create_for_stream(appendTo, &m_bytes, width, height)),
      m_cr(nullptr) {
    const QByteArray when = stamp.toString(Qt::ISODate).toUtf8();
    cairo_pdf_surface_set_metadata(m_surface, CAIRO_PDF_METADATA_CREATE_DATE, when.constData());
    cairo_pdf_surface_set_metadata(m_surface, CAIRO_PDF_METADATA_MOD_DATE, when.constData());
    const QByteArray name = title.toUtf8();
    cairo_pdf_surface_set_metadata(m_surface, CAIRO_PDF_METADATA_TITLE, name.constData());
    cairo_pdf_surface_set_metadata(m_surface, CAIRO_PDF_METADATA_CREATOR, "Zerda B2B");
    m_cr = cairo_create(m_surface);
}

PdfDocument::~PdfDocument() {
    if (m_cr)
        cairo_destroy(m_cr);
    if (m_surface)
        cairo_surface_destroy(m_surface);
}

void PdfDocument::colour(double red, double green, double blue) {
    cairo_set_source_rgb(m_cr, red, green, blue);
}

void PdfDocument::font(double size, bool bold) {
    cairo_select_font_face(m_cr, "DejaVu Sans", CAIRO_FONT_SLANT_NORMAL,
                           bold ? CAIRO_FONT_WEIGHT_BOLD : CAIRO_FONT_WEIGHT_NORMAL);
    cairo_set_font_size(m_cr, size);
}

void PdfDocument::text(double x, double y, const QString& s, double size, bool bold) {
    font(size, bold);
    cairo_move_to(m_cr, x, y);
    cairo_show_text(m_cr, s.toUtf8().constData());
}

// Measures the text in the same face and size, then starts it that far left of `right`: a text 40
// points wide that ends at 500 starts at 460.
void PdfDocument::textRight(double right, double y, const QString& s, double size, bool bold) {
    text(right - textWidth(s, size, bold), y, s, size, bold);
}

double PdfDocument::textWidth(const QString& s, double size, bool bold) {
    font(size, bold);
    cairo_text_extents_t extents;
    cairo_text_extents(m_cr, s.toUtf8().constData(), &extents);
    return extents.x_advance;
}

// Drops one character at a time until the shorter text plus "…" fits, then trims trailing spaces
// before the ellipsis. When not even one character fits, only "…" is returned. Each step measures
// the whole text again.
QString PdfDocument::fitted(const QString& s, double width, double size, bool bold) {
    if (textWidth(s, size, bold) <= width)
        return s;
    QString shorter = s;
    while (!shorter.isEmpty() && textWidth(shorter + QChar(0x2026), size, bold) > width)
        shorter.chop(1);
    return shorter.trimmed() + QChar(0x2026);
}

void PdfDocument::rectangle(double x, double y, double width, double height) {
    cairo_rectangle(m_cr, x, y, width, height);
    cairo_fill(m_cr);
}

void PdfDocument::logo(double x, double y, double r) {
    colour(0.0, 0.25, 0.5);
    // A text leaves its end as the current point, from which an arc would draw a line.
    cairo_new_path(m_cr);
    cairo_arc(m_cr, x, y, r, 0, 2 * std::numbers::pi);
    cairo_fill(m_cr);
    colour(0.12, 0.71, 0.87);
    cairo_set_line_width(m_cr, r * 0.16);
    cairo_new_path(m_cr);
    cairo_move_to(m_cr, x - r * 0.45, y - r * 0.45);
    cairo_line_to(m_cr, x + r * 0.45, y - r * 0.45);
    cairo_line_to(m_cr, x - r * 0.45, y + r * 0.45);
    cairo_line_to(m_cr, x + r * 0.45, y + r * 0.45);
    cairo_stroke(m_cr);
}

// The disc, radius 26 and centred 24 points in from the margin, spans from margin−2 to margin+50.
// The name and title therefore start clear of it at margin+60. The 1.2-point rule spans the page
// between the two margins.
void PdfDocument::letterhead(double margin, double bottom) {
    logo(margin + 24, 60, 26);
    colour(0.0, 0.25, 0.5);
    text(margin + 60, 55, QStringLiteral("ZERDA OTOMOTİV"), 18, true);
    colour(0.2, 0.2, 0.2);
    text(margin + 60, 73, kDistributor, 8.5);
    colour(0.75, 0.8, 0.86);
    rectangle(margin, bottom, m_width - 2 * margin, 1.2);
}

void PdfDocument::nextPage() {
    cairo_show_page(m_cr);
}

// Shows the last page, then finishes the surface so that cairo writes the rest of the PDF through
// appendTo. The pointers are nulled so the destructor frees nothing twice. No drawing call may
// follow.
QByteArray PdfDocument::finish() {
    cairo_show_page(m_cr);
    cairo_destroy(m_cr);
    m_cr = nullptr;
    cairo_surface_finish(m_surface);
    cairo_surface_destroy(m_surface);
    m_surface = nullptr;
    return m_bytes;
}

// Rounds with roundToCents first, then writes two decimals in the Turkish number format.
QString moneyText(double amount) {
    return QLocale(QLocale::Turkish).toString(roundToCents(amount), 'f', 2);
}

}  // namespace zerda::appserver
