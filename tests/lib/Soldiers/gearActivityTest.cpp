// The gear activity: the display it prepares for a body, a supply or the
// man's own gear, the single hand-over of that display to the world when
// the reaching move ends, its end without opening, and its saved form with
// the display made again on loading. Also the weapon level preloaded before
// a weapon is taken.
#include <gtest/gtest.h>

#include <string>

#include "lib/AI/aiBrain.hpp"
#include "lib/Entities/entityAI.hpp"
#include "lib/Soldiers/actionContext.hpp"
#include "lib/Soldiers/activities.hpp"
#include "lib/Soldiers/man.hpp"
#include "lib/Ui/displayGear.hpp"
#include "lib/Ui/uiActions.hpp"
#include "lib/World/glob.hpp"
#include "lib/World/world.hpp"
#include "tests/lib/Objects/boxModels.hpp"
#include "tests/lib/Soldiers/manAimFixture.hpp"
#include "tests/lib/World/objectFindingWorld.hpp"
#include "tests/lib/archiveText.hpp"

namespace geartest {

enum class TargetKind { Body, Supply, Own };

class GearActivityTest : public manaimtest::ManAimTest {
protected:
  void SetUp() override {
    manaimtest::ManAimTest::SetUp();
    man = NewSoldier("Free");
    brain = new AIBrain();
    brain->SetPerson(man);
    man->SetBrain(brain);
    body = NewSoldier("Free");
    supply = new Person(nullptr, type, CreateObjectId{});
  }
  void TearDown() override {
    world._userDialogs.Clear();
    world.SetCameraOnObject(nullptr);
    man->SetBrain(nullptr);
    brain = nullptr;
    man = nullptr;
    body = nullptr;
    supply = nullptr;
    manaimtest::ManAimTest::TearDown();
  }
  EntityAI *TargetOf(TargetKind kind) const {
    switch (kind) {
    case TargetKind::Body:
      return body.GetRef();
    case TargetKind::Supply:
      return supply.GetRef();
    default:
      return nullptr;
    }
  }
  // The gear activity a context reports to.
  static ActivityGear *ActivityOf(ActionContextUIAction &context) {
    return dynamic_cast<ActivityGear *>(context._getIn._activity.GetLink());
  }
  // A user dialog of the world that the test watches go.
  LLink<Display> OpenDialog() {
    Ref<Display> dialog = new Display();
    world._userDialogs.Add(World::UserDialogEntry{dialog, false});
    return LLink<Display>(dialog.GetRef());
  }

