// The vehicle type bank: keys, the live map and the cache, the type factory's
// choice of class, shape lookups, requests and the loading of entity types.
#include <gtest/gtest.h>

#include <string>

#include "El/ParamFile/paramFile.hpp"
#include "lib/Engine/paramFileExt.hpp"
#include "lib/Objects/shapeBank.hpp"
#include "lib/Entities/vehicleTypes.hpp"
#include "tests/lib/Entities/typeConfigFixture.hpp"
#include "tests/lib/World/recordingSound.hpp"
#include "tests/support/debugCapture.hpp"

namespace {

// Puts the configuration text in place, binds the bank's roots, and clears
// both afterwards.
class VehicleTypesTest : public typetest::TypeConfigTest {
protected:
  // Types can hold models, so they are cleared first; a model still held by a type could not be
  // let go by clearing the shape cache.
  void TearDown() override {
    ClearTypesAndConfig();
    GShapes().ClearCache();
  }
};

// The classes are chosen for their differences: Hidden has no scope, Hover and Odd name unknown
// simulations, and Both stands under two roots, so that the factory has to prefer CfgVehicles.
// AI_TYPE_KEYS and THING_KEYS are inside a raw string, where the preprocessor does not expand
// them.
const char *const Roots = R"(
class CfgVehicles {
  class Crate { scope = 2; simulation = "thing"; model = "data\crate"; AI_TYPE_KEYS; THING_KEYS; };
  class Hidden { simulation = "house"; };
  class Tracked { scope = 2; simulation = "ZSU"; AI_TYPE_KEYS; };
  class Hover { scope = 2; simulation = "hovercraft"; };
  class Both {
    scope = 2; simulation = "house"; coefInside = 1; coefInsideHeur = 1; AI_TYPE_KEYS;
    replaceDamaged = ""; replaceDamagedLimit = 0; replaceDamagedHitpoints[] = {};
  };
  class Land_house_1 { scope = 2; simulation = "house"; model = "data\house 1.p3d"; };
  class Bird {
    scope = 2; simulation = "seagull";
    minHeight = 5; avgHeight = 20; maxHeight = 50; maxSpeed = 20; minSpeed = 5; straightDistance = 100;
    acceleration = 4; turning = 1; airFriction2[] = {0, 0, 0}; airFriction1[] = {0, 0, 0}; airFriction0[] = {0, 0, 0};
    canBeShot = 0; singSound[] = {"", 1, 1}; flySound[] = {"", 1, 1};
  };
};
class CfgAmmo {
  class Both { simulation = "shotBullet"; };
  class Bullet { simulation = "shotBullet"; };
};
class CfgNonAIVehicles {
  class Street { simulation = "road"; };
  class Odd { simulation = "wobble"; };
  class Marker { simulation = "mark"; };
  class Missile { simulation = "maverickweapon"; };
};
)";

// A type's key is its class name, compared without case, together with the model name. The two
// spellings of Crate share one type, while each explicit model gets its own, which makes three
// live types. An empty or unknown name gives null.
TEST_F(VehicleTypesTest, KeysAndLiveMap) {
  Use(Roots);
  EXPECT_TRUE(VehicleTypes().New("", "").IsNull());
  EXPECT_EQ(VehicleTypes().NLive(), 0);
  Ref<EntityType> a = VehicleTypes().New("Crate");
  Ref<EntityType> b = VehicleTypes().New("CRATE");
  EXPECT_EQ(a.GetRef(), b.GetRef());
  Ref<EntityType> c = VehicleTypes().New("Crate", "data\\one.p3d");
  Ref<EntityType> d = VehicleTypes().New("Crate", "data\\two.p3d");
  EXPECT_NE(c.GetRef(), d.GetRef());
  EXPECT_NE(a.GetRef(), c.GetRef());
  EXPECT_EQ(VehicleTypes().NLive(), 3);
  EXPECT_TRUE(VehicleTypes().New("Nowhere").IsNull());
}

