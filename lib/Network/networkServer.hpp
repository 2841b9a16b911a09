#pragma once
// The multiplayer server endpoint, which the network manager owns while
// this machine hosts a session. No operation of the manager creates one
// here, so the class holds nothing yet.

class NetworkServer {
public:
  NetworkServer() = default;
  NetworkServer(const NetworkServer &) = delete;
  NetworkServer &operator=(const NetworkServer &) = delete;
  virtual ~NetworkServer() = default;
};
