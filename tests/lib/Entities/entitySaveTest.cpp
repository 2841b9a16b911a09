// The saved state of objects and entities: archives made through the
// archive of object state (saved, then loaded in two passes), the keys and
// their defaults, the reduced archive and primary objects, failures, the
// animator's and the vehicle-following frame's keys, and the creation of
// entities named by a saved state.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <map>
#include <string>
#include <vector>

#include "El/ParamArchive/activityTypes.hpp"
#include "El/ParamArchive/paramArchive.hpp"
#include "El/QStream/qstream.hpp"
#include "lib/Entities/attachedOnVehicle.hpp"
#include "lib/Entities/entity.hpp"
#include "lib/Entities/entityAnimator.hpp"
#include "lib/Entities/vehicleCreators.hpp"
#include "lib/Network/networkManager.hpp"
#include "lib/World/glob.hpp"
#include "lib/World/world.hpp"
#include "tests/lib/Entities/entityFixtures.hpp"
#include "tests/lib/archiveText.hpp"
#include "tests/lib/vectorExpect.hpp"
#include "tests/support/debugCapture.hpp"

namespace entitysave {

using entitytest::OpenEntity;
using entitytest::TestType;
using testsupport::DebugCapture;

// A type with the names the save writes.
class NamedType : public TestType {
public:
  // Each hit point added here gives an entity of the type one entry in its hit list, and each
  // phase slot one animation state. With 2 and 2, the entities of the fixture's type have two hits
  // and two states to save.
  NamedType(const char *name, const char *shape, int hitPoints, int phaseSlots) {
    _name = name;
    _shapeName = shape;
    for (int i = 0; i < hitPoints; ++i) AddHitPoint("HitPart");
    SetPhaseSlots(phaseSlots);
  }
};

// An activity that counts its steps and saves the count.
class StepActivity : public EntityActivity {
public:
  // Defined after StepActivityType, because that type's CreateObject needs the whole of this
  // class.
  static const ActivityClassTypeInfo &Type();
  const ActivityClassTypeInfo &GetTypeInfo() const override { return Type(); }
  bool Simulate(Entity *, float, int32_t) override { return true; }
  // Saving writes the type name first, since loading has to pick a registered type by that name
  // before there is an activity to fill. When loading, the name is left alone here and just the
  // count is read.
  LSError Serialize(ParamArchive &ar) override {
    if (ar.IsSaving()) {
      RString name = Type().GetName();
      PAR_CHECK(ar.Serialize("activityType", name, 0));
    }
    // The last argument is the default, so a count of 0 is left out of the archive and a missing
    // key loads as 0.
    PAR_CHECK(ar.Serialize("steps", steps, 1, 0));
    // Notes the pass of each loading call, so that a test can tell that both passes reach an
    // activity held in an entity's list.
    if (ar.IsLoading()) passes.push_back(ar.GetPass());
    return LSOK;
  }
  int32_t steps = 0;
  std::vector<int32_t> passes;
};

class StepActivityType : public ActivityClassTypeInfo {
public:
  StepActivityType() : ActivityClassTypeInfo("SaveTestStep") {}
  // The archive is not read here: the new activity starts with 0 steps and gets its count from
  // Serialize.
  Ref<Activity> CreateObject(ParamArchive &) const override { return new StepActivity(); }
};

const ActivityClassTypeInfo &StepActivity::Type() {
  // Built on first use and kept for the whole run, so that the registry and every activity refer
  // to one and the same type object.
  static const StepActivityType type;
  return type;
}

// An entity whose saved members the test sets and reads.
class SavedEntity : public OpenEntity {
public:
  using OpenEntity::OpenEntity;
  void SetMotion(const Vector3P &speed, const Vector3P &angMomentum) {
    _speed = speed;
    _angMomentum = angMomentum;
  }
  // Fills the three sums that are not expected to travel with the save; a test sets them before
  // loading to see them cleared.
  void SetAccumulators(const Vector3P &v) {
    _acceleration = v;
    _impulseForce = v;
    _impulseTorque = v;
  }
  void SetHierParent(Object *parent) { _hierParent = parent; }
  Object *HierParent() const { return _hierParent.GetLink(); }
  void SetAmbientLink(Object *ambient) { _ambient = ambient; }
  void SetSide(int32_t side) { _targetSide = side; }
  void SetHit(int i, float value) { _hit[i] = value; }
  void SetHitEffect(int i, Entity *effect) { _hitEffects[i] = effect; }
  Entity *HitEffect(int i) const { return _hitEffects[i].GetLink(); }
  void SetPhases(int i, float phase, float wanted) {
    _animationStates[i]._phase = phase;
    _animationStates[i]._phaseWanted = wanted;
  }
  // The list's Ref takes hold of the activity, so the caller passes a fresh object and must not
  // delete it.
  void AddActivity(EntityActivity *activity) { _activities.Add(Ref<EntityActivity>(activity)); }
  EntityActivity *Activity(int i) const { return _activities[i]; }
  Entity *AttachedObject(int i) const { return _attachedObjects[i].GetLink(); }
  const Vector3P &AngMomentum() const { return _angMomentum; }
};

// The world that finds the test's entities by their identity and makes
// entities of saved types.
class SaveWorld : public entitytest::WorldDouble {
public:
  // Links in an archive are stored as identities and come back through this lookup. The test's own
  // objects are tried first, then the base world, so an unknown identity gets the base answer.
  SoftLink<Object> FindObject(const ObjectId &id) override {
    auto found = objects.find(id.Encode());
    if (found != objects.end()) return SoftLink<Object>(found->second);
    return World::FindObject(id);
  }
  // The map keeps a plain pointer under the encoded identity. The caller must hold a Ref for as
  // long as links may be looked up, and a second object with the same identity takes the place of
  // the first.
  void Add(Object *object) { objects[object->GetObjectIdRaw().Encode()] = object; }
  // Notes the request as type and shape joined by a bar, and hands out the same prepared entity
  // whatever was asked for; with none prepared the answer is null.
  Ref<Entity> CreateNonAIVehicle(const char *type, const char *shape) override {
    created.push_back(std::string(type) + "|" + shape);
    return made;
  }
  std::map<int32_t, Object *> objects;
  std::vector<std::string> created;
  Ref<Entity> made;
};

class SaveWorldScope {
public:
  // The previous world is remembered before the global is switched. The destructor puts it back
  // before its members are destroyed, so GWorld does not point at a world that is going away.
  SaveWorldScope() : _previous(GWorld) { GWorld = &world; }
  ~SaveWorldScope() { GWorld = _previous; }
  SaveWorldScope(const SaveWorldScope &) = delete;
  SaveWorldScope &operator=(const SaveWorldScope &) = delete;
  SaveWorld world;

private:
  World *_previous;
};

// A network manager that records the loaded objects it is given.
class LoadedObjectsNetwork : public NetworkManager {
public:
  // SetInstance hands back the manager that was in place, and the destructor sets that one again.
  // Scopes of this kind must therefore end in the reverse order of their start.
  LoadedObjectsNetwork() : _previous(NetworkManager::SetInstance(this)) {}
  ~LoadedObjectsNetwork() override { NetworkManager::SetInstance(_previous); }
  void AddLoadedObject(NetworkObject *object) override { loaded.push_back(object); }
  std::vector<NetworkObject *> loaded;

private:
  NetworkManager *_previous;
};

// Uses one number for both identities. The archive shows the encoded one, which is one higher:
// vehicle 10 is written as oid=11.
CreateObjectId VehicleIds(int32_t vehicleId) { return CreateObjectId{vehicleId, ObjectId::Vehicle(vehicleId)}; }

bool HasKey(const std::string &text, const std::string &key) { return text.find(key) != std::string::npos; }

class EntitySave : public ::testing::Test {
protected:
  // The clock and the frame number are fixed, because a loaded entity's ready frame is derived
  // from the world's frame: with 7 here, the round trip expects 6.
  void SetUp() override {
    Glob().time = 0;
    // Without this entry the list of activities could not be loaded: an activity whose type name
    // is not registered is dropped.
    RegisterActivityType(&StepActivity::Type());
    scope.world.SetFrameNumber(7);
    type = new NamedType("SaveTruck", "\\data\\truck.p3d", 2, 2);
  }
  void TearDown() override {
    // The registry is global and outlives the fixture, so the entry is taken out again. The index
    // is looked up at this point, as it may have shifted since SetUp, and is negative if the type
    // is not there.
    const int index = GActivityTypes.Find(StepActivity::Type().GetName());
    if (index >= 0) GActivityTypes.Delete(index);
  }
  // A registered entity of the test type with a vehicle id.
  Ref<SavedEntity> Make(int32_t vehicleId, EntityType *of = nullptr) {
    // There is no shape object, so the shape name in the archive comes from the type. A test
    // passes its own type when the number of hit points or phase slots matters.
    Ref<SavedEntity> entity = new SavedEntity(nullptr, of ? of : type.GetRef(), VehicleIds(vehicleId));
    scope.world.Add(entity);
    return entity;
  }
  // Declared before the type and so destroyed after it: the world stays in place while the fixture
  // lets go of the type.
  SaveWorldScope scope;
  Ref<NamedType> type;
};

// Gives each saved member a value other than its default, saves, and loads into an entity with
// another identity. The members computed from the saved ones are checked apart at the end.
TEST_F(EntitySave, RoundTripKeepsTheMembersAndRebuildsTheDerivedOnes) {
  // All of these are registered with the world, because the links to them are saved as identities
  // and must be found again while loading.
  Ref<SavedEntity> parent = Make(11), effect = Make(13), rider = Make(14), entity = Make(10);
  Ref<SavedEntity> ambient = Make(12);
  Matrix4P frame;
  frame.SetRotationY(0.5f);
  frame.SetPosition(Vector3P(100, 5, 200));
  entity->SetTransform(frame);
  entity->SetMotion(Vector3P(1, 2, 3), Vector3P(0.5f, -1, 2));
  entity->SetHierParent(parent);
  entity->SetAmbientLink(ambient);
  entity->SetSide(1);
  entity->SetHit(0, 0.25f);
  entity->SetHit(1, 0.75f);
  entity->SetHitEffect(1, effect);
  entity->AttachTo(parent, Vector3P(0, 1, 2), 3);
  Matrix3P trans;
  trans.SetRotationX(0.25f);
  entity->SetAttachedTrans(trans);
  // Puts the rider in the entity's own list of attached objects, so links in both directions are
  // saved: up to the parent and down to the rider.
  rider->AttachTo(entity, VZero, -1);
  entity->SetPhases(0, 0.5f, 1.0f);
  entity->SetPhases(1, 0.0f, 0.25f);
  StepActivity *activity = new StepActivity();
  activity->steps = 9;
  entity->AddActivity(activity);
  const std::string text = testsupport::ArchiveSaveText(*entity);

  // Made with vehicle id 40 and not added to the world, so that the id 10 seen after loading can
  // only have come from the archive.
  Ref<SavedEntity> loaded = new SavedEntity(nullptr, type, VehicleIds(40));
  // Values that a load must clear; without them the checks for zero below would pass on a fresh
  // entity anyway.
  loaded->SetAccumulators(Vector3P(9, 9, 9));
  ASSERT_EQ(testsupport::ArchiveLoadText(text, *loaded), LSOK) << text;

  EXPECT_TRUE(loaded->Transform() == entity->Transform());
  // The entity takes over the saved identity, unlike a plain object, which keeps its own when it
  // is loaded.
  EXPECT_EQ(loaded->GetObjectIdRaw(), ObjectId::Vehicle(10));
  EXPECT_EQ(loaded->GetId(), 10);
  EXPECT_TRUE(loaded->GetSpeed() == Vector3P(1, 2, 3));
  EXPECT_TRUE(loaded->AngMomentum() == Vector3P(0.5f, -1, 2));
  EXPECT_EQ(loaded->HierParent(), parent.GetRef());
  EXPECT_EQ(loaded->GetAmbient(), ambient.GetRef());
  EXPECT_EQ(loaded->GetTargetSide(), 1);
  ASSERT_EQ(loaded->GetHit().Size(), 2);
  EXPECT_EQ(loaded->GetHit()[0], 0.25f);
  EXPECT_EQ(loaded->GetHit()[1], 0.75f);
  // An empty link keeps its place in the list, so the effect of hit point 1 does not slide down to
  // index 0.
  EXPECT_EQ(loaded->HitEffect(0), nullptr);
  EXPECT_EQ(loaded->HitEffect(1), effect.GetRef());
  EXPECT_EQ(loaded->GetAttachedTo(), parent.GetRef());
  EXPECT_TRUE(loaded->AttachedOffset() == Vector3P(0, 1, 2));
  EXPECT_EQ(loaded->AttachedMemPoint(), 3);
  EXPECT_TRUE(loaded->GetAttachedTrans() == trans);
  ASSERT_EQ(loaded->GetAttachedCount(), 1);
  // The rider itself still hangs on the saved entity. The loaded list names it because the list is
  // read as links, not by attaching again.
  EXPECT_EQ(loaded->AttachedObject(0), rider.GetRef());
  ASSERT_EQ(loaded->GetAnimationStates().Size(), 2);
  EXPECT_EQ(loaded->GetAnimationStates()[0]._phase, 0.5f);
  EXPECT_EQ(loaded->GetAnimationStates()[0]._phaseWanted, 1.0f);
  EXPECT_EQ(loaded->GetAnimationStates()[1]._phaseWanted, 0.25f);
  ASSERT_EQ(loaded->GetActivityCount(), 1);
  auto *loadedActivity = dynamic_cast<StepActivity *>(loaded->Activity(0));
  ASSERT_NE(loadedActivity, nullptr);
  EXPECT_EQ(loadedActivity->steps, 9);
  // Loading runs Serialize twice on the same activity, first as pass 1 and then as pass 2, and
  // both times on the object that stays in the list.
  EXPECT_EQ(loadedActivity->passes, (std::vector<int32_t>{1, 2}));

  // Rebuilt from the loaded frame and motion.
  testsupport::ExpectNear(loaded->GetModelSpeed(), loaded->GetInvTransform().Rotate(Vector3P(1, 2, 3)), 1e-5f);
  // The inverse inertia is the identity for this type, so the angular velocity on the next line
  // must equal the loaded angular momentum.
  EXPECT_TRUE(loaded->GetInvAngInertia() == M3Identity);
  EXPECT_TRUE(loaded->GetAngVelocity() == Vector3P(0.5f, -1, 2));
  EXPECT_TRUE(loaded->GetAcceleration() == VZero);
  EXPECT_TRUE(loaded->GetImpulseForce() == VZero);
  EXPECT_TRUE(loaded->GetImpulseTorque() == VZero);
  // One less than the world's frame number 7, so the entity does not count as already asked for
  // readiness in the current frame.
  EXPECT_EQ(loaded->GetReadyFrame(), 6);
  // The loaded entity got an attachment of its own from the archive, so it is detached like the
  // two that were attached by hand, while all of them still exist.
  loaded->Detach();
  entity->Detach();
  rider->Detach();
}

// The time an entity has gathered towards its next step and its next AI
// step travels: a loaded entity steps in the frames it would have.
TEST_F(EntitySave, TheGatheredStepTimesTravel) {
  Ref<SavedEntity> entity = Make(10), loaded = Make(20);
  // Both entities get the same step lengths, 0.1 s and 0.5 s for the AI. The 0.06 s and 0.3 s
  // given next stay below them, so no step uses up the time and all of it is left to save.
  for (SavedEntity *e : {entity.GetRef(), loaded.GetRef()}) e->SetSimulationSteps(0.1f, 0.5f);
  entity->SimulateStep(0.06f, SimulationImportance(0));
  entity->SimulateAIStepHeld(0.3f, SimulationImportance(0), [] { return 0; });
  // Makes sure that there is something to save; had a step been taken, the comparison after
  // loading could pass on zeros.
  ASSERT_EQ(entity->GetSimulationSkipped(), 0.06f);
  const std::string text = testsupport::ArchiveSaveText(*entity);
  ASSERT_EQ(testsupport::ArchiveLoadText(text, *loaded), LSOK) << text;
  // Compared exactly, not within a tolerance: the written text must carry enough digits to give
  // back the same float.
  EXPECT_EQ(loaded->GetSimulationSkipped(), 0.06f) << text;
  EXPECT_EQ(loaded->GetSimulationAISkipped(), 0.3f) << text;
}

// A member equal to its default leaves no key, while the names, the frame, the side and the
// identity are written even for an untouched entity.
TEST_F(EntitySave, DefaultsAreNotWrittenAndTheNamesAre) {
  Ref<SavedEntity> entity = Make(10);
  const std::string text = testsupport::ArchiveSaveText(*entity);
  for (const char *absent : {"speed", "angMomentum", "attachedTrans", "attachedMemPointIndex", "attachedOffset",
                             "hierParent", "ambient", "activities", "canSmoke", "dammage", "NetworkId"})
    EXPECT_FALSE(HasKey(text, absent)) << absent << "\n" << text;
  EXPECT_TRUE(HasKey(text, "type=\"SaveTruck\";")) << text;
  EXPECT_TRUE(HasKey(text, "shape=\"\\data\\truck.p3d\";")) << text;
  // The side is saved without a default, so it is written here, and an archive that lacks it fails
  // to load.
  EXPECT_TRUE(HasKey(text, "targetSide=\"CIV\";")) << text;
  EXPECT_TRUE(HasKey(text, "class Transform")) << text;
  EXPECT_TRUE(HasKey(text, "oid=11;")) << text;

  // Moves just the wanted phase of slot 1 away from 0. The phase itself stays at its default, so
  // one state shows both a written and an omitted key.
  entity->SetPhases(1, 0.0f, 0.5f);
  const std::string wanted = testsupport::ArchiveSaveText(*entity);
  // The saved text has a space before the equals sign of this key, and the search is a plain
  // substring search, so the space must be part of it.
  EXPECT_TRUE(HasKey(wanted, "phaseWanted =0.5;")) << wanted;
  EXPECT_FALSE(HasKey(wanted, "phase=")) << wanted;
}

// Saves one entity in three ways and looks at which groups of keys appear. Each member in question
// is first moved off its default, so that a missing key means the group was left out and not that
// there was nothing to write.
TEST_F(EntitySave, ReducedArchivesAndPrimaryObjectsLeaveGroupsOut) {
  Ref<SavedEntity> entity = Make(10);
  entity->SetMotion(Vector3P(1, 0, 0), Vector3P(0, 1, 0));
  Ref<SavedEntity> parent = Make(11), ambient = Make(12), carrier = Make(13);
  entity->SetHierParent(parent);
  entity->SetAmbientLink(ambient);
  entity->SetHit(0, 0.5f);
  entity->SetPhases(0, 0.5f, 0.5f);
  entity->AttachTo(carrier, Vector3P(1, 1, 1), -1);
  struct Case {
    const char *what;
    // Passed to the archive as its version. The case with the larger number gives the reduced
    // archive, and 1 gives the full one.
    int32_t version;
    bool primary;
    std::vector<const char *> present, absent;
  } cases[] = {
      {"reduced", 0x10001, false,
       {"hit[]", "type=", "shape=", "attachedTo", "attachedOffset", "animationStates", "oid="},
       {"Transform", "speed", "angMomentum", "hierParent", "ambient", "targetSide"}},
      {"primary", 1, true,
       {"hit[]", "targetSide", "attachedTo", "animationStates"},
       {"Transform", "speed", "angMomentum", "hierParent", "ambient"}},
      {"full", 1, false, {"Transform", "speed", "angMomentum", "hierParent", "ambient", "targetSide"}, {}},
  };
  for (const Case &c : cases) {
    // Primary objects leave out the frame, motion and links through their object type, not through
    // the version, so the type is switched for each case on the same entity.
    entity->SetObjectType(c.primary ? Object::Primary : Object::TypeVehicle);
    const std::string text = testsupport::ArchiveSaveText(*entity, c.version);
    for (const char *key : c.present) EXPECT_TRUE(HasKey(text, key)) << c.what << " " << key << "\n" << text;
    for (const char *key : c.absent) EXPECT_FALSE(HasKey(text, key)) << c.what << " " << key << "\n" << text;
  }
  // The loop leaves the type of its last case, so it is set here explicitly and does not depend on
  // the order of the table.
  entity->SetObjectType(Object::TypeVehicle);
  entity->Detach();
}

// The archive holds one hit and one animation state, but the type has three of each. The loaded
// lists take their length from the type, and entries without a saved value are 0.
TEST_F(EntitySave, LoadingFitsTheSaveToTheType) {
  Ref<NamedType> larger = new NamedType("SaveTruck", "", 3, 3);
  Ref<SavedEntity> loaded = new SavedEntity(nullptr, larger, VehicleIds(1));
  // The progress counter runs on from earlier loads, so the position before this load is kept and
  // the difference is compared.
  const int64_t progress = ProgressPosition();
  const std::string text =
      "version=1;class Transform{pos[]={1,2,3};dir[]={0,0,1};up[]={0,1,0};aside[]={1,0,0};};oid=22;"
      "hit[]={0.5};targetSide=\"WEST\";"
      "class activities{items=2;class Item0{activityType=\"Unregistered\";};"
      "class Item1{activityType=\"SaveTestStep\";steps=3;};};"
      "class animationStates{items=1;class Item0{phase=0.5;};};";
  DebugCapture log;
  ASSERT_EQ(testsupport::ArchiveLoadText(text, *loaded), LSOK) << log.Text();
  EXPECT_EQ(ProgressPosition() - progress, 200000);
  // The archive's oid=22 is the encoded identity, and the vehicle id is one less, so 21.
  EXPECT_EQ(loaded->GetId(), 21);
  EXPECT_EQ(loaded->GetObjectIdRaw(), ObjectId(22));
  EXPECT_TRUE(loaded->Position() == Vector3P(1, 2, 3));
  ASSERT_EQ(loaded->GetHit().Size(), 3);
  EXPECT_EQ(loaded->GetHit()[0], 0.5f);
  EXPECT_EQ(loaded->GetHit()[1], 0.0f);
  EXPECT_EQ(loaded->GetHit()[2], 0.0f);
  EXPECT_EQ(loaded->GetHitEffectCount(), 3);
  // Two activities are listed, but the first has a type that is not registered. It is dropped
  // without failing the load, and the second moves up to index 0.
  ASSERT_EQ(loaded->GetActivityCount(), 1);
  EXPECT_EQ(dynamic_cast<StepActivity *>(loaded->Activity(0))->steps, 3);
  // The states follow the type's phase slots; the new ones are 0.
  ASSERT_EQ(loaded->GetAnimationStates().Size(), 3);
  EXPECT_EQ(loaded->GetAnimationStates()[0]._phase, 0.5f);
  EXPECT_EQ(loaded->GetAnimationStates()[2]._phase, 0.0f);
  EXPECT_EQ(loaded->GetAnimationStates()[2]._phaseWanted, 0.0f);
  EXPECT_EQ(loaded->GetTargetSide(), 1);
}

// Each text breaks off at a different member: no frame, a frame without its aside vector, an empty
// speed array and a missing side. The error must come back to the caller, and the log must name
// the statement that failed.
TEST_F(EntitySave, AFailingTransferReportsItsStatementAndStops) {
  struct Case {
    const char *text;
    LSError code;
    const char *statement;
  } cases[] = {
      {"version=1;oid=5;hit[]={0.5};", LSNoEntry, "::Serialize(ar, RSB(Transform), trans, 1)"},
      {"version=1;class Transform{pos[]={1,2,3};dir[]={0,0,1};up[]={0,1,0};};oid=5;", LSNoEntry,
       "Serialize(arSubcls, \"aside\", aside, minVersion)"},
      {"version=1;class Transform{pos[]={1,2,3};dir[]={0,0,1};up[]={0,1,0};aside[]={1,0,0};};oid=5;"
       "hit[]={0.5};speed[]={};",
       LSNoEntry, "::Serialize(ar, RSB(speed), _speed, 1, VZero)"},
      {"version=1;class Transform{pos[]={1,2,3};dir[]={0,0,1};up[]={0,1,0};aside[]={1,0,0};};oid=5;"
       "hit[]={0.5};attachedMemPointIndex=4;",
       LSNoEntry, "ar.SerializeEnum(\"targetSide\", _targetSide, 1)"},
  };
  for (const Case &c : cases) {
    // A new capture for each case, so that a message of an earlier case cannot satisfy this one.
    DebugCapture log;
    Ref<SavedEntity> loaded = new SavedEntity(nullptr, type, VehicleIds(1));
    loaded->SetHit(0, 0.125f);
    EXPECT_EQ(testsupport::ArchiveLoadText(c.text, *loaded), c.code) << c.text;
    // The expected text is the source text of the checked statement as it stands in the
    // serializing code. Rewording that statement, even just its spacing, means changing the table
    // too.
    EXPECT_TRUE(log.Has(std::string("Error in statement: ") + c.statement)) << c.text << "\n" << log.Text();
    // Members after the failing one keep their values.
    EXPECT_EQ(loaded->AttachedMemPoint(), -1) << c.text;
  }
  // The first text has a hit of 0.5, but its frame is missing and the frame is read earlier. The
  // hit set beforehand, 0.125, must therefore survive.
  DebugCapture log;
  Ref<SavedEntity> loaded = new SavedEntity(nullptr, type, VehicleIds(1));
  loaded->SetHit(0, 0.125f);
  EXPECT_EQ(testsupport::ArchiveLoadText(cases[0].text, *loaded), LSNoEntry);
  EXPECT_EQ(loaded->GetHit()[0], 0.125f);
}

TEST_F(EntitySave, HostileLinksAndValuesLoseNothing) {
  // Vehicles 10 and 11 are written as oid 11 and 12, which are the numbers used in the texts
  // below.
  Ref<SavedEntity> a = Make(10), b = Make(11);
  // Each names the other as its parent and as its attachment, and itself.
  const std::string ofA = "version=1;oid=11;class Transform{pos[]={0,0,0};dir[]={0,0,1};up[]={0,1,0};"
                          "aside[]={1,0,0};};targetSide=\"NOSIDE\";class attachedTo{oid=12;};"
                          "class attachedObjects{items=2;class Item0{oid=12;};class Item1{oid=11;};};";
  std::string ofB = ofA;
  // Replaces the first match, which is the identity at the front; the later oid=11 in the list of
  // attached objects stays and now names the other entity.
  ofB.replace(ofB.find("oid=11"), 6, "oid=12");
  // The replaced piece has 17 characters. It turns the parent link round, so that b asks to hang
  // on a.
  ofB.replace(ofB.find("attachedTo{oid=12"), 17, "attachedTo{oid=11");
  DebugCapture log;
  ASSERT_EQ(testsupport::ArchiveLoadText(ofA, *a), LSOK);
  // The order matters: a already hangs on b when b is loaded, so it is b's link that would close
  // the ring, and b ends up detached while a keeps its parent.
  ASSERT_EQ(testsupport::ArchiveLoadText(ofB, *b), LSOK);
  EXPECT_EQ(a->GetAttachedTo(), b.GetRef());
  EXPECT_EQ(b->GetAttachedTo(), nullptr);
  EXPECT_TRUE(log.Has("attached to itself through its parents, detached")) << log.Text();
  // NOSIDE is not the name of a side. The load goes on and the entity becomes civilian.
  EXPECT_EQ(a->GetTargetSide(), Entity::SideCivilian);
  // The text lists two attached objects, b and a itself. The entry that names the owner is
  // dropped, so one is left.
  ASSERT_EQ(a->GetAttachedCount(), 1);
  EXPECT_EQ(a->AttachedObject(0), b.GetRef());
  // Stepping the attachments ends.
  b->SimulateAttached(0.1f);
  a->SimulateAttached(0.1f);

  // Everything up to the side is valid here, so a text that adds a list to it fails because of
  // that list's count.
  const std::string head =
      "version=1;oid=2;class Transform{pos[]={0,0,0};dir[]={0,0,1};up[]={0,1,0};aside[]={1,0,0};};"
      "targetSide=\"WEST\";";
  // Counts that are far too large or negative, and a coordinate of 1e39, which is beyond the
  // largest float of about 3.4e38.
  const std::string counts[] = {
      head + "class hitEffects{items=1000000;};",
      head + "class attachedObjects{items=-1;};",
      head + "class activities{items=2000000000;};",
      "version=1;oid=2;class Transform{pos[]={1e39,0,0};dir[]={0,0,1};up[]={0,1,0};aside[]={1,0,0};};",
  };
  for (const std::string &text : counts) {
    Ref<SavedEntity> loaded = new SavedEntity(nullptr, type, VehicleIds(1));
    // Just the failure is asked for, not a certain code, since the texts fail at different points.
    EXPECT_NE(testsupport::ArchiveLoadText(text, *loaded), LSOK) << text;
    EXPECT_TRUE(loaded->Position() == VZero) << text;
  }
}

// The animator writes the entity's members first and its own link after them, so an archive
// without the entity part fails before the link is read.
TEST_F(EntitySave, AnimatorSavesItsBuildingAfterTheEntity) {
  Ref<SavedEntity> building = Make(30);
  Ref<EntityAnimator> animator = new EntityAnimator(building);
  const std::string text = testsupport::ArchiveSaveText(*animator);
  const size_t active = text.find("class active");
  ASSERT_NE(active, std::string::npos) << text;
  EXPECT_GT(active, text.find("targetSide")) << text;
  // Searches from the link onwards, so that the animator's own identity, written earlier, cannot
  // match. The building is vehicle 30, hence 31.
  EXPECT_TRUE(HasKey(text.substr(active), "oid=31;")) << text;

  // Starts without a building, so the actor found after loading must have come through the world's
  // lookup.
  Ref<EntityAnimator> loaded = new EntityAnimator(nullptr);
  ASSERT_EQ(testsupport::ArchiveLoadText(text, *loaded), LSOK) << text;
  EXPECT_EQ(loaded->GetActor(), building.GetRef());

  DebugCapture log;
  EXPECT_EQ(testsupport::ArchiveLoadText("version=1;", *loaded), LSNoEntry);
  EXPECT_TRUE(log.Has("Error in statement: base::Serialize(ar)")) << log.Text();
}

// A frame that follows a vehicle, saved on its own.
class FollowingFrame : public FrameBase, public SerializeClass {
public:
  // The frame base is complete before the member is built, so the follower can be given this
  // object as the frame it moves.
  FollowingFrame(Object *vehicle, const Vector3P &pos, const Vector3P &dir) : follow(*this, vehicle, pos, dir) {}
  LSError Serialize(ParamArchive &ar) override { return follow.Serialize(ar); }
  AttachedOnVehicle follow;
};

TEST_F(EntitySave, AFrameOnAVehicleFollowsItAfterLoading) {
  Ref<SavedEntity> vehicle = Make(50);
  // A direction of length 2 is given, and the archive is expected to hold the unit vector.
  FollowingFrame frame(vehicle, Vector3P(1, 2, 3), Vector3P(0, 0, 2));
  const std::string text = testsupport::ArchiveSaveText(frame);
  EXPECT_TRUE(HasKey(text, "pos[]={1,2,3};")) << text;
  EXPECT_TRUE(HasKey(text, "dir[]={0,0,1};")) << text;
  EXPECT_TRUE(HasKey(text, "class Entity")) << text;

  Matrix4P moved;
  moved.SetRotationY(1.0f);
  moved.SetPosition(Vector3P(10, 0, 0));
  // The vehicle moves between saving and loading. The loaded frame must therefore be worked out
  // from the vehicle's present place and the saved offset, not from where the frame stood when it
  // was saved.
  vehicle->SetTransform(moved);
  FollowingFrame loaded(nullptr, VZero, Vector3P(1, 0, 0));
  ASSERT_EQ(testsupport::ArchiveLoadText(text, loaded), LSOK);
  EXPECT_EQ(loaded.follow.GetVehicle(), vehicle.GetRef());
  testsupport::ExpectNear(loaded.Position(), moved.FastTransform(Vector3P(1, 2, 3)), 1e-5f);
  testsupport::ExpectNear(loaded.Orientation().Direction(), moved.Rotate(Vector3P(0, 0, 1)), 1e-5f);

  // A zero direction has none to take: the frame keeps its own.
  std::string zero = text;
  const size_t dir = zero.find("dir[]={0,0,1};");
  ASSERT_NE(dir, std::string::npos) << text;
  // Both strings have 14 characters, so the rest of the text stays as it was.
  zero.replace(dir, 14, "dir[]={0,0,0};");
  DebugCapture log;
  FollowingFrame kept(nullptr, VZero, Vector3P(1, 0, 0));
  ASSERT_EQ(testsupport::ArchiveLoadText(zero, kept), LSOK) << zero;
  EXPECT_TRUE(log.Has("zero direction loaded")) << log.Text();
  // The direction given at construction, (1, 0, 0), stays in use relative to the vehicle, so it
  // appears turned by the vehicle's rotation.
  testsupport::ExpectNear(kept.Orientation().Direction(), moved.Rotate(Vector3P(1, 0, 0)), 1e-5f);
}

TEST_F(EntitySave, ArchivesNameTheEntitiesToCreate) {
  scope.world.made = new SavedEntity(nullptr, type, VehicleIds(60));
  // Set to another object type on purpose, so that the check at the end shows that creation from
  // an archive sets it to a vehicle.
  scope.world.made->SetObjectType(Object::Primary);
  struct Case {
    const char *text;
    bool made;
  } cases[] = {{"version=1;type=\"SaveTruck\";shape=\"\\data\\truck.p3d\";", true},
               {"version=1;shape=\"\\data\\truck.p3d\";", false},
               {"version=1;type=\"SaveTruck\";", false}};
  for (const Case &c : cases) {
    // The list belongs to the shared world, so the request of an earlier case must be cleared
    // before the next.
    scope.world.created.clear();
    const std::string text = c.text;
    QIStrStream in(text.data(), static_cast<uint32_t>(text.size()));
    ParamArchiveLoad ar(in);
    Ref<Entity> made = CreateVehicleFromArchive(ar);
    EXPECT_EQ(made.GetRef() != nullptr, c.made) << c.text;
    const std::vector<std::string> expected =
        c.made ? std::vector<std::string>{"SaveTruck|\\data\\truck.p3d"} : std::vector<std::string>{};
    // Without a type name or without a shape name the world is not asked at all, so the list stays
    // empty.
    EXPECT_EQ(scope.world.created, expected) << c.text;
  }
  EXPECT_EQ(scope.world.made->GetObjectType(), Object::TypeVehicle);
}

// ---- the object part ----

TEST(ObjectSave, KeysInOrderWithTheirDefaults) {
  LoadedObjectsNetwork network;
  // A plain object with all its members at their defaults saves nothing but its identity after the
  // version.
  Object plain(nullptr, CreateObjectId{5, ObjectId::Vehicle(5)});
  EXPECT_EQ(testsupport::ArchiveSaveText(plain), "version=1;\r\noid=6;\r\n");

  Ref<SavedEntity> entity = new SavedEntity(nullptr, nullptr, VehicleIds(5));
  entity->SetCanSmoke(false);
  // The phase is kept in steps of 1/255: 0.5 becomes 128, and is written back as 128/255, about
  // 0.50196.
  entity->SetDestroyed(0.5f);
  // Infinite damage is still saved, with a message in the log; the test looks for both the message
  // and the key.
  entity->SetDamageValue(std::numeric_limits<float>::infinity());
  entity->SetNetworkId(NetworkId{3, 44});
  DebugCapture log;
  const std::string text = testsupport::ArchiveSaveText(*entity);
  EXPECT_TRUE(log.Has("Saving infinite damage in ")) << log.Text();
  std::vector<size_t> order;
  for (const char *key : {"oid=6;", "canSmoke=0;", "isDestroyed=1;", "destroyed=0.50196", "dammage=", "destroyPhase=128;",
                          "class NetworkId"}) {
    order.push_back(text.find(key));
    EXPECT_NE(order.back(), std::string::npos) << key << "\n" << text;
  }
  // Strictly rising positions show that the keys are written in the order of the list above.
  for (size_t i = 1; i < order.size(); ++i) EXPECT_LT(order[i - 1], order[i]) << text;

  Ref<SavedEntity> loaded = new SavedEntity(nullptr, nullptr, VehicleIds(9));
  ASSERT_EQ(testsupport::ArchiveLoadText(text, *loaded), LSOK) << text;
  EXPECT_FALSE(loaded->GetCanSmoke());
  EXPECT_TRUE(loaded->GetIsDestroyed());
  EXPECT_EQ(loaded->GetDestroyPhase(), 128);
  EXPECT_EQ(loaded->GetNetworkId(), (NetworkId{3, 44}));
  // Loading makes two passes, but the network manager must be told of the object once, so the list
  // has exactly one entry.
  EXPECT_EQ(network.loaded, std::vector<NetworkObject *>{loaded.GetRef()});
}

TEST(ObjectSave, LoadingDoesNotReadTheIdAndPosesStaticObjects) {
  struct Case {
    ObjectId id;
    const char *text;
    int phase;
    bool destroyed;
  } cases[] = {
      // A static object goes through SetDestroyed and SetDestroyPhase.
      {ObjectId::Static(1, 2, 3), "version=1;oid=77;destroyed=1;destroyPhase=255;", 255, true},
      {ObjectId::Static(1, 2, 3), "version=1;destroyPhase=1000;", 255, false},
      {ObjectId::Vehicle(4), "version=1;oid=77;destroyed=0.2;destroyPhase=51;", 51, true},
      {ObjectId::Vehicle(4), "version=1;destroyed=0.2;destroyPhase=7;", 7, true},
      {ObjectId::Vehicle(4), "version=1;destroyed=-3;", 0, false},
  };
  // Where both keys are present the phase decides: 0.2 alone would give 51, but a destroyPhase of
  // 7 wins. Values out of range are clamped, 1000 to 255 and -3 to 0.
  for (const Case &c : cases) {
    Object object(nullptr, CreateObjectId{4, c.id});
    ASSERT_EQ(testsupport::ArchiveLoadText(c.text, object), LSOK) << c.text;
    // The text may name oid=77, but an object on its own keeps the identity it was made with.
    EXPECT_EQ(object.GetObjectIdRaw(), c.id) << c.text;
    EXPECT_EQ(object.GetDestroyPhase(), c.phase) << c.text;
    EXPECT_EQ(object.GetIsDestroyed(), c.destroyed) << c.text;
  }
}

} // namespace entitysave
