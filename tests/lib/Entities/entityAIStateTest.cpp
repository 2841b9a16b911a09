// The state of AI entities: the starting values of both classes, the supply
// store, script user actions, the reset of a destroyed entity, the debug
// name, the release of the AI locker, and the saved state in full and
// reduced archives with its failures and the values a load refuses.
#include <gtest/gtest.h>

#include <cinttypes>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "El/Math/random.hpp"
#include "El/ParamArchive/activityTypes.hpp"
#include "lib/AI/aiBrain.hpp"
#include "lib/Engine/engDummy.hpp"
#include "lib/Engine/txtBank.hpp"
#include "lib/Entities/entityAI.hpp"
#include "lib/World/glob.hpp"
#include "tests/lib/Engine/bankFixtures.hpp"
#include "tests/lib/Entities/entityFixtures.hpp"
#include "tests/lib/Entities/typeConfigFixture.hpp"
#include "tests/lib/World/objectFindingWorld.hpp"
#include "tests/lib/archiveText.hpp"
#include "tests/lib/vectorExpect.hpp"
#include "tests/support/debugCapture.hpp"

namespace aistate {

// The clock the fixture sets before each test, in milliseconds. Expected times are offsets from
// it: the starting last hit time of 80000 is 120000 before it and the fire state delay of 140000
// is 60000 before it, so changing this value means changing those literals too.
constexpr int32_t AIStateNow = 200000;
// Seed shared by SetUp and the draw test, which rebuilds the same generator to predict the
// entity's random values.
constexpr int32_t AIStateSeed = 4711;
// Archive version that selects the reduced form. In decimal it is 65536, the number the reduced
// archive test writes into the text of a full archive.
constexpr int32_t ReducedVersion = 0x10000;

// Shed and Depot differ only in forceSupply: a Depot entity gets a supply store and a Shed entity
// gets none. AI_TYPE_KEYS stands inside a raw string, so the C++ preprocessor leaves it alone and
// it reaches the fixture as plain text.
const char *const AIStateConfig = R"(
class CfgVehicles {
  class Base { AI_TYPE_KEYS; scope = 1; simulation = "thing"; };
  class Shed : Base { maxSpeed = 36; side = 1; };
  class Depot : Shed { forceSupply = 1; };
};
)";

// An AI type of the configuration with hidden selections whose textures
// the test gives.
class AIStateType : public EntityAITypePlain {
public:
  using EntityAITypePlain::EntityAITypePlain;
  // The model data stays as the test sets it: the entities' references
  // never rebuild it.
  void HoldModelData() { _shapeRef = 1; }
  // Grows both arrays by one so that entry i of the textures belongs to selection i. The section
  // itself is empty, because the tests depend only on the number of selections and on their
  // textures.
  void AddHiddenSelection(Texture *texture) {
    _hiddenSelections.push_back(std::make_unique<AnimationSection>());
    _hiddenSelectionsTextures.Add(Ref<Texture>(texture));
  }
};

// An activity whose save fails.
class AIStateFailingActivity : public EntityActivity {
public:
  // The function-local static gives a single type object for the whole run, so references returned
  // by different calls compare as the same object.
  static const ActivityClassTypeInfo &Type() {
    static const ActivityClassTypeInfo type("AIStateFailing");
    return type;
  }
  const ActivityClassTypeInfo &GetTypeInfo() const override { return Type(); }
  bool Simulate(Entity *, float, int32_t) override { return true; }
  // Returns the error without touching the archive, so a failure seen by the caller comes from
  // this result alone and not from a malformed entry.
  LSError Serialize(ParamArchive &) override { return LSStructure; }
};

// An armed entity whose protected state the tests reach.
class AIStateEntity : public EntityAIFull {
public:
  using EntityAIFull::EntityAIFull;
  bool WaterContact() const { return _waterContact; }
  bool LandContact() const { return _landContact; }
  bool ObjectContact() const { return _objectContact; }
  // Puts the failing activity in the entity's own list, which makes the base part of the entity's
  // Serialize fail while the entity's other state stays valid.
  void FailActivities() { _activities.Add(Ref<EntityActivity>(new AIStateFailingActivity())); }
  void SetMoveOutState(MoveOutState state) { _moveOutState = state; }
  // Sets the time and the position together, as a pair that the full archive test expects back
  // after a load.
  void SetLastWanted(Time time, const Vector3P &position) {
    _lastWantedUpdate = time;
    _lastWantedPosition = position;
  }
};

