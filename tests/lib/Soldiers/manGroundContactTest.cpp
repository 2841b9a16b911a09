// The man's ground contact and collision resolution: placing a transform on
// the ground and in water, the body's fit to the slope, the push-out and its
// speed limit, the saved-state test, reverting, collision damage and the
// resolution by importance with its retries, the safe shape and the player's
// steady retry.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "lib/Landscape/groundContact.hpp"
#include "lib/Landscape/landscape.hpp"
#include "lib/Objects/objectCollision.hpp"
#include "lib/Soldiers/actionContext.hpp"
#include "lib/Soldiers/man.hpp"
#include "lib/Soldiers/manCollision.hpp"
#include "lib/Soldiers/manType.hpp"
#include "lib/Soldiers/movesTypeMan.hpp"
#include "lib/World/glob.hpp"
#include "lib/World/world.hpp"
#include "tests/lib/Engine/bankFixtures.hpp"
#include "tests/lib/Entities/typeConfigFixture.hpp"
#include "tests/lib/Landscape/terrainFixtures.hpp"
#include "tests/lib/Objects/boxModels.hpp"
#include "tests/lib/Objects/modelCacheScope.hpp"
#include "tests/lib/Soldiers/manCollisionFixture.hpp"
#include "tests/lib/Soldiers/manContactFixture.hpp"
#include "tests/lib/Soldiers/manTypeKeys.hpp"
#include "tests/lib/archiveText.hpp"

namespace mangroundtest {

// A solid (or soft) box that spans [minX, maxX] along world x.
struct SlabBox {
  Ref<Object> object;
  float minX = 0, maxX = 0;
};

// A man whose ground query and object query answer what the test lays
// down: fixed ground contacts, or flat ground at y 0; slab boxes that a
// man of radius 0.3 around his frame's x overlaps. Damage is recorded.
class GroundMan : public Man {
public:
  using Man::Man;
  void CollectGroundContacts(GroundContactArray &result, const Matrix4P &frame, float offset) override {
    groundOffsets.push_back(offset);
    if (!ground.empty()) {
      for (const GroundContactInfo &info : ground) result.Add(info);
      return;
    }
    GroundContactInfo &info = result.Append();
    info.pos = Vector3P(frame.Position().X(), 0, frame.Position().Z());
    info.depth = offset - frame.Position().Y();
  }
  void CollectObjectContacts(CollisionBuffer &result, const Matrix4P &frame, bool) override {
    tested.push_back(frame.Position());
    const float x = frame.Position().X();
    for (const SlabBox &box : boxes) {
      const float intoLow = x + Radius - box.minX, intoHigh = box.maxX - (x - Radius);
      if (intoLow <= 0 || intoHigh <= 0) continue;
      CollisionInfo info;
      info.object = box.object;
      info.under = std::min(intoLow, intoHigh);
      info.dirOut = intoLow < intoHigh ? Vector3P(-1, 0, 0) : Vector3P(1, 0, 0);
      info.pos = Vector3P(x, 0.5f, 0);
      info.geomLevel = -1;
      result.Add(info);
    }
  }
  void DirectHit(DamageResult &, const Vector3P &position, float value, float radius, const RString &,
                 const Vector3P &) override {
    damage.push_back({value, radius});
  }
  void SetModelSpeed(const Vector3P &v) { _modelSpeed = v; }
  void SetSpeedVector(const Vector3P &v) { _speed = v; }
  void SetMotion(const Vector3P &acceleration, const Vector3P &angVelocity, const Vector3P &angMomentum) {
    _acceleration = acceleration;
    _angVelocity = angVelocity;
    _angMomentum = angMomentum;
  }

