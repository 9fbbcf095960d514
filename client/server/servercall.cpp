/*
 * Runs server calls through one proxy and turns each exception they raise into a Failure value, so
 * callers test a result instead of catching. exchange adds opening and closing around
 * exchangeOnOpen, and reportFailure shows the value to the user.
 */
#include "server/servercall.h"

#include "common/beklesin.h"
#include "server/calls.h"
#include "server/proxim.h"

namespace zerda {

std::optional<Failure> exchange(Connection& connection,
                                const std::function<void(TServerMethods1Client&)>& body) {
    // When opening fails, nothing was opened, so the failure returns without calling Close.
    if (std::optional<Failure> unreachable = openWithinBudget(connection))
        return unreachable;
    std::optional<Failure> failure = exchangeOnOpen(connection, body);
    // Close runs whether body succeeded or failed.
    connection.Close();
    return failure;
}

std::optional<Failure> exchangeOnOpen(Connection& connection,
                                      const std::function<void(TServerMethods1Client&)>& body) {
    std::optional<Failure> failure;
    try {
        // The proxy is built inside the try, so an exception from its own construction is mapped
        // too.
        TServerMethods1Client proxy(connection);
        body(proxy);
    } catch (const ServerError& e) {
        failure = Failure{Failure::Kind::Server, e.message(), e.status()};
    } catch (const ConnectionError& e) {
        failure = Failure{Failure::Kind::Unreachable, e.message()};
    } catch (const ProtocolError& e) {
        failure = Failure{Failure::Kind::Protocol, e.message()};
    } catch (const Error& e) {
        failure = Failure{Failure::Kind::Local, e.message()};
    } catch (const std::exception& e) {
        failure = Failure{Failure::Kind::Local, QString::fromLocal8Bit(e.what())};
    }
    return failure;
}

void reportFailure(const Failure& failure) {
    if (failure.kind == Failure::Kind::Unreachable)
        showConnectionMessage(failure.message.isEmpty() ? kBaglantiKurulamiyor : failure.message);
    else
        reportError(failure.message);
}

}  // namespace zerda
