// Methods of the catalogue that this server does not answer yet, each with the rule it will be
// answered under. A method moves to its area's file with the same rule when it is built.
#include "appserver/methods.h"

namespace zerda::appserver {

void addMethodsNotOfferedYet(MethodTable& table) {
    // Announcements and promotions
    for (const char* name :
         {"KayanYaziGetir", "AcilisEkranlarVer2", "BannerResimVer", "BannerResimVer2",
          "BannerResimVer3", "AcilisReklamAdet", "AcilisREklamVer"})
        table.notOffered(name, Rule::anyUser());
}

}  // namespace zerda::appserver
