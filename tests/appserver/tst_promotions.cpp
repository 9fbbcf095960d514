/*
 * Starts a demo dealer server, reads what it publishes through the client proxy (scrolling text,
 * opening screens, adverts and three banners) and compares that with the database, then drives the
 * administrator commands that publish content from files. Helpers open a fresh signed-in
 * connection per call, write picture bytes into a temporary directory for the commands to read by
 * path, and fetch a banner stream checked against its announced size. Static encoders build JPEG,
 * GIF and BMP pictures from solid rasters. QtTest runs the slots in declaration order, and
 * publishedContent expects the demo's original five screens, so it must stay before
 * publishingReachesThePrograms, which removes announcement 1 and changes two banners.
 */
#include <QtTest>

#include "appserver/pictures.h"
#include "server/proxim.h"
#include "support/demosession.h"

using namespace zerda;

// What the distributor publishes, as the programs read it, and the administrator's commands that
// publish it from files.
class TestPromotions : public QObject {
    Q_OBJECT
    DemoDealer m_demo;
    // Holds the picture files handed to the commands by path; it is removed with the test object.
    QTemporaryDir m_files;

    // Every call builds its own connection, signed in with the demo session and already opened, so
    // a failure to open throws here rather than in the caller's proxy call.
    std::unique_ptr<Connection> connection() {
        auto c = std::make_unique<Connection>();
        c->setParam(QStringLiteral("HostName"), QStringLiteral("127.0.0.1"));
        c->setParam(QStringLiteral("Port"), QString::number(m_demo.server->port()));
        signIn(*c, m_demo.session);
        c->Open();
        return c;
    }

    // QFile's WriteOnly truncates, so writing the same name again replaces the old bytes. A file
    // that cannot be opened is not reported: the path is returned anyway and the command that
    // reads it is what fails.
    QString file(const QString& name, const QByteArray& bytes) {
        const QString path = m_files.filePath(name);
        QFile f(path);
        if (f.open(QIODevice::WriteOnly))
            f.write(bytes);
        return path;
    }

    // Picks BannerResimVer for 1, BannerResimVer2 for 2 and BannerResimVer3 for anything else. The
    // size starts at -1, so a stream whose size was never announced cannot match its byte count
    // and comes back as the marker text. For example, a cleared banner gives 0 bytes with size 0
    // and returns an empty array.
    QByteArray banner(int which) {
        auto c = connection();
        TServerMethods1Client proxy(*c);
        qint64 size = -1;
        std::unique_ptr<QIODevice> stream = which == 1   ? proxy.BannerResimVer(size)
                                            : which == 2 ? proxy.BannerResimVer2(size)
                                                         : proxy.BannerResimVer3(size);
        // Rewinds first so readAll returns the whole stream whatever position the proxy left it
        // at.
        stream->seek(0);
        const QByteArray bytes = stream->readAll();
        return bytes.size() == size ? bytes : QByteArray("size differs");
    }

    // Pictures of each kind, small and whole.
    static QByteArray jpeg() {
        return appserver::encodeJpeg(appserver::Raster(600, 400, {200, 40, 40}), 90);
    }
    // Two frames of different colours; callers choose the size to fall inside or outside a banner
    // place's limit, as gif(400, 400) does for the header.
    static QByteArray gif(int width, int height) {
        return appserver::encodeGif({appserver::Raster(width, height, {0, 64, 128}),
                                     appserver::Raster(width, height, {255, 150, 0})},
                                    20);
    }
    // A bitmap, the one kind the bottom strip accepts.
    static QByteArray bmp(int width, int height) {
        return appserver::encodeBmp(appserver::Raster(width, height, {10, 120, 60}));
    }
    // A GIF of one small picture whose one frame claims to be 65,535 pixels wide and high.
    static QByteArray gifWithAHugeFrame() {
        QByteArray b = QByteArray("GIF89a") + QByteArray::fromHex(
                                                  "64003200"
                                                  "80"
                                                  "0000");
        b += QByteArray::fromHex("000000FFFFFF");  // two colours
        b += QByteArray::fromHex(
            "2C"
            "00000000"
            "FFFFFFFF"
            "00");  // the frame
        b += QByteArray::fromHex(
            "02"
            "02"
            "4401"
            "00"
            "3B");  // one pixel, the end
        return b;
    }

private Q_SLOTS:
    // A failed start here stops every test in the class, since they all need the server and the
    // directory.
    void initTestCase() {
        QVERIFY(m_demo.start(100));
        QVERIFY(m_files.isValid());
    }

