// The custom mission display: the mission tree built from the mission
// folders (folders, one item per listed world, missions), the paths that
// add nothing, the buttons a selection enables, and playing a mission of
// the missions folder or of a campaign, the steps after a closed child and
// the confirmed deletion.
#include "lib/Ui/customMissions.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "lib/AI/aiStats.hpp"
#include "lib/Ui/cutsceneDisplays.hpp"
#include "lib/Ui/displayDebriefing.hpp"
#include "lib/Ui/menuGlobals.hpp"
#include "lib/Ui/missionSession.hpp"
#include "tests/lib/Ui/cutsceneFixture.hpp"

namespace custommissionstest {

using cutscenetest::Str;

std::string TreeConfig() {
  return cutscenetest::CutsceneConfigWithWorlds("class Intro { description = \"Intro island\"; };"
                                                " class Desert { description = \"Desert land\"; };"
                                                " class Nowhere { description = \"Unlisted\"; };") +
         "class CfgWorldList { class Desert {}; class Intro {}; };\n"
         "class RscDisplayCustomArcade { idd = 200; class controls {"
         " class Tree { type = 12; idc = 101; x = 0; y = 0; w = 0.5; h = 0.8; };"
         " class Play { type = 1; idc = 102; x = 0.6; y = 0; w = 0.2; h = 0.05; };"
         " class Edit { type = 1; idc = 103; x = 0.6; y = 0.1; w = 0.2; h = 0.05; };"
         " class Delete { type = 1; idc = 104; x = 0.6; y = 0.2; w = 0.2; h = 0.05; }; }; };\n";
}

// The tree, one line per item: indentation, text, kind and path.
void Dump(const CTreeItem &item, int depth, std::string &out) {
  // Depth first, a parent before its children. The item passed in is not printed itself, so a dump
  // of the root starts with the top folders at depth 0.
  for (const auto &child : item.children) {
    // Two spaces per level: c1 at depth 1 gives "  c1 [0 campaigns\c1]", where 0 is the item's
    // kind.
    out += std::string(size_t(depth) * 2, ' ') + Str(child->text) + " [" + std::to_string(child->value) + " " +
           Str(child->data) + "]\n";
    Dump(*child, depth + 1, out);
  }
}

// Searches below the item in tree order and returns the first match, or null; the starting item is
// not compared. The kind and the data must both match. World items repeat their data under several
// folders, so "Intro" with MTWorld yields the one below campaigns\c1\missions, not the one below
// missions. The tree keeps ownership of the result.
CTreeItem *Find(CTreeItem &item, const std::string &data, int kind) {
  for (auto &child : item.children) {
    if (child->value == kind && Str(child->data) == data) return child.get();
    if (CTreeItem *found = Find(*child, data, kind)) return found;
  }
  return nullptr;
}

// Sets up a small folder tree with missions at several depths, and offers helpers that turn the
// display's tree and buttons into values a test can compare.
class CustomMissionsTest : public cutscenetest::CutsceneTest {
protected:
  void SetUp() override {
    CutsceneTest::SetUp();
    // The module's own folders: a mission's folder has its subfolder.
    SetMissionSession(nullptr);
    UseGlobal(TreeConfig());
    // This text is what the deletion's message box is later expected to show.
    GlobalStrings("STR_SURE,Sure?\n");
    // One mission directly in missions, one in a subfolder, one in a campaign, and one whose world
    // is not listed. The m01 mission of the expected tree is not written by this loop.
    for (const char *folder : {"missions/a.Intro", "missions/sub/b.Desert", "campaigns/c1/missions/m.Intro",
                               "missions/x.Nowhere"})
      Write(std::string(folder) + "/mission.zxm", cutscenetest::IntroFile);
  }
  void TearDown() override {
    // Playing a campaign mission changes the current campaign, which is global, so it is emptied
    // before the base fixture is taken down.
    SetCurrentCampaign(RString());
    CutsceneTest::TearDown();
  }
  static std::string Tree(DisplayCustomArcade &display) {
    std::string out;
    Dump(display.GetTreeView()->GetTree().GetRoot(), 0, out);
    return out;
  }
  // The idc has to name a control of the display's config, since the cast result is used directly.
  static bool Enabled(const Display &display, int idc) {
    return dynamic_cast<Control *>(display.GetCtrl(idc))->IsEnabled();
  }
  // Find with a recorded failure when nothing matches. An ASSERT cannot be used in a function that
  // returns a value, so the test goes on with a null item after the failure is reported.
  CTreeItem *Item(DisplayCustomArcade &display, const std::string &data, int kind = MTMission) {
    CTreeItem *item = Find(display.GetTreeView()->GetTree().GetRoot(), data, kind);
    EXPECT_NE(item, nullptr) << data;
    return item;
  }
};

TEST_F(CustomMissionsTest, TheTreeGroupsTheMissionsByFolderAndListedWorld) {
  // Set before the display is made, because the display is expected to open with the current
  // mission selected.
  SetMissionInSubdirectory(RString("Intro"), RString("a"), RString("missions\\"), false);
  Ref<DisplayCustomArcade> display = new DisplayCustomArcade();
  ASSERT_NE(display->GetTreeView(), nullptr);
  // The number in brackets is the kind: 0 a folder, 1 a world, 2 a mission. A folder that holds
  // missions directly gets an item for both listed worlds, even for one without missions, and
  // these come before its subfolders. Folders that hold only folders, such as campaigns and c1,
  // get no worlds. The x.Nowhere mission is left out altogether.
  EXPECT_EQ(Tree(*display), "campaigns [0 campaigns]\n"
                            "  c1 [0 campaigns\\c1]\n"
                            "    missions [0 campaigns\\c1\\missions]\n"
                            "      Desert land [1 Desert]\n"
                            "      Intro island [1 Intro]\n"
                            "        m [2 campaigns\\c1\\missions\\m.Intro]\n"
                            "missions [0 missions]\n"
                            "  Desert land [1 Desert]\n"
                            "  Intro island [1 Intro]\n"
                            "    a [2 missions\\a.Intro]\n"
                            "    m01 [2 missions\\m01.Intro]\n"
                            "  sub [0 missions\\sub]\n"
                            "    Desert land [1 Desert]\n"
                            "      b [2 missions\\sub\\b.Desert]\n"
                            "    Intro island [1 Intro]\n");
  CTreeItem *selected = display->GetSelected();
  ASSERT_NE(selected, nullptr) << "the current mission";
  EXPECT_EQ(Str(selected->data), "missions\\a.Intro");
  // Climbs from the mission through its world and folder to the root. All of them must be
  // expanded, while the campaigns branch stays closed.
  for (CTreeItem *item = selected; item; item = item->parent) EXPECT_TRUE(item->expanded) << Str(item->text);
  EXPECT_FALSE(Item(*display, "campaigns", MTFolder)->expanded);

  display->Select(Item(*display, "missions\\sub\\b.Desert"));
  // After the refill the selection is asked for again and compared by its data, not by the earlier
  // item pointer.
  display->FillTree();
  ASSERT_NE(display->GetSelected(), nullptr);
  EXPECT_EQ(Str(display->GetSelected()->data), "missions\\sub\\b.Desert") << "the selection is kept";
}

TEST_F(CustomMissionsTest, PathsThatNameNoMissionAddNothing) {
  // In turn: no path, no closing backslash, no folder above the mission, no point before a world
  // name, a world that is not listed, and a lone backslash.
  const char *paths[] = {"", "missions\\a.Intro", "a.Intro\\", "missions\\nopoint\\", "missions\\x.Nowhere\\",
                         "\\"};
  for (const char *path : paths) {
    SCOPED_TRACE(path);
    // A fresh root for each path, so the check for no children also catches a "missions" folder
    // added before the path was refused.
    CTreeItem root;
    MissionTreeContext context;
    context.root = &root;
    EXPECT_FALSE(AddMissionToTree(FolderItem{RString(path), RString("mission.zxm"), false}, context));
    EXPECT_TRUE(root.children.empty());
  }
}

TEST_F(CustomMissionsTest, TheSelectionDecidesTheButtons) {
  Ref<DisplayCustomArcade> display = new DisplayCustomArcade();
  CTreeItem *mission = Item(*display, "missions\\a.Intro");
  // A read-only mission can still be played but not deleted, a world allows neither, and a folder
  // can only be deleted.
  struct Case {
    CTreeItem *item;
    bool readOnly, play, remove;
  } cases[] = {{mission, false, true, true},
               {mission, true, true, false},
               {Item(*display, "Intro", MTWorld), false, false, false},
               {Item(*display, "missions\\sub", MTFolder), false, false, true},
               {nullptr, false, false, false}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.item ? Str(c.item->text) : "none");
    // Written in each case that has an item, because the first two share one mission and the flag
    // stays on the item.
    if (c.item) c.item->readOnly = c.readOnly;
    display->Select(c.item);
    EXPECT_EQ(Enabled(*display, 102), c.play);
    EXPECT_EQ(Enabled(*display, 104), c.remove);
    EXPECT_FALSE(Enabled(*display, 103));
  }
  mission->readOnly = false;

