#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QSignalSpy>
#include <QSslCertificate>
#include <QtTest>

#include "catalogue/asyncresim.h"
#include "common/settings.h"
#include "common/trust.h"
#include "support/appserverprocess.h"
#include "support/certificates.h"
#include "support/databasecheck.h"

using namespace zerda;

// The program's requests besides its calls, pictures and pages of the web host, trust what its
// settings say: the configured CA file instead of the system's certificates.
class TestTrust : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() {
        // Two certificates for the same address: the server presents the first, and the second is
        // a CA that must not vouch for it.
        QVERIFY(makeCertificate(m_dir, QStringLiteral("server"), QStringLiteral("IP:127.0.0.1")));
        QVERIFY(makeCertificate(m_dir, QStringLiteral("other"), QStringLiteral("IP:127.0.0.1")));
        QVERIFY(m_server.ready());
        QVERIFY(m_server.start(0, tlsOptions(m_dir, QStringLiteral("server"))));
        // The smallest stock number with a picture, so the request asks for an image that exists.
        m_picture = DatabaseCheck(m_server.databasePath())
                        .value(QStringLiteral("SELECT MIN(stokno) FROM stok_resimleri"))
                        .toInt();
        QVERIFY(m_picture > 0);
    }

    // Back to no CA file after each row, so the next row starts from the default.
    void cleanup() { Settings::override(Setting::CaFile, QString()); }

    void requestsFollowTheConfiguredTrust_data() {
        QTest::addColumn<QString>("caFile");
        QTest::addColumn<bool>("trusted");
        QTest::newRow("the server's certificate") << "server" << true;
        QTest::newRow("another certificate") << "other" << false;
        // An empty name sets no file, leaving the system's certificates, and those do not include
        // the one made here.
        QTest::newRow("the system's certificates") << "" << false;
    }
    void requestsFollowTheConfiguredTrust() {
        QFETCH(QString, caFile);
        QFETCH(bool, trusted);
        Settings::override(Setting::CaFile, caFile.isEmpty()
                                                ? QString()
                                                : m_dir.filePath(caFile + QStringLiteral(".pem")));
        const QString base = QStringLiteral("https://127.0.0.1:%1/").arg(m_server.port());
        const QList<QSslCertificate> chain =
            QSslCertificate::fromPath(m_dir.filePath(QStringLiteral("server.pem")));
        QCOMPARE(trustedByProgram(chain, QStringLiteral("127.0.0.1")), trusted);
        QVERIFY(!trustedByProgram(chain, QStringLiteral("b2b.example")));

        TAsyncResim picture;
        QSignalSpy loaded(&picture, &TAsyncResim::loaded);
        picture.setUrl(base + QStringLiteral("resimgoster.ashx?id=%1").arg(m_picture));
        QVERIFY(loaded.wait(10000));
        // The first argument of loaded tells whether the picture came.
        QCOMPARE(loaded.first().first().toBool(), trusted);

        // The web host's pages come over HTTPS from the same server.
        applyConfiguredTrust();
        QNetworkAccessManager network;
        QNetworkReply* page = network.get(QNetworkRequest(QUrl(base)));
        QSignalSpy finished(page, &QNetworkReply::finished);
        QVERIFY(finished.wait(10000));
        QCOMPARE(page->error() == QNetworkReply::NoError, trusted);
        if (trusted)
            QVERIFY(page->readAll().contains("Zerda Otomotiv"));
        // The reply is not parented to anything here, so it is deleted once read.
        delete page;
    }

private:
    QTemporaryDir m_dir;
    AppServerProcess m_server{50};
    int m_picture = 0;
};

QTEST_MAIN(TestTrust)
#include "tst_trust.moc"
