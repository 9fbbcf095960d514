#pragma once

#include <QObject>
#include <functional>
#include <memory>
#include <optional>

#include "common/asynctask.h"
#include "protocol/result.h"
#include "server/connection.h"

namespace zerda {

class TServerMethods1Client;

// Opens the connection within the connect budget, runs body on it and closes it again. Whatever
// goes wrong comes back as the failure: the server out of reach, its own refusal, an answer that
// could not be read.
std::optional<Failure> exchange(Connection& connection,
                                const std::function<void(TServerMethods1Client&)>& body);
// The same on a connection already open, which stays open (unless the line broke off).
std::optional<Failure> exchangeOnOpen(Connection& connection,
                                      const std::function<void(TServerMethods1Client&)>& body);

template <class T>
Result<T> callOn(Connection& connection, const std::function<T(TServerMethods1Client&)>& call) {
    std::optional<T> value;
    if (std::optional<Failure> failure =
            exchange(connection, [&](TServerMethods1Client& proxy) { value = call(proxy); }))
        return std::move(*failure);
    return std::move(*value);
}

// Runs call on a worker over a fresh clone of the connection; done gets the result on context's
// thread, and never once context is gone. The window that asks never waits on the network.
template <class T>
void callServer(QObject* context, const Connection& connection,
                std::function<T(TServerMethods1Client&)> call,
                std::function<void(Result<T>)> done) {
    std::shared_ptr<Connection> clone = connection.CloneConnection();
    runThenCallback(
        context, [clone, call = std::move(call)] { return callOn<T>(*clone, call); },
        std::move(done));
}

// Tells the user why a call failed, through the program's one report: the connection message
// when the server was out of reach, else the server's (or the program's) own message.
void reportFailure(const Failure& failure);

}  // namespace zerda