  Ref<Man> man, body;
  Ref<Person> supply;
  Ref<AIBrain> brain;
};

TEST_F(GearActivityTest, TheContextPreparesTheDisplayOfTheTargetAtOnce) {
  struct Case {
    TargetKind target;
    bool body, supply;
  } cases[] = {{TargetKind::Body, true, false}, {TargetKind::Supply, false, true}, {TargetKind::Own, false, false}};
  for (const Case &c : cases) {
    SCOPED_TRACE(int(c.target));
    const int before = man->GetActivityCount();
    UIAction action(new ActionBasic(ATGear, TargetOf(c.target)));
    Ref<ActionContextUIAction> context = man->CreateGearContext(action);
    ASSERT_NE(context, nullptr);
    EXPECT_EQ(context->function, MFUIAction);
    EXPECT_EQ(context->GetActionType(), ATGear);
    EXPECT_EQ(man->GetActivityCount(), before + 1);
    ActivityGear *activity = ActivityOf(*context);
    ASSERT_NE(activity, nullptr);
    EXPECT_EQ(activity->GetState().simulation, &ActivityGear::SimulatePrepare);
    EXPECT_FALSE(activity->LocksMovement(man.GetRef()));
    EXPECT_EQ(activity->GetUnit(), brain.GetRef());
    EXPECT_EQ(activity->GetTarget(), TargetOf(c.target));
    DisplayGear *display = activity->GetDisplay();
    if (c.target == TargetKind::Own) {
      // His own gear needs a weapon holder on the ground, a class this
      // world does not know: no display.
      EXPECT_EQ(display, nullptr);
      EXPECT_TRUE(activity->Simulate(man.GetRef(), 0.1f, 0));
      continue;
    }
    ASSERT_NE(display, nullptr);
    auto *onBody = dynamic_cast<DisplayGearBody *>(display);
    auto *onSupply = dynamic_cast<DisplayGearSupply *>(display);
    EXPECT_EQ(onBody != nullptr, c.body);
    EXPECT_EQ(onSupply != nullptr, c.supply);
    EXPECT_EQ(display->GetUnit(), brain.GetRef());
    EXPECT_EQ(onBody ? onBody->GetTarget() : onSupply ? onSupply->GetTarget() : nullptr, TargetOf(c.target));
    EXPECT_STREQ(display->GetResource().Data(), "RscDisplayGear");
    // The prepare state asks whether the display is ready, and keeps on.
    EXPECT_TRUE(activity->Simulate(man.GetRef(), 0.1f, 0));
    EXPECT_EQ(display->GetReadyQueries(), 1);
  }
}

TEST_F(GearActivityTest, ARemoteUnitGetsNoDisplayAndTheOpenStateJustEnds) {
  brain->SetAILocal(false);
  const LLink<Display> dialog = OpenDialog();
  Ref<ActionContextUIAction> context = man->CreateGearContext(UIAction(new ActionBasic(ATGear, supply.GetRef())));
  Ref<ActivityGear> activity = ActivityOf(*context);
  ASSERT_NE(activity, nullptr);
  EXPECT_EQ(activity->GetDisplay(), nullptr);
  context->OnFinished();
  EXPECT_FALSE(activity->Simulate(man.GetRef(), 0.1f, 0));
  EXPECT_EQ(world.GetUserDialog(), dialog.GetLink()) << "nothing to show, the world's dialog stays";
}

// The open state hands the display over once: the world's dialog before
// it goes, the display becomes the user dialog, and the activity's end no
// longer touches it. With a further dialog open beneath, the world refuses
// it and the display goes with the step instead of staying behind.
TEST_F(GearActivityTest, OpeningHandsTheDisplayToTheWorldOnce) {
  struct Case {
    int dialogsOpen;
    bool shown;
  } cases[] = {{0, true}, {1, true}, {2, false}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.dialogsOpen);
    world._userDialogs.Clear();
    LLink<Display> beneath, top;
    if (c.dialogsOpen == 2) beneath = OpenDialog();
    if (c.dialogsOpen >= 1) top = OpenDialog();
    Ref<ActionContextUIAction> context = man->CreateGearContext(UIAction(new ActionBasic(ATGear, body.GetRef())));
    Ref<ActivityGear> activity = ActivityOf(*context);
    ASSERT_NE(activity, nullptr);
    const LLink<Display> display(activity->GetDisplay());
    ASSERT_NE(display.GetLink(), nullptr);
    context->OnFinished();
    EXPECT_EQ(activity->GetState().simulation, &ActivityGear::SimulateOpen);
    EXPECT_FALSE(activity->Simulate(man.GetRef(), 0.1f, 0)) << "the activity ends";
    EXPECT_EQ(top.GetLink(), nullptr) << "the dialog that was open is destroyed";
    EXPECT_EQ(activity->GetDisplay(), nullptr) << "the activity holds it no more";
    activity = nullptr;
    context = nullptr;
    if (c.shown) {
      ASSERT_NE(display.GetLink(), nullptr) << "the shown display outlives the activity";
      EXPECT_EQ(world.GetUserDialog(), display.GetLink());
      world._userDialogs.Clear();
      EXPECT_EQ(display.GetLink(), nullptr) << "the world alone held it";
    } else {
      EXPECT_EQ(display.GetLink(), nullptr);
      EXPECT_EQ(world.GetUserDialog(), beneath.GetLink());
    }
  }
}

