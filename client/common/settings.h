#pragma once

#include <QString>

namespace zerda {

// Every setting of the program, with its built-in default and the environment variable that
// overrides it. The defaults point at this machine, where the reference server runs, over TLS.
enum class Setting {
    B2BHost,           // ZERDA_B2B_HOST
    B2BPort,           // ZERDA_B2B_PORT
    B2BTls,            // ZERDA_B2B_TLS: 1 (the default) reaches the B2B server over TLS
    CaFile,            // ZERDA_CA_FILE: certificates (PEM) to trust instead of the system's
    WebBase,           // ZERDA_WEB_BASE: pages and pictures of the B2B web host, ends with "/"
    WebSecureBase,     // ZERDA_WEB_SECURE_BASE: the same host on a secure connection
    SiteUrl,           // ZERDA_SITE_URL: the distributor's web site
    UpdateBase,        // ZERDA_UPDATE_BASE: the update server
    UpdatePublicKey,   // ZERDA_UPDATE_PUBLIC_KEY: the key installers must be signed with (Base64)
    MaxInstallerMb,    // ZERDA_MAX_INSTALLER_MB: the largest installer downloaded, in MB
    IpLookupBase,      // ZERDA_IPLOOKUP_BASE: the external-address look-up service
    ConnectTimeoutMs,  // ZERDA_CONNECT_TIMEOUT_MS: opening a connection to the B2B server
    ReadTimeoutMs,     // ZERDA_READ_TIMEOUT_MS: waiting for the B2B server's answer
    ConnectBudgetMs,   // ZERDA_CONNECT_BUDGET_MS: all attempts at a connection together
    MaxReplyMb,        // ZERDA_MAX_REPLY_MB: the largest answer of the B2B server taken, in MB
    EmbeddedBrowser,   // ZERDA_EMBEDDED_BROWSER: 0 shows web pages in the desktop's browser
    WebSandbox,        // ZERDA_WEB_SANDBOX: 0 runs the embedded browser without its sandbox
};

struct SettingInfo {
    Setting setting;
    const char* environmentVariable;
    const char* defaultValue;
};

class Settings {
public:
    static QString text(Setting setting);
    static int number(Setting setting);
    static const SettingInfo& info(Setting setting);
    // For tests and tools: replaces a value for the rest of the process (an empty text restores
    // the default and environment).
    static void override(Setting setting, const QString& value);
};

}  // namespace zerda
