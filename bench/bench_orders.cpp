// An account with 5,000 orders of 10 lines each through the reference server on loopback: the
// server's answer time (request to last byte, no decoding) of the previous orders, every order
// line of the account and the open balances, beside the liveness call as the reference, both
// made anew after a change of the order data and kept from an earlier call; and the whole load
// of the "Önceki Siparişler" and "Bakiyeler" tabs in the program, from showing the tab to the
// filled and painted grid.
//
//   bench_orders [orders] [lines per order]
#include <httplib.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QSignalSpy>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTabWidget>
#include <QTest>
#include <QTextStream>
#include <algorithm>
#include <vector>

#include "account/bakiyesiparisler.h"
#include "account/oncekisiparisler.h"
#include "app/mainwindow.h"
#include "bench/figures.h"
#include "common/grid.h"
#include "common/settings.h"
#include "protocol/wire.h"
#include "server/proxim.h"
#include "session/identity.h"
#include "support/appserverprocess.h"
#include "support/demosession.h"

using namespace zerda;

namespace {

// Each server call below is timed this many times made anew and this many times kept, and each tab
// is timed this many times.
constexpr int kRepeats = 15;

// Gives the account the orders, each with its lines, a third of the lines open.
bool addOrders(const QString& path, int account, int orders, int linesPerOrder) {
    // The connection is named "b" so it stays apart from the default connection and from the
    // connection "c" that main later opens on the same file.
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("b"));
    db.setDatabaseName(path);
    if (!db.open())
        return false;
    // All the inserts go in one transaction, so SQLite commits once instead of once per row; the
    // defaults make 5,000 order rows and 50,000 line rows.
    db.transaction();
    QSqlQuery first(db);
    // New order numbers follow the highest existing siparisno, so the demo's orders stay in place;
    // an empty table gives 1.
    first.exec(QStringLiteral("SELECT COALESCE(MAX(siparisno), 0) + 1 FROM siparisler"));
    first.next();
    const int start = first.value(0).toInt();
    QSqlQuery order(db), line(db);
    // Both statements are prepared once and then run once per row; the addBindValue calls must
    // follow the order of the ? marks.
    order.prepare(QStringLiteral(
        "INSERT INTO siparisler (siparisno, carino, tarih, saat, teslimid, kargoid, kargofirmaid, "
        "aciklama, verenid, durum, bizim_mesaj, satici_notu) VALUES (?, ?, ?, '10:00', 1, 1, 1, "
        "'Not', NULL, ?, '', '')"));
    line.prepare(
        QStringLiteral("INSERT INTO siparis_satirlari (siparisno, stokno, miktar, "
                       "teslim_edilen, fiyat, kdv, ind1, ind2, ind3, ind4) VALUES "
                       "(?, ?, 10, ?, 123.45, 20, 25, 10, 0, 0)"));
    for (int o = 0; o < orders; ++o) {
        order.addBindValue(start + o);
        order.addBindValue(account);
        // Dates run through 365 consecutive values from 46000, so order o and order o + 365 share
        // a date.
        order.addBindValue(46000.0 + o % 365);
        // durum cycles 0 to 5 across the orders, so each value falls on about a sixth of them.
        order.addBindValue(o % 6);
        if (!order.exec())
            return false;
        for (int l = 0; l < linesPerOrder; ++l) {
            line.addBindValue(start + o);
            line.addBindValue(1 + (o * linesPerOrder + l) % 1000);
            line.addBindValue(l % 3 == 0 ? 5.0 : 10.0);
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
    // The offscreen platform lets windows be shown and painted without a display; it must be set
    // before QApplication is built.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const QStringList args = app.arguments();
    // A missing argument gives the default; a non-numeric one gives 0 through toInt.
    const int orders = args.value(1, QStringLiteral("5000")).toInt();
    const int linesPerOrder = args.value(2, QStringLiteral("10")).toInt();

    AppServerProcess server(2000);
    std::optional<TSonucBilgisi> started;
    // The conditions short-circuit, so the orders are written before the demo session starts; any
    // failure ends the run with 1.
    if (!server.ready() || !addOrders(server.databasePath(), 1, orders, linesPerOrder) ||
        !(started = startDemoSession(server, QStringLiteral("DEMO")))) {
        out() << "the server could not be started\n";
        return 1;
    }
    const TSonucBilgisi session = *started;
    const Connection connection;
    // The orders went to account 1 and every call below passes 1, so the signed-in DEMO account
    // must be account 1.
    if (session.CARINO() != 1) {
        out() << "DEMO is not account 1\n";
        return 1;
    }

    // A bare HTTP client times the server alone: it reads the reply body but never decodes it.
    // Keep-alive reuses one connection, so connection setup stays out of the times, and
    // TCP_NODELAY keeps small requests from waiting on Nagle's algorithm.
    httplib::Client raw("127.0.0.1", server.port());
    raw.set_keep_alive(true);
    raw.set_tcp_nodelay(true);
    raw.set_basic_auth("DEMO", "1234");
    // The context comes from a default Connection's parameters and builds every method path below.
    const QString context = connection.param(QStringLiteral("DatasnapContext"));

    out() << QString::asprintf("account 1: %d orders of %d lines, and the demo's own\n", orders,
                               linesPerOrder);
    struct Call {
        const char* label;
        std::string path;
        QByteArray body;
        bool post;
    };
    // Builds a POST whose JSON body holds the given integers in order, as RequestWriter encodes
    // them, for the method's path.
    auto call = [&](const char* label, const char* method, std::initializer_list<int> values) {
        RequestWriter request;
        for (int v : values)
            request.integer(v);
        return Call{label, methodPath(context, QLatin1String(method)).toStdString(),
                    request.finish(), true};
    };
    // The liveness call is a GET with an empty body; the others are POSTs.
    const std::vector<Call> calls = {
        {"liveness (reference)", "/datasnap/rest/DSAdmin/GetPlatformName/", {}, false},
        call("OncekiSiparisler", "OncekiSiparisler", {1}),
        call("TumSiparislerVer (all)", "TumSiparislerVer", {1, 0}),
        call("BakiyelerVer2", "BakiyelerVer2", {1}),
    };
    // A change of the order data, as another process would make it: the answers are made anew.
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("c"));
    db.setDatabaseName(server.databasePath());
    db.open();
    // Raises surum in every row of cari_surumu. Each fresh iteration runs it before the timer
    // starts, so the update itself is not timed.
    auto change = [&db] {
        QSqlQuery(db).exec(QStringLiteral("UPDATE cari_surumu SET surum = surum + 1"));
    };
    out() << "call                          bytes    made anew median/worst ms   kept median/worst "
             "ms\n";
    for (const Call& c : calls) {
        std::vector<double> made, kept;
        size_t bytes = 0;
        // The 30 iterations alternate: an even i changes the data and then calls (made anew), and
        // an odd i calls again at once (kept). This gives 15 times of each kind.
        for (int i = 0; i < 2 * kRepeats; ++i) {
            const bool fresh = i % 2 == 0;
            if (fresh)
                change();
            QElapsedTimer t;
            t.start();
            // The time covers sending the request through reading the whole body, because httplib
            // returns only after it has read the body.
            auto reply = c.post ? raw.Post(c.path, c.body.constData(), size_t(c.body.size()),
                                           "application/json")
                                : raw.Get(c.path);
            (fresh ? made : kept).push_back(t.nsecsElapsed() / 1e6);
            if (!reply || reply->status != 200) {
                out() << c.label << " failed\n";
                return 1;
            }
            // Only the size of the last reply is kept for the table.
            bytes = reply->body.size();
        }
        const Figures m = figures(made), k = figures(kept);
        out() << QString::fromLatin1(c.label).leftJustified(26)
              << QString::number(qulonglong(bytes)).rightJustified(11)
              << QString::asprintf("      %8.1f / %-8.1f       %8.1f / %-8.1f\n", m.median, m.worst,
                                   k.median, k.worst);
        out().flush();
    }

    TForm1 window;
    window.sbilgi().Kopyala(session);
    window.bagc().setCredentials(session.ADI(), session.SIFRE());
    window.resize(1366, 768);
    window.show();
    // The tab control, both tabs and the orders grid view are found by object name.
    auto* pages = window.findChild<QTabWidget*>(QStringLiteral("sPageControl1"));
    QWidget* previous = pages->findChild<QWidget*>(QStringLiteral("sonceki"));
    QWidget* balances = pages->findChild<QWidget*>(QStringLiteral("sTabbakiyeler"));
    auto* ordersView = window.findChild<TcxGridView*>(QStringLiteral("cxGridDBTableView2"));

    std::vector<double> previousMs, balancesMs;
    qsizetype previousRows = 0, balanceRows = 0;
    for (int i = 0; i < kRepeats; ++i) {
        // Leaves the tab first, so that the switch below is a real change and the tab loads again
        // on every repeat.
        pages->setCurrentIndex(0);
        // The spy is made before the switch, so a signal emitted during setCurrentWidget is still
        // recorded.
        QSignalSpy finished(window.earlierOrders(), &OncekiSiparisler::loadFinished);
        QElapsedTimer t;
        t.start();
        pages->setCurrentWidget(previous);
        // Waits up to 30 s; a timeout, or a true first argument of loadFinished, ends the run with
        // 1.
        if (!finished.wait(30000) || finished.last().at(0).toBool()) {
            out() << "the previous orders could not be loaded\n";
            return 1;
        }
        // repaint paints at once, so painting the grid falls inside the measured time.
        ordersView->viewport()->repaint();
        previousMs.push_back(t.nsecsElapsed() / 1e6);
        // Row counts come from the last repeat.
        previousRows = window.ONCEKILER.RecordCount();

        pages->setCurrentIndex(0);
        // Objects queued by deleteLater during the previous switch are destroyed here, before the
        // timer restarts, so their destruction is not counted in the balances time.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        t.restart();
        // No signal is awaited for this tab: the time covers what setCurrentWidget does, through
        // the repaint below.
        pages->setCurrentWidget(balances);
        Tbakiyesiparisler* b = window.balancesWindow();
        if (!b) {
            out() << "the balances could not be loaded\n";
            return 1;
        }
        b->grid()->view()->viewport()->repaint();
        balancesMs.push_back(t.nsecsElapsed() / 1e6);
        balanceRows = b->bakiyesepet.RecordCount();
    }
    const Figures p = figures(previousMs), b = figures(balancesMs);
    out() << "tab, from showing to the painted grid     rows   median/worst ms\n";
    out() << QString::asprintf("Önceki Siparişler                      %7lld   %8.1f / %-8.1f\n",
                               qlonglong(previousRows), p.median, p.worst);
    out() << QString::asprintf("Bakiyeler                              %7lld   %8.1f / %-8.1f\n",
                               qlonglong(balanceRows), b.median, b.worst);
    return 0;
}
