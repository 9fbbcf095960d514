/*
 * Draws the server's demo promotion pictures with cairo and hands them to the encoders of
 * pictures.h. promotionCard makes one JPEG, headerBanner and topBanner draw several frames each
 * for a GIF, and bottomStrip makes a BMP. Each picture is painted on a Canvas, an RGB24 image
 * surface owned together with its context, then copied pixel by pixel into a Raster. The helpers
 * set the colour, paths, text and a wheel on that shared context, and the order of painting
 * decides what covers what.
 */
#include "appserver/promotionpictures.h"

#include <cairo.h>

#include <QStringList>

#include <cmath>
#include <memory>

#include "appserver/pictures.h"

namespace zerda::appserver {

namespace {

struct Canvas {
    Canvas(int width, int height)
        : surface(cairo_image_surface_create(CAIRO_FORMAT_RGB24, width, height),
                  cairo_surface_destroy),
          cr(cairo_create(surface.get()), cairo_destroy) {}

    Raster raster() {
        // Flushes pending drawing into memory before the pixel data is read.
        cairo_surface_flush(surface.get());
        const int w = cairo_image_surface_get_width(surface.get());
        const int h = cairo_image_surface_get_height(surface.get());
        // The stride can exceed width × 4 for alignment, so each row is addressed by the stride.
        const int stride = cairo_image_surface_get_stride(surface.get());
        const unsigned char* data = cairo_image_surface_get_data(surface.get());
        Raster r(w, h);
        for (int y = 0; y < h; ++y) {
            // RGB24 keeps each pixel as a native-endian 32-bit word with the top byte unused, then
            // red, green and blue: 0x00FF9600 gives (255, 150, 0).
            const auto* row = reinterpret_cast<const uint32_t*>(data + y * stride);
            for (int x = 0; x < w; ++x)
                r.set(x, y, {uint8_t(row[x] >> 16), uint8_t(row[x] >> 8), uint8_t(row[x])});
        }
        return r;
    }

