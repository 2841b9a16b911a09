// Action types, actions with their targets and archive form, and the
// action-type table.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "El/QStream/qstream.hpp"
#include "Es/Types/lLinks.hpp"
#include "lib/AI/aiBrain.hpp"
#include "lib/Engine/paramFileExt.hpp"
#include "lib/Entities/vehicleTypes.hpp"
#include "lib/Entities/weaponType.hpp"
#include "lib/Ui/uiActions.hpp"
#include "tests/support/debugCapture.hpp"

namespace uiactionstest {

// Plays the target of an action: PerformAction counts the call and keeps both pointers, so a test
// can tell that Action::Process passed on the action itself and the unit it was given.
struct Performer : EntityAI {
  Performer(EntityAIType *type) : EntityAI(nullptr, type, CreateObjectId{1, ObjectId()}) {}
  bool PerformAction(Action *action, AIBrain *unit) override {
    ++performed;
    lastAction = action;
    lastUnit = unit;
    return true;
  }
  int performed = 0;
  // Plain pointers add no reference count, so noting a call does not disturb the counts or
  // lifetimes a test looks at. They may be compared only while the test still holds the objects.
  Action *lastAction = nullptr;
  AIBrain *lastUnit = nullptr;
};

struct Holder : SerializeClass {
  Ref<Action> action;
  // One method serves both directions, and the archive passed in decides which. The name "action"
  // becomes the subclass of the text, written "class action{...}".
  LSError Serialize(ParamArchive &ar) override { return SerializeAction(ar, "action", action, 1); }
};

std::string SaveHolder(Holder &holder) {
  // Checks here use EXPECT, since the fatal ASSERT forms of gtest need a function that returns
  // void.
  ParamArchiveSave save(1);
  EXPECT_EQ(holder.Serialize(save), LSOK);
  QOStrStream out;
  EXPECT_TRUE(save.SaveStream(out));
  // Built from pointer and size, so the text does not depend on a terminating zero in the stream's
  // buffer.
  return std::string(out.Data(), out.DataSize());
}

// Both passes, as a save game is loaded.
LSError LoadHolder(const std::string &text, Holder &holder) {
  QIStrStream in(text.data(), static_cast<uint32_t>(text.size()));
  ParamArchiveLoad ar(in);
  EXPECT_TRUE(ar.IsLoaded());
  // A failed first pass ends the load with its own error, and the second pass is not tried.
  if (LSError result = holder.Serialize(ar); result != LSOK) return result;
  // The same archive and holder go through again, so the second pass starts from whatever the
  // first left in holder.action.
  ar.SetPass(2);
  return holder.Serialize(ar);
}

} // namespace uiactionstest

TEST(UIActionTypes, NamesByValue) {
  struct Case {
    int32_t value;
    const char *name;
  };
  // The numbers are written out instead of using the AT enumerators, so a type inserted in the
  // middle shows up as a mismatch in the rows behind it. The list is a sample with gaps, from the
  // first type, 0, to the last, 94.
  const Case cases[] = {{0, "None"},         {1, "GetInCommander"}, {6, "GetInTurret"},  {7, "Heal"},
                        {10, "Rearm"},       {11, "GetOut"},        {14, "EngineOn"},    {19, "UseWeapon"},
                        {23, "TakeWeapon"},  {25, "TakeMagazine"},  {27, "TakeFlag"},    {29, "TurnIn"},
                        {34, "Land"},        {36, "Eject"},         {37, "MoveToDriver"}, {42, "MoveToTurret"},
                        {50, "ManualFire"},  {53, "AutoHoverCancel"}, {56, "LadderUp"},  {60, "LadderOff"},
                        {63, "LandGear"},    {66, "FlapsUp"},       {68, "ScudLaunch"},  {70, "ScudCancel"},
                        {72, "DropWeapon"},  {75, "PutMagazine"},   {87, "MarkEntity"},  {88, "MarkWeapon"},
                        {90, "Gear"},        {91, "HealSoldier"},   {94, "FirstAid"}};
  for (const Case &c : cases) {
    EXPECT_STREQ(GetUIActionTypeName(c.value).Data(), c.name) << c.value;
    EXPECT_EQ(FindUIActionType(c.name), c.value) << c.name;
  }
  // The lookup ignores case: the lower-case spelling finds the same 94 as "FirstAid" above.
  EXPECT_EQ(FindUIActionType("firstaid"), 94);
  // Values on either side of 0 to 94 answer an empty name instead of indexing outside the table.
  for (int32_t outside : {-1, 95, 1000}) EXPECT_TRUE(GetUIActionTypeName(outside).IsEmpty()) << outside;
  EXPECT_EQ(FindUIActionType("nothing such"), -1);
  // The row behind the last type carries -1, a value no type has, so a walk over the table can
  // stop there.
  EXPECT_EQ(UIActionTypeNames[95].value, -1);
}