    // The screens come in their order with the pictures as hexadecimal text of the stored bytes;
    // the banners as streams of their announced size; an advert past the last is refused.
    void publishedContent() {
        // The expected text is read from the ayarlar row, so the check holds for whatever
        // scrolling text the demo seeds.
        auto c = connection();
        TServerMethods1Client proxy(*c);
        QCOMPARE(
            proxy.KayanYaziGetir(),
            m_demo.db
                ->value(QStringLiteral("SELECT deger FROM ayarlar WHERE anahtar = 'kayan_yazi'"))
                .toString());
        // Checked before use because the later lines dereference it.
        const auto holder = proxy.AcilisEkranlarVer2();
        QVERIFY(holder);
        QCOMPARE(holder->Ekranlar().size(), 5);
        QStringList actions;
        // Actions are collected in the order the server sends, and the last screen has an empty
        // action.
        for (const TAcilisEkran& e : holder->Ekranlar())
            actions << e.Arama();
        QCOMPARE(actions, (QStringList{"#KAMPANYA#", "#YENİ#", "FREN BALATASI", "FİLTRE", ""}));
        const TAcilisEkran& first = holder->Ekranlar().first();
        // Resim carries the stored bytes as hexadecimal text; decoding it must give exactly the
        // stored picture.
        QCOMPARE(QByteArray::fromHex(first.Resim().toLatin1()),
                 m_demo.db->value(QStringLiteral("SELECT resim FROM duyurular WHERE sira = 1"))
                     .toByteArray());
        // FFD8FF opens every JPEG, and startsWith is case-sensitive, so the hex must also be
        // upper-case.
        QVERIFY(first.Resim().startsWith(QLatin1String("FFD8FF")));

        // With three adverts and both 3 and -1 refused, the accepted indexes run from 0 to 2;
        // index 2 is therefore the third advert.
        QCOMPARE(proxy.AcilisReklamAdet(), 3);
        QCOMPARE(proxy.AcilisREklamVer(2)->Arama(), QStringLiteral("#YENİ#"));
        QVERIFY_THROWS_EXCEPTION(Error, proxy.AcilisREklamVer(3));
        QVERIFY_THROWS_EXCEPTION(Error, proxy.AcilisREklamVer(-1));

        // Banner 2 is the top place and 3 the bottom strip, as publishingReachesThePrograms shows;
        // the first two are GIFs and the third a bitmap.
        QVERIFY(banner(1).startsWith("GIF89a"));
        QVERIFY(banner(2).startsWith("GIF89a"));
        QVERIFY(banner(3).startsWith("BM"));
    }

    // Each place takes only its kind of picture, within its size; a refused picture changes
    // nothing and the message says why.
    void picturesAreCheckedOnTheWayIn_data() {
        QTest::addColumn<QStringList>("command");  // %1 is the picture file
        QTest::addColumn<QByteArray>("picture");
        QTest::addColumn<QString>("message");
        // Announcements and adverts share one command shape, and both accept only JPEG, per the
        // rows below.
        const QStringList announcement = {"add-announcement", "--title", "T", "--picture", "%1"};
        const QStringList advert = {"add-advert", "--title", "T", "--picture", "%1"};
        // The message column is a fragment that must appear in the server's error text, which is
        // in Turkish.
        QTest::newRow("a GIF as an announcement") << announcement << gif(600, 400) << "JPEG";
        QTest::newRow("a bitmap as an advert") << advert << bmp(600, 400) << "JPEG";
        QTest::newRow("an empty file") << announcement << QByteArray() << "boş";
        // The padding alone is 1 << 20 = 1,048,576 bytes, exactly 1024 KB, so adding any non-empty
        // JPEG goes over the limit.
        QTest::newRow("an announcement too large")
            << announcement << jpeg() + QByteArray(1 << 20, 0) << "en çok 1024 KB";
        QTest::newRow("a JPEG as the header banner")
            << QStringList{"set-banner", "header", "%1"} << jpeg() << "GIF";
        // The refusal quotes the picture's own size, here 400 × 400.
        QTest::newRow("a header banner too high")
            << QStringList{"set-banner", "header", "%1"} << gif(400, 400) << "400 × 400";
        QTest::newRow("a GIF as the bottom strip")
            << QStringList{"set-banner", "bottom", "%1"} << gif(1000, 50) << "BMP";
        QTest::newRow("a bottom strip too high")
            << QStringList{"set-banner", "bottom", "%1"} << bmp(1000, 600) << "1000 × 600";
        // An unknown place is refused with the list of the places that exist.
        QTest::newRow("an unknown banner") << QStringList{"set-banner", "side", "%1"}
                                           << gif(100, 50) << "header, top ya da bottom";
        // Pictures are decoded whole, not taken by their headers.
        QTest::newRow("a GIF of its header alone")
            << QStringList{"set-banner", "header", "%1"} << gif(100, 50).left(13) << "çözülemedi";
        QTest::newRow("a GIF frame larger than its picture")
            << QStringList{"set-banner", "top", "%1"} << gifWithAHugeFrame() << "dışına taşıyor";
        // Half a JPEG keeps its valid start but breaks off in the compressed data.
        QTest::newRow("a JPEG cut short")
            << announcement << jpeg().left(jpeg().size() / 2) << "JPEG resmi";
        // 100 × 40 is 4,000 pixels, more than 500 bytes at any depth, so the cut file ends before
        // its pixels do.
        QTest::newRow("a bitmap cut short")
            << QStringList{"set-banner", "bottom", "%1"} << bmp(100, 40).left(500) << "eksik";
    }
    void picturesAreCheckedOnTheWayIn() {
        QFETCH(QStringList, command);
        QFETCH(QByteArray, picture);
        QFETCH(QString, message);
        // Every row reuses the name resim, and each write replaces the previous row's bytes.
        const QString path = file(QStringLiteral("resim"), picture);
        // Substitutes the path for the element that is the placeholder.
        command.replaceInStrings(QStringLiteral("%1"), path);
        // One string joins the announcement count, the advert count and the total banner bytes, so
        // a single comparison shows that no table changed.
        const QString before =
            m_demo.db
                ->value(QStringLiteral("SELECT (SELECT COUNT(*) FROM duyurular) "
                                       "|| '/' || (SELECT COUNT(*) FROM reklamlar) "
                                       "|| '/' || (SELECT SUM(LENGTH(resim)) "
                                       "FROM bannerlar)"))
                .toString();
        QString errors;
        // Exit code 1 marks the refusal; standard output is discarded and only the error text is
        // gathered.
        QCOMPARE(m_demo.server->command(command, nullptr, &errors), 1);
        // On failure the whole error text is printed, to show which message came instead.
        QVERIFY2(errors.contains(message), qPrintable(errors));
        QCOMPARE(m_demo.db
                     ->value(QStringLiteral("SELECT (SELECT COUNT(*) FROM duyurular) || '/' || "
                                            "(SELECT COUNT(*) FROM reklamlar) || '/' || (SELECT "
                                            "SUM(LENGTH(resim)) FROM bannerlar)"))
                     .toString(),
                 before);
    }

