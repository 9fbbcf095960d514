#include "account/cariekstre.h"

#include <QPointer>
#include <QTabWidget>

#include "account/evrakayrinti.h"
#include "catalogue/stokkolonlari.h"
#include "common/beklesin.h"
#include "common/controls.h"
#include "common/desktop.h"
#include "common/grid.h"
#include "common/mesajgoster.h"
#include "common/utils.h"
#include "server/calls.h"
#include "server/proxim.h"

namespace zerda {

namespace {

const QList<KolonTanimi>& statementColumns() {
    static const QList<KolonTanimi> columns = {
        {"TARIH", "Tarih", 1, Gorunur},
        {"TURADI", "Tür Adı", 1, Gorunur},
        {"EVRAK", "Evrak No", 1, Gorunur},
        {"BORC", "Borç", 1, Gorunur},
        {"ALACAK", "Alacak", 1, Gorunur},
        {"KUR", "Kur", 1, Gorunur},
        {"BAKIYE", "Bakiye", 1, Gorunur},
        {"D", "B/A", 1, Gorunur | Ortali},
        {"ACIKLAMA", "Açıklama", 4, Gorunur | Kaydirilan},
    };
    return columns;
}

}  // namespace

CariEkstre::CariEkstre(Parts parts, QObject* parent) : QObject(parent), m_parts(std::move(parts)) {
    buildColumns();
    sekmeGorununce(m_parts.pages, m_parts.tab, this, &CariEkstre::sccariekstreShow);
    connect(view(), &QAbstractItemView::doubleClicked, this, &CariEkstre::H1Click);
    // The columns share the grid's width by their weights; the description takes the most.
    connect(m_parts.grid, &TcxGrid::columnLayoutDue, this,
            [this] { view()->sizeColumnsByWeight(m_parts.grid->width(), false, 0); });
}

TcxGridView* CariEkstre::view() const {
    return m_parts.grid->view();
}

void CariEkstre::buildColumns() {
    TcxGridView* v = view();
    listeyiKur(v, statementColumns(), 40);
    v->setSortingEnabled(false);
    const QString prefix = v->objectName();
    for (const char* field : {"BORC", "ALACAK", "BAKIYE"})
        v->column(prefix + QLatin1String(field))->alignment = Qt::AlignRight | Qt::AlignVCenter;
    for (const char* field : {"BORC", "ALACAK"})
        v->column(prefix + QLatin1String(field))->summary = GridColumn::Summary::Sum;
    v->setDataSet(m_parts.list);
}

bool CariEkstre::loading() const {
    return !m_parts.grid->isEnabled();
}

void CariEkstre::sccariekstreShow() {
    if (loading())
        return;
    m_parts.gif->show();
    m_parts.grid->beginLoad();
    const int carino = m_parts.sbilgi->CARINO();
    tabloYukle(
        this, *m_parts.bagc,
        [carino](TServerMethods1Client& p) { return p.CariEkstreVer(carino).table(); },
        [this](bool hata, DataTable& rows) { loadDone(hata, rows); });
}

void CariEkstre::loadDone(bool hata, DataTable& rows) {
    ClientDataSet& list = *m_parts.list;
    if (!hata)
        list.setData(std::move(rows));
    BakiyeHesapla(list);
    if (list.Active())
        FormatAyarla(list);
    m_parts.grid->endLoad(&list);
    m_parts.gif->hide();
    if (hata)
        MesajGoster(kBaglantiKurulamiyor, MesajTipi::Hata, {Dugme::Tamam}, Dugme::Tamam);
    Q_EMIT loadFinished(hata);
}

void CariEkstre::BakiyeHesapla(ClientDataSet& statement) {
    if (!statement.Active())
        return;
    const int borc = statement.FieldIndex(QStringLiteral("BORC"));
    const int alacak = statement.FieldIndex(QStringLiteral("ALACAK"));
    const int bakiye = statement.FieldIndex(QStringLiteral("BAKIYE"));
    const int d = statement.FieldIndex(QStringLiteral("D"));
    if (borc < 0 || alacak < 0 || bakiye < 0 || d < 0)
        return;
    statement.DisableControls();
    double b = 0;
    for (statement.First(); !statement.Eof(); statement.Next()) {
        statement.Edit();
        b = b + (statement.Fields(borc).AsFloat() - statement.Fields(alacak).AsFloat());
        statement.Fields(bakiye).setValue(b);
        statement.Fields(d).setValue(b > 0   ? QStringLiteral("B")
                                     : b < 0 ? QStringLiteral("A")
                                             : QStringLiteral(" "));
        statement.Post();
    }
    statement.First();
    statement.EnableControls();
}

int CariEkstre::EvrakTuru(const QString& name) {
    if (name == QLatin1String("Tediye") || name == QLatin1String("Tahsilat"))
        return 1;
    if (name.contains(QLatin1String("Fatura")))
        return 2;
    return 0;
}

void CariEkstre::H1Click() {
    if (loading())
        return;
    ClientDataSet& list = *m_parts.list;
    const int row = view()->focusedRow();
    if (row < 0 || row >= list.RecordCount())
        return;
    const QString name = list.cell(row, list.FieldIndex(QStringLiteral("TURADI"))).toString();
    const int idno = list.cell(row, list.FieldIndex(QStringLiteral("IDNO"))).toInt();
    switch (EvrakTuru(name)) {
        case 2:
            FaturaGoster(idno);
            break;
        case 1:
            TahsilatGoster(idno);
            break;
        default:
            break;
    }
}

void CariEkstre::FaturaGoster(int idno) {
    Tayrinti_fatura window(m_parts.window);
    Connection& bagc = *m_parts.bagc;
    // When the server can't be reached for the lines, the totals are not tried as well.
    if (BaglantiKur(bagc, 1)) {
        TableReader lines = TServerMethods1Client(bagc).FaturaGetir(m_parts.sbilgi->CARINO(), idno);
        CopyReaderToDataSet(lines, window.fatura);
        bagc.Close();
        if (BaglantiKur(bagc, 1)) {
            TableReader totals = TServerMethods1Client(bagc).FaturaAltGetir(idno);
            CopyReaderToDataSet(totals, window.alt);
            bagc.Close();
        }
    }
    window.EnIyile();
    modalGoster(&window);
}

void CariEkstre::TahsilatGoster(int idno) {
    Tayrinti_tahsilat window(m_parts.window);
    Connection& bagc = *m_parts.bagc;
    int sirano = 0;
    if (BaglantiKur(bagc, 1)) {
        TServerMethods1Client proxy(bagc);
        TableReader rows = proxy.Tahsilat(idno);
        sirano = proxy.SanalposSiranoVer(idno);
        CopyReaderToDataSet(rows, window.TAH);
        bagc.Close();
    }
    window.EnIyile();
    window.con = m_parts.bagc;
    window.sirano = sirano;
    window.receiptShown();
    modalGoster(&window);
}

}  // namespace zerda
