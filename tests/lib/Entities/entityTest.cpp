// Entities: construction and its defaults, the slot defaults, deletion and
// the move-out protocol through a world list, the hierarchy transforms of a
// moved-out entity, and attachment.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>

#include "Es/Types/gameTime.hpp"
#include "lib/Entities/entity.hpp"
#include "lib/World/glob.hpp"
#include "tests/lib/Entities/entityFixtures.hpp"
#include "tests/lib/Objects/modelCacheScope.hpp"
#include "lib/Entities/entityAnimator.hpp"
#include "tests/lib/vectorExpect.hpp"

namespace entitytest {

using testsupport::ExpectNear;

// A model with only the figures the entity reads.
Ref<LODShapeWithShadow> EntityBareModel(const char *name) {
  // The model gets no levels, so a test that needs geometry adds its own shapes. The name matters
  // because the report about a missing type quotes it, as in "No type, shape lonely".
  Ref<LODShapeWithShadow> model = new LODShapeWithShadow();
  model->SetName(name);
  return model;
}

// An ambient controller that records the entities it loses.
class AmbientRecorder : public Object, public AmbientController {
public:
  // Being an Object as well as a controller lets a test hold the recorder in a Ref and hand the
  // same pointer to SetAmbient. The entities in lost are plain pointers that keep nothing alive,
  // so they can be compared only while the test still owns the entity.
  AmbientRecorder() : Object(nullptr, CreateObjectId{}) {}
  void OnEntityDeleted(Entity *entity) override { lost.push_back(entity); }
  std::vector<Entity *> lost;
};

// Builds the exact text a failed assertion writes, so a test can count it. AssertLine("lib/world",
// 412, "myIndex >= 0") gives "error: lib/world(412) : Assertion failed 'myIndex >= 0'". File, line
// and expression are all part of the match, so changing any of them in the reporting code means
// changing the tests here too.
std::string AssertLine(const char *file, int line, const char *expression) {
  std::string text = "error: ";
  text += file;
  text += "(";
  text += std::to_string(line);
  text += ") : Assertion failed '";
  text += expression;
  text += "'";
  return text;
}

TEST(EntityConstruction, ANewEntityHasTheDefaultsAndOneEntryPerTypeItem) {
  modelcache::ModelCacheScope modelCache;
  // The clock must be set before the entity is constructed, because the constructor derives the
  // end of the damage grace from it: 5000 plus a grace of 2000 gives the 7000 expected below.
  Glob().time = 5000;
  Ref<TestType> type = new TestType();
  // Three hit points, two textures and four phase slots are different counts on purpose: an array
  // sized from the wrong list of the type shows up as a wrong size.
  type->AddHitPoint("HitBody");
  type->AddHitPoint("HitEngine");
  type->AddHitPoint("HitFuel");
  type->AddAnimatedTexture();
  type->AddAnimatedTexture();
  type->SetPhaseSlots(4);
  CountingSource *source = new CountingSource();
  type->AddSource(source);
  Ref<LODShapeWithShadow> model = EntityBareModel("crate");
  Matrix3P inertia = M3Identity;
  // Halving the identity makes the model's inverse inertia differ from the fallback an entity
  // without a model gets, so the two cases can be told apart.
  inertia *= 0.5f;
  model->_invInertia = inertia;
  Ref<OpenEntity> entity = new OpenEntity(model, type);

  EXPECT_FLOAT_EQ(entity->GetSimulationPrecision(), 1.0f / 15.0f);
  EXPECT_FLOAT_EQ(entity->GetSimulationAIPrecision(), 0.2f);
  EXPECT_EQ(entity->GetPrec(), 4);
  EXPECT_EQ(entity->GetReadyFrame(), -1);
  EXPECT_EQ(entity->GetTargetSide(), 3);
  EXPECT_TRUE(entity->GetLandContact());
  EXPECT_FALSE(entity->GetObjectContact());
  EXPECT_TRUE(entity->IsLocal());
  EXPECT_TRUE(entity->IsMovedIn());
  EXPECT_FALSE(entity->IsMarkedForDelete());
  EXPECT_EQ(entity->GetList(), nullptr);
  EXPECT_EQ(entity->GetObjectType(), Object::TypeVehicle);
  EXPECT_FALSE(entity->GetStatic());
  EXPECT_EQ(entity->GetDisableDamageUntil(), 7000);
  EXPECT_EQ(entity->GetType(), type.GetRef());

  // The size is asserted fatally before the loop, since a loop over an empty array would pass
  // without checking anything.
  ASSERT_EQ(entity->GetHit().Size(), 3);
  for (float hit : entity->GetHit()) EXPECT_EQ(hit, 0.0f);
  EXPECT_EQ(entity->GetHitEffectCount(), 3);
  ASSERT_EQ(entity->GetTextureAnimationPhases().Size(), 2);
  for (float phase : entity->GetTextureAnimationPhases()) EXPECT_EQ(phase, 0.0f);
  ASSERT_EQ(entity->GetAnimationStates().Size(), 4);
  for (const EntityAnimationState &state : entity->GetAnimationStates()) {
    EXPECT_EQ(state._phase, 0.0f);
    EXPECT_EQ(state._phaseWanted, 0.0f);
  }
  // The source must have been initialised once, with the entity under construction as its
  // argument. This is checked before a second entity is made from the same type, which could add a
  // call of its own.
  ASSERT_EQ(source->inits.size(), 1u);
  EXPECT_EQ(source->inits[0], entity.GetRef());
  ExpectNear(entity->GetInvAngInertia().Direction(), Vector3P(0, 0, 0.5f), 0);
  ExpectNear(entity->GetInvAngInertia().DirectionAside(), Vector3P(0.5f, 0, 0), 0);

  // Without a model the inverse inertia is the identity.
  Ref<OpenEntity> bare = new OpenEntity(nullptr, type);
  ExpectNear(bare->GetInvAngInertia().DirectionUp(), Vector3P(0, 1, 0), 0);
  // Glob() is shared by the whole test program, so the clock goes back to 0 for the tests that
  // follow.
  Glob().time = 0;
}

// A null type is reported but is not fatal: construction finishes, and the per-type arrays are
// empty rather than absent. The checks after that guard the places where an entity would otherwise
// read through the null type.
TEST(EntityConstruction, WithoutATypeItReportsAndActsAsATypeWithNothing) {
  modelcache::ModelCacheScope modelCache;
  EntityLines lines;
  Ref<LODShapeWithShadow> model = EntityBareModel("lonely");
  Ref<OpenEntity> entity = new OpenEntity(model, nullptr);
  EXPECT_EQ(lines.Count("log: No type, shape lonely"), 1);
  EXPECT_EQ(lines.Count("error: No type"), 1);
  EXPECT_EQ(entity->GetHit().Size(), 0);
  EXPECT_EQ(entity->GetHitEffectCount(), 0);
  EXPECT_EQ(entity->GetTextureAnimationPhases().Size(), 0);
  EXPECT_EQ(entity->GetAnimationStates().Size(), 0);
  // Every query that reads the type answers as for a type without data.
  EXPECT_EQ(entity->GetDestroyAnimation(), nullptr);
  EXPECT_FALSE(entity->TypeNeedsSimulationFirst());
  entity->RecalculateAnimatedBounds();
  EXPECT_EQ(entity->GetAnimatedBoundRadius(), 0.0f);
  Vector3P box[2];
  entity->GetBoundingBox(box);
  EXPECT_EQ(entity->GetRadius(), 0.0f);
  // Nothing is compared afterwards; the point is that moving an entity with neither type nor
  // geometry returns normally.
  entity->Move(Matrix4P(MIdentity));

  // Without a model only the error line is written.
  lines.lines.clear();
  // With no model there is no shape name to log, so the log line must be missing while the error
  // line still appears.
  Ref<OpenEntity> empty = new OpenEntity(nullptr, nullptr);
  EXPECT_FALSE(lines.Has("No type, shape"));
  EXPECT_EQ(lines.Count("error: No type"), 1);
}

TEST(EntityConstruction, TheDamageGraceOfALateClockSaturatesAtNever) {
  EntityLines lines;
  // The clock stands 500 ms before NeverMs, so adding the 2000 ms grace would pass it by 1500. The
  // sum has to stop at NeverMs instead of running past it or wrapping to an early time.
  Glob().time = Time::NeverMs - 500;
  Ref<OpenEntity> entity = new OpenEntity(nullptr, nullptr);
  EXPECT_EQ(entity->GetDisableDamageUntil(), Time::NeverMs);
  Glob().time = 0;
}

TEST(EntityConstruction, BoneMatricesNeedASkeleton) {
  modelcache::ModelCacheScope modelCache;
  EntityLines lines;
  Ref<TestType> type = new TestType();
  Ref<LODShapeWithShadow> model = EntityBareModel("boneless");
  Ref<OpenEntity> entity = new OpenEntity(model, type);
  SkinMatrices matrices;
  // Both calls must return false and report once each, which makes the count of 2 below. A caller
  // can therefore tell from the result that the matrices were not prepared.
  EXPECT_FALSE(entity->PrepareBoneMatrices(matrices, model, 0));
  EXPECT_FALSE(entity->PrepareBoneMatricesSecondary(matrices, model, 0));
  EXPECT_EQ(lines.Count("report: No skeleton for this shape"), 2);
}

TEST(EntitySlots, DefaultsOfTheAddedAndInheritedSlots) {
  EntityLines lines;
  Ref<TestType> type = new TestType();
  Ref<OpenEntity> entity = new OpenEntity(nullptr, type);
  // The queries go through a const reference, so this also fails to compile if one of them stops
  // being const. Calls that change the entity use the Ref instead.
  const Entity &e = *entity;
  // Filled with 9 so that the zeros expected later prove the call wrote all five values, not that
  // they were zero to begin with.
  float effects[5] = {9, 9, 9, 9, 9};
  e.GetFeedbackEffects(effects);
  // ClutterBendingSphere must return 0 and leave this argument alone, hence a value that is easy
  // to recognise. ClutterFlattening is the opposite case: it must overwrite the 5s in a and b with
  // 0.
  Vector3P centre(7, 7, 7);
  float a = 5, b = 5;
  bool changed = false;
  struct Case {
    const char *slot;
    // Each check is a lambda that captures by reference and runs only in the loop at the end, so
    // the locals above must outlive the table.
    std::function<bool()> holds;
  } cases[] = {
      {"GetControlSchemeName", [&] { return e.GetControlSchemeName() == RString("Characters"); }},
      {"GetFeedbackEffects",
       [&] {
         return effects[0] == 0 && effects[1] == 0 && effects[2] == 0.3f && effects[3] == 0.3f && effects[4] == 0;
       }},
      {"GetMaxUpdatePrecision", [&] { return e.GetMaxUpdatePrecision() == 3; }},
      {"GetMinUpdatePrecision", [&] { return e.GetMinUpdatePrecision() == 0; }},
      {"CanFloat", [&] { return !e.CanFloat(); }},
      {"AffectsArea", [&] { return !e.AffectsArea(Vector3P(1, 2, 3), 100); }},
      {"AdjustAirFlow", [&] { return e.AdjustAirFlow(Vector3P(1, 2, 3), Vector3P(4, -5, 6)) == Vector3P(4, -5, 6); }},
      {"ClutterBendingSphere",
       [&] { return e.ClutterBendingSphere(Vector3P(1, 2, 3), 4, centre) == 0 && centre == Vector3P(7, 7, 7); }},
      {"ClutterFlattening",
       [&] { return e.ClutterFlattening(a, b, Vector3P(1, 2, 3), 4) == 0 && a == 0 && b == 0; }},
      {"slot 20", [&] { return e.EntitySlot20() == 0.1f; }},
      {"slot 22", [&] { return e.EntitySlot22(); }},
      {"slot 25", [&] { return e.EntitySlot25() == 0.0f; }},
      {"impulse coefficient", [&] { return e.GetImpulseCoefficient() == 0.9f; }},
      {"GetNetworkPositionOffset", [&] { return e.GetNetworkPositionOffset() == VZero; }},
      {"GetExplosion", [&] { return e.GetExplosion() == nullptr; }},
      {"attached vehicle", [&] {
         // The entity is attached even to itself, the simplest non-null argument; the base slots
         // must still leave the attached vehicle null.
         entity->AttachToVehicle(entity.GetRef());
         entity->DetachFromVehicle();
         return e.GetAttachedVehicle() == nullptr;
       }},
      {"HandleDamage", [&] { return entity->HandleDamage(1, 0.75f, nullptr, RString("shell"), changed) == 0.75f; }},
      {"GetSpeed", [&] { return e.GetSpeed() == VZero; }},
      {"GetClassSize", [&] { return e.GetClassSize() == sizeof(Entity); }},
  };
  // The slot name is streamed into the failure text, because c.holds() alone would not tell which
  // row failed.
  for (const Case &c : cases) EXPECT_TRUE(c.holds()) << c.slot;
  // Defaults must also be silent: a slot that reported something while returning the right value
  // fails here.
  EXPECT_TRUE(lines.lines.empty());
}

TEST(EntitySlots, SettersStoreWhatTheObjectRefuses) {
  EntityLines lines;
  Ref<TestType> type = new TestType();
  Ref<OpenEntity> entity = new OpenEntity(nullptr, type);
  // This value is refused by a plain object, as the end of the test shows, so reading false back
  // proves that the entity keeps the flag itself.
  entity->SetLocal(false);
  EXPECT_FALSE(entity->IsLocal());
  entity->SetNetworkId(NetworkId{3, 41});
  EXPECT_EQ(entity->GetNetworkId(), (NetworkId{3, 41}));
  Matrix3P orientation;
  orientation.SetRotationY(0.5f);
  entity->SetAnimatedOrientation(orientation);
  ExpectNear(entity->GetAnimatedOrientation().DirectionAside(), orientation.DirectionAside(), 0);
  ExpectNear(entity->GetAnimatedOrientation().DirectionUp(), orientation.DirectionUp(), 0);
  ExpectNear(entity->GetAnimatedOrientation().Direction(), orientation.Direction(), 0);
  // Four different values expose swapped channels, and all are exact binary fractions, so
  // comparing with EXPECT_EQ needs no tolerance.
  entity->SetConstantColor(Color(0.25f, 0.5f, 0.75f, 0.125f));
  EXPECT_EQ(entity->GetConstantColor(), Color(0.25f, 0.5f, 0.75f, 0.125f));
  // The name is not read back; this call is covered just by the check below that none of the
  // setters wrote a line.
  entity->SetVarName(RString("truck1"));
  Ref<AmbientRecorder> ambient = new AmbientRecorder();
  entity->SetAmbient(ambient, Vector3P(1, 2, 3));
  EXPECT_EQ(entity->GetAmbient(), ambient.GetRef());
  EXPECT_TRUE(lines.lines.empty()) << lines.lines[0];

  // A plain object reports instead.
  Ref<Object> plain = new Object(nullptr, CreateObjectId{});
  plain->SetLocal(false);
  EXPECT_TRUE(lines.Has("Object is always local"));
}

TEST(EntitySlots, KindTestAcceptsTheTokensOfItsClassAndBases) {
  Ref<TestType> type = new TestType();
  Ref<OpenEntity> entity = new OpenEntity(nullptr, type);
  // A token that belongs to no class of the entity. Together with the animator's token it makes
  // sure the test can answer false and does not accept every token.
  const ObjectClassToken other{"Other"};
  struct Case {
    const ObjectClassToken &token;
    bool kind;
  } cases[] = {
      {Object::Token, true},         {ObjectTypedClassToken, true}, {EntityClassToken, true},
      {NetworkObject::Token, true},  {EntityAnimatorClassToken, false}, {other, false},
  };
  for (const Case &c : cases) EXPECT_EQ(entity->IsKindOf(c.token), c.kind) << c.token.name;
}

TEST(EntitySlots, HierarchyParentReadsItsLinkLocked) {
  EntityLines lines;
  Ref<TestType> type = new TestType();
  Ref<OpenEntity> entity = new OpenEntity(nullptr, type);
  // A new entity's parent link starts out locked, which is why these two reads write nothing even
  // though no parent is set.
  EXPECT_FALSE(entity->HasHierParent());
  EXPECT_EQ(entity->GetHierParent(), nullptr);
  EXPECT_TRUE(lines.lines.empty());
  entity->UnlockHierParent();
  // Reading the link unlocked still answers correctly but reports the failed lock assertion once.
  // Code that reads the parent has to do so while the lock is held.
  EXPECT_FALSE(entity->HasHierParent());
  EXPECT_EQ(lines.Count(AssertLine("Es/Types/softLinks", 196, "_locked>0")), 1);
  // Gives back the lock taken away above, so the entity ends the test in the state it was built
  // in.
  entity->LockHierParent();
}

TEST(EntitySlots, InverseTransformIsCachedUntilTheFrameChanges) {
  Ref<TestType> type = new TestType();
  Ref<OpenEntity> entity = new OpenEntity(nullptr, type);
  entity->SetPosition(Vector3P(10, 0, 0));
  EXPECT_TRUE(entity->InvTransformDirty());
  Matrix4P inverse;
  // The first read after a change computes the inverse, stores it and clears the stale flag. For a
  // pure shift to (10, 0, 0) the result is a shift to (-10, 0, 0).
  entity->GetInvTransform(inverse);
  EXPECT_FALSE(entity->InvTransformDirty());
  ExpectNear(inverse.Position(), Vector3P(-10, 0, 0), 1e-6f);
  // A frame written behind the cache's back is not seen: the cache answers.
  Matrix4P moved = MIdentity;
  moved.SetPosition(Vector3P(0, 5, 0));
  // Changes the frame without marking the cache stale. The next read therefore still returns the
  // inverse of the old position, which shows that a write bypassing the setters must refresh the
  // cache itself.
  entity->WriteFrameSilently(moved);
  entity->GetInvTransform(inverse);
  ExpectNear(inverse.Position(), Vector3P(-10, 0, 0), 1e-6f);
  // UpdateInvTransform writes the cache and leaves the flag alone.
  entity->UpdateInvTransform();
  EXPECT_FALSE(entity->InvTransformDirty());
  entity->GetInvTransform(inverse);
  ExpectNear(inverse.Position(), Vector3P(0, -5, 0), 1e-6f);
  // Each setter marks the cache stale.
  const std::function<void(OpenEntity &)> setters[] = {
      [](OpenEntity &e) { e.SetTransform(Matrix4P(MIdentity)); },
      [](OpenEntity &e) { e.SetTransformGeneral(Matrix4P(MIdentity)); },
      [](OpenEntity &e) { e.SetTransformCheckOrthogonal(Matrix4P(MIdentity)); },
      [](OpenEntity &e) { e.SetOrient(Vector3P(0, 0, 1), Vector3P(0, 1, 0)); },
      [](OpenEntity &e) { e.SetOrientation(M3Identity); },
      [](OpenEntity &e) { e.SetOrientationGeneral(M3Identity); },
      [](OpenEntity &e) { e.SetScale(2); },
  };
  for (const auto &set : setters) {
    // Reading the inverse clears the stale flag before every setter. Without this the flag left by
    // the previous setter would satisfy the check for the next one.
    entity->GetInvTransform(inverse);
    set(*entity);
    EXPECT_TRUE(entity->InvTransformDirty());
  }
}

// ---- deletion and moving out ----

class EntityListProtocol : public ::testing::Test {
protected:
  // Returns an entity that the world's vehicle list and the caller both own, so a test can still
  // inspect it after the list has let it go.
  Ref<OpenEntity> Listed() {
    Ref<OpenEntity> entity = new OpenEntity(nullptr, type);
    scope.world.Vehicles().Add(entity);
    return entity;
  }
  // Members are built in this order and destroyed in reverse, so the line capture is already in
  // place when the world is set up and still there when it is torn down.
  EntityLines lines;
  WorldScope scope;
  Ref<TestType> type = new TestType();
};

TEST_F(EntityListProtocol, SetDeleteRunsOnDeleteOnceAndQueuesOnce) {
  Ref<OpenEntity> entity = Listed();
  Ref<AmbientRecorder> ambient = new AmbientRecorder();
  entity->SetAmbient(ambient, VZero);
  entity->SetDelete();
  // The second call must do nothing at all: no second OnDelete, no second notice to the ambient
  // controller, no second queue entry and no assertion about being queued twice.
  entity->SetDelete();
  EXPECT_EQ(entity->deletes, 1);
  ASSERT_EQ(ambient->lost.size(), 1u);
  EXPECT_EQ(ambient->lost[0], entity.GetRef());
  EXPECT_TRUE(entity->IsDeleted());
  EXPECT_EQ(scope.world.Vehicles().QueuedCount(), 1);
  EXPECT_TRUE(lines.lines.empty());
  // Between frames the world lets it go.
  scope.world.ProcessMoveOutOrDeleteDistributed(scope.world.Vehicles());
  EXPECT_EQ(scope.world.Vehicles().Size(), 0);
  EXPECT_EQ(entity->GetList(), nullptr);
}

TEST_F(EntityListProtocol, MarkingAMovingOutEntityReportsItQueuedTwice) {
  Ref<OpenEntity> entity = Listed();
  Ref<OpenEntity> vehicle = Listed();
  entity->MoveOut(vehicle);
  // The pending move out already holds the queue entry, so marking for deletion trips the
  // duplicate assertion. The entry is not added again, and the count stays 1.
  entity->MarkForDelete();
  EXPECT_EQ(lines.Count(AssertLine("lib/world", 413, "_toMoveOutOrDelete.FindKey(myIndex) < 0")), 1);
  EXPECT_EQ(scope.world.Vehicles().QueuedCount(), 1);
}

TEST_F(EntityListProtocol, AnEntityItsListDoesNotHoldReportsTheIndex) {
  Ref<OpenEntity> entity = new OpenEntity(nullptr, type);
  // Points the entity at a list without adding it there. The lookup of its index then fails, which
  // must be reported and must leave the queue empty.
  entity->ForceList(&scope.world.Vehicles().VisibleNear());
  entity->SetDelete();
  EXPECT_EQ(lines.Count(AssertLine("lib/world", 412, "myIndex >= 0")), 1);
  EXPECT_EQ(scope.world.Vehicles().QueuedCount(), 0);
  // Clears the forced pointer so that the entity does not end its life claiming membership of a
  // list it was never in.
  entity->ForceList(nullptr);
}

TEST_F(EntityListProtocol, MoveOutStepsThroughTheStatesAndBackIn) {
  Ref<OpenEntity> vehicle = Listed();
  Ref<OpenEntity> crew = Listed();
  // Moving out has two phases. This call sets MOMovingOut and queues the entity; leaving the list
  // and entering OutVehicles wait for the processing step, so a list being walked in between does
  // not change.
  crew->MoveOut(vehicle);
  EXPECT_EQ(crew->GetMoveOutState(), MOMovingOut);
  EXPECT_FALSE(crew->IsMovedIn());
  EXPECT_TRUE(scope.world.Vehicles().IsQueued(crew));
  scope.world.ProcessMoveOutOrDeleteDistributed(scope.world.Vehicles());
  EXPECT_EQ(crew->GetMoveOutState(), MOMovedOut);
  EXPECT_EQ(crew->GetList(), nullptr);
  ASSERT_EQ(scope.world.OutVehicles().Size(), 1);
  EXPECT_EQ(scope.world.OutVehicles()[0].GetRef(), crew.GetRef());
  EXPECT_EQ(crew->GetHierParent(), vehicle.GetRef());
  crew->MoveIn();
  EXPECT_TRUE(crew->IsMovedIn());
  EXPECT_EQ(lines.Count("log: Moving " + std::string(crew->GetDebugName().Data()) + " from landscape"), 1);
  // The complete trip out and back writes exactly one line, so an assertion in any of its steps
  // would be noticed here.
  EXPECT_EQ(lines.lines.size(), 1u);
  lines.lines.clear();

  // A cancelled move out keeps the entity in its list.
  Ref<OpenEntity> passenger = Listed();
  passenger->MoveOut(vehicle);
  // Cancelling is valid only between MoveOut and the processing step. The processing that follows
  // must then pass the entity by, leaving both its list pointer and its place in the list intact.
  passenger->CancelMoveOut();
  EXPECT_EQ(passenger->GetMoveOutState(), MOIn);
  scope.world.ProcessMoveOutOrDeleteDistributed(scope.world.Vehicles());
  EXPECT_EQ(passenger->GetList(), &scope.world.Vehicles().VisibleNear());
  EXPECT_GE(scope.world.Vehicles().Find(passenger), 0);
  EXPECT_TRUE(lines.lines.empty());
}

TEST_F(EntityListProtocol, BrokenStepsReportAndGoOn) {
  Ref<OpenEntity> vehicle = Listed();
  Ref<OpenEntity> crew = Listed();
  crew->OnMovedOut(); // still listed
  EXPECT_EQ(lines.Count(AssertLine("Lib/simul", 1141, "GetList() == 0")), 1);
  // The failed assertion does not stop the step: the state still changes, although the entity is
  // in its list all along.
  EXPECT_EQ(crew->GetMoveOutState(), MOMovedOut);
  crew->MoveIn();
  // MoveIn has just brought the state back to MOIn, so there is no pending move to cancel and the
  // assertion on MOMovingOut fails.
  crew->CancelMoveOut();
  EXPECT_EQ(lines.Count(AssertLine("Lib/simul", 1162, "_moveOutState==MOMovingOut")), 1);
  crew->MoveIn();
  // A count of exactly 1 covers both calls of MoveIn: the first started from MOMovedOut and had to
  // be silent, the second did not and had to report.
  EXPECT_EQ(lines.Count(AssertLine("Lib/simul", 1170, "_moveOutState == MOMovedOut")), 1);
}

TEST_F(EntityListProtocol, MoveOutOfAnEntityInNoListChangesNothing) {
  Ref<OpenEntity> vehicle = Listed();
  Ref<OpenEntity> loose = new OpenEntity(nullptr, type);
  // MoveOut needs a list to queue in. Without one it must give up before touching the state or the
  // parent link, or the entity would be left half moved.
  loose->MoveOut(vehicle);
  EXPECT_EQ(lines.Count(AssertLine("lib/world", 412, "myIndex >= 0")), 1);
  EXPECT_EQ(loose->GetMoveOutState(), MOIn);
  EXPECT_FALSE(loose->HasHierParent());
  // The operation for such entities.
  lines.lines.clear();
  // Goes straight to MOMovedOut and links the parent, with no queue and no processing step in
  // between.
  loose->MoveOutDirect(vehicle);
  EXPECT_EQ(loose->GetMoveOutState(), MOMovedOut);
  EXPECT_EQ(loose->GetHierParent(), vehicle.GetRef());
  EXPECT_TRUE(lines.lines.empty());
}

TEST_F(EntityListProtocol, AMovedOutEntityLivesInsideItsParent) {
  Ref<OpenEntity> vehicle = Listed();
  Matrix4P parentFrame;
  parentFrame.SetRotationY(0.5f);
  parentFrame.SetPosition(Vector3P(100, 2, 50));
  vehicle->SetTransform(parentFrame);
  vehicle->SetOwnSpeed(Vector3P(3, 0, 4));
  Ref<OpenEntity> crew = new OpenEntity(nullptr, type);
  // Once the entity is moved out, its own frame counts as relative to the parent, so this is a
  // seat position inside the vehicle and not a place in the world.
  Matrix4P seat = MIdentity;
  seat.SetPosition(Vector3P(1, 1, -2));
  crew->SetTransform(seat);
  crew->MoveOutDirect(vehicle);
  const Matrix4P expected = parentFrame * seat;
  const Matrix4P world = crew->GetTransform();
  ExpectNear(world.Position(), expected.Position(), 1e-4f);
  ExpectNear(world.Direction(), expected.Direction(), 1e-6f);
  // The world position is the parent's own position, without the seat offset, unlike the position
  // in the combined transform checked above. The speed likewise comes from the parent.
  ExpectNear(crew->GetWorldPosition(), Vector3P(100, 2, 50), 0);
  ExpectNear(crew->GetSpeedVector(), Vector3P(3, 0, 4), 0);
  // The inverse must undo the combined transform: the seat's world position maps back to the
  // origin of the crew's own space.
  ExpectNear(crew->GetInvTransform().FastTransform(expected.Position()), VZero, 1e-4f);

  // The parent is gone: identity transform and zero position, reported.
  vehicle->SetDelete();
  scope.world.ProcessMoveOutOrDeleteDistributed(scope.world.Vehicles());
  // The world gave up its reference in the processing step, so dropping this one destroys the
  // vehicle. The crew's link does not keep its parent alive and reads as null from here on.
  vehicle.Free();
  EXPECT_EQ(crew->GetTransform().Position(), VZero);
  EXPECT_EQ(crew->GetTransform().Direction(), Vector3P(0, 0, 1));
  EXPECT_EQ(crew->GetWorldPosition(), VZero);
  std::string missing = "report: ";
  missing += crew->GetDebugName().Data();
  missing += ": no _hierParent";
  EXPECT_GE(lines.Count(missing), 2);
}

// ---- attachment ----

TEST(EntityAttachment, AttachingRefusesCyclesAndPlainObjects) {
  EntityLines lines;
  Ref<TestType> type = new TestType();
  Ref<OpenEntity> a = new OpenEntity(nullptr, type), b = new OpenEntity(nullptr, type);
  a->AttachTo(b, Vector3P(1, 2, 3), 4);
  EXPECT_EQ(a->GetAttachedTo(), b.GetRef());
  EXPECT_EQ(b->GetAttachedCount(), 1);
  EXPECT_EQ(a->AttachedOffset(), Vector3P(1, 2, 3));
  EXPECT_EQ(a->AttachedMemPoint(), 4);
  // b is already the parent of a, so this would close a loop. The request is refused, and neither
  // side gains a link from it.
  b->AttachTo(a, VZero, -1);
  EXPECT_FALSE(b->IsAttached());
  EXPECT_EQ(a->GetAttachedCount(), 0);

  // A plain object is refused, and an attached entity is detached first.
  Ref<Object> plain = new Object(nullptr, CreateObjectId{});
  // The old link is released before the new parent is examined. The refusal therefore leaves a
  // attached to nothing, and b's count drops to 0.
  a->AttachTo(plain, VZero, -1);
  std::string expected = "report: Object ";
  expected += a->GetDebugName().Data();
  expected += ": Cannot attach to ";
  expected += plain->GetDebugName().Data();
  expected += " - entity needed";
  EXPECT_EQ(lines.Count(expected), 1);
  EXPECT_FALSE(a->IsAttached());
  EXPECT_EQ(b->GetAttachedCount(), 0);

  // Detaching from a parent that lost the entity from its list.
  a->AttachTo(b, VZero, -1);
  // Removes the entry on the parent's side alone, so a still believes it is attached. Detach then
  // finds no entry, reports it, and must clear a's own link all the same.
  b->RemoveAttachment(a);
  a->Detach();
  EXPECT_EQ(lines.Count("report: [Error] Attachment not found!"), 1);
  EXPECT_FALSE(a->IsAttached());
}

TEST(EntityAttachment, SimulateAttachedFollowsTheParentAndItsMemoryPoint) {
  modelcache::ModelCacheScope modelCache;
  Ref<TestType> type = new TestType();
  // The parent's model: a memory level whose second point is (0, 1, 0).
  Ref<LODShapeWithShadow> model = EntityBareModel("tower");
  Ref<Shape> memory = new Shape;
  ASSERT_TRUE(memory->Resize(2));
  // The first point is a decoy. Using index 0 instead of 1 would put the child at (7, 5, 5) in the
  // parent's space rather than at (2, 1, 0).
  memory->SetPos(0) = Vector3P(5, 5, 5);
  memory->SetPos(1) = Vector3P(0, 1, 0);
  model->AddShape(memory, 1e15f);
  model->CalculateLevelHints();
  // The expected position includes a memory point, so the test stops here if the model does not
  // recognise the level as its memory level.
  ASSERT_GE(model->FindMemoryLevel(), 0);

  Ref<OpenEntity> parent = new OpenEntity(model, type);
  Matrix4P frame;
  frame.SetRotationY(1.5707964f);
  frame.SetPosition(Vector3P(10, 0, 20));
  parent->SetTransform(frame);
  parent->SetOwnSpeed(Vector3P(0, 0, 7));
  Ref<OpenEntity> child = new OpenEntity(nullptr, type), grandchild = new OpenEntity(nullptr, type);
  child->AttachTo(parent, Vector3P(2, 0, 0), 1);
  Matrix3P turn;
  turn.SetRotationY(0.25f);
  child->SetAttachedTrans(turn);
  grandchild->AttachTo(child, Vector3P(0, 0, 1), -1);

  child->SimulateAttached(0.1f);
  // In the parent's space the child sits at its offset plus the memory point: (2, 0, 0) + (0, 1,
  // 0) = (2, 1, 0). The parent's frame then takes that to the world, where the quarter turn about
  // the vertical axis keeps the height at 1.
  const Vector3P expected = frame.FastTransform(Vector3P(2, 1, 0));
  ExpectNear(child->Position(), expected, 1e-4f);
  // The parent's orientation stands on the left, so the attached turn is applied within the
  // parent's space. The -1 of the grandchild, by contrast, means no memory point is added to its
  // offset.
  const Matrix3P orientation = frame.Orientation() * turn;
  ExpectNear(child->Orientation().Direction(), orientation.Direction(), 1e-6f);
  ExpectNear(child->GetSpeed(), Vector3P(0, 0, 7), 0);
  // Model speed is the same velocity seen from the child's own axes, so it uses the inverse of the
  // child's new orientation, including the attached turn, and not that of the parent.
  ExpectNear(child->GetModelSpeed(), orientation.InverseGeneral() * Vector3P(0, 0, 7), 1e-5f);
  // The child's own attachment was stepped with it.
  ExpectNear(grandchild->Position(), child->Transform().FastTransform(Vector3P(0, 0, 1)), 1e-4f);
  // It took the child's speed from before the child's own update.
  ExpectNear(grandchild->GetSpeed(), VZero, 0);
}

} // namespace entitytest