TEST_F(VehicleTypesTest, ReleasedTypeIsRevivedFromCache) {
  Use(Roots);
  Ref<EntityType> type = VehicleTypes().New("Crate");
  // A plain pointer holds no reference, so the release below really drops the last one. It stays
  // usable because the cache keeps the type.
  EntityType *raw = type;
  type.Free();
  EXPECT_EQ(VehicleTypes().NLive(), 0);
  // NCached counts the given stage and the younger ones, so 2 covers the whole cache. A newly
  // released type enters at stage 0.
  EXPECT_EQ(VehicleTypes().NCached(2), 1);
  EXPECT_EQ(VehicleTypes().CacheStage(raw), 0);
  Ref<EntityType> again = VehicleTypes().New("crate");
  EXPECT_EQ(again.GetRef(), raw);
  // The name is still there after the stay in the cache, with the extension that the configuration
  // leaves out.
  EXPECT_EQ(std::string(again->GetShapeName().Data()), "data\\crate.p3d");
  EXPECT_EQ(VehicleTypes().NCached(2), 0);
  // Stage -1 means the type is not cached; New has moved it back to the live map.
  EXPECT_EQ(VehicleTypes().CacheStage(raw), -1);
  EXPECT_EQ(VehicleTypes().NLive(), 1);
}

// A type that New did not make must not enter the cache on release. If it did, the next request
// for Crate would receive it together with the model set here.
TEST_F(VehicleTypesTest, ATypeMadeOutsideTheBankIsDeletedWithItsModelAndNeverHandedOut) {
  Use(Roots);
  ParamEntryPtr cls = *(Pars() >> "CfgVehicles") >> "Crate";
  Ref<EntityType> made = new EntityAIType(cls);
  made->Load(cls, "");
  Ref<LODShapeWithShadow> model = new LODShapeWithShadow();
  made->SetShape(model);
  {
    testsupport::DebugCapture quiet;
    made.Free();
  }
  EXPECT_EQ(VehicleTypes().NCached(2), 0);
  // A count of one is the local reference alone, so the deleted type has given its own back.
  EXPECT_EQ(model->RefCounter(), 1) << "the type let its model go";
  Ref<EntityType> banked = VehicleTypes().New("Crate");
  EXPECT_EQ(banked->GetShape(), nullptr);
}

TEST_F(VehicleTypesTest, CacheAgesByFramesAndFreesAll) {
  Use(Roots);
  // The frame number is global, so it is saved here and restored on the last line. The test uses
  // only EXPECT checks, so that line is reached even when one fails.
  const int32_t start = GlobalFrameNumber();
  Ref<EntityType> oldest = VehicleTypes().New("Crate");
  EntityType *raw = oldest;
  oldest.Free();
  // Each round releases a type, ages the cache and steps the frame. After two rounds Crate is at
  // stage 2 and Tracked at stage 1, while Bird, released afterwards, is at stage 0.
  VehicleTypes().AgeRecent();
  FrameCounterStep();
  Ref<EntityType> middle = VehicleTypes().New("Tracked");
  middle.Free();
  VehicleTypes().AgeRecent();
  FrameCounterStep();
  EXPECT_EQ(VehicleTypes().CacheStage(raw), 2);
  Ref<EntityType> newest = VehicleTypes().New("Bird");
  newest.Free();
  // The counts are cumulative: 1 for Bird, 2 with Tracked, 3 with Crate.
  EXPECT_EQ(VehicleTypes().NCached(0), 1);
  EXPECT_EQ(VehicleTypes().NCached(1), 2);
  EXPECT_EQ(VehicleTypes().NCached(2), 3);
  // Ageing once more leaves Crate at stage 2, the last one, and drops nothing: the total is still
  // 3.
  VehicleTypes().AgeRecent();
  FrameCounterStep();
  EXPECT_EQ(VehicleTypes().CacheStage(raw), 2);
  EXPECT_EQ(VehicleTypes().NCached(2), 3);
  EXPECT_GT(VehicleTypes().MemoryControlled(), 0u);
  // FreeAll deletes the cached types, so raw must not be used after this line.
  EXPECT_GT(VehicleTypes().FreeAll(), 0u);
  for (int stage = 0; stage < 3; ++stage) EXPECT_EQ(VehicleTypes().NCached(stage), 0);
  EXPECT_EQ(VehicleTypes().MemoryControlled(), 0u);
  EXPECT_EQ(VehicleTypes().MemoryControlledRecent(), 0u);
  SetGlobalFrameNumber(start);
}

