#pragma once

namespace zerda {

// What the session's customer type may see and do, in one place: types 1 and 2 are salespeople
// (2 may also reprice order balances), 3 a dealer who doesn't see the state of basket and order
// lines, 4 a dealer who doesn't see campaigns. Any other type is a dealer who sees everything a
// dealer may.
struct CustomerRules {
    bool salesperson = false;       // chooses accounts, reports, sees stock and order quantities
    bool namesHimself = false;      // his own name stands as the representative in his reports
    bool repricesBalances = false;  // "Fiyat Değiştir" on the balances
    bool seesLineState = true;      // the DURUM columns of the basket and the order lines
    bool seesCampaign = true;       // the campaign tab and the campaign price columns
};

constexpr CustomerRules customerRules(int type) {
    switch (type) {
        case 1:
            return {.salesperson = true, .namesHimself = true};
        case 2:
            return {.salesperson = true, .repricesBalances = true};
        case 3:
            return {.seesLineState = false};
        case 4:
            return {.seesCampaign = false};
        default:
            return {};
    }
}

}  // namespace zerda
