/*
 * Checks TcxGrid and its table view bound to a ClientDataSet: fields shown through columns, the
 * column chooser, header filters and footer sums, sizing columns by weight, two-line captions,
 * mouse and keyboard handling, grouping, and the speed of large sets. Fixture builds a basket
 * table and adds seven columns before setDataSet. This includes a hidden one and one bound to no
 * field, so the view's column indexes are SEC 0, STOKADI 1, MARKA 2, TUTAR 3, SIRANO 4, DURUM 5,
 * BILGI 6. initTestCase makes tr_TR the default locale, so the expected texts use "." for
 * thousands and "," for decimals.
 */
#include <QAction>
#include <QApplication>
#include <QElapsedTimer>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QScrollBar>
#include <QSignalSpy>
#include <QtTest>

#include "common/grid.h"
#include "common/gridgroups.h"
#include "common/ownrowsview.h"
#include "common/utils.h"

#include "support/tables.h"
#include "support/timing.h"
using namespace zerda;

namespace {

// Row i (from 0) gets SIRANO i+1, SEC i%2, a make cycling FIAT, FORD, RENAULT, TUTAR 100.25*(i+1)
// and DURUM i%6. For example, row 1 is SEC 1, FORD, 200.50 and DURUM 1.
DataTable basket(int rows) {
    DataTable t = tableOf({{"SIRANO", DbxType::Int32},
                           {"SEC", DbxType::Int32},
                           {"STOKADI", DbxType::WideString},
                           {"MARKA", DbxType::WideString},
                           {"TUTAR", DbxType::Double},
                           {"DURUM", DbxType::Int32}});
    const QStringList makes = {QStringLiteral("FIAT"), QStringLiteral("FORD"),
                               QStringLiteral("RENAULT")};
    for (int i = 0; i < rows; ++i) {
        t.column(0).appendInteger(i + 1);
        t.column(1).appendInteger(i % 2);
        t.column(2).appendText(QStringLiteral("Fren Balatası %1").arg(i));
        t.column(3).appendText(makes[i % 3]);
        t.column(4).appendReal(100.25 * (i + 1));
        t.column(5).appendInteger(i % 6);
    }
    // Called once, after every value has been appended and before the table is returned.
    t.finishColumns();
    return t;
}

// The fourth addColumn argument is the column's tag. The sizing tests read the tag as its weight.
struct Fixture {
    ClientDataSet ds;
    TcxGrid grid{QStringLiteral("cxGrid2"), QStringLiteral("cxGridDBTableView1")};
    // Initialised from grid, which works only because grid is declared before view.
    TcxGridView* view = grid.view();
    Fixture(int rows = 4) {
        ds.setData(basket(rows));
        FormatAyarla(ds);
        auto* sec = view->addColumn(QStringLiteral("cxGridDBTableView1SEC"), QStringLiteral("SEC"),
                                    QStringLiteral("Seç"), 1);
        sec->kind = GridColumn::Kind::Check;
        view->addColumn(QStringLiteral("cxGridDBTableView1STOKADI"), QStringLiteral("STOKADI"),
                        QStringLiteral("Stok Adı"), 4);
        view->addColumn(QStringLiteral("cxGridDBTableView1MARKA"), QStringLiteral("MARKA"),
                        QStringLiteral("Marka"), 2);
        auto* amount = view->addColumn(QStringLiteral("cxGridDBTableView1TUTAR"),
                                       QStringLiteral("TUTAR"), QStringLiteral("Tutar"), 2);
        amount->summary = GridColumn::Summary::Sum;
        amount->alignment = Qt::AlignRight | Qt::AlignVCenter;
        auto* number = view->addColumn(QStringLiteral("cxGridDBTableView1SIRANO"),
                                       QStringLiteral("SIRANO"), QString(), 1);
        number->setVisible(false);
        // Kept out of the column chooser, so the user cannot bring back this hidden column.
        number->userMayShow = false;
        auto* state = view->addColumn(QStringLiteral("cxGridDBTableView1DURUM"),
                                      QStringLiteral("DURUM"), QStringLiteral("Durum"), 1);
        state->kind = GridColumn::Kind::Icon;
        // DURUM value 1 shows the tooltip "Var". Row 1 has DURUM 1, so the check in
        // columnsShowTheirFields relies on this.
        state->icons.insert(1, {QIcon(), QStringLiteral("Var")});
        // The empty field name leaves this column bound to nothing. Its cells hold no value.
        view->addColumn(QStringLiteral("cxGridDBTableView1BILGI"), QString(),
                        QStringLiteral("Bilgi"), 2);
        view->setDataSet(&ds);
        grid.resize(1000, 400);
    }
    QAbstractItemModel* model() { return view->model(); }
};

}  // namespace

