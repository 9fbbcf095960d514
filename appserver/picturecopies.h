#pragma once

#include <QByteArray>

namespace zerda::appserver {

// The most a published picture may hold once decoded.
struct PictureLimits {
    int width = 0;
    int height = 0;
    int frames = 1;
};

// Pictures the administrator publishes are decoded whole and stored as a copy made anew from
// their pixels, so that only what the programs show is ever handed out: nothing after the
// picture's end, no comments or other blocks, no frame larger than allowed. Each raises Error
// with a message saying what is wrong when the bytes do not decode, or decode to more than the
// limits allow.
QByteArray jpegCopy(const QByteArray& bytes, const PictureLimits& limits);
// Every frame with its colour table, place, delay, transparency and disposal; looping kept.
QByteArray gifCopy(const QByteArray& bytes, const PictureLimits& limits);
// Uncompressed Windows bitmaps of 8 (with a colour table), 24 or 32 bits a pixel, written back
// as a 24-bit one.
QByteArray bmpCopy(const QByteArray& bytes, const PictureLimits& limits);

}  // namespace zerda::appserver
