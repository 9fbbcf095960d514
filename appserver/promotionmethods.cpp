// What the programs show of the distributor's promotions: the scrolling text, the announcement
// screens, the opening adverts and the three banners. The same for every user, so any user may
// read them.
#include "appserver/methods.h"
#include "appserver/promotions.h"

namespace zerda::appserver {

namespace {

// The wire carries a screen's picture as text of two hexadecimal digits a byte.
TAcilisEkran screenRecord(const Screen& screen) {
    // Every field comes straight from the Screen; only the picture changes form.
    TAcilisEkran record;
    record.setSiraNo(screen.order);
    record.setBaslik(screen.title);
    record.setArama(screen.action);
    // toHex gives lower-case digits and toUpper turns them upper-case, two per byte: the bytes FF
    // D8 become "FFD8".
    record.setResim(QString::fromLatin1(screen.picture.toHex().toUpper()));
    return record;
}

// The banner is captured by value, so each of the three registered names keeps its own Banner.
void addBannerMethod(MethodTable& table, const char* name, Banner banner) {
    table.add(name, Rule::anyUser(),
              [banner](const Arguments&, JsonWriter& reply, CallContext& context) {
                  const QByteArray picture = bannerPicture(context.database.connection(), banner);
                  // The byte count is written before the bytes themselves; a banner with no
                  // picture gives 0 and an empty stream.
                  reply.integer(picture.size());
                  writeStream(reply, picture);
              });
}

}  // namespace

void addPromotionMethods(MethodTable& table) {
    table.add("KayanYaziGetir", Rule::anyUser(),
              [](const Arguments&, JsonWriter& reply, CallContext& context) {
                  reply.string(scrollingText(context.database.connection()));
              });

    table.add(
        "AcilisEkranlarVer2", Rule::anyUser(),
        [](const Arguments&, JsonWriter& reply, CallContext& context) {
            // Only announcements go here; adverts are served one at a time by AcilisREklamVer.
            TAcilisEkranlariki holder;
            QList<TAcilisEkran> records;
            for (const Screen& s : screens(context.database.connection(), ScreenKind::Announcement))
                records.append(screenRecord(s));
            holder.setEkranlar(records);
            // The holder is always present; with no announcements it carries an empty list.
            writeRecord(reply, std::optional(holder));
        });

    addBannerMethod(table, "BannerResimVer", Banner::Header);
    addBannerMethod(table, "BannerResimVer2", Banner::Top);
    addBannerMethod(table, "BannerResimVer3", Banner::Bottom);

    // The number of adverts, for the positions AcilisREklamVer accepts.
    table.add("AcilisReklamAdet", Rule::anyUser(),
              [](const Arguments&, JsonWriter& reply, CallContext& context) {
                  reply.integer(advertCount(context.database.connection()));
              });

    table.add("AcilisREklamVer", Rule::anyUser(),
              [](const Arguments& args, JsonWriter& reply, CallContext& context) {
                  // The first argument is the advert's position; a position with no advert answers
                  // 404 with that position in the message.
                  const std::optional<Screen> advert =
                      advertAt(context.database.connection(), args.integer(0));
                  if (!advert)
                      throw CallError(404,
                                      QStringLiteral("AcilisREklamVer: %1 sırasında reklam yok")
                                          .arg(args.integer(0)));
                  writeRecord(reply, std::optional(screenRecord(*advert)));
              });
}

}  // namespace zerda::appserver