    // What the administrator publishes is what the programs read next: a new announcement at the
    // end, a removed one gone, a new scrolling text, and a banner taken away sent with size 0.
    void publishingReachesThePrograms() {
        QString output;
        // The file is a valid JPEG followed by HTML. It is accepted because the picture decodes
        // whole; what follows it is dealt with at 382.
        QCOMPARE(m_demo.server->command(
                     {"add-announcement", "--title", "Servis Kampanyası", "--action", "#KAMPANYA#",
                      "--picture",
                      file(QStringLiteral("d.jpg"), jpeg() + "<html><script>alert(1)</script>")},
                     &output),
                 0);
        // With no match the capture is empty and toInt gives 0, which the next check rejects.
        const int id = QRegularExpression(QStringLiteral("(\\d+) numarasıyla"))
                           .match(output)
                           .captured(1)
                           .toInt();
        QVERIFY(id > 0);
        // Removing announcement 1 makes the former second screen the first; 999 names none, so
        // that command exits 1.
        QCOMPARE(m_demo.server->command({"remove-announcement", "1"}), 0);
        QCOMPARE(m_demo.server->command({"remove-announcement", "999"}), 1);
        QCOMPARE(m_demo.server->command({"set-scrolling-text", "<i>Yeni</i> dönem"}), 0);
        QCOMPARE(m_demo.server->command({"set-banner", "top", file("t.gif", gif(900, 60))}), 0);
        QCOMPARE(m_demo.server->command({"clear-banner", "bottom"}), 0);

        auto c = connection();
        TServerMethods1Client proxy(*c);
        const auto holder = proxy.AcilisEkranlarVer2();
        // Still five screens: one was added and one removed.
        QCOMPARE(holder->Ekranlar().size(), 5);
        QCOMPARE(holder->Ekranlar().first().Arama(), QStringLiteral("#YENİ#"));
        QCOMPARE(holder->Ekranlar().last().Baslik(), QStringLiteral("Servis Kampanyası"));
        // A copy made anew from the pixels: what followed the picture is not handed out.
        const QByteArray shown = QByteArray::fromHex(holder->Ekranlar().last().Resim().toLatin1());
        // A JPEG ends with FFD9, so the trailing HTML is gone rather than merely moved.
        QVERIFY(shown.startsWith("\xFF\xD8") && shown.endsWith("\xFF\xD9"));
        QVERIFY(!shown.contains("<html"));
        QCOMPARE(proxy.KayanYaziGetir(), QStringLiteral("<i>Yeni</i> dönem"));
        // The expected bytes are a fresh gif(900, 60), so this relies on the encoder giving the
        // same bytes each call.
        QCOMPARE(banner(2), gif(900, 60));
        // A cleared banner comes with size 0, which passes banner()'s size check as an empty
        // array.
        QCOMPARE(banner(3), QByteArray());
        QVERIFY(m_demo.server->command({"promotions"}, &output) == 0 &&
                output.contains(QStringLiteral("Banner bottom: yok")));
    }
};

QTEST_GUILESS_MAIN(TestPromotions)
#include "tst_promotions.moc"