// Gives each test a fixed clock, a seeded global generator, a small sensor matrix, two texture
// files and the configuration above. The engine and world members are built before SetUp runs and
// destroyed after TearDown, so both are in place for everything the two methods do.
class EntityAIState : public typetest::TypeConfigTest {
protected:
  void SetUp() override {
    Use(AIStateConfig);
    // The clock and the generator are process-wide, so their old values are kept here and put back
    // in TearDown; otherwise later tests would run with this fixture's time and random sequence.
    _savedTime = Glob().time;
    _savedGenerator = GRandGen;
    Glob().time = AIStateNow;
    // Has to come before a test makes its entity, since the constructor of the armed part draws
    // from this generator.
    GRandGen = RandomGenerator(0, AIStateSeed);
    // Columns 0 to 3 exist after this. The tests store 2 and 3 as valid columns and use 99 and -7
    // as values a load turns into -1.
    world.world.SensorsMap().Resize(4);
    // Both files must exist before TypeOf or a load asks for them by name.
    engine.WriteTexture("data\\one.paa");
    engine.WriteTexture("data\\two.paa");
  }
  void TearDown() override {
    Glob().time = _savedTime;
    GRandGen = _savedGenerator;
    ClearTypesAndConfig();
  }
  // Loads the named type and gives it the requested number of hidden selections. The textures
  // alternate: selection 0 gets one.paa, selection 1 gets two.paa, and a third would get one.paa
  // again. The model data is held first, before an entity can take a reference to the type.
  Ref<AIStateType> TypeOf(const char *name, int hiddenSelections = 0) {
    Ref<AIStateType> type = typetest::LoadType<AIStateType>(name);
    type->HoldModelData();
    const char *names[] = {"data\\one.paa", "data\\two.paa"};
    for (int i = 0; i < hiddenSelections; ++i) type->AddHiddenSelection(GlobLoadTexture(names[i % 2]).GetRef());
    return type;
  }
  // Builds the entity without a shape and with a default object id. The raw pointer goes straight
  // into the returned Ref, which owns it from then on.
  Ref<AIStateEntity> Make(EntityAIType *type) { return new AIStateEntity(nullptr, type, CreateObjectId{}); }

  banktest::DummyEngineScope engine;
  entitytest::WorldScope world;

private:
  int32_t _savedTime = 0;
  RandomGenerator _savedGenerator;
};

TEST_F(EntityAIState, ConstructionSetsTheStartingValues) {
  Ref<AIStateType> shed = TypeOf("Shed", 2);
  Ref<AIStateEntity> entity = Make(shed);
  EXPECT_EQ(entity->GetSupply(), nullptr);
  // The configured maxSpeed is 36, and 2 * 36 / 3.6 = 20.
  EXPECT_FLOAT_EQ(entity->GetLimitSpeed(), 20.0f);
  // 200000 - 120000, so a new entity does not count as hit just now.
  EXPECT_EQ(entity->GetLastHitTime().Ms(), 80000);
  EXPECT_EQ(entity->GetCreationTime().Ms(), AIStateNow);
  EXPECT_EQ(entity->GetSensorColID(), -1);
  // The largest 32-bit value serves as the destruction time of an entity that has not been
  // destroyed. ResetStatus restores the same value.
  EXPECT_EQ(entity->GetWhenDestroyed().Ms(), 2147483647);
  EXPECT_FLOAT_EQ(entity->GetTemporarySpeedLimit(), 100000.0f);
  // One above the smallest 32-bit value, so the temporary limit has already ended for a clock at
  // 200000.
  EXPECT_EQ(entity->GetTemporarySpeedLimitEnd().Ms(), -2147483647);
  EXPECT_TRUE(entity->IsInFormation());
  EXPECT_TRUE(entity->IsDamageAllowed());
  EXPECT_FALSE(entity->IsDead());
  EXPECT_EQ(entity->GetTargetSide(), 1);
  ASSERT_EQ(entity->GetObjectTextures().Size(), 2);
  // Pointer comparison: the entity starts with the type's own texture objects, not with copies
  // loaded by name.
  EXPECT_EQ(entity->GetObjectTextures()[0].GetRef(), shed->GetHiddenSelectionsTextures()[0].GetRef());
  EXPECT_EQ(entity->GetObjectTextures()[1].GetRef(), shed->GetHiddenSelectionsTextures()[1].GetRef());
  EXPECT_EQ(entity->GetNextUserActionId(), 0);
  ASSERT_NE(entity->GetAILocker(), nullptr);

  // Only the type with forceSupply gets a store, and the store must point back at the entity that
  // owns it.
  Ref<AIStateEntity> depot = Make(TypeOf("Depot"));
  ASSERT_NE(depot->GetSupply(), nullptr);
  EXPECT_EQ(depot->GetSupply()->GetParent(), depot.GetRef());
}

TEST_F(EntityAIState, TheArmedPartStartsWithTwoDrawsOfTheGlobalGenerator) {
  // Same arguments as in SetUp, so this generator repeats the sequence the constructor is about to
  // consume. The order of the two draws matters: the first becomes the random value and the second
  // spreads the next history time.
  RandomGenerator expected(0, AIStateSeed);
  const float r1 = expected.NextFloat();
  const float r2 = expected.NextFloat();
  Ref<AIStateEntity> entity = Make(TypeOf("Shed"));
  EXPECT_EQ(entity->GetFireState(), FireDone);
  EXPECT_EQ(entity->GetSuppressiveFire(), EntityAIFull::SuppressiveFireNo);
  // 200000 - 60000.
  EXPECT_EQ(entity->GetFireStateDelay().Ms(), 140000);
  EXPECT_FLOAT_EQ(entity->GetRandomValue(), r1);
  // The second draw is scaled by 200 and rounded to a whole millisecond; a draw of 0.25 would give
  // 200000 + 50 = 200050.
  EXPECT_EQ(entity->GetNextPositionToHistory().Ms(), AIStateNow + int32_t(std::nearbyint(r2 * 200.0f)));
  // Equal states show that exactly two numbers were taken. A third draw, whether in the
  // constructor or while the type was loaded, would shift the sequence and fail here.
  EXPECT_EQ(GRandGen.State(), expected.State());
  EXPECT_EQ(entity->GetTrackTargetsTime(0).Ms(), -2147483647);
}

