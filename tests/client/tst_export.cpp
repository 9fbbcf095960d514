/*
 * Exercises the export of a grid view to an .xls file and its read-back. saveToExcel takes its
 * file name from whatever setNextSaveFileName or the modal handler supplies, writes the workbook
 * and shows a notice. readBack then returns the rows as cells that keep the reader's types. Other
 * tests call the workbook writer directly to check its errors, and check xlsPath's choice of
 * extension. setNextSaveFileName and setModalHandler must be set before saveToExcel runs. The
 * handler is cleared afterwards so later tests see no dialog hook.
 */
#include <QAbstractProxyModel>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QMessageBox>
#include <QTemporaryDir>
#include <QtTest>

#include "common/desktop.h"
#include "common/grid.h"
#include "common/gridexport.h"
#include "common/utils.h"
#include "common/xlswriter.h"

#include "support/tables.h"
#include "support/xlsreadback.h"
using namespace zerda;

namespace {

// A whole number may be read back as either an int or a double cell, so both count as a number.
bool isNumber(const Cell& c) {
    return c.type == FREEXL_CELL_INT || c.type == FREEXL_CELL_DOUBLE;
}

// Three rows. Row 2 leaves the name, date and date-time empty so that null cells can be checked.
// Row 3 has a negative amount and a leap-day date.
DataTable orderLines() {
    return tableOf({{"SIRANO", DbxType::Int32},
                    {"STOKADI", DbxType::WideString},
                    {"TUTAR", DbxType::Double},
                    {"TARIH", DbxType::Date},
                    {"ZAMAN", DbxType::DateTime},
                    {"GIZLI", DbxType::WideString}},
                   {{1, QStringLiteral("FREN BALATASI ÖN ŞĞÜİ"), 1234.5, QDate(2026, 11, 30),
                     QDateTime(QDate(2026, 11, 30), QTime(14, 30)), QStringLiteral("x")},
                    {2, QVariant(), 0.25, QVariant(), QVariant(), QStringLiteral("y")},
                    {3, QStringLiteral("Yağ Filtresi"), -10.0, QDate(2024, 2, 29),
                     QDateTime(QDate(2024, 2, 29), QTime(8, 5)), QStringLiteral("z")}});
}

// The order lines in a grid that shows their sequence numbers alone.
struct SequenceGrid {
    // Declared before grid, so the grid, which is handed &ds, is destroyed first.
    ClientDataSet ds;
    TcxGrid grid{QStringLiteral("g"), QStringLiteral("v")};
    SequenceGrid() {
        ds.setData(orderLines());
        grid.view()->addColumn(QStringLiteral("c1"), QStringLiteral("SIRANO"),
                               QStringLiteral("Sıra"));
        grid.view()->setDataSet(&ds);
    }
};

// The modification date a file dialog's list shows for a file.
QString shownModified(QFileDialog* dialog, const QString& path) {
    // If the dialog's list is not a proxy over a QFileSystemModel, this returns empty. The
    // caller's wait then runs out and the dialog is rejected.
    QAbstractProxyModel* shown = dialog->proxyModel();
    auto* files = shown ? qobject_cast<QFileSystemModel*>(shown->sourceModel()) : nullptr;
    if (!files)
        return {};
    // Column 3 of a QFileSystemModel is the modification date. Mapping it through the proxy gives
    // the text the list actually shows.
    return shown->mapFromSource(files->index(path, 3)).data().toString();
}

}  // namespace