  static constexpr float Radius = 0.3f;
  std::vector<GroundContactInfo> ground;
  std::vector<SlabBox> boxes;
  std::vector<Vector3P> tested;
  std::vector<float> groundOffsets;
  std::vector<std::pair<float, float>> damage;
};

// A man in a field of depths the test sets, by where his frame stands and
// whether it carries the turn: the old place is x 0, anywhere else is where
// the step went. The contacts give no push unless said.
class FieldMan : public GroundMan {
public:
  using GroundMan::GroundMan;
  void CollectObjectContacts(CollisionBuffer &result, const Matrix4P &frame, bool) override {
    const Vector3P p = frame.Position();
    const bool turned = std::fabs(frame.Direction().X()) > 1e-3f;
    const bool atOld = std::fabs(p.X()) < 0.01f;
    log.push_back({p.X(), turned});
    float depth = 0;
    Vector3P out = VZero;
    if (!turned) {
      depth = atOld ? oldDepth : movedDepth;
    } else if (!atOld) {
      depth = turnedDepth;
    } else if (p.Z() < -0.05f) {
      depth = freeAway ? 0.0f : turnedAtOld;
    } else if (_useSafeCollisionShape) {
      depth = 0.1f;
      out = Vector3P(0, 0, -1);
    } else {
      depth = turnedAtOld;
    }
    if (depth <= 0) return;
    CollisionInfo info;
    info.object = object;
    info.under = depth;
    info.dirOut = out;
    info.pos = p;
    info.geomLevel = -1;
    result.Add(info);
  }
  struct Test {
    float x;
    bool turned;
  };
  std::vector<Test> log;
  Ref<Object> object;
  float oldDepth = 0, movedDepth = 0, turnedDepth = 0, turnedAtOld = 0;
  bool freeAway = false;
};

std::string MgcMovesText() {
  std::string text = mancolltest::MovesClasses();
  auto insertAfter = [&text](const std::string &at, const std::string &what) {
    const size_t i = text.find(at);
    if (i == std::string::npos) {
      ADD_FAILURE() << at;
      return;
    }
    text.insert(i + at.size(), what);
  };
  insertAfter("class LyingActs { turnSpeed = 0; upDegree = 4; limitFast = 0; useFastMove = 0; };",
              "\n    class DeadActs { turnSpeed = 0; upDegree = 0; limitFast = 0; useFastMove = 0; };"
              "\n    class SwimActs { turnSpeed = 0; upDegree = 11; limitFast = 0; useFastMove = 0; };");
  insertAfter("    class Bare : Default { collisionShape = \"data\\coll_stand.p3d\"; };",
              "\n    class Dead : Default { Actions = \"DeadActs\"; collisionShape = \"data\\coll_stand.p3d\"; };"
              "\n    class Swim : Default { Actions = \"SwimActs\"; collisionShape = \"data\\coll_stand.p3d\"; };");
  return text;
}

class ManGroundContactTest : public mancolltest::ManContactTest {
protected:
  void SetUp() override {
    ManContactTest::SetUp();
    LoadManType(MgcMovesText() + "class CfgVehicles { class BaseMan { AI_TYPE_KEYS; " + mancolltest::CollMovesKeys() +
                " scope = 2; simulation = \"soldier\"; }; class Man : BaseMan { armor = 4; }; };");
  }
  Ref<GroundMan> NewMan(const char *move = "Stand") {
    banktest::FrameLines quiet;
    Ref<GroundMan> man = new GroundMan(type.GetRef(), true);
    SwitchTo(*man, move);
    man->SetContacts(true, false, false);
    man->_groundPoint = Vector3P(0, 0, 0);
    men.push_back(Ref<Man>(man.GetRef()));
    return man;
  }
  void SwitchTo(Man &man, const char *move) {
    man._moves.SwitchMove(*type->GetMovesType(), type->GetMovesType()->FindMove(move), nullptr);
  }
  Ref<Object> BoxObject(bool soft = false) {
    Ref<Object> box = new Object(boxmodels::LoadModel({boxmodels::Box(1, 1.0f, false),
                                                       boxmodels::Box(0.5f, mancolltest::GeometryResolution)}),
                                 CreateObjectId{});
    box->SetSoft(soft);
    return box;
  }
  // Saves the state the resolution may revert to, as the movement step does.
  static void SaveState(Man &man) {
    man._savedMove = man._moves._primary._move.move;
    man._savedMoveContext = man._moves._primary._move.context;
    man._savedPrimaryTime = man._moves._primary._time;
    man._savedSecondaryMove = man._moves._secondary._move.move;
    man._savedSecondaryContext = man._moves._secondary._move.context;
    man._savedSecondaryTime = man._moves._secondary._time;
    man._savedFactor = man._moves._primaryFactor;
    man._groundTransSaved = man._groundTrans;
    man._hideBodySaved = man._hideBody;
    man._savedEntityFlag1 = man.GetLandContact();
    man._savedEntityFlag2 = man.GetWaterContact();
    man._waterDepthSaved = man._waterDepth;
    man._savedSurfaceRecord = man._surfaceRecord;
    man._savedSpeed = man.GetSpeed();
    man._savedAngVelocity = man.GetAngMomentum();
    man._preciseCollisionSaved = man._preciseCollision;
    man._useSafeCollisionShapeSaved = man._useSafeCollisionShape;
  }
  static Matrix4P At(float x, float y = 0, float z = 0) {
    Matrix4P t = MIdentity;
    t.SetPosition(Vector3P(x, y, z));
    return t;
  }

};


void MgcExpectMatrixNear(const Matrix4P &got, const Matrix4P &want, float eps = 1e-6f) {
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 4; ++c) EXPECT_NEAR(got.Get(r, c), want.Get(r, c), eps) << r << "," << c;
}

} // namespace mangroundtest

using namespace mangroundtest;

