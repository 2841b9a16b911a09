#pragma once
// The session search before joining a game: an outside component, the
// session enumerator, looks for running sessions at one address or at the
// hosts of the user's host list. The network manager owns it.
#include <cstdint>

#include "Es/Containers/array.hpp"
#include "Es/Strings/rString.hpp"

class ParamFile;
struct SessionInfo;

// One host of the host list, handed to the enumerator unchanged: its name
// in the list, its address and its port (0 when the entry gives none).
struct HostEntry {
  RString name;
  RString address;
  int32_t port = 0;
};

class SessionEnum {
public:
  SessionEnum() = default;
  SessionEnum(const SessionEnum &) = delete;
  SessionEnum &operator=(const SessionEnum &) = delete;
  virtual ~SessionEnum() = default;
  // Called once after creation with the application magic; whether the
  // enumerator can be used.
  virtual bool Init(int32_t magic) = 0;
  // Starts a search at the address and port, or at the hosts of the list
  // when one is given; whether it started.
  virtual bool Start(const RString &address, int32_t port, const AutoArray<HostEntry> *hosts) = 0;
  virtual void Stop() = 0;
  // The number of sessions found so far.
  virtual int32_t GetSessionCount() const = 0;
  // Fills the list with one record per session found.
  virtual void GetSessions(AutoArray<SessionInfo> &sessions) = 0;
  // The enumerator's answer for the text and the value, through the output.
  virtual void Find(int32_t &output, const RString &text, int32_t value) = 0;
};

// The magic the enumerator and a joining client pass to their outside
// components.
constexpr int32_t SessionApplicationMagic = 0x25252525;

// Makes the session enumerator from the user configuration. No enumerator
// is built into this system: it answers null.
SessionEnum *CreateSessionEnum(const ParamFile &userConfig);
