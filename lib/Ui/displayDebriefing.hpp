#pragma once
// The debriefing shown when a mission has ended ("RscDisplayDebriefing"):
// four HTML documents with the player's rank, name, the mission's duration
// and score ("__INFO", 115), the author's debriefing for the way the mission
// ended ("__DEBRIEFING", 113), the objectives with their final states
// ("__OBJECTIVES", 114) and the kills and losses ("__STATISTICS", 103, in
// the statistics panel 105). In a session it lists the players with their
// session state (109) and lets the host or the administrator continue.
//
// The text is built once, in the constructor; building the normal
// debriefing also adds the mission to the campaign statistics and moves a
// running campaign on. Exit codes: 1 OK, 2 Cancel, 3, 104 restart.
#include <cstdint>

#include "Es/Strings/rString.hpp"
#include "lib/AI/aiStats.hpp"
#include "lib/Ui/debriefingText.hpp"
#include "lib/Ui/uiDisplays.hpp"

class CHTML;
class ITextContainer;

// The number of score pictures for a score change: s = the change cut to an
// integer (clamped to the int range), s + 1 "scoreImage" pictures for s >= 0,
// else -s "badScoreImage"; at most MaxScorePictures. bad tells which.
inline constexpr int32_t MaxScorePictures = 100;
int32_t ScorePictureCount(double change, bool &bad);

class DisplayDebriefing : public Display {
public:
  static constexpr const char *Resource = "RscDisplayDebriefing";
  static constexpr int32_t IDD = 50;
  enum : int32_t {
    IDCOk = 1, IDCCancel = 2, IDCClose = 3, IDCStatistics = 103, IDCRestart = 104, IDCStatisticsPanel = 105,
    IDCPlayers = 109, IDCTitle = 112, IDCDebriefing = 113, IDCObjectives = 114, IDCInfo = 115,
    IDCPlayersButton = 116, IDCObjectivesHint = 117, IDCHidden = 118, IDCPreviousPage = 119, IDCNextPage = 120,
    IDCPanelClosed = 123, IDCPanelOpen = 124, IDCHiddenAtStart = 1001
  };
  // The client state a host or administrator reports on closing.
  static constexpr int32_t ClientStateDebriefingRead = 12;
  static constexpr int32_t SpaceKey = 57;

  // The single-player mission end builds it with (true, restart enabled),
  // the session displays with (false, false).
  DisplayDebriefing(bool singlePlayer, bool restartEnabled);
  ~DisplayDebriefing() override;

  bool CanDestroy() override { return ControlsContainer::CanDestroy(); }
  void OnDestroy() override { ControlsContainer::OnDestroy(); }
  // Records the HTML documents of 103, 113, 114, 115 and the title 112,
  // disables 113 and 115, hides 124 and 1001.
  Control *OnCreateCtrl(int32_t type, int32_t idc, const ParamEntry &cls) override;
  // Follows the role changes of a session and lists its players in 109.
  void OnSimulate(EntityAI *vehicle) override;
  // Space is taken; its release closes the display as OK does.
  bool OnKeyDown(int32_t key) override;
  bool OnKeyUp(int32_t key) override;
  void OnChildDestroyed(int32_t idd, int32_t exitCode) override { Display::OnChildDestroyed(idd, exitCode); }
  void OnButtonClicked(int32_t idc) override;
  // "stat:open" in 114 opens the statistics panel, "stat:close" in 103
  // closes it (both ignoring case).
  void OnHTMLLink(int32_t idc, const RString &link) override;
  // Shows or hides 117-120 for the panel and the statistics pages.
  void UpdateButtons();

  bool IsSinglePlayer() const { return _singlePlayer; }
  bool IsRestartEnabled() const { return _restartEnabled; }
  bool HasStatisticsLinks() const { return _statisticsLinks; }
  bool IsHostOrAdmin() const { return _hostOrAdmin; }
  bool IsClient() const { return _client; }
  bool AreObjectivesShown() const { return _objectivesShown; }
  // The copy of the statistics taken before the campaign was updated.
  const AIStats &GetStats() const { return _stats; }

protected:
  // The text after a mission that ended normally, and after failMission.
  void CreateDebriefing();
  void CreateFailedDebriefing();

private:
  void BuildText(bool failed);
  void AddInfoSection(const RString &playerName, float timeOfYear, bool failed);
  void AddDebriefingSection();
  void AddObjectivesSection();
  void AddStatisticsSection(const RString &playerName);
  void SetTitle();
  // The control's show flag; false without the control.
  bool IsShown(int32_t idc) const;
  void Show(int32_t idc, bool show);
  void SetCtrlText(int32_t idc, const char *key);

  ITextContainer *_title = nullptr;
  CHTML *_debriefing = nullptr;
  CHTML *_objectives = nullptr;
  CHTML *_info = nullptr;
  CHTML *_statistics = nullptr;
  AIStats _stats;
  bool _singlePlayer;
  bool _restartEnabled;
  bool _statisticsLinks = true;
  bool _hostOrAdmin = false;
  bool _client = false;
  bool _objectivesShown = false;
};
