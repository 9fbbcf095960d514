/*
 * Drives the basket tab. It loads the account's basket lines from the server into the sepet
 * dataset and keeps the tab caption in step. It sums the ticked lines into the totals and saves
 * tick changes back to the server. It also deletes one line or the whole basket. Every server call
 * goes through callServer, whose reply handler reports any failure. Showing the tab clears the
 * warning label, asks for the overdue warning and reloads the lines; only after a successful
 * reload does it load the delivery and cargo choices. focusedLine must run before a line action,
 * because it moves the dataset to the line whose fields are read next.
 */
#include "basket/sepet.h"

#include <QLabel>
#include <QLineEdit>
#include <QTabWidget>

#include "common/controls.h"
#include "common/counters.h"
#include "common/grid.h"
#include "common/mesajgoster.h"
#include "common/stokkolonlari.h"
#include "common/utils.h"
#include "common/waitmark.h"
#include "server/calls.h"
#include "server/proxim.h"
#include "server/servercall.h"

namespace zerda {

namespace {

// Short name for Choosable in the column table below.
constexpr int S = Choosable;

const QList<ColumnDefinition>& basketColumns() {
    // Entries whose flags lack Shown start hidden, and those with flags 0 cannot be picked either;
    // each view column is named from the view's object name followed by the field name.
    static const QList<ColumnDefinition> columns = {
        {"SEC", "Seç", 1, Shown | S | TickBox | Centred},
        {"VERILISTARIHI", "Sipariş Tarihi", 1, Shown | S},
        {"BARKOD", "Barkod", 2, Shown | S},
        {"FINISHKOD", "FinishKod", 2, Shown | S},
        {"OEMNO", "OEMNo", 2, Shown | S},
        {"STOKADI", "Stok Açıklama", 3, Shown | S | Wrapped},
        {"MIKTAR", "Miktar", 1, Shown | S},
        {"BIRIMFIYAT", "Birim Fiyat", 1, Shown | S},
        {"TUTAR", "Tutar", 1, Shown | S},
        {"INDIRIMYAZI", "İndirim Oran", 2, Shown | S | Centred},
        {"NETBIRIMFIYAT", "Net Fiyat", 1, Shown | S},
        {"KDV", "KDV %", 1, Shown | S},
        {"VERGITUTARI", "Vergi Tutarı", 1, Shown | S},
        {"NETTUTAR", "Net Tutar", 1, Shown | S},
        {"VEREN", "Veren", 1, Shown | S},
        {"DURUM", "Durum", 1, Shown | S | IconOnly | Centred},
        {"SIPARISNO", "Sipariş No", 1, S},
        {"TARIH", "Tarih", 1, S},
        {"KUR", "Kur", 1, S},
        {"SAAT", "Saat", 1, S},
        {"ACIKLAMA", "Açıklama", 1, S},
        {"MARKA", "Marka", 1, S},
        {"MODEL", "Model", 1, S},
        {"ANAGRUP", "Ana Grup", 1, S},
        {"OZELKOD", "Özel Kod", 1, S},
        {"OEM1", "", 1, S},
        {"OEM2", "", 1, S},
        {"OEM3", "", 1, S},
        {"OEM4", "", 1, S},
        {"DIGERADI", "", 1, S},
        {"DPKOD", "", 1, S},
        {"PKOD", "", 1, S},
        {"INDIRIMORANI4", "", 1, S},
        {"SIRANO", "", 1, 0},
        {"CARINO", "", 1, 0},
        {"AKTAR", "", 1, 0},
        {"STOKNO", "", 1, 0},
        {"INDIRIMORANI1", "İndirim Oranı %", 1, 0},
        {"INDIRIMORANI2", "", 1, 0},
        {"INDIRIMORANI3", "", 1, 0},
        {"INDIRIMTUTAR", "İndirim Tutar", 1, 0},
        {"KURTL", "", 1, 0},
        {"VERENIDNO", "", 1, 0},
        {"TESLIMID", "", 1, 0},
        {"KARGOID", "", 1, 0},
        {"IDNO", "", 1, 0},
        {"VERENSIRANO", "", 1, 0},
        {"CARIKOD", "Cari Kod", 1, 0},
        {"CARIADI", "Cari Adı", 1, 0},
        {"STOK_STOKNO", "", 1, 0},
        {"URETICIKODU", "", 1, 0},
        {"KALAN", "Kalan", 1, 0},
    };
    return columns;
}

}  // namespace

Sepet::Sepet(Parts parts, QObject* parent) : QObject(parent), m_parts(std::move(parts)) {
    // Without a grid no columns are built and no double-click or tab-show hook is connected;
    // loading and totals still work.
    if (!m_parts.grid)
        return;
    buildColumns();
    connect(view(), &QAbstractItemView::doubleClicked, this, &Sepet::Deitir1Click);
    whenTabShown(m_parts.pages, m_parts.tab, this, &Sepet::ssepetShow);
}

TcxGridView* Sepet::view() const {
    return m_parts.grid->view();
}

void Sepet::buildColumns() {
    TcxGridView* v = view();
    setUpList(v, basketColumns(), 40);
    const QString prefix = v->objectName();
    // The order dates are counted in the footer, quantity and net amount are summed, and OEM1 has
    // no summary.
    v->column(prefix + QStringLiteral("OEM1"))->summary = GridColumn::Summary::None;
    v->column(prefix + QStringLiteral("VERILISTARIHI"))->summary = GridColumn::Summary::Count;
    for (const char* field : {"MIKTAR", "NETTUTAR"})
        v->column(prefix + QLatin1String(field))->summary = GridColumn::Summary::Sum;
    v->setDataSet(m_parts.sepet);
}

void Sepet::SepetGetir(std::function<void(bool)> then) {
    callServer<DataTable>(
        this, *m_parts.bagc,
        [carino = m_parts.sbilgi->CARINO()](TServerMethods1Client& p) {
            return p.SepetVer2(carino);
        },
        [this, mark = std::make_shared<WaitMark>(m_parts.grid), then](Result<DataTable> lines) {
            if (lines)
                showLines(std::move(*lines));
            else
                reportFailure(lines.failure());
            // loaded and then always run, whether the lines came or not, after any failure has
            // been reported.
            Q_EMIT loaded(lines.ok());
            if (then)
                then(lines.ok());
        });
}

void Sepet::showLines(DataTable lines) {
    ClientDataSet& sepet = *m_parts.sepet;
    // Order matters: the caption counts the records just set, and the totals and footer are worked
    // out from them.
    sepet.setData(std::move(lines));
    FormatAyarla(sepet);
    m_parts.setCaption(counterCaption(int(sepet.RecordCount()), QStringLiteral("Sepet")));
    ToplamlariHesapla();
    if (m_parts.grid)
        m_parts.grid->refreshFooter();
}

void Sepet::ToplamlariHesapla() {
    ClientDataSet& sepet = *m_parts.sepet;
    double t = 0, i = 0, v = 0;
    // An inactive dataset leaves every total at 0, and the zeros are still written.
    if (sepet.Active()) {
        // The walk moves the dataset's cursor through every record, so controls are disabled for
        // its length.
        sepet.DisableControls();
        const int sec = sepet.FieldIndex(QStringLiteral("SEC"));
        const int tutar = sepet.FieldIndex(QStringLiteral("TUTAR"));
        const int indirim = sepet.FieldIndex(QStringLiteral("INDIRIMTUTAR"));
        const int vergi = sepet.FieldIndex(QStringLiteral("VERGITUTARI"));
        for (sepet.First(); !sepet.Eof(); sepet.Next()) {
            // Only lines whose SEC is exactly 1 count.
            if (sepet.Fields(sec).AsInteger() != 1)
                continue;
            t = IkiHaneYuvarla(t + sepet.Fields(tutar).AsFloat());
            i = IkiHaneYuvarla(i + sepet.Fields(indirim).AsFloat());
            v = IkiHaneYuvarla(v + sepet.Fields(vergi).AsFloat());
        }
        sepet.EnableControls();
    }
    // Net is the total less the discount, and the grand total adds the tax; for example t 100, i
    // 15 and v 17 give n 85 and g 102.
    const double n = IkiHaneYuvarla(t - i);
    const double g = IkiHaneYuvarla(n + v);
    if (m_parts.totals.layout)
        m_parts.totals.write(t, i, n, v, g);
}

void Sepet::SecimGuncelle(QList<int> lines, int secim) {
    // One call per line, in line order, on one connection; the first failure is told once.
    callServer<bool>(
        this, *m_parts.bagc,
        [lines, secim](TServerMethods1Client& p) {
            // Runs on the worker; the local ticks are already set by the caller, and the reply
            // handler leaves them as they are.
            for (int sirano : lines)
                p.SepetSecimGuncelle(sirano, secim);
            return true;
        },
        [this](Result<bool> saved) {
            if (!saved)
                reportFailure(saved.failure());
            Q_EMIT selectionSaved(saved.ok());
        });
}

void Sepet::ssepetShow() {
    // Cleared first, so an overdue warning that does not come leaves the label empty.
    m_parts.lbluyarbakiye->clear();
    CariBakiyeUyariBak();
    // A server that could not be reached for the lines is not tried again for the choices: one
    // failed showing, one wait and one message.
    SepetGetir([this](bool ok) {
        if (ok && m_parts.teslimKargoGetir)
            m_parts.teslimKargoGetir();
    });
}

void Sepet::CariBakiyeUyariBak() {
    // A warning that could not be had is no warning: nothing is said.
    callServer<QString>(
        this, *m_parts.bagc,
        [carino = m_parts.sbilgi->CARINO()](TServerMethods1Client& p) {
            return p.CariVadeGunGecmismiBul(carino);
        },
        [this](Result<QString> warning) {
            // A failure is ignored here: no message, and the label keeps the text it had, which is
            // empty after ssepetShow.
            if (!warning)
                return;
            m_parts.lbluyarbakiye->setText(*warning);
            Q_EMIT warningShown(*warning);
        });
}

int Sepet::focusedLine() {
    const int row = view()->focusedRow();
    ClientDataSet& sepet = *m_parts.sepet;
    // A focused row of -1, or an inactive dataset, gives -1, and the dataset cursor does not move.
    if (row < 0 || !sepet.Active())
        return -1;
    const int sirano = sepet.cell(row, sepet.FieldIndex(QStringLiteral("SIRANO"))).toInt();
    // Moves the dataset to that line so the FieldByName reads in the callers see it.
    sepet.Locate(QStringLiteral("SIRANO"), sirano);
    return sirano;
}

void Sepet::setTick(int value) {
    ClientDataSet& sepet = *m_parts.sepet;
    // Changes and posts SEC on the dataset's current record, the one focusedLine or tickAll's walk
    // has moved to.
    sepet.Edit();
    sepet.FieldByName(QStringLiteral("SEC")).setValue(value);
    sepet.Post();
}

void Sepet::Deitir1Click() {
    const int sirano = focusedLine();
    if (sirano < 0)
        return;
    // The tick column is recognised by its caption; a missing column or any other caption opens
    // the line instead.
    const GridColumn* column = view()->gridColumns().value(view()->currentIndex().column());
    if (!column || column->caption != QStringLiteral("Seç")) {
        Q_EMIT lineOpenRequested(sirano);
        return;
    }
    // A tick of 0 becomes 1, and any other value becomes 0.
    const int value = m_parts.sepet->FieldByName(QStringLiteral("SEC")).AsInteger() == 0 ? 1 : 0;
    setTick(value);
    SecimGuncelle({sirano}, value);
    ToplamlariHesapla();
}

void Sepet::tickAll(int value) {
    ClientDataSet& sepet = *m_parts.sepet;
    if (sepet.Active()) {
        QList<int> lines;
        // Ticks each record as the walk reaches it and collects its number, so the server gets one
        // call per line, in dataset order.
        for (sepet.First(); !sepet.Eof(); sepet.Next()) {
            setTick(value);
            lines.append(sepet.FieldByName(QStringLiteral("SIRANO")).AsInteger());
        }
        if (!lines.isEmpty())
            SecimGuncelle(lines, value);
    }
    ToplamlariHesapla();
    // Afterwards focus returns to the search edit, with its text selected, when that edit is there
    // and enabled.
    if (m_parts.araedit && m_parts.araedit->isEnabled()) {
        m_parts.araedit->selectAll();
        m_parts.araedit->setFocus();
    }
}

void Sepet::SatrSil1Click() {
    const int sirano = focusedLine();
    if (sirano < 0)
        return;
    // No is the default button; any answer other than kSonucEvet cancels.
    if (MesajGoster(QStringLiteral("Satırı silmek istiyor musunuz "), MessageKind::Question,
                    {MessageButton::Yes, MessageButton::No}, MessageButton::No) != kSonucEvet)
        return;
    ClientDataSet& sepet = *m_parts.sepet;
    // For example, barcode 123 and name Filter give "123-Filter".
    const QString description = sepet.FieldByName(QStringLiteral("BARKOD")).AsString() +
                                QLatin1Char('-') +
                                sepet.FieldByName(QStringLiteral("STOKADI")).AsString();
    // The worker gets its own copy of the session record.
    TSonucBilgisi copy = *m_parts.sbilgi;
    callServer<int>(
        this, *m_parts.bagc,
        [copy, sirano, description](TServerMethods1Client& p) {
            return p.SepetSatirSil(copy, sirano, description);
        },
        [this](Result<int> deleted) {
            if (!deleted)
                return reportFailure(deleted.failure());
            // The reload runs first, and the message shows after it whatever its outcome, because
            // the then callback ignores its flag.
            SepetGetir([](bool) {
                MesajGoster(QStringLiteral("Satır silindi !"), MessageKind::Information,
                            {MessageButton::Ok}, MessageButton::Ok);
            });
        });
}

void Sepet::HepsiniSil1Click() {
    // Nothing is asked when KayitVarmi is false.
    if (!KayitVarmi(*m_parts.sepet))
        return;
    if (MesajGoster(QStringLiteral("Tüm Sepeti Silmek İstiyor musunuz "), MessageKind::Question,
                    {MessageButton::Yes, MessageButton::No}, MessageButton::No) != kSonucEvet)
        return;
    TSonucBilgisi copy = *m_parts.sbilgi;
    callServer<int>(
        this, *m_parts.bagc, [copy](TServerMethods1Client& p) { return p.SepetHepsiniSil(copy); },
        [this](Result<int> emptied) {
            if (!emptied)
                return reportFailure(emptied.failure());
            // Here the message comes before the reload, and the reload has no then callback.
            MesajGoster(QStringLiteral("Sepet Silindi !"), MessageKind::Information,
                        {MessageButton::Ok}, MessageButton::Ok);
            SepetGetir();
        });
}

}  // namespace zerda