TEST_F(VehicleTypesTest, FreeOnDemandIdentity) {
  EXPECT_FLOAT_EQ(VehicleTypes().Priority(), 0.02f);
  EXPECT_EQ(std::string(VehicleTypes().GetDebugName().Data()), "VehTypes");
}

// isAI tells whether the factory made an EntityAIType, and instanceable whether the scope ended
// above zero. Tracked asks for scope 2 and still ends at zero because its simulation makes the
// type abstract.
TEST_F(VehicleTypesTest, FactoryChoosesClassBySimulation) {
  Use(Roots);
  struct Case {
    const char *name;
    bool isAI;
    bool instanceable;
    const char *report; // expected text in the log, or null for none
  };
  const Case cases[] = {
      {"Hidden", true, false, "No entry 'config.cpp/CfgVehicles/Hidden.scope'."},
      {"Tracked", true, false, nullptr},
      {"Hover", true, false, "Unrecognized CfgVehicles simulation hovercraft in config.cpp/CfgVehicles/Hover/"},
      {"Crate", true, true, nullptr},
      {"Both", true, true, nullptr},
      {"Bird", false, true, nullptr},
      // An ammunition class reads its required keys by member access.
      {"Bullet", false, true, "No entry 'config.cpp/CfgAmmo/Bullet.hit'."},
      {"Odd", false, false, "Unrecognized CfgNonAIVehicles simulation wobble in config.cpp/CfgNonAIVehicles/Odd/"},
      {"Marker", false, true, nullptr},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    // The capture has to be in place before New, since the reports are written while the type is
    // being made.
    testsupport::DebugCapture log;
    Ref<EntityType> type = VehicleTypes().New(c.name);
    ASSERT_TRUE(type.NotNull());
    EXPECT_EQ(dynamic_cast<EntityAIType *>(type.GetRef()) != nullptr, c.isAI);
    EXPECT_EQ(type->GetScope() > 0, c.instanceable);
    if (c.report) EXPECT_TRUE(log.Has(c.report)) << log.Text();
    else {
      // A null report rules out only these two texts; other lines may still be logged.
      EXPECT_FALSE(log.Has("Unrecognized")) << log.Text();
      EXPECT_FALSE(log.Has("No entry")) << log.Text();
    }
    if (c.report) {
      // A missing key must be reported as missing and not bring a second complaint about its
      // value.
      EXPECT_FALSE(log.Has("is not a value")) << log.Text();
    }
  }
  // A road class exists in the configuration but gets no type at all, unlike the unknown
  // simulation of Odd, which gets one that cannot be instanced.
  EXPECT_TRUE(VehicleTypes().New("Street").IsNull());
  EXPECT_NE(dynamic_cast<EntityPlainTypeNoProxy *>(VehicleTypes().New("Missile").GetRef()), nullptr);
}

// A name starting with # makes a type without a configuration entry, and the rest of the name
// becomes its simulation. On release it is deleted and not cached, so both counts end at zero.
TEST_F(VehicleTypesTest, InternalTypesAreDeletedOnRelease) {
  Use(Roots);
  Ref<EntityType> mark = VehicleTypes().New("#mark");
  ASSERT_NE(dynamic_cast<EntityInternalType *>(mark.GetRef()), nullptr);
  EXPECT_EQ(std::string(mark->GetSimName().Data()), "mark");
  EXPECT_FALSE(mark->HasParamEntry());
  EXPECT_EQ(mark->GetScope(), 1);
  mark.Free();
  EXPECT_EQ(VehicleTypes().NCached(2), 0);
  EXPECT_EQ(VehicleTypes().NLive(), 0);
}

