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

// A one-time link to the payment page for the account, given to a user who may act for it: the
// page opens once with it, within five minutes.
QString newPaymentLink(Database& database, int carino, int sirano);

// The card-payment page lalekart.html, for the users of its account only: opened with a one-time
// link, it shows the account's firm and balance as the server holds them with a card form bound
// to the account and the user for 15 minutes; its post records a simulated card collection with
// its receipt. No card network is reached and no full card number is stored; a form is paid
// once, and an account or an address is given a limited number of forms an hour. Every payment
// goes into the audit trail.
void addPaymentPage(Router& router, Database& database);

}  // namespace zerda::appserver
