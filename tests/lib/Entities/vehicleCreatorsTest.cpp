// The creators: NewVehicle's refusals and its table (exact "vasi"), the
// class check of the world, the object kind and model reference of a made
// entity, and NewNonAIVehicle's and CreateNonAIVehicle's entity rows.
#include <gtest/gtest.h>

#include <string>

#include "lib/Entities/entityAnimator.hpp"
#include "lib/Entities/vehicleCreators.hpp"
#include "tests/lib/Entities/entityFixtures.hpp"
#include "tests/lib/Entities/typeConfigFixture.hpp"

namespace creatortest {

const char *const CreatorConfig = R"(
class CfgVehicles {
  class Hidden { scope = 0; simulation = "thing"; AI_TYPE_KEYS; THING_KEYS; };
  class Lamp { scope = 2; simulation = "VASI"; };
  class Shed {
    scope = 2; simulation = "house"; coefInside = 1; coefInsideHeur = 1;
    replaceDamaged = ""; replaceDamagedLimit = 0; replaceDamagedHitpoints[] = {};
  };
  class Barrel { scope = 2; simulation = "Thing"; AI_TYPE_KEYS; THING_KEYS; };
  class Pole { scope = 2; simulation = "door"; AI_TYPE_KEYS; };
  class Gate { scope = 2; simulation = "Car"; AI_TYPE_KEYS; };
};
class CfgNonAIVehicles {
  class Spinner { simulation = "animator"; };
  class Sign { simulation = "alwaysshow"; };
  class Weird { simulation = "weirdsim"; };
};
)";

// What the test creator saw: the type's model references while it ran.
struct CreatorRecord {
  int shapeRefs = -1;
  int calls = 0;
};
CreatorRecord &CreatorSeen() {
  static CreatorRecord record;
  return record;
}

// A primary entity, as a class that makes static entities would.
Ref<Object> CreatePrimaryEntity(EntityType *type, bool) {
  ++CreatorSeen().calls;
  CreatorSeen().shapeRefs = type->GetShapeRefCount();
  Ref<Entity> entity = new entitytest::OpenEntity(nullptr, type);
  entity->SetObjectType(Object::Primary);
  return Ref<Object>(entity.GetRef());
}

class VehicleCreatorsTest : public typetest::TypeConfigTest {
protected:
  void SetUp() override {
    Use(CreatorConfig);
    CreatorSeen() = CreatorRecord{};
    previousThing = RegisterEntityCreator(EntityCreatorSlot::Thing, nullptr);
    previousDoor = RegisterEntityCreator(EntityCreatorSlot::Door, nullptr);
  }
  void TearDown() override {
    RegisterEntityCreator(EntityCreatorSlot::Thing, previousThing);
    RegisterEntityCreator(EntityCreatorSlot::Door, previousDoor);
    ClearTypesAndConfig();
  }
  // The rows' creators of the linked classes, put back after the test.
  EntityCreator previousThing = nullptr, previousDoor = nullptr;
  entitytest::EntityLines lines;
  entitytest::WorldScope scope;
};

TEST_F(VehicleCreatorsTest, NewVehicleRefusesWhatItCannotMake) {
  RegisterEntityCreator(EntityCreatorSlot::Thing, CreatePrimaryEntity);
  EXPECT_EQ(NewVehicle(VehicleTypes().New("Hidden")).GetRef(), nullptr);
  EXPECT_EQ(lines.Count("report: Cannot create entity with abstract type Hidden (scope = private?)"), 1);
  // The factory lower-cases "VASI"; the creator compares it exactly.
  EXPECT_EQ(NewVehicle(VehicleTypes().New("Lamp")).GetRef(), nullptr);
  EXPECT_EQ(lines.Count("error: Unknown vehicle type: Lamp VASI"), 1);
  // By name, anything but an AI type is a bad vehicle type.
  EXPECT_EQ(NewVehicle("Sign").GetRef(), nullptr);
  EXPECT_EQ(NewVehicle("Nowhere").GetRef(), nullptr);
  EXPECT_EQ(lines.Count("message 3: Bad vehicle type Sign"), 1);
  EXPECT_EQ(lines.Count("message 3: Bad vehicle type Nowhere"), 1);
  // A row whose class has not landed gives nothing, silently.
  Ref<EntityType> pole = VehicleTypes().New("Pole");
  lines.lines.clear();
  EXPECT_EQ(NewVehicle(pole).GetRef(), nullptr);
  EXPECT_TRUE(lines.lines.empty());
  EXPECT_EQ(CreatorSeen().calls, 0);
}