TEST_F(ManGroundContactTest, PlaceOnGroundTakesTheHighestLandContactAndWater) {
  const Vector3P groundAt(1, 2, 3);
  struct Case {
    const char *name;
    std::vector<GroundContactInfo> contacts;
    float forwardSpeed;
    bool land, water;
    float lift;
  };
  const std::vector<Case> cases = {
      {"one contact lifts by d", {mancolltest::Contact(0.55f, 0, 0.1f, -0.2f, groundAt)}, 0, true, false, 0.05f},
      {"below the best is no contact", {mancolltest::Contact(-0.05f)}, 0, false, false, 0},
      {"a forward speed lowers the best", {mancolltest::Contact(-0.05f, 0, 0.1f, -0.2f, groundAt)}, 5, true, false, -0.55f},
      {"the larger of two lifts",
       {mancolltest::Contact(0.55f), mancolltest::Contact(0.6f, 0, 0.1f, -0.2f, groundAt)}, 0, true, false, 0.1f},
      {"water alone", {mancolltest::Contact(2.0f, 1)}, 0, false, true, 0},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    Ref<GroundMan> man = NewMan();
    man->ground = c.contacts;
    man->SetModelSpeed(Vector3P(0, 0, c.forwardSpeed));
    Matrix4P t = At(5, 1, 5);
    man->PlaceOnGround(t, 0, Dt, true);
    EXPECT_EQ(man->GetLandContact(), c.land);
    EXPECT_EQ(man->GetWaterContact(), c.water);
    EXPECT_NEAR(t.Position().Y(), 1 + c.lift, 1e-6f);
    EXPECT_NEAR(man->groundOffsets.back(), 0.5f, 1e-6f);
    if (c.land) {
      mancolltest::ExpectNear(man->_groundPoint, groundAt + Vector3P(0, c.lift, 0));
      EXPECT_NEAR(man->_groundTiltX, 0.1f, 1e-6f);
      EXPECT_NEAR(man->_groundTiltZ, -0.2f, 1e-6f);
    }
    if (c.water) { EXPECT_EQ(man->_surfaceRecord, &GLandscape->GetWaterSurface()); }
  }
}

// A saved game does not carry the ground under the man's feet: loading
// takes it again at his place, so the first step after a load fits his
// legs to the slope as the step after the save does.
TEST_F(ManGroundContactTest, ALoadedManTakesTheGroundUnderHisFeetAgain) {
  // He stands on a slope: the contact under his feet is at the surface.
  const std::vector<GroundContactInfo> slope = {mancolltest::Contact(0.5f, 0, 0.2f, -0.1f, Vector3P(5, 1, 5))};
  Ref<GroundMan> man = NewMan();
  man->ground = slope;
  Matrix4P t = At(5, 1, 5);
  t.Orientation().SetUpAndDirection(VUp, Vector3P(1, 0, 1).Normalized());
  man->PlaceOnGround(t, 0, Dt, true);
  man->SetTransform(t);
  const std::string text = testsupport::ArchiveSaveText(*man, 15);

  Ref<GroundMan> loaded = NewMan();
  loaded->ground = slope;
  ASSERT_EQ(testsupport::ArchiveLoadText(text, *loaded), LSOK);
  EXPECT_EQ(loaded->_groundTiltX, man->_groundTiltX);
  EXPECT_EQ(loaded->_groundTiltZ, man->_groundTiltZ);
  MgcExpectMatrixNear(loaded->_groundTrans, man->_groundTrans, 0);
  mancolltest::ExpectNear(loaded->_groundPoint, man->_groundPoint, 0);
  // Loading moved nothing: the transform is the saved one.
  MgcExpectMatrixNear(loaded->GetTransform(), t, 0);
}

TEST_F(ManGroundContactTest, PlaceOnGroundSwimsInDeepWaterWithUsableLegs) {
  const int legs = type->GetHitLegs();
  ASSERT_GE(legs, 0);
  struct Case {
    const char *name;
    float legDamage;
    const char *move;
    bool swimming;
    float y;
  };
  const std::vector<Case> cases = {
      {"usable legs", 0.5f, "Stand", true, 0},
      {"legs too damaged", 0.9f, "Stand", false, 0},
      // The last water contact lifts the swimmer (d 1.5), not the deepest.
      {"swimming posture lifts", 0.5f, "Swim", true, 1.5f},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    Ref<GroundMan> man = NewMan(c.move);
    man->SetHitPartDamage(nullptr, legs, c.legDamage, false);
    man->ground = {mancolltest::Contact(2.5f, 1), mancolltest::Contact(2.0f, 1)};
    Matrix4P t = At(0);
    man->PlaceOnGround(t, 0, Dt, true);
    EXPECT_NEAR(man->_waterDepth, 2.0f, 1e-6f);
    EXPECT_EQ(man->_swimming, c.swimming);
    EXPECT_NEAR(t.Position().Y(), c.y, 1e-6f);
  }
  // A ground contact above the feet ends the swimming.
  Ref<GroundMan> man = NewMan();
  man->_swimming = true;
  man->ground = {mancolltest::Contact(0.4f)};
  Matrix4P t = At(0);
  man->PlaceOnGround(t, 0, Dt, true);
  EXPECT_FALSE(man->_swimming);
}

