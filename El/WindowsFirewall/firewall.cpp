/*
 * Enters an application in the platform's firewall list, following the call pattern and result
 * codes of a COM client. AddFirewallApplication runs the whole sequence: initialise, obtain a
 * profile, add the application unless it is already enabled, release the profile and undo the
 * initialisation. Two process-wide switches make the first two steps fail on request, and a
 * counter per thread shows whether initialise and uninitialise calls balance.
 */
#include "El/WindowsFirewall/firewall.hpp"
#include "Es/Framework/appFrame.hpp"
#include "Es/Platform/firewallStore.hpp"
#include <atomic>
#include <string>

namespace Firewall {

// A token for an opened firewall: the functions below check only that it is not null, and the list
// itself belongs to the platform.
struct Profile {
  int references = 1;
};

namespace {

// COM is initialised per thread, so each thread has its own count.
thread_local int GComCount = 0;
std::atomic<bool> GOtherApartmentModel{false};
std::atomic<bool> GManagerMissing{false};

HResult CoInitializeEx() {
  // The refusal comes before the count is raised, so it must not be paired with CoUninitialize.
  if (GOtherApartmentModel.load()) return RPC_E_ChangedMode;
  ++GComCount;
  return S_Ok;
}
void CoUninitialize() {
  if (GComCount > 0) --GComCount;
}

// Result codes carry failure in the sign bit; S_Ok and other non-negative values are successes.
bool Failed(HResult hr) { return hr < 0; }

} // namespace

int ComInitializeCount() { return GComCount; }
void SetComOtherApartmentModel(bool on) { GOtherApartmentModel.store(on); }
void SetFirewallManagerMissing(bool on) { GManagerMissing.store(on); }

// The output is cleared before anything can fail, so the caller may hand it to
// WindowsFirewallRelease whatever the result. On success the caller owns the profile.
HResult WindowsFirewallInitialize(Profile **profile) {
  if (!profile) {
    FailedAssertion("El/WindowsFirewall/firewall", __LINE__, "fwProfile != 0");
    return E_Fail;
  }
  *profile = nullptr;
  // The manager is the platform's list of applications.
  if (GManagerMissing.load() || !Platform::FirewallStoreAvailable()) {
    HResult hr = REGDB_E_ClassNotReg;
    LogDebugLine("CoCreateInstance failed: 0x%08lx\n", static_cast<unsigned long>(uint32_t(hr)));
    return hr;
  }
  *profile = new Profile;
  return S_Ok;
}

void WindowsFirewallRelease(Profile *profile) { delete profile; }

HResult WindowsFirewallAppIsEnabled(Profile *profile, const char *path, bool *enabled) {
  // Each argument has its own assertion, so one call reports all that are null before it returns.
  if (!profile) FailedAssertion("El/WindowsFirewall/firewall", __LINE__, "fwProfile != 0");
  if (!path) FailedAssertion("El/WindowsFirewall/firewall", __LINE__, "fwProcessImageFileName != 0");
  if (!enabled) FailedAssertion("El/WindowsFirewall/firewall", __LINE__, "fwAppEnabled != 0");
  if (!profile || !path || !enabled) return E_Fail;
  *enabled = false;
  // An empty path gives the result of a failed string allocation, and *enabled is already false by
  // then.
  if (!*path) {
    LogDebugLine("SysAllocString failed: 0x%08lx\n", static_cast<unsigned long>(uint32_t(E_OutOfMemory)));
    return E_OutOfMemory;
  }
  Platform::FirewallApplication entry;
  // An application that is not listed and one listed but disabled give the same answer, with S_Ok.
  if (Platform::FirewallFindApplication(path, entry) && entry.enabled) {
    *enabled = true;
    LogDebugLine("Authorized application %s is enabled in the firewall.\n", path);
  } else {
    LogDebugLine("Authorized application %s is disabled in the firewall.\n", path);
  }
  return S_Ok;
}

HResult WindowsFirewallAddApp(Profile *profile, const char *path, const char *name) {
  if (!profile) FailedAssertion("El/WindowsFirewall/firewall", __LINE__, "fwProfile != 0");
  if (!path) FailedAssertion("El/WindowsFirewall/firewall", __LINE__, "fwProcessImageFileName != 0");
  if (!name) FailedAssertion("El/WindowsFirewall/firewall", __LINE__, "fwName != 0");
  if (!profile || !path || !name) return E_Fail;
  bool enabled = false;
  HResult hr = WindowsFirewallAppIsEnabled(profile, path, &enabled);
  if (Failed(hr)) {
    LogDebugLine("WindowsFirewallAppIsEnabled failed: 0x%08lx\n", static_cast<unsigned long>(uint32_t(hr)));
    return hr;
  }
  // An enabled entry is left as it is, including its name. One that is listed but disabled goes on
  // to the add below.
  if (enabled) return S_Ok;
  // An empty text cannot be made into a component string.
  if (!*name) {
    LogDebugLine("SysAllocString failed: 0x%08lx\n", static_cast<unsigned long>(uint32_t(E_OutOfMemory)));
    return E_OutOfMemory;
  }
  if (!Platform::FirewallAddApplication({path, name, true})) {
    hr = E_Fail;
    LogDebugLine("Add failed: 0x%08lx\n", static_cast<unsigned long>(uint32_t(hr)));
    return hr;
  }
  LogDebugLine("Authorized application %s is now enabled in the firewall.\n", path);
  return S_Ok;
}

bool AddFirewallApplication(std::string_view path, std::string_view name) {
  HResult init = CoInitializeEx();
  // RPC_E_ChangedMode means that COM already runs on this thread under another apartment model, so
  // the work can go on.
  if (Failed(init) && init != RPC_E_ChangedMode) {
    LogDebugLine("CoInitializeEx failed: 0x%08lx\n", static_cast<unsigned long>(uint32_t(init)));
    return false;
  }
  // A string_view need not end in a zero byte, which the functions taking const char * rely on.
  const std::string pathText(path), nameText(name);
  Profile *profile = nullptr;
  HResult hr = WindowsFirewallInitialize(&profile);
  if (Failed(hr)) {
    LogDebugLine("WindowsFirewallInitialize failed: 0x%08lx\n", static_cast<unsigned long>(uint32_t(hr)));
  } else {
    hr = WindowsFirewallAddApp(profile, pathText.c_str(), nameText.c_str());
    if (Failed(hr))
      LogDebugLine("WindowsFirewallAddApp failed: 0x%08lx\n", static_cast<unsigned long>(uint32_t(hr)));
  }
  // The profile is still null when initialisation failed, and deleting null does nothing.
  WindowsFirewallRelease(profile);
  // Only an initialisation that succeeded is undone; after RPC_E_ChangedMode the count was never
  // raised.
  if (!Failed(init)) CoUninitialize();
  // An application that was already enabled counts as success.
  return !Failed(hr);
}

} // namespace Firewall
