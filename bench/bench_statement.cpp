// An account statement of 20,000 rows through the reference server on loopback: the server's
// answer time of the statement beside the liveness call as the reference, the "Cari Ekstre" tab
// from showing to the painted grid with the running balance, and a card-payment receipt's size
// and the time to make it and to give it again.
//
//   bench_statement [rows]
#include <httplib.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QSignalSpy>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTabWidget>
#include <QTest>

#include "account/cariekstre.h"
#include "app/mainwindow.h"
#include "bench/figures.h"
#include "common/grid.h"
#include "protocol/wire.h"
#include "server/proxim.h"
#include "support/appserverprocess.h"
#include "support/demosession.h"

using namespace zerda;

namespace {

// Each measured action runs this many times.
constexpr int kRepeats = 15;

// Gives account 1 the movements: invoices and collections by turns over the days.
bool addMovements(const QString& path, int rows) {
    // The connection is named "b" so it stays apart from the connection "c" that main later opens
    // on the same file.
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("b"));
    db.setDatabaseName(path);
    if (!db.open())
        return false;
    // The rows go in one transaction, so SQLite commits once for all of them.
    db.transaction();
    QSqlQuery q(db);
    q.prepare(
        QStringLiteral("INSERT INTO cari_hareketler (carino, tarih, vade, belge_turu, "
                       "belgeno, aciklama, borc, alacak) VALUES (1, ?, ?, ?, ?, ?, ?, ?)"));
    for (int i = 0; i < rows; ++i) {
        // By i % 3 the rows run invoice, invoice, collection, so two thirds of them are invoices.
        const bool invoice = i % 3 != 2;
        // The date advances by one every 60 rows through integer division, and vade sits 30 later.
        // For example, 20,000 rows cover 334 dates.
        q.addBindValue(46000.0 + i / 60);
        q.addBindValue(46030.0 + i / 60);
        q.addBindValue(invoice ? QStringLiteral("FATURA") : QStringLiteral("TAHSİLAT"));
        // Document numbers are "B" followed by i zero-padded to 9 digits; i = 42 gives B000000042.
        q.addBindValue(QStringLiteral("B%1").arg(i, 9, 10, QLatin1Char('0')));
        q.addBindValue(invoice ? QStringLiteral("Sipariş faturası")
                               : QStringLiteral("HAVALE tahsilatı"));
        // Invoices carry a debit of 1234.56 + i % 97 and no credit; collections carry a credit of
        // 2000 + i % 89 and no debit.
        q.addBindValue(invoice ? 1234.56 + i % 97 : 0.0);
        q.addBindValue(invoice ? 0.0 : 2000.0 + i % 89);
        if (!q.exec())
            return false;
    }
    db.commit();
    db.close();
    return true;
}

// Times the whole callable, including any setup inside it, kRepeats times. The first false return
// stops it and yields Figures built from {-1, -1}.
Figures timed(const std::function<bool()>& call) {
    std::vector<double> ms;
    for (int i = 0; i < kRepeats; ++i) {
        QElapsedTimer t;
        t.start();
        if (!call())
            return {-1, -1};
        ms.push_back(t.nsecsElapsed() / 1e6);
    }
    return figures(ms);
}

}  // namespace