TEST_F(EntityAIState, UserActionsTakeIncreasingIdsAndAnUnknownIdRemovesNothing) {
  Ref<AIStateEntity> entity = Make(TypeOf("Shed"));
  // The return value is the new action's id. Ids start at 0 and go up by one with each added
  // action.
  EXPECT_EQ(entity->AddUserAction("Open", "open.zxs", GameValue(1.0f), 1.5f, true, false, -1, "true"), 0);
  EXPECT_EQ(entity->AddUserAction("Close", "close.zxs", GameValue(), 1.0f, false, true, 3, ""), 1);
  EXPECT_EQ(entity->GetNextUserActionId(), 2);
  // A condition with text is compiled as the action is added, while an empty condition leaves the
  // compiled form empty.
  EXPECT_GT(entity->GetUserActions()[0].compiledCondition.Size(), 0);
  EXPECT_EQ(entity->GetUserActions()[1].compiledCondition.Size(), 0);

  entity->RemoveUserAction(5);
  EXPECT_EQ(entity->GetUserActions().Size(), 2);
  // Removal goes by id and not by position. Once id 0 is gone, the action with id 1 sits at index
  // 0.
  entity->RemoveUserAction(0);
  ASSERT_EQ(entity->GetUserActions().Size(), 1);
  EXPECT_EQ(entity->GetUserActions()[0].id, 1);
  // The counter does not go back after a removal, so a script still holding id 0 cannot hit a
  // newer action by accident.
  EXPECT_EQ(entity->GetNextUserActionId(), 2);
}

// Loaded handler lists are found by the handler test (asked through a
// const entity, which marks no list), and only those.
TEST_F(EntityAIState, LoadedHandlersAreFoundByTheHandlerTest) {
  Ref<AIStateType> depot = TypeOf("Depot", 2);
  Ref<AIStateEntity> entity = Make(depot);
  // One handler in the middle and one at the last event, so an index that is off by one or a loop
  // that stops early shows up.
  entity->GetEventHandlers(EEHit).Add(RString("a = 1"));
  entity->GetEventHandlers(EntityEventCount - 1).Add(RString("b = 2"));
  const std::string text = testsupport::ArchiveSaveText(*entity);
  Ref<AIStateEntity> loaded = Make(depot);
  ASSERT_EQ(testsupport::ArchiveLoadText(text, *loaded), LSOK) << text;
  const AIStateEntity &view = *loaded;
  // Walks the whole range of events, so a list that is wrongly marked fails the test just as a
  // missed one does.
  for (int event = 0; event < EntityEventCount; ++event)
    EXPECT_EQ(view.HasEventHandler(EntityEvent(event)), event == EEHit || event == EntityEventCount - 1) << event;
}

TEST_F(EntityAIState, ResetBringsADeadEntityBack) {
  // A Depot is used because its supply store has to be there, with the right parent, after the
  // reset as well.
  Ref<AIStateEntity> entity = Make(TypeOf("Depot"));
  entity->SetDead(true);
  entity->SetWhenDestroyed(Time(150000));
  entity->SetSensorColID(2);
  // Fills the list of each event, so one that the reset skips is reported with its number.
  for (int event = 0; event < EntityEventCount; ++event) entity->GetEventHandlers(event).Add(RString("hint \"x\""));
  entity->AddUserAction("Open", "", GameValue(), 1, true, false, -1, "");
  entity->ResetStatus();
  EXPECT_FALSE(entity->IsDead());
  EXPECT_EQ(entity->GetWhenDestroyed().Ms(), 2147483647);
  EXPECT_EQ(entity->GetSensorColID(), -1);
  for (int event = 0; event < EntityEventCount; ++event) EXPECT_EQ(entity->GetEventHandlers(event).Size(), 0) << event;
  EXPECT_EQ(entity->GetUserActions().Size(), 0);
  ASSERT_NE(entity->GetSupply(), nullptr);
  EXPECT_EQ(entity->GetSupply()->GetParent(), entity.GetRef());
}

TEST_F(EntityAIState, DebugNameIsTheVariableNameElseTheUnitElseTheAddress) {
  Ref<AIStateEntity> entity = Make(TypeOf("Shed"));
  entity->SetVarName("tank1");
  EXPECT_STREQ(entity->GetDebugName().Data(), "tank1");

  // An empty name counts as no name, which lets the next source, the unit's debug name, come
  // through.
  entity->SetVarName(RString());
  Ref<AIBrain> unit = new AIBrain();
  unit->SetDebugName("Alpha 1-1:2");
  entity->SetCrewBrains(unit, nullptr, nullptr);
  EXPECT_STREQ(entity->GetDebugName().Data(), "Alpha 1-1:2");

  // With neither a name nor a unit the result is built from the address.
  entity->SetCrewBrains(nullptr, nullptr, nullptr);
  char address[64];
  // Hexadecimal digits without a prefix, then a hash and a space. Even a 64-bit address needs only
  // 16 digits, so the buffer has room to spare.
  std::snprintf(address, sizeof address, "%" PRIxPTR "# ", reinterpret_cast<uintptr_t>(entity.GetRef()));
  // The qualified call takes the text of the Object base class directly. An unqualified call would
  // pick the override under test and compare it with itself.
  const std::string own = std::string(address) + entity->Object::GetDebugName().Data();
  EXPECT_EQ(std::string(entity->GetDebugName().Data()), own);
  // An entity that is not local keeps the same text and gains a suffix.
  entity->SetLocal(false);
  EXPECT_EQ(std::string(entity->GetDebugName().Data()), own + " REMOTE");
}

