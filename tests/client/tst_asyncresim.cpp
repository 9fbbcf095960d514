/*
 * Tests the asynchronous picture control: choosing a decoder by the reply's content type, making
 * one request per address, showing nothing for a type it does not know, and dropping a download
 * when the control is destroyed. A local PictureHost serves a fixed content type and body and
 * counts requests and disconnections, so each test can check what actually happened on the wire.
 * Pictures are made in memory by encoded(), so every decoded result can be checked against one
 * known size.
 */
#include <QBuffer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QtTest>

#include "catalogue/asyncresim.h"

using namespace zerda;

namespace {

// Saves a 40 by 20 dark blue image into memory in the given Qt image format, such as "PNG" or
// "JPEG"; the tests compare decoded sizes with QSize(40, 20).
QByteArray encoded(const char* format) {
    QImage picture(40, 20, QImage::Format_RGB32);
    picture.fill(Qt::darkBlue);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    picture.save(&buffer, format);
    return bytes;
}

// A web host of the test's own: answers every request with the content type and body given, or
// sends the headers and then only a trickle of a large body.
class PictureHost : public QTcpServer {
public:
    QByteArray contentType = "image/png";
    QByteArray body;
    bool trickle = false;
    int requests = 0;
    int disconnected = 0;

    PictureHost() {
        // Listens on a loopback port the system picks; url() reads that port back with
        // serverPort().
        listen(QHostAddress::LocalHost);
        connect(this, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket* s = nextPendingConnection()) {
                // Counts each closed client socket; closingAbortsTheDownload waits for this count
                // to reach 1 as proof that the download was dropped.
                connect(s, &QTcpSocket::disconnected, this, [this, s] {
                    ++disconnected;
                    s->deleteLater();
                });
                // readyRead can fire more than once per request, so answer() waits for the blank
                // line that ends the headers.
                connect(s, &QTcpSocket::readyRead, this, [this, s] { answer(s); });
            }
        });
    }
    QString url() const {
        return QStringLiteral("http://127.0.0.1:%1/resimgoster.ashx?id=5").arg(serverPort());
    }

private:
    void answer(QTcpSocket* s) {
        // Replies only once the headers are complete; a partial read returns without answering.
        if (!s->readAll().contains("\r\n\r\n"))
            return;
        ++requests;
        // In trickle mode the announced length is 50,000,000 bytes, far more than is ever sent, so
        // the client stays mid-download.
        const qint64 length = trickle ? 50'000'000 : body.size();
        s->write("HTTP/1.1 200 OK\r\nContent-Type: " + contentType +
                 "\r\nContent-Length: " + QByteArray::number(length) + "\r\n\r\n");
        if (!trickle) {
            s->write(body);
            return;
        }
        // The timer is a child of the socket, so it is deleted with it; every 20 ms it writes 4096
        // bytes (about 200 KB a second), never reaching the announced length.
        auto* timer = new QTimer(s);
        connect(timer, &QTimer::timeout, s, [s] { s->write(QByteArray(4096, 'x')); });
        timer->start(20);
    }
};

}  // namespace

class TestAsyncResim : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void decoderByContentType_data() {
        QTest::addColumn<QString>("contentType");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<bool>("shown");
        QTest::newRow("png") << "image/png" << encoded("PNG") << true;
        // The content type, not the bytes, picks the decoder: PNG bytes labelled gif, a type with
        // a parameter, and a page type all give no picture.
        QTest::newRow("png sent as gif") << "image/gif" << encoded("PNG") << false;
        QTest::newRow("jpeg in capitals") << "image/JPEG" << encoded("JPEG") << true;
        QTest::newRow("jpg") << "image/jpg" << encoded("JPEG") << true;
        QTest::newRow("bmp") << "image/bmp" << encoded("BMP") << true;
        QTest::newRow("jpeg that isn't one") << "image/jpeg" << QByteArray("<html>") << false;
        QTest::newRow("with a parameter") << "image/png; charset=x" << encoded("PNG") << false;
        QTest::newRow("a page") << "text/html" << encoded("PNG") << false;
    }
    void decoderByContentType() {
        QFETCH(QString, contentType);
        QFETCH(QByteArray, body);
        QFETCH(bool, shown);
        const QImage picture = TAsyncResim::decodePicture(contentType, body);
        QCOMPARE(!picture.isNull(), shown);
        if (shown)
            QCOMPARE(picture.size(), QSize(40, 20));
    }

    void downloadsOncePerAddress() {
        PictureHost host;
        host.body = encoded("PNG");
        TAsyncResim control;
        QSignalSpy loaded(&control, &TAsyncResim::loaded);
        // Setting the same address twice must start only one request.
        control.setUrl(host.url());
        control.setUrl(host.url());
        QVERIFY(loaded.wait(10000));
        QCOMPARE(loaded.first().at(0).toBool(), true);
        QCOMPARE(control.picture().size(), QSize(40, 20));
        // Gives a second request or a second loaded signal, if either came, 100 ms to be counted.
        QTest::qWait(100);
        QCOMPARE(host.requests, 1);
        QCOMPARE(loaded.size(), 1);
    }

    void unknownTypeShowsNothing() {
        PictureHost host;
        host.contentType = "image/gif";
        host.body = encoded("PNG");
        TAsyncResim control;
        QSignalSpy loaded(&control, &TAsyncResim::loaded);
        control.setUrl(host.url());
        QVERIFY(loaded.wait(10000));
        // loaded still fires for a type the control does not decode, carrying false.
        QCOMPARE(loaded.first().at(0).toBool(), false);
        QVERIFY(control.picture().isNull());
    }

    void closingAbortsTheDownload() {
        PictureHost host;
        host.trickle = true;
        auto control = std::make_unique<TAsyncResim>();
        control->setUrl(host.url());
        // Waits for the request to arrive, then 100 ms more so the trickle has begun before
        // downloading() is checked.
        QTRY_COMPARE_WITH_TIMEOUT(host.requests, 1, 10000);
        QTest::qWait(100);
        QVERIFY(control->downloading());
        control.reset();  // the dialog closes
        // Destroying the control must close its socket, which the host sees as one disconnection.
        QTRY_COMPARE_WITH_TIMEOUT(host.disconnected, 1, 10000);
    }
};

QTEST_MAIN(TestAsyncResim)
#include "tst_asyncresim.moc"