TEST_F(GearActivityTest, EndingWithoutOpeningDestroysThePreparedDisplay) {
  // A cancelled reach ends the activity and shows nothing.
  Ref<ActionContextUIAction> context = man->CreateGearContext(UIAction(new ActionBasic(ATGear, body.GetRef())));
  ActivityGear *cancelled = ActivityOf(*context);
  ASSERT_NE(cancelled, nullptr);
  const LLink<Display> prepared(cancelled->GetDisplay());
  ASSERT_NE(prepared.GetLink(), nullptr);
  context->OnCanceled();
  EXPECT_FALSE(cancelled->Simulate(man.GetRef(), 0.1f, 0));
  EXPECT_EQ(prepared.GetLink(), nullptr);
  EXPECT_EQ(world.GetUserDialog(), nullptr);

  // An activity that goes before its move ends takes its display along.
  Ref<ActivityGear> dropped = new ActivityGear(brain, body.GetRef());
  const LLink<Display> held(dropped->GetDisplay());
  ASSERT_NE(held.GetLink(), nullptr);
  dropped = nullptr;
  EXPECT_EQ(held.GetLink(), nullptr);
  EXPECT_EQ(world.GetUserDialog(), nullptr);
}

TEST_F(GearActivityTest, TheSavedActivityMakesItsDisplayAgainInTheSecondPass) {
  man->SetVehicleId(7);
  supply->SetVehicleId(8);
  Ref<ActivityGear> activity = new ActivityGear(brain, supply.GetRef());
  activity->OnEvent(ActivityEventAnimation(activity.GetRef(), SFinished));
  const std::string text = testsupport::ArchiveSaveText(*activity, AIBrain::PersonRefVersion);
  for (const char *key : {"class Unit", "class Target", "class state", "simulation=2", "draw=0"})
    EXPECT_NE(text.find(key), std::string::npos) << key << " in " << text;
  EXPECT_EQ(text.find("Display"), std::string::npos) << "the display is not saved: " << text;

  worldtest::ObjectFindingWorld<World> finding;
  finding.objects = {man.GetRef(), supply.GetRef()};
  GWorld = &finding;
  Ref<ActivityGear> loaded = new ActivityGear();
  const LSError first = testsupport::ArchiveLoadFirstPass(text, *loaded);
  EXPECT_EQ(loaded->GetDisplay(), nullptr) << "nothing is made before the references are found";
  const LSError result = testsupport::ArchiveLoadText(text, *loaded);
  GWorld = &world;
  ASSERT_EQ(first, LSOK) << text;
  ASSERT_EQ(result, LSOK) << text;
  EXPECT_EQ(loaded->GetUnit(), brain.GetRef());
  EXPECT_EQ(loaded->GetTarget(), supply.GetRef());
  EXPECT_EQ(loaded->GetState().simulation, &ActivityGear::SimulateOpen);
  auto *display = dynamic_cast<DisplayGearSupply *>(loaded->GetDisplay());
  ASSERT_NE(display, nullptr);
  EXPECT_EQ(display->GetTarget(), supply.GetRef());
  EXPECT_FALSE(loaded->Simulate(man.GetRef(), 0.1f, 0));
  EXPECT_EQ(world.GetUserDialog(), display);
}

TEST(TakenWeaponPreload, TheFirstPersonViewLoadsTheLevelOf1100) {
  Ref<LODShapeWithShadow> withView =
      boxmodels::LoadModel({boxmodels::Box(1, 1.0f, false), boxmodels::Box(1, 1100.0f, false)});
  Ref<LODShapeWithShadow> plain =
      boxmodels::LoadModel({boxmodels::Box(1, 1.0f, false), boxmodels::Box(1, 2.0f, false)});
  ASSERT_EQ(withView->NLevels(), 2);
  struct Case {
    LODShapeWithShadow *model;
    int cameraType;
    int level;
  } cases[] = {
      {withView, World::CamInternal, 1}, {withView, World::CamExternal, 0}, {withView, World::CamGunner, 0},
      {plain, World::CamInternal, 0},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.cameraType);
    EXPECT_EQ(TakenWeaponPreloadLevel(*c.model, c.cameraType), c.level);
  }
}

} // namespace geartest