TEST(Actions, ProcessNeedsALiveTarget) {
  Ref<EntityAIType> type = new EntityAITypePlain(ParamEntryPtr());
  Ref<uiactionstest::Performer> target = new uiactionstest::Performer(type);
  Ref<AIBrain> unit = new AIBrain;
  Ref<Action> action = new ActionBasic(ATGetOut, target);
  EXPECT_TRUE(action->Process(unit));
  EXPECT_EQ(target->performed, 1);
  EXPECT_EQ(target->lastAction, action.GetRef());
  EXPECT_EQ(target->lastUnit, unit.GetRef());

  testsupport::DebugCapture capture;
  // This was the one counted reference to the target. The action merely links it, so the object
  // dies here and Process has to report and return false instead of calling into it.
  target = nullptr;
  EXPECT_FALSE(action->Process(unit));
  EXPECT_TRUE(capture.Has("Action::Process - No target")) << capture.Text();
  // An action made without a target fails in the same way. The temporary Ref owns the new action
  // until the statement ends.
  EXPECT_FALSE(Ref<Action>(new ActionBasic(ATHeal))->Process(unit));
}

TEST(Actions, CreateActionGivesTheClassOfTheType) {
  // The created action lives until the end of the statement, which is long enough for the cast and
  // the comparison with null.
  EXPECT_NE(dynamic_cast<ActionWeapon *>(CreateAction(ATTakeWeapon).GetRef()), nullptr);
  EXPECT_NE(dynamic_cast<ActionMagazineType *>(CreateAction(ATPutMagazine).GetRef()), nullptr);
  EXPECT_NE(dynamic_cast<ActionTurret *>(CreateAction(ATGetInTurret).GetRef()), nullptr);
  EXPECT_NE(dynamic_cast<ActionIndex *>(CreateAction(ATGetInCargo).GetRef()), nullptr);
  EXPECT_NE(dynamic_cast<ActionWeaponIndex *>(CreateAction(ATUseWeapon).GetRef()), nullptr);
  Ref<Action> basic = CreateAction(ATHeal);
  ASSERT_NE(basic.GetRef(), nullptr);
  EXPECT_EQ(basic->GetType(), ATHeal);
  // An empty parameter array is refused, and the answer is false.
  EXPECT_FALSE(basic->ReadParams(GameArrayType()));
  // 95 is one past the last type and -1 is what FindUIActionType answers for an unknown name. Both
  // give null, so a failed lookup passed on here makes no action.
  EXPECT_EQ(CreateAction(95).GetRef(), nullptr);
  EXPECT_EQ(CreateAction(-1).GetRef(), nullptr);
}

TEST(Actions, AWeaponActionKeepsTypeAndWeaponThroughTheArchive) {
  uiactionstest::Holder saved;
  saved.action = new ActionWeapon(ATTakeWeapon, nullptr, "rifle");
  // The flag starts false, so it is set to true here: a flag lost on the way through the archive
  // would then be noticed.
  saved.action->SetFromGUI(true);
  const std::string text = uiactionstest::SaveHolder(saved);
  // The type is stored by its name, not as the number 23, and the loader must turn the name back
  // into a class.
  EXPECT_NE(text.find("type=\"TakeWeapon\""), std::string::npos) << text;

  uiactionstest::Holder loaded;
  ASSERT_EQ(uiactionstest::LoadHolder(text, loaded), LSOK);
  auto *weapon = dynamic_cast<ActionWeapon *>(loaded.action.GetRef());
  ASSERT_NE(weapon, nullptr);
  EXPECT_EQ(weapon->GetType(), ATTakeWeapon);
  EXPECT_STREQ(weapon->GetWeapon().Data(), "rifle");
  EXPECT_TRUE(weapon->IsFromGUI());
}

