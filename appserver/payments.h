#pragma once

#include <QSqlDatabase>
#include <QString>

namespace zerda::appserver {

class Database;
class Router;

// An account's balance, what it owes less what it paid, rounded to cents.
double accountBalance(QSqlDatabase db, int carino);
// The balance as the payment page is given it: "1.234,56".
QString balanceText(double balance);

// A card number's check digit (Luhn): true for 13 to 19 digits that pass it.
bool cardNumberValid(const QString& digits);

// The card-payment page lalekart.html: the firm and balance it was given with a card form, and
// its post, which records a simulated card collection with its receipt. No card network is
// reached and no full card number is stored; a form is paid once.
void addPaymentPage(Router& router, Database& database);

}  // namespace zerda::appserver