TEST_F(ManGroundContactTest, PlaceOnGroundOrientsTheTransform) {
  Ref<GroundMan> man = NewMan();
  Matrix4P current = MIdentity;
  Matrix3P heading;
  heading.SetRotationY(0.7f);
  current.Orientation() = heading;
  man->SetTransform(current);
  Matrix3P tilted;
  tilted.SetUpAndDirection(Vector3P(0.3f, 1, 0).Normalized(), Vector3P(0, 0, 1));
  struct Case {
    const char *name;
    float turn;
    bool apply;
    Vector3P direction;
    Vector3P up;
  };
  Matrix3P turned;
  turned.SetRotationY(0.8f);
  const std::vector<Case> cases = {
      {"turn", 0.1f, true, turned.Direction(), VUp},
      {"tiny turn keeps the current orientation", 5e-7f, true, heading.Direction(), VUp},
      {"no apply keeps the transform", 0.1f, false, tilted.Direction(), tilted.DirectionUp()},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    Matrix4P t = At(2, 0, 2);
    t.Orientation() = tilted;
    man->PlaceOnGround(t, c.turn, Dt, c.apply);
    mancolltest::ExpectNear(t.Direction(), c.direction);
    mancolltest::ExpectNear(t.DirectionUp(), c.up);
    mancolltest::ExpectNear(t.Position(), Vector3P(2, 0, 2));
  }
}

TEST_F(ManGroundContactTest, DeadManFollowsTheSlopeSlowly) {
  // Terrain rising 0.5 m per metre along x.
  GLandscape = &terrain.Make(8, 8, 50.0f, [](int x, int) { return 25.0f * float(x); });
  Ref<GroundMan> man = NewMan("Dead");
  man->_waterDepth = 0.7f;
  man->ground = {mancolltest::Contact(-0.1f, 0, 0.5f, 0), mancolltest::Contact(0.6f, 0, 0.5f, 0, Vector3P(100, 50, 100)),
                 mancolltest::Contact(-0.2f, 1), mancolltest::Contact(0.1f, 1)};
  Matrix4P t = At(100, 50, 100);
  man->SetTransform(t);
  man->PlaceOnGround(t, 0, Dt, true);
  // The up vector moves towards normalised (-0.5, 1, 0) by at most dt per
  // component: only x moves that far.
  const Vector3P normal = Vector3P(-0.5f, 1, 0).Normalized();
  const Vector3P up = Vector3P(-Dt, 1 + std::max(normal.Y() - 1, -Dt), 0).Normalized();
  mancolltest::ExpectNear(t.DirectionUp(), up);
  EXPECT_NEAR(t.DirectionUp().DotProduct(t.Direction()), 0.0f, 1e-6f);
  EXPECT_TRUE(man->GetLandContact());
  EXPECT_NEAR(t.Position().Y(), 50.1f, 1e-5f);
  // Water contacts below depth 0 do not count, and the old depth stays.
  EXPECT_TRUE(man->GetWaterContact());
  EXPECT_NEAR(man->_waterDepth, 0.7f, 1e-6f);
}

TEST_F(ManGroundContactTest, GroundFitShearsRotatesOrBlends) {
  Ref<GroundMan> man = NewMan();
  MoveInfoMan *move = const_cast<MoveInfoMan *>(GetManMoveInfo(*type->GetMovesType(), man->_moves._primary._move.move));
  ASSERT_NE(move, nullptr);
  Matrix4P shear = MIdentity;
  shear.Set(1, 0) = 0.2f;
  Matrix4P rotation = MIdentity;
  rotation.Orientation().SetUpAndDirection(Vector3P(-0.2f, 1, 0).Normalized(), VForward);
  Matrix4P blend = MIdentity;
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 3; ++c) blend.Set(r, c) = 0.5f * shear.Get(r, c) + 0.5f * rotation.Get(r, c);
  Matrix4P clamped = MIdentity;
  clamped.Set(1, 0) = 0.5f;
  struct Case {
    const char *name;
    float tiltX;
    bool begin, end;
    Matrix4P want;
  };
  const std::vector<Case> cases = {
      {"shear", 0.2f, false, false, shear},
      {"clamped slope", 0.8f, false, false, clamped},
      {"rotation on land", 0.2f, true, true, rotation},
      {"half on land", 0.2f, false, true, blend},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    move->_onLandBeg = c.begin;
    move->_onLandEnd = c.end;
    man->_moves._primary._time = 0.5f;
    man->_moves._primaryFactor = 1;
    man->_groundTiltX = c.tiltX;
    man->_groundTiltZ = 0;
    man->UpdateGroundTrans(At(3, 0, 4));
    MgcExpectMatrixNear(man->_groundTrans, c.want);
  }
  // Facing +x the x slope runs along the model's direction.
  move->_onLandBeg = move->_onLandEnd = false;
  Matrix4P facingX = MIdentity;
  facingX.Orientation().SetUpAndDirection(VUp, Vector3P(1, 0, 0));
  man->_groundTiltX = 0.2f;
  man->UpdateGroundTrans(facingX);
  EXPECT_NEAR(man->_groundTrans.Get(1, 2), 0.2f, 1e-6f);
  EXPECT_NEAR(man->_groundTrans.Get(1, 0), 0.0f, 1e-6f);
}

