// The helpers the vehicle code shares: steering formulas, frame products,
// the entity's world-to-model conversions, vectors and stop modes in the
// save game, integer reads with a default, and the small defaults of the
// entity classes.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "El/ParamArchive/paramArchiveMath.hpp"
#include "El/ParamFile/paramFile.hpp"
#include "lib/Entities/entityAI.hpp"
#include "lib/Entities/entityAIType.hpp"
#include "lib/Entities/soundProbab.hpp"
#include "lib/Ui/uiActions.hpp"
#include "lib/AirVehicles/stopMode.hpp"
#include "lib/Vehicles/vehicleMath.hpp"
#include "lib/World/glob.hpp"
#include "tests/lib/Entities/entityFixtures.hpp"
#include "tests/lib/archiveText.hpp"
#include "tests/lib/vectorExpect.hpp"

namespace {

using testsupport::ExpectNear;

// The three vectors are the model's axes given in world space, so Orientation(...).Direction() is
// where the model's z axis points. Nothing here normalizes them or checks that they are
// perpendicular, and some bank cases rely on that to pass a shortened aside axis.
Matrix3P Orientation(const Vector3P &aside, const Vector3P &up, const Vector3P &direction) {
  return Matrix3P(aside, up, direction);
}

// The angle of attack is 0.05235988, three degrees in radians, less the vertical share of the
// speed. For (0, 1, 1) that is 0.05235988 - 0.70710678 = -0.65474690, so the share is the sine of
// the climb and not its angle. At a speed of 0.001 the result is zero, as so short a vector gives
// no usable direction.
TEST(VehicleMath, SteeringFormulas) {
  struct Case {
    const char *what;
    float got, expected;
  };
  // With the nose straight up the bank has no horizontal reference left, so only the sign of the
  // aside axis's height counts: 0.5 gives 1, -0.5 gives -1 and 0 gives 0. DeadZone takes the width
  // off what lies outside it, so 3 with width 1 becomes 2 and there is no jump at the edge, where
  // 1 gives 0. LimitTowardsZero keeps a value on the side of v's sign, between zero and a bound; a
  // zero v sets no limit, and 7 stays 7.
  const Case cases[] = {
      {"angle of attack, level", AngleOfAttackFrom(Vector3P(0, 0, 10)), 0.05235988f},
      {"angle of attack, too slow", AngleOfAttackFrom(Vector3P(0, 0.001f, 0)), 0.0f},
      {"angle of attack, climbing", AngleOfAttackFrom(Vector3P(0, 1, 1)), -0.65474690f},
      {"bank", BankSine(Orientation(Vector3P(0.8660254f, 0.5f, 0), Vector3P(0, 1, 0), Vector3P(0, 0, 1))), 0.5f},
      {"bank, nose up, aside up", BankSine(Orientation(Vector3P(0, 0.5f, 0), Vector3P(0, 0, 1), Vector3P(0, 1, 0))),
       1.0f},
      {"bank, nose up, aside down",
       BankSine(Orientation(Vector3P(0, -0.5f, 0), Vector3P(0, 0, 1), Vector3P(0, 1, 0))), -1.0f},
      {"bank, nose up, aside level", BankSine(Orientation(Vector3P(1, 0, 0), Vector3P(0, 0, 1), Vector3P(0, 1, 0))),
       0.0f},
      {"pitch", PitchToLevel(Orientation(Vector3P(1, 0, 0), Vector3P(0, 0.8660254f, -0.5f), Vector3P(0, 0.5f, 0.8660254f)), false),
       -1.0f / 3.0f},
      {"pitch, upside down", PitchToLevel(Orientation(Vector3P(1, 0, 0), Vector3P(0, 0, 1), Vector3P(0, 1, 0)), false),
       -1.0f},
      {"pitch, off", PitchToLevel(Orientation(Vector3P(1, 0, 0), Vector3P(0, 0.8660254f, -0.5f), Vector3P(0, 0.5f, 0.8660254f)), true),
       0.0f},
      {"dead zone, inside", DeadZone(0.5f, 1), 0.0f},
      {"dead zone, below", DeadZone(-3, 1), -2.0f},
      {"dead zone, above", DeadZone(3, 1), 2.0f},
      {"dead zone, edge", DeadZone(1, 1), 0.0f},
      {"limit, positive v, above", LimitTowardsZero(2, 0.05f), 0.5f},
      {"limit, positive v, negative", LimitTowardsZero(-1, 0.05f), 0.0f},
      {"limit, positive v, inside", LimitTowardsZero(0.3f, 0.05f), 0.3f},
      {"limit, negative v, below", LimitTowardsZero(-2, -0.05f), -0.5f},
      {"limit, negative v, positive", LimitTowardsZero(1, -0.05f), 0.0f},
      {"limit, zero v", LimitTowardsZero(7, 0), 7.0f},
  };
  // The calls have already run while the table was built, and a failed row doesn't stop the
  // others; the row's text tells which one failed.
  for (const Case &c : cases) EXPECT_NEAR(c.got, c.expected, 1e-6f) << c.what;
}

// a: model x to world -z, y to y, z to x, then moved to (1, 2, 3).
Matrix4P FrameA() {
  // A turned frame with a different number on each axis shows up swapped axes, a wrong sign or a
  // transposed matrix, which an identity or a pure translation would hide.
  return Matrix4P(Orientation(Vector3P(0, 0, -1), Vector3P(0, 1, 0), Vector3P(1, 0, 0)), Vector3P(1, 2, 3));
}

TEST(VehicleMath, FrameProductMapsBsFrameThroughA) {
  const Matrix4P a = FrameA();
  const Matrix4P b(M3Identity, Vector3P(1, 0, 0));
  Matrix4P product;
  product.SetMultiply(a, b);
  // The offset (1, 0, 0) of b is turned by a into (0, 0, -1) and added to (1, 2, 3), which gives
  // (1, 2, 2). With the factors swapped the position would be (2, 2, 3).
  ExpectNear(product.Position(), Vector3P(1, 2, 2), 1e-6f);
  const Vector3P p(0.5f, -2, 4);
  // The product applies b first and then a: p moves to (1.5, -2, 4), turns into (4, -2, -1.5) and
  // ends at (5, 0, 1.5).
  ExpectNear(product.FastTransform(p), a.FastTransform(b.FastTransform(p)), 1e-6f);
  ExpectNear(Matrix4P(MIdentity).FastTransform(p), p, 0);
}

TEST(EntityFrameHelpers, ConversionsUseTheRefreshedInverse) {
  Ref<entitytest::TestType> type = new entitytest::TestType();
  Ref<entitytest::OpenEntity> entity = new entitytest::OpenEntity(nullptr, type);
  entity->SetTransform(FrameA());
  // This first conversion makes the entity use its inverse before the next move, so that a kept
  // inverse would be out of date afterwards.
  ExpectNear(entity->PositionWorldToModel(Vector3P(1, 2, 3)), Vector3P(0, 0, 0), 1e-6f);
  entity->SetPosition(Vector3P(10, 20, 30));
  // With the inverse of the old position the result would be (-27, 18, 9) and not the origin.
  ExpectNear(entity->PositionWorldToModel(Vector3P(10, 20, 30)), Vector3P(0, 0, 0), 1e-6f);
  Vector3P direction;
  entity->DirectionWorldToModel(direction, Vector3P(1, 0, 0));
  // World x is the model's z axis in this frame, and a direction ignores the position. The speed
  // below turns the same way.
  ExpectNear(direction, Vector3P(0, 0, 1), 1e-6f);
  entity->SetOwnSpeed(Vector3P(1, 0, 0));
  ExpectNear(entity->GetModelSpeed(), Vector3P(0, 0, 1), 1e-6f);
  Matrix4P predicted;
  entity->GetPredictedFrame(predicted, 0.5f);
  ExpectNear(predicted.Position(), entity->PredictTransform(0.5f).Position(), 0);
  EXPECT_EQ(entity->GetRadius(), 0.0f);
  // The start value differs from the expected one, so a call that leaves the output alone fails.
  Vector3P center(9, 9, 9);
  entity->GetShapeCenter(center);
  ExpectNear(center, Vector3P(0, 0, 0), 0);
}

// A record saving a vector with a default from version 2 on, and the two
// stop enumerations.
struct StopRecord : SerializeClass {
  Vector3P pos{0, 0, 0};
  StopMode mode = SMNone;
  StopResult result = SPFound;
  // The first failing item ends the call with its error. The number after each value is the first
  // archive version that holds the item: 2 for the vector, 1 for the two enumerations.
  LSError Serialize(ParamArchive &ar) override {
    if (LSError r = SerializeVector3Def(ar, "pos", pos, 2, Vector3P(0, 0, 0)); r != LSOK) return r;
    if (LSError r = SerializeEnum(ar, "stopMode", mode, 1, SMNone); r != LSOK) return r;
    return SerializeEnum(ar, "stopResult", result, 1, SPFound);
  }
};

TEST(VehicleArchive, VectorWithADefault) {
  StopRecord record;
  // A value equal to its default is left out of the text, so the name itself must not appear.
  EXPECT_EQ(testsupport::ArchiveSaveText(record, 2).find("pos"), std::string::npos);
  record.pos = Vector3P(1, 2, 3);
  const std::string saved = testsupport::ArchiveSaveText(record, 2);
  EXPECT_NE(saved.find("pos[]={1,2,3}"), std::string::npos) << saved;

  StopRecord loaded;
  ASSERT_EQ(testsupport::ArchiveLoadFirstPass(saved, loaded), LSOK);
  ExpectNear(loaded.pos, Vector3P(1, 2, 3), 0);

  StopRecord atDefault;
  StopRecord fromDefault;
  fromDefault.pos = Vector3P(5, 5, 5);
  // The text has no "pos", yet loading must set the default and not keep the (5, 5, 5) already in
  // the record.
  ASSERT_EQ(testsupport::ArchiveLoadFirstPass(testsupport::ArchiveSaveText(atDefault, 2), fromDefault), LSOK);
  ExpectNear(fromDefault.pos, Vector3P(0, 0, 0), 0);

  StopRecord old;
  old.pos = Vector3P(5, 5, 5);
  // Version 1 is older than the vector, so the (1, 2, 3) of the record is lost in the save and the
  // loaded record gets the default.
  ASSERT_EQ(testsupport::ArchiveLoadFirstPass(testsupport::ArchiveSaveText(record, 1), old), LSOK);
  ExpectNear(old.pos, Vector3P(0, 0, 0), 0);
}

TEST(VehicleArchive, StopModesTravelByNameAndUnknownNamesLoadTheDefault) {
  StopRecord record;
  record.mode = SMGetOut;
  record.result = SPNotReady;
  const std::string saved = testsupport::ArchiveSaveText(record, 2);
  EXPECT_NE(saved.find("stopMode=\"GetOut\""), std::string::npos) << saved;
  EXPECT_NE(saved.find("stopResult=\"NotReady\""), std::string::npos) << saved;
  StopRecord loaded;
  ASSERT_EQ(testsupport::ArchiveLoadFirstPass(saved, loaded), LSOK);
  EXPECT_EQ(loaded.mode, SMGetOut);
  EXPECT_EQ(loaded.result, SPNotReady);

  std::string unknown = saved;
  // The lengths 6 and 8 are those of the replaced names. If a name were not in the text, find
  // would return npos and replace would throw std::out_of_range.
  unknown.replace(unknown.find("GetOut"), 6, "Hover");
  unknown.replace(unknown.find("NotReady"), 8, "Later");
  StopRecord fallback;
  // Both fields start at values other than their defaults, so the checks below prove that loading
  // wrote them.
  fallback.mode = SMLand;
  fallback.result = SPNotFound;
  (void)testsupport::ArchiveLoadFirstPass(unknown, fallback);
  EXPECT_EQ(fallback.mode, SMNone);
  EXPECT_EQ(fallback.result, SPFound);
}

TEST(ParamEntryReadInt, MissingMembersGiveTheDefault) {
  ParamFile file;
  const std::string text = "class Vehicle { count = 12; };";
  ASSERT_EQ(file.ParseText(text.data(), text.size(), "config.cpp"), LSOK);
  const ParamEntryPtr vehicle = file >> "Vehicle";
  EXPECT_EQ(vehicle->ReadInt("missing", 7), 7);
  // The member exists, so its 12 wins over the default 7.
  EXPECT_EQ(vehicle->ReadInt("count", 7), 12);
}

TEST(EntityDefaults, DestroyedMovedAndSharedSounds) {
  // The clock is shared by the whole test program, so it is put back once the last check that
  // needs it is done. The checks before that are EXPECTs, which don't leave the test early.
  const int32_t previousTime = Glob().time;
  Glob().time = 4321;
  Ref<EntityAITypePlain> type = new EntityAITypePlain(ParamEntryPtr());
  Ref<EntityAIFull> entity = new EntityAIFull(nullptr, type, CreateObjectId{});
  entity->SetDamageValue(0.99f);
  EXPECT_FALSE(entity->IsDamageDestroyed());
  entity->SetDamageValue(1.0f);
  EXPECT_TRUE(entity->IsDamageDestroyed());
  // The damage goes back to zero first, so that only the dead flag can make the entity count as
  // destroyed.
  entity->SetDamageValue(0.0f);
  entity->SetDead(true);
  EXPECT_TRUE(entity->IsDamageDestroyed());

  entity->SetStopped(true);
  entity->OnMoved();
  EXPECT_FALSE(entity->IsStopped());
  // Moving ends the stop and starts the still time anew at the current clock, 4321.
  EXPECT_EQ(entity->GetStillSince().Ms(), 4321);
  Glob().time = previousTime;

  EXPECT_TRUE(type->IsGenericType());
  // Both calls must return the same object, not just equal ones, so the addresses are compared.
  EXPECT_EQ(&EmptySoundPars(), &EmptySoundPars());
}

TEST(UIActionList, GrowsByAtLeast32WhenFull) {
  AutoArray<UIAction> actions;
  // The capacity is exactly 10, so the ten additions fill the list without growing it. The
  // eleventh gets index 10 and raises the capacity by 32 to 42.
  actions.Realloc(10);
  for (int i = 0; i < 10; ++i) actions.Add(UIAction());
  EXPECT_EQ(actions.MaxSize(), 10);
  EXPECT_EQ(actions.Add(UIAction()), 10);
  EXPECT_EQ(actions.MaxSize(), 42);
}

} // namespace
