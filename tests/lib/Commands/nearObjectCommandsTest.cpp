// The near-object queries on a landscape of 50 m squares, flat at height
// 10: nearObjects walks the squares x outer and z inner and keeps typed
// objects (of a kind of the named type), nearestObjects keeps any object
// (or AI entities of a kind of a listed type) nearest first by horizontal
// distance; the operand errors, a radius that covers everything, NaN
// radii and centres, and every square's list released after a query;
// nearEntities over the world's entity lists.
#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <map>
#include <string>
#include <vector>

#include "lib/Commands/gameGeometryCommands.hpp"
#include "lib/Entities/entityAI.hpp"
#include "lib/Entities/objectTyped.hpp"
#include "lib/Entities/vehicleTypes.hpp"
#include "lib/Landscape/landscape.hpp"
#include "lib/Landscape/objectList.hpp"
#include "tests/lib/Commands/scriptGroupFixture.hpp"
#include "tests/lib/Landscape/objectListFixtures.hpp"

namespace nearobjectcommandstest {

const char *const NearTypes = R"(
class CfgVehicles {
  class All { AI_TYPE_KEYS; };
  class Car : All {};
  class CarFixture : Car {};
  class CarWreck : Car {};
  class HouseFixture : All {};
  class LampFixture : All {};
  class Man : All {};
  class SoldierFixture : Man {};
  class Static : All {};
  class WallFixture : Static {};
};
)";

constexpr float NaN = std::numeric_limits<float>::quiet_NaN();

using Names = std::vector<std::string>;

class NearObjectCommandsTest : public commandtest::ScriptWorldTest<gamevaluetest::ScriptWorld, gamevaluetest::ScriptNetwork> {
protected:
  void SetUp() override {
    InstallWorld(FlatLand(8, 8, 50.0f));
    Use(NearTypes);
    StartScripts();
    Place("C2", AI("CarFixture"), Vector3P(90, 10, 180));
    Place("U", new objlisttest::TestObject(nullptr, ObjectId::Static(1, 4, 0)), Vector3P(95, 10, 200));
    Place("K", Typed("CarWreck"), Vector3P(100, 10, 190));
    Place("H1", Typed("HouseFixture"), Vector3P(110, 10, 200));
    Place("C1", AI("CarFixture"), Vector3P(103, 10, 204));
    Place("L", Typed("LampFixture"), Vector3P(100, 20, 200));
  }
  void TearDown() override {
    objects.clear();
    GLandscape = nullptr;
    terrain.landscape.reset();
    ScriptWorldTest::TearDown();
  }
  Object *AI(const char *type) {
    Ref<EntityType> kind = VehicleTypes().New(type);
    auto *aiType = dynamic_cast<EntityAIType *>(kind.GetRef());
    EXPECT_NE(aiType, nullptr) << type;
    return new EntityAI(nullptr, aiType, CreateObjectId{});
  }
  Object *Typed(const char *type) {
    Ref<EntityType> kind = VehicleTypes().New(type);
    EXPECT_TRUE(kind) << type;
    return new ObjectTyped(nullptr, kind.GetRef(), CreateObjectId{});
  }
  // Filed in the square of its position and known to scripts by the name.
  void Place(const std::string &name, Object *object, const Vector3P &position) {
    Ref<Object> held = object;
    object->SetPosition(position);
    const float grid = GLandscape->GetLandGrid();
    GLandscape->AddObjectToSquare(object, int(position.X() / grid), int(position.Z() / grid));
    Set(name, object);
    names[object] = name;
    objects.push_back(held);
  }
  std::vector<std::string> NamesOf(const GameValue &value) {
    std::vector<std::string> out;
    for (const GameValue &item : value.GetArray()) {
      const auto found = names.find(GetValueObject(item));
      out.push_back(found == names.end() ? "?" : found->second);
    }
    return out;
  }
  std::vector<std::string> Near(const std::string &text) { return NamesOf(Run(text)); }
  // The use count of every square's list.
  std::vector<int> Uses() const {
    std::vector<int> uses;
    for (int x = 0; x < GLandscape->GetLandRange(); ++x)
      for (int z = 0; z < GLandscape->GetLandRange(); ++z)
        if (const ObjectListFull *list = GLandscape->GetObjectList(x, z)) uses.push_back(list->GetUsed());
    return uses;
  }

  std::vector<Ref<Object>> objects;
  std::map<Object *, std::string> names;
};

TEST_F(NearObjectCommandsTest, NearObjectsWalkTheSquaresAndKeepTypedObjectsInside) {
  const struct {
    const char *statement;
    Names result;
  } cases[] = {
      // U has no type and is never taken.
      {"[100, 200] nearObjects 30", {"C2", "K", "H1", "C1", "L"}},
      // 3 and 4 m away: exactly on the radius counts as inside.
      {"[100, 200] nearObjects 5", {"C1"}},
      // L stands 10 m above the centre.
      {"[100, 200] nearObjects 9.9", {"C1"}},
      {"[100, 200] nearObjects 10", {"K", "H1", "C1", "L"}},
      {"[100, 200] nearObjects [\"Car\", 30]", {"C2", "K", "C1"}},
      {"[100, 200] nearObjects [\"NoSuchType\", 30]", {}},
      {"C1 nearObjects 0", {"C1"}},
  };
  for (const auto &c : cases) EXPECT_EQ(Near(c.statement), c.result) << c.statement;
}

