#pragma once
// The session browser's filter: the conditions that narrow the list of
// multiplayer sessions (host name, game type, mission name, ping, player
// counts, full and passworded servers, BattlEye), its text form for a
// server-list query, its saved form in the player's profile (class
// "Filter"), and the display on which the player edits a copy of it.
#include <cstdint>

#include "El/ParamArchive/paramArchive.hpp"
#include "Es/Strings/rString.hpp"
#include "lib/Ui/uiDisplays.hpp"

struct SessionInfo;

class SessionFilter : public SerializeClass {
public:
  // The archive version from which "missionType" is saved.
  static constexpr int32_t MissionTypeVersion = 2;
  // The BattlEye conditions.
  enum BattlEyeCondition : int32_t { BattlEyeAny = 0, BattlEyeRequired = 1, BattlEyeExcluded = 2 };

  SessionFilter() = default;
  SessionFilter(const SessionFilter &) = default;
  // Copies every member; the strings are shared.
  SessionFilter &operator=(const SessionFilter &) = default;
  ~SessionFilter() override = default;

  // "serverName", "missionType" (from version 2), "missionName", "maxPing",
  // "minPlayers", "maxPlayers", "fullServers", "passwordedServers" and
  // "battleyeRequired"; a failed entry reports its call and returns its
  // error.
  [[nodiscard]] LSError Serialize(ParamArchive &ar) override;

  // The conjunction of the clauses of the set conditions, " and " between
  // them: the host name, game type and mission name as "like" patterns
  // (the texts as typed, every single quote doubled so that no text ends
  // the quoted pattern), the player counts and hidden full servers. Empty
  // for the defaults. maxPing, passwordedServers and battleyeRequired have
  // no clause.
  RString GetExpression() const;
  // Whether the session passes the set conditions: the host name, game
  // type and mission name contain their texts (ASCII case ignored), a
  // known ping is at most maxPing, the player count lies within the
  // bounds, a full session (a known maximum reached) only while full
  // servers are shown and a passworded one only while those are. The
  // session list carries no BattlEye mark, so battleyeRequired passes
  // every session.
  bool Matches(const SessionInfo &session) const;

  // Text the host name must contain; empty for any.
  RString serverName;
  // Class name in "CfgMPGameTypes" the game type must contain; empty for
  // any.
  RString missionType;
  // Text the mission name must contain; empty for any.
  RString missionName;
  // Largest ping (ms) and the fewest and most players; 0 or less: no limit.
  int32_t maxPing = 0;
  int32_t minPlayers = 0;
  int32_t maxPlayers = 0;
  // Whether full and passworded servers are shown.
  bool fullServers = true;
  bool passwordedServers = true;
  // A BattlEyeCondition.
  int32_t battleyeRequired = BattlEyeAny;
};

class CListBoxContainer;

// Appends one row per class of "CfgMPGameTypes", in configuration order:
// the class's "name" as the text, the class name as the data.
void AddGameTypeRows(CListBoxContainer &list);

// The filter display ("RscDisplayFilter"): edits 101 host name, 102 mission
// name, 103-105 maximum ping and the fewest and most players; lists 106
// (full servers) and 107 (passworded servers), each row 0 shown and row 1
// hidden; 108 resets the filter, 109 the game types (an empty "any" row,
// then one row per class of "CfgMPGameTypes"), 110 cycles the BattlEye
// condition. The display edits its own copy; its opener takes it after the
// display closed with OK.
class DisplaySessionFilter : public Display {
public:
  static constexpr const char *Resource = "RscDisplayFilter";
  enum : int32_t {
    IdcServerName = 101,
    IdcMissionName = 102,
    IdcMaxPing = 103,
    IdcMinPlayers = 104,
    IdcMaxPlayers = 105,
    IdcFullServers = 106,
    IdcPasswordedServers = 107,
    IdcDefaults = 108,
    IdcGameTypes = 109,
    IdcBattlEye = 110,
  };

  explicit DisplaySessionFilter(const SessionFilter &filter);

  const SessionFilter &GetFilter() const { return _filter; }

  // Writes the filter into controls 101-107 and 109 (the selections with
  // their events); missing controls are skipped.
  void UpdateControls();
  // The text of control 110: "STR_FILTER_BATTLEYE" with the condition's
  // name.
  void UpdateBattlEye();

  // Lists 106 and 107 set fullServers and passwordedServers (row 0: true).
  void OnLBSelChanged(IControl *control, int32_t index) override;
  // 108 resets the filter, 110 cycles the BattlEye condition; others as
  // the container handles them.
  void OnButtonClicked(int32_t idc) override;
  // Reads the controls back into the filter whatever the exit code: the
  // numbers as decimal (leading blanks, a sign, the digits up to the first
  // other character, kept within 32 bits; no digits give 0), the game type
  // from the selected row of 109 (unchanged without one).
  void OnDestroy() override;

private:
  SessionFilter _filter;
};