class TestExport : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void gridReadsBackWithValuesAndTypes() {
        ClientDataSet ds;
        ds.setData(orderLines());
        FormatAyarla(ds);
        TcxGrid grid(QStringLiteral("cxGrid2"), QStringLiteral("cxGridDBTableView1"));
        TcxGridView* view = grid.view();
        view->addColumn(QStringLiteral("c1"), QStringLiteral("SIRANO"), QStringLiteral("Sıra"));
        view->addColumn(QStringLiteral("c2"), QStringLiteral("STOKADI"),
                        QStringLiteral("Stok Adı"));
        view->addColumn(QStringLiteral("c3"), QStringLiteral("TUTAR"), QStringLiteral("Tutar"));
        view->addColumn(QStringLiteral("c4"), QStringLiteral("TARIH"), QStringLiteral("Tarih"));
        view->addColumn(QStringLiteral("c5"), QStringLiteral("ZAMAN"), QStringLiteral("Saat"));
        // Hidden, so it must be missing from the file: the header row read back has five cells,
        // not six.
        view->addColumn(QStringLiteral("c6"), QStringLiteral("GIZLI"), QStringLiteral("Gizli"))
            ->setVisible(false);
        view->setDataSet(&ds);

        QTemporaryDir dir;
        // An .xlsx name is chosen on purpose. The file must be written as .xls, and no .xlsx may
        // be left behind.
        setNextSaveFileName(dir.filePath(QStringLiteral("sepet.xlsx")));
        QWidget window;
        const QString written = saveToExcel(&window, view);
        QCOMPARE(written, dir.filePath(QStringLiteral("sepet.xls")));
        QVERIFY(!QFile::exists(dir.filePath(QStringLiteral("sepet.xlsx"))));
        // The user is told where the file went.
        auto* notice = window.findChild<QMessageBox*>(QStringLiteral("savedNotice"));
        QVERIFY(notice && notice->isVisible());
        QVERIFY(notice->text().contains(QDir::toNativeSeparators(written)));