TEST_F(NearObjectCommandsTest, NearObjectsOperandErrorsGiveAnEmptyArray) {
  const struct {
    const char *left, *right;
    std::string error;
  } cases[] = {
      {"[100, 200]", "[\"Car\", 30, 1]", "dim 3 2"},
      {"[100, 200]", "[5, 30]", TypeError(GameScalar, GameString)},
      {"[100, 200]", "[\"Car\", \"30\"]", TypeError(GameString, GameScalar)},
      {"objNull", "5", "dim 0 3"},
  };
  for (const auto &c : cases) {
    const GameValue left = Run(c.left), right = Run(c.right);
    const GameValue result = GetNearObjects(state.get(), left, right);
    EXPECT_NE(ErrorText().find(c.error), std::string::npos) << c.left << " " << c.right << ": " << ErrorText();
    EXPECT_TRUE(result.GetType() == GameArray && result.GetArray().Size() == 0) << c.left << " " << c.right;
  }
}

TEST_F(NearObjectCommandsTest, NearestObjectsSortByHorizontalDistance) {
  // L 0, U and C1 5, K and H1 10, C2 22.36; the order within a tie is free.
  Names all = Near("nearestObjects [[100, 200], [], 30]");
  ASSERT_EQ(all.size(), 6u);
  EXPECT_EQ(all[0], "L");
  std::sort(all.begin() + 1, all.begin() + 3);
  std::sort(all.begin() + 3, all.begin() + 5);
  EXPECT_EQ(Names(all.begin() + 1, all.begin() + 5), (Names{"C1", "U", "H1", "K"}));
  EXPECT_EQ(all[5], "C2");
  // With a filter only AI entities: K is typed but no AI entity. An empty
  // name finds no type and matches nothing.
  EXPECT_EQ(Near("nearestObjects [[100, 200], [\"Car\"], 30]"), (Names{"C1", "C2"}));
  EXPECT_EQ(Near("nearestObjects [[100, 200], [\"\", \"Car\"], 30]"), (Names{"C1", "C2"}));
  EXPECT_EQ(Near("nearestObjects [[100, 200], [\"NoSuchType\"], 30]"), Names{});
  EXPECT_EQ(Near("nearestObjects [C1, [\"CarFixture\"], 30]").front(), "C1");
}

TEST_F(NearObjectCommandsTest, NearestObjectsOperandErrorsGiveAnEmptyArray) {
  const struct {
    const char *operand;
    std::string error;
  } cases[] = {
      {"[[100, 200], \"Car\", 30]", TypeError(GameString, GameArray)},
      {"[[100, 200], [\"Car\", 5], 30]", TypeError(GameScalar, GameString)},
      {"[[100, 200], [], \"30\"]", TypeError(GameString, GameScalar)},
      {"[[100, 200], []]", "dim 2 3"},
      {"[[100], [], 30]", "dim 1 3"},
  };
  for (const auto &c : cases) {
    const GameValue result = GetNearestObjects(state.get(), Run(c.operand));
    EXPECT_NE(ErrorText().find(c.error), std::string::npos) << c.operand << ": " << ErrorText();
    EXPECT_TRUE(result.GetType() == GameArray && result.GetArray().Size() == 0) << c.operand;
  }
}

TEST_F(NearObjectCommandsTest, AHugeRadiusWalksTheWholeMapAndNaNFindsNothing) {
  // A small map: 4 x 4 squares with one typed object in each corner square.
  objects.clear();
  names.clear();
  GLandscape = &FlatLand(4, 4, 50.0f);
  const Vector3P corners[] = {Vector3P(10, 10, 10), Vector3P(190, 10, 10), Vector3P(10, 10, 190),
                              Vector3P(190, 10, 190)};
  for (int i = 0; i < 4; ++i) Place("T" + std::to_string(i), Typed("HouseFixture"), corners[i]);
  Names found = Near("[100, 100] nearObjects 1e9");
  std::sort(found.begin(), found.end());
  EXPECT_EQ(found, (Names{"T0", "T1", "T2", "T3"}));
  found = NamesOf(GetNearestObjects(state.get(), gamevaluetest::NumbersOf({gamevaluetest::NumbersOf({GameValue(100.0f), GameValue(100.0f)}),
                                                                          GameValue(GameArrayType()), GameValue(1e9f)})));
  EXPECT_EQ(found.size(), 4u);
  const GameValue centre = gamevaluetest::NumbersOf({GameValue(100.0f), GameValue(100.0f)});
  const GameValue nanCentre = gamevaluetest::NumbersOf({GameValue(NaN), GameValue(100.0f)});
  EXPECT_EQ(NamesOf(GetNearObjects(state.get(), centre, GameValue(NaN))), Names{});
  EXPECT_EQ(NamesOf(GetNearObjects(state.get(), nanCentre, GameValue(1e9f))), Names{});
  EXPECT_EQ(NamesOf(GetNearestObjects(state.get(), gamevaluetest::NumbersOf({centre, GameValue(GameArrayType()), GameValue(NaN)}))),
            Names{});
  EXPECT_EQ(
      NamesOf(GetNearestObjects(state.get(), gamevaluetest::NumbersOf({nanCentre, GameValue(GameArrayType()), GameValue(1e9f)}))),
      Names{});
}

