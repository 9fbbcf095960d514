/*
 * Writes a grid view's filtered rows into a workbook and wraps that in a save flow.
 * exportGridToExcel maps each visible column to its data-set field and declares workbook columns
 * with cell kinds taken from the field types. It then copies the raw cells of every row the filter
 * passes. saveToExcel takes the file name from a one-shot test answer or from the save dialog,
 * brackets the export with the view's beginUpdate and endUpdate, and reports where the file went.
 */
#include "common/gridexport.h"

#include <optional>

#include "common/desktop.h"
#include "common/grid.h"
#include "common/savedialog.h"
#include "common/utils.h"
#include "common/xlswriter.h"

namespace zerda {

namespace {

// A function-local static holds the test answer; it is empty until setNextSaveFileName sets it.
std::optional<QString>& nextSaveFileName() {
    static std::optional<QString> name;
    return name;
}

// Whole and floating-point numbers become number cells; both string types fall back to text.
XlsWorkbook::Kind kindOf(DbxType type) {
    switch (type) {
        case DbxType::Int32:
        case DbxType::Int64:
        case DbxType::Double:
            return XlsWorkbook::Kind::Number;
        case DbxType::Date:
            return XlsWorkbook::Kind::Date;
        case DbxType::DateTime:
            return XlsWorkbook::Kind::DateTime;
        case DbxType::Boolean:
            return XlsWorkbook::Kind::Boolean;
        case DbxType::AnsiString:
        case DbxType::WideString:
            break;
    }
    return XlsWorkbook::Kind::Text;
}

}  // namespace

void exportGridToExcel(TcxGridView* view, const QString& path) {
    XlsWorkbook book;
    const ClientDataSet* ds = view->dataSet();
    const QList<GridColumn*> columns = view->visibleColumns();
    QList<int> fields;
    for (GridColumn* c : columns) {
        // With no data set or no field name the index is -1; every column with a negative index is
        // written as empty text, so the sheet keeps the view's column order.
        const int field = ds && !c->fieldName.isEmpty() ? ds->FieldIndex(c->fieldName) : -1;
        fields << field;
        const QString caption = c->caption.isEmpty() ? c->fieldName : c->caption;
        if (field < 0) {
            book.addColumn(caption, XlsWorkbook::Kind::Text);
            continue;
        }
        const DbxType type = ds->fieldInfo(field).type;
        // Integers keep no decimals; doubles carry the grid's display format.
        const QString format = type == DbxType::Double ? ds->displayFormat(field) : QString();
        book.addColumn(caption, kindOf(type), format);
    }
    // Every row the filter lets through, in collapsed groups too.
    const int rows = view->filteredRowCount();
    // Raw data-set cells are written, not the view's display texts, so their look comes from the
    // column kinds and formats declared above.
    for (int r = 0; r < rows; ++r) {
        const int row = view->dataSetRowOfFiltered(r);
        QVariantList values;
        for (int field : fields)
            values << (ds && field >= 0 ? ds->cell(row, field) : QVariant());
        book.addRow(values);
    }
    book.save(path);
}

void setNextSaveFileName(const QString& name) {
    nextSaveFileName() = name;
}

QString saveToExcel(QWidget* parent, TcxGridView* view) {
    QString chosen;
    // The test answer is cleared on use, so the next call shows the dialog again.
    if (nextSaveFileName()) {
        chosen = *nextSaveFileName();
        nextSaveFileName().reset();
    } else {
        chosen = askSaveFileName(parent, QStringLiteral("Excel Kaydet"), BelgelerKlasoru(),
                                 QStringLiteral("Excel (*.xls*)"));
    }
    // An empty name, from a cancelled dialog or an empty test answer, writes nothing.
    if (chosen.isEmpty())
        return {};
    QString path = xlsPath(chosen);
    // beginUpdate and endUpdate must pair, so an exception from the export ends the update before
    // it is rethrown.
    view->beginUpdate();
    try {
        exportGridToExcel(view, path);
    } catch (...) {
        view->endUpdate();
        throw;
    }
    view->endUpdate();
    showSavedNotice(parent, path);
    return path;
}

}  // namespace zerda
