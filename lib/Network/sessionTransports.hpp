#pragma once
// The session transports: the outside components that carry an endpoint's
// messages and voice. The client's talks to the server, the server's to its
// players. Each is made by a factory that may answer none, and every caller
// checks for none first. They call back only during the endpoint's own
// calls to them, on the main thread.
#include <cstdint>
#include <cstring>

#include "Es/Containers/array.hpp"
#include "Es/Strings/rString.hpp"

class NetworkClient;
class NetworkServer;
class ParamFile;
struct NetworkPlayerInfo;

// What a joining client tells the transport, as the transport receives it:
// the version (offset 0) and the required version (4) as little-endian
// 32-bit values, a flag byte (8), 39 reserved zero bytes, the kind (48) and
// the mod list (52, 80 bytes, zero-terminated: at most 79 characters).
struct ConnectInfo {
  static constexpr int Size = 132;
  static constexpr int ModsOffset = 52;
  static constexpr int ModsLength = 80;
  uint8_t bytes[Size] = {};

  void SetVersion(int32_t value) { Put(0, value); }
  void SetRequiredVersion(int32_t value) { Put(4, value); }
  void SetFlag(uint8_t value) { bytes[8] = value; }
  void SetKind(int32_t value) { Put(48, value); }
  // Copies at most 79 characters of the text (never past its end); the
  // rest of the field, byte 79 included, is zero.
  void SetMods(const char *text) {
    std::memset(bytes + ModsOffset, 0, ModsLength);
    if (!text) return;
    for (int i = 0; i < ModsLength - 1 && text[i]; ++i) bytes[ModsOffset + i] = uint8_t(text[i]);
  }

private:
  void Put(int offset, int32_t value) {
    const uint32_t v = uint32_t(value);
    for (int i = 0; i < 4; ++i) bytes[offset + i] = uint8_t(v >> (8 * i));
  }
};

// An IPv4 socket address as the transports hand it out (16 bytes).
struct SessionSocketAddress {
  uint8_t bytes[16] = {};
};

// What still waits to be sent: messages and bytes.
struct SessionBacklog {
  int32_t messages = 0;
  int32_t bytes = 0;
};

// The voice mask's values in the transport's order: specEnergyWeight,
// pitchScale, whisperValue, roboticValue. Handed over by address for one
// call; a transport that keeps them copies them.
struct VoiceMaskParams {
  float values[4] = {0, 0, 0, 0};
};

class ClientSessionTransport {
public:
  // Called while a join goes on; true lets the join go on.
  using JoinProgress = bool (*)();
  // Called by voice recording with the transport's own arguments.
  using VoiceCallback = void (*)(void *context);
  // One call per received message, during Receive.
  using UserMessageCallback = void (*)(const char *data, int32_t size, NetworkClient *client);
  // One call per finished send, during ReportSends.
  using SendCompleteCallback = void (*)(uint32_t messageId, bool ok, NetworkClient *client);

  ClientSessionTransport() = default;
  ClientSessionTransport(const ClientSessionTransport &) = delete;
  ClientSessionTransport &operator=(const ClientSessionTransport &) = delete;
  virtual ~ClientSessionTransport() = default;

  // Joins the session: 0 joined, else the connect result. The port may be
  // changed by the transport.
  virtual int32_t Join(const RString &address, const RString &password, int32_t reserved, int32_t &port,
                       const RString &playerName, const ConnectInfo &info, int32_t magic,
                       JoinProgress progress) = 0;
  // After a join: the voice mask's four values (or null), the callback and
  // a flag.
  virtual void StartVoice(const float *voiceMask, VoiceCallback callback, bool flag) = 0;
  // Queues the bytes with the send flags; the id names the message in the
  // later send reports.
  virtual bool Send(const uint8_t *data, int32_t size, uint32_t &messageId, uint32_t flags) = 0;
  // Before the join: the network configuration.
  virtual void Configure(const ParamFile &config) = 0;
  // True fills the address.
  virtual bool GetPrivateAddress(SessionSocketAddress &address) const = 0;
  // The port, in host order.
  virtual int32_t GetPort() const = 0;
  virtual void SetCodecQuality(int32_t quality) = 0;
  // Seconds without a message from the server.
  virtual float GetSilence() const = 0;
  virtual float GetDelay() const = 0;
  // Seconds since the warning timer was reset, and its reset.
  virtual float GetWarningAge() const = 0;
  virtual void ResetWarning() = 0;
  // Once true, the client ends its session; why: 0 time-out, 2 kicked, 3
  // banned, 7 locked, 8 the anti-cheat service's kick, others lost.
  virtual bool IsSessionEnded() const = 0;
  virtual int32_t GetEndReason() const = 0;
  // The anti-cheat service's reason of a kick.
  virtual void GetKickReason(RString &reason) const = 0;
  // Voice: sending on or off, who is heard, the own voice, a player's and
  // the own voice state, whether a voice channel is set, the voice mask.
  virtual void SetVoiceTransmit(bool on) = 0;
  virtual bool IsPlayerSpeaking(int32_t player) const = 0;
  virtual bool IsSpeaking() const = 0;
  virtual int32_t GetPlayerVoiceInfo(int32_t player, int32_t value, uint8_t &first,
                                     uint8_t &second) const = 0;
  virtual void GetVoiceInfo(int32_t value, uint8_t &first, uint8_t &second) const = 0;
  virtual void SetVoiceSwitch(bool channelSet) = 0;
  virtual void SetVoiceMask(const float voiceMask[4]) = 0;
  // Where the voices are heard from, as the manager passes it on.
  virtual void SetVoicePosition(int32_t player, const float position[3], const float speed[3]) = 0;
  virtual void SetVoiceObstruction(int32_t player, const float values[3]) = 0;
  virtual void SetVoiceAccommodation(int32_t player, float first, float second) = 0;
  virtual void SetVoiceListener(const float position[3], const float speed[3]) = 0;
  virtual void SetVoiceVolume(int32_t player, float volume, float speech) = 0;
  // The level of the voice the transport measures.
  virtual float GetVoiceValue() const = 0;
  // Hands every received message to the callback, during this call.
  virtual void Receive(UserMessageCallback callback, NetworkClient *client) = 0;
  virtual void CloseSession() = 0;
  // Hands every finished send to the callback, during this call.
  virtual void ReportSends(SendCompleteCallback callback, NetworkClient *client) = 0;
  virtual void CloseVoice() = 0;
  // Summed by the manager (GetTransportCounter).
  virtual int32_t GetCounter() const = 0;
};