  // Closing with 102 needs a selected mission, closing with 103 a world or a mission but not a
  // folder, and closing with 2 needs no selection at all.
  struct Closing {
    CTreeItem *item;
    int code;
    bool allowed;
  } closing[] = {{Item(*display, "Intro", MTWorld), 102, false}, {mission, 102, true},
                 {Item(*display, "missions", MTFolder), 103, false}, {Item(*display, "Intro", MTWorld), 103, true},
                 {mission, 103, true}, {nullptr, 2, true}};
  for (const Closing &c : closing) {
    SCOPED_TRACE(c.code);
    display->Select(c.item);
    display->Exit(c.code);
    EXPECT_EQ(display->CanDestroy(), c.allowed);
    // Returns the display to its open state, so the next case is not judged by this exit code.
    display->Exit(-1);
  }

  display->Select(mission);
  display->OnButtonClicked(104);
  ASSERT_NE(display->GetMsgBox(), nullptr);
  EXPECT_EQ(display->GetMsgBox()->GetIDD(), 201);
  EXPECT_EQ(Str(display->GetMsgBox()->text), "Sure?");
  // The box has to go first, or the null check after the click on a world would find this one.
  display->DestroyMsgBox();
  display->Select(Item(*display, "Intro", MTWorld));
  display->OnButtonClicked(104);
  EXPECT_EQ(display->GetMsgBox(), nullptr) << "a world is never deleted";
  // The handler is called directly, so the button's disabled state plays no part; with a world
  // selected the display exits with 103.
  display->OnButtonClicked(103);
  EXPECT_EQ(display->GetExitCode(), 103);
}

