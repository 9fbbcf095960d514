#pragma once

#include <QByteArray>
#include <QString>

namespace zerda::appserver {

// The demo's promotion pictures, drawn here: an announcement or advert card with its title and a
// line under it, the animated header and top banners, and the bottom strip of brand plates.
QByteArray promotionCard(const QString& title, const QString& line, int hue, int width, int height);
QByteArray headerBanner();
QByteArray topBanner();
QByteArray bottomStrip();

}  // namespace zerda::appserver
