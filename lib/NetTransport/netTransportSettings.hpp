#pragma once
// The process-wide settings of the UDP transport: the local address every
// socket of the transport binds (any address by default; tests and the
// session transports set 127.0.0.1), whether the peers' sends go through
// the network stress simulation, and the folder of its "netstress.txt"
// (empty: the working folder).
#include <cstdint>
#include <string>

struct NetTransportSettings {
  std::string bindAddress = "0.0.0.0";
  bool stress = false;
  std::string stressFolder;
};

NetTransportSettings GetNetTransportSettings();
void SetNetTransportSettings(const NetTransportSettings &settings);
// The bind address in host order; any address when the setting is no
// dotted IPv4 address.
uint32_t NetBindAddress();
