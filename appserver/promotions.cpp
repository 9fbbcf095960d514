/*
 * Checks uploaded pictures and keeps the distributor's scrolling text, announcement and advert
 * screens, and banners in the database. Each picture passes through checkedCopy in a fixed order.
 * It first checks the byte count. It then reads the kind and pixel size from the file header with
 * jpegSize, gifSize or bmpSize. Last, the Limits entry's copy function builds a fresh copy, and
 * only that copy is stored. Writers check their input before opening a transaction, so rejected
 * input raises Error without touching the database.
 */
#include "appserver/promotions.h"

#include <QtEndian>

#include "appserver/picturecopies.h"
#include "protocol/errors.h"

namespace zerda::appserver {

namespace {

// One place's rules: the kind named in messages, the largest file in bytes, the largest width and
// height in pixels, the most frames, and the function that makes the stored copy under those same
// bounds.
struct Limits {
    const char* kind;  // as the administrator is told
    qsizetype bytes;
    int width;
    int height;
    int frames;
    QByteArray (*copy)(const QByteArray&, const PictureLimits&);
};

// 1 << 20 is 1048576 bytes, shown in messages as 1024 KB; the banners take 2 << 20 and the bottom
// strip 8 << 20.
constexpr Limits kScreen{"JPEG", 1 << 20, 1600, 1200, 1, jpegCopy};
constexpr Limits kHeaderBanner{"GIF", 2 << 20, 1200, 150, 200, gifCopy};
constexpr Limits kTopBanner{"GIF", 2 << 20, 2400, 250, 200, gifCopy};
constexpr Limits kBottomStrip{"BMP", 8 << 20, 4000, 200, 1, bmpCopy};

struct Size {
    int width = 0;
    int height = 0;
};

// Reads the bytes at at and at + 1 as a big-endian number; callers check the bounds first.
quint16 be16(const QByteArray& b, qsizetype at) {
    return quint16((uchar(b[at]) << 8) | uchar(b[at + 1]));
}

// The size in a JPEG's frame header, when the bytes are a JPEG.
std::optional<Size> jpegSize(const QByteArray& b) {
    // Accepts only bytes that start with the JPEG start-of-image marker 0xFF 0xD8 followed by the
    // lead byte of the next marker, then walks the segments from offset 2.
    if (b.size() < 4 || uchar(b[0]) != 0xFF || uchar(b[1]) != 0xD8 || uchar(b[2]) != 0xFF)
        return std::nullopt;
    qsizetype at = 2;
    // Each step needs the two marker bytes and the two length bytes, hence at + 4; running off the
    // end without a frame header gives no size.
    while (at + 4 <= b.size()) {
        if (uchar(b[at]) != 0xFF)
            return std::nullopt;
        const uchar marker = uchar(b[at + 1]);
        if (marker == 0xFF) {  // fill byte
            ++at;
            continue;
        }
        // The segment length counts its own two bytes but not the marker, so the next marker is at
        // at + 2 + length.
        const quint16 length = be16(b, at + 2);
        // Frame header markers are 0xC0 to 0xCF, except 0xC4, 0xC8 and 0xCC, which the JPEG
        // standard uses for other segments.
        const bool frame =
            marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
        if (frame) {
            if (at + 9 > b.size())
                return std::nullopt;
            // After the marker and length come one precision byte, the height at at + 5 and the
            // width at at + 7, so reading up to at + 8 needs at + 9 bytes; a frame header at
            // offset 2 holds its height at 7 and 8 and its width at 9 and 10.
            return Size{be16(b, at + 7), be16(b, at + 5)};
        }
        // A length below 2 would not move at past the segment, so it ends the walk like the scan
        // or end markers.
        if (marker == 0xD9 || marker == 0xDA || length < 2)
            return std::nullopt;  // image data or its end before any frame header
        at += 2 + length;
    }
    return std::nullopt;
}

// GIF: the six-byte signature, then the logical screen width and height as little-endian 16-bit
// numbers at offsets 6 and 8; 13 bytes covers the signature and screen descriptor.
std::optional<Size> gifSize(const QByteArray& b) {
    if (b.size() < 13 || !(b.startsWith("GIF87a") || b.startsWith("GIF89a")))
        return std::nullopt;
    return Size{qFromLittleEndian<quint16>(b.constData() + 6),
                qFromLittleEndian<quint16>(b.constData() + 8)};
}

// BMP: the info header follows the 14-byte file header, and its size is stored at offset 14;
// headers smaller than 40 bytes do not carry the 32-bit width and height at 18 and 22, so they are
// refused.
std::optional<Size> bmpSize(const QByteArray& b) {
    if (b.size() < 26 || !b.startsWith("BM"))
        return std::nullopt;
    const quint32 header = qFromLittleEndian<quint32>(b.constData() + 14);
    if (header < 40)
        return std::nullopt;
    const qint32 width = qFromLittleEndian<qint32>(b.constData() + 18);
    const qint32 height = qFromLittleEndian<qint32>(b.constData() + 22);
    // A negative height marks rows stored top-down, so its absolute value is the height; the
    // smallest qint32 is refused because its absolute value does not fit, and zero sizes are
    // refused.
    if (width <= 0 || height == 0 || height == std::numeric_limits<qint32>::min())
        return std::nullopt;
    return Size{width, std::abs(height)};
}

// The picture made anew from its pixels, once its kind, bytes and size in its header are within the
// limits and it decodes whole within them.
QByteArray checkedCopy(const QByteArray& bytes, const Limits& limits, const QString& place,
                       std::optional<Size> (*sizeOf)(const QByteArray&)) {
    // The checks run cheapest first: empty, byte count, header kind and size, then the full
    // decode. For a screen, a 1048577-byte file fails the byte check and is reported as 1025 KB
    // against 1024 KB, since the size is rounded up to whole KB.
    if (bytes.isEmpty())
        throw Error(QStringLiteral("%1 için resim dosyası boş").arg(place));
    if (bytes.size() > limits.bytes)
        throw Error(QStringLiteral("%1 için resim en çok %2 KB olabilir; bu dosya %3 KB")
                        .arg(place)
                        .arg(limits.bytes / 1024)
                        .arg((bytes.size() + 1023) / 1024));
    const std::optional<Size> size = sizeOf(bytes);
    // A header the reader does not recognise and a zero size both get the same message naming the
    // expected kind.
    if (!size || size->width <= 0 || size->height <= 0)
        throw Error(QStringLiteral("%1 için %2 resmi gerekli; bu dosya %2 değil")
                        .arg(place, QLatin1String(limits.kind)));
    if (size->width > limits.width || size->height > limits.height)
        throw Error(QStringLiteral("%1 için resim en çok %2 × %3 piksel olabilir; bu resim %4 × %5")
                        .arg(place)
                        .arg(limits.width)
                        .arg(limits.height)
                        .arg(size->width)
                        .arg(size->height));
    // The copy function gets the same width, height and frame limits, so the decoded picture is
    // held to them too; its Error is raised again with the place in front.
    try {
        return limits.copy(bytes, {limits.width, limits.height, limits.frames});
    } catch (const Error& e) {
        throw Error(QStringLiteral("%1 için resim kullanılamıyor: %2").arg(place, e.message()));
    }
}

// screens, addScreen and removeScreen put this name into their SQL text, so only these two table
// names can appear there.
QString table(ScreenKind kind) {
    return kind == ScreenKind::Announcement ? QStringLiteral("duyurular")
                                            : QStringLiteral("reklamlar");
}

QString screenName(ScreenKind kind) {
    return kind == ScreenKind::Announcement ? QStringLiteral("Duyuru") : QStringLiteral("Reklam");
}

void checkText(const QString& what, const QString& text, int most) {
    if (text.size() > most)
        throw Error(QStringLiteral("%1 en çok %2 karakter olabilir").arg(what).arg(most));
}

// Columns 0 to 3 are sirano, sira, baslik and arama, in the order every select here lists them;
// column 4 is read only when resim was selected.
Screen screenOf(const Query& q, bool withPicture) {
    Screen s;
    s.id = q.value(0).toInt();
    s.order = q.value(1).toInt();
    s.title = q.value(2).toString();
    s.action = q.value(3).toString();
    if (withPicture)
        s.picture = q.value(4).toByteArray();
    return s;
}

}  // namespace

QByteArray checkedScreenPicture(const QByteArray& bytes) {
    return checkedCopy(bytes, kScreen, QStringLiteral("Duyuru ve reklamlar"), jpegSize);
}

QByteArray checkedBannerPicture(Banner banner, const QByteArray& bytes) {
    switch (banner) {
        case Banner::Header:
            return checkedCopy(bytes, kHeaderBanner, QStringLiteral("Üst köşe bannerı"), gifSize);
        case Banner::Top:
            return checkedCopy(bytes, kTopBanner, QStringLiteral("Üst bant bannerı"), gifSize);
        case Banner::Bottom:
            return checkedCopy(bytes, kBottomStrip, QStringLiteral("Alt kayan resim"), bmpSize);
    }
    // Reached only when banner holds a value none of the cases names; gives empty bytes.
    return {};
}

Banner bannerNamed(const QString& name) {
    if (name == QLatin1String("header"))
        return Banner::Header;
    if (name == QLatin1String("top"))
        return Banner::Top;
    if (name == QLatin1String("bottom"))
        return Banner::Bottom;
    throw Error(QStringLiteral("Banner header, top ya da bottom olmalı: %1").arg(name));
}

QString scrollingText(QSqlDatabase db) {
    return scalar(db, QStringLiteral("SELECT deger FROM ayarlar WHERE anahtar = 'kayan_yazi'"))
        .toString();
}

void setScrollingText(Database& database, const QString& text) {
    // The length is checked before the transaction; the old row under the key is deleted and the
    // new one inserted in the same transaction, so the key keeps one row.
    checkText(QStringLiteral("Kayan yazı"), text, kMostScrollingText);
    database.transaction([&](QSqlDatabase& db) {
        Query(db, QStringLiteral("DELETE FROM ayarlar WHERE anahtar = 'kayan_yazi'")).exec();
        Query(db, QStringLiteral("INSERT INTO ayarlar (anahtar, deger) VALUES ('kayan_yazi', ?)"))
            .bind(text)
            .exec();
    });
}

QList<Screen> screens(QSqlDatabase db, ScreenKind kind, bool withPictures) {
    // With withPictures false the resim column is left out of the select and each picture stays
    // empty; ties in sira fall back to sirano.
    Query q(db, QStringLiteral("SELECT sirano, sira, baslik, arama%1 FROM %2 ORDER BY sira, sirano")
                    .arg(withPictures ? QStringLiteral(", resim") : QString(), table(kind)));
    q.exec();
    QList<Screen> list;
    while (q.next())
        list.append(screenOf(q, withPictures));
    return list;
}

std::optional<Screen> advertAt(QSqlDatabase db, int position) {
    // Negative positions give nothing without a query; the order matches screens, so position 0 is
    // the first advert screens lists.
    if (position < 0)
        return std::nullopt;
    Query q(db, QStringLiteral("SELECT sirano, sira, baslik, arama, resim FROM reklamlar "
                               "ORDER BY sira, sirano LIMIT 1 OFFSET ?"));
    q.bind(position).exec();
    if (!q.next())
        return std::nullopt;
    return screenOf(q, true);
}

int advertCount(QSqlDatabase db) {
    return scalar(db, QStringLiteral("SELECT COUNT(*) FROM reklamlar")).toInt();
}

int addScreen(Database& database, ScreenKind kind, const QString& title, const QString& action,
              const QByteArray& picture) {
    // A title of only spaces is refused, then the lengths, then the picture is checked and copied,
    // all before the transaction opens.
    if (title.trimmed().isEmpty())
        throw Error(QStringLiteral("%1 başlığı boş olamaz").arg(screenName(kind)));
    checkText(QStringLiteral("Başlık"), title, kMostTitle);
    checkText(QStringLiteral("Eylem"), action, kMostAction);
    const QByteArray copy = checkedScreenPicture(picture);
    int id = 0;
    database.transaction([&](QSqlDatabase& db) {
        // The new screen goes after the others at the largest sira plus one; an empty table gives
        // 1, because COALESCE turns the missing maximum into 0.
        const int order =
            scalar(db, QStringLiteral("SELECT COALESCE(MAX(sira), 0) + 1 FROM %1").arg(table(kind)))
                .toInt();
        Query insert(db, QStringLiteral("INSERT INTO %1 (sira, baslik, resim, arama) "
                                        "VALUES (?, ?, ?, ?) RETURNING sirano")
                             .arg(table(kind)));
        insert.bind(order).bind(title).bind(copy).bind(action);
        id = insert.execReturning().toInt();
    });
    return id;
}

void removeScreen(Database& database, ScreenKind kind, int id) {
    database.transaction([&](QSqlDatabase& db) {
        Query remove(db, QStringLiteral("DELETE FROM %1 WHERE sirano = ?").arg(table(kind)));
        remove.bind(id).exec();
        // Any count other than one removed row, as for an unknown id, raises Error naming the
        // screen kind and the id.
        if (remove.raw().numRowsAffected() != 1)
            throw Error(QStringLiteral("%1 %2 yok").arg(screenName(kind)).arg(id));
    });
}

QByteArray bannerPicture(QSqlDatabase db, Banner banner) {
    // The enum's values 1 to 3 are the keys in the no column.
    return scalar(db, QStringLiteral("SELECT resim FROM bannerlar WHERE no = ?"), {int(banner)})
        .toByteArray();
}

void setBanner(Database& database, Banner banner, const QByteArray& picture) {
    // Empty bytes skip the check, so the transaction only deletes the banner's row; otherwise the
    // checked copy replaces it.
    const QByteArray copy =
        picture.isEmpty() ? QByteArray() : checkedBannerPicture(banner, picture);
    database.transaction([&](QSqlDatabase& db) {
        Query(db, QStringLiteral("DELETE FROM bannerlar WHERE no = ?")).bind(int(banner)).exec();
        if (!copy.isEmpty())
            Query(db, QStringLiteral("INSERT INTO bannerlar (no, resim) VALUES (?, ?)"))
                .bind(int(banner))
                .bind(copy)
                .exec();
    });
}

}  // namespace zerda::appserver
