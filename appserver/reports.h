#pragma once

#include <QByteArray>
#include <QSqlDatabase>
#include <QString>
#include <vector>

#include "appserver/authentication.h"
#include "protocol/datatable.h"

namespace zerda::appserver {

// A salesperson's report as it is asked for: 6 with an account is the account's summary, 6 with
// account 0 the receivables of all the salesperson's accounts by due date, 7 the account's
// purchases and sales in the date range. Dates are day numbers.
struct ReportRequest {
    int number = 0;
    int account = 0;
    QString salesperson;  // "." for every salesperson (type 2 only)
    double date1 = 0, date2 = 0;
};

// The report as a PDF document. Raises CallError 400 for a report this server does not make.
QByteArray reportPdf(QSqlDatabase db, const Caller& caller, const ReportRequest& request);

// An account's movement as its debt's due dates are worked out from it.
struct DueMovement {
    double due = 0;  // day number
    double debit = 0, credit = 0;
};
// What an account owes and when it falls due, at a day: the credits settle the debts that fall
// due first, and what is left of each debt counts by the days to its due date.
struct Aging {
    double balance = 0;   // debits less credits
    double overdue = 0;   // due before the day
    double within30 = 0;  // due in 0 to 30 days
    double within60 = 0;  // in 31 to 60 days
    double later = 0;     // later
};
Aging agingOf(std::vector<DueMovement> movements, double day);

// The orders received in the date range, with their salesperson (the account's), sums and state.
// A salesperson of type 1 gets those of its own accounts.
DataTable ordersReceived(QSqlDatabase db, const Caller& caller, double date1, double date2);
// The items invoiced in the date range, returns taken off, the most sold first.
DataTable stockSold(QSqlDatabase db, const Caller& caller, double date1, double date2);

}  // namespace zerda::appserver
