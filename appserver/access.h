#pragma once

#include <QSqlDatabase>
#include <QString>
#include <vector>

#include "appserver/authentication.h"

namespace zerda::appserver {

class Arguments;

// What a numbered object of a call belongs to; each one belongs to an account.
enum class ObjectKind { BasketLine, Order, OrderLine, Invoice, Collection, Receipt };

// Who may call a method, and for what. Every method is registered with one; the checks run
// before the method is answered, whatever its parameters say, and a refusal changes nothing.
class Rule {
public:
    // No credentials needed.
    static Rule open();
    // Any authenticated user.
    static Rule anyUser();
    // Salespeople (customer types 1 and 2) only.
    static Rule salespeople();
    // Salespeople of customer type 2 only.
    static Rule type2();

    // The session record in the parameter names the account the call works for.
    Rule session(int parameter) const;
    // The parameter is the account the call works for.
    Rule account(int parameter) const;
    // The same, where 0 stands for all of a salesperson's own accounts.
    Rule accountOrAll(int parameter) const;
    // The parameter numbers an object that must belong to the account the call works for (or,
    // when the rule names none, to one the caller may act for).
    Rule object(ObjectKind kind, int parameter) const;

    bool isOpen() const { return m_who == Who::Anyone; }

    // Checks the caller and the arguments; returns the account the call works for (0 when the
    // rule names none). Raises CallError 403 naming the method.
    int check(QSqlDatabase db, const Caller& caller, const Arguments& args,
              const QString& method) const;

private:
    enum class Who { Anyone, User, Salesperson, Type2 };
    enum class CheckKind { Session, Account, AccountOrAll, Object };
    struct Check {
        CheckKind kind;
        int parameter;
        ObjectKind object = ObjectKind::BasketLine;
    };
    explicit Rule(Who who) : m_who(who) {}
    Rule with(Check check) const;

    Who m_who;
    std::vector<Check> m_checks;
};

// Whether the caller may act for the account: a dealer for its own, a salesperson of type 1 for
// the accounts it is the salesperson of, one of type 2 for every account.
bool mayActFor(QSqlDatabase db, const Caller& caller, int account);

// The account an object belongs to; 0 when there is no such object.
int ownerOf(QSqlDatabase db, ObjectKind kind, int number);

}  // namespace zerda::appserver
