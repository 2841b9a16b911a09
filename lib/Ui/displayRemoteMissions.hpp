#pragma once
// The server's mission list as a client that may choose the mission (the
// logged-in administrator) or vote for one sees it while the server waits
// for a mission: the mouse and keyboard form (islands, their missions, a
// difficulty), the game-pad form (game types, their missions with their
// details, a difficulty) and the game-pad display a voter sees after
// voting. All three show the session's players and the votes, and close by
// themselves when the server leaves mission selection; the lobby displays
// open them and read the choice when they close.
#include <cstdint>

#include "Es/Strings/rString.hpp"
#include "lib/Ui/uiDisplays.hpp"

class CListBoxContainer;
struct MPMissionInfo;
struct PlayerIdentity;

// Whether the network manager in use has a client: the mission list, the
// players and the votes exist only then.
bool HasSessionClient();

// The state function of the mission displays' player lists: 2 (green) for a
// player whose client state is 0, 1, 2 or 4, 1 (yellow) for any other.
int32_t MissionVoterState(const PlayerIdentity &identity);

// Refills the list with the session's players: each row the player's name
// as the player lists show it, its value the state function's answer, its
// text and selected-text colours from the state colour table by that value
// clamped to 0..4 (dark red, yellow, green, blue, white). The rows are
// sorted by value and the row index selected before is selected again
// without the event. Without a session the list stays empty; nothing
// without a list.
void FillPlayerList(CListBoxContainer *list, int32_t (*state)(const PlayerIdentity &identity));

// The votes: list 116 gets "%d: %s" of each voted mission's count (0 where
// the counts run short) and localized name; text 119 the localized
// "STR_XBOX_VOTED_TOP_DIFF_TITLE" with the display name of the leading
// difficulty when it names a known level, else the empty text. Both are
// emptied while the network manager has no votes.
void ShowMissionVotes(ControlsContainer &display);

// The mouse and keyboard form ("RscDisplayRemoteMissions"): island list
// 101 (the classes of "CfgWorldList" shown by their worlds' "description"),
// mission list 102 of the chosen island, difficulty list 104, players 105,
// votes 116 and 119, time-out 118. Control 103 is hidden, 116 disabled.
class DisplayRemoteMissions : public Display {
public:
  static constexpr const char *Resource = "RscDisplayRemoteMissions";
  enum : int32_t {
    IdcIslands = 101, IdcMissions = 102, IdcHidden = 103, IdcDifficulties = 104, IdcPlayers = 105,
    IdcVotes = 116, IdcTimeout = 118,
  };
  DisplayRemoteMissions();
  Control *OnCreateCtrl(int32_t type, int32_t idc, const ParamEntry &cls) override;
  void OnLBSelChanged(IControl *control, int32_t row) override;
  // A double click on a row of 102 acts as OK.
  void OnLBDblClick(int32_t idc, int32_t row) override;
  // 3 ends the display with exit code 3 (when it has none yet).
  void OnButtonClicked(int32_t idc) override;
  // The players, the votes and the time-out, then by the rights and the
  // server state: state 0 acts as Cancel, 1 and 2 run the display, any
  // other (or neither right) acts as button 3.
  void OnSimulate(EntityAI *vehicle) override;

  // Refills list 102 with the missions of the chosen island ("mission.world"
  // as each row's data), sorted by text, and selects with the event the
  // last row whose text is the preferred mission (else the one selected
  // before; ignoring ASCII case), or row 0. Without a session the list
  // stays empty.
  void UpdateMissions(const RString &preferred);
  // The data of the selected mission row ("mission.world"); empty for none.
  RString GetSelectedMission() const;
  int32_t GetDifficulty() const { return _difficulty; }

private:
  int32_t _difficulty;
};

// The game-pad form (the same resource class): game type list 106 (the
// classes of "CfgMPGameTypes"), mission list 102 of the chosen type (each
// row's value the mission's index in the server's list), difficulty list
// 104, the chosen mission's world (101) and player limits (110, 111),
// players 105 with their count in 117, votes 116 and 119, time-out 118.
class DisplayXRemoteMissions : public Display {
public:
  static constexpr const char *Resource = "RscDisplayRemoteMissions";
  enum : int32_t {
    IdcWorld = 101, IdcMissions = 102, IdcHidden = 103, IdcDifficulties = 104, IdcPlayers = 105,
    IdcGameTypes = 106, IdcMinPlayers = 110, IdcMaxPlayers = 111, IdcVotes = 116, IdcPlayerCount = 117,
    IdcTimeout = 118, IdcLeadingDifficulty = 119,
  };
  DisplayXRemoteMissions();
  // 102 shows the mission and moves the focus on to 104; 104 sets the
  // difficulty; 106 refills the missions and moves the focus on to 102.
  void OnLBSelChanged(IControl *control, int32_t row) override;
  // The list cursor of 102 moves the focus on to 104, that of 106 to 102.
  void OnLBListSelChanged(int32_t idc, int32_t row) override;
  // 102 shows the mission of the row again.
  void OnLBSelUnchanged(int32_t idc, int32_t row) override;
  void OnButtonClicked(int32_t idc) override;
  // While the client may select or vote and the server selects or edits
  // the mission: the display's step, the players, their count, the votes
  // and the time-out; otherwise it acts as button 3.
  void OnSimulate(EntityAI *vehicle) override;

  // Refills list 102 with the server's missions of the chosen game type
  // whose world is a class of "CfgWorlds", selects row 0 without the event
  // and refreshes the key hints. Nothing without a chosen game type.
  void UpdateMissions();
  void ShowSelectedMissionInfo();
  // The world's "description" (or the bare world name when "CfgWorlds"
  // has no such class), the minimum and the maximum players (at most 64)
  // of the server's mission at the index; empty texts for an index outside
  // the list (which may have changed since the rows were made).
  void ShowMissionInfo(int32_t index);
  // "mission.world" of the server's mission the selected row names; empty
  // for none.
  RString GetSelectedMission() const;
  int32_t GetDifficulty() const { return _difficulty; }

private:
  // The server's mission at the index; null for none.
  const MPMissionInfo *MissionAt(int32_t index) const;
  // The focus goes to the list of the idc, which opens.
  void FocusList(int32_t idc);

  int32_t _difficulty;
};

// The game-pad display a voter sees after voting
// ("RscDisplayRemoteMissionVoted"): players, votes and time-out. OK does
// not close it; 3 ends it with exit code 3.
class DisplayXVotedMissions : public Display {
public:
  static constexpr const char *Resource = "RscDisplayRemoteMissionVoted";
  DisplayXVotedMissions();
  void OnButtonClicked(int32_t idc) override;
  // For a voter who may not select: state 0 acts as Cancel, 1 and 2 run
  // the display as the game-pad form does; anything else acts as button 3.
  void OnSimulate(EntityAI *vehicle) override;
};

// A lobby takes the mission chosen with the difficulty: selected when the
// player may select (and maySelect holds), else voted for, with the voted
// missions display as the lobby's child; the client state becomes
// "mission selected" either way. Nothing when he may do neither.
void SubmitChosenMission(Display &lobby, const RString &mission, int32_t difficulty, bool maySelect);