TEST_F(EntityAIState, CleanUpAndDestructionReleaseTheLockerReservations) {
  Ref<AIStateEntity> building = Make(TypeOf("Shed"));
  Ref<AIStateEntity> entity = Make(TypeOf("Shed"));
  // This extra reference keeps the locker alive after the entity is gone, which lets the last
  // check ask it whether anything is still locked.
  Ref<AILocker> locker = entity->GetAILocker();
  locker->LockExit(building, 1);
  ASSERT_TRUE(locker->IsLocked());
  entity->CleanUp();
  EXPECT_FALSE(locker->IsLocked());

  // Locks again so that the destructor has a reservation of its own to release; without this step
  // the check after Free would pass on the work of CleanUp.
  locker->LockExit(building, 2);
  ASSERT_TRUE(locker->IsLocked());
  entity.Free();
  EXPECT_FALSE(locker->IsLocked());
}

// Every saved member of both classes set away from its starting value.
void AIStateSetEverything(AIStateEntity &entity) {
  entity.SetStratGoToPos(Vector3P(1, 2, 3));
  entity.SetLimitSpeed(7.5f);
  entity.SetDead(true);
  entity.SetWhenDestroyed(Time(190000));
  entity.SetAllowDamage(false);
  entity.SetSensorColID(2);
  // The middle argument is the object contact. It differs from the water contact, so a load that
  // took one for the other would be noticed.
  entity.SetContacts(true, false, true);
  entity.SetInFormation(false);
  entity.SetStopped(true);
  entity.SetUpsideDown(true);
  entity.SetUserStopped(true);
  entity.SetVarName("depot1");
  // The two actions differ in each field, including a number against a string as parameter, so
  // values that are swapped or dropped between entries show after a load.
  entity.AddUserAction("Open", "open.zxs", GameValue(4.0f), 1.5f, true, false, -1, "true");
  entity.AddUserAction("Close", "close.zxs", GameValue("shut"), 2.5f, false, true, 7, "false");
  // The inner quotes check that handler text is escaped on save and restored on load.
  entity.GetEventHandlers(0).Add(RString("hint \"killed\""));
  // Two handlers on the last event check that a list keeps its length and its order.
  entity.GetEventHandlers(EntityEventCount - 1).Add(RString("a = 1"));
  entity.GetEventHandlers(EntityEventCount - 1).Add(RString("b = 2"));
  entity.GetVars().VarSet("score", GameValue(3.0f));
  // The type's own texture for slot 0 is one.paa, so finding two.paa there after a load proves it
  // came from the archive. Slot 1 is cleared to cover a slot without a texture. Both calls need a
  // type with two hidden selections.
  entity.SetObjectTexture(0, GlobLoadTexture("data\\two.paa").GetRef());
  entity.SetObjectTexture(1, nullptr);
  entity.SetAttackAggressivePos(Vector3P(10, 0, 20));
  entity.SetAttackEconomicalPos(Vector3P(-5, 1, 2));
  entity.SetFireState(FireAim);
  entity.SetTrackTargetsTime(0, Time(195000));
  entity.SetTrackTargetsTime(2, Time(196000));
  entity.SetCameraInterest(0.75f);
  // Each slot gets its own position, for example (3, 6, 1) for slot 3, so entries in the wrong
  // order cannot pass.
  for (int i = 0; i < EntityAIFull::PositionsHistoryLength; ++i)
    entity.SetPositionHistory(i, Vector3P(float(i), float(2 * i), 1));
  entity.SetLastMoved(Time(199000));
  entity.SetNextSampleIndex(4);
  entity.SetSuppressiveFire(EntityAIFull::SuppressiveFireAuto);
  entity.SetLastWanted(Time(199500), Vector3P(4, 5, 6));
}

