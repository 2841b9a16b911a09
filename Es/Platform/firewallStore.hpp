#pragma once
// The firewall's list of authorised applications. Nothing on the host
// changes: the list lives in the file named by CT_FIREWALL_STORE (no file
// setting: the list is empty and cannot be changed). One application a line,
// "1" or "0" (enabled), a tab, the program path, a tab, the display name.
#include <string>
#include <string_view>

namespace Platform {

struct FirewallApplication {
  std::string path;
  std::string name;
  bool enabled = false;
};

// Whether the store can be reached at all.
bool FirewallStoreAvailable();
// False when the program is not listed (or the store cannot be read).
bool FirewallFindApplication(std::string_view path, FirewallApplication &application);
// Adds the program, or replaces its entry; false when the store cannot be
// written.
bool FirewallAddApplication(const FirewallApplication &application);

} // namespace Platform
