#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

#include "appserver/database.h"

namespace zerda::appserver {

// What the distributor publishes to the dealers' programs: the scrolling text, the announcement
// screens, the opening adverts and the three banners. The administrator sets them from files;
// every picture is checked on the way in, so the programs never receive one they cannot show.

enum class Banner { Header = 1, Top = 2, Bottom = 3 };
enum class ScreenKind { Announcement, Advert };

struct Screen {
    int id = 0;
    int order = 0;
    QString title;
    QString action;
    QByteArray picture;
};

// The largest scrolling text, title and action accepted.
constexpr int kMostScrollingText = 2000;
constexpr int kMostTitle = 200;
constexpr int kMostAction = 100;

// Raises Error with a message naming what is wrong when the bytes are not a picture the place
// takes: a JPEG for announcements and adverts, a GIF for the header and top banners, a Windows
// bitmap for the bottom strip, each within its size in bytes and pixels.
// Otherwise the copy to store: made anew from the decoded pixels (picturecopies.h).
QByteArray checkedScreenPicture(const QByteArray& bytes);
QByteArray checkedBannerPicture(Banner banner, const QByteArray& bytes);

// "header", "top" or "bottom"; raises Error for anything else.
Banner bannerNamed(const QString& name);

QString scrollingText(QSqlDatabase db);
void setScrollingText(Database& database, const QString& text);

QList<Screen> screens(QSqlDatabase db, ScreenKind kind, bool withPictures = true);
// The advert at a position counted from 0, in the published order; nothing past the last.
std::optional<Screen> advertAt(QSqlDatabase db, int position);
int advertCount(QSqlDatabase db);
// Adds a screen after the others and gives its number.
int addScreen(Database& database, ScreenKind kind, const QString& title, const QString& action,
              const QByteArray& picture);
// Raises Error when there is no such screen.
void removeScreen(Database& database, ScreenKind kind, int id);

// A banner's picture, empty when none is published.
QByteArray bannerPicture(QSqlDatabase db, Banner banner);
// Publishes the banner; empty bytes take it away.
void setBanner(Database& database, Banner banner, const QByteArray& picture);

}  // namespace zerda::appserver
