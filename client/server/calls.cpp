#include "server/calls.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QPointer>
#include <QSaveFile>
#include <QThread>
#include <QtDebug>

#include "common/beklesin.h"
#include "common/clientdataset.h"
#include "common/guarded.h"
#include "server/proxim.h"
#include "server/tablereader.h"

namespace zerda {

namespace {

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
    baglanti.Close();
    for (int failures = 0; failures < kBaglantiKurAttempts;) {
        try {
            baglanti.Open();
            break;
        } catch (const CertificateError& e) {
            // Trying again would meet the same certificate; the user learns why, whatever the
            // caller asked for.
            baglanti.Close();
            showConnectionMessage(e.message());
            return false;
        } catch (const Error&) {
            baglanti.Close();
            QThread::msleep(kBaglantiKurPauseMs);
            ++failures;
        }
    }
    if (!baglanti.Connected() && mesaj == 1)
        showConnectionMessage(kBaglantiKurulamiyor);
    return baglanti.Connected();
}

std::optional<QByteArray> ReadResultStream(QIODevice& stream, qint64 size) {
    constexpr qint64 kPiece = 1024;
    if (!stream.isOpen() || !stream.seek(0))
        return std::nullopt;
    if (size == 0)
        return std::nullopt;
    QByteArray memory;
    char buffer[kPiece];
    for (;;) {
        const qint64 got = stream.read(buffer, kPiece);
        if (got > 0)
            memory.append(buffer, got);
        if (got < kPiece)
            break;
    }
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
    reader.moveToEnd();
    dataSet.setData(std::move(copy));
}

bool BelgeKaydet(
    Connection& con, const QString& path,
    const std::function<std::unique_ptr<QIODevice>(TServerMethods1Client&, qint64& size)>& call) {
    QFile::remove(path);
    // Where the desktop has no documents folder yet, it is made.
    QDir().mkpath(QFileInfo(path).absolutePath());
    bool saved = false;
    con.Open();
    try {
        qint64 size = 0;
        TServerMethods1Client proxy(con);
        if (std::unique_ptr<QIODevice> stream = call(proxy, size)) {
            stream->seek(0);
            if (const std::optional<QByteArray> bytes = ReadResultStream(*stream, size)) {
                QSaveFile file(path);
                saved = file.open(QIODevice::WriteOnly) && file.write(*bytes) == bytes->size() &&
                        file.commit();
            }
        }
    } catch (const std::exception&) {
        saved = false;
    }
    con.Close();
    return saved;
}

void tabloYukle(QObject* owner, const Connection& bagc,
                std::function<DataTable(TServerMethods1Client&)> call,
                std::function<void(bool hata, DataTable& rows)> done) {
    tabloYukle(owner, bagc, std::move(call),
               [done](bool baglanamadi, const QString& hata, DataTable& rows) {
                   done(baglanamadi || !hata.isEmpty(), rows);
               });
}

void tabloYukle(QObject* owner, const Connection& bagc,
                std::function<DataTable(TServerMethods1Client&)> call,
                std::function<void(bool baglanamadi, const QString& hata, DataTable& rows)> done) {
    std::shared_ptr<Connection> clone = bagc.CloneConnection();
    struct Outcome {
        DataTable rows;
        bool connected = false;
        QString error;
    };
    auto outcome = std::make_shared<Outcome>();
    QPointer<QObject> alive(owner);
    Async([clone, call, outcome] {
        if (!BaglantiKur(*clone, 0))
            return;
        outcome->connected = true;
        try {
            TServerMethods1Client proxy(*clone);
            outcome->rows = call(proxy);
        } catch (const std::exception& e) {
            outcome->error = QString::fromUtf8(e.what());
            if (outcome->error.isEmpty())
                outcome->error = kBaglantiKurulamiyor;
        }
        clone->Close();
    })->Await([alive, done, outcome] {
        if (alive)
            done(!outcome->connected, outcome->error, outcome->rows);
    });
}

}  // namespace zerda
