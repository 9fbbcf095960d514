/*
 * Resolves each setting in three steps: a value set through override, then the trimmed environment
 * variable, then the built-in default from the table. The overrides live in one process-wide hash
 * guarded by its own mutex, so tests and tools may change them from any thread; the environment
 * and the table are read without the lock.
 */
#include "common/settings.h"

#include <QHash>
#include <QMutex>
#include <QtGlobal>
#include <array>

namespace zerda {

namespace {

// Everything goes over TLS unless a setting says otherwise: the credentials travel with every call.
constexpr std::array kSettings{
    SettingInfo{Setting::B2BHost, "ZERDA_B2B_HOST", "127.0.0.1"},
    SettingInfo{Setting::B2BPort, "ZERDA_B2B_PORT", "9090"},
    SettingInfo{Setting::B2BTls, "ZERDA_B2B_TLS", "1"},
    SettingInfo{Setting::CaFile, "ZERDA_CA_FILE", ""},
    SettingInfo{Setting::WebBase, "ZERDA_WEB_BASE", "https://127.0.0.1:9090/"},
    SettingInfo{Setting::WebSecureBase, "ZERDA_WEB_SECURE_BASE", "https://127.0.0.1:9090/"},
    SettingInfo{Setting::SiteUrl, "ZERDA_SITE_URL", "https://127.0.0.1:9090/"},
    SettingInfo{Setting::UpdateBase, "ZERDA_UPDATE_BASE", "https://127.0.0.1:9090"},
    // The distributor's release key; its secret half stays with the distributor.
    SettingInfo{Setting::UpdatePublicKey, "ZERDA_UPDATE_PUBLIC_KEY",
                "IXnXo+fTylrRppsDKBF158hiYERM6ebd7wrH0WyMqiU="},
    SettingInfo{Setting::MaxInstallerMb, "ZERDA_MAX_INSTALLER_MB", "256"},
    SettingInfo{Setting::IpLookupBase, "ZERDA_IPLOOKUP_BASE", "https://127.0.0.1:9090"},
    SettingInfo{Setting::ConnectTimeoutMs, "ZERDA_CONNECT_TIMEOUT_MS", "5000"},
    SettingInfo{Setting::ReadTimeoutMs, "ZERDA_READ_TIMEOUT_MS", "60000"},
    // However the line behaves, the user hears within this time that the server is out of reach.
    SettingInfo{Setting::ConnectBudgetMs, "ZERDA_CONNECT_BUDGET_MS", "10000"},
    SettingInfo{Setting::MaxReplyMb, "ZERDA_MAX_REPLY_MB", "64"},
    SettingInfo{Setting::EmbeddedBrowser, "ZERDA_EMBEDDED_BROWSER", "1"},
    SettingInfo{Setting::WebSandbox, "ZERDA_WEB_SANDBOX", "1"},
};

QMutex& overridesLock() {
    static QMutex lock;
    return lock;
}

QHash<int, QString>& overrides() {
    static QHash<int, QString> values;
    return values;
}

}  // namespace

// A linear search over the table; every enumerator needs a row there, because reaching the end is
// undefined behaviour through Q_UNREACHABLE.
const SettingInfo& Settings::info(Setting setting) {
    for (const SettingInfo& s : kSettings)
        if (s.setting == setting)
            return s;
    Q_UNREACHABLE();
}

QString Settings::text(Setting setting) {
    {
        // The lock covers only the override hash and is released before the environment is read.
        QMutexLocker locker(&overridesLock());
        const auto it = overrides().constFind(int(setting));
        if (it != overrides().constEnd())
            return *it;
    }
    const SettingInfo& s = info(setting);
    const QString fromEnvironment = qEnvironmentVariable(s.environmentVariable).trimmed();
    // An environment variable holding only spaces counts as unset and yields the default.
    return fromEnvironment.isEmpty() ? QString::fromLatin1(s.defaultValue) : fromEnvironment;
}

int Settings::number(Setting setting) {
    bool ok = false;
    const int value = text(setting).toInt(&ok);
    // Text that is no integer falls back to the default, so ZERDA_CONNECT_TIMEOUT_MS="abc" gives
    // 5000; a default that is no integer, such as an empty one, gives 0.
    return ok ? value : QString::fromLatin1(info(setting).defaultValue).toInt();
}

void Settings::override(Setting setting, const QString& value) {
    QMutexLocker locker(&overridesLock());
    // Overrides are keyed by the enumerator's integer value; setting one again replaces the
    // earlier value.
    if (value.isEmpty())
        overrides().remove(int(setting));
    else
        overrides().insert(int(setting), value);
}

}  // namespace zerda
