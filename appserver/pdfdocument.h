#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>

// Cairo's own names for its types, declared as its header does.
typedef struct _cairo cairo_t;                  // NOLINT(bugprone-reserved-identifier)
typedef struct _cairo_surface cairo_surface_t;  // NOLINT(bugprone-reserved-identifier)

namespace zerda::appserver {

// The distributor as its documents name it.
inline const QString kDistributor = QStringLiteral("Zerda Otomotiv Yedek Parça San. ve Tic. A.Ş.");

// A PDF document drawn with cairo, in points from the top left corner of the page: texts in the
// DejaVu faces (Turkish letters embedded), rectangles, the distributor's mark and letterhead.
class PdfDocument {
public:
    static constexpr double kA4Width = 595.28, kA4Height = 841.89;
    static constexpr double kA5Width = 419.53, kA5Height = 595.28;

    // `stamp` is written as the document's dates, so that the same content gives the same bytes.
    PdfDocument(double width, double height, const QString& title, const QDateTime& stamp);
    ~PdfDocument();
    PdfDocument(const PdfDocument&) = delete;
    PdfDocument& operator=(const PdfDocument&) = delete;

    double width() const { return m_width; }
    double height() const { return m_height; }

    void colour(double red, double green, double blue);
    void text(double x, double y, const QString& s, double size, bool bold = false);
    // The text ending at `right`.
    void textRight(double right, double y, const QString& s, double size, bool bold = false);
    double textWidth(const QString& s, double size, bool bold = false);
    // The text shortened with "…" until it fits the width.
    QString fitted(const QString& s, double width, double size, bool bold = false);
    void rectangle(double x, double y, double width, double height);

    // The distributor's mark: a dark blue disc with a light "Z".
    void logo(double x, double y, double radius);
    // The mark, the name and the distributor's title at the top left, from `margin`; a rule
    // under them ends at `bottom`.
    void letterhead(double margin, double bottom);

    void nextPage();
    // Ends the document and gives its bytes.
    QByteArray finish();

private:
    void font(double size, bool bold);
    double m_width, m_height;
    QByteArray m_bytes;
    cairo_surface_t* m_surface;
    cairo_t* m_cr;
};

// An amount as the documents show it: "1.234,50".
QString moneyText(double amount);

}  // namespace zerda::appserver
