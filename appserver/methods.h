#pragma once

#include <QHash>
#include <QJsonArray>
#include <QString>
#include <functional>
#include <optional>
#include <string>

#include "appserver/access.h"
#include "appserver/authentication.h"
#include "appserver/callerror.h"
#include "appserver/database.h"
#include "protocol/errors.h"
#include "protocol/marshal.h"
#include "protocol/methods.h"
#include "protocol/pricing.h"
#include "protocol/records.h"
#include "protocol/wire.h"

namespace zerda::appserver {

// The input parameters of one call, checked against the method's declaration.
class Arguments {
public:
    // Raises CallError (400) when the count or a kind doesn't match.
    Arguments(const MethodInfo& method, QJsonArray values);

    int count() const { return int(m_inputs.size()); }
    int integer(int index) const;
    double number(int index) const;
    QString text(int index) const;
    bool boolean(int index) const;
    bool isSessionRecord(int index) const;
    template <class R>
    std::optional<R> record(int index) const {
        try {
            return unmarshal<R>(m_values.at(index), where(index));
        } catch (const ProtocolError& e) {
            throw CallError(400, e.message());
        }
    }

private:
    QString where(int index) const;
    const ParamInfo& param(int index) const { return *m_inputs.at(index); }

    const MethodInfo& m_method;
    QJsonArray m_values;
    QList<const ParamInfo*> m_inputs;
};

struct CallContext {
    Database& database;
    QString clientAddress;
    Credentials credentials;
    Authenticator& authenticator;
    // How long the call has already waited for its turn after failed logins (WaitBeforeAttempt).
    std::chrono::milliseconds waited{0};
    // Set before the method is answered: the authenticated caller (nothing for an open method)
    // and the account the call works for under its rule (0 when the rule names none).
    std::optional<Caller> caller = std::nullopt;
    int account = 0;
};

using Handler = std::function<void(const Arguments&, JsonWriter& reply, CallContext&)>;

// The server's methods: each one of the catalogue with the rule of who may call it, and how a
// call is answered. A method without an answer yet is registered with its rule all the same.
class MethodTable {
public:
    // Raises Error when a method of the catalogue has no rule.
    MethodTable();

    // Answers one call with the body of a successful reply: the caller is authenticated and the
    // method's rule checked first. Raises CallError (unknown method, bad request, 401, 403, 429)
    // or Error for a failure while answering.
    std::string call(const QString& methodName, const QByteArray& body, CallContext& context) const;
    const Rule* rule(const QString& methodName) const;

    void add(const char* name, Rule rule, Handler handler);

private:
    struct Entry {
        Rule rule;
        Handler handler;
    };
    void addEntry(const char* name, Entry entry);
    std::string callOnce(const QString& methodName, const QByteArray& body,
                         CallContext& context) const;

    QHash<QString, Entry> m_entries;
};

// The methods of each area, registered by the table's constructor.
void addSessionMethods(MethodTable& table);
void addSalesMethods(MethodTable& table);
void addCatalogueMethods(MethodTable& table);
void addBasketMethods(MethodTable& table);
void addOrderMethods(MethodTable& table);
void addAccountMethods(MethodTable& table);
void addReportMethods(MethodTable& table);
void addPromotionMethods(MethodTable& table);

// An account's four discount rates (0 for an unknown account).
DiscountRates accountRates(QSqlDatabase db, int carino);

}  // namespace zerda::appserver