TEST(Actions, NamedActionsSaveTheirNamesAndComeBackEqual) {
  struct NamedCase {
    Ref<Action> action;
    const char *key;
    const char *name;
  };
  // Each of the two classes comes with a name and with an empty one. The empty cases show that the
  // key is still written, as weapon="";.
  const NamedCase cases[] = {
      {new ActionWeapon(ATTakeWeapon, nullptr, "Rifle"), "weapon", "Rifle"},
      {new ActionWeapon(ATPutWeapon, nullptr, ""), "weapon", ""},
      {new ActionMagazineType(ATTakeMagazine, nullptr, "RifleMag"), "magazineType", "RifleMag"},
      {new ActionMagazineType(ATPutMagazine, nullptr, ""), "magazineType", ""},
  };
  for (const NamedCase &c : cases) {
    SCOPED_TRACE(std::string(c.key) + " " + c.name);
    uiactionstest::Holder saved;
    // The holder shares the action of the case, so SetProcessed also changes c.action, and the
    // later comparisons expect true on both sides.
    saved.action = c.action;
    saved.action->SetProcessed(true);
    const std::string text = uiactionstest::SaveHolder(saved);
    EXPECT_NE(text.find(std::string(c.key) + "=\"" + c.name + "\";"), std::string::npos) << text;

    uiactionstest::Holder loaded;
    ASSERT_EQ(uiactionstest::LoadHolder(text, loaded), LSOK);
    ASSERT_TRUE(loaded.action);
    EXPECT_EQ(loaded.action->GetType(), c.action->GetType());
    EXPECT_EQ(loaded.action->IsFromGUI(), c.action->IsFromGUI());
    EXPECT_EQ(loaded.action->IsProcessed(), c.action->IsProcessed());
    // Starts empty, which equals the expected name of two cases. The failure in the last branch
    // below is therefore needed, or a wrong class would pass there unnoticed.
    std::string name;
    if (const auto *weapon = dynamic_cast<const ActionWeapon *>(loaded.action.GetRef())) name = weapon->GetWeapon().Data();
    else if (const auto *magazine = dynamic_cast<const ActionMagazineType *>(loaded.action.GetRef()))
      name = magazine->GetMagazine().Data();
    else ADD_FAILURE() << "another class";
    EXPECT_EQ(name, c.name);
  }
}

TEST(Actions, ANamedActionSharesItsNameAndReleasesItWithItsLink) {
  Ref<EntityAIType> type = new EntityAITypePlain(ParamEntryPtr());
  Ref<uiactionstest::Performer> target = new uiactionstest::Performer(type);
  const RString weaponName("Rifle"), magazineName("RifleMag");
  Ref<Action> weapon = new ActionWeapon(ATTakeWeapon, target, weaponName);
  Ref<Action> magazine = new ActionMagazineType(ATTakeMagazine, target, magazineName);
  EXPECT_EQ(static_cast<ActionWeapon &>(*weapon).GetWeapon().Data(), weaponName.Data()) << "shared, not copied";
  EXPECT_EQ(static_cast<ActionMagazineType &>(*magazine).GetMagazine().Data(), magazineName.Data());
  // Two holders: the local constant and the action.
  EXPECT_EQ(weaponName.RefCounter(), 2);
  EXPECT_FALSE(weapon->IsFromGUI());
  EXPECT_FALSE(weapon->IsProcessed());
  auto *tracker = target->GetTracker();
  ASSERT_NE(tracker, nullptr);
  // The count covers the links of both actions and perhaps others, so the test compares the
  // difference, not a fixed number. The tracker is still valid later because the target outlives
  // the check.
  const int links = tracker->RefCounter();
  // A weak link does not keep the action alive, so clearing the Ref below destroys it.
  LLink<Action> watched(weapon.GetRef());
  weapon = nullptr;
  EXPECT_EQ(weaponName.RefCounter(), 1);
  EXPECT_EQ(tracker->RefCounter(), links - 1) << "the target link is gone";
  EXPECT_EQ(watched.GetLink(), nullptr) << "weak links read null";
  magazine = nullptr;
  EXPECT_EQ(magazineName.RefCounter(), 1);
}

