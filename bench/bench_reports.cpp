// The salespeople's reports through the reference server on loopback, beside the liveness call
// as the reference: the receivables of 2,000 accounts by due date as a PDF document (answer time
// and size), and the orders received over a year of a 200-dealer demo (the server's answer, then
// the reports window from "Göster" to the grouped, painted grid). `orders` more orders for every
// dealer make a busier year than the demo's own.
//
//   bench_reports [accounts] [orders]
#include <httplib.h>

#include <QApplication>
#include <QDateEdit>
#include <QElapsedTimer>
#include <QSignalSpy>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTest>

#include "bench/figures.h"
#include "common/grid.h"
#include "common/gridgroups.h"
#include "protocol/tdate.h"
#include "protocol/wire.h"
#include "sales/raporform.h"
#include "server/proxim.h"
#include "support/appserverprocess.h"
#include "support/demosession.h"

using namespace zerda;

namespace {

// Each call and each Göster press is timed this many times.
constexpr int kRepeats = 11;

// Runs one SQL statement and prints it if it fails, so growDemo can stop at the first error.
bool run(QSqlDatabase& db, const QString& sql) {
    QSqlQuery q(db);
    if (q.exec(sql))
        return true;
    out() << "SQL failed: " << sql << "\n";
    return false;
}

// Copies of the demo's accounts with their movements, the due dates moved on, up to `accounts`;
// and `orders` more orders of 6 lines for every demo dealer, spread over the last year, at the
// items' list prices.
bool growDemo(const QString& path, int accounts, int orders) {
    // The connection is named "g" so it stays apart from the connection "c" that main opens later
    // on the same file.
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("g"));
    db.setDatabaseName(path);
    if (!db.open())
        return false;
    db.transaction();
    QSqlQuery count(db);
    count.exec(QStringLiteral("SELECT COUNT(*) FROM cariler"));
    count.next();
    // demo is the demo's own number of accounts; the copy loop reads it before adding any copies.
    const int demo = count.value(0).toInt();
    // Copies are added while demo × (copy + 1) ≤ accounts. For example, demo 200 and accounts
    // 2,000 give copies 1 to 9, which makes 2,000 accounts; any accounts value below 2 × demo adds
    // none.
    for (int copy = 1; demo * (copy + 1) <= accounts; ++copy)
        if (!run(db, QStringLiteral("INSERT INTO cariler (carino, carikod, cariadi, saticino, "
                                    "vade_gun) SELECT carino + %1, carikod || '-%2', cariadi, "
                                    "saticino, vade_gun FROM cariler WHERE carino <= %3")
                         .arg(copy * 10000)
                         .arg(copy)
                         .arg(demo)) ||
            !run(db, QStringLiteral("INSERT INTO cari_hareketler (carino, tarih, vade, "
                                    "belge_turu, belgeno, aciklama, borc, alacak) SELECT carino + "
                                    "%1, tarih, vade + %2, belge_turu, belgeno, aciklama, borc, "
                                    "alacak FROM cari_hareketler WHERE carino <= %3")
                         .arg(copy * 10000)
                         .arg(copy % 90)
                         .arg(demo)))
            return false;
    QSqlQuery first(db);
    // Order numbers continue after the highest existing one; an empty table gives 1.
    first.exec(QStringLiteral("SELECT COALESCE(MAX(siparisno), 0) + 1 FROM siparisler"));
    first.next();
    int number = first.value(0).toInt();
    // Floored to a whole day number, so every added date falls on a day boundary.
    const double today = std::floor(dayNumberFromDate(QDate::currentDate()));
    QSqlQuery order(db), line(db);
    order.prepare(QStringLiteral(
        "INSERT INTO siparisler (siparisno, carino, tarih, saat, teslimid, kargoid, kargofirmaid, "
        "aciklama, verenid, durum, bizim_mesaj, satici_notu) VALUES (?, ?, ?, '10:00', 1, 1, 1, "
        "'', NULL, 5, '', '')"));
    line.prepare(
        QStringLiteral("INSERT INTO siparis_satirlari (siparisno, stokno, miktar, "
                       "teslim_edilen, fiyat, kdv, ind1, ind2, ind3, ind4) VALUES "
                       "(?, ?, 4, 4, 123.45, 20, 25, 10, 0, 0)"));
    // Accounts 1 to demo each get `orders` orders; with orders 0 the inner loop never runs.
    for (int carino = 1; carino <= demo; ++carino)
        for (int o = 0; o < orders; ++o, ++number) {
            order.addBindValue(number);
            order.addBindValue(carino);
            // Integer division spreads the dates over the year. With 12 orders, order 0 falls on
            // today, order 1 on today − 30, and order 11 on today − 334.
            order.addBindValue(today - (o * 365 / orders));
            if (!order.exec())
                return false;
            for (int l = 0; l < 6; ++l) {
                line.addBindValue(number);
                line.addBindValue(1 + (number * 6 + l) % 5000);
                if (!line.exec())
                    return false;
            }
        }
    db.commit();
    db.close();
    return true;
}

}  // namespace

