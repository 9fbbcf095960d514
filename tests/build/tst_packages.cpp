/*
 * Builds the Debian packages with cpack from the build directory, unpacks both into one root under
 * a temporary directory, and checks that tree and the package metadata with dpkg-deb,
 * systemd-analyze and appstreamcli. initTestCase must succeed first: every slot reads m_packages,
 * the package paths keyed by package name, and m_root, the unpacked tree. The last slot runs the
 * unpacked server with its packaged configuration on a database in the temporary directory, places
 * an order, reads its metrics and JSON log, then backs up and restores the database.
 */
#include <httplib.h>

#include <QDir>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

#include "server/connection.h"
#include "server/proxim.h"
#include "support/appserverprocess.h"
#include "support/demosession.h"

using namespace zerda;

namespace {

// code stays -1 for a timeout or a crash, so neither can pass a check for exit code 0.
struct Run {
    int code = -1;
    QString output;
};

// Runs a program to its end; its exit code and what it wrote, both streams together.
Run run(const QString& program, const QStringList& arguments, const QString& folder = {}) {
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    if (!folder.isEmpty())
        p.setWorkingDirectory(folder);
    p.start(program, arguments);
    // After five minutes the output holds only a note naming the program; QProcess kills the
    // process when p goes out of scope.
    if (!p.waitForFinished(300000))
        return {-1, QStringLiteral("zaman aşımı: ") + program};
    // A crashed process reports -1, not whatever exit code QProcess holds.
    return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1,
            QString::fromUtf8(p.readAll())};
}

}  // namespace

// The two Debian packages as CPack builds them from this build: what each holds and depends on,
// the service's unit as systemd checks it, and the installed server run with its packaged
// configuration: a login, an order, its log lines and numbers, a backup and its restore.
class TestPackages : public QObject {
    Q_OBJECT
    QTemporaryDir m_dir;
    QString m_root;
    QMap<QString, QString> m_packages;  // by name

    // Maps an absolute install path into the unpacked tree, so /usr/bin/zerda-b2b becomes m_root
    // followed by that path.
    QString installed(const QString& path) const { return m_root + path; }

private Q_SLOTS:
    void initTestCase() {
        QVERIFY(m_dir.isValid());
        const QString out = m_dir.filePath(QStringLiteral("paketler"));
        // cpack runs in the build directory and writes the packages under the temporary directory.
        const Run cpack =
            run(QStringLiteral("cpack"),
                {QStringLiteral("-G"), QStringLiteral("DEB"), QStringLiteral("-B"), out},
                QStringLiteral(ZERDA_BUILD_DIR));
        QVERIFY2(cpack.code == 0, qPrintable(cpack.output));
        // Debian names files name_version_arch.deb, so the text before the first underscore is the
        // package name used as key.
        for (const QString& deb : QDir(out).entryList({QStringLiteral("*.deb")}))
            m_packages.insert(deb.section(QLatin1Char('_'), 0, 0), QDir(out).filePath(deb));
        // Exactly these two packages must come out; QMap keeps keys sorted, which fixes the order
        // compared.
        QCOMPARE(m_packages.keys(),
                 QStringList({QStringLiteral("zerda-appserver"), QStringLiteral("zerda-b2b")}));
        m_root = m_dir.filePath(QStringLiteral("kok"));
        // Both packages are extracted into one root, so installed() finds any file whichever
        // package holds it.
        for (const QString& deb : m_packages)
            QCOMPARE(run(QStringLiteral("dpkg-deb"), {QStringLiteral("-x"), deb, m_root}).code, 0);
    }

