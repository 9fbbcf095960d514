#pragma once

#include "appserver/commandline.h"

// The administrator's commands for what dealers see besides the catalogue: the scrolling text,
// the announcements, the adverts and the banners. Each answers 0 and says what it did.
namespace zerda::appserver {

int setScrollingTextCommand(const CommandLine& line);
// --title, --picture (a JPEG file) and optionally --action.
int addAnnouncement(const CommandLine& line);
int addAdvert(const CommandLine& line);
int removeAnnouncement(const CommandLine& line);
int removeAdvert(const CommandLine& line);
// header|top|bottom and the picture's file.
int setBannerCommand(const CommandLine& line);
int clearBannerCommand(const CommandLine& line);

}  // namespace zerda::appserver