TEST_F(EntityAIState, AFullArchiveRoundTripsEveryKey) {
  Ref<AIStateType> depot = TypeOf("Depot", 2);
  Ref<AIStateEntity> entity = Make(depot);
  AIStateSetEverything(*entity);
  const std::string text = testsupport::ArchiveSaveText(*entity);
  // Looks for the key names in the text itself, because a key that is misspelled the same way in
  // save and load would still round trip but would not match older archives.
  for (const char *key :
       {"type=", "stratGoToPos", "limitSpeed", "isDead", "whenDestroyed", "allowDamage", "sensorColID", "landContact",
        "waterContact", "inFormation", "isStopped", "upsideDown", "nextUserActionId", "class UserActions",
        "EventHandlersKilled[]", "EventHandlersAnimStateChanged[]", "class Variables", "setObjectTextures",
        "class Supply", "userStopped", "varName", "attackAggresivePos", "fireState=\"AIM\"", "trackTargetsTimeEn",
        "trackTargetsTimeFr", "positionsHistory0", "positionsHistory9", "useSuppressiveFire=\"Auto\""})
    EXPECT_NE(text.find(key), std::string::npos) << key << "\n" << text;
  // No handler was added for the hit event, and an empty list leaves no key behind.
  EXPECT_EQ(text.find("EventHandlersHit"), std::string::npos) << text;

  // A fresh entity of the same type still has its starting values, so what the checks below find
  // different from those was read from the text.
  Ref<AIStateEntity> loaded = Make(depot);
  ASSERT_EQ(testsupport::ArchiveLoadText(text, *loaded), LSOK) << text;
  testsupport::ExpectNear(loaded->GetStratGoToPos(), Vector3P(1, 2, 3));
  EXPECT_FLOAT_EQ(loaded->GetLimitSpeed(), 7.5f);
  EXPECT_TRUE(loaded->IsDead());
  EXPECT_EQ(loaded->GetWhenDestroyed().Ms(), 190000);
  EXPECT_FALSE(loaded->IsDamageAllowed());
  EXPECT_EQ(loaded->GetSensorColID(), 2);
  EXPECT_TRUE(loaded->LandContact());
  EXPECT_FALSE(loaded->ObjectContact());
  EXPECT_TRUE(loaded->WaterContact());
  EXPECT_FALSE(loaded->IsInFormation());
  EXPECT_TRUE(loaded->IsStopped());
  EXPECT_TRUE(loaded->IsUpsideDown());
  EXPECT_TRUE(loaded->IsUserStopped());
  EXPECT_STREQ(loaded->GetVarName().Data(), "depot1");
  EXPECT_EQ(loaded->GetNextUserActionId(), 2);
  ASSERT_EQ(loaded->GetUserActions().Size(), 2);
  const EntityUserAction &open = loaded->GetUserActions()[0], &close = loaded->GetUserActions()[1];
  EXPECT_EQ(open.id, 0);
  EXPECT_STREQ(open.text.Data(), "Open");
  EXPECT_STREQ(open.script.Data(), "open.zxs");
  EXPECT_FLOAT_EQ(open.param.GetScalar(), 4.0f);
  EXPECT_FLOAT_EQ(open.priority, 1.5f);
  EXPECT_TRUE(open.showWindow);
  EXPECT_FALSE(open.hideOnUse);
  EXPECT_EQ(open.shortcut, -1);
  EXPECT_STREQ(open.condition.Data(), "true");
  // The condition is compiled again as it loads.
  EXPECT_GT(open.compiledCondition.Size(), 0);
  EXPECT_EQ(close.id, 1);
  EXPECT_STREQ(close.param.GetString().Data(), "shut");
  EXPECT_FALSE(close.showWindow);
  EXPECT_TRUE(close.hideOnUse);
  EXPECT_EQ(close.shortcut, 7);
  ASSERT_EQ(loaded->GetEventHandlers(0).Size(), 1);
  EXPECT_STREQ(loaded->GetEventHandlers(0)[0].Data(), "hint \"killed\"");
  ASSERT_EQ(loaded->GetEventHandlers(EntityEventCount - 1).Size(), 2);
  EXPECT_STREQ(loaded->GetEventHandlers(EntityEventCount - 1)[1].Data(), "b = 2");
  GameValue score;
  ASSERT_TRUE(loaded->GetVars().VarGet("score", score));
  EXPECT_FLOAT_EQ(score.GetScalar(), 3.0f);
  ASSERT_EQ(loaded->GetObjectTextures().Size(), 2);
  // Guards the dereference on the next line: a failed load stops the test here instead of crashing
  // it.
  ASSERT_NE(loaded->GetObjectTextures()[0].GetRef(), nullptr);
  EXPECT_STREQ(loaded->GetObjectTextures()[0]->GetName().Data(), "data\\two.paa");
  EXPECT_EQ(loaded->GetObjectTextures()[1].GetRef(), nullptr);
  ASSERT_NE(loaded->GetSupply(), nullptr);
  // The parent must be the loaded entity, not the one that was saved.
  EXPECT_EQ(loaded->GetSupply()->GetParent(), loaded.GetRef());

  testsupport::ExpectNear(loaded->GetAttackAggressivePos(), Vector3P(10, 0, 20));
  testsupport::ExpectNear(loaded->GetAttackEconomicalPos(), Vector3P(-5, 1, 2));
  EXPECT_EQ(loaded->GetFireState(), FireAim);
  EXPECT_EQ(loaded->GetFireStateDelay().Ms(), entity->GetFireStateDelay().Ms());
  EXPECT_EQ(loaded->GetTrackTargetsTime(0).Ms(), 195000);
  EXPECT_EQ(loaded->GetTrackTargetsTime(2).Ms(), 196000);
  EXPECT_FLOAT_EQ(loaded->GetCameraInterest(), 0.75f);
  for (int i = 0; i < EntityAIFull::PositionsHistoryLength; ++i)
    testsupport::ExpectNear(loaded->GetPositionHistory(i), Vector3P(float(i), float(2 * i), 1));
  // The loaded entity was constructed with later draws of the generator, so its own starting time
  // came from a different random number. The expected value is therefore read from the saved
  // entity.
  EXPECT_EQ(loaded->GetNextPositionToHistory().Ms(), entity->GetNextPositionToHistory().Ms());
  EXPECT_EQ(loaded->GetLastMoved().Ms(), 199000);
  EXPECT_EQ(loaded->GetNextSampleIndex(), 4);
  EXPECT_EQ(loaded->GetSuppressiveFire(), EntityAIFull::SuppressiveFireAuto);
  // The pilot's last move of the brain's wanted position keeps its rhythm.
  EXPECT_EQ(loaded->GetLastWantedUpdate().Ms(), 199500);
  testsupport::ExpectNear(loaded->GetLastWantedPosition(), Vector3P(4, 5, 6));
}

