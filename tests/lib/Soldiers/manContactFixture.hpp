#pragma once
// The fixture of the man contact tests: the collision files written, a
// world, a flat terrain at height 0 and the time at Now installed; the man
// type is loaded from the moves classes and man classes the test gives,
// with the collision geometry model. Every man made is kept in men until
// the end. Also the small helpers these tests share.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "lib/Landscape/groundContact.hpp"
#include "lib/Landscape/landscape.hpp"
#include "lib/Soldiers/man.hpp"
#include "lib/Soldiers/manType.hpp"
#include "lib/Soldiers/movesTypeMan.hpp"
#include "lib/World/glob.hpp"
#include "lib/World/world.hpp"
#include "tests/lib/Engine/bankFixtures.hpp"
#include "tests/lib/Entities/typeConfigFixture.hpp"
#include "tests/lib/Landscape/terrainFixtures.hpp"
#include "tests/lib/Objects/modelCacheScope.hpp"
#include "tests/lib/Soldiers/manCollisionFixture.hpp"
#include "tests/lib/Soldiers/manTypeKeys.hpp"

namespace mancolltest {

// A ground contact of the given depth, water flag, slopes and place.
inline GroundContactInfo Contact(float depth, int water = 0, float dX = 0, float dZ = 0,
                                 const Vector3P &pos = Vector3P(0, 0, 0)) {
  GroundContactInfo info;
  info.depth = depth;
  info.water = water;
  info.dX = dX;
  info.dZ = dZ;
  info.pos = pos;
  return info;
}

inline void ExpectNear(const Vector3P &got, const Vector3P &want, float eps = 1e-6f) {
  EXPECT_NEAR(got.X(), want.X(), eps);
  EXPECT_NEAR(got.Y(), want.Y(), eps);
  EXPECT_NEAR(got.Z(), want.Z(), eps);
}

// The man type keys with the collision moves ("CollMoves").
inline std::string CollMovesKeys() {
  std::string keys = mantypetest::ManTypeKeys;
  const std::string from = "moves = \"ManMoves\";";
  keys.replace(keys.find(from), from.size(), "moves = \"CollMoves\";");
  return keys;
}

class ManContactTest : public typetest::TypeConfigTest {
protected:
  void SetUp() override {
    WriteCollisionFiles(scope.dir);
    previousWorld = GWorld;
    previousLand = GLandscape;
    previousTime = Glob().time;
    GWorld = &world;
    Glob().time = Now;
    GLandscape = &terrain.Make(8, 8, 50.0f, [](int, int) { return 0.0f; });
  }
  // Loads the configuration (moves and CfgVehicles) and the type of the
  // class "Man" from it.
  void LoadManType(const std::string &config) {
    Use(config);
    cls = Pars() >> "CfgVehicles" >> "Man";
    type = new ManType(cls);
    type->Load(cls, "");
    type->SetShape(ManModel({{1, 1}, {2, 1}, {3, 1}}, PatternPoints()));
    ASSERT_TRUE(type->GetMovesType());
  }
  void TearDown() override {
    world.SetRealPlayer(nullptr);
    men.clear();
    type = nullptr;
    cls = ParamEntryPtr();
    MovesTypeManBank().Clear();
    MovesTypeGestureManBank().Clear();
    GAnimationRTBank().Clear();
    ClearTypesAndConfig();
    Glob().time = previousTime;
    GWorld = previousWorld;
    GLandscape = previousLand;
  }

  static constexpr int32_t Now = 100000;
  static constexpr float Dt = 0.02f;
  banktest::DummyEngineScope scope;
  modelcache::ModelCacheScope cache;
  terraintest::TerrainLandscapeScope terrain;
  ParamEntryPtr cls;
  Ref<ManType> type;
  World world;
  // Every man made, kept until the end.
  std::vector<Ref<Man>> men;
  World *previousWorld = nullptr;
  Landscape *previousLand = nullptr;
  int32_t previousTime = 0;
};

} // namespace mancolltest