TEST_F(CustomMissionsTest, PlayMakesTheMissionCurrentAndPlaysItsIntro) {
  Write("missions/noIntro.Intro/mission.zxm", cutscenetest::MissionFile({"Intro"}));
  // How a path is divided: campaigns\c1\missions\m.Intro becomes campaign campaigns\c1\, subfolder
  // missions\, mission m and world Intro. Outside the campaigns folder the campaign is empty and
  // the subfolder holds the whole way, as in missions\sub\.
  struct Case {
    const char *path;
    const char *campaign, *subfolder, *mission, *world;
    bool intro;
  } cases[] = {{"missions\\sub\\b.Desert", "", "missions\\sub\\", "b", "Desert", true},
               {"campaigns\\c1\\missions\\m.Intro", "campaigns\\c1\\", "missions\\", "m", "Intro", true},
               {"missions\\noIntro.Intro", "", "missions\\", "noIntro", "Intro", false}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.path);
    Ref<DisplayCustomArcade> display = new DisplayCustomArcade();
    display->Select(Item(*display, c.path));
    // Leftovers of an earlier game, planted so that the checks below prove that playing clears
    // them.
    CurrentCampaignProgress().battle = RString("old battle");
    GStats._campaign._variables.Resize(1);
    display->OnButtonClicked(102);
    EXPECT_EQ(Str(GetCampaignDirectory()), c.campaign);
    EXPECT_EQ(Str(GetMissionsSubdirectory()), c.subfolder);
    EXPECT_EQ(Str(MissionSession().GetMissionName()), c.mission);
    EXPECT_EQ(Str(MissionSession().GetWorldName()), c.world);
    EXPECT_EQ(Str(CurrentCampaignProgress().battle), "");
    EXPECT_EQ(GStats._campaign._variables.Size(), 0) << "the statistics start afresh";
    ASSERT_NE(display->GetChild(), nullptr);
    // A child is required in every case; without an intro it is a display of another type.
    EXPECT_EQ(dynamic_cast<DisplayIntro *>(display->GetChild()) != nullptr, c.intro);
  }
}

TEST_F(CustomMissionsTest, AMissionDirectlyInTheCampaignsFolderIsNotPlayed) {
  Write("campaigns/m.Intro/mission.zxm", cutscenetest::IntroFile);
  Ref<DisplayCustomArcade> display = new DisplayCustomArcade();
  // The tree does list this mission, so the refusal comes from playing it: its path has no
  // campaign folder between campaigns and the mission.
  display->Select(Item(*display, "campaigns\\m.Intro"));
  EXPECT_FALSE(display->PlaySelectedMission());
  EXPECT_TRUE(Logged(") : Bad mission placement"));
  EXPECT_EQ(display->GetChild(), nullptr);
}

