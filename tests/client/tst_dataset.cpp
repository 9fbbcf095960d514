/*
 * Unit tests for ClientDataSet, DataSetModel, formatFloat, CopyReaderToDataSet and
 * ReadResultStream, each built on the shared three-row stock table. The cursor, lookup, edit and
 * append tests check RecNo, Eof, Bof and state after each step. The model tests count the reset,
 * change and insert signals that dataset changes produce. CountingDevice logs every chunk
 * ReadResultStream asks for, so the test can compare the read pattern as well as the result.
 */
#include <QBuffer>
#include <QSignalSpy>
#include <QtTest>

#include "common/clientdataset.h"
#include "common/datasetmodel.h"
#include "server/calls.h"
#include "server/tablereader.h"

#include "support/tables.h"
using namespace zerda;

namespace {

// Builds three stock rows with int, text and double columns. The tests depend on this order and
// these values: stock number 30 sits at row 2, and 850.0 is cell(1, 2).
DataTable stockRows() {
    return tableOf(
        {{"STOK_STOKNO", DbxType::Int32}, {"ADI", DbxType::WideString}, {"FIYAT", DbxType::Double}},
        {{10, QStringLiteral("Yağ Filtresi"), 180.5},
         {20, QStringLiteral("Fren Balatası"), 850.0},
         {30, QStringLiteral("Şarj Dinamosu"), 5600.25}});
}

// Reads in unbuffered mode, so each read() of the caller is one readData here.
class CountingDevice : public QIODevice {
public:
    explicit CountingDevice(QByteArray data) : m_data(std::move(data)) {
        open(ReadOnly | Unbuffered);
    }
    // Holds the length each readData call returned, in order. A trailing 0 shows the caller read
    // until the data ran out.
    QList<qint64> reads;

protected:
    qint64 readData(char* out, qint64 max) override {
        // Clamps the read to the bytes left after pos(). For example, with 2048 bytes at pos 1024
        // and max 4096, n is 1024; at pos 2048, n is 0, which signals end of data.
        const qint64 n = std::min(max, qint64(m_data.size()) - pos());
        std::memcpy(out, m_data.constData() + pos(), size_t(n));
        reads << n;
        return n;
    }
    // Writing is refused with -1 because the device only serves reads.
    qint64 writeData(const char*, qint64) override { return -1; }
    // Reports the full buffer length, which QIODevice uses with pos() to work out bytesAvailable
    // and atEnd.
    qint64 size() const override { return m_data.size(); }

private:
    QByteArray m_data;
};

}  // namespace

