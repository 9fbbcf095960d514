/*
 * Administrator commands that check their arguments, read any picture file, open the database
 * named on the command line, call the promotions store and print a Turkish confirmation. Each
 * returns 0, and a failure leaves by UsageError or Error. Announcements and adverts share one
 * adder and one remover, chosen by ScreenKind; setting and clearing a banner share storeBanner,
 * where clearing stores an empty picture. Arguments and files are checked before the Database is
 * opened, so a bad call never touches it.
 */
#include "appserver/promotioncommands.h"

#include <QFile>

#include "appserver/database.h"
#include "appserver/promotions.h"

namespace zerda::appserver {

namespace {

// Reads at most 16 << 20 = 16,777,216 bytes; a longer file is cut at that size, and an empty file
// gives an empty array.
QByteArray readPicture(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw Error(QStringLiteral("%1 okunamadı: %2").arg(path, file.errorString()));
    // Larger than any picture taken; the check that follows names the limit.
    return file.read(16 << 20);
}

int addScreenCommand(const CommandLine& line, ScreenKind kind) {
    // Takes no positional arguments. --title and --picture are both required, while --action may
    // be left out.
    expectPositional(line, 0);
    if (!line.options.contains(QStringLiteral("--title")) ||
        !line.options.contains(QStringLiteral("--picture")))
        throw UsageError(QStringLiteral("--title ve --picture gerekli"));
    const QByteArray picture = readPicture(line.options.value(QStringLiteral("--picture")));
    Database database(line.database);
    const int id = addScreen(database, kind, line.options.value(QStringLiteral("--title")),
                             line.options.value(QStringLiteral("--action")), picture);
    // The first arg fills %1 with the kind's word and the second fills %2 with the new number.
    out() << QStringLiteral("%1 %2 numarasıyla eklendi\n")
                 .arg(kind == ScreenKind::Announcement ? QStringLiteral("Duyuru")
                                                       : QStringLiteral("Reklam"))
                 .arg(id);
    return 0;
}

int removeScreenCommand(const CommandLine& line, ScreenKind kind) {
    // Exactly one positional argument, the screen's number.
    expectPositional(line, 1);
    const int id = line.positionalNumber(0, QStringLiteral("Numara bir sayı olmalı"));
    Database database(line.database);
    removeScreen(database, kind, id);
    out() << QStringLiteral("%1 silindi\n").arg(id);
    return 0;
}

int storeBanner(const CommandLine& line, bool clear) {
    // Clearing takes only the banner's name; setting takes the name and then the file.
    expectPositional(line, clear ? 1 : 2);
    // The name is resolved before the file is read, so an unknown banner fails first.
    const Banner banner = bannerNamed(line.positional.at(0));
    const QByteArray picture = clear ? QByteArray() : readPicture(line.positional.at(1));
    // An empty file is refused here, so an empty picture reaches setBanner only through
    // clear-banner.
    if (!clear && picture.isEmpty())
        throw Error(QStringLiteral("%1 boş; bannerı kaldırmak için clear-banner kullanın")
                        .arg(line.positional.at(1)));
    Database database(line.database);
    setBanner(database, banner, picture);
    out() << (clear ? QStringLiteral("Banner kaldırıldı\n")
                    : QStringLiteral("Banner kaydedildi: %1 bayt\n").arg(picture.size()));
    return 0;
}

}  // namespace

int setScrollingTextCommand(const CommandLine& line) {
    expectPositional(line, 1);
    Database database(line.database);
    setScrollingText(database, line.positional.at(0));
    out() << QStringLiteral("Kayan yazı kaydedildi\n");
    return 0;
}

int addAnnouncement(const CommandLine& line) {
    return addScreenCommand(line, ScreenKind::Announcement);
}

int addAdvert(const CommandLine& line) {
    return addScreenCommand(line, ScreenKind::Advert);
}

int removeAnnouncement(const CommandLine& line) {
    return removeScreenCommand(line, ScreenKind::Announcement);
}

int removeAdvert(const CommandLine& line) {
    return removeScreenCommand(line, ScreenKind::Advert);
}

int setBannerCommand(const CommandLine& line) {
    return storeBanner(line, false);
}

int clearBannerCommand(const CommandLine& line) {
    return storeBanner(line, true);
}

}  // namespace zerda::appserver
