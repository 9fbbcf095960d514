/*
 * Builds replies, routes requests and decodes form fields. Router keeps its routes in the order
 * they were added, and find returns the first route that matches, so an earlier star route hides
 * any later route under the same prefix. Both route and isQuick go through find, so a request is
 * judged quick by the same route that will answer it.
 */
#include "appserver/httpexchange.h"

#include <QUrl>
#include <algorithm>

#include "protocol/wire.h"

namespace zerda::appserver {

HttpReply HttpReply::json(int status, const QByteArray& body) {
    return {status, QByteArrayLiteral("application/json; charset=utf-8"), body, {}};
}

HttpReply HttpReply::html(int status, const QString& page) {
    return {status, QByteArrayLiteral("text/html; charset=utf-8"), page.toUtf8(), {}};
}

HttpReply HttpReply::error(int status, const QString& message) {
    return json(status, QByteArray::fromStdString(errorReplyBody(message)));
}

void Router::get(const QString& path, HttpHandler handler, Speed speed) {
    m_routes.push_back({QByteArrayLiteral("GET"), path, std::move(handler), speed});
}

void Router::post(const QString& path, HttpHandler handler, Speed speed) {
    m_routes.push_back({QByteArrayLiteral("POST"), path, std::move(handler), speed});
}

const Router::Route* Router::find(const HttpRequest& request, bool* pathKnown) const {
    // "/a/b/" is "/a/b".
    QString path = request.path;
    if (path.size() > 1 && path.endsWith(QLatin1Char('/')))
        path.chop(1);
    for (const Route& r : m_routes) {
        const bool matches =
            r.path.endsWith(QLatin1Char('*')) ? path.startsWith(r.path.chopped(1)) : path == r.path;
        if (!matches)
            continue;
        *pathKnown = true;
        // A HEAD is answered as its GET; the body is left off on the way out.
        if (r.method == request.method || (request.method == "HEAD" && r.method == "GET"))
            return &r;
    }
    return nullptr;
}

bool Router::isQuick(const HttpRequest& request) const {
    bool pathKnown = false;
    const Route* r = find(request, &pathKnown);
    // An unknown path or method is never quick, so its error reply goes to a worker.
    return r && r->speed == Speed::Quick;
}

HttpReply Router::route(const HttpRequest& request) const {
    bool pathKnown = false;
    if (const Route* r = find(request, &pathKnown))
        return r->handler(request);
    // 405 means some route has this path under another method; 404 means no route has it.
    const int status = pathKnown ? 405 : 404;
    return HttpReply::error(status, QStringLiteral("%1 %2: bu adreste bir hizmet yok (HTTP %3)")
                                        .arg(QString::fromLatin1(request.method), request.path)
                                        .arg(status));
}

bool hasControlCharacters(const QString& text) {
    return std::any_of(text.cbegin(), text.cend(), [](QChar c) {
        const char16_t u = c.unicode();
        // Only C0 controls and DEL count, minus tab, LF and CR. C1 characters (0x80–0x9F) pass.
        return (u < 0x20 && u != u'\t' && u != u'\n' && u != u'\r') || u == 0x7F;
    });
}

void addFormFields(const QByteArray& encoded, QHash<QString, QString>& fields) {
    for (const QByteArray& pair : encoded.split('&')) {
        if (pair.isEmpty())
            continue;
        const qsizetype eq = pair.indexOf('=');
        auto decoded = [](QByteArray part) {
            // '+' is turned into a blank before percent-decoding, so "%2B" still decodes to a
            // literal plus.
            return QUrl::fromPercentEncoding(part.replace('+', ' '));
        };
        // A pair without '=' gets an empty value. For example, "a&b=1" gives a="" and b="1".
        const QString name = decoded(eq < 0 ? pair : pair.left(eq));
        // The first of repeated fields counts, as a browser's form never repeats one.
        if (!fields.contains(name))
            fields.insert(name, eq < 0 ? QString() : decoded(pair.mid(eq + 1)));
    }
}

}  // namespace zerda::appserver
