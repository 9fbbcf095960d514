/*
 * Runs the startup loads on a worker and shows each outcome in the window as it arrives. start
 * clones the connection and hands runLoads to runReporting, whose hand callback carries one News
 * per load to show; finished is emitted after the last one. runLoads opens the line, then runs the
 * scrolling text, the three banners, the advert count and the counters in that fixed order. Each
 * load fills a News with its kind and either its data or its failure. show either reports the
 * failure or passes the data to Banners or to the Parts callbacks.
 */
#include "app/startup.h"

#include <optional>

#include "common/asynctask.h"
#include "common/counters.h"
#include "news/bantlar.h"
#include "server/calls.h"
#include "server/proxim.h"
#include "server/servercall.h"

namespace zerda {

// One load's outcome; only the fields of its kind are filled, and a failed load carries just its
// kind and failure.
struct StartupSequence::News {
    // Tells show which load this is; it stays ScrollingText when the line could not be opened at
    // all, so that failure is reported.
    enum class Kind {
        ScrollingText,
        HeaderBanner,
        TopBanner,
        BottomPicture,
        AdvertCount,
        Counters
    } kind = Kind::ScrollingText;
    std::optional<Failure> failure;
    QString text;
    // A banner: no picture at all, or its bytes (missing when the stream's length differed).
    bool noPicture = false;
    std::optional<QByteArray> bytes;
    int count = 0;
    QList<int> counters;  // basket, new items, campaign, announcements
    double balances = 0;
};

namespace {

using LoadKind = StartupSequence::News::Kind;

// Runs the loads on the worker, handing each outcome on as it comes.
void runLoads(Connection& connection, const TSonucBilgisi& session,
              const std::function<void(StartupSequence::News)>& hand) {
    // A line that cannot be opened yields a single News with only the failure; no load runs and
    // nothing is closed.
    if (std::optional<Failure> unreachable = openWithinBudget(connection)) {
        StartupSequence::News news;
        news.failure = unreachable;
        hand(std::move(news));
        return;
    }
    // Each load on the open connection; a failure goes with its kind, and a line that broke off is
    // opened again for the next load.
    using Call = std::function<void(TServerMethods1Client&, StartupSequence::News&)>;
    // Runs one load and hands its News on; returns whether the chain goes on, which is false only
    // when the load found the server unreachable and reopening also failed.
    auto load = [&](LoadKind kind, const Call& call) {
        StartupSequence::News news;
        news.kind = kind;
        news.failure =
            exchangeOnOpen(connection, [&](TServerMethods1Client& proxy) { call(proxy, news); });
        // A refused load, for example a failure of any kind other than Unreachable, leaves broken
        // false, so load returns true and the next load still runs.
        const bool broken = news.failure && news.failure->kind == Failure::Kind::Unreachable;
        hand(std::move(news));
        return !broken || !openWithinBudget(connection);
    };
    // The three banners differ only in which method is called; each reports the stream's size
    // through the reference argument.
    auto banner = [&](LoadKind kind,
                      std::unique_ptr<QIODevice> (TServerMethods1Client::*call)(qint64&)) {
        return load(kind, [call](TServerMethods1Client& proxy, StartupSequence::News& news) {
            qint64 size = 0;
            std::unique_ptr<QIODevice> stream = (proxy.*call)(size);
            // Size 0 means no picture; a nonzero size with a null stream leaves both noPicture
            // false and bytes empty, so show changes nothing.
            news.noPicture = size == 0;
            if (!news.noPicture && stream)
                news.bytes = ReadResultStream(*stream, size);
        });
    };
    // The && chain short-circuits: the first load that returns false stops every load after it.
    load(LoadKind::ScrollingText,
         [](TServerMethods1Client& proxy, StartupSequence::News& news) {
             news.text = proxy.KayanYaziGetir();
         }) &&
        banner(LoadKind::HeaderBanner, &TServerMethods1Client::BannerResimVer) &&
        banner(LoadKind::TopBanner, &TServerMethods1Client::BannerResimVer2) &&
        banner(LoadKind::BottomPicture, &TServerMethods1Client::BannerResimVer3) &&
        load(LoadKind::AdvertCount,
             [](TServerMethods1Client& proxy, StartupSequence::News& news) {
                 news.count = proxy.AcilisReklamAdet();
             }) &&
        load(LoadKind::Counters,
             [&session](TServerMethods1Client& proxy, StartupSequence::News& news) {
                 TableReader counters = proxy.BalonGetir(session);
                 // Each row overwrites the previous one, so the last row's values are kept; with
                 // no rows counters stays empty and show skips the captions.
                 while (counters.Next()) {
                     news.counters = {counters.GetInt32(0), counters.GetInt32(1),
                                      counters.GetInt32(2), counters.GetInt32(3)};
                     news.balances = counters.GetDouble(4);
                 }
             });
    // Reached whether the chain ran to the end or stopped early.
    connection.Close();
}

}  // namespace

StartupSequence::StartupSequence(Parts parts, QObject* parent)
    : QObject(parent), m_parts(std::move(parts)) {}

void StartupSequence::start() {
    // The worker gets a connection of its own; the work lambda holds the clone's shared pointer,
    // which keeps it alive for the whole run.
    std::shared_ptr<Connection> clone = m_parts.bagc->CloneConnection();
    runReporting<News>(
        this,
        [clone, session = m_parts.sbilgi](const std::function<void(News)>& hand) {
            runLoads(*clone, session, hand);
        },
        [this](const News& news) { show(news); }, [this] { Q_EMIT finished(); });
}

void StartupSequence::show(const News& news) {
    // The quiet test makes an Unreachable failure always reported, and a refused scrolling text or
    // counters load reported too; a refused BottomPicture, for example, gives quiet true and
    // nothing is shown.
    if (news.failure) {
        // Pictures and the advert count that did not come leave the window as it is.
        const bool quiet = news.failure->kind != Failure::Kind::Unreachable &&
                           news.kind != LoadKind::ScrollingText && news.kind != LoadKind::Counters;
        if (!quiet)
            reportFailure(*news.failure);
        return;
    }
    Banners* banners = m_parts.banners;
    switch (news.kind) {
        case LoadKind::ScrollingText:
            banners->setScrollingText(news.text);
            break;
        case LoadKind::HeaderBanner:
            if (news.bytes)
                banners->loadTopBanner(*news.bytes);
            break;
        case LoadKind::TopBanner:
            if (news.noPicture)
                banners->removeHeaderBanner();
            else if (news.bytes)
                banners->loadHeaderBanner(*news.bytes);
            break;
        // noPicture removes the picture, bytes replace it, and a load with neither leaves it as it
        // was.
        case LoadKind::BottomPicture:
            if (news.noPicture)
                banners->removeBottomPicture();
            else if (news.bytes)
                banners->loadBottomPicture(*news.bytes);
            break;
        case LoadKind::AdvertCount:
            m_parts.setAdvertCount(news.count);
            break;
        case LoadKind::Counters:
            // The size is 4 only when at least one counters row came.
            if (news.counters.size() == 4) {
                m_parts.setCaption(Counter::Basket,
                                   counterCaption(news.counters[0], QStringLiteral("Sepet")));
                m_parts.setCaption(
                    Counter::NewItems,
                    counterCaption(news.counters[1], QStringLiteral("Yeni Stoklar")));
                m_parts.setCaption(Counter::Campaign,
                                   counterCaption(news.counters[2], QStringLiteral("Kampanyalı")));
                m_parts.setCaption(Counter::News,
                                   counterCaption(news.counters[3], QStringLiteral("Duyurular")));
                // The balances are a double and go to counterCaption as one.
                m_parts.setCaption(Counter::Balances,
                                   counterCaption(news.balances, QStringLiteral("Bakiyeler")));
            }
            break;
    }
}

}  // namespace zerda
