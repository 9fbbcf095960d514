#pragma once

#include <QObject>
#include <functional>

#include "protocol/records.h"
#include "server/connection.h"

namespace zerda {

class Banners;

// The loads the main window starts with, one after another over one connection of their own on a
// worker, each shown as it comes: the scrolling text, the three banners, the advert count and the
// tab counters. A server out of reach is told once and ends the loads; a load the server refuses
// is told (the banners and the advert count quietly leave things as they are) and the next one
// still runs.
class StartupSequence : public QObject {
    Q_OBJECT
public:
    enum class Counter { Basket, NewItems, Campaign, News, Balances };
    struct Parts {
        const Connection* bagc = nullptr;
        TSonucBilgisi sbilgi;
        Banners* banners = nullptr;
        // The counters' captions: basket, new items, campaign, announcements, balances.
        std::function<void(Counter tab, const QString& caption)> setCaption;
        std::function<void(int count)> setAdvertCount;
    };

    // One load's outcome, handed from the worker to the window as it comes.
    struct News;

    StartupSequence(Parts parts, QObject* parent);
    // Runs the loads once; finished follows the last one.
    void start();

Q_SIGNALS:
    void finished();

private:
    void show(const News& news);

    Parts m_parts;
};

}  // namespace zerda