TEST_F(VehicleTypesTest, ShapesAndRequests) {
  Use(Roots);
  // The class name is the file name without folder and extension, with the blank turned into an
  // underscore and Land_ put in front.
  EXPECT_EQ(std::string(LandClassName("data\\house 1.p3d").Data()), "Land_house_1");
  Ref<EntityType> house = VehicleTypes().FindShape("data\\house 1.p3d");
  ASSERT_TRUE(house.NotNull());
  EXPECT_EQ(std::string(house->GetName().Data()), "Land_house_1");
  {
    testsupport::DebugCapture log;
    // FindShape looks for the Land_ class only. Having none is an ordinary answer, so nothing may
    // be logged.
    EXPECT_TRUE(VehicleTypes().FindShape("data\\rock.p3d").IsNull());
    EXPECT_EQ(log.Text(), "");
  }
  Ref<EntityType> crate = VehicleTypes().New("Crate");
  testsupport::DebugCapture log;
  // FindByShape compares the model name without case and accepts a class of another name, but logs
  // that it expected Land_crate.
  Ref<EntityType> found = VehicleTypes().FindByShape("DATA\\crate.p3d");
  EXPECT_EQ(found.GetRef(), crate.GetRef());
  EXPECT_TRUE(log.Has("Found Crate, expected Land_crate")) << log.Text();
  EXPECT_EQ(VehicleTypes().FindByShapeAndSimulation("data\\crate.p3d", "THING").GetRef(), crate.GetRef());
  EXPECT_TRUE(VehicleTypes().FindByShapeAndSimulation("data\\crate.p3d", "house").IsNull());
  EXPECT_TRUE(VehicleTypes().Request("#x"));
  // Request also answers true for a class that does not exist, so true is no proof that a type can
  // be made.
  EXPECT_TRUE(VehicleTypes().Request("Nowhere"));
  EXPECT_TRUE(VehicleTypes().Request("Crate"));
  EXPECT_TRUE(VehicleTypes().RequestShape("data\\house 1.p3d"));
}

TEST_F(VehicleTypesTest, PreloadCachesUnscopedClasses) {
  Use(R"(
class CfgVehicles {
  class Noise { vehicleClass = "sounds"; simulation = "thing"; };
  class Mine { vehicleClass = "Mines"; simulation = "thing"; };
  class Public { scope = 2; simulation = "thing"; };
  class Base { simulation = "thing"; };
};
class CfgNonAIVehicles { class Spark { simulation = "explosion"; }; };
)");
  testsupport::DebugCapture log;
  VehicleTypes().Preload();
  // Two of the five classes stay in the cache. None is live, since the preload keeps no reference
  // of its own.
  EXPECT_EQ(VehicleTypes().NCached(2), 2);
  EXPECT_EQ(VehicleTypes().NLive(), 0);
  EXPECT_TRUE(log.Has("VehicleTypeBank::Preload beg - mem 1048576"));
  EXPECT_TRUE(log.Has("VehicleTypeBank::Preload end - mem 1048576"));
  // The last figure is the end less the beginning: 1048576 - 1048576 = 0.
  EXPECT_TRUE(log.Has("VehicleTypeBank::Preload mem 0"));
}

TEST_F(VehicleTypesTest, PreloadFlushesTheSoundBackEndOfNoBank) {
  Use("class CfgVehicles {};");
  // Without a back end the preload skips it.
  VehicleTypes().Preload();
  RecordingSoundScope sound;
  VehicleTypes().Preload();
  // Only the second call had a back end to record it, so the list holds exactly one flush, with a
  // null bank.
  EXPECT_EQ(sound.system.flushedBanks, std::vector<QFBank *>{nullptr});
}

