#pragma once

#include <QByteArray>
#include <QIODevice>
#include <QObject>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

#include "protocol/datatable.h"
#include "protocol/result.h"
#include "server/connection.h"

namespace zerda {

class ClientDataSet;
class TableReader;
class TServerMethods1Client;

inline const QString kBaglantiKurulamiyor =
    QStringLiteral("Bağlantı Kurulamıyor Lütfen Tekrar Deneyin ...!");

// Shows the connection message to the user. The program's window layer installs one that shows
// the message box on the user-interface thread; without one the text goes to the warning log.
using ConnectionMessageHandler = std::function<void(const QString& text)>;
void setConnectionMessageHandler(ConnectionMessageHandler handler);
// Shows the connection message through the installed handler, for callers that decide later
// whether it is still wanted (a window that may have closed meanwhile).
void showConnectionMessage(const QString& text = kBaglantiKurulamiyor);

inline constexpr int kBaglantiKurAttempts = 11;
inline constexpr int kBaglantiKurPauseMs = 500;

// (Re)opens a connection: up to 11 attempts 500 ms apart, all of them within the connect budget
// (ZERDA_CONNECT_BUDGET_MS, 10 s), so a server that accepts and never answers costs no more than
// that. When all fail and mesaj is 1 the connection message is shown once; a refused certificate
// is always told. Returns whether the connection is open.
bool BaglantiKur(Connection& baglanti, int mesaj);
// The same without a word to the user: why the connection is not open, or nothing when it is.
std::optional<Failure> openWithinBudget(Connection& baglanti);

// Takes over a stream result: reads it from the start in 1024-byte pieces and accepts it only when
// its length equals the announced size. Nothing when the size is 0 or the length differs.
std::optional<QByteArray> ReadResultStream(QIODevice& stream, qint64 size);

// Fetches a document the server streams (`call` returns the stream and sets its size) on a worker
// over a clone of the connection and saves it as the file: an older file is deleted first, and a
// failure of any kind (the server's, a size of 0 or a size that differs, the disk's) leaves no
// file and says nothing; only a server out of reach is told. `done` runs on context's thread with
// whether the file was saved, unless context is gone by then.
using DocumentCall =
    std::function<std::unique_ptr<QIODevice>(TServerMethods1Client&, qint64& size)>;
void fetchDocument(QObject* context, const Connection& connection, const QString& path,
                   DocumentCall call, std::function<void(bool saved)> done);

// Copies the reader's remaining rows, with its columns, into the data set, which is opened on them.
void CopyReaderToDataSet(TableReader& reader, ClientDataSet& dataSet);

}  // namespace zerda
