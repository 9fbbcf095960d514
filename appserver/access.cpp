/*
 * Builds per-method access rules from a caller class plus an ordered list of parameter checks, and
 * enforces them against the database. The factory functions choose who may call. session, account,
 * accountOrAll and object each return a copy with one more check appended, so a rule is composed
 * by chaining. check first filters by caller class, then validates every session record in the
 * arguments, then settles the single account the call works for, and last tests numbered objects
 * against it through ownerOf and mayActFor.
 */
#include "appserver/access.h"

#include <algorithm>

#include "appserver/callerror.h"
#include "appserver/database.h"
#include "appserver/methods.h"
#include "protocol/records.h"

namespace zerda::appserver {

Rule Rule::open() {
    return Rule(Who::Anyone);
}
Rule Rule::anyUser() {
    return Rule(Who::User);
}
Rule Rule::salespeople() {
    return Rule(Who::Salesperson);
}
Rule Rule::type2() {
    return Rule(Who::Type2);
}

// Copies and appends, so chaining never alters the rule it starts from, and the checks keep the
// order in which they were chained.
Rule Rule::with(Check check) const {
    Rule r = *this;
    r.m_checks.push_back(check);
    return r;
}
Rule Rule::session(int parameter) const {
    return with({CheckKind::Session, parameter});
}
Rule Rule::account(int parameter) const {
    return with({CheckKind::Account, parameter});
}
Rule Rule::accountOrAll(int parameter) const {
    return with({CheckKind::AccountOrAll, parameter});
}
Rule Rule::object(ObjectKind kind, int parameter) const {
    return with({CheckKind::Object, parameter, kind});
}

bool mayActFor(QSqlDatabase db, const Caller& caller, int account) {
    // A zero or negative number is refused before any query is run.
    if (account <= 0)
        return false;
    // Type 1 needs a cariler row for the account whose saticino equals the caller's salespersonNo.
    // Type 2 needs only that the row exists. Types 3 and 4 match ownAccount alone, and any other
    // type is refused.
    switch (caller.customerType) {
        case 1:
            return scalar(db,
                          QStringLiteral("SELECT 1 FROM cariler WHERE carino = ? AND saticino = ?"),
                          {account, caller.salespersonNo})
                .isValid();
        case 2:
            return scalar(db, QStringLiteral("SELECT 1 FROM cariler WHERE carino = ?"), {account})
                .isValid();
        case 3:
        case 4:
            return account == caller.ownAccount;
        default:
            return false;
    }
}

int ownerOf(QSqlDatabase db, ObjectKind kind, int number) {
    static const QHash<ObjectKind, QString> owners = {
        {ObjectKind::BasketLine, QStringLiteral("SELECT carino FROM sepet WHERE sirano = ?")},
        {ObjectKind::Order, QStringLiteral("SELECT carino FROM siparisler WHERE siparisno = ?")},
        {ObjectKind::OrderLine,
         QStringLiteral("SELECT o.carino FROM siparis_satirlari l JOIN siparisler o "
                        "ON o.siparisno = l.siparisno WHERE l.id = ?")},
        {ObjectKind::Invoice, QStringLiteral("SELECT carino FROM faturalar WHERE idno = ?")},
        {ObjectKind::Collection, QStringLiteral("SELECT carino FROM tahsilatlar WHERE idno = ?")},
        {ObjectKind::Receipt,
         QStringLiteral("SELECT t.carino FROM sanalpos_makbuzlari m JOIN tahsilatlar t "
                        "ON t.idno = m.tahsilat_idno WHERE m.sirano = ?")},
    };
    // Every ObjectKind has a query in the table. A missing row yields a value that toInt reads as
    // 0, which check treats as no such object.
    return scalar(db, owners.value(kind), {number}).toInt();
}

int Rule::check(QSqlDatabase db, const Caller& caller, const Arguments& args,
                const QString& method) const {
    // Builds the 403 error without throwing it, so each refusal site throws it with its own reason
    // after the method name.
    auto refuse = [&](const QString& why) {
        return CallError(403,
                         QStringLiteral("%1: bu işlem için yetkiniz yok (%2)").arg(method, why));
    };
    // Anyone and User pass this step without a test.
    if (m_who == Who::Salesperson && !caller.isSalesperson())
        throw refuse(QStringLiteral("yalnızca satıcılar içindir"));
    if (m_who == Who::Type2 && caller.customerType != 2)
        throw refuse(QStringLiteral("yalnızca 2. tip satıcılar içindir"));

    // Every session record sent must be the caller's own, wherever it stands; its account is
    // kept for the checks below.
    QHash<int, int> recordAccounts;
    // Scans every argument position, not only those a Session check names, so a foreign session
    // record anywhere refuses the call. recordAccounts is keyed by that position.
    for (int i = 0; i < args.count(); ++i) {
        if (!args.isSessionRecord(i))
            continue;
        const auto record = args.record<TSonucBilgisi>(i);
        if (!record)
            throw refuse(QStringLiteral("oturum kaydı gönderilmedi"));
        if (record->ADI() != caller.name || record->BILGISAYARID() != caller.workstation)
            throw refuse(QStringLiteral("oturum kaydı bu kullanıcının ve iş istasyonunun değil"));
        recordAccounts.insert(i, record->CARINO());
    }

    int account = 0;
    // Admits a value only if mayActFor allows it, and pins the call to one account. For example,
    // account(0)=17 followed by a session record with CARINO 17 passes, while CARINO 18 is
    // refused. Since mayActFor refuses 0, account is never set to 0 here.
    auto worksFor = [&](int value) {
        if (!mayActFor(db, caller, value))
            throw refuse(
                QStringLiteral("%1 numaralı cari hesap adına işlem yapamazsınız").arg(value));
        if (account != 0 && account != value)
            throw refuse(QStringLiteral("farklı cari hesaplar verildi"));
        account = value;
    };
    // Accounts first, so that objects are checked against the account the call works for.
    std::vector<Check> checks = m_checks;
    // Moves Object checks after all others while keeping their relative order, so
    // object(Invoice,1).account(0) still checks the account first.
    std::stable_partition(checks.begin(), checks.end(),
                          [](const Check& c) { return c.kind != CheckKind::Object; });
    for (const Check& c : checks) {
        switch (c.kind) {
            case CheckKind::Session:
                // A Session check at a position that held no session record reads 0 from the hash,
                // and worksFor refuses 0.
                worksFor(recordAccounts.value(c.parameter));
                break;
            case CheckKind::Account:
                worksFor(args.integer(c.parameter));
                break;
            case CheckKind::AccountOrAll:
                // A 0 from a salesperson passes unchecked and leaves account at 0. Any other
                // value, or a 0 from anyone else, goes through worksFor, which refuses 0.
                if (args.integer(c.parameter) != 0 || !caller.isSalesperson())
                    worksFor(args.integer(c.parameter));
                break;
            case CheckKind::Object: {
                const int number = args.integer(c.parameter);
                const int owner = ownerOf(db, c.object, number);
                // Something that is not there belongs to nobody; the method finds nothing.
                if (owner == 0)
                    break;
                // With an account fixed, the owner must equal it exactly. Without one, the caller
                // need only be allowed to act for the owner.
                if (account != 0 ? owner != account : !mayActFor(db, caller, owner))
                    throw refuse(
                        QStringLiteral("%1 numaralı kayıt başka bir cari hesabın").arg(number));
                break;
            }
        }
    }
    // Stays 0 when the rule had no account check, or when an AccountOrAll received 0 from a
    // salesperson.
    return account;
}

}  // namespace zerda::appserver
