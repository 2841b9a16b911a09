#pragma once
// The single mission display ("RscDisplaySingleMission"): the browser of
// the mission folders, packed missions and subfolders below "Missions\",
// the overview page of the selected row, the play, resume, restart and
// difficulty buttons, and the parent of the mission start chain that its
// play button begins.
//
// Rows of the list (control 101) carry their kind as the row value:
// 0 a subfolder (data: its name; text: its "STR_DIR_NAME" + "..."), 2 a
// mission folder (mission + "." + world), 3 a packed mission (the file name
// without ".pbo"), 4 a mission that the profile's keys do not unlock yet.
#include <cstdint>

#include "Es/Containers/array.hpp"
#include "Es/Strings/rString.hpp"
#include "Es/Types/refCount.hpp"
#include "lib/Ui/optionsDifficulty.hpp"
#include "lib/Ui/uiDisplays.hpp"

class CHTML;
class CListBoxContainer;
class ParamEntry;
class Texture;

namespace SingleMissionRow {
constexpr int32_t Folder = 0;
constexpr int32_t Mission = 2;
constexpr int32_t Packed = 3;
constexpr int32_t Locked = 4;
} // namespace SingleMissionRow

class DisplaySingleMission : public Display {
public:
  static constexpr const char *Resource = "RscDisplaySingleMission";
  // The controls by idc.
  static constexpr int32_t IDCPlay = 1, IDCBack = 2, IDCList = 101, IDCOverview = 102, IDCAnimation = 103,
                           IDCDifficulty = 104, IDCRestart = 105, IDCTitle = 106;
  // The children it waits for.
  static constexpr int32_t IDDRestartQuestion = 234, IDDBriefing = 37, IDDMission = 46, IDDIntro = 47,
                           IDDOutro = 48, IDDDebriefing = 50, IDDDamagedFile = 231;
  // The debug request of the world that lists locked missions too.
  static constexpr int32_t ShowAllRequest = 8;

  // root: the folder below "Missions\" the display lists (empty: all).
  explicit DisplaySingleMission(const RString &root);

  Control *OnCreateCtrl(int32_t type, int32_t idc, const ParamEntry &cls) override;
  void OnSimulate(EntityAI *vehicle) override;
  void OnChildDestroyed(int32_t idd, int32_t exitCode) override;
  void OnButtonClicked(int32_t idc) override;
  void OnLBSelChanged(IControl *control, int32_t index) override;
  void OnLBDblClick(int32_t idc, int32_t index) override;
  void OnCtrlClosed(int32_t idc) override;

  // Lists the current folder again, keeping the selected row (by value and
  // data without case) where it is still there, else selecting row 0.
  void LoadMissions();
  void UpdateTitle();
  // Adds the row of the packed mission path + ".pbo" (value 3: its data is
  // the file name without folder; any other value: the path).
  void AddPackedMission(const RString &path, int32_t value);
  // Whether the description's "keys" found in the active keys (without
  // case) reach its "keysLimit"; true without either entry.
  static bool IsMissionUnlocked(const ParamEntry &description, const AutoArray<RString> &activeKeys);
  // Whether one of the description's "doneKeys" is active (without case).
  static bool IsMissionDone(const AutoArray<RString> &activeKeys, const ParamEntry &description);
  // folder + "overview." + language + ".html", else folder +
  // "overview.html", whichever exists first; empty for none.
  static RString FindOverview(const RString &folder);
  // The overview, buttons 1 and 105 and the save kind of the selected row.
  void UpdateOverview();
  void LoadDifficulty();
  void SaveDifficulty();
  void UpdateDifficultyText();
  void SaveLastMission();
  // Makes the selected mission current and starts it; false when nothing
  // opened.
  bool StartSelectedMission();
  void ResumeSelectedMission();

  const RString &GetRoot() const { return _root; }
  const RString &GetBaseDir() const { return _baseDir; }
  const RString &GetCurrentDir() const { return _currentDir; }
  int32_t GetSaveKind() const { return _saveKind; }
  int32_t GetDifficulty() const { return _difficulty; }
  bool IsShowingAll() const { return _showAll; }
  const AutoArray<RString> &GetActiveKeys() const { return _activeKeys; }
  CListBoxContainer *GetList() const { return _list; }
  CHTML *GetOverview() const { return _overview; }
  Texture *GetIconNone() const { return _iconNone; }
  Texture *GetIconDone() const { return _iconDone; }
  Texture *GetIconLocked() const { return _iconLocked; }

private:
  // The row selected; -1 without a list or a selection.
  int SelectedRow() const;
  // Opens the difficulty choice as the child.
  void SelectDifficulty();
  // Play (1) and restart (105) of a mission row.
  void PlaySelected(bool restart);
  // Adds the locked row.
  void AddLockedRow();
  // LoadMissions and UpdateOverview, when a child started nothing.
  void Reload();
  // A new mission display over the reloaded mission (restart from the
  // debriefing).
  void RestartMission();

  int32_t _pendingExit = -1;
  RString _root, _baseDir, _currentDir;
  CListBoxContainer *_list = nullptr;
  CHTML *_overview = nullptr;
  int32_t _saveKind = -1;
  bool _showAll = false;
  AutoArray<RString> _activeKeys;
  Ref<Texture> _iconNone, _iconDone, _iconLocked;
  RString _overviewLocked;
  int32_t _difficulty = 0;
};

// The display for all missions, for the parent that takes it as its child.
Ref<Display> CreateDisplaySingleMission(Display *parent);
// The display for the missions below "Missions\" + root; null for a root
// that would lead outside that folder (a leading '\' or '/', "..", ':').
Ref<Display> CreateMissionDisplay(Display *parent, const RString &root);