class TestGrid : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Every formatted number and the sort order below depend on this locale, not on the system's.
    void initTestCase() { QLocale::setDefault(QLocale(QStringLiteral("tr_TR"))); }

    void columnsShowTheirFields() {
        Fixture f;
        QCOMPARE(f.model()->rowCount(), 4);
        QCOMPARE(f.model()->headerData(1, Qt::Horizontal).toString(), QStringLiteral("Stok Adı"));
        QCOMPARE(f.model()->index(0, 1).data().toString(), QStringLiteral("Fren Balatası 0"));
        // Row 1's TUTAR is 200.5. It is shown with a Turkish decimal comma, while RawValueRole
        // still gives the double.
        QCOMPARE(f.model()->index(1, 3).data().toString(), QStringLiteral("200,50"));
        QCOMPARE(f.model()->index(1, 3).data(DataSetModel::RawValueRole).toDouble(), 200.5);
        QVERIFY(!f.model()->index(0, 6).data().isValid());  // bound to no field
        QVERIFY(f.view->isColumnHidden(4));
        QCOMPARE(f.model()->index(1, 5).data(Qt::ToolTipRole).toString(), QStringLiteral("Var"));
        // Object names come from the constructor and addColumn strings, so findChild finds the
        // view and its columns.
        QCOMPARE(f.grid.findChild<TcxGridView*>(QStringLiteral("cxGridDBTableView1")), f.view);
        QVERIFY(f.view->findChild<GridColumn*>(QStringLiteral("cxGridDBTableView1TUTAR")));
    }

    void columnChooserOffersOnlyWhatTheUserMayShow() {
        Fixture f;
        QMenu* menu = f.view->columnChooserMenu();
        QStringList offered;
        for (QAction* a : menu->actions())
            offered << a->text();
        // SIRANO has an empty caption and userMayShow false. Neither its caption nor its field
        // name may appear in the menu.
        QVERIFY(!offered.contains(QString()) && !offered.contains(QStringLiteral("SIRANO")));
        QVERIFY(offered.contains(QStringLiteral("Marka")));
        // Unchecking the action hides the column both in the view and on the GridColumn.
        for (QAction* a : menu->actions())
            if (a->text() == QStringLiteral("Marka"))
                a->setChecked(false);
        QVERIFY(f.view->isColumnHidden(2));
        QVERIFY(!f.view->column(QStringLiteral("cxGridDBTableView1MARKA"))->visible());
        // The test deletes the menu it got from columnChooserMenu.
        delete menu;
    }

    void headerFilterAndFooter() {
        Fixture f(6);
        // Footer text is computed here, before footerText is read.
        f.grid.refreshFooter();
        GridColumn* amount = f.view->column(QStringLiteral("cxGridDBTableView1TUTAR"));
        QCOMPARE(f.grid.footerText(amount), QStringLiteral("2.105,25"));  // 100,25 * (1+...+6)
        QCOMPARE(f.view->filterValues(2),
                 (QStringList{QStringLiteral("FIAT"), QStringLiteral("FORD"),
                              QStringLiteral("RENAULT")}));
        // Allowing only FORD keeps rows i=1 and i=4 (SIRANO 2 and 5). So view row 1 is data set
        // row 4, data set row 0 has no view row, and the footer drops to 200.50+501.25.
        f.view->filter()->setAllowed(2, {QStringLiteral("FORD")});
        QCOMPARE(f.model()->rowCount(), 2);
        QCOMPARE(f.view->dataSetRow(1), 4);
        QCOMPARE(f.view->viewRow(0), -1);
        QCOMPARE(f.grid.footerText(amount), QStringLiteral("701,75"));  // rows 2 and 5
        f.view->filter()->clearAll();
        QCOMPARE(f.model()->rowCount(), 6);
    }

    // Values are listed in Turkish order whatever the system's language; money is right-aligned
    // unless a column says otherwise.
    void turkishOrderAndMoneyOnTheRight() {
        Fixture f(5);
        const QStringList names = {QStringLiteral("ZE-10"), QStringLiteral("ÇI-2"),
                                   QStringLiteral("D-3"), QStringLiteral("İNCE"),
                                   QStringLiteral("IŞIK")};
        const int name = f.ds.FieldIndex(QStringLiteral("STOKADI"));
        for (int row = 0; row < names.size(); ++row) {
            // Each rename is written inside an Edit/Post pair on the current record. The view must
            // pick up the posted values.
            f.ds.setRecNo(row);
            f.ds.Edit();
            f.ds.Fields(name).setValue(names[row]);
            f.ds.Post();
        }
        QCOMPARE(f.view->filterValues(1),
                 (QStringList{QStringLiteral("ÇI-2"), QStringLiteral("D-3"), QStringLiteral("IŞIK"),
                              QStringLiteral("İNCE"), QStringLiteral("ZE-10")}));
        auto alignment = [&](int column) {
            return f.model()->index(0, column).data(Qt::TextAlignmentRole).value<Qt::Alignment>();
        };
        QVERIFY(alignment(1) & Qt::AlignLeft);
        QVERIFY(alignment(3) & Qt::AlignRight);  // TUTAR, as its column says
        // Setting the column to left alignment still leaves its numeric cells right-aligned, as
        // the check below expects.
        f.view->column(QStringLiteral("cxGridDBTableView1TUTAR"))->alignment =
            Qt::AlignLeft | Qt::AlignVCenter;
        QVERIFY(alignment(3) & Qt::AlignRight);  // a number left at the default
    }

    void tickBoxClickIsReported() {
        Fixture f;
        f.grid.show();
        QVERIFY(QTest::qWaitForWindowExposed(&f.grid));
        // The row, the old value and the new value are read from arguments 0 and 2. A click on row
        // 1's tick box reports row 1 going from SEC 1 to 0.
        QSignalSpy toggled(f.view, &TcxGridView::checkToggled);
        const QRect cell = f.view->visualRect(f.model()->index(1, 0));
        QTest::mouseClick(f.view->viewport(), Qt::LeftButton, {}, cell.center());
        QCOMPARE(toggled.size(), 1);
        QCOMPARE(toggled[0][0].toInt(), 1);
        QCOMPARE(toggled[0][2].toInt(), 0);  // SEC was 1
    }

    void columnsSizedByWeight() {
        Fixture f;
        f.view->column(QStringLiteral("cxGridDBTableView1MARKA"))->setVisible(false);
        f.view->column(QStringLiteral("cxGridDBTableView1DURUM"))->setVisible(false);
        f.view->column(QStringLiteral("cxGridDBTableView1BILGI"))->setVisible(false);
        f.view->column(QStringLiteral("cxGridDBTableView1STOKADI"))->tag = 2;
        f.view->column(QStringLiteral("cxGridDBTableView1TUTAR"))->tag = 3;
        // Visible columns are SEC, STOKADI and TUTAR, with tags 1, 2 and 3, so the widths come out
        // in the ratio 1:2:3 (161, 322, 483). The third argument 1153 counts as wide enough for
        // weights. At 1152 the view sizes to content, so the boundary lies between the two.
        f.view->sizeColumnsByWeight(1000, true, 1153);
        QCOMPARE(f.view->columnWidth(0), 161);
        QCOMPARE(f.view->columnWidth(1), 322);
        QCOMPARE(f.view->columnWidth(3), 483);
        f.view->sizeColumnsByWeight(1000, true, 1152);  // a narrow screen fits to content
        QVERIFY(f.view->columnWidth(1) != 322);
    }

    // A column widened to what it needs takes its pixels from the others, none of which wraps,
    // rather than pushing the last one past the grid's edge.
    void widenedColumnLeavesNoScrollBar() {
        Fixture f;
        // This leaves SEC (tag 6), STOKADI (tag 1) and TUTAR (tag 2) visible, nine weights in all.
        for (const char* hidden : {"MARKA", "DURUM", "BILGI"})
            f.view->column(QStringLiteral("cxGridDBTableView1") + QLatin1String(hidden))
                ->setVisible(false);
        f.view->column(QStringLiteral("cxGridDBTableView1SEC"))->tag = 6;
        f.view->column(QStringLiteral("cxGridDBTableView1STOKADI"))->tag = 1;
        f.view->sizeColumnsByWeight(500, false, 0);
        int total = 0;
        for (int c : {0, 1, 3}) {
            // Every column must get at least its content width, and all must fit inside the grid
            // without its chrome.
            QVERIFY(f.view->columnWidth(c) >= f.view->neededWidth(c));
            total += f.view->columnWidth(c);
        }
        QVERIFY2(total <= 500 - f.view->chromeWidth(), qPrintable(QString::number(total)));
        // By weight alone the name would get about (500-30)/9 = 52 pixels. Being wider shows it
        // was raised to its needed width.
        QVERIFY(f.view->columnWidth(1) > (500 - 30) / 9);  // the name was widened
    }

    // A right click on a half-visible row focuses that row where it stands, and the menu opens
    // on it: no scroll moves another row under the menu.
    void rightClickAimsAtTheRowUnderTheMouse() {
        // Sixty rows make the view scroll, so a row can be cut by the bottom edge.
        Fixture f(60);
        QMenu menu;
        menu.addAction(QStringLiteral("Bakiyeyi Sil"));
        f.view->setContextMenu(&menu);
        f.grid.show();
        QVERIFY(QTest::qWaitForWindowExposed(&f.grid));
        f.view->setFocusedRow(0);
        // The lowest row that shows, cut by the bottom edge.
        const int height = f.view->viewport()->height();
        const int row = f.view->rowAt(height - 2);
        QVERIFY(row > 0);
        // Guards the premise: the chosen row must really be cut off, or the test would not cover
        // the case.
        QVERIFY(f.view->rowViewportPosition(row) + f.view->rowHeight(row) > height);
        const QPoint at(f.view->columnViewportPosition(1) + 5, height - 2);
        const int scrolled = f.view->verticalScrollBar()->value();
        // Press, context menu event and release are sent in the order a real right click produces
        // them. The context menu event is sent by hand.
        QTest::mousePress(f.view->viewport(), Qt::RightButton, {}, at);
        QContextMenuEvent event(QContextMenuEvent::Mouse, at, f.view->viewport()->mapToGlobal(at));
        QApplication::sendEvent(f.view->viewport(), &event);
        QTest::mouseRelease(f.view->viewport(), Qt::RightButton, {}, at);
        // The scroll position must not move, or another row would slide under the menu.
        QCOMPARE(f.view->verticalScrollBar()->value(), scrolled);
        QCOMPARE(f.view->focusedRow(), f.view->dataSetRow(row));
        // Waits, since the menu may open only after the event loop runs.
        QTRY_VERIFY(menu.isVisible());
        menu.close();
    }

    // Before any rows arrive, a sum of pieces reads "0" and a sum of money "0,00".
    void emptyFootersByTheFieldsKind() {
        // No data set is attached, so the footer sums cover no rows at all.
        TcxGrid grid(QStringLiteral("g"), QStringLiteral("v"));
        for (const char* field : {"MIKTAR", "TUTAR"})
            grid.view()
                ->addColumn(QStringLiteral("v") + QLatin1String(field), QLatin1String(field),
                            QLatin1String(field), 1)
                ->summary = GridColumn::Summary::Sum;
        grid.refreshFooter();
        // Each footer label is named after its column's name followed by "Toplam", for example
        // "vTUTARToplam".
        auto footer = [&](const char* field) {
            return grid.findChild<QLabel*>(QStringLiteral("v%1Toplam").arg(QLatin1String(field)))
                ->text();
        };
        QCOMPARE(footer("MIKTAR"), QStringLiteral("0"));
        QCOMPARE(footer("TUTAR"), QStringLiteral("0,00"));
    }

    // Squeezed, the description gives way down to a width that still reads, then the columns
    // with room beyond their need, and only then the description again.
    void descriptionKeepsAReadableWidthWhileOthersHaveRoom() {
        Fixture f;
        // The description may wrap, and TUTAR demands 300 pixels, so the 700-pixel grid must
        // squeeze someone.
        f.view->column(QStringLiteral("cxGridDBTableView1STOKADI"))->wrap = true;
        f.view->column(QStringLiteral("cxGridDBTableView1TUTAR"))->minimumWidth = 300;
        f.grid.resize(700, 300);
        f.view->sizeColumnsByWeight(700, false, 0);
        int total = 0;
        // A column's position in gridColumns is its section number in the view.
        for (const GridColumn* c : f.view->visibleColumns())
            total += f.view->columnWidth(int(f.view->gridColumns().indexOf(c)));
        QVERIFY(total <= 700 - f.view->chromeWidth());
        const int description = int(f.view->gridColumns().indexOf(
            f.view->column(QStringLiteral("cxGridDBTableView1STOKADI"))));
        // The wrapped description is held at 140 pixels, the width at which it still reads.
        QCOMPARE(f.view->columnWidth(description), 140);
    }

    // Where one-line captions would not fit, long captions take two lines and every column
    // still fits the width: no sideways scroll for the numbers at the end.
    void captionsTakeTwoLinesBeforeColumnsScroll() {
        Fixture f(4);
        // Set below two lines so the check near the end shows the header grew by itself.
        f.view->setHeaderHeight(24);  // lower than two lines: it grows to show them
        for (const char* caption : {"Teslim Edilen Miktar", "Kalan Bakiye Miktarı",
                                    "Vergi Tutarı Toplamı", "İndirim Tutarı Toplamı"}) {
            // Names are made unique with the current column count. The first added column is
            // "cxGridDBTableView1X7", since the fixture already has seven.
            auto* c = f.view->addColumn(QStringLiteral("cxGridDBTableView1X") +
                                            QString::number(f.view->gridColumns().size()),
                                        QStringLiteral("TUTAR"), QString::fromUtf8(caption), 1);
            c->alignment = Qt::AlignRight | Qt::AlignVCenter;
        }
        // A width where the columns fit with their captions on two lines, not on one.
        int needs = 0, oneLine = 0;
        for (const GridColumn* c : f.view->visibleColumns()) {
            const int section = int(f.view->gridColumns().indexOf(c));
            needs += f.view->neededWidth(section);
            oneLine += std::max(f.view->neededWidth(section), f.view->captionWidth(c->caption));
        }
        const int width = needs + std::max(30, f.view->chromeWidth()) + 4;
        QVERIFY(oneLine + f.view->chromeWidth() > width);
        f.grid.resize(width, 300);
        f.grid.show();
        QVERIFY(QTest::qWaitForWindowExposed(&f.grid));
        f.view->sizeColumnsByWeight(width, false, 0);
        int total = 0, wrapped = 0;
        for (const GridColumn* c : f.view->visibleColumns()) {
            const int section = int(f.view->gridColumns().indexOf(c));
            total += f.view->columnWidth(section);
            QVERIFY2(f.view->columnWidth(section) >= f.view->neededWidth(section),
                     qPrintable(c->caption));
            const QString shown =
                f.model()->headerData(section, Qt::Horizontal, Qt::DisplayRole).toString();
            // A caption shows a line break exactly when the column reports captionWrapped.
            QCOMPARE(shown.contains(QLatin1Char('\n')), c->captionWrapped);
            wrapped += c->captionWrapped ? 1 : 0;
        }
        QVERIFY2(total <= width - f.view->chromeWidth(), qPrintable(QString::number(total)));
        // At least the four long captions added above must wrap.
        QVERIFY(wrapped >= 4);
        QFont bold = f.view->horizontalHeader()->font();
        bold.setBold(true);
        // The header must be at least two lines of the bold header font high.
        QVERIFY(f.view->horizontalHeader()->height() >= 2 * QFontMetrics(bold).lineSpacing());
        // A two-word caption splits at the space. A single word is left on one line.
        QCOMPARE(twoLineCaption(QStringLiteral("Kalan Bakiye")), QStringLiteral("Kalan\nBakiye"));
        QCOMPARE(twoLineCaption(QStringLiteral("Tutar")), QStringLiteral("Tutar"));
    }

    void detachAndReattach() {
        Fixture f;
        // A detached view shows no rows.
        f.view->setDataSet(nullptr);
        QCOMPARE(f.model()->rowCount(), 0);
        // The data is replaced while detached. Reattaching must show the new nine rows and accept
        // focus on row 7.
        f.ds.setData(basket(9));  // filled while detached
        f.view->setDataSet(&f.ds);
        QCOMPARE(f.model()->rowCount(), 9);
        f.view->setFocusedRow(7);
        QCOMPARE(f.view->focusedRow(), 7);
    }

    void viewHoldingItsOwnRowsWithPictures() {
        // This view keeps its own rows instead of reading a data set. Rows are given as a list of
        // values in column order.
        TcxGridBandedView view(QStringLiteral("cxGridduyuruBandedDuyuru"));
        view.addColumn(QStringLiteral("RESIM"), QStringLiteral("Resim"),
                       TcxGridBandedView::Kind::Picture, 300);
        view.addColumn(QStringLiteral("BASLIK"), QStringLiteral("Başlık"),
                       TcxGridBandedView::Kind::Text);
        QImage picture(80, 40, QImage::Format_RGB32);
        picture.fill(QColor(200, 30, 30));
        // Appends are bracketed by BeginUpdate and EndUpdate.
        view.BeginUpdate();
        view.appendRow({picture, QStringLiteral("Kış Kampanyası")});
        // A null image is accepted for a row with no picture.
        view.appendRow({QImage(), QStringLiteral("Yeni Ürünler")});
        view.EndUpdate();
        QCOMPARE(view.rowCount(), 2);
        QCOMPARE(view.model()->index(0, 1).data().toString(), QStringLiteral("Kış Kampanyası"));
        view.resize(600, 400);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        const QImage shot = view.grab().toImage();
        // visualRect is in viewport coordinates. Shifting it by the viewport's position maps it
        // into the grab of the whole view.
        const QRect cell =
            view.visualRect(view.model()->index(0, 0)).translated(view.viewport()->pos());
        QCOMPARE(shot.pixelColor(cell.center()).red(), 200);  // drawn scaled into its cell
        QSignalSpy clicked(&view, &TcxGridBandedView::rowDoubleClicked);
        const QPoint second = view.visualRect(view.model()->index(1, 1)).center();
        QTest::mouseClick(view.viewport(), Qt::LeftButton, {},
                          second);  // a double click follows a press
        QTest::mouseDClick(view.viewport(), Qt::LeftButton, {}, second);
        QCOMPARE(clicked.size(), 1);
        // The signal carries the row that was double-clicked, here row 1.
        QCOMPARE(clicked[0][0].toInt(), 1);
        view.clearRows();
        QCOMPARE(view.rowCount(), 0);
    }

    void largeDataSetAttachesAndScrollsQuickly() {
        // The grid is shown first, so the timed reattach also pays for layout and painting of
        // 100,000 rows.
        Fixture f(100000);
        f.grid.show();
        QVERIFY(QTest::qWaitForWindowExposed(&f.grid));
        f.view->setDataSet(nullptr);
        QElapsedTimer timer;
        timer.start();
        f.view->setDataSet(&f.ds);
        f.view->scrollToBottom();
        f.grid.repaint();
        // The timer covers reattaching, scrolling to the bottom and a forced repaint.
        QVERIFY2(timer.elapsed() < timeLimit(1000), qPrintable(QString::number(timer.elapsed())));
        QCOMPARE(f.model()->rowCount(), 100000);
    }

    // Rows grouped by the make: the groups in ascending order, collapsed, each with a footer of
    // its own sum and count; the grid's footer over every row; the keyboard and the mouse open
    // and close a group, and focusing a row of a closed group opens it.
    void groupedRows() {
        // Seven rows give FIAT rows 0, 3 and 6, FORD rows 1 and 4, and RENAULT rows 2 and 5, by
        // data set index.
        Fixture f(7);  // makes FIAT, FORD, RENAULT in turn
        f.view->column(QStringLiteral("cxGridDBTableView1TUTAR"))->groupSummary =
            GridColumn::Summary::Sum;
        f.view->column(QStringLiteral("cxGridDBTableView1STOKADI"))->groupSummary =
            GridColumn::Summary::Count;
        f.view->groupBy(f.view->column(QStringLiteral("cxGridDBTableView1MARKA")));
        GridGroups* groups = f.view->groups();
        // Collapsed, each of the three groups shows a group row and a footer row: FIAT in view
        // rows 0 and 1, FORD in 2 and 3, RENAULT in 4 and 5.
        groups->setAllExpanded(false);
        QCOMPARE(groups->groupCount(), 3);
        QCOMPARE(f.model()->rowCount(), 6);  // a group row and a footer each
        QCOMPARE(f.model()->index(2, 0).data().toString(), QStringLiteral("Marka : FORD"));
        const int amount = 3, name = 1;
        // FORD: rows 2 and 5, 200,50 + 501,25; RENAULT: rows 3 and 6.
        QCOMPARE(f.model()->index(3, amount).data().toString(), QStringLiteral("701,75"));
        QCOMPARE(f.model()->index(3, name).data().toString(), QStringLiteral("2"));
        // RENAULT: 300.75 + 601.50.
        QCOMPARE(f.model()->index(5, amount).data().toString(), QStringLiteral("902,25"));
        // Group rows and footers map to no data set row.
        QCOMPARE(f.view->dataSetRow(0), -1);
        QCOMPARE(f.view->dataSetRow(1), -1);
        f.grid.refreshFooter();
        // The grid footer covers all seven rows: 100.25 × 28 = 2,807.00.
        QCOMPARE(f.grid.footerText(f.view->column(QStringLiteral("cxGridDBTableView1TUTAR"))),
                 QStringLiteral("2.807,00"));

        f.grid.show();
        QVERIFY(QTest::qWaitForWindowExposed(&f.grid));
        // Focus on the FORD group row. Right opens it, so its two data rows (data set 1 and 4) and
        // its footer follow, giving 8 rows. Left closes it again.
        f.view->setCurrentIndex(f.model()->index(2, 1));
        QTest::keyClick(f.view, Qt::Key_Right);
        QCOMPARE(f.model()->rowCount(), 8);
        QCOMPARE(f.view->dataSetRow(3), 1);
        QCOMPARE(f.view->dataSetRow(4), 4);
        QCOMPARE(groups->kindOf(5), GridGroups::Kind::Footer);
        QTest::keyClick(f.view, Qt::Key_Left);
        QCOMPARE(f.model()->rowCount(), 6);
        const QRect fordRow = f.view->visualRect(f.model()->index(2, 1));
        // A double click on the group row opens FORD, group 1. A single click 4 pixels inside
        // column 0's left edge on that row closes it.
        QTest::mouseDClick(f.view->viewport(), Qt::LeftButton, {}, fordRow.center());
        QVERIFY(groups->isExpanded(1));
        QTest::mouseClick(
            f.view->viewport(), Qt::LeftButton, {},
            QPoint(f.view->visualRect(f.model()->index(2, 0)).left() + 4, fordRow.center().y()));
        QVERIFY(!groups->isExpanded(1));

        // Data set row 5 belongs to RENAULT, which is closed. Focusing the row must open group 2
        // and keep the focus on it.
        f.view->setFocusedRow(5);  // RENAULT
        QVERIFY(groups->isExpanded(2));
        QCOMPARE(f.view->focusedRow(), 5);
    }

    // A hundred thousand rows in fifty groups attach and open at once.
    void manyGroupedRowsStayFast() {
        // 50 sellers. Seller s gets rows s, s+50, and so on, with amounts i%1000.
        DataTable t = tableOf({{"SATICI", DbxType::WideString}, {"TUTAR", DbxType::Double}});
        for (int i = 0; i < 100000; ++i) {
            t.column(0).appendText(QStringLiteral("Satıcı %1").arg(i % 50));
            t.column(1).appendReal(i % 1000);
        }
        t.finishColumns();
        ClientDataSet ds;
        TcxGrid grid{QStringLiteral("cxGrid3"), QStringLiteral("cxGridDBTableView3")};
        TcxGridView* view = grid.view();
        view->addColumn(QStringLiteral("s"), QStringLiteral("SATICI"), QStringLiteral("Satıcı"));
        view->addColumn(QStringLiteral("t"), QStringLiteral("TUTAR"), QStringLiteral("Tutar"))
            ->groupSummary = GridColumn::Summary::Sum;
        view->groupBy(view->column(QStringLiteral("s")));
        grid.resize(800, 600);
        grid.show();
        QVERIFY(QTest::qWaitForWindowExposed(&grid));
        QElapsedTimer timer;
        timer.start();
        // The data is set after grouping and showing, so the timed part includes building the
        // groups on attach.
        ds.setData(std::move(t));
        view->setDataSet(&ds);
        view->groups()->setAllExpanded(false);
        QCoreApplication::processEvents();
        const qint64 attached = timer.restart();
        // Opening one group before all covers both the single and the bulk path.
        view->groups()->setExpanded(7, true);
        view->groups()->setAllExpanded(true);
        QCoreApplication::processEvents();
        const qint64 expanded = timer.elapsed();
        // 100,000 data rows plus a group row and a footer for each of the 50 sellers. Seller 0's
        // amounts are 0, 50, …, 950, each 100 times: 100 × 50 × 190 = 950,000.
        QCOMPARE(view->model()->rowCount(), 100000 + 100);
        // Satıcı 0: 0, 50, ..., 950 a hundred times.
        QCOMPARE(view->groups()->summaryText(0, 1), QStringLiteral("950.000,00"));
        // Generous bounds: they catch work that grows with the square of the rows.
        QVERIFY2(attached < 1500 && expanded < 1500,
                 qPrintable(QStringLiteral("%1 ms, %2 ms").arg(attached).arg(expanded)));
    }
};

QTEST_MAIN(TestGrid)
#include "tst_grid.moc"