TEST_F(VehicleTypesTest, LoadReadsKeys) {
  Use(R"(
class CfgNonAIVehicles {
  class Zero { simulation = "mark"; armorStructural = 0; placement = "SLOPE"; animated = 5; model = "data\house"; };
  class Four { simulation = "mark"; armorStructural = 4; placement = "upright"; };
  class Bare { simulation = "mark"; };
};
)");
  Ref<EntityType> zero = VehicleTypes().New("Zero");
  Ref<EntityType> four = VehicleTypes().New("Four");
  Ref<EntityType> bare = VehicleTypes().New("Bare");
  // The inverse of armour 4 is 0.25. Zero armour gives a large finite number in place of a
  // division by zero, and a missing key counts as 1.
  EXPECT_FLOAT_EQ(zero->GetInvArmorStructural(), 1e10f);
  EXPECT_FLOAT_EQ(four->GetInvArmorStructural(), 0.25f);
  EXPECT_FLOAT_EQ(bare->GetInvArmorStructural(), 1.0f);
  // Placement names are compared without case: "SLOPE" gives 2 and "upright" 0. The animated value
  // 5 is brought down to 1.
  EXPECT_EQ(zero->GetPlacement(), 2);
  EXPECT_EQ(four->GetPlacement(), 0);
  EXPECT_EQ(zero->GetAnimated(), 1);
  EXPECT_EQ(std::string(zero->GetShapeName().Data()), "data\\house.p3d");
  // A missing model stays empty and does not turn into a bare extension.
  EXPECT_TRUE(bare->GetShapeName().IsEmpty());
  // Holding the shape raises the scope from 1 to 2 even though there is no model, and the release
  // takes it back.
  bare->ShapeAddRef();
  EXPECT_EQ(bare->GetScope(), 2);
  EXPECT_TRUE(bare->PreloadShape());
  bare->ShapeRelease();
  EXPECT_EQ(bare->GetScope(), 1);
}

TEST_F(VehicleTypesTest, AbstractClassAndParents) {
  Use(R"(
class CfgVehicles {
  class All { scope = 0; simulation = "thing"; };
  class Box : All { scope = 2; simulation = "thing"; };
  class Other { scope = 2; simulation = "thing"; };
  class Lorry { scope = 1; simulation = "zsu"; };
};
)");
  testsupport::DebugCapture log;
  Ref<EntityType> lorry = VehicleTypes().New("Lorry");
  // The class asks for scope 1, but its simulation allows abstract types only, so the type is
  // reported and forced to scope 0.
  EXPECT_TRUE(log.Has("Simulation config.cpp/CfgVehicles/Lorry/ : type must be abstract")) << log.Text();
  EXPECT_EQ(lorry->GetScope(), 0);
  Ref<EntityType> box = VehicleTypes().New("Box");
  ASSERT_TRUE(box->GetParentType() != nullptr);
  EXPECT_EQ(std::string(box->GetParentType()->GetName().Data()), "All");
  EXPECT_TRUE(box->IsKindOf("ALL"));
  // Other has the same simulation as Box but is not its ancestor; kinship follows the class tree
  // alone.
  EXPECT_FALSE(box->IsKindOf("Other"));
  EXPECT_TRUE(box->IsKindOf(box->GetParentType()));
}

TEST_F(VehicleTypesTest, ModelDataWithoutModel) {
  Use(R"(
class CfgNonAIVehicles {
  class Inner { simulation = "mark"; armor = 1; };
  class Part : Inner {
    animateTextures[] = {"sel", 2, "still", 0};
    class HitPoints {
      class HitBody { armor = 3; material = 1; name = "body"; passThrough = 1; };
      class HitEngine { armor = 0.5; material = 2; name = "engine"; passThrough = 0; depends = "HitBody * 0.5"; };
      class HitBroken { armor = 1; material = 0; name = "x"; passThrough = 1; depends = "(("; };
    };
  };
  class Missile { simulation = "maverickweapon"; };
};
)");
  Ref<EntityType> part = VehicleTypes().New("Part");
  // The capture starts after New, so the compile error must come from ShapeAddRef. That is where
  // hit points and animated textures are read, with or without a model.
  testsupport::DebugCapture log;
  part->ShapeAddRef();
  EXPECT_TRUE(log.Has("Error compiling '((' in 'HitBroken'")) << log.Text();
  // HitBroken loses only its dependency and stays in the list. Dropping it would shift the indices
  // of later hit points.
  ASSERT_EQ(part->GetHitPoints().Size(), 3);
  EXPECT_FLOAT_EQ(part->GetHitPoints()[0].armor, 3.0f);
  EXPECT_TRUE(part->GetHitPoints()[1].hasDependency);
  EXPECT_FALSE(part->GetHitPoints()[2].hasDependency);
  EXPECT_EQ(part->FindHitPoint("hitengine"), 1);
  log.Clear();
  EXPECT_EQ(part->FindHitPoint("HitWing"), -1);
  EXPECT_TRUE(log.Has("class HitPoints::HitWing not found in Part")) << log.Text();
  ASSERT_EQ(part->GetAnimatedTextures().Size(), 2);
  // The configured number is a duration and speed its inverse: 2 gives 0.5, and 0 gives 0 and not
  // an infinite speed.
  EXPECT_FLOAT_EQ(part->GetAnimatedTextures()[0]->speed, 0.5f);
  EXPECT_FLOAT_EQ(part->GetAnimatedTextures()[1]->speed, 0.0f);
  part->ShapeRelease();

  Ref<EntityType> missile = VehicleTypes().New("Missile");
  log.Clear();
  // This type has no proxies, so it answers null and -1 and logs the attempt.
  EXPECT_EQ(missile->GetProxy(0, 0), nullptr);
  EXPECT_EQ(missile->GetProxyBone(0, 0), -1);
  EXPECT_TRUE(log.Has("No proxy, cannot get")) << log.Text();
}

