#pragma once
// The displays a mission display opens when its mission ends: the mission
// end display ("RscDisplayMissionEnd") with a quote and the lives left, and
// the mission fail display ("RscDisplayMissionFail") with the debriefing's
// statistics. Both offer to go back to an earlier save, to restart or to
// load a chosen save, and report the choice to the mission display by their
// exit code: 104 revert to the autosave, 105 load the chosen save kind
// (GetChosenSaveKind), 106 restart, 107 switch to another unit, 1 and 2 the
// default OK and Cancel. They never load or restart themselves.
#include <cstdint>
#include <iterator>

#include "lib/AI/aiStats.hpp"
#include "lib/Ui/pauseMenus.hpp"

class CHTML;

// What the end and fail displays share: the saves they may go back to, the
// revert list (idd 144) they open for them, and the restart confirmation
// (idd 234) that list's restart row asks.
class MissionOverDisplay : public Display {
public:
  static constexpr int32_t RestartIDD = 234;
  // The save kind the revert list answered; -1 until it answered one.
  int32_t GetChosenSaveKind() const { return _chosenSave; }
  // The saves kept: null where none was handed, the file does not exist or
  // the game is a network game.
  const SaveTimeRequests &GetRevertSaves() const { return _saves; }
  // The revert list closing with 102 chooses its selected save and ends
  // with 105, with 105 ends with 104, with 117 asks whether to restart; the
  // confirmation answered with 1 ends with 106. The child is released first.
  void OnChildDestroyed(int32_t idd, int32_t exitCode) override;

protected:
  MissionOverDisplay() = default;
  // Outside a network game keeps the saves whose files exist; hides
  // controls 105 and 106; names 104 "STR_DISP_REVERT" when a save other
  // than the continue save is kept, else "STR_SINGLE_RESTART".
  void InitRevert(const SaveTimeRequests &saves);
  // Button 104: the revert list with the kept saves when one of them is not
  // the continue save (never in a network game), else exit 106.
  void OnRevertClicked();
  // Sets the exit code unless one is set.
  void ExitOnce(int32_t code);

private:
  bool HasRevertPoint() const;

  SaveTimeRequests _saves;
  int32_t _chosenSave = -1;
};

// The mission end display. Control 101 shows the lives left, 102 a quote
// (disabled) and 103 its author; 107 (switch unit) is enabled only where a
// team switch is possible. Every button but 104 ends with its idc.
class DisplayMissionEnd : public MissionOverDisplay {
public:
  static constexpr const char *Resource = "RscDisplayMissionEnd";
  explicit DisplayMissionEnd(const SaveTimeRequests &saves);
  Control *OnCreateCtrl(int32_t type, int32_t idc, const ParamEntry &cls) override;
  void OnButtonClicked(int32_t idc) override;
  // The quote shown: 0 for "STR_QUOTE_1" up to the count of registered
  // quote pairs less one.
  int32_t GetQuoteIndex() const { return _quote; }

private:
  int32_t _quote = 0;
};

// The number of registered quote pairs: ("STR_QUOTE_LAST" - "STR_QUOTE_1")
// / 2 + 1 by their string ids; 0 when either key is not registered or the
// last lies before the first.
int32_t RegisteredQuoteCount();
// The quote index of a draw in [0, 1) among count pairs: the nearest
// integer to random x count - 0.5, kept within 0 .. count - 1.
int32_t MissionEndQuoteIndex(float random, int32_t count);
// The text of the lives left: empty for 0 or less, "STR_LIVES_1" for one,
// "STR_LIVES_3" with the count for 2 and 3, "STR_LIVES_MORE" with it above.
RString MissionEndLivesText(int32_t lives);
// Whether the player may switch to another unit: not a network game, team
// switching enabled, and a switchable unit alive (life state 0, 4 or 5)
// whose person is not the entity the player controls.
bool MissionEndTeamSwitchPossible();

// The mission fail display. Controls 103 (the statistics document) and 124
// are hidden at creation; 1 and 2 end with their idc, on the server or for
// a logged-in administrator after the client state is set to 12 (debriefing
// read); 3 ends with 3; 104 as on the end display; other buttons take the
// container's default. The link "stat:open" in 114 shows 124 and hides
// 123, "stat:close" in 103 does the reverse (compared without case).
//
// It shows the debriefing of the failed mission, built once from a copy of
// the statistics taken at construction: the title (112), "__INFO" (115),
// "__DEBRIEFING" (113), "__OBJECTIVES" (114) and "__STATISTICS" (103). It
// counts itself among the open interactive displays while it exists.
class DisplayMissionFail : public MissionOverDisplay {
public:
  static constexpr const char *Resource = "RscDisplayMissionFail";
  static constexpr int32_t DebriefingReadClientState = 12;
  // Draws the quote, loads the resource and reads its "statisticsLinks"
  // (true without it), builds the debriefing and fits the heights of 113,
  // 114 and 103 to their shown sections.
  explicit DisplayMissionFail(const SaveTimeRequests &saves);
  ~DisplayMissionFail() override;
  Control *OnCreateCtrl(int32_t type, int32_t idc, const ParamEntry &cls) override;
  void OnButtonClicked(int32_t idc) override;
  void OnHTMLLink(int32_t idc, const RString &link) override;
  bool HasStatisticsLinks() const { return _statisticsLinks; }
  // The controls kept at creation: the text holders 111 and 112, the
  // documents 113, 114 and 115, and the statistics document 103; null for
  // another idc or one the resource does not have.
  Control *GetStatisticsControl(int32_t idc) const;
  // The quote drawn: 0 for "STR_QUOTE_1" up to the count of registered
  // quote pairs less one.
  int32_t GetQuoteIndex() const { return _quote; }
  // Whether an objective of the player was written without being hidden.
  bool AreObjectivesShown() const { return _objectivesShown; }
  // The copy of the statistics the text was built from.
  const AIStats &GetStats() const { return _stats; }

private:
  // Fills the title and the four documents from the statistics copy.
  void BuildDebriefing();
  CHTML *Document(int32_t idc) const;

  static constexpr int32_t KeptIDCs[] = {103, 111, 112, 113, 114, 115};
  LLink<Control> _kept[std::size(KeptIDCs)];
  AIStats _stats;
  bool _statisticsLinks = true;
  bool _objectivesShown = false;
  int32_t _quote = 0;
};
