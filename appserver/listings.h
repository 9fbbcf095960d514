#pragma once

#include "appserver/commandline.h"

// The administrator's listing commands: users, outbox, orders, balance changes, promotions and
// the audit trail, written to the standard output.
namespace zerda::appserver {

int listUsers(const CommandLine& line);
int listOutbox(const CommandLine& line);
int listOrders(const CommandLine& line);
int listBalanceChanges(const CommandLine& line);
int listPromotions(const CommandLine& line);
int listAudit(const CommandLine& line);

}  // namespace zerda::appserver