    // Declared before cr, so it is built first, letting cr's initializer use surface.get(); it is
    // also destroyed after cr.
    std::unique_ptr<cairo_surface_t, decltype(&cairo_surface_destroy)> surface;
    std::unique_ptr<cairo_t, decltype(&cairo_destroy)> cr;
};

struct Colour {
    double r, g, b;
    // Cairo takes channels from 0 to 1, so 255 becomes 1.0.
    Colour(int red, int green, int blue) : r(red / 255.0), g(green / 255.0), b(blue / 255.0) {}
    // From hue (degrees), saturation and value (0 to 255).
    static Colour fromHsv(int hue, int saturation, int value) {
        const double s = saturation / 255.0, v = value / 255.0;
        const double h = (hue % 360) / 60.0;
        // c is the chroma, x the second-largest channel and m the amount added to all three. For
        // fromHsv(200, 170, 150), h is 3.33 and falls in case 3, giving roughly (50, 116, 150).
        const double c = v * s, x = c * (1 - std::abs(std::fmod(h, 2) - 1)), m = v - c;
        double r = 0, g = 0, b = 0;
        switch (int(h)) {
            case 0:
                r = c, g = x;
                break;
            case 1:
                r = x, g = c;
                break;
            case 2:
                g = c, b = x;
                break;
            case 3:
                g = x, b = c;
                break;
            case 4:
                r = x, b = c;
                break;
            default:
                r = c, b = x;
                break;
        }
        // int() truncates, so each channel rounds down.
        return Colour(int((r + m) * 255), int((g + m) * 255), int((b + m) * 255));
    }
};

void colour(cairo_t* cr, const Colour& c, double alpha = 1.0) {
    cairo_set_source_rgba(cr, c.r, c.g, c.b, alpha);
}

void roundedRect(cairo_t* cr, double x, double y, double w, double h, double r) {
    // A new sub-path keeps the first arc from joining a line drawn from the current point. The
    // four quarter arcs then run clockwise from the top right corner.
    cairo_new_sub_path(cr);
    cairo_arc(cr, x + w - r, y + r, r, -M_PI / 2, 0);
    cairo_arc(cr, x + w - r, y + h - r, r, 0, M_PI / 2);
    cairo_arc(cr, x + r, y + h - r, r, M_PI / 2, M_PI);
    cairo_arc(cr, x + r, y + r, r, M_PI, 3 * M_PI / 2);
    cairo_close_path(cr);
}

// Writes the text from x at the baseline y, made smaller until it fits the width.
void text(cairo_t* cr, const QString& s, double x, double y, double size, double width, bool bold) {
    cairo_select_font_face(cr, "DejaVu Sans", CAIRO_FONT_SLANT_NORMAL,
                           bold ? CAIRO_FONT_WEIGHT_BOLD : CAIRO_FONT_WEIGHT_NORMAL);
    const QByteArray utf8 = s.toUtf8();
    cairo_text_extents_t e;
    // Shrinks one point at a time until the advance fits the width. It stops at size 8 or below
    // even if the text still overflows, and that font size stays set on cr afterwards.
    for (;; size -= 1) {
        cairo_set_font_size(cr, size);
        cairo_text_extents(cr, utf8.constData(), &e);
        if (e.x_advance <= width || size <= 8)
            break;
    }
    cairo_move_to(cr, x, y);
    cairo_show_text(cr, utf8.constData());
}

// A wheel: tyre, rim and spokes, turned by an angle.
void wheel(cairo_t* cr, double cx, double cy, double r, double angle, const Colour& rim) {
    // Clears any leftover path so the tyre's arc does not join a point from an earlier drawing.
    cairo_new_path(cr);
    colour(cr, Colour(40, 40, 46));
    cairo_arc(cr, cx, cy, r, 0, 2 * M_PI);
    cairo_fill(cr);
    colour(cr, rim);
    cairo_arc(cr, cx, cy, r * 0.62, 0, 2 * M_PI);
    cairo_fill(cr);
    colour(cr, Colour(60, 60, 70));
    cairo_set_line_width(cr, r * 0.12);
    // Five spokes 72° apart, running from 0.15 r to 0.58 r and all stroked together; the hub after
    // them uses the same colour.
    for (int i = 0; i < 5; ++i) {
        const double a = angle + i * 2 * M_PI / 5;
        cairo_move_to(cr, cx + std::cos(a) * r * 0.15, cy + std::sin(a) * r * 0.15);
        cairo_line_to(cr, cx + std::cos(a) * r * 0.58, cy + std::sin(a) * r * 0.58);
    }
    cairo_stroke(cr);
    cairo_arc(cr, cx, cy, r * 0.16, 0, 2 * M_PI);
    cairo_fill(cr);
}

void gradient(cairo_t* cr, double w, double h, const Colour& from, const Colour& to) {
    // A diagonal from the top-left to the bottom-right corner. Cairo keeps its own reference to
    // the pattern while it is the source, so destroying it after painting is allowed.
    cairo_pattern_t* p = cairo_pattern_create_linear(0, 0, w, h);
    cairo_pattern_add_color_stop_rgb(p, 0, from.r, from.g, from.b);
    cairo_pattern_add_color_stop_rgb(p, 1, to.r, to.g, to.b);
    cairo_set_source(cr, p);
    cairo_paint(cr);
    cairo_pattern_destroy(p);
}

const Colour kNavy(0, 46, 93);
const Colour kSky(30, 180, 223);
const Colour kOrange(255, 150, 0);

}  // namespace

QByteArray promotionCard(const QString& title, const QString& line, int hue, int width,
                         int height) {
    Canvas c(width, height);
    cairo_t* cr = c.cr.get();
    // Both ends use the card's hue, fading from value 120 down to 60.
    gradient(cr, width, height, Colour::fromHsv(hue, 200, 120), Colour::fromHsv(hue, 230, 60));
    // Soft circles in the background.
    for (int i = 0; i < 7; ++i) {
        // Alpha rises from 0.08 to 0.20 over the seven circles, and their centres spread from 0.1
        // to 0.94 of the width.
        colour(cr, Colour::fromHsv((hue + 20 * i) % 360, 120, 255), 0.08 + 0.02 * i);
        cairo_arc(cr, width * (0.1 + 0.14 * i), height * (0.25 + 0.09 * (i % 3)), height * 0.22, 0,
                  2 * M_PI);
        cairo_fill(cr);
    }
    wheel(cr, width * 0.82, height * 0.62, height * 0.2, hue / 57.0, Colour(190, 195, 205));
    // The band with the title and the line under it.
    colour(cr, Colour(255, 255, 255), 0.92);
    roundedRect(cr, width * 0.05, height * 0.08, width * 0.62, height * 0.3, 14);
    cairo_fill(cr);
    colour(cr, Colour::fromHsv(hue, 230, 80));
    // The title's baseline at 0.2 of the height sits inside the white band, which spans 0.08 to
    // 0.38 of the height.
    text(cr, title, width * 0.08, height * 0.2, height * 0.075, width * 0.56, true);
    colour(cr, Colour(70, 70, 80));
    text(cr, line, width * 0.08, height * 0.31, height * 0.045, width * 0.56, false);
    colour(cr, kOrange);
    roundedRect(cr, width * 0.05, height * 0.8, width * 0.36, height * 0.12, 10);
    cairo_fill(cr);
    colour(cr, Colour(255, 255, 255));
    text(cr, QStringLiteral("Zerda Otomotiv B2B"), width * 0.075, height * 0.88, height * 0.05,
         width * 0.31, true);
    return encodeJpeg(c.raster(), 85);
}

QByteArray headerBanner() {
    std::vector<Raster> frames;
    // Eight frames: the wheel turns π/20 per frame, and the line is orange in frames 0, 1, 4 and 5
    // and sky blue in the others. The delay of 25 means a quarter second per frame.
    for (int f = 0; f < 8; ++f) {
        Canvas c(409, 100);
        cairo_t* cr = c.cr.get();
        gradient(cr, 409, 100, kNavy, Colour(0, 24, 56));
        wheel(cr, 50, 50, 34, f * M_PI / 20, kSky);
        colour(cr, Colour(255, 255, 255));
        text(cr, QStringLiteral("Orijinal yedek parça"), 100, 44, 22, 290, true);
        colour(cr, f % 4 < 2 ? kOrange : kSky);
        text(cr, QStringLiteral("Aynı gün kargo • 81 ile teslimat"), 100, 72, 14, 300, false);
        frames.push_back(c.raster());
    }
    return encodeGif(frames, 25);
}

QByteArray topBanner() {
    std::vector<Raster> frames;
    // Six frames: the badge and its text slide right 4 pixels per frame, from x 820 to 840, shown
    // 0.6 s each.
    for (int f = 0; f < 6; ++f) {
        Canvas c(1000, 60);
        cairo_t* cr = c.cr.get();
        gradient(cr, 1000, 60, kNavy, kSky);
        colour(cr, Colour(255, 255, 255));
        text(cr, QStringLiteral("KIŞ KAMPANYASI: akü, silecek ve antifrizde %20'ye varan indirim"),
             24, 38, 20, 760, true);
        colour(cr, kOrange);
        roundedRect(cr, 820 + f * 4, 12, 150, 36, 10);
        cairo_fill(cr);
        colour(cr, Colour(255, 255, 255));
        text(cr, QStringLiteral("31 Aralık'a kadar"), 834 + f * 4, 36, 14, 124, true);
        frames.push_back(c.raster());
    }
    return encodeGif(frames, 60);
}

QByteArray bottomStrip() {
    const QStringList brands = {QStringLiteral("FREN"),     QStringLiteral("FİLTRE"),
                                QStringLiteral("AKÜ"),      QStringLiteral("TRİGER"),
                                QStringLiteral("DEBRİYAJ"), QStringLiteral("AMORTİSÖR"),
                                QStringLiteral("RULMAN"),   QStringLiteral("AYDINLATMA")};
    const int plate = 150, gap = 16;
    // Eight plates of 150 plus a 16 gap make 1328 pixels. Each plate sits 8 pixels in from both
    // edges of its 166-pixel slot.
    const int width = int(brands.size()) * (plate + gap);
    Canvas c(width, 48);
    cairo_t* cr = c.cr.get();
    colour(cr, Colour(226, 235, 241));
    cairo_paint(cr);
    for (int i = 0; i < brands.size(); ++i) {
        const double x = gap / 2.0 + i * (plate + gap);
        colour(cr, Colour::fromHsv((200 + i * 19) % 360, 170, 150));
        roundedRect(cr, x, 6, plate, 36, 8);
        cairo_fill(cr);
        colour(cr, Colour(255, 255, 255));
        text(cr, brands[i], x + 12, 30, 16, plate - 24, true);
    }
    return encodeBmp(c.raster());
}

}  // namespace zerda::appserver
