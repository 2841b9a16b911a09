#pragma once
// Entering programs into the firewall as authorised applications of its
// current profile. The operations and their results follow the firewall's
// component interfaces (HRESULT answers, one debug line for every outcome);
// behind them stands the platform's file-backed list of applications, so
// nothing on the host changes.
#include <cstdint>
#include <string_view>

namespace Firewall {

using HResult = int32_t;
constexpr HResult S_Ok = 0;
constexpr HResult E_OutOfMemory = int32_t(0x8007000E);
constexpr HResult E_Fail = int32_t(0x80004005);
constexpr HResult RPC_E_ChangedMode = int32_t(0x80010106);
constexpr HResult REGDB_E_ClassNotReg = int32_t(0x80040154);

// The current profile of the firewall; obtained per operation.
struct Profile;

// true when the program is (now) an enabled authorised application.
bool AddFirewallApplication(std::string_view path, std::string_view name);
HResult WindowsFirewallInitialize(Profile **profile);
void WindowsFirewallRelease(Profile *profile);
HResult WindowsFirewallAppIsEnabled(Profile *profile, const char *path, bool *enabled);
HResult WindowsFirewallAddApp(Profile *profile, const char *path, const char *name);

// ---- the component runtime of the calling thread, and test switches -------
// How many times the thread's component runtime is initialised (balanced
// initialise and uninitialise calls leave it as it was).
int ComInitializeCount();
// Switches tests set: the runtime answers as already set up in another
// apartment model; the firewall manager cannot be created.
void SetComOtherApartmentModel(bool on);
void SetFirewallManagerMissing(bool on);

} // namespace Firewall
