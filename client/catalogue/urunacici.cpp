/*
 * Builds the product dialog for a list row or a basket line and sends what the user chose to the
 * server. openProduct finds the row and, when the basket is not open, loads it first. openItem
 * then picks the basket line (SepetSatiriAc) or the list's own mode (openListLine). Both dialog
 * paths start the picture fetch before filling the fields and emit dialogReady just before the
 * modal exec. On OK they hand a server call to sendLine, which reports any failure and emits
 * lineSent and basketChanged. All values come from the dataset's current row, so a Locate has to
 * position it before anything is read.
 */
#include "catalogue/urunacici.h"

#include <QLabel>
#include <QMessageBox>
#include <QSpinBox>
#include <cmath>

#include "catalogue/stokayarinti.h"
#include "common/customerrules.h"
#include "common/mesajgoster.h"
#include "common/utils.h"
#include "common/waitmark.h"
#include "server/calls.h"
#include "server/proxim.h"
#include "server/servercall.h"

namespace zerda {

namespace {

// Reads from the dataset's current row, which is wherever the last Locate left the cursor.
QString text(ClientDataSet& d, const char* field) {
    return d.FieldByName(QLatin1String(field)).AsString();
}

double number(ClientDataSet& d, const char* field) {
    return d.FieldByName(QLatin1String(field)).AsFloat();
}

// The same five labels are filled for a list row and for a basket line; only the name field
// differs, "ADI" for a list and "STOKADI" for the basket.
void fillHeader(Tstokayarinti& dialog, ClientDataSet& d, const char* nameField) {
    for (const auto& [labelName, field] : {std::pair{"barkod", "BARKOD"},
                                           {"adi", nameField},
                                           {"marka", "MARKA"},
                                           {"finishkod", "FINISHKOD"},
                                           {"model", "MODEL"}})
        dialog.label(labelName)->setText(text(d, field));
}

// The four rates from the row's fields <prefix>1 to <prefix>4: IND in the lists,
// INDIRIMORANI in the basket.
void setRates(Tstokayarinti& dialog, ClientDataSet& d, const char* prefix = "IND") {
    // Box edindirimN gets field prefixN: with "INDIRIMORANI", box edindirim2 is filled from
    // INDIRIMORANI2.
    for (int i = 1; i <= 4; ++i)
        dialog.box(QStringLiteral("edindirim%1").arg(i).toLatin1().constData())
            ->setValue(
                number(d, (QLatin1String(prefix) + QString::number(i)).toLatin1().constData()));
}

// The failure's kind as the user sees it, with the message.
QString failureText(const Failure& failure) {
    // The array is indexed by the kind's integer value, so its order has to follow Failure::Kind's
    // order.
    static const char* const kinds[] = {"ConnectionError", "ServerError", "ProtocolError", "Error"};
    return QLatin1String(kinds[int(failure.kind)]) + QStringLiteral(": ") + failure.message;
}

// The item's picture as the server keeps it; a null image when it has none.
QImage serverPicture(TServerMethods1Client& proxy, int stokno) {
    // boy is passed by reference to ResimVer5 and then handed, with the stream, to
    // ReadResultStream.
    qint64 boy = 0;
    std::unique_ptr<QIODevice> stream = proxy.ResimVer5(stokno, boy);
    if (!stream)
        return {};
    // A missing stream or no bytes counts as no picture and gives a null image; only bytes that do
    // not load as JPEG throw, so a broken picture is told apart from a missing one.
    const std::optional<QByteArray> bytes = ReadResultStream(*stream, boy);
    if (!bytes)
        return {};
    QImage picture;
    if (!picture.loadFromData(*bytes, "JPEG"))
        throw Error(QStringLiteral("Resim çözülemedi (%1 bayt)").arg(bytes->size()));
    return picture;
}

}  // namespace

ProductOpener::ProductOpener(Parts parts, QObject* parent) : QObject(parent), m_parts(parts) {}

bool ProductOpener::isSalesperson() const {
    return customerRules(m_parts.sbilgi->MusteriTipi()).salesperson;
}

// Nothing opens when the list is closed or lacks the stock number; a successful Locate also moves
// the list's current row onto the item, which the dialog reads from.
void ProductOpener::openProduct(Source mode, ClientDataSet& list, int stokno) {
    if (!list.Active() || !list.Locate(QStringLiteral("STOK_STOKNO"), stokno))
        return;
    if (m_parts.sepet->Active()) {
        openItem(mode, list, stokno);
        return;
    }
    // Whether the item is in the basket decides which dialog opens: the basket comes first.
    // The lists are the window's, which outlives this opener and so the answer.
    ClientDataSet* rows = &list;
    // The bool is ignored, so the item still opens from the list when the basket did not load;
    // openItem checks the basket only while it is active. The Locate runs again because the list's
    // row may have moved while the basket loaded.
    m_parts.loadBasket([this, mode, rows, stokno](bool) {
        if (rows->Active() && rows->Locate(QStringLiteral("STOK_STOKNO"), stokno))
            openItem(mode, *rows, stokno);
    });
}

void ProductOpener::openItem(Source mode, ClientDataSet& list, int stokno) {
    ClientDataSet& sepet = *m_parts.sepet;
    // This Locate moves the basket's cursor onto the item's line, and SIRANO is read from that
    // line.
    if (sepet.Active() && sepet.Locate(QStringLiteral("STOKNO"), stokno))
        SepetSatiriAc(sepet.FieldByName(QStringLiteral("SIRANO")).AsInteger());
    else
        openListLine(mode, list, stokno);
}

void ProductOpener::openListLine(Source mode, ClientDataSet& list, int stokno) {
    // Every mode asks for the item's own web picture.
    Tstokayarinti dialog(m_parts.owner, stokno);
    // The request is tied to this local dialog and its answer arrives while exec runs.
    ResimGetir(stokno, dialog);
    fillHeader(dialog, list, "ADI");
    dialog.kdvoran = number(list, "KDV");
    dialog.kdvlifiyat = number(list, "KDVDAHIL");
    dialog.box("kdvdahiltutar")->setValue(dialog.kdvlifiyat);
    const double k = number(list, "K");
    const QString rates = text(list, "INDIRIMYAZI");
    QLabel* priceLabel = dialog.label("Label2");
    // With k = -1 no price, rates or caption is set and the label keeps its text. With k = 0 the
    // price, the rates and the plain discount caption are set. With k = 2 the price, the rates,
    // the campaign label and the campaign caption are set.
    switch (mode) {
        case Source::StockList:
            // A campaign flag that is neither 0 nor above it fills no price and no rates.
            if (k >= 0) {
                dialog.box("birimfiyat")->setValue(number(list, "FIYAT"));
                setRates(dialog, list);
            }
            if (k > 0)
                priceLabel->setText(QStringLiteral("Kampanyalı Fiyat:"));
            if (k == 0)
                dialog.setDiscountCaption(QStringLiteral("İndirim: %"), rates);
            else if (k > 0)
                dialog.setDiscountCaption(QStringLiteral("Kampanyalı "), rates);
            if (isSalesperson())
                dialog.setPricesEditable(true, true);
            break;
        // New items always get the price and the rates; only the captions depend on k.
        case Source::NewItems:
            dialog.box("birimfiyat")->setValue(number(list, "FIYAT"));
            setRates(dialog, list);
            if (k > 0) {
                priceLabel->setText(QStringLiteral("Kampanyalı Fiyat:"));
                dialog.setDiscountCaption(QStringLiteral("Kampanyalı "), rates);
            } else {
                dialog.setDiscountCaption(QStringLiteral("İndirim:  % "), rates);
            }
            if (isSalesperson())
                dialog.setPricesEditable(true, true);
            break;
        case Source::Campaign:
            dialog.box("birimfiyat")->setValue(number(list, "FIYAT"));
            setRates(dialog, list);
            priceLabel->setText(QStringLiteral("Kampanyalı Fiyat:"));
            dialog.setDiscountCaption(QStringLiteral("Kampanyalı "), rates);
            // Campaign items pass false as the second flag, where the other modes pass true.
            if (isSalesperson())
                dialog.setPricesEditable(true, false);
            break;
        // A basket line never opens here: the method returns before exec and nothing is sent,
        // because basket lines go through SepetSatiriAc.
        case Source::BasketLine:
            return;
    }
    Q_EMIT dialogReady(&dialog);
    if (dialog.exec() != QDialog::Accepted)
        return;
    // SepeteEkle reads stock number, barcode and name from the list's current row, so that row
    // must still be the item when the dialog closes.
    SepeteEkle(list, double(dialog.adet()->value()), dialog.box("birimfiyat")->value(),
               dialog.box("edindirim1")->value(), dialog.box("edindirim2")->value(),
               dialog.box("edindirim3")->value(), dialog.box("edindirim4")->value());
}

void ProductOpener::SepetSatiriAc(int sirano) {
    ClientDataSet& sepet = *m_parts.sepet;
    // When the line is gone, the method returns without emitting basketChanged.
    if (!sepet.Locate(QStringLiteral("SIRANO"), sirano))
        return;
    const int stokno = sepet.FieldByName(QStringLiteral("STOKNO")).AsInteger();
    {
        Tstokayarinti dialog(m_parts.owner, stokno);
        ResimGetir(stokno, dialog);
        fillHeader(dialog, sepet, "STOKADI");
        dialog.kdvoran = number(sepet, "KDV");
        // For example, NETBIRIMFIYAT 100 with KDV 18 gives 100 × (18/100 + 1) = 118, which
        // IkiHaneYuvarla rounds.
        dialog.kdvlifiyat =
            IkiHaneYuvarla(number(sepet, "NETBIRIMFIYAT") * (dialog.kdvoran / 100 + 1));
        dialog.box("kdvdahiltutar")->setValue(dialog.kdvlifiyat);
        dialog.box("birimfiyat")->setValue(number(sepet, "BIRIMFIYAT"));
        // The line's own rates, so that the dialog shows what the line costs.
        setRates(dialog, sepet, "INDIRIMORANI");
        // MIKTAR is truncated for the spin box, so 2.7 shows as 2.
        dialog.adet()->setValue(int(number(sepet, "MIKTAR")));
        Q_EMIT dialogReady(&dialog);
        // On OK, sendLine emits basketChanged once the server answers, so the method returns here
        // instead of emitting it a second time.
        if (dialog.exec() == QDialog::Accepted) {
            SepetSatiriGuncelle(sirano, double(dialog.adet()->value()),
                                dialog.box("birimfiyat")->value());
            return;
        }
    }
    Q_EMIT basketChanged();
}

void ProductOpener::SepeteEkle(ClientDataSet& list, double miktar, double fiyat, double isk1,
                               double isk2, double isk3, double isk4) {
    // Everything the call needs is copied now, because the lambda runs later on a worker, after
    // the list's cursor and the session data may have changed.
    TSonucBilgisi copy = *m_parts.sbilgi;
    const int carino = m_parts.sbilgi->CARINO();
    const int verenid = m_parts.sbilgi->Sirano();
    const int stokno = list.FieldByName(QStringLiteral("STOK_STOKNO")).AsInteger();
    const QString barkod = text(list, "BARKOD");
    const QString adi = text(list, "ADI");
    // KDV and K are rounded to whole numbers, e.g. a KDV of 17.6 is sent as 18.
    const double kdv = qRound(number(list, "KDV"));
    const int k = qRound(number(list, "K"));
    sendLine([=](TServerMethods1Client& p) {
        return p.SepetEkle2(copy, carino, stokno, barkod, adi, miktar, kdv, fiyat, isk1, verenid, k,
                            isk2, isk3, isk4);
    });
}

void ProductOpener::SepetSatiriGuncelle(int sirano, double miktar, double fiyat) {
    ClientDataSet& sepet = *m_parts.sepet;
    TSonucBilgisi copy = *m_parts.sbilgi;
    const int carino = m_parts.sbilgi->CARINO();
    const int verenid = m_parts.sbilgi->Sirano();
    const QString barkod = text(sepet, "BARKOD");
    const QString adi = text(sepet, "STOKADI");
    const double kdv = qRound(number(sepet, "KDV"));
    // The rates are the line's stored ones, not the dialog's, so an update changes only the
    // quantity and the price. The call passes 0 where SepeteEkle passes the stock number, and
    // sirano where SepeteEkle passes k.
    const double ind1 = number(sepet, "INDIRIMORANI1");
    const double ind2 = number(sepet, "INDIRIMORANI2");
    const double ind3 = number(sepet, "INDIRIMORANI3");
    const double ind4 = number(sepet, "INDIRIMORANI4");
    sendLine([=](TServerMethods1Client& p) {
        return p.SepetGuncelle2(copy, carino, 0, barkod, adi, miktar, kdv, fiyat, ind1, verenid,
                                sirano, ind2, ind3, ind4);
    });
}

void ProductOpener::sendLine(std::function<int(TServerMethods1Client&)> call) {
    callServer<int>(this, *m_parts.bagc, std::move(call), [this](Result<int> result) {
        if (!result)
            reportFailure(result.failure());
        // The line counts as taken only when the call succeeded and returned 1; any other return
        // value gives false without a message.
        Q_EMIT lineSent(result.ok() && *result == 1);
        // The basket shows what the server now holds, whatever became of the line.
        Q_EMIT basketChanged();
    });
}

void ProductOpener::ResimGetir(int stokno, Tstokayarinti& dialog) {
    callServer<QImage>(
        &dialog, *m_parts.bagc,
        [stokno](TServerMethods1Client& p) { return serverPicture(p, stokno); },
        [this, &dialog, mark = std::make_shared<WaitMark>(&dialog)](Result<QImage> picture) {
            // A picture that is not null goes into the dialog. An Unreachable failure goes through
            // reportFailure, and any other failure is shown with failureText. A successful but
            // null image shows nothing, and pictureFetched follows in every case.
            if (picture && !picture->isNull())
                dialog.setImage1(*picture);
            else if (!picture && picture.failure().kind == Failure::Kind::Unreachable)
                reportFailure(picture.failure());
            else if (!picture)
                standardMessage(QMessageBox::NoIcon, failureText(picture.failure()));
            Q_EMIT pictureFetched(&dialog);
        });
}

}  // namespace zerda
