// The custom mission display: the mission tree, its buttons and the start
// of the chosen mission.
#include "lib/Ui/customMissions.hpp"

#include <string>

#include "El/ParamFile/paramFile.hpp"
#include "El/Stringtable/stringtable.hpp"
#include "Es/Framework/appFrame.hpp"
#include "Es/Strings/crt.hpp"
#include "lib/AI/aiStats.hpp"
#include "lib/Engine/paramFileExt.hpp"
#include "lib/Ui/menuGlobals.hpp"
#include "lib/Ui/missionSession.hpp"
#include "lib/Ui/missionStart.hpp"
#include "lib/Ui/multiplayerSetup.hpp"

namespace {

// The source position of the placement check.
constexpr const char *CustomMissionSource = "lib/Ui/uiArcade";
constexpr int CustomMissionLinePlacement = 2611;
constexpr const char CampaignsPrefix[] = "campaigns\\";

// Null text becomes an empty string, since a std::string must not be built from a null pointer.
std::string TreeText(const RString &text) { return text.Data() ? text.Data() : ""; }

// Case is ignored, as in Windows file names, so paths typed differently still match.
bool SameText(const std::string &a, const std::string &b) { return stricmp(a.c_str(), b.c_str()) == 0; }

// Looks at direct children only. The kind must match too, so a folder and a world of one name stay
// apart. Folders are found by their text, worlds by their data, because a world's text is a
// display name.
CTreeItem *FindChild(CTreeItem &parent, int32_t kind, const std::string &path, bool byText) {
  for (auto &child : parent.children)
    if (child->value == kind && SameText(TreeText(byText ? child->text : child->data), path)) return child.get();
  return nullptr;
}

bool IsListedWorld(const ParamEntry &worlds, const std::string &world) {
  for (int i = 0; i < worlds.GetEntryCount(); ++i) {
    ParamEntryPtr entry = worlds.GetEntry(i);
    if (entry && entry->IsClass() && SameText(entry->GetName().Data(), world)) return true;
  }
  return false;
}

} // namespace

CTreeView::CTreeView(ControlsContainer *parent, int32_t idc, const ParamEntry &cls) : Control(parent, Type, cls) {
  _idc = idc;
}

// Turns one mission folder into tree items: "missions\co\raid.desert\" gives the folders
// "missions" and "co", the world "desert" and the mission "raid". The answer is false on every
// path, so it does not tell whether a mission was added.
bool AddMissionToTree(const FolderItem &folder, MissionTreeContext &context) {
  std::string path = TreeText(folder.folder);
  // A path without its trailing '\' (or an empty one) adds nothing.
  if (path.empty() || path.back() != '\\' || !context.root) return false;
  path.pop_back();
  const size_t slash = path.rfind('\\');
  // A mission folder with no folder above it is left out.
  if (slash == std::string::npos) return false;
  const std::string parent = path.substr(0, slash), name = path.substr(slash + 1);
  // The last dot separates the world, so "raid.v2.desert" is the mission "raid.v2" in "desert".
  const size_t dot = name.rfind('.');
  if (dot == std::string::npos) return false;
  const std::string mission = name.substr(0, dot), world = name.substr(dot + 1);
  ParamEntryPtr worlds = Pars().FindEntry("CfgWorldList");
  // Tested before any item is added, so a mission for an unlisted world leaves no empty folders
  // behind.
  if (!worlds || !worlds->IsClass() || !IsListedWorld(*worlds, world)) return false;

  CTreeItem *item = context.root;
  size_t start = 0;
  // For "missions\co" the first pass takes 0 to 8 and stores "missions", the second takes 9 to 11
  // and stores "missions\co"; start is then 12 and the loop ends. Empty parts from doubled
  // backslashes are skipped.
  while (start <= parent.size()) {
    size_t end = parent.find('\\', start);
    if (end == std::string::npos) end = parent.size();
    const std::string component = parent.substr(start, end - start);
    if (!component.empty()) {
      CTreeItem *child = FindChild(*item, MTFolder, component, true);
      if (!child) child = item->AddChild(RString(component.c_str()), RString(parent.substr(0, end).c_str()), MTFolder);
      item = child;
    }
    start = end + 1;
  }
  CTreeItem *worldItem = FindChild(*item, MTWorld, world, false);
  // The first mission in a folder brings in all listed worlds, not just its own, so the loop goes
  // on after the match. Later missions in that folder find their world already there.
  if (!worldItem) {
    for (int i = 0; i < worlds->GetEntryCount(); ++i) {
      ParamEntryPtr entry = worlds->GetEntry(i);
      if (!entry || !entry->IsClass()) continue;
      const char *worldName = entry->GetName().Data();
      CTreeItem *added = item->AddChild(MPSetupIslandText(RString(worldName)), RString(worldName), MTWorld);
      if (!worldItem && SameText(worldName, world)) worldItem = added;
    }
  }
  if (!worldItem) return false;
  CTreeItem *missionItem = worldItem->AddChild(RString(mission.c_str()), RString(path.c_str()), MTMission);
  // path has lost its trailing '\' by now; FillTree strips the one in select as well, or the two
  // would not match.
  if (SameText(path, TreeText(context.select))) context.found = missionItem;
  return false;
}