TEST(Actions, AMagazineActionHoldsItsWeaponAndMuzzleButNotThePerson) {
  Ref<EntityAIType> type = new EntityAITypePlain(ParamEntryPtr());
  Ref<uiactionstest::Performer> target = new uiactionstest::Performer(type);
  Ref<uiactionstest::Performer> person = new uiactionstest::Performer(type);
  Ref<WeaponType> weapon = new WeaponType("rifle");
  Ref<MuzzleType> muzzle = new MuzzleType();
  // Uncounted copies of the addresses, to recognise the objects once the local references are
  // gone.
  WeaponType *weaponSeen = weapon;
  MuzzleType *muzzleSeen = muzzle;
  Ref<ActionMagazineAndMuzzle> action =
      new ActionMagazineAndMuzzle(ATTakeMagazine, target, person, 7, 42, weapon, muzzle);
  EXPECT_EQ(action->GetType(), ATTakeMagazine);
  EXPECT_EQ(action->GetPerson(), person.GetRef());
  EXPECT_EQ(action->GetCreator(), 7);
  EXPECT_EQ(action->GetId(), 42);
  EXPECT_EQ(weapon->RefCounter(), 2) << "counted by the action";
  EXPECT_EQ(muzzle->RefCounter(), 2);
  // From here the action alone keeps the weapon and the muzzle alive, so the count of the weapon
  // falls from 2 to 1.
  weapon = nullptr;
  muzzle = nullptr;
  EXPECT_EQ(action->GetWeapon(), weaponSeen);
  EXPECT_EQ(action->GetMuzzle(), muzzleSeen);
  EXPECT_EQ(weaponSeen->RefCounter(), 1);
  person = nullptr;
  EXPECT_EQ(action->GetPerson(), nullptr) << "the person is only linked";
  // Performed as any action: by its target.
  Ref<AIBrain> unit = new AIBrain;
  // The target is still held by the test, so the action succeeds although its person is gone.
  EXPECT_TRUE(action->Process(unit));
  EXPECT_EQ(target->lastAction, action.GetRef());

  // Built from a type alone, the action has no person, and both of its numbers are 0.
  const ActionMagazine plain(ATPutMagazine);
  EXPECT_EQ(plain.GetPerson(), nullptr);
  EXPECT_EQ(plain.GetCreator(), 0);
  EXPECT_EQ(plain.GetId(), 0);
}

TEST(Actions, AnUnknownTypeNameFailsTheLoad) {
  testsupport::DebugCapture capture;
  uiactionstest::Holder loaded;
  // The text is written by hand in the saved form, with a type name the table does not have. The
  // load fails and leaves the action null.
  EXPECT_EQ(uiactionstest::LoadHolder("version=1;class action{type=\"Juggle\";};", loaded), LSNoEntry);
  EXPECT_TRUE(loaded.action.IsNull());
  EXPECT_TRUE(capture.Has("Unknown enum value Juggle")) << capture.Text();
  // Without the subclass the action is null, and a null one writes nothing.
  loaded.action = new ActionBasic(ATHeal);
  EXPECT_EQ(uiactionstest::LoadHolder("version=1;", loaded), LSOK);
  EXPECT_TRUE(loaded.action.IsNull());
  EXPECT_EQ(uiactionstest::SaveHolder(loaded).find("action"), std::string::npos);
}

TEST(Actions, EntriesTakeTheirTypesValuesFromTheConfiguration) {
  const char text[] = "class CfgActions { class Heal { priority = 1.5; showWindow = 0; text = \"mend\"; }; "
                      "class Repair { show = 0; hideOnUse = 0; shortcut = \"fix\"; }; };";
  // The configuration is global, so what other tests left in it goes first.
  Pars().Clear();
  ASSERT_EQ(Pars().ParseText(text, std::strlen(text)), LSOK);
  // Type values are kept in a table of their own. Without this reload, the entries made below
  // would not see the parsed text.
  ReloadUIActionTypes();
  UIAction heal(new ActionBasic(ATHeal), Vector3P(1, 2, 3));
  EXPECT_EQ(heal.priority, 1.5f);
  EXPECT_FALSE(heal.showWindow);
  // The class Heal does not mention "show", so this is the default, true. Repair below turns it
  // off.
  EXPECT_TRUE(heal.show);
  EXPECT_EQ(heal.position.Y(), 2.0f);
  EXPECT_STREQ(GetUIActionTypeDesc(ATHeal).text.Data(), "mend");
  UIAction repair(new ActionBasic(ATRepair));
  EXPECT_FALSE(repair.show);
  EXPECT_FALSE(repair.hideOnUse);
  EXPECT_STREQ(GetUIActionTypeDesc(ATRepair).shortcut.Data(), "fix");
  // Empties the shared state again for the tests that follow. The reload also resets the table:
  // the priority of Heal goes from 1.5 back to 0.
  Pars().Clear();
  ReloadUIActionTypes();
  EXPECT_EQ(GetUIActionTypeDesc(ATHeal).priority, 0.0f);
}
