#include "account/oncekisiparisler.h"

#include <QPointer>
#include <QTabWidget>
#include <QWidget>

#include "account/ayrintisiparis.h"
#include "account/bakiyesiparisler.h"
#include "account/tumsiparisler.h"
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

constexpr int S = Secilebilir;

const QList<KolonTanimi>& orderColumns() {
    static const QList<KolonTanimi> columns = {
        {"IDNO", "Sipariş No", 1, Gorunur},
        {"TARIH", "Tarih", 1, Gorunur},
        {"KARGO", "Kargo Türü", 1, Gorunur},
        {"TESLIM", "Teslim", 1, Gorunur},
        {"VEREN", "Veren", 1, Gorunur},
        {"CARIKOD", "Cari Kod", 1, S},
        {"CARIADI", "Cari Adı", 1, S},
        {"VERGI", "Vergi Tutarı", 1, Gorunur},
        {"NETTUTAR", "Net Tutar", 1, Gorunur},
        {"TUTAR", "Tutar", 1, Gorunur},
        {"DURUM", "Durum", 1, Gorunur},
        {"KARGOADI", "Kargo Adı", 1, Gorunur},
        {"VERENINNOTU", "Verenin Notu", 1, Gorunur | Kaydirilan},
        {"ALANNOTU", "Alanın Notu", 1, Gorunur | Kaydirilan},
    };
    return columns;
}

}  // namespace

OncekiSiparisler::OncekiSiparisler(Parts parts, QObject* parent)
    : QObject(parent), m_parts(std::move(parts)) {
    buildColumns();
    sekmeGorununce(m_parts.pages, m_parts.tab, this, &OncekiSiparisler::soncekiShow);
    connect(view(), &QAbstractItemView::doubleClicked, this, &OncekiSiparisler::S1Click);
}

TcxGridView* OncekiSiparisler::view() const {
    return m_parts.grid->view();
}

void OncekiSiparisler::buildColumns() {
    TcxGridView* v = view();
    listeyiKur(v, orderColumns(), 40);
    const QString prefix = v->objectName();
    v->column(prefix + QStringLiteral("IDNO"))->summary = GridColumn::Summary::Count;
    for (const char* field : {"VERGI", "NETTUTAR", "TUTAR"})
        v->column(prefix + QLatin1String(field))->summary = GridColumn::Summary::Sum;
    v->setDataSet(m_parts.list);
}

bool OncekiSiparisler::loading() const {
    return !m_parts.grid->isEnabled();
}

void OncekiSiparisler::soncekiShow() {
    if (loading())
        return;  // the tab's load is still running
    m_parts.gif->show();
    m_parts.grid->beginLoad();
    const int carino = m_parts.sbilgi->CARINO();
    tabloYukle(
        this, *m_parts.bagc,
        [carino](TServerMethods1Client& p) { return p.OncekiSiparisler(carino).table(); },
        [this](bool hata, DataTable& rows) { loadDone(hata, rows); });
}

void OncekiSiparisler::loadDone(bool hata, DataTable& rows) {
    ClientDataSet& list = *m_parts.list;
    if (!hata) {
        list.setData(std::move(rows));
        FormatAyarla(list);
    }
    m_parts.grid->endLoad(&list);
    TcxGridView* v = view();
    v->ApplyBestFit();
    for (const char* note : {"VERENINNOTU", "ALANNOTU"})
        v->setColumnWidth(
            int(v->gridColumns().indexOf(v->column(v->objectName() + QLatin1String(note)))), 200);
    v->ensureNeededWidths();
    m_parts.gif->hide();
    if (hata)
        MesajGoster(kBaglantiKurulamiyor, MesajTipi::Hata, {Dugme::Tamam}, Dugme::Tamam);
    Q_EMIT loadFinished(hata);
}

void OncekiSiparisler::S1Click() {
    if (loading())
        return;
    const int row = view()->focusedRow();
    const int field = m_parts.list->FieldIndex(QStringLiteral("IDNO"));
    if (row < 0 || field < 0)
        return;
    const int idno = m_parts.list->cell(row, field).toInt();
    Tayrinti_siparis window(m_parts.window);
    // When the server can't be reached for the lines, the footer is not tried as well: one wait
    // and one message, and the window opens empty.
    if (SiparisSatirlariGetir(window.sepet, idno))
        SiparisDipGetir(window.asagi, idno);
    window.SepetHesapla();
    modalGoster(&window);
}

bool OncekiSiparisler::SiparisSatirlariGetir(ClientDataSet& dataSet, int idno) {
    Connection& bagc = *m_parts.bagc;
    if (!BaglantiKur(bagc, 1))
        return false;
    TableReader rows =
        TServerMethods1Client(bagc).SiparisAyrintisi2(m_parts.sbilgi->CARINO(), idno);
    dataSet.DisableControls();
    CopyReaderToDataSet(rows, dataSet);
    FormatAyarla(dataSet);
    dataSet.EnableControls();
    bagc.Close();
    return true;
}

void OncekiSiparisler::SiparisDipGetir(TSiparisDipAyrinti& dip, int idno) {
    Connection& bagc = *m_parts.bagc;
    if (!BaglantiKur(bagc, 1))
        return;
    const std::optional<TSiparisDipAyrinti> got =
        TServerMethods1Client(bagc).SiparisAytintisiDip(0, idno);
    if (got)
        dip.Kopyala(*got);
    bagc.Close();
}

void OncekiSiparisler::TumSiparisleriGoster(int stokno) {
    Ttumsiparisler window(m_parts.window);
    window.bilgi = m_parts.sbilgi;
    window.stokno = stokno;
    window.bagim = m_parts.bagc->CloneConnection();
    const int type = m_parts.sbilgi->MusteriTipi();
    TcxGridView* v = window.grid()->view();
    if (type == 1 || type == 2)
        kolonuAyarla(v, QStringLiteral("ELDEKI"), true);
    if (type == 3)
        kolonuAyarla(v, QStringLiteral("DURUM"), false);
    window.Getir();
    window.Goster();
    modalGoster(&window);
}

void OncekiSiparisler::BakiyeleriGoster() {
    Tbakiyesiparisler window(m_parts.window);
    window.bagim = m_parts.bagc;
    window.bilgi = m_parts.sbilgi;
    window.MusteriTipineGoreAyarla(m_parts.sbilgi->MusteriTipi(), false);
    window.BakiyeAlalim();
    window.Goster();
    modalGoster(&window);
}

}  // namespace zerda
