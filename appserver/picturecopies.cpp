/*
 * Rebuilds uploaded JPEG, GIF and BMP pictures from their decoded pixels and checks their size and
 * frame count against PictureLimits along the way. A JPEG is decoded with libjpeg into an RGB
 * Raster and encoded again by encodeJpeg. A BMP is parsed by hand into a Raster and written by
 * encodeBmp. A GIF is read record by record with giflib into frames that keep their place, colour
 * table and control block, and is then written anew. Every failure is raised as Error; libjpeg
 * failures come back to the caller through setjmp and longjmp.
 */
#include "appserver/picturecopies.h"

#include <gif_lib.h>
#include <jpeglib.h>

#include <QString>
#include <QtEndian>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>
#include <vector>

#include "appserver/pictures.h"
#include "protocol/errors.h"

namespace zerda::appserver {

namespace {

// Puts the limits first and the picture's own size second in the message. Being [[noreturn]], it
// can end a branch.
[[noreturn]] void tooLarge(const char* kind, int width, int height, const PictureLimits& limits) {
    throw Error(QStringLiteral("%1 resmi en çok %2 × %3 piksel olabilir; bu resim %4 × %5")
                    .arg(QLatin1String(kind))
                    .arg(limits.width)
                    .arg(limits.height)
                    .arg(width)
                    .arg(height));
}

// Zero or negative sizes are rejected before the limits are checked, so a broken header gets its
// own message. With limits of 800 × 600, a 1024 × 768 picture goes on to tooLarge.
void checkSize(const char* kind, int width, int height, const PictureLimits& limits) {
    if (width <= 0 || height <= 0)
        throw Error(QStringLiteral("%1 resminin boyutu geçersiz").arg(QLatin1String(kind)));
    if (width > limits.width || height > limits.height)
        tooLarge(kind, width, height, limits);
}

// libjpeg reports errors through a callback that must not return, and warnings (damaged or
// missing data it made up for) through another; both end the reading here.
struct JpegReading {
    // The manager must stay the first member, because info->err points at it and the callbacks
    // cast that pointer back to JpegReading.
    jpeg_error_mgr manager;
    std::jmp_buf back;
    char message[JMSG_LENGTH_MAX];
    // Counts warnings; only the first one's text is kept in message, and any count above zero
    // stops the reading.
    int warnings;
};

// Replaces libjpeg's error_exit. It formats the message into the reading and jumps back to the
// setjmp in jpegCopy without ever returning to libjpeg.
void jpegFailed(j_common_ptr info) {
    auto* reading = reinterpret_cast<JpegReading*>(info->err);
    (*info->err->format_message)(info, reading->message);
    std::longjmp(reading->back, 1);
}

// Replaces emit_message. Levels of zero and above are trace messages and are ignored; a warning
// (negative level) is counted, and only the first one is formatted.
void jpegMessage(j_common_ptr info, int level) {
    if (level < 0) {  // a warning: the data are damaged or cut short
        auto* reading = reinterpret_cast<JpegReading*>(info->err);
        if (reading->warnings++ == 0)
            (*info->err->format_message)(info, reading->message);
    }
}

}  // namespace

// Decodes the whole JPEG into an RGB raster and encodes that raster again at quality 90, so only
// the pixels are carried over.
QByteArray jpegCopy(const QByteArray& bytes, const PictureLimits& limits) {
    jpeg_decompress_struct info{};
    JpegReading reading{};
    info.err = jpeg_std_error(&reading.manager);
    reading.manager.error_exit = jpegFailed;
    reading.manager.emit_message = jpegMessage;
    std::optional<Raster> raster;  // before the jump's mark, so that the jump leaves it whole
    // setjmp returns zero when first reached and non-zero after jpegFailed jumps. At that point
    // the decompressor is destroyed so that its memory is freed before the throw.
    if (setjmp(reading.back)) {
        jpeg_destroy_decompress(&info);
        throw Error(
            QStringLiteral("JPEG resmi çözülemedi: %1").arg(QString::fromLatin1(reading.message)));
    }
    jpeg_create_decompress(&info);
    jpeg_mem_src(&info, reinterpret_cast<const unsigned char*>(bytes.constData()),
                 static_cast<unsigned long>(bytes.size()));
    // Reading only the header gives the dimensions before any pixel memory is allocated, so an
    // oversized picture is refused before its raster would be allocated.
    jpeg_read_header(&info, TRUE);
    const int width = int(info.image_width), height = int(info.image_height);
    // This repeats checkSize's conditions, so the decompressor is destroyed only when checkSize is
    // sure to throw; nothing else would free it on that path.
    if (width <= 0 || height <= 0 || width > limits.width || height > limits.height) {
        jpeg_destroy_decompress(&info);
        checkSize("JPEG", width, height, limits);
    }
    // Asking for RGB output turns greyscale or CMYK-free colour data into 3 bytes per pixel, which
    // matches the raster's layout.
    info.out_color_space = JCS_RGB;
    jpeg_start_decompress(&info);
    raster.emplace(width, height);
    // Three bytes per pixel, so a row 640 pixels wide takes 1920 bytes.
    const auto stride = size_t(width) * 3;
    // Reading stops at the first warning, so made-up data for a damaged or cut-short file is never
    // copied.
    while (info.output_scanline < info.output_height && reading.warnings == 0) {
        auto* row = const_cast<JSAMPLE*>(raster->pixels().data() + info.output_scanline * stride);
        jpeg_read_scanlines(&info, &row, 1);
    }
    // After a warning not every line has been read, so finishing is skipped and destroying the
    // decompressor alone abandons it.
    if (reading.warnings == 0)
        jpeg_finish_decompress(&info);
    jpeg_destroy_decompress(&info);
    if (reading.warnings > 0)
        throw Error(QStringLiteral("JPEG resmi bozuk ya da eksik: %1")
                        .arg(QString::fromLatin1(reading.message)));
    return encodeJpeg(*raster, 90);
}

namespace {

// A read cursor over the input bytes, handed to giflib as user data.
struct GifSource {
    const QByteArray* bytes;
    qsizetype at = 0;
};

// Copies at most what remains and returns the number of bytes actually copied. With 100 bytes, a
// cursor at 95 and a request for 10, it copies 5; at the end it copies 0.
int readFromByteArray(GifFileType* gif, GifByteType* into, int length) {
    auto* source = static_cast<GifSource*>(gif->UserData);
    const int n = int(std::min<qsizetype>(length, source->bytes->size() - source->at));
    std::copy_n(source->bytes->constData() + source->at, n, reinterpret_cast<char*>(into));
    source->at += n;
    return n;
}

// Appends each chunk to the QByteArray given as user data and always reports the full length as
// written.
int writeToByteArray(GifFileType* gif, const GifByteType* data, int length) {
    static_cast<QByteArray*>(gif->UserData)->append(reinterpret_cast<const char*>(data), length);
    return length;
}

// Lets unique_ptr close the input on every path, including throws; the close error is ignored.
struct GifCloser {
    void operator()(GifFileType* gif) const {
        int error = 0;
        DGifCloseFile(gif, &error);
    }
};

[[noreturn]] void gifUnreadable(int code) {
    throw Error(
        QStringLiteral("GIF resmi çözülemedi: %1").arg(QString::fromLatin1(GifErrorString(code))));
}

// One frame as it was read: where it stands, its own colour table when it has one, its control
// block (delay, transparency, disposal) and its pixels row by row.
struct GifFrame {
    // Keeps the position, size, interlace flag and local colour table as giflib read them for this
    // frame.
    GifImageDesc place{};
    std::optional<GraphicsControlBlock> control;
    std::vector<GifByteType> pixels;
};

// The rows of an interlaced frame come in four passes.
std::vector<int> rowOrder(int height, bool interlaced) {
    std::vector<int> rows;
    if (!interlaced) {
        for (int y = 0; y < height; ++y)
            rows.push_back(y);
        return rows;
    }
    for (const auto& [start, step] : {std::pair{0, 8}, {4, 8}, {2, 4}, {1, 2}})
        for (int y = start; y < height; y += step)
            rows.push_back(y);
    return rows;
}

// Reads one image descriptor and its pixels, and checks that the frame fits the screen, has a
// colour table and uses only colours in it.
GifFrame readFrame(GifFileType* gif, const PictureLimits& limits) {
    if (DGifGetImageDesc(gif) == GIF_ERROR)
        gifUnreadable(gif->Error);
    GifFrame frame;
    frame.place = gif->Image;
    const GifImageDesc& d = frame.place;
    // The frame must lie inside the logical screen: on a screen 100 wide, Left 90 with Width 20
    // reaches 110 and is refused.
    if (d.Width <= 0 || d.Height <= 0 || d.Left < 0 || d.Top < 0 ||
        d.Left + d.Width > gif->SWidth || d.Top + d.Height > gif->SHeight)
        throw Error(QStringLiteral("GIF resminin bir karesi (%1 × %2) resmin dışına taşıyor")
                        .arg(d.Width)
                        .arg(d.Height));
    // The frame's own colour table is used when it has one, otherwise the global table.
    const ColorMapObject* colours = d.ColorMap ? d.ColorMap : gif->SColorMap;
    if (!colours)
        throw Error(QStringLiteral("GIF resminin bir karesinin renk tablosu yok"));
    // The frame count is checked before this frame's pixels are allocated.
    if (int(gif->ImageCount) > limits.frames)
        throw Error(QStringLiteral("GIF resmi en çok %1 kare olabilir").arg(limits.frames));
    // One palette index per pixel, held row after row from the top.
    frame.pixels.resize(size_t(d.Width) * size_t(d.Height));
    // Lines arrive in interlace order; rowOrder puts each one in its true row, so frame.pixels
    // always ends up non-interlaced.
    for (const int y : rowOrder(d.Height, d.Interlace))
        if (DGifGetLine(gif, frame.pixels.data() + size_t(y) * size_t(d.Width), d.Width) ==
            GIF_ERROR)
            gifUnreadable(gif->Error);
    // Any index outside the table is refused, so the copy never points past its colours.
    for (const GifByteType p : frame.pixels)
        if (p >= colours->ColorCount)
            throw Error(QStringLiteral("GIF resminde renk tablosunda olmayan bir renk var"));
    return frame;
}

// Reads an extension whole; a graphic control block is returned for the frame that follows.
std::optional<GraphicsControlBlock> readExtension(GifFileType* gif) {
    // DGifGetExtension gives the first sub-block with its length in block[0]. A graphic control
    // block needs at least 4 data bytes, and anything else is read and dropped.
    int code = 0;
    GifByteType* block = nullptr;
    if (DGifGetExtension(gif, &code, &block) == GIF_ERROR)
        gifUnreadable(gif->Error);
    std::optional<GraphicsControlBlock> control;
    if (code == GRAPHICS_EXT_FUNC_CODE && block && block[0] >= 4) {
        GraphicsControlBlock gcb{};
        if (DGifExtensionToGCB(block[0], block + 1, &gcb) == GIF_OK)
            control = gcb;
    }
    // Reads the remaining sub-blocks until giflib returns none, which leaves the stream at the
    // next record.
    while (block)
        if (DGifGetExtensionNext(gif, &block) == GIF_ERROR)
            gifUnreadable(gif->Error);
    return control;
}

}  // namespace

// Reads every record first and writes nothing until the whole input has decoded, so a bad frame
// anywhere stops the copy.
QByteArray gifCopy(const QByteArray& bytes, const PictureLimits& limits) {
    GifSource source{&bytes};
    int error = 0;
    std::unique_ptr<GifFileType, GifCloser> in(DGifOpen(&source, readFromByteArray, &error));
    if (!in)
        gifUnreadable(error);
    // The screen size is checked before any frame is read.
    checkSize("GIF", in->SWidth, in->SHeight, limits);
    std::vector<GifFrame> frames;
    // Holds a control block from its extension until the next image descriptor. It is then
    // attached to that frame and cleared, so it applies to one frame only; a later block replaces
    // an unused earlier one.
    std::optional<GraphicsControlBlock> control;
    for (bool ended = false; !ended;) {
        GifRecordType type = UNDEFINED_RECORD_TYPE;
        if (DGifGetRecordType(in.get(), &type) == GIF_ERROR)
            gifUnreadable(in->Error);
        switch (type) {
            case IMAGE_DESC_RECORD_TYPE:
                frames.push_back(readFrame(in.get(), limits));
                frames.back().control = control;
                control.reset();
                break;
            case EXTENSION_RECORD_TYPE:
                if (auto c = readExtension(in.get()))
                    control = c;
                break;
            case TERMINATE_RECORD_TYPE:
                ended = true;
                break;
            default:
                // Any other record type is treated as unreadable.
                gifUnreadable(D_GIF_ERR_WRONG_RECORD);
        }
    }
    if (frames.empty())
        throw Error(QStringLiteral("GIF resminde hiç kare yok"));

    QByteArray out;
    GifFileType* gif = EGifOpen(&out, writeToByteArray, &error);
    if (!gif)
        gifUnreadable(error);
    // Reads the error code before closing the writer, because closing frees gif; then it throws.
    auto fail = [&] {
        const int code = gif->Error;
        EGifCloseFile(gif, &error);
        throw Error(
            QStringLiteral("GIF yazılamadı: %1").arg(QString::fromLatin1(GifErrorString(code))));
    };
    // Asks for the GIF89 header, under which the extension blocks written below are allowed.
    EGifSetGifVersion(gif, true);
    // The screen's size, colour resolution, background index and global table are copied from the
    // input.
    if (EGifPutScreenDesc(gif, in->SWidth, in->SHeight, in->SColorResolution, in->SBackGroundColor,
                          in->SColorMap) == GIF_ERROR)
        fail();
    // The loop extension is written only when the picture has more than one frame.
    if (frames.size() > 1 && !putGifLoop(gif))
        fail();
    for (GifFrame& f : frames) {
        // Each stored control block is encoded back into the 4-byte extension that goes just
        // before its frame.
        if (f.control) {
            GifByteType extension[4];
            EGifGCBToExtension(&*f.control, extension);
            if (EGifPutExtension(gif, GRAPHICS_EXT_FUNC_CODE, 4, extension) == GIF_ERROR)
                fail();
        }
        const GifImageDesc& d = f.place;
        // Interlace is false because readFrame stored the rows in natural order; the frame's local
        // colour table, if any, is passed back.
        if (EGifPutImageDesc(gif, d.Left, d.Top, d.Width, d.Height, false, d.ColorMap) == GIF_ERROR)
            fail();
        for (int y = 0; y < d.Height; ++y)
            if (EGifPutLine(gif, f.pixels.data() + size_t(y) * size_t(d.Width), d.Width) ==
                GIF_ERROR)
                fail();
    }
    // Closing flushes the rest of the output into `out`, and it frees the writer even when it
    // fails.
    if (EGifCloseFile(gif, &error) == GIF_ERROR)
        throw Error(
            QStringLiteral("GIF yazılamadı: %1").arg(QString::fromLatin1(GifErrorString(error))));
    return out;
}

// Reads the Windows bitmap headers at their fixed little-endian offsets: pixel offset at 10,
// header size at 14, width at 18, height at 22, bit count at 28, compression at 30 and colours
// used at 46.
QByteArray bmpCopy(const QByteArray& bytes, const PictureLimits& limits) {
    auto u16 = [&](qsizetype at) { return qFromLittleEndian<quint16>(bytes.constData() + at); };
    auto u32 = [&](qsizetype at) { return qFromLittleEndian<quint32>(bytes.constData() + at); };
    // 54 bytes is the 14-byte file header plus the 40-byte info header. Smaller info headers are
    // refused.
    if (bytes.size() < 54 || !bytes.startsWith("BM") || u32(14) < 40)
        throw Error(QStringLiteral("BMP resmi çözülemedi: başlığı eksik"));
    const qint32 width = qint32(u32(18)), rawHeight = qint32(u32(22));
    const int bits = u16(28);
    const quint32 compression = u32(30);
    // std::abs of the smallest qint32 would overflow, so that height is refused first.
    if (rawHeight == std::numeric_limits<qint32>::min())
        throw Error(QStringLiteral("BMP resminin boyutu geçersiz"));
    const int height = std::abs(rawHeight);
    checkSize("BMP", width, height, limits);
    // Compression 0 is plain pixels. Compression 3, bit fields, is accepted only at 32 bits.
    if (!(bits == 8 || bits == 24 || bits == 32) ||
        !(compression == 0 || (compression == 3 && bits == 32)))
        throw Error(QStringLiteral("BMP resmi sıkıştırılmamış 8, 24 ya da 32 bitlik olmalı"));
    // Rows are padded to 4 bytes: 5 pixels at 24 bits is 120 bits, (120 + 31) / 32 = 4 words, so
    // 16 bytes.
    const qsizetype stride = ((qsizetype(width) * bits + 31) / 32) * 4;
    const qsizetype offset = u32(10);
    // 32-bit pixels with bit fields must be in the plain blue, green, red order; the masks stand
    // right after the 40 bytes of the first header.
    if (compression == 3 &&
        (offset < 66 || u32(54) != 0x00FF0000 || u32(58) != 0x0000FF00 || u32(62) != 0x000000FF))
        throw Error(QStringLiteral("BMP resminin renk maskeleri desteklenmiyor"));
    // Every row must lie inside the bytes: at offset 54 with a stride of 16 and 3 rows, 102 bytes
    // are needed.
    if (offset < 54 || offset + stride * height > bytes.size())
        throw Error(QStringLiteral("BMP resminin verisi eksik"));
    std::vector<Rgb> palette;
    if (bits == 8) {
        // A count of 0 means 256 colours. The table starts right after the info header, 4 bytes
        // per entry in blue, green, red order, and must end before the pixels.
        const quint32 used = u32(46);
        const qsizetype colours = used == 0 ? 256 : qsizetype(used);
        const qsizetype at = 14 + qsizetype(u32(14));
        if (colours > 256 || at + colours * 4 > offset)
            throw Error(QStringLiteral("BMP resminin renk tablosu eksik"));
        for (qsizetype i = 0; i < colours; ++i) {
            const auto* c = reinterpret_cast<const uchar*>(bytes.constData() + at + i * 4);
            palette.push_back({c[2], c[1], c[0]});
        }
    }
    Raster raster(width, height);
    for (int row = 0; row < height; ++row) {
        // Bottom-up unless the height is negative.
        const int y = rawHeight > 0 ? height - 1 - row : row;
        const auto* p = reinterpret_cast<const uchar*>(bytes.constData() + offset + row * stride);
        for (int x = 0; x < width; ++x) {
            if (bits == 8) {
                if (p[x] >= palette.size())
                    throw Error(
                        QStringLiteral("BMP resminde renk tablosunda olmayan bir renk var"));
                raster.set(x, y, palette[p[x]]);
            } else {
                // A 24-bit pixel takes 3 bytes and a 32-bit one takes 4 with its last byte
                // ignored; both are stored blue, green, red.
                const uchar* c = p + x * (bits / 8);
                raster.set(x, y, {c[2], c[1], c[0]});
            }
        }
    }
    return encodeBmp(raster);
}

}  // namespace zerda::appserver