    void packagesHoldWhatTheyPromise_data() {
        QTest::addColumn<QString>("package");
        QTest::addColumn<QStringList>("files");
        QTest::addColumn<QStringList>("depends");
        QTest::newRow("zerda-appserver")
            << QStringLiteral("zerda-appserver")
            << QStringList{QStringLiteral("/usr/bin/zerda-appserver"),
                           QStringLiteral("/usr/lib/systemd/system/zerda-appserver.service"),
                           QStringLiteral("/etc/zerda-appserver/appserver.conf"),
                           QStringLiteral("/usr/share/doc/zerda-appserver/operations.md"),
                           QStringLiteral("/usr/share/doc/zerda-appserver/examples/"
                                          "zerda-appserver.cfg")}
            << QStringList{QStringLiteral("adduser"),         QStringLiteral("libmicrohttpd12"),
                           QStringLiteral("libqt6sql6-psql"), QStringLiteral("libqt6sql6-sqlite"),
                           QStringLiteral("libpq5"),          QStringLiteral("libsodium23")};
        QTest::newRow("zerda-b2b")
            << QStringLiteral("zerda-b2b")
            << QStringList{QStringLiteral("/usr/bin/zerda-b2b"),
                           QStringLiteral("/usr/bin/zerda-workstation-id"),
                           QStringLiteral("/usr/share/applications/zerda-b2b.desktop"),
                           QStringLiteral("/usr/share/icons/hicolor/scalable/apps/zerda-b2b.svg"),
                           QStringLiteral("/usr/share/metainfo/tr.com.zerdaotomotiv.b2b."
                                          "metainfo.xml")}
            << QStringList{QStringLiteral("libqt6webenginewidgets6"),
                           QStringLiteral("libqt6keychain1"), QStringLiteral("libqt6network6")};
    }
    void packagesHoldWhatTheyPromise() {
        QFETCH(QString, package);
        QFETCH(QStringList, files);
        QFETCH(QStringList, depends);
        const QString deb = m_packages.value(package);
        for (const QString& file : files)
            QVERIFY2(QFile::exists(installed(file)), qPrintable(file));
        const Run fields =
            run(QStringLiteral("dpkg-deb"), {QStringLiteral("-f"), deb, QStringLiteral("Depends")});
        // Each dependency must stand as a whole list entry: at the start or after ', ', and
        // followed by a space as before a version, a comma or the end, so libpq5 would not match
        // libpq5-dev.
        for (const QString& d : depends)
            QVERIFY2(QRegularExpression(QStringLiteral("(^|, )%1( |,|$)").arg(d))
                         .match(fields.output.trimmed())
                         .hasMatch(),
                     qPrintable(d + QStringLiteral(" yok: ") + fields.output));
    }

    // The configuration is the administrator's: kept across upgrades, and the user is made on
    // install.
    void serverPackageKeepsItsConfiguration() {
        // dpkg-deb -e extracts only the control files, conffiles and the maintainer scripts among
        // them.
        const QString control = m_dir.filePath(QStringLiteral("kontrol"));
        QCOMPARE(run(QStringLiteral("dpkg-deb"),
                     {QStringLiteral("-e"), m_packages.value(QStringLiteral("zerda-appserver")),
                      control})
                     .code,
                 0);
        QFile conffiles(control + QStringLiteral("/conffiles"));
        QVERIFY(conffiles.open(QIODevice::ReadOnly));
        // The configuration file must be the only conffile, which is what makes dpkg keep an
        // administrator's edits on upgrade.
        QCOMPARE(conffiles.readAll().trimmed(), QByteArray("/etc/zerda-appserver/appserver.conf"));
        QFile postinst(control + QStringLiteral("/postinst"));
        QVERIFY(postinst.open(QIODevice::ReadOnly));
        const QByteArray script = postinst.readAll();
        // The post-install script must create a system user with its group and mention the state
        // directory.
        QVERIFY(script.contains("adduser --system --group"));
        QVERIFY(script.contains("/var/lib/zerda-appserver"));
    }

