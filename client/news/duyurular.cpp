/*
 * Fills a picture grid on a tab with the server's announcements and turns a double-click into the
 * announcement's action. Each showing of the tab calls sTabSheetduyuruShow, which locks the view
 * and runs DuyurulariAl on a background task over the shared connection. The result handler writes
 * the rows, unlocks the view and emits loadFinished. The grid has three columns, in the order
 * writeRows fills them: the picture, then the title and the action, both hidden but still read by
 * the double-click.
 */
#include "news/duyurular.h"

#include <QHeaderView>
#include <QPointer>
#include <QScrollBar>
#include <QTabWidget>

#include "common/beklesin.h"
#include "common/controls.h"
#include "common/mesajgoster.h"
#include "common/ownrowsview.h"
#include "common/utils.h"
#include "server/calls.h"
#include "server/proxim.h"
#include "server/servercall.h"

namespace zerda {

namespace {

// Column names; the double-click finds the action column by its name.
const QString kResim = QStringLiteral("cxGridduyuruBandedDuyuruduyuru");
const QString kBaslik = QStringLiteral("cxGridduyuruBandedDuyurubaslik");
const QString kArama = QStringLiteral("cxGridduyuruBandedDuyuruarama");

}  // namespace

Duyurular::Duyurular(Parts parts, QObject* parent) : QObject(parent), m_parts(parts) {
    buildColumns();
    whenTabShown(m_parts.pages, m_parts.tab, this, &Duyurular::sTabSheetduyuruShow);
    connect(m_parts.view, &TcxGridBandedView::rowDoubleClicked, this,
            &Duyurular::cxGridduyuruBandedDuyuruDblClick);
}

void Duyurular::buildColumns() {
    TcxGridBandedView* v = m_parts.view;
    // Only the 605-wide picture column is seen, and rows 405 high fit one picture each.
    v->addColumn(kResim, QString(), TcxGridBandedView::Kind::Picture, 605);
    v->addColumn(kBaslik, QString(), TcxGridBandedView::Kind::Text);
    v->addColumn(kArama, QString(), TcxGridBandedView::Kind::Text);
    v->setColumnHidden(1, true);
    v->setColumnHidden(2, true);
    v->horizontalHeader()->setStretchLastSection(false);
    v->horizontalHeader()->hide();
    v->setRowHeight(405);
    // Per-pixel scrolling in steps of 20, because the rows are tall: a row-at-a-time step would
    // jump 405 pixels.
    v->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    v->verticalScrollBar()->setSingleStep(20);
    v->setFocusPolicy(Qt::StrongFocus);
    v->setShowGrid(false);
    // No focus frame around the picture: the row's selection colour shows where one stands.
    v->setStyleSheet(QStringLiteral("QTableView { outline: 0; }"));
}

void Duyurular::sTabSheetduyuruShow() {
    m_parts.gif->show();
    m_parts.grid->setEnabled(false);
    m_parts.view->BeginUpdate();
    // Each showing starts its own load, and m_loads counts those still out. The busy indicator
    // hides only when the last one ends, while each completion re-enables the grid and closes one
    // BeginUpdate.
    ++m_loads;
    callServer<QList<AnnouncementRow>>(this, *m_parts.bagc, &DuyurulariAl,
                                       [this](Result<QList<AnnouncementRow>> rows) {
                                           // The rows go in while the view is still locked, so
                                           // nobody sees them half written.
                                           if (rows)
                                               writeRows(*rows);
                                           --m_loads;
                                           m_parts.view->EndUpdate();
                                           m_parts.grid->setEnabled(true);
                                           if (m_loads == 0)
                                               m_parts.gif->hide();
                                           // Every kind of failure is reported, and rows that
                                           // didn't come leave the previous ones in the grid.
                                           if (!rows)
                                               reportFailure(rows.failure());
                                           // The flag is true on failure.
                                           Q_EMIT loadFinished(!rows.ok());
                                       });
}

QList<AnnouncementRow> Duyurular::DuyurulariAl(TServerMethods1Client& proxy) {
    // Runs on the background task. Without a holder the list is empty, and writeRows then clears
    // the grid.
    const std::optional<TAcilisEkranlariki> holder = proxy.AcilisEkranlarVer2();
    QList<AnnouncementRow> read;
    if (holder)
        for (const TAcilisEkran& e : holder->Ekranlar()) {
            AnnouncementRow row;
            // An announcement with no picture bytes keeps a null image; otherwise the hex text is
            // decoded to bytes and QImage detects the format.
            if (!e.Resim().isEmpty())
                row.resim = QImage::fromData(HexToStream(e.Resim())->data());
            row.baslik = e.Baslik();
            row.arama = e.Arama();
            read.append(std::move(row));
        }
    return read;
}

void Duyurular::writeRows(const QList<AnnouncementRow>& rows) {
    TcxGridBandedView* v = m_parts.view;
    // The rows replace the grid's contents rather than adding to them.
    v->clearRows();
    for (const AnnouncementRow& row : rows)
        v->appendRow({row.resim, row.baslik, row.arama});
}

void Duyurular::cxGridduyuruBandedDuyuruDblClick() {
    TcxGridBandedView* v = m_parts.view;
    // The focused row, not the cell under the pointer, decides which announcement acts.
    const QModelIndex focused = v->currentIndex();
    if (!focused.isValid())
        return;
    const QString arama = v->value(focused.row(), v->columnIndex(kArama)).toString();
    // A blank action does nothing; otherwise the action is sent as stored, untrimmed.
    if (Trim(arama).isEmpty())
        return;
    Q_EMIT actionRequested(arama);
}

}  // namespace zerda