TEST_F(ManGroundContactTest, PushOutLimitsThePushBySpeed) {
  struct Case {
    const char *name;
    float boxMin;      // the box spans [boxMin, 10]
    Vector3P speed;
    float wantX;       // the man's x after the push
    float wantDepth;
  };
  // The man (radius 0.3) at x 0 overlaps a box from boxMin; the push of
  // depth + 0.01 along -x is limited to dt x (15 - c).
  const std::vector<Case> cases = {
      // Depth 0.2, push 0.21: kept whole (limit 0.3), free afterwards.
      {"standing still", 0.1f, VZero, -0.21f, 0},
      // Push 0.51 shortened to 0.3; still 0.2 deep, better than 0.5.
      {"long push", -0.2f, VZero, -0.3f, 0.2f},
      // Fast along the push: 0.02 x (15 - 10) = 0.1.
      {"fast along the push", -0.2f, Vector3P(-20, 0, 0), -0.1f, 0.4f},
      // Fast against it: 0.02 x 25 = 0.5.
      {"fast against the push", -0.2f, Vector3P(20, 0, 0), -0.5f, 0},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    Ref<GroundMan> man = NewMan();
    man->boxes = {{BoxObject(), c.boxMin, 10}};
    man->SetSpeedVector(c.speed);
    Matrix4P t = At(0);
    const float depth = man->PushOutOfCollision(t, 0, Dt, 0, true);
    EXPECT_NEAR(depth, c.wantDepth, 1e-5f);
    EXPECT_NEAR(t.Position().X(), c.wantX, 1e-5f);
  }
}

TEST_F(ManGroundContactTest, PushOutKeepsTheTransformWhenThePushMakesItWorse) {
  Ref<GroundMan> man = NewMan();
  // Pushed out of the first box along -x, the man lands deeper in a second.
  man->boxes = {{BoxObject(), 0.2f, 10}, {BoxObject(), -10, -0.2f}};
  Matrix4P t = At(0.05f);
  const float depth = man->PushOutOfCollision(t, 0, Dt, 0, false);
  EXPECT_NEAR(depth, 0.15f, 1e-6f);
  EXPECT_NEAR(t.Position().X(), 0.05f, 1e-6f);
  // Without contacts nothing moves and the depth is 0.
  man->boxes.clear();
  EXPECT_EQ(man->PushOutOfCollision(t, 0, Dt, 0, true), 0.0f);
}

TEST_F(ManGroundContactTest, PushOutHandsFirstToTheCursorUpdate) {
  for (bool first : {true, false}) {
    SCOPED_TRACE(first);
    Ref<GroundMan> man = NewMan();
    Ref<Object> box = BoxObject();
    man->boxes = {{box, 0.1f, 10}};
    Matrix4P t = At(0);
    man->PushOutOfCollision(t, 0, Dt, 0, first);
    EXPECT_EQ(man->_cursorObject.GetLink(), first ? box.GetRef() : nullptr);
  }
}

TEST_F(ManGroundContactTest, PlainPushOutAppliesTheWholePush) {
  Ref<GroundMan> man = NewMan();
  Ref<Object> box = BoxObject();
  // 2 m deep (the push is 2.01 m along -x).
  man->boxes = {{box, -1.7f, 10}};
  Matrix4P t = At(0);
  Vector3P push;
  AutoArray<Ref<Object>> objects;
  const float depth = man->PushOutOfCollisionPlain(t, push, &objects, Dt, false);
  EXPECT_EQ(depth, 0.0f);
  EXPECT_NEAR(push.X(), -2.01f, 1e-5f);
  EXPECT_NEAR(t.Position().X(), -2.01f, 1e-5f);
  ASSERT_EQ(objects.Size(), 1);
  EXPECT_EQ(objects[0].GetRef(), box.GetRef());
}

TEST_F(ManGroundContactTest, CollisionDamageByDepthPostureAndLocality) {
  struct Case {
    const char *name;
    const char *move;
    bool local;
    float depth;
    float want;  // < 0: none
  };
  const std::vector<Case> cases = {
      {"standing", "Stand", true, 0.25f, 0.15f},
      {"lying halves", "Lying", true, 0.25f, 0.075f},
      {"too shallow", "Stand", true, 0.1f, -1},
      {"remote", "Stand", false, 0.25f, -1},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    Ref<GroundMan> man = NewMan(c.move);
    man->SetLocal(c.local);
    man->CollisionDamage(c.depth);
    if (c.want < 0) {
      EXPECT_TRUE(man->damage.empty());
      continue;
    }
    ASSERT_EQ(man->damage.size(), 1u);
    EXPECT_NEAR(man->damage[0].first, c.want, 1e-6f);
    EXPECT_EQ(man->damage[0].second, 2.0f);
  }
}