    // systemd takes the unit as it is, and rates its sandbox as a network service's should be.
    void serviceUnitIsSoundAndConfined() {
        const QString unit =
            installed(QStringLiteral("/usr/lib/systemd/system/"
                                     "zerda-appserver.service"));
        // The root holds what the machine would: systemd's own units, and kill for the reload.
        const QString units = installed(QStringLiteral("/usr/lib/systemd/system"));
        // Copy failures are ignored; only the verify result below decides.
        for (const QFileInfo& f :
             QDir(QStringLiteral("/lib/systemd/system"))
                 .entryInfoList({QStringLiteral("*.target"), QStringLiteral("*.service"),
                                 QStringLiteral("*.socket")},
                                QDir::Files))
            QFile::copy(f.absoluteFilePath(), units + QLatin1Char('/') + f.fileName());
        QDir().mkpath(installed(QStringLiteral("/bin")));
        QFile::copy(QStringLiteral("/bin/kill"), installed(QStringLiteral("/bin/kill")));
        const Run verify = run(QStringLiteral("systemd-analyze"),
                               {QStringLiteral("verify"), QStringLiteral("--root=") + m_root,
                                QStringLiteral("zerda-appserver.service")});
        // verify must exit 0 and print nothing that names this unit; messages about the copied
        // host units are tolerated.
        QVERIFY2(verify.code == 0 && !verify.output.contains(QStringLiteral("zerda-appserver")),
                 qPrintable(verify.output));
        // --offline=yes rates the unit file itself without asking a running systemd.
        const Run security =
            run(QStringLiteral("systemd-analyze"),
                {QStringLiteral("security"), QStringLiteral("--offline=yes"), unit});
        const QRegularExpressionMatch score =
            QRegularExpression(QStringLiteral("Overall exposure level for zerda-appserver."
                                              "service: ([0-9.]+)"))
                .match(security.output);
        QVERIFY2(score.hasMatch(), qPrintable(security.output));
        qInfo("systemd-analyze security: %s", qPrintable(score.captured(1)));
        // The exposure score must be 2.0 or lower; on failure only the last 3000 characters of the
        // report are shown.
        QVERIFY2(score.captured(1).toDouble() <= 2.0, qPrintable(security.output.right(3000)));
        QFile file(unit);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray text = file.readAll();
        // Key directives must also appear literally; CapabilityBoundingSet= is matched with its
        // newline, so only the empty setting passes, not one naming capabilities.
        for (const char* line : {"StateDirectory=zerda-appserver", "User=zerda-appserver",
                                 "ProtectSystem=strict", "ProtectHome=yes", "PrivateTmp=yes",
                                 "NoNewPrivileges=yes", "CapabilityBoundingSet=\n",
                                 "RestrictAddressFamilies=", "SystemCallFilter=@system-service"})
            QVERIFY2(text.contains(line), line);
    }

    void desktopEntryAndMetainfo() {
        QFile desktop(installed(QStringLiteral("/usr/share/applications/zerda-b2b.desktop")));
        QVERIFY(desktop.open(QIODevice::ReadOnly));
        const QByteArray entry = desktop.readAll();
        // The launcher entry must run and show the installed program by name.
        for (const char* line : {"Type=Application", "Exec=zerda-b2b", "Icon=zerda-b2b"})
            QVERIFY2(entry.contains(line), line);
        const Run valid = run(QStringLiteral("appstreamcli"),
                              {QStringLiteral("validate"), QStringLiteral("--no-net"),
                               installed(QStringLiteral(
                                   "/usr/share/metainfo/tr.com.zerdaotomotiv.b2b.metainfo.xml"))});
        QVERIFY2(valid.code == 0, qPrintable(valid.output));
    }

