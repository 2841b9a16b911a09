// The gear display over the mission pool: its title, slots, pool list,
// buttons, filters and drag and drop, against a pool that records what the
// display asks of it.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "El/QStream/qstream.hpp"
#include "El/Stringtable/stringtable.hpp"
#include "Es/Strings/crt.hpp"
#include "lib/Ui/displayGear.hpp"
#include "lib/Ui/gearControls.hpp"
#include "lib/Ui/inGameUI.hpp"
#include "lib/Ui/staticControls.hpp"
#include "lib/Ui/input.hpp"
#include "lib/Ui/userActions.hpp"
#include "lib/World/glob.hpp"
#include "lib/Ui/unitWeaponsInfo.hpp"
#include "tests/lib/Ui/gearDisplayFixture.hpp"
#include "tests/lib/Ui/poolFixture.hpp"
#include "tests/lib/Ui/uiTestFixture.hpp"

namespace {

// A mission pool that notes every change the display asks for.
class RecordingGearPool : public FixedItemsPool {
public:
  // The call is noted before it is passed on, so the list shows what was asked for whatever the
  // real pool then does. The weapon must not be null, because its name is read first.
  void DropWeapon(UnitWeaponsInfo &info, WeaponType *weapon) override {
    calls.push_back("dropWeapon " + std::string(weapon->GetName().Data()));
    FixedItemsPool::DropWeapon(info, weapon);
  }
  void DropMagazine(UnitWeaponsInfo &info, Magazine *magazine) override {
    calls.push_back("dropMagazine " + std::string(magazine->GetType()->GetName().Data()));
    // A bare pointer that keeps nothing alive. It serves to tell which magazine was dropped, so a
    // test must hold its own reference for the comparison.
    dropped.push_back(magazine);
    FixedItemsPool::DropMagazine(info, magazine);
  }
  void TakeWeapon(UnitWeaponsInfo &info, WeaponType *weapon) override {
    calls.push_back("takeWeapon " + std::string(weapon->GetName().Data()));
    FixedItemsPool::TakeWeapon(info, weapon);
  }
  void TakeMagazine(UnitWeaponsInfo &info, MagazineType *type) override {
    calls.push_back("takeMagazine " + std::string(type->GetName().Data()));
    FixedItemsPool::TakeMagazine(info, type);
  }
  // Unlike dropping and taking, placing is only noted and never carried out. Pool and entry stay
  // as they are, so one row can be dropped on several slots in turn.
  void PutWeaponToSlot(UnitWeaponsInfo &info, int slot, WeaponType *weapon) override {
    calls.push_back("putWeapon " + std::to_string(slot) + " " + weapon->GetName().Data());
  }
  void PutMagazineToSlot(UnitWeaponsInfo &info, int slot, MagazineType *type) override {
    calls.push_back("putMagazine " + std::to_string(slot) + " " + type->GetName().Data());
  }
  // Lets a test turn the mission pool into one in the world, which changes when the frame closes
  // the display.
  bool IsInWorld() const override { return inWorld; }
  std::vector<std::string> calls;
  std::vector<Magazine *> dropped;
  bool inWorld = false;
};

using geardisplaytest::GearDisplayStrings;
using geardisplaytest::GearResourceText;

// The display gets the addresses of weaponsInfo and recording, so both must outlive it and a test
// can change them while it is open.
class DisplayGearTest : public pooltest::PoolTest {
protected:
  // True asks for the resource with filters; the derived fixture below asks for the one without.
  std::string ExtraConfig() const override { return GearResourceText(true); }
  void SetUp() override {
    pooltest::PoolTest::SetUp();
    const std::string csv = GearDisplayStrings;
    QIStrStream in(csv.data(), static_cast<uint32_t>(csv.size()));
    LoadIntoStringtable("Global", in, 0, true, false);
    // One entry per unit in the same order, so Entry() belongs to units[0], the unit that Open()
    // uses by default.
    for (AIUnit *unit : units) weaponsInfo.Add(UnitWeaponsInfo(unit));
  }
  void Release() override {
    // Has to come first: destroying the display still writes to its unit, as the closing test
    // shows, and the display refers to the entries cleared next.
    display = nullptr;
    weaponsInfo.GetEntries().Clear();
    recording.Clear();
    ClearStringtables();
    pooltest::PoolTest::Release();
  }
  // Do not keep the reference after entries are added or deleted.
  UnitWeaponsInfo &Entry() { return weaponsInfo.GetEntries()[0]; }
  DisplayGear &Open(AIBrain *unit = nullptr, bool canClose = false) {
    // The unit is units[0] unless another is given. canClose decides whether button 133 is
    // enabled.
    display = new DisplayGear(nullptr, true, &weaponsInfo, &recording, unit ? unit : units[0], canClose,
                              GearDisplayResource);
    return *display;
  }
  std::string Title() const { return GetTextContainer(display->GetCtrl(101))->GetText().Data(); }
  std::string SlotText(int idc) const {
    CItemSlot *slot = display->GetSlot(idc);
    // The question mark tells a missing slot from one with an empty text.
    return slot ? slot->GetText().Data() : "?";
  }
  // The pool list rows as "name pool unit", in name order (the types of
  // the fixture have no display names to sort by).
  std::vector<std::string> Rows() const {
    std::vector<std::string> rows;
    GearPoolListBox *list = display->GetPoolList();
    // Column 1 carries the type's name as data, column 0 the number in the pool and column 2 the
    // number with the unit. A missing number leaves its place empty: "Launcher 1 " is in the pool
    // only, "Pistol  1" with the unit only.
    for (int row = 0; row < list->GetRows(); ++row)
      rows.push_back(std::string(list->GetData(row, 1).Data()) + " " + list->GetText(row, 0).Data() + " " +
                     list->GetText(row, 2).Data());
    std::sort(rows.begin(), rows.end());
    return rows;
  }
  // Starts a drag of the list row from the control of the source idc.
  void Drag(int row, int sourceIdc = DisplayGear::IDCPoolList) {
    GearPoolListBox *list = display->GetPoolList();
    // The source idc is passed apart from the list, so a test can claim that the same row comes
    // from another control.
    display->OnLBDrag(sourceIdc, list, list->CellIndex(row, list->GetKeyColumn()));
  }
  // Rows are found by type name, ignoring case, because their positions depend on how the display
  // sorts them. The result is -1 when the type has no row.
  int RowOf(const char *name) const {
    GearPoolListBox *list = display->GetPoolList();
    for (int row = 0; row < list->GetRows(); ++row)
      if (!stricmp(list->GetData(row, 1), name)) return row;
    return -1;
  }