TEST_F(NearObjectCommandsTest, EverySquaresListIsReleasedAfterAQuery) {
  const std::vector<int> before = Uses();
  ASSERT_FALSE(before.empty());
  for (const char *statement : {"[100, 200] nearObjects 30", "[100, 200] nearObjects [\"Car\", 1e9]",
                                "nearestObjects [[100, 200], [], 1e9]", "nearestObjects [[100, 200], [\"Car\"], 30]"}) {
    Run(statement);
    EXPECT_EQ(Uses(), before) << statement;
  }
}

// ---- the entity search over the world's entity lists ----

// Entities of the world's lists around (0, 10, 0), none filed in a square:
// two soldiers (one exactly 5 m away, one just beyond), a destroyed one, a
// wall of a "Static" kind and a car.
class NearEntitiesCommandTest : public NearObjectCommandsTest {
protected:
  void SetUp() override {
    NearObjectCommandsTest::SetUp();
    world.SetStaticType(VehicleTypes().New("Static").GetRef());
    Enter("M1", "SoldierFixture", Vector3P(3, 10, 4));
    Enter("M2", "SoldierFixture", Vector3P(3, 10, 4.001f));
    Enter("D", "SoldierFixture", Vector3P(1, 10, 1))->SetDamageValue(1.0f);
    Enter("W", "WallFixture", Vector3P(1, 10, 0));
    Enter("C", "CarFixture", Vector3P(0, 10, 2));
  }
  void TearDown() override {
    for (Entity *entity : entered) world.RemoveVehicle(entity);
    entered.clear();
    world.SetStaticType(nullptr);
    NearObjectCommandsTest::TearDown();
  }
  EntityAI *Enter(const std::string &name, const char *type, const Vector3P &position) {
    auto *entity = static_cast<EntityAI *>(AI(type));
    Ref<Object> held = entity;
    entity->SetPosition(position);
    world.AddVehicleNoLandscape(entity);
    entered.push_back(entity);
    Set(name, entity);
    names[entity] = name;
    objects.push_back(held);
    return entity;
  }
  Names Sorted(const GameValue &value) {
    Names found = NamesOf(value);
    std::sort(found.begin(), found.end());
    return found;
  }
  std::vector<Entity *> entered;
};

TEST_F(NearEntitiesCommandTest, LiveNonStaticEntitiesWithinTheRadiusOfTheListedKinds) {
  const struct {
    const char *statement;
    Names found;
  } cases[] = {
      {"[0, 0] nearEntities 5", {"C", "M1"}},
      {"[0, 0] nearEntities [\"Man\", 50]", {"M1", "M2"}},
      {"[0, 0] nearEntities [[\"Man\", \"Car\"], 50]", {"C", "M1", "M2"}},
      {"[0, 0] nearEntities [[\"NoSuch\", 5, \"Car\"], 50]", {"C"}},
      {"[0, 0] nearEntities [\"NoSuch\", 50]", {}},
      {"C nearEntities 0", {"C"}},
  };
  for (const auto &c : cases) EXPECT_EQ(Sorted(Run(c.statement)), c.found) << c.statement;
}

TEST_F(NearEntitiesCommandTest, OperandErrorsGiveAnEmptyArray) {
  const struct {
    const char *left, *right;
    std::string error;
  } cases[] = {
      {"[0, 0]", "[5, 50]", TypeError(GameScalar, GameArray)},
      {"[0, 0]", "[\"Man\"]", "dim 1 2"},
      {"[0, 0]", "[\"Man\", \"50\"]", TypeError(GameString, GameScalar)},
      {"[1]", "5", "dim 1 3"},
  };
  for (const auto &c : cases) {
    const GameValue left = Run(c.left), right = Run(c.right);
    const GameValue result = GetNearEntities(state.get(), left, right);
    EXPECT_NE(ErrorText().find(c.error), std::string::npos) << c.left << " " << c.right << ": " << ErrorText();
    EXPECT_TRUE(result.GetType() == GameArray && result.GetArray().Size() == 0) << c.left << " " << c.right;
  }
}

} // namespace nearobjectcommandstest