int main(int argc, char* argv[]) {
    // The offscreen platform lets the reports window show and paint without a display; it must be
    // set before QApplication is built.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const QStringList args = app.arguments();
    const int accounts = args.value(1, QStringLiteral("2000")).toInt();
    // The default of 0 adds no orders, so only the demo's own year is measured.
    const int orders = args.value(2, QStringLiteral("0")).toInt();

    // 20,000 items make the demo's 200 dealers.
    AppServerProcess server(20000);
    std::optional<TSonucBilgisi> started;
    if (!server.ready() || !growDemo(server.databasePath(), accounts, orders) ||
        !(started = startDemoSession(server, QStringLiteral("SATICI")))) {
        out() << "the server could not be started\n";
        return 1;
    }
    const TSonucBilgisi session = *started;
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("c"));
    db.setDatabaseName(server.databasePath());
    db.open();
    // Returns the first column of the first result row as a 64-bit count for the summary line.
    auto number = [&db](const char* sql) {
        QSqlQuery q(db);
        q.exec(QLatin1String(sql));
        q.next();
        return q.value(0).toLongLong();
    };
    const double today = std::floor(dayNumberFromDate(QDate::currentDate()));
    out() << QString::asprintf(
        "%lld accounts, %lld movements; %lld orders with %lld lines in the last year\n",
        number("SELECT COUNT(*) FROM cariler"), number("SELECT COUNT(*) FROM cari_hareketler"),
        number("SELECT COUNT(*) FROM siparisler"),
        number("SELECT COUNT(*) FROM siparis_satirlari"));

    // A bare HTTP client with keep-alive and TCP_NODELAY times the server's answer without
    // decoding it or setting up a new connection.
    httplib::Client raw("127.0.0.1", server.port());
    raw.set_keep_alive(true);
    raw.set_tcp_nodelay(true);
    // The 120 s read timeout leaves room for the larger report answers.
    raw.set_read_timeout(120);
    raw.set_basic_auth("SATICI", "1234");
    const QString context = Connection().param(QStringLiteral("DatasnapContext"));
    struct Call {
        const char* label;
        std::string path;
        QByteArray body;
        bool post;
    };
    // The arguments for RaporGetir, written in the same order as the typed call further down, with
    // today as both dates.
    RequestWriter receivables;
    receivables.integer(6);
    receivables.integer(6);
    receivables.integer(session.Sirano());
    receivables.integer(0);
    receivables.string(QStringLiteral("."));
    receivables.number(today);
    receivables.number(today);
    RequestWriter received;
    // The session record comes first, followed by a range from 365 days back to today.
    received.record(std::optional<TSonucBilgisi>(session));
    received.number(today - 365);
    received.number(today);
    const std::vector<Call> calls = {
        {"liveness (reference)", "/datasnap/rest/DSAdmin/GetPlatformName/", {}, false},
        {"RaporGetir receivables PDF",
         methodPath(context, QStringLiteral("RaporGetir")).toStdString(), receivables.finish(),
         true},
        {"RaporAlinanSiparisler year",
         methodPath(context, QStringLiteral("RaporAlinanSiparisler")).toStdString(),
         received.finish(), true},
    };
    out() << "call                            bytes   median/worst ms\n";
    // Each call is timed kRepeats times; a missing reply or a non-200 status ends the run, and
    // only the last reply's size is printed.
    for (const Call& c : calls) {
        std::vector<double> ms;
        size_t bytes = 0;
        for (int i = 0; i < kRepeats; ++i) {
            QElapsedTimer t;
            t.start();
            auto reply = c.post ? raw.Post(c.path, c.body.constData(), size_t(c.body.size()),
                                           "application/json")
                                : raw.Get(c.path);
            ms.push_back(t.nsecsElapsed() / 1e6);
            if (!reply || reply->status != 200) {
                out() << c.label << " failed\n";
                return 1;
            }
            bytes = reply->body.size();
        }
        const Figures f = figures(ms);
        out() << QString::fromLatin1(c.label).leftJustified(28)
              << QString::number(qulonglong(bytes)).rightJustified(11)
              << QString::asprintf("   %8.1f / %-8.1f\n", f.median, f.worst);
        out().flush();
    }
    // The PDF itself, as the program saves it.
    {
        // The same report goes through the program's own client class, which fills size through
        // its last argument.
        Connection c;
        c.setParam(QStringLiteral("HostName"), QStringLiteral("127.0.0.1"));
        c.setParam(QStringLiteral("Port"), QString::number(server.port()));
        signIn(c, session);
        c.Open();
        qint64 size = 0;
        auto stream = TServerMethods1Client(c).RaporGetir(6, 6, session.Sirano(), 0,
                                                          QStringLiteral("."), today, today, size);
        out() << QString::asprintf("receivables PDF: %lld bytes\n", qlonglong(size));
    }

    // The reports window: "Göster" to the grouped, painted grid.
    Traporform window;
    // The window keeps only a pointer to this record, so the record is a separate local copy of
    // the session.
    TSonucBilgisi record;
    record.Kopyala(session);
    Connection main;
    main.setParam(QStringLiteral("HostName"), QStringLiteral("127.0.0.1"));
    main.setParam(QStringLiteral("Port"), QString::number(server.port()));
    signIn(main, session);
    // The window gets a clone of a connection that is already signed in.
    window.bagc = main.CloneConnection();
    window.sbilgi = &record;
    window.resize(1366, 768);
    window.show();
    // Sets the start of the report range to one year back, matching the range the added orders
    // cover.
    window.findChild<QDateEdit*>(QStringLiteral("tarih1"))
        ->setDate(QDate::currentDate().addDays(-365));
    std::vector<double> ms;
    for (int i = 0; i < kRepeats; ++i) {
        // The spy is made before the press, so a loadFinished emitted during Button1Click is still
        // recorded.
        QSignalSpy done(&window, &Traporform::loadFinished);
        QElapsedTimer t;
        t.start();
        window.Button1Click();
        // Waits up to 60 s; the run ends with 1 on a timeout or when loadFinished's first argument
        // is not true.
        if (!done.wait(60000) || !done.last().at(0).toBool()) {
            out() << "the orders received could not be loaded\n";
            return 1;
        }
        // repaint paints at once, so painting the grouped grid falls inside the time.
        window.orderGrid()->view()->viewport()->repaint();
        ms.push_back(t.nsecsElapsed() / 1e6);
    }
    const Figures f = figures(ms);
    // The row and group counts come from the last press.
    out() << QString::asprintf(
        "Göster to the grouped grid: %lld rows in %d groups   %8.1f / %-8.1f ms\n",
        qlonglong(window.siparis.RecordCount()), window.orderGrid()->view()->groups()->groupCount(),
        f.median, f.worst);
    return 0;
}