  // Declared before the display, so even without Release() the display is destroyed before the
  // data it points to.
  WeaponsInfo weaponsInfo;
  RecordingGearPool recording;
  Ref<DisplayGear> display;
};

TEST_F(DisplayGearTest, ConstructionSetsTitleButtonsAndFilters) {
  units[0]->SetUnitNumber(3);
  persons[0]->GetInfo().rank = RankSergeant;
  Open();
  const std::string name = persons[0]->GetPersonName().Data();
  EXPECT_EQ(Title(), "3 - Sgt " + name);
  EXPECT_FALSE(display->GetCtrl(133)->IsEnabled());
  EXPECT_FALSE(display->GetCtrl(106)->IsEnabled());
  ASSERT_EQ(display->GetFilters().Size(), 3);
  EXPECT_EQ(display->GetFilters()[1].mask, 1);
  EXPECT_EQ(display->GetFilter(), 0);
  // Slot idcs and the list get the display's own classes whatever type the
  // resource names.
  for (int idc : {107, 115, 121, 131, 145}) EXPECT_NE(display->GetSlot(idc), nullptr) << idc;
  EXPECT_NE(display->GetPoolList(), nullptr);

  // A rank beyond the known ones names no string.
  persons[0]->GetInfo().rank = Rank(9);
  Open(nullptr, true);
  // The missing rank leaves its two surrounding spaces in the title.
  EXPECT_EQ(Title(), "3 -  " + name);
  EXPECT_TRUE(display->GetCtrl(133)->IsEnabled());
}

TEST_F(DisplayGearTest, FilterImagesAndRowPicturesLoadThroughTheTextureBank) {
  uitest::UiEngine engine;
  Engine *previous = GEngine;
  GEngine = &engine;
  Ref<Texture> rifle = new cluttertest::PixelTexture(8, 8, std::vector<uint32_t>(64));
  // The bank is keyed by the complete path in lower case, so the picture is found only if the
  // display asks in exactly that form.
  engine.textBank.textures["equip\\w\\w_rifle.paa"] = rifle;
  Ref<Texture> rifles = new cluttertest::PixelTexture(8, 8, std::vector<uint32_t>(64));
  engine.textBank.textures["icons\\r.paa"] = rifles;
  // Must be in the pool before Open(), which fills the list.
  recording.AddWeapon(W("Rifle"));
  Open();
  EXPECT_EQ(engine.textBank.loads["icons\\f.paa"], 1) << "the default extension is added";
  EXPECT_EQ(engine.textBank.loads["icons\\r.paa"], 1);
  EXPECT_EQ(display->GetFilters()[2].image.GetRef(), nullptr) << "an empty image loads nothing";
  const int row = RowOf("Rifle");
  ASSERT_GE(row, 0);
  EXPECT_GE(engine.textBank.loads["equip\\w\\w_rifle.paa"], 1) << "row pictures are asked in lower case";
  EXPECT_EQ(display->GetPoolList()->GetPicture(row, 1), rifle.GetRef());
  // Moves on to the second filter, whose image 148 then has to show.
  display->OnButtonClicked(149);
  CStatic *picture = dynamic_cast<CStatic *>(display->GetCtrl(148));
  ASSERT_NE(picture, nullptr);
  EXPECT_EQ(picture->GetPicture(), rifles.GetRef());
  // Released while the engine that supplied its textures is still the current one.
  display = nullptr;
  GEngine = previous;
}

TEST_F(DisplayGearTest, SlotsFollowTheEntry) {
  struct Case {
    const char *what;
    int weaponSlots;
    std::vector<std::pair<int, const char *>> weapons;   // slot, type
    std::vector<std::pair<int, const char *>> magazines; // first slot, type (laid over its size)
    std::vector<int> shown, hidden;
  };
  const std::vector<Case> cases = {
      {"0x647", 0x647, {}, {}, {107, 108, 121, 109, 114, 122, 125}, {115, 120, 126, 129, 130, 131, 134, 145}},
      {"combo", 0x647, {{0, "Combo"}, {1, "Combo"}}, {}, {107}, {108}},
      {"rocket", 0x647, {}, {{3, "Rocket"}}, {112, 114}, {113}},
      {"drum", 0x647, {}, {{12, "PistolDrum"}}, {122}, {123}},
      {"fifteen", 0xF00, {}, {}, {109, 120}, {107, 122}},
  };
  for (const Case &c : cases) {
    UnitWeaponsInfo &info = Entry();
    // Rebuilt in each round, so items and slots of the previous case are gone.
    info = UnitWeaponsInfo(units[0]);
    info.weaponSlots = c.weaponSlots;
    for (const auto &[slot, type] : c.weapons) info.weapons[slot] = W(type);
    for (const auto &[slot, type] : c.magazines) Lay(info, slot, {type});
    // Counted before opening, so the difference covers this display alone.
    const int before = Lines("Magazines don't fit to slots");
    Open();
    for (int idc : c.shown) EXPECT_TRUE(display->GetSlot(idc)->IsVisible()) << c.what << " " << idc;
    for (int idc : c.hidden) EXPECT_FALSE(display->GetSlot(idc)->IsVisible()) << c.what << " " << idc;
    EXPECT_EQ(Lines("Magazines don't fit to slots") - before, c.weaponSlots == 0xF00 ? 1 : 0) << c.what;
  }
  UnitWeaponsInfo &info = Entry();
  info = UnitWeaponsInfo(units[0]);
  // With 12 magazine slots the run goes past 114. The empty slots up to there show one text and
  // those from 115 on another.
  info.weaponSlots = 0xC47;
  info.weapons[0] = W("Rifle");
  Lay(info, 0, {"RifleMag"});
  Open();
  EXPECT_EQ(SlotText(114), "emptyMag");
  EXPECT_EQ(SlotText(115), "emptyMag2");
  EXPECT_EQ(std::string(display->GetSlot(107)->GetData().Data()), "Rifle");
  EXPECT_EQ(std::string(display->GetSlot(109)->GetData().Data()), "RifleMag");
  EXPECT_EQ(display->GetSlot(108)->GetData().GetLength(), 0);
}

TEST_F(DisplayGearTest, PoolListJoinsPoolAndUnitAndFilters) {
  recording.AddWeapon(W("Rifle"));
  recording.AddWeapon(W("Launcher"));
  recording.AddMagazine(Full("RifleMag"));
  Entry().weapons[0] = W("Rifle");
  // Only the unit has the pistol, so its row proves that the list is not built from the pool
  // alone.
  Entry().weapons[4] = W("Pistol");
  Open();
  EXPECT_EQ(Rows(), (std::vector<std::string>{"Launcher 1 ", "Pistol  1", "Rifle 1 1", "RifleMag 1 "}));
  EXPECT_EQ(display->GetPoolList()->GetCurSel(), 0);
  // 149 steps forward through the three filters and 150 steps back, both wrapping round: three
  // steps forward return to 0, and one step back from 0 gives 2.
  display->OnButtonClicked(149); // "Rifles"
  EXPECT_EQ(display->GetFilter(), 1);
  EXPECT_EQ(Rows(), (std::vector<std::string>{"Rifle 1 1"}));
  display->OnButtonClicked(149); // "Items"
  display->OnButtonClicked(149); // back to "All"
  EXPECT_EQ(display->GetFilter(), 0);
  EXPECT_EQ(Rows().size(), 4u);
  display->OnButtonClicked(150);
  EXPECT_EQ(display->GetFilter(), 2);
}

TEST_F(DisplayGearTest, ButtonsFollowTheFocusAndThePool) {
  recording.AddMagazine(Full("RifleMag"));
  recording.AddMagazine(Full("RifleMag"));
  Entry().weaponSlots = 0x647;
  // Keeps the laid magazine alive so that it can be compared with the dropped one at the end.
  Ref<Magazine> first = Lay(Entry(), 0, {"RifleMag"})[0];
  Open();
  IControl *button = display->GetCtrl(1);
  auto label = [button]() { return std::string(GetTextContainer(button)->GetText().Data()); };
  // The label follows the last focused area: neither list nor slot gives "Rearm", the list "Take"
  // and a slot "Drop".
  display->OnCtrlFocused(display->GetCtrl(101));
  EXPECT_EQ(label(), "Rearm");
  EXPECT_FALSE(button->IsEnabled()); // the mission pool does not rearm
  display->OnCtrlFocused(display->GetPoolList());
  EXPECT_EQ(label(), "Take");
  EXPECT_TRUE(button->IsEnabled());
  display->OnButtonClicked(109);
  display->OnCtrlFocused(display->GetSlot(109));
  EXPECT_EQ(label(), "Drop");
  EXPECT_TRUE(button->IsEnabled());

  display->GetPoolList()->SetCurSel(RowOf("RifleMag"), false);
  display->OnButtonClicked(147);
  // The row is looked up and selected again because taking a magazine changes the counts and may
  // rebuild the list.
  display->GetPoolList()->SetCurSel(RowOf("RifleMag"), false);
  display->OnButtonClicked(146);
  ASSERT_GE(recording.calls.size(), 2u);
  EXPECT_EQ(recording.calls.front(), "takeMagazine RifleMag");
  EXPECT_EQ(recording.calls.back(), "dropMagazine RifleMag");
  // The first magazine of the type in the slots goes back.
  ASSERT_EQ(recording.dropped.size(), 1u);
  EXPECT_EQ(recording.dropped[0], first.GetRef());
}

TEST_F(DisplayGearTest, UnitWithoutEntryHidesAndIgnoresButtons) {
  // units[0] is still the display's unit but no longer has an entry, so every button must do
  // nothing, even those that would close the display.
  weaponsInfo.GetEntries().Delete(0);
  Open();
  display->OnCtrlFocused(display->GetCtrl(101));
  EXPECT_FALSE(display->GetCtrl(1)->IsVisible());
  for (int idc : {1, 2, 133, 147, 149}) display->OnButtonClicked(idc);
  EXPECT_LT(display->GetExitCode(), 0);
  EXPECT_EQ(display->GetFilter(), 0);
}

TEST_F(DisplayGearTest, SlotClicksSelectAndDoubleClicksDrop) {
  recording.AddMagazine(Full("PistolMag"));
  Entry().weaponSlots = 0x647;
  Entry().weapons[0] = W("Rifle");
  // Slot 1 of the magazines is control 110, since slot 0 is 109.
  Lay(Entry(), 1, {"RifleMag"});
  Open();
  display->OnButtonClicked(107);
  display->OnButtonClicked(110);
  EXPECT_FALSE(display->GetSlot(107)->IsSelected());
  EXPECT_TRUE(display->GetSlot(110)->IsSelected());
  // The list selection follows the clicked slot, although this magazine is with the unit and not
  // in the pool.
  EXPECT_EQ(display->GetPoolList()->GetCurSel(), RowOf("RifleMag"));
  // 111 is an empty slot, so a double click there has nothing to drop.
  display->OnButtonDblClick(111);
  EXPECT_TRUE(recording.calls.empty());
  display->OnButtonDblClick(110);
  EXPECT_EQ(recording.calls, (std::vector<std::string>{"dropMagazine RifleMag"}));
}

TEST_F(DisplayGearTest, DropsPlaceThroughThePoolByTheSlotTable) {
  for (const char *name : {"Rifle", "Binocular", "ItemA"}) recording.AddWeapon(W(name));
  recording.AddMagazine(Full("RifleMag"));
  Open();
  struct Case {
    const char *row;
    int target;
    const char *call; // "" when refused
  };
  // The number in each call is the entry's slot, not the idc: 115 is magazine slot 6, 134 and 145
  // are slots 5 and 16. A magazine on the weapon slot 107 and a rifle on an item slot are refused.
  const std::vector<Case> cases = {
      {"RifleMag", 107, ""},
      {"RifleMag", 115, "putMagazine 6 RifleMag"},
      {"Binocular", 131, "putWeapon 3 Binocular"},
      {"ItemA", 134, "putWeapon 5 ItemA"},
      {"ItemA", 145, "putWeapon 16 ItemA"},
      {"Rifle", 134, ""},
  };
  for (const Case &c : cases) {
    recording.calls.clear();
    Drag(RowOf(c.row));
    IControl *target = display->GetSlot(c.target);
    const bool accepted = *c.call != 0;
    // Hovering and dropping must agree, so that the display never accepts a place in one step and
    // refuses it in the other.
    EXPECT_EQ(display->OnLBDragging(target, 0, 0), accepted) << c.row << " " << c.target;
    EXPECT_EQ(display->OnLBDrop(target, 0, 0), accepted) << c.row << " " << c.target;
    EXPECT_EQ(recording.calls, accepted ? std::vector<std::string>{c.call} : std::vector<std::string>{}) << c.row;
  }
  // From another control, or a name that no longer gives a type.
  recording.calls.clear();
  Drag(RowOf("RifleMag"), 104);
  EXPECT_FALSE(display->OnLBDrop(display->GetSlot(115), 0, 0));
  // The row stays but its name no longer leads to a magazine type, so the drop has to be refused
  // without asking the pool.
  display->GetPoolList()->SetData(RowOf("RifleMag"), 1, "GoneMag");
  Drag(RowOf("GoneMag"));
  EXPECT_FALSE(display->OnLBDragging(display->GetSlot(115), 0, 0));
  EXPECT_FALSE(display->OnLBDrop(display->GetSlot(115), 0, 0));
  EXPECT_TRUE(recording.calls.empty());
}

TEST_F(DisplayGearTest, SelectingARowOrFocusingASlotDescribesItsItem) {
  recording.AddWeapon(W("Rifle"));
  Entry().weaponSlots = 0x647;
  Open();
  CHTML *description = display->GetDescription();
  ASSERT_NE(description, nullptr);
  // The handler is called directly with the row; the list's own selection is not used here.
  display->OnLBSelChanged(display->GetPoolList(), RowOf("Rifle"));
  EXPECT_EQ(description->GetSectionCount(), 1);
  display->OnCtrlFocused(display->GetSlot(107));
  EXPECT_EQ(description->GetSectionCount(), 0) << "an empty slot clears the description";
  EXPECT_EQ(display->GetFocusArea(), DisplayGear::FocusSlot);
}

// The display of a resource without filters.
class DisplayGearWithoutFiltersTest : public DisplayGearTest {
protected:
  std::string ExtraConfig() const override { return GearResourceText(false); }
};

TEST_F(DisplayGearWithoutFiltersTest, FilterButtonsOnlyRefresh) {
  Entry().weaponSlots = 0x647;
  Open();
  EXPECT_EQ(display->GetFilters().Size(), 0);
  for (int idc : {148, 149, 150, 154}) {
    // The entry changes without the display being told, so the new weapon in slot 107 can only
    // come from a refresh by the click.
    Entry().weapons[0] = idc % 2 ? W("Rifle") : W("Rifle2");
    display->OnButtonClicked(idc);
    EXPECT_EQ(display->GetFilter(), 0);
    EXPECT_EQ(std::string(display->GetSlot(107)->GetData().Data()), idc % 2 ? "Rifle" : "Rifle2") << idc;
  }
}

TEST_F(DisplayGearTest, ClosingMarksTheAIUnitsGearActionDone) {
  // Cleared first, so the flag can only be set by the display. Dropping the last reference
  // destroys the display, and that is when the unit is told its gear action is finished.
  units[1]->gearActionProcessed = false;
  Open(units[1]);
  display = nullptr;
  EXPECT_TRUE(units[1]->gearActionProcessed);
}

TEST_F(DisplayGearTest, FrameClosesOnTheGearKeyAndPreloadsForTheMissionPool) {
  Open();
  display->OnSimulate(nullptr);
  EXPECT_LT(display->GetExitCode(), 0);
  const AutoArray<float> &preloads = world.GetCameraPreloads();
  // Checked before the last element is read, which would lie outside an empty list.
  ASSERT_GT(preloads.Size(), 0);
  EXPECT_FLOAT_EQ(preloads[preloads.Size() - 1], 0.03f);
  // The press is fed in only after a quiet frame has shown that the display stays open without it.
  GInput().FeedActionPress(UAGear);
  display->OnSimulate(nullptr);
  EXPECT_EQ(display->GetExitCode(), 2);
}

TEST_F(DisplayGearTest, FrameInMultiplayerRenamesEntriesAndFollowsTheServerState) {
  SetMultiplayer(true);
  // The frame takes the name from the person again in multiplayer, so an outdated one does not
  // last.
  Entry().name = "stale";
  Open();
  display->OnSimulate(nullptr);
  EXPECT_EQ(std::string(Entry().name.Data()), persons[0]->GetPersonName().Data());
  EXPECT_LT(display->GetExitCode(), 0) << "the mission pool stays open in the briefing";
  network.serverState = 7;
  display->OnSimulate(nullptr);
  EXPECT_EQ(display->GetExitCode(), 2);

  // A pool in the world stays open while playing.
  recording.inWorld = true;
  Open();
  display->OnSimulate(nullptr);
  EXPECT_LT(display->GetExitCode(), 0);
  SetMultiplayer(false);
}

TEST_F(DisplayGearTest, FrameClosesAWorldPoolWhenTheUnitDies) {
  recording.inWorld = true;
  Open();
  display->OnSimulate(nullptr);
  EXPECT_LT(display->GetExitCode(), 0);
  // The first frame ran with a living unit, so the death alone must account for the closing.
  units[0]->SetLifeState(LifeDead);
  display->OnSimulate(nullptr);
  EXPECT_EQ(display->GetExitCode(), 2);
}

TEST_F(DisplayGearTest, FrameStampsTheMarkedTrackedEntries) {
  // Holding the former interface keeps it alive while the world uses the test's own, so that it
  // can be put back.
  Ref<AbstractUI> previousUI = world.GetInGameUI();
  Ref<InGameUI> ui = new InGameUI();
  world.SetInGameUI(ui);
  InGameUITrackedEntry marked, unmarked;
  marked.object = SoftLink<Object>(persons[0].GetRef());
  marked.marked = true;
  unmarked.object = SoftLink<Object>(persons[1].GetRef());
  ui->GetTrackedEntries().Add(marked);
  ui->GetTrackedEntries().Add(unmarked);
  const int32_t previous = Glob().time;
  // A value that differs from the entries' initial 0, so a stamped entry can be told from an
  // untouched one.
  Glob().time = 4321;
  Open();
  display->OnSimulate(nullptr);
  Glob().time = previous;
  world.SetInGameUI(previousUI);
  // The local reference keeps the interface and its entries readable after the world has let go of
  // it.
  EXPECT_EQ(ui->GetTrackedEntries()[0].time, 4321);
  EXPECT_EQ(ui->GetTrackedEntries()[1].time, 0);
}

} // namespace
