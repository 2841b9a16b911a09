#pragma once
// The session search before joining a game: an outside component, the
// session enumerator, looks for running sessions at one address or at the
// hosts of the user's host list. The network manager owns it.
#include <cstdint>

#include "Es/Containers/array.hpp"
#include "Es/Strings/rString.hpp"

class ParamFile;

// One host of the host list, handed to the enumerator unchanged: its name
// in the list, its address and its port (0 when the entry gives none).
struct HostEntry {
  RString name;
  RString address;
  int32_t port = 0;
};

// One session found by the search, as the session browser shows it. The
// enumerator fills it; the manager sets the three marks by version and mods.
struct SessionInfo {
  RString _address; // identifies the session across refreshes
  RString _name;
  int32_t _lastTime = 0; // tick (ms) when last heard of; -1 never ages
  int32_t _actualVersion = 0;   // the host's version, in hundredths
  int32_t _requiredVersion = 0; // the version it requires, in hundredths
  bool _password = false;
  // The marks: the host's version is older than ours, it requires a newer
  // one, its mods differ from ours where it asks for equal mods.
  bool _badActualVersion = false;
  bool _badRequiredVersion = false;
  bool _badMod = false;
  RString _gameType;
  RString _mission;
  RString _island;
  int32_t _gameState = 0;
  int32_t _ping = 0; // ms; negative or 2147483647 unknown
  int32_t _numPlayers = 0;
  int32_t _maxPlayers = 0; // 0: no limit known
  int32_t _timeLeft = 0;
  RString _platform;
  RString _mod; // the host's mod list as one text
  bool _equalModRequired = false; // the host runs mods and asks for the same
  bool _dedicated = false;
  int32_t _language = 0; // bit 16 set: the low 16 bits are a language code
  int32_t _difficulty = 0;
  RString _infoText;
};

// Sets the marks of a found session against this program's protocol version
// and mod list (ASCII case ignored).
void MarkSession(SessionInfo &session, int32_t ownVersion, const char *ownMods);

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

// Makes the session enumerator from the user configuration through the
// installed factory. No enumerator is built into this system: without a
// factory it answers null.
SessionEnum *CreateSessionEnum(const ParamFile &userConfig);
// Installs the factory of the session enumerator (null: none); returns the
// one installed before. The transport layer installs its own; tests install
// a fake.
using SessionEnumFactory = SessionEnum *(*)(const ParamFile &userConfig);
SessionEnumFactory SetSessionEnumFactory(SessionEnumFactory factory);

// The file of the user's host list, in the working folder.
constexpr const char *HostListFileName = "hosts.txt";
// Reads the host list: a configuration file (preprocessed, its expressions
// evaluated in an empty namespace of its own) whose root entries are the
// hosts, in file order. An entry's name is the host's name, its value read
// as text the address; when the value holds a colon, the text before the
// last colon is the address and the text after it the port. A port that is
// not a decimal number from 0 to 65535 gives 0 and one error line naming
// the entry; an empty one gives 0. A missing file gives no hosts and no
// message.
AutoArray<HostEntry> ReadHostList(const char *fileName = HostListFileName);
// The host of one entry of the list (the rule above).
HostEntry MakeHostEntry(const RString &name, const RString &value);
