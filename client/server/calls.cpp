/*
 * Opens server connections with retries under a time budget, shows user-facing connection messages
 * through a handler that can be replaced at any time, reads size-checked stream results into
 * memory, copies a table reader's remaining rows into a client data set, and saves a streamed
 * document to disk from a worker. openWithinBudget is the silent core that BaglantiKur wraps with
 * the decision whether to tell the user. fetchDocument clones the connection, runs saveDocument
 * through runThenCallback, reports only an unreachable server, and then calls done.
 */
#include "server/calls.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QPointer>
#include <QSaveFile>
#include <QThread>
#include <QtDebug>

#include "common/asynctask.h"
#include "common/beklesin.h"
#include "common/clientdataset.h"
#include "common/guarded.h"
#include "common/settings.h"
#include "server/proxim.h"
#include "server/servercall.h"
#include "server/tablereader.h"

namespace zerda {

namespace {

// A function-local static is built on first use, whatever the order of static initialisation;
// showConnectionMessage copies the handler into a local before calling it.
Guarded<ConnectionMessageHandler>& messageHandler() {
    static Guarded<ConnectionMessageHandler> handler;
    return handler;
}

}  // namespace

void showConnectionMessage(const QString& text) {
    const ConnectionMessageHandler handler = messageHandler().get();
    if (handler)
        handler(text);
    else
        qWarning().noquote() << text;
}

void setConnectionMessageHandler(ConnectionMessageHandler handler) {
    messageHandler().set(std::move(handler));
}

bool BaglantiKur(Connection& baglanti, int mesaj) {
    const std::optional<Failure> failure = openWithinBudget(baglanti);
    // The generic connection text is shown only when mesaj is 1; any other failure text, such as a
    // refused certificate, is shown whatever mesaj is.
    if (failure && (mesaj == 1 || failure->message != kBaglantiKurulamiyor))
        showConnectionMessage(failure->message);
    return !failure;
}

std::optional<Failure> openWithinBudget(Connection& baglanti) {
    baglanti.Close();
    // std::max keeps the deadline at 1 ms or more, because QDeadlineTimer treats a negative count
    // as never expiring and a zero setting would expire at once.
    QDeadlineTimer deadline(std::max(1, Settings::number(Setting::ConnectBudgetMs)));
    for (int attempt = 0; attempt < kBaglantiKurAttempts && !deadline.hasExpired(); ++attempt) {
        try {
            // Each attempt passes the time still left, at least 1 ms, so Open caps its connect and
            // read timeouts to it; Open treats 0 as no cap at all.
            baglanti.Open(int(std::max<qint64>(1, deadline.remainingTime())));
            return std::nullopt;
        } catch (const CertificateError& e) {
            // Trying again would meet the same certificate; the user learns why, whatever the
            // caller asked for.
            baglanti.Close();
            return Failure{Failure::Kind::Unreachable, e.message()};
        } catch (const Error&) {
            // Any other Error closes the half-opened connection and falls through to the pause;
            // exceptions not derived from Error go on to the caller.
            baglanti.Close();
        }
        // The pause is cut to the time left, so the last sleep ends no later than the deadline,
        // and the loop test then stops further attempts.
        QThread::msleep(ulong(std::min<qint64>(kBaglantiKurPauseMs, deadline.remainingTime())));
    }
    return Failure{Failure::Kind::Unreachable, kBaglantiKurulamiyor};
}

std::optional<QByteArray> ReadResultStream(QIODevice& stream, qint64 size) {
    constexpr qint64 kPiece = 1024;
    if (!stream.isOpen() || !stream.seek(0))
        return std::nullopt;
    // A declared size of 0 counts as no result, even when the stream holds bytes.
    if (size == 0)
        return std::nullopt;
    QByteArray memory;
    char buffer[kPiece];
    for (;;) {
        const qint64 got = stream.read(buffer, kPiece);
        if (got > 0)
            memory.append(buffer, got);
        // A short read ends the loop, whether it is a partial piece, 0 at the end or -1 on error;
        // a stream of exactly 2048 bytes takes a third read that returns 0.
        if (got < kPiece)
            break;
    }
    // Example: 1500 bytes announced as 1500 are returned; the same bytes announced as 1024 give
    // nothing.
    if (memory.size() != size)
        return std::nullopt;
    return memory;
}

void CopyReaderToDataSet(TableReader& reader, ClientDataSet& dataSet) {
    DataTable copy;
    const DataTable& source = reader.table();
    for (int c = 0; c < source.columnCount(); ++c)
        copy.addColumn(source.columnInfo(c));
    // The reader hands out the rows after its current one, as its Next would.
    copy.appendRowsFrom(source, std::min(reader.row() + 1, source.rowCount()));
    // Moving the reader to its end leaves it as if every copied row had been read through it.
    reader.moveToEnd();
    dataSet.setData(std::move(copy));
}

namespace {

// The document into the file: whether it was saved, or why the server could not be reached (a
// refused certificate says so). Any other failure leaves no file and says nothing.
Result<bool> saveDocument(Connection& connection, const QString& path, const DocumentCall& call) {
    // Removing the old file first means that any failed fetch leaves nothing at path.
    QFile::remove(path);
    // Where the desktop has no documents folder yet, it is made.
    QDir().mkpath(QFileInfo(path).absolutePath());
    bool saved = false;
    // saved stays false unless the stream arrives, its length matches and the file is written and
    // committed, so each of those failures ends as false.
    const std::optional<Failure> failure = exchange(connection, [&](TServerMethods1Client& proxy) {
        qint64 size = 0;
        std::unique_ptr<QIODevice> stream = call(proxy, size);
        if (!stream)
            return;
        stream->seek(0);
        if (const std::optional<QByteArray> bytes = ReadResultStream(*stream, size)) {
            QSaveFile file(path);
            // QSaveFile writes to a temporary file and replaces path only on commit, so a partial
            // write never appears as the document.
            saved = file.open(QIODevice::WriteOnly) && file.write(*bytes) == bytes->size() &&
                    file.commit();
        }
    });
    // Only an Unreachable failure reaches the caller as a failure; any other failure from exchange
    // becomes a plain false.
    if (failure && failure->kind == Failure::Kind::Unreachable)
        return *failure;
    return saved;
}

}  // namespace

void fetchDocument(QObject* context, const Connection& connection, const QString& path,
                   DocumentCall call, std::function<void(bool saved)> done) {
    // The clone has the same parameters but its own closed client, so the worker never uses the
    // caller's connection.
    std::shared_ptr<Connection> clone = connection.CloneConnection();
    runThenCallback(
        context, [clone, path, call = std::move(call)] { return saveDocument(*clone, path, call); },
        [done = std::move(done)](const Result<bool>& saved) {
            // reportFailure runs only for an unreachable server; done is then still called, with
            // false.
            if (!saved)
                reportFailure(saved.failure());
            done(saved && *saved);
        });
}

}  // namespace zerda
