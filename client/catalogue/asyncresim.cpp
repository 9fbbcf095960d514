/*
 * A transparent widget that downloads one picture over HTTP, using a QNetworkAccessManager it
 * owns, and paints it scaled and centred inside itself. setUrl cancels any earlier reply and
 * starts a new GET; the reply's finished signal leads to Geldi, which takes the reply out of
 * m_reply, decodes the body by its content type, keeps the image, repaints and emits loaded.
 * m_reply is a QPointer, so it reads as null once the reply object is deleted, and downloading()
 * follows it.
 */
#include "catalogue/asyncresim.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPainter>

#include "common/trust.h"

namespace zerda {

TAsyncResim::TAsyncResim(QWidget* parent)
    : QWidget(parent), FHTTPClient(new QNetworkAccessManager(this)) {
    // Until a picture is set, paintEvent draws nothing and these attributes let the widgets
    // underneath show through.
    setAttribute(Qt::WA_TranslucentBackground);
    setAttribute(Qt::WA_NoSystemBackground);
    setAutoFillBackground(false);
}

TAsyncResim::~TAsyncResim() {
    iptal = true;
    if (m_reply) {
        // Disconnecting first keeps the abort's finished signal from reaching Geldi while the
        // widget is being destroyed.
        m_reply->disconnect(this);
        m_reply->abort();
    }
}

void TAsyncResim::setUrl(const QString& url) {
    // Setting the same address again neither downloads it again nor clears the picture.
    if (url == FUrl)
        return;
    FUrl = url;
    if (m_reply) {
        // Disconnected before the abort so that the old reply's finished signal cannot emit
        // loaded(false) for an address that is no longer wanted.
        m_reply->disconnect(this);
        m_reply->abort();
        m_reply->deleteLater();
    }
    // An empty address only cancels; the picture shown before stays, since m_picture is not reset.
    if (url.isEmpty())
        return;
    applyConfiguredTrust();
    QNetworkRequest request{QUrl(url)};
    // The transfer is abandoned once 30 s pass with no data moving.
    request.setTransferTimeout(kZamanAsimiMs);
    m_reply = FHTTPClient->get(request);
    connect(m_reply, &QNetworkReply::readyRead, this, [this] {
        if (iptal && m_reply)
            m_reply->abort();
    });
    connect(m_reply, &QNetworkReply::finished, this, &TAsyncResim::Geldi);
}

void TAsyncResim::Geldi() {
    QNetworkReply* reply = m_reply;
    // m_reply is cleared before anything else, so downloading() is already false when loaded is
    // emitted.
    m_reply = nullptr;
    if (!reply)
        return;
    // deleteLater leaves the reply readable until control returns to the event loop.
    reply->deleteLater();
    const QByteArray content = reply->readAll();
    // The status is not looked at: an answer with a picture type and a body is shown.
    if (content.isEmpty()) {
        Q_EMIT loaded(false);
        return;
    }
    const QImage picture =
        decodePicture(reply->header(QNetworkRequest::ContentTypeHeader).toString(), content);
    // A body that fails to decode leaves the earlier picture in place and emits loaded(false).
    if (!picture.isNull()) {
        m_picture = picture;
        update();
    }
    Q_EMIT loaded(!picture.isNull());
}

QImage TAsyncResim::decodePicture(const QString& contentType, const QByteArray& content) {
    // The first six characters are dropped and the rest is compared in lower case, so "image/PNG"
    // gives "png".
    const QString kind = contentType.mid(6).toLower();
    const char* format = nullptr;
    if (kind == QLatin1String("jpeg") || kind == QLatin1String("jpg"))
        format = "JPEG";
    else if (kind == QLatin1String("bmp"))
        format = "BMP";
    else if (kind == QLatin1String("png"))
        format = "PNG";
    if (!format)
        return {};
    QImage picture;
    if (!picture.loadFromData(content, format))
        return {};
    return picture;
}

void TAsyncResim::paintEvent(QPaintEvent*) {
    if (m_picture.isNull())
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    QSize size = m_picture.size();
    // The picture is scaled up or down to fit while keeping its proportions: 400×300 in a 200×200
    // widget becomes 200×150, centred with 25 px above and below.
    size.scale(this->size(), Qt::KeepAspectRatio);
    QRect target(QPoint(), size);
    target.moveCenter(rect().center());
    painter.drawImage(target, m_picture);
}

}  // namespace zerda
