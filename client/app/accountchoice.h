#pragma once

#include "protocol/records.h"
#include "server/connection.h"

class QWidget;

namespace zerda {

class Tseccari;

// A salesperson's choice of the dealer account to work for, with the windows it opens.

// Whether the salesperson already works for a dealer: cancelling then returns to him, while
// cancelling the first choice asks whether to leave the program.
enum class ChoiceMoment { First, Another };

// Opens the choice over the owner with its counts; true when an account was chosen into the
// session record.
bool chooseAccount(QWidget* owner, Connection* bagc, TSonucBilgisi* sbilgi, ChoiceMoment moment);
// Wires a choice window: "Bakiyelerini Göster" opens the focused account's open balances over it,
// with the salesperson's columns (and the repricing for customer type 2).
void wireAccountChoice(Tseccari& choice);

}  // namespace zerda
