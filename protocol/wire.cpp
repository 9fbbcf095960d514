/*
 * Builds the HTTP paths and JSON bodies of the DataSnap REST calls, and parses incoming requests
 * and error replies. Each writer's constructor opens an object holding one array, and values go
 * into that array. A finishing call closes both and returns the text, so it comes once, after all
 * values. Malformed requests raise ProtocolError, while error replies fall back to the raw body.
 */
#include "protocol/wire.h"

#include <rapidjson/error/en.h>
#include <rapidjson/reader.h>
#include <QHash>
#include <QJsonDocument>
#include <QJsonObject>
#include <cmath>
#include <cstring>
#include <functional>
#include <limits>

#include "protocol/errors.h"

namespace zerda {

QByteArray methodPath(const QString& datasnapContext, const QString& method) {
    QString context = datasnapContext;
    // Contexts "ds" and "ds/" give the same path, /ds/rest/<server class>/%22<method>%22/, where
    // %22 quotes the method name.
    if (!context.endsWith(QLatin1Char('/')))
        context += QLatin1Char('/');
    return QByteArray("/") + context.toUtf8() + "rest/" + kServerClass + "/%22" + method.toUtf8() +
           "%22/";
}

QByteArray livenessPath(const QString& datasnapContext) {
    QString context = datasnapContext;
    if (!context.endsWith(QLatin1Char('/')))
        context += QLatin1Char('/');
    return QByteArray("/") + context.toUtf8() + "rest/DSAdmin/GetPlatformName/";
}

RequestWriter::RequestWriter() {
    m_out.beginObject();
    m_out.key("_parameters");
    m_out.beginArray();
}

QByteArray RequestWriter::finish() {
    m_out.endArray();
    m_out.endObject();
    return m_out.text();
}

ReplyWriter::ReplyWriter() {
    m_out.beginObject();
    m_out.key("result");
    m_out.beginArray();
}

void writeStream(JsonWriter& out, const QByteArray& bytes) {
    out.beginArray();
    // Bytes go out as 0 to 255 whatever the signedness of char, so 0xFF is written as 255, not -1.
    for (char c : bytes)
        out.integer(static_cast<unsigned char>(c));
    out.endArray();
}

void ReplyWriter::stream(const QByteArray& bytes) {
    writeStream(m_out, bytes);
}

QByteArray ReplyWriter::finishBytes() {
    m_out.endArray();
    m_out.endObject();
    return m_out.text();
}

// Each writer ends with either this or finishBytes, since each one closes the array and the
// object.
std::string ReplyWriter::finish() {
    m_out.endArray();
    m_out.endObject();
    return m_out.toStdString();
}

std::string errorReplyBody(const QString& message) {
    JsonWriter out;
    out.beginObject();
    out.key("error");
    out.string(message);
    out.endObject();
    return out.toStdString();
}

QJsonArray parseRequestParameters(const QByteArray& body) {
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(body, &error);
    if (error.error != QJsonParseError::NoError)
        throw ProtocolError(QStringLiteral("İstek JSON olarak okunamadı: %1 (konum %2)")
                                .arg(error.errorString())
                                .arg(error.offset));
    if (!document.isObject())
        throw ProtocolError(QStringLiteral("İstek bir JSON nesnesi olmalı"));
    const QJsonValue parameters = document.object().value(QStringLiteral("_parameters"));
    // A body without _parameters reads as a call with no parameters.
    if (parameters.isUndefined())
        return {};
    if (!parameters.isArray())
        throw ProtocolError(QStringLiteral("İsteğin \"_parameters\" üyesi bir dizi olmalı"));
    return parameters.toArray();
}

QString decodeErrorReply(const QByteArray& body) {
    // An unparsable or non-object body yields an empty object, so the lookup is undefined and the
    // trimmed text is returned.
    const QJsonDocument document = QJsonDocument::fromJson(body);
    const QJsonValue error = document.object().value(QStringLiteral("error"));
    if (error.isString())
        return error.toString();
    return QString::fromUtf8(body).trimmed();
}

}  // namespace zerda
