#pragma once

#include <QMap>
#include <QString>
#include <map>
#include <memory>
#include <string>

#include "protocol/errors.h"

namespace httplib {
class Client;
namespace detail {
struct ci;
}
}  // namespace httplib

namespace zerda {

// The server could not be reached, or the exchange with it broke off.
class ConnectionError : public Error {
public:
    using Error::Error;
};

// The server's certificate did not verify: the connection is not made, and trying again does not
// help.
class CertificateError : public ConnectionError {
public:
    using ConnectionError::ConnectionError;
};

// The server answered a call with an error; the message is the server's, the status its HTTP
// status (401 unknown credentials, 403 refused, 429 held back, ...).
class ServerError : public Error {
public:
    explicit ServerError(const QString& message, int status = 500)
        : Error(message), m_status(status) {}
    int status() const { return m_status; }

private:
    int m_status;
};

// Why a connection to `where` was not made when its certificate did not verify.
QString certificateRefusedMessage(const QString& where);

// A write to a connection the other end has closed is an error to report, not a signal that ends
// the program; every network client of the program calls this first.
void ignoreBrokenPipes();

// A connection to the B2B application server, addressed by named parameters (HostName, Port,
// DatasnapContext, ConnectTimeout, CommunicationTimeout, ...). Open checks that the server answers
// and keeps one HTTP connection alive until Close; every method call is one exchange on it.
// DSAuthUser and DSAuthPassword, when a user is set, go with every request as HTTP Basic
// authorization (DSAuthScheme "basic"); clones carry them too. LocalAddress, when set, is the
// address the calls leave from. MaxReplyMB is the largest reply taken. Tls "1" reaches the server
// over TLS, verifying its certificate and name against the system's certificates or CaFile.
// A connection is used by one thread at a time; clones are independent of their source.
class Connection {
public:
    Connection();
    ~Connection();
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    void setParam(const QString& name, const QString& value);
    QString param(const QString& name) const;
    const QMap<QString, QString>& params() const { return m_params; }

    // Raises ConnectionError when the server can't be reached or doesn't answer the liveness call.
    // With a time left (ms), neither the connect nor the liveness call waits longer than that.
    void Open(int timeLeftMs = 0);
    void Close();
    bool Connected() const { return m_client != nullptr; }
    // A new, closed connection with the same parameters, the credentials included.
    std::unique_ptr<Connection> CloneConnection() const;
    // Sets DSAuthUser and DSAuthPassword.
    void setCredentials(const QString& user, const QString& password);

    // One call on the open connection; returns the body of a successful reply. Raises ServerError
    // for an error reply and ConnectionError when the exchange fails (the connection is closed
    // then).
    std::string Call(const QString& method, const QByteArray& body);

private:
    int timeoutParam(const QString& name) const;
    std::multimap<std::string, std::string, httplib::detail::ci> headers() const;

    QMap<QString, QString> m_params;
    std::unique_ptr<httplib::Client> m_client;
};

}  // namespace zerda