TEST_F(ManGroundContactTest, SavedStateCollisionRestoresTheCurrentState) {
  for (bool remote : {false, true}) {
    SCOPED_TRACE(remote);
    Ref<GroundMan> man = NewMan("Stand");
    man->boxes = {{BoxObject(), 0.1f, 10}};
    SwitchTo(*man, "Lying");
    SaveState(*man);
    man->_savedPrimaryTime = 0.25f;
    man->_preciseCollisionSaved = false;
    man->_useSafeCollisionShapeSaved = true;
    SwitchTo(*man, "Stand");
    Ref<ActionContextBase> context = new ActionContextDefault(5);
    man->_moves._primary.SetMove(man->_moves._primary._move.move, context, false);
    man->_moves._primary._time = 0.5f;
    man->_moves._primaryFactor = 0.75f;
    const int secondary = man->_moves._secondary._move.move;
    man->_preciseCollision = true;
    man->_useSafeCollisionShape = false;
    if (remote) man->SetLocal(false);
    const float depth = man->SavedStateCollision();
    EXPECT_NEAR(depth, remote ? 0.0f : 0.2f, 1e-6f);
    EXPECT_EQ(man->_moves._primary._move.move, type->GetMovesType()->FindMove("Stand"));
    EXPECT_EQ(man->_moves._secondary._move.move, secondary);
    EXPECT_EQ(man->_moves._primary._move.context.GetRef(), context.GetRef());
    EXPECT_EQ(context->RefCounter(), 2);
    EXPECT_EQ(man->_moves._primary._time, 0.5f);
    EXPECT_EQ(man->_moves._primaryFactor, 0.75f);
    EXPECT_TRUE(man->_preciseCollision);
    EXPECT_FALSE(man->_useSafeCollisionShape);
    if (!remote) { EXPECT_TRUE(man->_collidedSolid); }
  }
}

TEST_F(ManGroundContactTest, ResolutionByImportance) {
  for (int importance : {2, 1}) {
    SCOPED_TRACE(importance);
    Ref<GroundMan> man = NewMan();
    man->_cursorObject = SoftLink<Object>(BoxObject().GetRef());
    man->boxes = {{BoxObject(), -10, 10}};
    man->_lastCollision = 0.5f;
    Matrix4P t = At(0.5f);
    bool moved = true;
    man->ResolveCollisions(t, 0, moved, Dt, importance);
    EXPECT_EQ(man->_cursorObject.GetLink(), nullptr);
    EXPECT_TRUE(moved);
    EXPECT_NEAR(t.Position().X(), 0.5f, 1e-6f);
    EXPECT_TRUE(man->tested.empty());
    EXPECT_EQ(man->_lastCollision, importance == 1 ? 0.0f : 0.5f);
  }
  // Not moved and free where he stands: nothing else happens.
  Ref<GroundMan> man = NewMan();
  SaveState(*man);
  man->_cursorObject = SoftLink<Object>(BoxObject().GetRef());
  man->_lastCollision = 0.5f;
  man->_pendingLanding = true;
  Matrix4P t = At(0);
  bool moved = false;
  man->ResolveCollisions(t, 0, moved, Dt, 0);
  EXPECT_FALSE(moved);
  EXPECT_EQ(man->_cursorObject.GetLink(), nullptr);
  EXPECT_EQ(man->_lastCollision, 0.5f);
  EXPECT_TRUE(man->_pendingLanding);
}

TEST_F(ManGroundContactTest, DeepStepIsReverted) {
  // The box starts at x 0.5; the man (radius 0.3) stands free at x 0 and
  // the step to x 1.5 stays 1.0 deep after a push-out of 0.3.
  Ref<GroundMan> man = NewMan("Bare");
  man->SetTransform(At(0));
  man->boxes = {{BoxObject(), 0.5f, 10}};
  man->_hideBody = 0.2f;
  man->SetSpeedVector(Vector3P(1, 0, 0));
  man->SetMotion(VZero, VZero, Vector3P(0, 1, 0));
  man->_groundTrans.Set(1, 0) = 0.1f;
  Ref<ActionContextBase> context = new ActionContextDefault(5);
  man->_moves._primary.SetMove(man->_moves._primary._move.move, context, false);
  SaveState(*man);
  // The step: another move, speed, hiding, ground fit and contacts.
  SwitchTo(*man, "Lying");
  man->_hideBody = 0.4f;
  man->SetSpeedVector(Vector3P(5, 0, 0));
  man->SetContacts(false, false, true);
  man->_groundTrans = MIdentity;
  man->SetMotion(Vector3P(1, 0, 0), VZero, VZero);
  Matrix4P t = At(1.5f);
  bool moved = true;
  man->ResolveCollisions(t, 0, moved, Dt, 0);
  EXPECT_FALSE(moved);
  mancolltest::ExpectNear(t.Position(), VZero);
  EXPECT_EQ(man->_moves._primary._move.move, type->GetMovesType()->FindMove("Bare"));
  EXPECT_EQ(man->_hideBody, 0.2f);
  EXPECT_EQ(man->_groundTrans.Get(1, 0), 0.1f);
  mancolltest::ExpectNear(man->GetSpeed(), Vector3P(1, 0, 0));
  mancolltest::ExpectNear(man->GetAngMomentum(), Vector3P(0, 1, 0));
  mancolltest::ExpectNear(man->GetAcceleration(), VZero);
  EXPECT_EQ(man->_lastCollision, 1000000.0f);
  // The saved context is back on the move, held once more than by the test
  // and the saved block.
  EXPECT_EQ(man->_moves._primary._move.context.GetRef(), context.GetRef());
  EXPECT_EQ(context->RefCounter(), 3);
}

