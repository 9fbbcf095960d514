#pragma once

#include <QByteArray>
#include <QHash>
#include <QString>
#include <chrono>
#include <functional>
#include <utility>
#include <vector>

namespace zerda::appserver {

// One request as the server's handlers see it, whatever carried it.
struct HttpRequest {
    QByteArray method;                      // "GET", "POST", ...
    QString path;                           // decoded, without the query
    QHash<QString, QString> params;         // the query's and a form body's fields, decoded
    QHash<QByteArray, QByteArray> headers;  // names in lower case
    QByteArray body;
    QString remoteAddress;
    // How long the request has been held back after failed logins before this try.
    std::chrono::milliseconds waited{0};

    QString param(const char* name) const { return params.value(QLatin1String(name)); }
    QByteArray header(const char* lowerCaseName) const { return headers.value(lowerCaseName); }
};

struct HttpReply {
    int status = 200;
    QByteArray contentType;
    QByteArray body;
    std::vector<std::pair<QByteArray, QByteArray>> headers;

    static HttpReply json(int status, const QByteArray& body);
    static HttpReply html(int status, const QString& page);
    // A call's error in the wire's error form.
    static HttpReply error(int status, const QString& message);
};

using HttpHandler = std::function<HttpReply(const HttpRequest&)>;

// Sends each request to the handler of its method and path; a path ending in "*" takes every
// path that begins with what comes before the star.
class Router {
public:
    // A quick handler neither waits nor touches the database: it may run where the connections
    // are read, without being handed to a worker.
    enum class Speed { Ordinary, Quick };

    void get(const QString& path, HttpHandler handler, Speed speed = Speed::Ordinary);
    void post(const QString& path, HttpHandler handler, Speed speed = Speed::Ordinary);
    // Answers the request; an unknown path or method gets an error reply.
    HttpReply route(const HttpRequest& request) const;
    bool isQuick(const HttpRequest& request) const;

private:
    struct Route {
        QByteArray method;
        QString path;
        HttpHandler handler;
        Speed speed;
    };
    // The route of the request; `pathKnown` tells whether another method has this path.
    const Route* find(const HttpRequest& request, bool* pathKnown) const;
    std::vector<Route> m_routes;
};

// Whether the text holds a control character other than a tab or a line end (NUL among them):
// no text a caller sends may.
bool hasControlCharacters(const QString& text);

// Adds the fields of a query or an "application/x-www-form-urlencoded" body; "+" is a blank.
void addFormFields(const QByteArray& encoded, QHash<QString, QString>& fields);

}  // namespace zerda::appserver
