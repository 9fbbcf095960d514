#pragma once

namespace zerda::appserver {

class Database;
class Router;

inline constexpr const char* kInstallerName = "ZerdaB2BSetup.exe";

// The pages of the B2B web host that the reference server serves itself: the site's home page,
// the request and message forms (stored in the outbox) and the client's installer download.
void addWebPages(Router& router, Database& database);

}  // namespace zerda::appserver