TEST_F(ManGroundContactTest, TurningStepRetriesWithoutTheTurnThenAsPureTurn) {
  struct Case {
    const char *name;
    float movedDepth, turnedAtOld;
    bool wantMoved;
    float wantX;
    bool wantTurned;
    std::vector<FieldMan::Test> wantLog;
  };
  // The proposed step (x 1, turned) is 0.5 deep and the old place free.
  // Tested in order: the proposal, the saved state, the move without the
  // turn, the turn without the move.
  const std::vector<Case> cases = {
      {"without the turn", 0, 0, true, 1, false, {{1, true}, {0, false}, {1, false}}},
      {"pure turn", 0.4f, 0, true, 0, true, {{1, true}, {0, false}, {1, false}, {0, true}}},
      {"all three deep", 0.4f, 0.3f, false, 0, false, {{1, true}, {0, false}, {1, false}, {0, true}}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    banktest::FrameLines quiet;
    Ref<FieldMan> man = new FieldMan(type.GetRef(), true);
    men.push_back(Ref<Man>(man.GetRef()));
    SwitchTo(*man, "Bare");
    man->SetContacts(true, false, false);
    man->SetTransform(At(0));
    man->object = BoxObject();
    man->turnedDepth = 0.5f;
    man->movedDepth = c.movedDepth;
    man->turnedAtOld = c.turnedAtOld;
    SaveState(*man);
    Matrix4P t = At(1.0f);
    Matrix3P turned;
    turned.SetRotationY(0.3f);
    t.Orientation() = turned;
    bool moved = true;
    man->ResolveCollisions(t, 0.3f, moved, Dt, 0);
    EXPECT_EQ(moved, c.wantMoved);
    EXPECT_NEAR(t.Position().X(), c.wantX, 1e-5f);
    EXPECT_EQ(std::fabs(t.Direction().X()) > 1e-3f, c.wantTurned);
    ASSERT_GE(man->log.size(), c.wantLog.size());
    for (size_t i = 0; i < c.wantLog.size(); ++i) {
      EXPECT_NEAR(man->log[i].x, c.wantLog[i].x, 1e-5f) << i;
      EXPECT_EQ(man->log[i].turned, c.wantLog[i].turned) << i;
    }
    EXPECT_FALSE(man->_useSafeCollisionShape);
  }
}

TEST_F(ManGroundContactTest, SafeShapeIsTriedOnceAndKeptWhileDeep) {
  struct Case {
    const char *name;
    bool freeAway;
    bool wantSafe;
    float wantLast;
    float wantZ;
  };
  // Every attempt of the turning step fails with the normal shape; with the
  // safe shape the pure turn is pushed to z -0.11. The repeat there without
  // the shape decides whether it stays.
  const std::vector<Case> cases = {
      {"free without the shape clears it", true, false, 1000000.0f, -0.11f},
      {"deep without the shape keeps it", false, true, 0.1f, 0},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    banktest::FrameLines quiet;
    Ref<FieldMan> man = new FieldMan(type.GetRef(), true);
    men.push_back(Ref<Man>(man.GetRef()));
    SwitchTo(*man, "Stand");
    man->SetContacts(true, false, false);
    man->SetTransform(At(0));
    man->object = BoxObject();
    man->turnedDepth = 0.5f;
    man->movedDepth = 0.4f;
    man->turnedAtOld = 0.3f;
    man->freeAway = c.freeAway;
    SaveState(*man);
    Matrix4P t = At(1.0f);
    Matrix3P turned;
    turned.SetRotationY(0.3f);
    t.Orientation() = turned;
    bool moved = true;
    man->ResolveCollisions(t, 0.3f, moved, Dt, 0);
    EXPECT_TRUE(moved);
    EXPECT_NEAR(t.Position().X(), 0, 1e-5f);
    EXPECT_NEAR(t.Position().Z(), c.wantZ, 1e-5f);
    EXPECT_EQ(man->_useSafeCollisionShape, c.wantSafe);
    EXPECT_NEAR(man->_lastCollision, c.wantLast, 1e-6f);
    // The proposal was tested in the first attempt and once after the
    // single restart.
    int atProposal = 0;
    for (const FieldMan::Test &test : man->log) atProposal += std::fabs(test.x - 1) < 1e-5f && test.turned;
    EXPECT_EQ(atProposal, 2);
  }
  // Without the safe shape allowed, the step is reverted instead.
  banktest::FrameLines quiet;
  Ref<FieldMan> man = new FieldMan(type.GetRef(), true);
  men.push_back(Ref<Man>(man.GetRef()));
  SwitchTo(*man, "Stand");
  man->SetContacts(true, false, false);
  man->SetTransform(At(0));
  man->object = BoxObject();
  man->turnedDepth = 0.5f;
  man->movedDepth = 0.4f;
  man->turnedAtOld = 0.3f;
  man->_safeCollisionEnabled = false;
  SaveState(*man);
  Matrix4P t = At(1.0f);
  bool moved = true;
  man->ResolveCollisions(t, 0.3f, moved, Dt, 0);
  EXPECT_FALSE(moved);
  EXPECT_FALSE(man->_useSafeCollisionShape);
}

TEST_F(ManGroundContactTest, PlayerPressedAgainstAWallRetriesSteadyOnce) {
  for (bool pushedIn : {false, true}) {
    SCOPED_TRACE(pushedIn);
    Ref<GroundMan> man = NewMan("Bare");
    world.SetRealPlayer(man);
    man->SetTransform(At(0));
    // A solid wall the man already touches (0.1 deep at x 0), and a soft
    // bush he is in everywhere.
    man->boxes = {{BoxObject(), 0.2f, 10}, {BoxObject(true), -10, 10}};
    SaveState(*man);
    man->_lastCollision = pushedIn ? 0.05f : 1000000.0f;
    Matrix4P t = At(0.2f);
    bool moved = true;
    man->ResolveCollisions(t, 0, moved, Dt, 0);
    EXPECT_TRUE(moved);
    EXPECT_FALSE(man->_retriedSteady);
    EXPECT_EQ(man->damage.size(), pushedIn ? 1u : 0u);
    // The proposal was tested again after the one restart.
    int atProposal = 0;
    for (const Vector3P &p : man->tested) atProposal += std::fabs(p.X() - 0.2f) < 1e-6f;
    EXPECT_EQ(atProposal, 2);
    world.SetRealPlayer(nullptr);
  }
}

TEST_F(ManGroundContactTest, PushedInDamageAfterTheHoldAndNotFromMen) {
  struct Case {
    const char *name;
    float hold;       // collision grace in seconds from now
    bool byMan;
    bool wantDamage;
  };
  const std::vector<Case> cases = {
      {"hold passed", 0, false, true},
      {"during the hold", 5, false, false},
      {"touching only men", 0, true, false},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    banktest::FrameLines quiet;
    Ref<FieldMan> man = new FieldMan(type.GetRef(), true);
    men.push_back(Ref<Man>(man.GetRef()));
    SwitchTo(*man, "Bare");
    man->SetContacts(true, false, false);
    man->SetTransform(At(0));
    man->object = c.byMan ? Ref<Object>(NewMan().GetRef()) : BoxObject();
    // Where he stood it is now 0.2 deep, accepted at 0.1; the step is 0.3.
    man->oldDepth = 0.2f;
    man->movedDepth = 0.3f;
    SaveState(*man);
    man->_lastCollision = 0.1f;
    if (c.hold > 0) man->SetCollisionGrace(c.hold);
    Matrix4P t = At(1);
    bool moved = true;
    man->ResolveCollisions(t, 0, moved, Dt, 0);
    // 0.9 x 0.3 is above 0.2: the step is reverted either way, so the
    // contact counted.
    EXPECT_FALSE(moved);
    if (!c.wantDamage) {
      EXPECT_TRUE(man->damage.empty());
      continue;
    }
    ASSERT_EQ(man->damage.size(), 1u);
    EXPECT_NEAR(man->damage[0].first, 0.25f * 0.15f * 6, 1e-6f);
  }
}

TEST_F(ManGroundContactTest, AcceptanceOnASlopeAndBookkeeping) {
  Ref<GroundMan> man = NewMan("Bare");
  man->SetTransform(At(0));
  man->ground = {mancolltest::Contact(0.5f, 0, 0.5f, 0)};
  SaveState(*man);
  man->_pendingLanding = true;
  man->_lastHardMoveTime = 0;
  man->SetSpeedVector(Vector3P(2, 0, 0));
  man->SetMotion(Vector3P(1, 1, 1), Vector3P(2, 2, 2), Vector3P(3, 3, 3));
  Matrix4P t = At(0.04f);
  man->PlaceOnGround(t, 0, Dt, true);
  bool moved = true;
  man->ResolveCollisions(t, 0, moved, Dt, 0);
  EXPECT_TRUE(moved);
  mancolltest::ExpectNear(man->GetSpeed(), Vector3P(2, 1, 0));
  EXPECT_EQ(man->_lastHardMoveTime, Now);
  mancolltest::ExpectNear(man->GetAcceleration(), VZero);
  mancolltest::ExpectNear(man->GetAngVelocity(), VZero);
  mancolltest::ExpectNear(man->GetAngMomentum(), VZero);
  EXPECT_EQ(man->_lastCollision, 0.0f);
  EXPECT_FALSE(man->_pendingLanding);
}

TEST_F(ManGroundContactTest, IgnoredCollisionsStayOffUntilFree) {
  for (bool inside : {true, false}) {
    SCOPED_TRACE(inside);
    Ref<GroundMan> man = NewMan("Bare");
    man->SetTransform(At(0));
    if (inside) man->boxes = {{BoxObject(), -10, 10}};
    SaveState(*man);
    man->_ignoreCollisions = true;
    man->_stuckSince = Now - 100;
    Matrix4P t = At(0.05f);
    bool moved = true;
    man->ResolveCollisions(t, 0, moved, Dt, 0);
    EXPECT_EQ(man->_ignoreCollisions, inside);
    EXPECT_EQ(man->_stuckSince, ManTime::Never);
  }
}
