/*
 * Works out discounted prices, basket line amounts and VAT, each rounded to cents through
 * roundToCents.
 */
#include "protocol/pricing.h"

#include <QLocale>
#include <QStringList>

#include "protocol/decimal.h"

namespace zerda {

QString discountText(const DiscountRates& rates) {
    QStringList parts;
    for (double r : rates)
        if (r != 0)
            parts << QLocale::c().toString(r, 'g', 6);
    return parts.isEmpty() ? QStringLiteral("0") : parts.join(QStringLiteral(" + "));
}

namespace {

// Applies the rates in order, each to what the previous ones left, in long double: 100 with {10,
// 5} gives 90, then 85.5. Rates at or below 0 are skipped.
long double afterDiscounts(long double amount, const DiscountRates& rates) {
    for (double r : rates)
        if (r > 0)
            amount -= amount * r / 100;
    return amount;
}

}  // namespace

double netPrice(double price, const DiscountRates& rates) {
    return roundToCents(double(afterDiscounts(price, rates)));
}

LineAmounts lineAmounts(double quantity, double price, double vatRate, const DiscountRates& rates) {
    LineAmounts a;
    a.tutar = roundToCents(quantity * price);
    a.net = roundToCents(double(afterDiscounts(a.tutar, rates)));
    // Taken as gross minus net so that the discount and the net add up to the rounded gross.
    a.indirim = roundToCents(a.tutar - a.net);
    // A quantity of 0 or less gives a unit price of 0 instead of dividing by it.
    a.netBirim = quantity > 0 ? roundToCents(a.net / quantity) : 0;
    a.vergi = roundToCents(a.net * vatRate / 100);
    return a;
}

double withVat(double price, double vatRate) {
    return roundToCents(price * (vatRate / 100 + 1));
}

}  // namespace zerda