// ---- the display ----

DisplayCustomArcade::DisplayCustomArcade() : MenuChildDisplay("RscDisplayCustomArcade", false, Unloaded{}) {
  // Loading here and not in the base constructor lets the OnCreateCtrl below run, since a virtual
  // call made during base construction would not reach it. FillTree needs the tree that this
  // creates.
  LoadDisplayResource(GetResource().Data());
  FillTree();
  UpdateButtons();
}

Control *DisplayCustomArcade::OnCreateCtrl(int32_t type, int32_t idc, const ParamEntry &cls) {
  // Both id and type must match; any other combination is left to the base display, and _tree
  // stays null without a match.
  if (idc == IdcTree && type == CTreeView::Type) {
    _tree = new CTreeView(this, idc, cls);
    return _tree;
  }
  return Display::OnCreateCtrl(type, idc, cls);
}

CTreeItem *DisplayCustomArcade::GetSelected() const { return _tree ? _tree->GetTree().GetSelected() : nullptr; }

void DisplayCustomArcade::Select(CTreeItem *item) {
  if (!_tree) return;
  _tree->GetTree().SetSelected(item);
  UpdateButtons();
}

void DisplayCustomArcade::FillTree() {
  if (!_tree) return;
  CTree &tree = _tree->GetTree();
  MissionTreeContext context;
  // The path is copied before Clear() destroys the items. With nothing selected the current
  // mission is looked for instead.
  if (CTreeItem *selected = tree.GetSelected()) {
    context.select = selected->data;
  } else {
    std::string current = TreeText(GetMissionDirectory());
    if (!current.empty() && current.back() == '\\') current.pop_back();
    context.select = RString(current.c_str());
  }
  tree.Clear();
  tree.GetRoot().text = RString("Root");
  context.root = &tree.GetRoot();
  (void)ForEachFileRecursive(RString(), "mission.zxm",
                             [&](const FolderItem &file) { return AddMissionToTree(file, context); });
  SortTreeItems(tree.GetRoot());
  // Only missions are compared with select, so after a folder was selected, or a mission deleted,
  // no selection is set here.
  if (context.found) {
    tree.SetSelected(context.found);
    CTree::Expand(context.found);
  }
}

void DisplayCustomArcade::UpdateButtons() {
  const CTreeItem *item = GetSelected();
  auto enable = [&](int32_t idc, bool on) {
    // A button that the resource does not have, or that is no Control, is passed over.
    if (auto *control = dynamic_cast<Control *>(GetCtrl(idc))) control->EnableCtrl(on);
  };
  enable(IdcPlay, item && item->value == MTMission);
  enable(IdcEdit, false);
  // Worlds are grouping items without a folder of their own to delete; their data is a class name,
  // not a path.
  enable(IdcDelete, item && item->value != MTWorld && !item->readOnly);
}

bool DisplayCustomArcade::CanDestroy() {
  if (!Display::CanDestroy()) return false;
  const CTreeItem *item = GetSelected();
  // Leaving by the play or edit code needs a fitting selection; any other code may close the
  // display.
  switch (GetExitCode()) {
  case IdcPlay:
    return item && item->value == MTMission;
  case IdcEdit:
    return item && (item->value == MTWorld || item->value == MTMission);
  default:
    return true;
  }
}

