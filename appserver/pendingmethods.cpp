// Methods of the catalogue that this server does not answer yet, each with the rule it will be
// answered under. A method moves to its area's file with the same rule when it is built.
#include "appserver/methods.h"

namespace zerda::appserver {

void addMethodsNotOfferedYet(MethodTable& table) {
    // Orders and account
    // Salesperson console: the reports. RaporGetir's idno is the caller's own number, whatever
    // is sent; account 0 asks for all of the salesperson's accounts.
    table.notOffered("RaporGetir", Rule::salespeople().accountOrAll(3));
    table.notOffered("RaporAlinanSiparisler", Rule::salespeople());
    table.notOffered("RaporEnCokSatilanStoklar", Rule::salespeople());
    // Announcements and promotions
    for (const char* name :
         {"KayanYaziGetir", "AcilisEkranlarVer2", "BannerResimVer", "BannerResimVer2",
          "BannerResimVer3", "AcilisReklamAdet", "AcilisREklamVer"})
        table.notOffered(name, Rule::anyUser());
}

}  // namespace zerda::appserver