class ServerSessionTransport {
public:
  // One call per received message, during Receive.
  using ReceiveCallback = void (*)(int32_t sender, const char *data, int32_t size, NetworkServer *server);
  // One call per finished send, during ReportSends.
  using SendCompleteCallback = void (*)(uint32_t messageId, bool ok, NetworkServer *server);
  // A player connected: its id, whether to skip the mod check, the created
  // flag, its name and mods; the player's record or null.
  using CreatePlayerCallback = NetworkPlayerInfo *(*)(int32_t player, bool skipModCheck, bool created,
                                                   const RString &name, const RString &mods, int32_t reserved,
                                                   NetworkServer *server);
  using DeletePlayerCallback = void (*)(int32_t player, NetworkServer *server);
  // A player's voice connected.
  using VoiceConnectedCallback = void (*)(int32_t player, NetworkServer *server);

  ServerSessionTransport() = default;
  ServerSessionTransport(const ServerSessionTransport &) = delete;
  ServerSessionTransport &operator=(const ServerSessionTransport &) = delete;
  virtual ~ServerSessionTransport() = default;

  virtual void SetMaxPlayers(int32_t maximum) = 0;
  // True while the session is locked or protected by a password.
  virtual void SetClosed(bool closed) = 0;
  virtual bool Send(int32_t player, const uint8_t *data, int32_t size, uint32_t &messageId,
                    uint32_t flags) = 0;
  // What still waits for the player: guaranteed and not guaranteed.
  virtual void GetBacklog(int32_t player, SessionBacklog &guaranteed, SessionBacklog &other) const = 0;
  // The upper bound of a player's share; the caller presets 2147483647.
  virtual void GetBandwidthLimit(int32_t &limit) const = 0;
  // Seconds since the player's last message.
  virtual float GetSilence(int32_t player) const = 0;
  virtual void SetSessionDescription(int32_t serverState, const RString &gameType, const RString &mission,
                                     const RString &world, int32_t minutesLeft, int32_t difficulty) = 0;
  // Ends the player's connection with the code (and text, or null).
  virtual int32_t DropPlayer(int32_t player, int32_t code, const char *text) = 0;
  virtual bool GetPlayerAddress(int32_t player, SessionSocketAddress &address) const = 0;
  // The players who hear the player, once per present player and frame;
  // then the topology is committed.
  virtual void SetVoiceTargets(int32_t player, const AutoArray<int32_t> &targets) = 0;
  virtual void CommitVoiceTopology() = 0;
  virtual void Receive(ReceiveCallback callback, NetworkServer *server) = 0;
  virtual void CloseSession() = 0;
  virtual void ReportSends(SendCompleteCallback callback, NetworkServer *server) = 0;
  virtual void UnregisterSendReports() = 0;
  virtual void RegisterPlayerCallbacks(CreatePlayerCallback create, DeletePlayerCallback remove,
                                       NetworkServer *server) = 0;
  virtual void UnregisterPlayerCallbacks() = 0;
  virtual void RegisterVoiceConnected(VoiceConnectedCallback callback, NetworkServer *server) = 0;
  virtual void UnregisterVoiceConnected() = 0;
  // Summed by the manager (GetTransportCounter).
  virtual int32_t Query() const = 0;
};

// The factories of the transports. No transport is built into this system:
// both answer null (a join then fails with the connection error, and a
// server has no players).
ClientSessionTransport *CreateClientSessionTransport(const ParamFile &config);
ServerSessionTransport *CreateServerSessionTransport(const RString &transportName, const RString &password,
                                                     int32_t reserved, int32_t parameter);
// A factory of server transports that CreateServerSessionTransport asks
// instead (tests install one that makes a recording transport; null: none).
// Returns the one installed before.
using ServerSessionTransportFactory = ServerSessionTransport *(*)(const RString &transportName,
                                                                  const RString &password, int32_t reserved,
                                                                  int32_t parameter);
ServerSessionTransportFactory SetServerSessionTransportFactory(ServerSessionTransportFactory factory);
// The same for client transports; the factory gets the parsed user
// configuration.
using ClientSessionTransportFactory = ClientSessionTransport *(*)(const ParamFile &config);
ClientSessionTransportFactory SetClientSessionTransportFactory(ClientSessionTransportFactory factory);
