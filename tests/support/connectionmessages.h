#pragma once

#include <QString>
#include <atomic>

#include "server/calls.h"

// Catches the connection messages the program would show (BaglantiKur's, a refused certificate)
// while it lives.
struct MessageCounter {
    MessageCounter() {
        zerda::setConnectionMessageHandler([this](const QString& text) {
            ++count;
            last = text;
        });
    }
    ~MessageCounter() { zerda::setConnectionMessageHandler({}); }
    MessageCounter(const MessageCounter&) = delete;
    MessageCounter& operator=(const MessageCounter&) = delete;
    std::atomic<int> count{0};
    QString last;
};