class TestDataSet : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // The field name is given in lower case, so FieldByName matches names case-insensitively. Next
    // past the last row sets Eof without moving off that row.
    void cursorWalksTheRows() {
        ClientDataSet ds;
        QVERIFY(!ds.Active());
        ds.setData(stockRows());
        QVERIFY(ds.Active());
        QList<int> seen;
        for (ds.First(); !ds.Eof(); ds.Next())
            seen << ds.FieldByName(QStringLiteral("stok_stokno")).AsInteger();
        QCOMPARE(seen, (QList<int>{10, 20, 30}));
        QCOMPARE(ds.RecNo(), 2);  // stays on the last row at the end
        ds.Last();
        // Last lands on row 2, so Prior moves to row 1, the brake-pad row.
        ds.Prior();
        QCOMPARE(ds.FieldByName(QStringLiteral("ADI")).AsString(), QStringLiteral("Fren Balatası"));
    }

    // With no rows there is no current record: both Eof and Bof hold, RecNo is -1 and fields read
    // as null. The field definitions survive, both here and after EmptyDataSet.
    void emptyDataSetHasNoCurrentRecord() {
        ClientDataSet ds;
        DataTable t = stockRows();
        t.clearRows();
        ds.setData(t);
        QVERIFY(ds.Eof() && ds.Bof());
        QCOMPARE(ds.RecNo(), -1);
        QVERIFY(ds.FieldByName(QStringLiteral("ADI")).IsNull());
        QCOMPARE(ds.FieldCount(), 3);
        ds.setData(stockRows());
        ds.EmptyDataSet();
        QCOMPARE(ds.RecordCount(), 0);
        QCOMPARE(ds.FieldCount(), 3);
    }

    // Locate compares values exactly and leaves the cursor alone on a miss. The third argument
    // makes the text match ignore case, so the upper-case name finds row 0.
    void locateFindsByValue() {
        ClientDataSet ds;
        ds.setData(stockRows());
        QVERIFY(ds.Locate(QStringLiteral("STOK_STOKNO"), 30));
        QCOMPARE(ds.RecNo(), 2);
        QVERIFY(!ds.Locate(QStringLiteral("STOK_STOKNO"), 99));
        QCOMPARE(ds.RecNo(), 2);  // unchanged when nothing matches
        QVERIFY(!ds.Locate(QStringLiteral("ADI"), QStringLiteral("yağ filtresi")));
        QVERIFY(ds.Locate(QStringLiteral("ADI"), QStringLiteral("YAĞ FILTRESI"), true));
        QCOMPARE(ds.RecNo(), 0);
    }

    void editPostAndCancel() {
        ClientDataSet ds;
        ds.setData(stockRows());
        ds.Locate(QStringLiteral("STOK_STOKNO"), 20);
        // Assigning outside Edit throws. Edits go to a record buffer that cell() does not see
        // until Post.
        QVERIFY_THROWS_EXCEPTION(Error, ds.FieldByName(QStringLiteral("FIYAT")).setValue(1.0));
        ds.Edit();
        ds.FieldByName(QStringLiteral("FIYAT")).setValue(900.0);
        QCOMPARE(ds.FieldByName(QStringLiteral("FIYAT")).AsFloat(), 900.0);
        QCOMPARE(ds.cell(1, 2).toDouble(), 850.0);  // not posted yet
        ds.Post();
        QCOMPARE(ds.cell(1, 2).toDouble(), 900.0);
        ds.Edit();
        ds.FieldByName(QStringLiteral("ADI")).setValue(QStringLiteral("değişti"));
        // Cancel throws away the buffered name, so the stored row's text shows again.
        ds.Cancel();
        QCOMPARE(ds.FieldByName(QStringLiteral("ADI")).AsString(), QStringLiteral("Fren Balatası"));
    }

    // Post checks the whole buffer before writing anything. The non-numeric stock number throws
    // ProtocolError, the earlier name change is not stored either, and the dataset stays in Edit.
    void refusedValueLeavesTheRecordAsItWas() {
        ClientDataSet ds;
        ds.setData(stockRows());
        ds.Edit();
        ds.FieldByName(QStringLiteral("ADI")).setValue(QStringLiteral("yeni ad"));
        ds.FieldByName(QStringLiteral("STOK_STOKNO")).setValue(QStringLiteral("on iki"));
        QVERIFY_THROWS_EXCEPTION(ProtocolError, ds.Post());
        QCOMPARE(ds.cell(0, 1).toString(), QStringLiteral("Yağ Filtresi"));
        QCOMPARE(ds.state(), ClientDataSet::State::Edit);
    }

    // Each Append followed by Post adds a row and leaves the cursor on it, so RecNo is 1 after the
    // second. A field never assigned reads as null. Deleting row 0 moves the cursor to the row
    // that was second, with ID 2. An unknown field name throws.
    void appendAndDelete() {
        ClientDataSet ds;
        ds.addField(QStringLiteral("ID"), DbxType::Int32);
        ds.addField(QStringLiteral("AD"), DbxType::WideString);
        ds.CreateDataSet();
        ds.Append();
        ds.FieldByName(QStringLiteral("ID")).setValue(1);
        ds.FieldByName(QStringLiteral("AD")).setValue(QStringLiteral("Kargo İle Gönderim"));
        ds.Post();
        ds.Append();
        ds.FieldByName(QStringLiteral("ID")).setValue(2);
        ds.Post();
        QCOMPARE(ds.RecordCount(), 2);
        QCOMPARE(ds.RecNo(), 1);
        QVERIFY(ds.FieldByName(QStringLiteral("AD")).IsNull());
        ds.First();
        ds.Delete();
        QCOMPARE(ds.RecordCount(), 1);
        QCOMPARE(ds.FieldByName(QStringLiteral("ID")).AsInteger(), 2);
        QVERIFY_THROWS_EXCEPTION(Error, ds.FieldByName(QStringLiteral("YOK")));
    }

    void modelFollowsTheDataSetAndBulkLoadsResetOnce() {
        ClientDataSet ds;
        ds.setData(stockRows());
        DataSetModel model;
        model.setDataSet(&ds);
        QCOMPARE(model.rowCount(), 3);
        QCOMPARE(model.columnCount(), 3);
        QCOMPARE(model.data(model.index(0, 1)).toString(), QStringLiteral("Yağ Filtresi"));
        QCOMPARE(model.data(model.index(0, 0), DataSetModel::RawValueRole), QVariant(10));
        QCOMPARE(model.headerData(2, Qt::Horizontal).toString(), QStringLiteral("FIYAT"));

        QSignalSpy resets(&model, &QAbstractItemModel::modelReset);
        QSignalSpy changes(&model, &QAbstractItemModel::dataChanged);
        QSignalSpy inserts(&model, &QAbstractItemModel::rowsInserted);
        // While controls are disabled, the model gets no signals for the reload, empty and reload
        // that follow. EnableControls then sends exactly one reset.
        ds.DisableControls();
        ds.setData(stockRows());
        ds.EmptyDataSet();
        ds.setData(stockRows());
        QCOMPARE(resets.size(), 0);
        QCOMPARE(model.data(model.index(5, 0)),
                 QVariant());  // out-of-range rows are answered safely
        ds.EnableControls();
        QCOMPARE(resets.size(), 1);

        // Posting an edit gives one dataChanged, and an Append followed by Post gives one
        // rowsInserted.
        ds.Edit();
        ds.FieldByName(QStringLiteral("ADI")).setValue(QStringLiteral("x"));
        ds.Post();
        QCOMPARE(changes.size(), 1);
        ds.Append();
        ds.Post();
        QCOMPARE(inserts.size(), 1);
        QCOMPARE(model.rowCount(), 4);
        model.setDataSet(nullptr);
        QCOMPARE(model.rowCount(), 0);
    }

    // The model drops its pointer when its dataset is destroyed, so afterwards it reports no
    // dataset and no rows.
    void modelOutlivingItsDataSetForgetsIt() {
        DataSetModel model;
        {
            ClientDataSet ds;
            ds.setData(stockRows());
            model.setDataSet(&ds);
            QCOMPARE(model.rowCount(), 3);
        }
        QCOMPARE(model.dataSet(), nullptr);
        QCOMPARE(model.rowCount(), 0);
    }

    void moneyFormats_data() {
        QTest::addColumn<QString>("format");
        QTest::addColumn<double>("value");
        QTest::addColumn<QString>("locale");
        QTest::addColumn<QString>("expected");
        const QString money = QStringLiteral("#,###,##0.00");
        // Each row gives a format, value, locale and expected text. Halves round up from the
        // decimal form, so 2.675 gives 2,68. The value 999.995 carries to 1.000,00. A negative
        // that rounds to zero loses its sign. A doubled 0 forces two integer digits, and # places
        // after the point drop trailing zeros.
        QTest::newRow("thousands") << money << 1234.5 << "tr_TR"
                                   << "1.234,50";
        QTest::newRow("millions negative") << money << -1234567.891 << "tr_TR"
                                           << "-1.234.567,89";
        QTest::newRow("half up from decimal form") << money << 2.675 << "tr_TR"
                                                   << "2,68";
        QTest::newRow("1.005") << money << 1.005 << "tr_TR"
                               << "1,01";
        QTest::newRow("0.125") << money << 0.125 << "tr_TR"
                               << "0,13";
        QTest::newRow("carry") << money << 999.995 << "tr_TR"
                               << "1.000,00";
        QTest::newRow("zero") << money << 0.0 << "tr_TR"
                              << "0,00";
        QTest::newRow("tiny negative is zero") << money << -0.001 << "tr_TR"
                                               << "0,00";
        QTest::newRow("two integer digits") << QStringLiteral("#,###,##00.00") << 5.0 << "tr_TR"
                                            << "05,00";
        QTest::newRow("english") << money << 1234.5 << "en_US"
                                 << "1,234.50";
        QTest::newRow("optional decimals") << QStringLiteral("0.##") << 2.5 << "tr_TR"
                                           << "2,5";
    }
    void moneyFormats() {
        QFETCH(QString, format);
        QFETCH(double, value);
        QFETCH(QString, locale);
        QFETCH(QString, expected);
        QCOMPARE(formatFloat(format, value, QLocale(locale)), expected);
    }

    // The display format is set on column 2 only, so the integer column still shows plain 30.
    // FieldByName(...).DisplayText uses the same format for the cursor's row.
    void displayFormatAppliesToFloatColumns() {
        ClientDataSet ds;
        ds.setLocale(QLocale(QStringLiteral("tr_TR")));
        ds.setData(stockRows());
        ds.setDisplayFormat(2, QStringLiteral("#,###,##0.00"));
        QCOMPARE(ds.displayText(2, 2), QStringLiteral("5.600,25"));
        QCOMPARE(ds.displayText(2, 0), QStringLiteral("30"));
        ds.Last();
        QCOMPARE(ds.FieldByName(QStringLiteral("FIYAT")).DisplayText(), QStringLiteral("5.600,25"));
    }

    // CopyReaderToDataSet starts from the reader's current position and uses it up. A fresh reader
    // copies all 3 rows, one advanced once copies 2, and an empty reader leaves 0 rows but keeps
    // the 3 typed fields.
    void readerRowsIntoTheDataSet() {
        ClientDataSet ds;
        TableReader reader(stockRows());
        CopyReaderToDataSet(reader, ds);
        QCOMPARE(ds.RecordCount(), 3);
        QCOMPARE(ds.FieldByName(QStringLiteral("ADI")).AsString(), QStringLiteral("Yağ Filtresi"));
        QVERIFY(!reader.Next());

        TableReader advanced(stockRows());
        QVERIFY(advanced.Next());  // the first row was read by the caller
        CopyReaderToDataSet(advanced, ds);
        QCOMPARE(ds.RecordCount(), 2);

        DataTable noRows = stockRows();
        noRows.clearRows();
        TableReader empty(noRows);
        CopyReaderToDataSet(empty, ds);
        QCOMPARE(ds.RecordCount(), 0);
        QCOMPARE(ds.FieldCount(), 3);
        QCOMPARE(ds.fieldInfo(2).type, DbxType::Double);
    }

    void streamTakeOver() {
        QByteArray bytes(2048, 'x');
        CountingDevice exact(bytes);
        const auto accepted = ReadResultStream(exact, 2048);
        QVERIFY(accepted.has_value());
        QCOMPARE(*accepted, bytes);
        // The expected 2048 bytes arrive as two 1024-byte reads, followed by a zero-length read
        // that finds the end. A stream shorter than the expected size gives no result. An expected
        // size of 0 gives no result without reading at all.
        QCOMPARE(exact.reads, (QList<qint64>{1024, 1024, 0}));

        CountingDevice shortStream(QByteArray(4000, 'y'));
        QVERIFY(!ReadResultStream(shortStream, 5000).has_value());

        CountingDevice nothing(QByteArray(10, 'z'));
        QVERIFY(!ReadResultStream(nothing, 0).has_value());
        QVERIFY(nothing.reads.isEmpty());

        // A stream read before is read again from its start.
        QBuffer used;
        used.setData(QByteArray(1500, 'w'));
        used.open(QIODevice::ReadOnly);
        used.read(700);
        // The QBuffer is already 700 bytes in, yet all 1500 bytes come back, so ReadResultStream
        // reads from the start.
        QCOMPARE(ReadResultStream(used, 1500)->size(), 1500);
    }
};

// Runs the tests under a console application with no GUI.
QTEST_GUILESS_MAIN(TestDataSet)
#include "tst_dataset.moc"