TEST_F(VehicleTypesTest, ModelIsHeldWhileUsed) {
  Use(R"(
class CfgNonAIVehicles {
  class Turned { simulation = "mark"; model = "data\vt box"; reversed = 1; };
  class Upright { simulation = "mark"; model = "data\vt box"; };
};
)");
  struct Case {
    const char *name;
    // The flags under which the shape bank must find the model; reversed = 1 turns 2 into 3.
    uint32_t flags;
  } cases[] = {{"Turned", 3}, {"Upright", 2}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    Ref<EntityType> type = VehicleTypes().New(c.name);
    type->ShapeAddRef();
    type->ShapeAddRef();
    ASSERT_NE(type->GetShape(), nullptr);
    EXPECT_EQ(GShapes().Find(RStringB("data\\vt box.p3d"), c.flags, false), type->GetShape());
    // With two holds taken, the first release keeps the model and scope 2, and only the second
    // lets the model go.
    type->ShapeRelease();
    EXPECT_NE(type->GetShape(), nullptr);
    EXPECT_EQ(type->GetScope(), 2);
    type->ShapeRelease();
    EXPECT_EQ(type->GetShape(), nullptr);
    testsupport::DebugCapture log;
    type->ShapeAddRef();
    // Even setting the very same shape is reported while the type is in use.
    type->SetShape(type->GetShape());
    EXPECT_TRUE(log.Has("changed when used.")) << log.Text();
    type->ShapeRelease();
  }
}

// A type class that requires a skeleton, as the skeletal types do.
class SkeletalTestType : public EntityPlainType {
public:
  using EntityPlainType::EntityPlainType;
  // _animated is set after the base Load because that call fills it from the configuration and
  // would overwrite an earlier value.
  void Load(const ParamEntryPtr &cls, const char *shapeName) override {
    EntityPlainType::Load(cls, shapeName);
    _animated = 2;
  }
};

TEST_F(VehicleTypesTest, ModelWithoutSkeletonIsReportedOncePerLoad) {
  Use(R"(
class CfgNonAIVehicles { class Puppet { simulation = "mark"; model = "data\vt puppet"; }; };
)");
  ParamEntryPtr cls = Pars().FindEntry("CfgNonAIVehicles")->FindEntry("Puppet");
  // The bank would pick its own class for this simulation, so the test class is built and loaded
  // by hand.
  Ref<EntityType> type = new SkeletalTestType(cls);
  type->Load(cls, "");
  testsupport::DebugCapture log;
  type->ShapeAddRef();
  type->ShapeAddRef();
  const std::string text = log.Text();
  const std::string line = "Empty or no skeleton detected in Puppet";
  const size_t first = text.find(line);
  EXPECT_NE(first, std::string::npos) << text;
  // Two holds cause one load and so one line. If the line were missing, first + 1 would wrap to
  // zero and search from the start, so only the check above would fail.
  EXPECT_EQ(text.find(line, first + 1), std::string::npos) << text;
  type->ShapeRelease();
  type->ShapeRelease();
}

} // namespace