TEST_F(VehicleCreatorsTest, AMadeEntityIsAVehicleAndGivesTheModelReferenceBack) {
  RegisterEntityCreator(EntityCreatorSlot::Thing, CreatePrimaryEntity);
  Ref<EntityType> type = VehicleTypes().New("Barrel");
  const int before = type->GetShapeRefCount();
  Ref<Entity> barrel = NewVehicle(type);
  ASSERT_NE(barrel.GetRef(), nullptr);
  EXPECT_EQ(barrel->GetObjectType(), Object::TypeVehicle);
  EXPECT_EQ(CreatorSeen().shapeRefs, before + 1);
  // The entity holds its own reference while it lives, and no other stays.
  EXPECT_EQ(type->GetShapeRefCount(), before + 1);
  barrel.Free();
  EXPECT_EQ(type->GetShapeRefCount(), before);
  EXPECT_TRUE(lines.lines.empty());
}

TEST_F(VehicleCreatorsTest, ARefusedClassIsWarnedAboutAndMadeAllTheSame) {
  RegisterEntityCreator(EntityCreatorSlot::Thing, CreatePrimaryEntity);
  scope.world.classAllowed = false;
  Ref<Entity> barrel = NewVehicle("Barrel");
  EXPECT_NE(barrel.GetRef(), nullptr);
  // The missing-addons text (empty until the missions bind it), a line
  // break and the class's owner (none for a configuration read from text).
  EXPECT_EQ(lines.Count("warning: \n"), 1);
}

// An AI type that answers as the door type does.
class DoorLikeType : public EntityAITypePlain {
public:
  using EntityAITypePlain::EntityAITypePlain;
  bool IsDoorType() const override { return true; }
};

TEST_F(VehicleCreatorsTest, ADoorTypeOfACarSimulationMakesADoor) {
  RegisterEntityCreator(EntityCreatorSlot::Door, CreatePrimaryEntity);
  ParamEntryPtr cls = *(Pars() >> "CfgVehicles") >> "Gate";
  Ref<DoorLikeType> door = new DoorLikeType(cls);
  door->Load(cls, "");
  ASSERT_STREQ(door->GetSimName().Data(), "Car");
  lines.lines.clear();
  EXPECT_NE(NewVehicle(door).GetRef(), nullptr);
  EXPECT_EQ(CreatorSeen().calls, 1);
  // Any other type of that simulation goes to the car's row, whose class
  // makes no car of a type that is not a car type.
  Ref<EntityAITypePlain> car = new EntityAITypePlain(cls);
  car->Load(cls, "");
  EXPECT_EQ(NewVehicle(car).GetRef(), nullptr);
  EXPECT_EQ(CreatorSeen().calls, 1);
  EXPECT_EQ(lines.Count("error: Unknown vehicle type: Gate Car"), 0) << testing::PrintToString(lines.lines);
}

TEST_F(VehicleCreatorsTest, TheNonAIRowsMakeTheAnimatorAndRefuseTheRest) {
  Ref<Object> spinner = NewNonAIVehicle("Spinner");
  auto *animator = dynamic_cast<EntityAnimator *>(spinner.GetRef());
  ASSERT_NE(animator, nullptr);
  EXPECT_EQ(animator->GetActor(), nullptr);
  EXPECT_EQ(NewNonAIVehicle("Weird").GetRef(), nullptr);
  EXPECT_EQ(lines.Count("log: Unknown vehicle simulation weirdsim: type Weird"), 1);

  // CreateNonAIVehicle needs an entity.
  Ref<Entity> created = CreateNonAIVehicle("Spinner");
  EXPECT_NE(created.GetRef(), nullptr);
  EXPECT_EQ(created->GetObjectType(), Object::TypeVehicle);
  EXPECT_EQ(CreateNonAIVehicle("Sign").GetRef(), nullptr);
  EXPECT_EQ(lines.Count("report: Cannot create non-ai vehicle Sign,"), 1);
  EXPECT_EQ(CreateNonAIVehicle(VehicleTypes().New("Sign")).GetRef(), nullptr);
  EXPECT_EQ(lines.Count("report: Cannot create non-ai vehicle Sign,"), 2);
  // The plain object itself is still made by NewNonAIVehicle.
  EXPECT_NE(NewNonAIVehicle("Sign").GetRef(), nullptr);
}

} // namespace creatortest