TEST_F(EntityAIState, TheUnitsBeingSuppliedAreSavedAsReferences) {
  Ref<AIStateType> depot = TypeOf("Depot"), shed = TypeOf("Shed");
  // Person and unit are linked in both directions, since the reference to the unit is saved
  // through its person.
  Ref<Person> person = new Person(nullptr, shed, CreateObjectId{});
  person->SetVehicleId(3);
  Ref<AIBrain> unit = new AIBrain();
  unit->SetPerson(person);
  person->SetUnit(unit);
  Ref<AIStateEntity> entity = Make(depot);
  entity->GetSupply()->SuppliedUnits().Add(LLink<AIBrain>(unit.GetRef()));
  // References to units go through their persons from this version on.
  const std::string text = testsupport::ArchiveSaveText(*entity, AIBrain::PersonRefVersion);
  EXPECT_NE(text.find("class SupplyUnits"), std::string::npos) << text;

  // The load has to turn the saved reference back into an object, so a world double that holds the
  // person replaces the global world while the text is read.
  worldtest::ObjectFindingWorld<entitytest::WorldDouble> finding;
  finding.objects.push_back(person);
  GWorld = &finding;
  Ref<AIStateEntity> loaded = Make(depot);
  // A unit left from before the load does not survive it.
  Ref<AIBrain> stale = new AIBrain();
  loaded->GetSupply()->SuppliedUnits().Add(LLink<AIBrain>(stale.GetRef()));
  const LSError result = testsupport::ArchiveLoadText(text, *loaded);
  // The global is put back before the first ASSERT. A failing ASSERT leaves the test at once and
  // would leave GWorld pointing at a destroyed local.
  GWorld = &world.world;
  ASSERT_EQ(result, LSOK) << text;
  ASSERT_NE(loaded->GetSupply(), nullptr);
  // The size would be 2 if the load added to the old list instead of replacing it.
  ASSERT_EQ(loaded->GetSupply()->SuppliedUnits().Size(), 1) << text;
  EXPECT_EQ(loaded->GetSupply()->SuppliedUnits()[0].GetLink(), unit.GetRef());
  // Undoes the link from the person to the unit, so the two no longer refer to each other when the
  // test ends.
  person->SetUnit(nullptr);
}

TEST_F(EntityAIState, AnArchiveWithoutTheWaterContactKeyTakesTheObjectContact) {
  Ref<AIStateType> shed = TypeOf("Shed");
  Ref<AIStateEntity> entity = Make(shed);
  // Object contact on and water contact off: the two loads below can only give different water
  // contacts because of the key.
  entity->SetContacts(false, true, false);
  std::string text = testsupport::ArchiveSaveText(*entity);
  Ref<AIStateEntity> same = Make(shed);
  ASSERT_EQ(testsupport::ArchiveLoadText(text, *same), LSOK) << text;
  // With the key present its 0 wins, although the object contact is set.
  EXPECT_FALSE(same->WaterContact());

  // Cuts the key out of the text to stand for an archive that does not have it. The water contact
  // then follows the object contact and becomes true.
  const size_t water = text.find("waterContact=0;");
  ASSERT_NE(water, std::string::npos) << text;
  text.erase(water, std::string("waterContact=0;").size());
  Ref<AIStateEntity> loaded = Make(shed);
  ASSERT_EQ(testsupport::ArchiveLoadText(text, *loaded), LSOK) << text;
  EXPECT_TRUE(loaded->ObjectContact());
  EXPECT_TRUE(loaded->WaterContact());
}

TEST_F(EntityAIState, AReducedArchiveKeepsOnlyTheDestructionSupplyAndNames) {
  Ref<AIStateType> depot = TypeOf("Depot", 2);
  Ref<AIStateEntity> entity = Make(depot);
  AIStateSetEverything(*entity);
  const std::string text = testsupport::ArchiveSaveText(*entity, ReducedVersion);
  for (const char *key : {"type=", "isDead", "whenDestroyed", "class Supply", "userStopped", "varName"})
    EXPECT_NE(text.find(key), std::string::npos) << key << "\n" << text;
  // Some entries are fragments that cover several keys at once: Contact matches both the land and
  // the water contact, and attack matches the attack positions.
  for (const char *key :
       {"stratGoToPos", "limitSpeed", "allowDamage", "sensorColID", "Contact", "inFormation", "isStopped", "upsideDown",
        "nextUserActionId", "UserActions", "EventHandlers", "Variables", "setObjectTextures", "attack", "fireState",
        "trackTargets", "positionsHistory", "nextPositionToHistory", "cameraInterest", "useSuppressiveFire"})
    EXPECT_EQ(text.find(key), std::string::npos) << key << "\n" << text;

  // A reduced load reads only those keys, even where the archive holds
  // more.
  std::string full = testsupport::ArchiveSaveText(*entity);
  // Only the version number changes to 65536, so the text still holds each full key while the load
  // runs in its reduced form.
  const size_t version = full.find("version=1;");
  ASSERT_NE(version, std::string::npos) << full;
  full.replace(version, std::string("version=1;").size(), "version=65536;");
  Ref<AIStateEntity> loaded = Make(depot);
  ASSERT_EQ(testsupport::ArchiveLoadText(full, *loaded), LSOK) << full;
  EXPECT_TRUE(loaded->IsDead());
  EXPECT_EQ(loaded->GetWhenDestroyed().Ms(), 190000);
  EXPECT_TRUE(loaded->IsUserStopped());
  EXPECT_STREQ(loaded->GetVarName().Data(), "depot1");
  EXPECT_NE(loaded->GetSupply(), nullptr);
  // The archive says 7.5, but 20 is the starting value of a Shed or Depot, so the key was passed
  // over. The checks that follow use the same contrast.
  EXPECT_FLOAT_EQ(loaded->GetLimitSpeed(), 20.0f);
  EXPECT_TRUE(loaded->IsInFormation());
  EXPECT_TRUE(loaded->IsDamageAllowed());
  EXPECT_EQ(loaded->GetSensorColID(), -1);
  EXPECT_EQ(loaded->GetUserActions().Size(), 0);
  EXPECT_EQ(loaded->GetEventHandlers(0).Size(), 0);
  EXPECT_EQ(loaded->GetFireState(), FireDone);
  EXPECT_EQ(loaded->GetSuppressiveFire(), EntityAIFull::SuppressiveFireNo);
  // The saved entry was (3, 6, 1); a history that was not read stays at zero.
  testsupport::ExpectNear(loaded->GetPositionHistory(3), Vector3P(0, 0, 0));
  EXPECT_EQ(loaded->GetObjectTextures()[0].GetRef(), depot->GetHiddenSelectionsTextures()[0].GetRef());
}