int main(int argc, char* argv[]) {
    // The offscreen platform lets the main window show and paint without a display; it must be set
    // before QApplication is built.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int rows = app.arguments().value(1, QStringLiteral("20000")).toInt();

    AppServerProcess server(2000);
    std::optional<TSonucBilgisi> started;
    // The movements are added before the session starts; any failure ends the run with 1.
    if (!server.ready() || !addMovements(server.databasePath(), rows) ||
        !(started = startDemoSession(server, QStringLiteral("DEMO")))) {
        out() << "the server could not be started\n";
        return 1;
    }
    const TSonucBilgisi session = *started;
    const Connection connection;
    httplib::Client raw("127.0.0.1", server.port());
    raw.set_keep_alive(true);
    raw.set_tcp_nodelay(true);
    raw.set_basic_auth("DEMO", "1234");

    // POSTs one integer argument to the named method. When bytes is given and a reply came back,
    // it records the body size. It returns true only on status 200.
    auto post = [&](const char* method, int value, size_t* bytes = nullptr) {
        RequestWriter request;
        request.integer(value);
        const QByteArray body = request.finish();
        auto reply = raw.Post(
            methodPath(connection.param(QStringLiteral("DatasnapContext")), QLatin1String(method))
                .toStdString(),
            body.constData(), size_t(body.size()), "application/json");
        if (bytes && reply)
            *bytes = reply->body.size();
        return reply && reply->status == 200;
    };
    size_t statementBytes = 0;
    const Figures liveness =
        timed([&] { return bool(raw.Get("/datasnap/rest/DSAdmin/GetPlatformName/")); });
    const Figures statement =
        timed([&] { return post("CariEkstreVer", session.CARINO(), &statementBytes); });
    out() << QString::asprintf("statement of account 1: %d rows added to the demo's\n", rows);
    out() << QString::asprintf("liveness (reference)        %8.1f / %-8.1f ms\n", liveness.median,
                               liveness.worst);
    out() << QString::asprintf("CariEkstreVer %9zu bytes %8.1f / %-8.1f ms\n", statementBytes,
                               statement.median, statement.worst);

    // A receipt: made anew (its kept document dropped before each call) and given again.
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("c"));
    db.setDatabaseName(server.databasePath());
    db.open();
    QSqlQuery first(db);
    // Takes account 1's first collection; if there is none, the NULL reads as 0.
    first.exec(QStringLiteral("SELECT MIN(idno) FROM tahsilatlar WHERE carino = 1"));
    first.next();
    const int receipt = 999999;
    // Inserts a card receipt row under the fixed number, tied to that collection.
    QSqlQuery(db).exec(QStringLiteral("INSERT INTO sanalpos_makbuzlari (sirano, tahsilat_idno, "
                                      "kart, onay_kodu, zaman) VALUES (%1, %2, '4543 **** **** "
                                      "1234', '123456', '2026-11-30T10:00:00')")
                           .arg(receipt)
                           .arg(first.value(0).toInt()));
    size_t receiptBytes = 0;
    const Figures made = timed([&] {
        // Clears the stored PDF so each call must make it again; because this runs inside timed,
        // the update is part of the measured time.
        QSqlQuery(db).exec(
            QStringLiteral("UPDATE sanalpos_makbuzlari SET pdf = NULL WHERE sirano = %1")
                .arg(receipt));
        return post("SAnalPosPdfVer", receipt, &receiptBytes);
    });
    // Leaves the stored PDF in place, so these calls measure handing back the kept document.
    const Figures kept = timed([&] { return post("SAnalPosPdfVer", receipt); });
    out() << QString::asprintf(
        "receipt %d: reply %zu bytes, made %.1f / %.1f ms, kept %.1f / "
        "%.1f ms\n",
        receipt, receiptBytes, made.median, made.worst, kept.median, kept.worst);

    TForm1 window;
    window.sbilgi().Kopyala(session);
    window.bagc().setCredentials(session.ADI(), session.SIFRE());
    window.resize(1366, 768);
    window.show();
    auto* pages = window.findChild<QTabWidget*>(QStringLiteral("sPageControl1"));
    QWidget* tab = pages->findChild<QWidget*>(QStringLiteral("sccariekstre"));
    auto* view = window.findChild<TcxGridView*>(QStringLiteral("cxGridDBTableView4"));
    // Each repeat leaves the tab and comes back to it, so it loads again. The spy is made before
    // the switch, so a signal emitted during the switch is caught.
    const Figures shown = timed([&] {
        pages->setCurrentIndex(0);
        QSignalSpy done(window.statementTab(), &StatementTab::loadFinished);
        pages->setCurrentWidget(tab);
        // Waits up to 30 s; a timeout, or a true first argument of loadFinished, makes timed stop.
        if (!done.wait(30000) || done.last().at(0).toBool())
            return false;
        // repaint paints at once, so painting the grid with its running balance falls inside the
        // time.
        view->viewport()->repaint();
        return true;
    });
    out() << QString::asprintf("Cari Ekstre tab, %lld rows:  %8.1f / %-8.1f ms\n",
                               qlonglong(window.EKSTRE.RecordCount()), shown.median, shown.worst);
    return 0;
}