    // The installed server with its packaged configuration, on a database and a port of the
    // test's: it serves a dealer's login and order, logs them, counts them, and backs up and
    // restores its database.
    void installedServerServes() {
        const QString server = installed(QStringLiteral("/usr/bin/zerda-appserver"));
        const QString config = installed(QStringLiteral("/etc/zerda-appserver/appserver.conf"));
        const QString database = m_dir.filePath(QStringLiteral("b2b.db"));
        // Every command gets the packaged configuration and the test's database.
        auto command = [&](const QStringList& arguments) {
            return run(server, QStringList{QStringLiteral("--config"), config,
                                           QStringLiteral("--db"), database} +
                                   arguments);
        };
        // The database is seeded with 100 demo items and the workstation bound before the server
        // starts.
        Run r = command(
            {QStringLiteral("init-demo"), QStringLiteral("--items"), QStringLiteral("100")});
        QVERIFY2(r.code == 0, qPrintable(r.output));
        r = command({QStringLiteral("bind-workstation"), QStringLiteral("WS-7A12"),
                     QStringLiteral("DEMO")});
        QVERIFY2(r.code == 0, qPrintable(r.output));

        const int port = AppServerProcess::freePort();
        QProcess serving;
        serving.setProcessChannelMode(QProcess::MergedChannels);
        serving.start(
            server, {QStringLiteral("--config"), config, QStringLiteral("--db"), database,
                     QStringLiteral("serve"), QStringLiteral("--listen"),
                     QStringLiteral("127.0.0.1"), QStringLiteral("--port"), QString::number(port)});
        QString log;
        // Polls for up to 15 seconds until the log contains dinliyor or the server exits, so an
        // early exit ends the wait at once.
        QVERIFY(QTest::qWaitFor(
            [&] {
                serving.waitForReadyRead(100);
                log += QString::fromUtf8(serving.readAll());
                return log.contains(QStringLiteral("dinliyor")) ||
                       serving.state() == QProcess::NotRunning;
            },
            15000));
        QVERIFY2(log.contains(QStringLiteral("dinliyor")), qPrintable(log));

        QVERIFY(orderAsDemo(port, 3, QStringLiteral("paket")));
        httplib::Client web("127.0.0.1", port);
        const auto metrics = web.Get("/metrics");
        QVERIFY(metrics && metrics->status == 200);
        // The order just placed must show up in the order counter.
        QVERIFY2(metrics->body.find("zerda_orders_total 1") != std::string::npos,
                 metrics->body.c_str());
        const auto health = web.Get("/healthz");
        QVERIFY(health && health->status == 200);

        const QString backup = m_dir.filePath(QStringLiteral("b2b.yedek"));
        // The backup is taken while the server is still running.
        r = command({QStringLiteral("backup"), backup});
        QVERIFY2(r.code == 0, qPrintable(r.output));
        // Terminating first lets the rest of the log be read in full before its lines are checked.
        serving.terminate();
        QVERIFY(serving.waitForFinished(15000));
        log += QString::fromUtf8(serving.readAll());
        bool orderLogged = false;
        // Each log line is parsed as JSON; lines that are not JSON give an empty object and never
        // match.
        for (const QString& line : log.split(QLatin1Char('\n'))) {
            const QJsonObject o = QJsonDocument::fromJson(line.toUtf8()).object();
            orderLogged |=
                o.value(QStringLiteral("yontem")).toString() == QLatin1String("SiparisKaydet") &&
                o.value(QStringLiteral("durum")).toInt() == 200 &&
                o.value(QStringLiteral("kullanici")).toString() == QLatin1String("DEMO");
        }
        QVERIFY2(orderLogged, qPrintable(log.right(3000)));

        // Restoring into a new file without the packaged configuration, then listing its last
        // order, must show the text given to orderAsDemo.
        const QString restored = m_dir.filePath(QStringLiteral("geri.db"));
        r = run(server, {QStringLiteral("--db"), restored, QStringLiteral("restore"), backup});
        QVERIFY2(r.code == 0, qPrintable(r.output));
        r = run(server, {QStringLiteral("--db"), restored, QStringLiteral("orders"),
                         QStringLiteral("--last"), QStringLiteral("1")});
        QVERIFY2(r.code == 0 && r.output.contains(QStringLiteral("paket")), qPrintable(r.output));
    }
};

QTEST_GUILESS_MAIN(TestPackages)
#include "tst_packages.moc"