bool DisplayCustomArcade::PlaySelectedMission() {
  const CTreeItem *item = GetSelected();
  if (!item || item->value != MTMission) return false;
  ResetMissionInterface();
  CampaignProgress &progress = CurrentCampaignProgress();
  // A mission chosen here is played on its own, so progress from an earlier campaign must not stay
  // attached to it.
  progress.campaign = progress.battle = progress.mission = RString();

  const std::string path = TreeText(item->data);
  const size_t slash = path.rfind('\\');
  // "missions\co\raid.desert" splits into the folder "missions\co\" and the file "raid.desert",
  // then into "raid" and "desert". Without a dot the whole name is the mission and the world is
  // empty.
  const std::string folder = slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
  const std::string file = slash == std::string::npos ? path : path.substr(slash + 1);
  const size_t dot = file.rfind('.');
  const std::string mission = file.substr(0, dot), world = dot == std::string::npos ? "" : file.substr(dot + 1);
  std::string campaign, subfolder = folder;
  // sizeof counts the closing zero, so 11 - 1 leaves the 10 characters of the prefix.
  const size_t prefix = sizeof CampaignsPrefix - 1;
  if (folder.size() >= prefix && SameText(folder.substr(0, prefix), CampaignsPrefix)) {
    // In "campaigns\north\missions\" the next '\' is at 15, which gives the campaign
    // "campaigns\north" and the subfolder "missions\". A mission lying directly in "campaigns\"
    // has no such '\' and is refused.
    const size_t end = folder.find('\\', prefix);
    if (end == std::string::npos) {
      FailedCheck(CustomMissionSource, CustomMissionLinePlacement, "Bad mission placement");
      return false;
    }
    campaign = folder.substr(0, end);
    subfolder = folder.substr(end + 1);
  }
  SetCurrentCampaign(RString(campaign.c_str()));
  SetMissionInSubdirectory(RString(world.c_str()), RString(mission.c_str()), RString(subfolder.c_str()), false);
  GStats._campaign.Clear();
  GStats.ClearMultiplayer();
  // The mission is started directly only when no intro was begun.
  if (PlayMissionIntro(this, false)) return true;
  return StartMissionAfterIntro(this, 2, false, false);
}

void DisplayCustomArcade::OnButtonClicked(int32_t idc) {
  const CTreeItem *item = GetSelected();
  switch (idc) {
  case IdcPlay:
    (void)PlaySelectedMission();
    break;
  case IdcEdit:
    // A negative exit code means that no exit is under way, so a repeated click does not ask for a
    // second one.
    if (item && GetExitCode() < 0) Exit(IdcEdit);
    break;
  case IdcDelete:
    // Only asks the question; the deletion waits for the answer in OnChildDestroyed.
    if (item && item->value != MTWorld && !item->readOnly) {
      CreateQuestionBox(LocalizeStringByName("STR_SURE"), ConfirmDeleteIDD);
    }
    break;
  default:
    Display::OnButtonClicked(idc);
    break;
  }
}

void DisplayCustomArcade::OnChildDestroyed(int32_t idd, int32_t exitCode) {
  Display::OnChildDestroyed(idd, exitCode);
  // The mission chain has the first claim on a closed child display; only what it does not take is
  // looked at here.
  if (ContinueMissionChain(this, idd, exitCode)) return;
  switch (idd) {
  case ConfirmDeleteIDD:
    if (exitCode == 1) (void)DeleteSelectedFolder();
    break;
  default:
    break;
  }
}

bool DisplayCustomArcade::DeleteSelectedFolder() {
  const CTreeItem *item = GetSelected();
  // A folder that still has items below it is not deleted, so its contents have to go first.
  if (!item || !item->children.empty() || item->value == MTWorld) return false;
  // An empty folder would name the working folder itself, and one that
  // leads out of it another place: neither is deleted.
  const std::string folder = TreeText(item->data);
  if (folder.empty() || !IsRelativePath(folder.c_str())) {
    LogReportLine("Mission folder '%s' is not deleted: it is not below the missions folder", folder.c_str());
    return false;
  }
  const bool deleted = DeleteDirectory(item->data, true);
  // Filled again even after a failed deletion, which may have removed part of the files. Clearing
  // the tree destroys the items, so item must not be used from here on.
  FillTree();
  UpdateButtons();
  return deleted;
}
