/*
 * Builds the salesperson's account-choice dialog and, on its request, shows the focused account's
 * open balances in a modal window over it.
 */
#include "app/accountchoice.h"

#include "account/bakiyesiparisler.h"
#include "account/siparisdipi.h"
#include "common/customerrules.h"
#include "common/desktop.h"
#include "common/grid.h"
#include "sales/seccari.h"

namespace zerda {

namespace {

void showBalances(Tseccari& choice, const TSonucBilgisi& account) {
    Tbakiyesiparisler window(&choice);
    window.bagc = choice.bagc;
    window.sbilgi = &account;
    fillScreen(&window);
    // The repricing follows the rules of the session's customer type, not those of the account
    // shown.
    if (customerRules(choice.sbilgi->MusteriTipi()).repricesBalances)
        window.enableRepricing();
    TcxGridView* view = window.grid()->view();
    for (const char* field : {"ELDEKI", "ALINANSIPARIS", "VERILENSIPARIS"})
        setColumnShown(view, QLatin1String(field), true);
    // The load starts before the modal loop, so the rows come in while the window is up.
    window.BakiyeAlalim();
    runModal(&window);
}

}  // namespace

void wireAccountChoice(Tseccari& choice) {
    // The choice is also the connection's context, so the handler goes away with the window.
    QObject::connect(&choice, &Tseccari::balancesWanted, &choice,
                     [&choice](const TSonucBilgisi& account) { showBalances(choice, account); });
}

bool chooseAccount(QWidget* owner, Connection* bagc, TSonucBilgisi* sbilgi, ChoiceMoment moment) {
    Tseccari choice(owner);
    choice.setCancelReturns(moment == ChoiceMoment::Another);
    choice.bagc = bagc;
    choice.sbilgi = sbilgi;
    wireAccountChoice(choice);
    choice.SepetSayisiYaz();
    choice.TusSonuclari();
    return choice.exec() == QDialog::Accepted;
}

}  // namespace zerda