        const auto rows = readBack(written);
        // One caption row plus the three data rows.
        QCOMPARE(rows.size(), 4);
        QCOMPARE(rows[0].size(), 5);  // the hidden column is left out
        QStringList captions;
        for (const Cell& c : rows[0])
            captions << c.text;
        QCOMPARE(captions, (QStringList{"Sıra", "Stok Adı", "Tutar", "Tarih", "Saat"}));
        // rows[0] holds captions, so the first data row is rows[1].
        QVERIFY(isNumber(rows[1][0]) && rows[1][0].number == 1);
        QCOMPARE(rows[1][1].text, QStringLiteral("FREN BALATASI ÖN ŞĞÜİ"));
        QVERIFY(isNumber(rows[1][2]));
        QCOMPARE(rows[1][2].number, 1234.5);
        QCOMPARE(rows[1][3].type, FREEXL_CELL_DATE);
        QCOMPARE(rows[1][3].text, QStringLiteral("2026-11-30"));
        QCOMPARE(rows[1][4].type, FREEXL_CELL_DATETIME);
        QVERIFY(rows[1][4].text.startsWith(QStringLiteral("2026-11-30 14:30")));
        // The invalid QVariant values of row 2 come back as null cells, not as empty strings or
        // zeros.
        QCOMPARE(rows[2][1].type, FREEXL_CELL_NULL);
        QCOMPARE(rows[2][3].type, FREEXL_CELL_NULL);
        QCOMPARE(rows[3][2].number, -10.0);
        QCOMPARE(rows[3][3].text, QStringLiteral("2024-02-29"));
    }

    void filteredRowsAreWhatIsExported() {
        SequenceGrid lines;
        TcxGrid& grid = lines.grid;
        // Only rows whose first column shows "3" are allowed, so the file holds the caption row
        // and the single row with SIRANO 3.
        grid.view()->filter()->setAllowed(0, {QStringLiteral("3")});
        QTemporaryDir dir;
        exportGridToExcel(grid.view(), dir.filePath(QStringLiteral("a.xls")));
        const auto rows = readBack(dir.filePath(QStringLiteral("a.xls")));
        QCOMPARE(rows.size(), 2);
        QCOMPARE(rows[1][0].number, 3.0);
    }

    void cancellingWritesNothing() {
        ClientDataSet ds;
        TcxGrid grid(QStringLiteral("g"), QStringLiteral("v"));
        // An empty name is what a cancelled dialog yields. saveToExcel then returns an empty path.
        setNextSaveFileName(QString());
        QCOMPARE(saveToExcel(nullptr, grid.view()), QString());
    }

    // A file with a known modification time is placed in the folder. The handler waits until the
    // dialog lists it, records the date shown, picks "yeni" with no extension and accepts.
    void saveDialogDatesAreTurkishWhateverTheSystemSpeaks() {
        QTemporaryDir dir;
        QFile old(dir.filePath(QStringLiteral("eski.xls")));
        QVERIFY(old.open(QIODevice::WriteOnly));
        QVERIFY(old.setFileTime(QDateTime(QDate(2026, 11, 1), QTime(9, 5)),
                                QFileDevice::FileModificationTime));
        old.close();
        QString shownDate;
        setModalHandler([&](QDialog* dialog) {
            auto* files = qobject_cast<QFileDialog*>(dialog);
            // Any dialog other than the file dialog is rejected.
            if (!files)
                return int(QDialog::Rejected);
            dialog->show();
            // Polls with qWaitFor's default timeout, because the file system model fills its list
            // asynchronously.
            const bool listed = QTest::qWaitFor([&] {
                shownDate = shownModified(files, old.fileName());
                return !shownDate.isEmpty();
            });
            if (!listed)
                return int(QDialog::Rejected);
            // Given without an extension, so the written path at the end must gain ".xls".
            files->selectFile(dir.filePath(QStringLiteral("yeni")));
            return int(QDialog::Accepted);
        });
        SequenceGrid lines;
        TcxGrid& grid = lines.grid;
        QWidget window;
        const QString written = saveToExcel(&window, grid.view());
        // Cleared so that no later test is answered by this handler.
        setModalHandler({});
        // Day.month.year with a 24-hour time is the Turkish form, whatever locale the system runs
        // in.
        QCOMPARE(shownDate, QStringLiteral("01.11.2026 09:05"));
        QCOMPARE(written, dir.filePath(QStringLiteral("yeni.xls")));
        QVERIFY(QFile::exists(written));
    }

    void unwritableFolderIsAnError() {
        XlsWorkbook book;
        book.addColumn(QStringLiteral("a"), XlsWorkbook::Kind::Text);
        // The folder does not exist, so save must throw Error instead of failing silently.
        QVERIFY_THROWS_EXCEPTION(Error, book.save(QStringLiteral("/yok/klasor/dosya.xls")));
    }

    void tooManyRowsForTheFormat() {
        XlsWorkbook book;
        book.addColumn(QStringLiteral("a"), XlsWorkbook::Kind::Number);
        // Exactly kMaxRows data rows is already enough to throw. The error comes from building the
        // stream, not from addRow.
        for (int i = 0; i < XlsWorkbook::kMaxRows; ++i)
            book.addRow({i});
        QVERIFY_THROWS_EXCEPTION(Error, book.workbookStream());
    }

    // Any extension, or none, becomes .xls. An existing .xls is left as it is.
    void extensionIsReplaced_data() {
        QTest::addColumn<QString>("chosen");
        QTest::addColumn<QString>("written");
        QTest::newRow("xlsx") << "/tmp/a/rapor.xlsx"
                              << "/tmp/a/rapor.xls";
        QTest::newRow("xls") << "/tmp/a/rapor.xls"
                             << "/tmp/a/rapor.xls";
        QTest::newRow("none") << "/tmp/a/rapor"
                              << "/tmp/a/rapor.xls";
        QTest::newRow("other") << "/tmp/a/rapor.txt"
                               << "/tmp/a/rapor.xls";
    }
    void extensionIsReplaced() {
        QFETCH(QString, chosen);
        QFETCH(QString, written);
        QCOMPARE(xlsPath(chosen), written);
    }
};

QTEST_MAIN(TestExport)
#include "tst_export.moc"
