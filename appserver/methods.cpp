/*
 * Checks and answers the server's remote method calls. MethodTable is filled once by the area
 * registration functions and then verified against the method catalogue; call finds a method's
 * entry, authenticates the caller when the rule is not open, parses the body into Arguments that
 * check each value's kind, applies the rule to learn the account, and lets the handler write the
 * reply. A call whose database connection was lost before any commit is answered once more.
 */
#include "appserver/methods.h"

#include "appserver/httpexchange.h"

#include <cmath>
#include <limits>

namespace zerda::appserver {

Arguments::Arguments(const MethodInfo& method, QJsonArray values)
    : m_method(method), m_values(std::move(values)) {
    // Output parameters are not sent by the caller, so only the other parameters are matched
    // against the values, position by position.
    for (const ParamInfo& p : method.params)
        if (p.kind != Kind::OutInt64)
            m_inputs.append(&p);
    if (m_values.size() != m_inputs.size())
        throw CallError(400, QStringLiteral("%1: %2 parametre bekleniyordu, %3 geldi")
                                 .arg(QLatin1String(method.name))
                                 .arg(m_inputs.size())
                                 .arg(m_values.size()));
    for (int i = 0; i < m_inputs.size(); ++i) {
        const QJsonValue& v = m_values.at(i);
        const ParamInfo& p = *m_inputs.at(i);
        bool ok = false;
        QString wanted = kindName(p.kind);
        switch (p.kind) {
            case Kind::Integer: {
                // JSON numbers arrive as doubles: 3 and 3.0 pass, while 3.5 fails the whole-number
                // test and 3e10 the int-range test.
                const double d = v.toDouble();
                ok = v.isDouble() && std::trunc(d) == d && d >= std::numeric_limits<int>::min() &&
                     d <= std::numeric_limits<int>::max();
                break;
            }
            case Kind::Double:
                ok = v.isDouble() && std::isfinite(v.toDouble());
                wanted = QStringLiteral("sonlu bir Double");
                break;
            case Kind::String:
                ok = v.isString() && !hasControlCharacters(v.toString());
                wanted = QStringLiteral("denetim karakteri içermeyen bir metin");
                break;
            case Kind::Boolean:
                ok = v.isBool();
                break;
            case Kind::Record:
                // A record may be null; otherwise it must be an object whose type field names
                // exactly the declared record type.
                ok = v.isNull() ||
                     (v.isObject() && v.toObject().value(QStringLiteral("type")).toString() ==
                                          QLatin1String(p.recordType));
                wanted = QLatin1String(p.recordType);
                break;
            // A kind not named above leaves ok false, so a value for it is refused.
            default:
                break;
        }
        // The message starts with where(i), giving the method, the parameter's 1-based position
        // and its name.
        if (!ok)
            throw CallError(400, QStringLiteral("%1 olmalı, %2 geldi")
                                     .arg(wanted, detail::describe(v))
                                     .prepend(where(i) + QStringLiteral(": ")));
    }
}

QString Arguments::where(int index) const {
    return QStringLiteral("%1: %2. parametre (%3)")
        .arg(QLatin1String(m_method.name))
        .arg(index + 1)
        .arg(QLatin1String(param(index).name));
}

// These accessors check nothing themselves: the constructor has already proved each value's kind,
// and index counts input parameters only.
int Arguments::integer(int index) const {
    return m_values.at(index).toInt();
}
double Arguments::number(int index) const {
    return m_values.at(index).toDouble();
}
QString Arguments::text(int index) const {
    return m_values.at(index).toString();
}
bool Arguments::boolean(int index) const {
    return m_values.at(index).toBool();
}

bool Arguments::isSessionRecord(int index) const {
    const char* type = param(index).recordType;
    // False when the parameter declares no record type.
    return type && QLatin1String(type) == QLatin1String("baglantiu.TSonucBilgisi");
}

MethodTable::MethodTable() {
    addSessionMethods(*this);
    addSalesMethods(*this);
    addCatalogueMethods(*this);
    addBasketMethods(*this);
    addOrderMethods(*this);
    addAccountMethods(*this);
    addReportMethods(*this);
    addPromotionMethods(*this);
    // Together with addEntry's checks this leaves the table holding exactly the catalogue's
    // methods, each once.
    for (const MethodInfo& m : serverMethods())
        if (!m_entries.contains(QLatin1String(m.name)))
            throw Error(QStringLiteral("%1 yöntemi için bir erişim kuralı tanımlanmamış")
                            .arg(QLatin1String(m.name)));
}

// Refuses a name outside the catalogue and a second registration of the same name, both as Error
// during construction.
void MethodTable::addEntry(const char* name, Entry entry) {
    const QString key = QLatin1String(name);
    if (!findServerMethod(key))
        throw Error(QStringLiteral("%1 yöntemler listesinde yok").arg(key));
    if (m_entries.contains(key))
        throw Error(QStringLiteral("%1 yöntemi iki kez tanımlanmış").arg(key));
    m_entries.insert(key, entry);
}

void MethodTable::add(const char* name, Rule rule, Handler handler) {
    addEntry(name, {std::move(rule), std::move(handler)});
}

// Null for a method the table does not hold.
const Rule* MethodTable::rule(const QString& methodName) const {
    const auto it = m_entries.constFind(methodName);
    return it == m_entries.constEnd() ? nullptr : &it->rule;
}

namespace {

Caller authenticated(CallContext& context, const QString& method) {
    QSqlDatabase db = context.database.connection();
    // Checked in this order: no credentials, wrong credentials (both 401), then an inactive user
    // or one bound to no workstation (both 403).
    if (!context.credentials.given)
        throw CallError(401, QStringLiteral("%1: kimlik bilgileri gönderilmedi; lütfen kullanıcı "
                                            "adınız ve şifrenizle giriş yapınız")
                                 .arg(method));
    std::optional<Caller> caller = context.authenticator.verify(
        db, context.credentials, context.clientAddress, context.waited);
    if (!caller)
        throw CallError(401, QStringLiteral("%1: kullanıcı adı ya da şifre hatalı").arg(method));
    if (!caller->active)
        throw CallError(403, QStringLiteral("%1: kullanıcı etkin değil").arg(method));
    if (caller->workstation.isEmpty())
        throw CallError(403,
                        QStringLiteral("%1: kullanıcı bir iş istasyonuna bağlı değil").arg(method));
    return *caller;
}

}  // namespace

std::string MethodTable::call(const QString& methodName, const QByteArray& body,
                              CallContext& context) const {
    // A call that met a database connection lost under it (PostgreSQL restarting) is answered
    // anew on a new connection, once, when it had changed nothing yet: every change is a
    // transaction, and one lost before its commit left nothing behind.
    const quint64 commitsBefore = Database::commitsOnThisThread();
    try {
        return callOnce(methodName, body, context);
    } catch (const CallError&) {
        throw;
    } catch (const Error&) {
        if (Database::commitsOnThisThread() != commitsBefore || !context.database.connectionLost())
            throw;
    }
    // The second attempt sits outside the try, so any failure it meets goes straight to the
    // caller.
    return callOnce(methodName, body, context);
}

std::string MethodTable::callOnce(const QString& methodName, const QByteArray& body,
                                  CallContext& context) const {
    const MethodInfo* method = findServerMethod(methodName);
    const auto entry = m_entries.constFind(methodName);
    // A method must be both in the catalogue and in the table; either missing gives 404.
    if (!method || entry == m_entries.constEnd())
        throw CallError(404,
                        QStringLiteral("\"%1\" adında bir sunucu yöntemi yok").arg(methodName));
    // Authentication comes before the body is parsed, so an unauthenticated caller gets 401 even
    // for a malformed body.
    if (!entry->rule.isOpen())
        context.caller = authenticated(context, methodName);
    QJsonArray values;
    try {
        values = parseRequestParameters(body);
    } catch (const ProtocolError& e) {
        throw CallError(400, QStringLiteral("%1: %2").arg(methodName, e.message()));
    }
    const Arguments arguments(*method, std::move(values));
    // Only an authenticated call has its rule checked; an open method leaves account at 0.
    if (context.caller)
        context.account = entry->rule.check(context.database.connection(), *context.caller,
                                            arguments, methodName);
    ReplyWriter reply;
    entry->handler(arguments, reply.out(), context);
    return reply.finish();
}

}  // namespace zerda::appserver
