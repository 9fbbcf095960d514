#pragma once

#include <QString>

namespace zerda::appserver {

class Database;
class Router;

inline constexpr const char* kInstallerName = "ZerdaB2BSetup.exe";
// The installer's signed manifest goes beside it under its name with this suffix, and the
// manifest's signature with ".sig" after that.
inline const QString kManifestSuffix = QStringLiteral(".manifest");

// The pages of the B2B web host that the reference server serves itself: the site's home page,
// the request and message forms (stored in the outbox) and the client's installer download.
void addWebPages(Router& router, Database& database);

}  // namespace zerda::appserver