TEST_F(CustomMissionsTest, ClosedStepsOfTheMissionSequenceLeadOn) {
  SetMissionInSubdirectory(RString("Intro"), RString("a"), RString("missions\\"), false);
  // Each case reports a closed child by its number and exit code. Only 37 and 46 closed with 1
  // open a next display; other codes and the unknown number 99 open none and leave this display
  // open.
  struct Case {
    int idd, code;
    std::function<bool(ControlsContainer *)> child; // null: no child
  } cases[] = {
      {37, 2, nullptr},
      {37, 1,
       [](ControlsContainer *c) {
         auto *m = dynamic_cast<DisplayMission *>(c);
         return m && m->GetValue() == 0 && m->IsInitialising();
       }},
      {46, 106, nullptr},
      {46, 1,
       [](ControlsContainer *c) {
         auto *b = dynamic_cast<DisplayDebriefing *>(c);
         return b && !b->IsSinglePlayer();
       }},
      {47, 4, nullptr},
      {48, 4, nullptr},
      {99, 1, nullptr},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(std::to_string(c.idd) + " " + std::to_string(c.code));
    Ref<DisplayCustomArcade> display = new DisplayCustomArcade();
    // Called directly, without a real child having been open, so any child found afterwards was
    // made by this call.
    display->OnChildDestroyed(c.idd, c.code);
    if (!c.child) {
      EXPECT_EQ(display->GetChild(), nullptr);
      EXPECT_EQ(display->GetExitCode(), -1) << "the display stays open";
    } else {
      EXPECT_TRUE(c.child(display->GetChild()));
    }
  }
}

TEST_F(CustomMissionsTest, TheConfirmedDeletionRemovesOnlyAFolderBelowTheMissions) {
  // A second file in the mission's folder, so that the deletion has to remove more than the
  // mission file.
  Write("missions/a.Intro/briefing.html", "x");
  dir.Write("outside/keep.txt", "x");
  Ref<DisplayCustomArcade> display = new DisplayCustomArcade();
  CTree &tree = display->GetTreeView()->GetTree();
  // The items are collected once before the loop, so the cases rely on a refused deletion leaving
  // the tree as it is. The last three are added by hand with data the folder scan does not
  // produce.
  struct Case {
    const char *what;
    CTreeItem *item;
    const char *kept; // a file that must stay
  } cases[] = {
      {"a folder with children", Item(*display, "missions\\sub", MTFolder), "missions/sub/b.Desert/mission.zxm"},
      {"a world", Item(*display, "Intro", MTWorld), "missions/a.Intro/mission.zxm"},
      {"an empty folder text", tree.GetRoot().AddChild(RString("empty"), RString(), MTMission), "missions/a.Intro"},
      {"a folder outside", tree.GetRoot().AddChild(RString("up"), RString("..\\outside"), MTMission), nullptr},
      {"an absolute folder", tree.GetRoot().AddChild(RString("abs"), RString("\\missions"), MTFolder),
       "missions/a.Intro"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    // Cleared for each case, so the check for "not deleted" after the loop speaks only for the
    // last one, the absolute folder.
    lines.lines.clear();
    display->Select(c.item);
    display->OnChildDestroyed(201, 1);
    if (c.kept) EXPECT_TRUE(Exists(c.kept));
    EXPECT_TRUE(Platform::PathExists(dir / "outside/keep.txt"));
  }
  EXPECT_TRUE(Logged("not deleted"));

  display->Select(Item(*display, "missions\\a.Intro"));
  // Closing the box with 2 must leave both the files and the selection alone, since the next call
  // confirms with 1 without selecting again.
  display->OnChildDestroyed(201, 2);
  EXPECT_TRUE(Exists("missions/a.Intro/mission.zxm")) << "not confirmed";
  display->OnChildDestroyed(201, 1);
  EXPECT_FALSE(Exists("missions/a.Intro")) << "the folder with everything in it";
  EXPECT_TRUE(Exists("missions/sub/b.Desert/mission.zxm"));
  // Find and not Item, because a missing item is the expected result here.
  EXPECT_EQ(Find(tree.GetRoot(), "missions\\a.Intro", MTMission), nullptr) << "the tree is filled again";
  EXPECT_NE(Find(tree.GetRoot(), "missions\\sub\\b.Desert", MTMission), nullptr);
}

} // namespace custommissionstest
