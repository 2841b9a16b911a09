#pragma once
// The custom mission display ("RscDisplayCustomArcade"): the missions of
// the folders below the working folder as a tree of folders, worlds and
// missions, from which a mission is played (102), edited (103) or deleted
// (104, after a confirmation).
#include <cstdint>

#include "Es/Strings/rString.hpp"
#include "lib/Ui/displayMain.hpp"
#include "lib/Ui/folderWalk.hpp"
#include "lib/Ui/statisticsRows.hpp"
#include "lib/Ui/uiDisplays.hpp"

// A tree control (type 12) holding the least tree; it draws nothing yet.
class CTreeView : public Control {
public:
  static constexpr int32_t Type = 12;
  CTreeView(ControlsContainer *parent, int32_t idc, const ParamEntry &cls);
  void Draw(UIViewport *viewport, float alpha) override {}
  CTree &GetTree() { return _tree; }
  const CTree &GetTree() const { return _tree; }

private:
  CTree _tree;
};

// The kinds of the mission tree's items (the item's value).
enum MissionTreeKind : int32_t { MTFolder = 0, MTWorld = 1, MTMission = 2 };

// What the folder walk fills: the tree's root, the path of the item to
// select and the item found for it.
struct MissionTreeContext {
  CTreeItem *root = nullptr;
  RString select;
  CTreeItem *found = nullptr;
};

// Adds the mission folder (its path ends with '\') to the tree: its parent
// folders as folder items, under the last one a world item for every
// world of "CfgWorldList" (once per folder), and the mission under its
// world. A path without the trailing '\', without a parent folder, a name
// without a point or a world not in "CfgWorldList" adds nothing. Answers
// false, so that the walk goes on.
bool AddMissionToTree(const FolderItem &folder, MissionTreeContext &context);

class DisplayCustomArcade : public MenuChildDisplay {
public:
  static constexpr int32_t IdcTree = 101, IdcPlay = 102, IdcEdit = 103, IdcDelete = 104;
  static constexpr int32_t ConfirmDeleteIDD = 201;
  // Loads the resource and fills the tree.
  DisplayCustomArcade();
  Control *OnCreateCtrl(int32_t type, int32_t idc, const ParamEntry &cls) override;
  void OnButtonClicked(int32_t idc) override;
  bool CanDestroy() override;
  void OnTreeSelChanged(IControl *control) override { UpdateButtons(); }
  // Hands the closed step of the mission sequence on (37 the briefing, 46
  // the mission, 47 the intro, 48 the outro, 50 the debriefing); 201 with 1
  // deletes the selected item's folder and refills the tree.
  void OnChildDestroyed(int32_t idd, int32_t exitCode) override;

  // Refills the tree from the mission folders below the working folder,
  // keeping the selected item's path (or the current mission's folder)
  // selected, with its parents expanded.
  void FillTree();
  // 102 for a mission item, 104 for an item neither a world nor read-only;
  // 103 disabled.
  void UpdateButtons();
  CTreeView *GetTreeView() const { return _tree; }
  CTreeItem *GetSelected() const;
  // Selects the item and brings the buttons up to date.
  void Select(CTreeItem *item);
  // Makes the selected mission current and plays its intro (or starts it
  // when it has none); false when nothing started.
  bool PlaySelectedMission();
  // Deletes the folder of the selected item with everything in it, when
  // the item has no children and is not a world, and its folder is a
  // relative path below the working folder (else one log line); the tree
  // is filled again. False when nothing was deleted.
  bool DeleteSelectedFolder();

private:
  CTreeView *_tree = nullptr;
};
