/*
 * Keeps one process-wide settings record behind a mutex; readers get a copy, so a later change
 * does not reach a copy already taken.
 */
#include "lib/NetTransport/netTransportSettings.hpp"

#include <mutex>

#include "Es/Platform/sockets.hpp"

namespace {

std::mutex &TransportSettingsLock() {
  static std::mutex lock;
  return lock;
}

NetTransportSettings &TransportSettings() {
  static NetTransportSettings settings;
  return settings;
}

} // namespace

NetTransportSettings GetNetTransportSettings() {
  std::lock_guard<std::mutex> guard(TransportSettingsLock());
  return TransportSettings();
}

void SetNetTransportSettings(const NetTransportSettings &settings) {
  std::lock_guard<std::mutex> guard(TransportSettingsLock());
  TransportSettings() = settings;
}

uint32_t NetBindAddress() {
  const std::string text = GetNetTransportSettings().bindAddress;
  uint32_t networkOrder = 0;
  if (!Platform::ParseDottedIPv4(text.c_str(), networkOrder)) return 0;
  const uint8_t *b = reinterpret_cast<const uint8_t *>(&networkOrder);
  return (uint32_t(b[0]) << 24) | (uint32_t(b[1]) << 16) | (uint32_t(b[2]) << 8) | b[3];
}