TEST_F(EntityAIState, SaveAndLoadFailuresNameTheirStatement) {
  Ref<AIStateType> shed = TypeOf("Shed");
  {
    Ref<AIStateEntity> entity = Make(shed);
    entity->SetMoveOutState(MOMovingOut);
    // Catches the assertion's output. The assertion only reports: the save goes on and the
    // move-out state is still written.
    banktest::FrameLines lines;
    const std::string text = testsupport::ArchiveSaveText(*entity);
    EXPECT_TRUE(lines.Has("Assertion failed '_moveOutState!=MOMovingOut'"));
    EXPECT_NE(text.find("moveOut=1;"), std::string::npos) << text;
  }
  {
    Ref<AIStateEntity> entity = Make(shed);
    entity->FailActivities();
    testsupport::DebugCapture log;
    // The archive is driven directly here because the test needs the error that Serialize returns
    // as well as the text written so far.
    ParamArchiveSave ar(1);
    EXPECT_EQ(entity->Serialize(ar), LSStructure);
    EXPECT_TRUE(log.Has("Error in statement: base::Serialize(ar)")) << log.Text();
    QOStrStream out;
    ASSERT_TRUE(ar.SaveStream(out));
    const std::string text(out.Data(), out.DataSize());
    // The entity writes its own keys after the base part, so an error in the base ends the save
    // before limitSpeed is reached.
    EXPECT_EQ(text.find("limitSpeed"), std::string::npos) << text;
  }
  {
    // The entity part needs its frame.
    Ref<AIStateEntity> entity = Make(shed);
    testsupport::DebugCapture log;
    // A text with nothing but a version has no frame, and the load reports the missing entry
    // through the same base statement as the failed save.
    EXPECT_EQ(testsupport::ArchiveLoadText("version=1;", *entity), LSNoEntry);
    EXPECT_TRUE(log.Has("Error in statement: base::Serialize(ar)")) << log.Text();
  }
}

TEST_F(EntityAIState, ALoadRefusesWhatTheEntityCannotHold) {
  Ref<AIStateType> twoSelections = TypeOf("Shed", 2);
  Ref<AIStateEntity> entity = Make(twoSelections);
  // The last valid column of the four the fixture sets up, so the first case shows that the upper
  // edge is kept.
  entity->SetSensorColID(3);
  const std::string text = testsupport::ArchiveSaveText(*entity);
  // Returns a changed copy and leaves the saved text as it is for the other cases. It uses EXPECT
  // because an ASSERT returns without a value and would not compile in a lambda that returns a
  // string.
  auto replaced = [&](const std::string &from, const std::string &to) {
    std::string out = text;
    const size_t at = out.find(from);
    EXPECT_NE(at, std::string::npos) << from << "\n" << text;
    if (at != std::string::npos) out.replace(at, from.size(), to);
    return out;
  };
  // The texture names with others in their place.
  auto withTextures = [&](const std::string &names) {
    std::string out = text;
    const size_t at = out.find("setObjectTextures[]=");
    EXPECT_NE(at, std::string::npos) << text;
    if (at == std::string::npos) return out;
    // The end of the array is found by its closing brace and semicolon, and the 2 added below
    // takes those two characters into the replaced range.
    const size_t end = out.find("};", at);
    out.replace(at, end + 2 - at, "setObjectTextures[]={" + names + "};");
    return out;
  };

  // One changed archive with the outcome it should give: the sensor column after the load and the
  // texture name in each slot, where a null name means that the slot must be empty.
  struct Case {
    const char *what;
    std::string text;
    int column;
    const char *first, *second;
  };
  const Case cases[] = {
      {"kept", text, 3, "data\\one.paa", "data\\two.paa"},
      {"a column beyond the matrix", replaced("sensorColID=3;", "sensorColID=99;"), -1, "data\\one.paa",
       "data\\two.paa"},
      {"a negative column", replaced("sensorColID=3;", "sensorColID=-7;"), -1, "data\\one.paa", "data\\two.paa"},
      // A third name has no hidden selection to go to.
      {"three names", withTextures("\"data\\two.paa\",\"data\\one.paa\",\"data\\two.paa\""), 3, "data\\two.paa",
       "data\\one.paa"},
      {"an empty name", withTextures("\"\",\"data\\one.paa\""), 3, nullptr, "data\\one.paa"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    Ref<AIStateEntity> loaded = Make(twoSelections);
    // Odd values do not make the load fail. A column outside the matrix turns into -1, a surplus
    // name is dropped and an empty name clears its slot.
    ASSERT_EQ(testsupport::ArchiveLoadText(c.text, *loaded), LSOK) << c.text;
    EXPECT_EQ(loaded->GetSensorColID(), c.column);
    const RefArray<Texture> &loadedTextures = loaded->GetObjectTextures();
    ASSERT_EQ(loadedTextures.Size(), 2);
    for (int i = 0; i < 2; ++i) {
      const char *name = i == 0 ? c.first : c.second;
      if (!name) {
        EXPECT_EQ(loadedTextures[i].GetRef(), nullptr);
      } else {
        ASSERT_NE(loadedTextures[i].GetRef(), nullptr);
        EXPECT_STREQ(loadedTextures[i]->GetName().Data(), name);
      }
    }
  }
}

// A texture bank that records the names it is asked to load.
class LoadRecordingTextBank : public TextBankDummy {
public:
  // Notes the name and then loads as the dummy bank does, so the entity under test gets a texture
  // in the usual way.
  Ref<Texture> Load(const char *name) override {
    names.push_back(name);
    return TextBankDummy::Load(name);
  }
  std::vector<std::string> names;
};
// Exists to hand out the recording bank, which is how loads through the global engine end up in
// its list.
class LoadRecordingEngine : public EngineDummy {
public:
  AbstractTextBank *TextBank() override { return &bank; }
  LoadRecordingTextBank bank;
};

// A texture name beyond the type's hidden selections has nothing to go to:
// its texture is not even loaded.
TEST_F(EntityAIState, ATextureNameBeyondTheHiddenSelectionsIsNotLoaded) {
  // The type and the saved text are made while the fixture's engine is still current, so their own
  // texture loads stay out of the recording.
  Ref<AIStateType> twoSelections = TypeOf("Shed", 2);
  std::string text = testsupport::ArchiveSaveText(*Make(twoSelections));
  const size_t at = text.find("setObjectTextures[]=");
  ASSERT_NE(at, std::string::npos) << text;
  text.replace(at, text.find("};", at) + 2 - at,
               "setObjectTextures[]={\"data\\two.paa\",\"data\\one.paa\",\"data\\three.paa\"};");
  LoadRecordingEngine recording;
  // Kept so the fixture's engine can be put back. The recording engine lives on the stack and must
  // not stay global after this test.
  Engine *const previous = GEngine;
  GEngine = &recording;
  {
    // The inner block ends the entity's life while the recording engine and its bank still exist,
    // so its textures are let go before the bank is.
    Ref<AIStateEntity> loaded = Make(twoSelections);
    const LSError loadResult = testsupport::ArchiveLoadText(text, *loaded);
    // Restored before the ASSERT, which may leave the test early.
    GEngine = previous;
    ASSERT_EQ(loadResult, LSOK) << text;
    EXPECT_EQ(loaded->GetObjectTextures().Size(), 2);
  }
  // Compares names, order and count together: three.paa is missing, and the type's starting
  // textures did not cause a load by name either.
  EXPECT_EQ(recording.bank.names, (std::vector<std::string>{"data\\two.paa", "data\\one.paa"}));
}

// The next history slot picks one of the ten history entries: a loaded index
// outside them starts the history again at the first slot.
TEST_F(EntityAIState, ALoadedHistorySlotOutsideTheHistoryStartsAtTheFirst) {
  Ref<AIStateType> shed = TypeOf("Shed", 2);
  Ref<AIStateEntity> entity = Make(shed);
  entity->SetNextSampleIndex(4);
  // Entry i at x = i: the trail's start tells the slot read.
  for (int i = 0; i < EntityAIFull::PositionsHistoryLength; ++i) entity->SetPositionHistory(i, Vector3P(float(i), 0, 0));
  const std::string text = testsupport::ArchiveSaveText(*entity);
  const size_t at = text.find("nextSampleIndex=4;");
  ASSERT_NE(at, std::string::npos) << text;
  // Valid slots are 0 to 9. The cases take one from the middle, the last valid one, the first
  // beyond it, one further out, a negative one and the largest 32-bit value.
  const std::pair<const char *, int> cases[] = {{"4", 4},  {"9", 9},  {"10", 0},
                                                {"12", 0}, {"-1", 0}, {"2147483647", 0}};
  for (auto [stored, expected] : cases) {
    std::string changed = text;
    // The offset found in the original text still fits, because each round starts from a fresh
    // copy of it.
    changed.replace(at, std::string("nextSampleIndex=4;").size(), std::string("nextSampleIndex=") + stored + ";");
    Ref<AIStateEntity> loaded = Make(shed);
    ASSERT_EQ(testsupport::ArchiveLoadText(changed, *loaded), LSOK) << stored;
    EXPECT_EQ(loaded->GetNextSampleIndex(), expected) << stored;
    // Reads through the index instead of only comparing it. A stored 9 gives x = 9, while a stored
    // 12 becomes slot 0 and gives x = 0.
    EXPECT_EQ(loaded->GetTrailPosition(0).X(), float(expected)) << stored;
  }
}

TEST_F(EntityAIState, AFailingWeaponsStateNamesItsStatement) {
  Ref<AIStateType> shed = TypeOf("Shed", 2);
  Ref<AIStateEntity> entity = Make(shed);
  // A magazine list that counts more entries than it holds.
  const std::string text = testsupport::ArchiveSaveText(*entity, 7) + "class Magazines { items=5; };\n";
  Ref<AIStateEntity> loaded = Make(shed);
  testsupport::DebugCapture log;
  // Only the fact of a failure is fixed here, not which error it is; the log line then ties it to
  // the weapons state.
  EXPECT_NE(testsupport::ArchiveLoadText(text, *loaded), LSOK);
  EXPECT_TRUE(log.Has("Error in statement: _weaponsState.Serialize(this, ar)")) << log.Text();
}

} // namespace aistate
