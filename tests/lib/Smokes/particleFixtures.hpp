#pragma once
// Particles as tests run them: a world double with the wind, the cloudlet
// type, the cloudlet list and the script lists; a flat landscape at height
// 0; a scene with the camera at the origin (field of
// view factor 1), a level-of-detail factor of 0.01 and a view distance of
// 1000 m; both random generators seeded; and a working folder whose
// mission folder holds the scripts a test writes.
#include <gtest/gtest.h>

#include <string>

#include "El/Evaluator/coreCommands.hpp"
#include "El/Evaluator/gameState.hpp"
#include "El/Math/random.hpp"
#include "Es/Platform/files.hpp"
#include "Es/Strings/crt.hpp"
#include "lib/Scene/camera.hpp"
#include "lib/Smokes/particleSource.hpp"
#include "lib/Smokes/particles.hpp"
#include "lib/Ui/menuGlobals.hpp"
#include "lib/Ui/missionResources.hpp"
#include "lib/World/glob.hpp"
#include "lib/World/world.hpp"
#include "tests/lib/Entities/entityFixtures.hpp"
#include "tests/lib/Landscape/terrainFixtures.hpp"
#include "tests/lib/Scene/sceneDouble.hpp"
#include "tests/lib/Shape/shapeFixtures.hpp"
#include "tests/support/tempDir.hpp"

namespace particletest {

constexpr int32_t ParticleTestSeed = 4321;
constexpr uint32_t ParticleTestCrtSeed = 77;

class ParticleScene : public SceneDouble {
public:
  ParticleScene() { camera = Vector3P(0, 0, 0); }
  Camera *GetCamera() const override { return &view; }
  float GetLodFactor() const override { return lodFactor; }
  mutable Camera view;
  float lodFactor = 0.01f;
};

// A one-level, one-section, four-vertex quad.
inline Ref<LODShapeWithShadow> ParticleQuad() {
  Ref<LODShapeWithShadow> model = new LODShapeWithShadow();
  model->AddShape(shapetest::MakeLevel(2), 1);
  return model;
}

// The world double with the wind the test sets.
class ParticleWorld : public entitytest::WorldDouble {
public:
  Vector3P GetWind(const Vector3P &) const override { return wind; }
  Vector3P wind{0, 0, 0};
};

// The particle world as GWorld while it lives.
class ParticleWorldScope {
public:
  ParticleWorldScope() : _previous(GWorld) { GWorld = &world; }
  ~ParticleWorldScope() { GWorld = _previous; }
  ParticleWorldScope(const ParticleWorldScope &) = delete;
  ParticleWorldScope &operator=(const ParticleWorldScope &) = delete;
  ParticleWorld world;

private:
  World *_previous;
};

class ParticleTest : public ::testing::Test {
protected:
  ParticleTest()
      : _previousRandom(GRandGen), _previousScene(GScene), _previousView(GViewDistance),
        _previousFolder(Platform::CurrentFolder()) {
    if (!GRegisterCoreTables) GRegisterCoreTables = RegisterCoreCommands;
    RegisterSimpleExpressions();
    Glob().time = 0;
    GRandGen = RandomGenerator(0, ParticleTestSeed);
    CrtSRand(ParticleTestCrtSeed);
    scope.world.SetCloudletType(cloudletType);
    GScene = &scene;
    GViewDistance = 1000;
    GLandscape = &terrain.Make(8, 64, 16.0f, [](int, int) { return 0.0f; });
    EXPECT_TRUE(Platform::SetCurrentFolder(dir.Path().string()));
    ScriptFolders() = ScriptFolderSettings{RString("mission\\"), RString(), RString()};
  }
  ~ParticleTest() override {
    ScriptFolders() = ScriptFolderSettings();
    (void)Platform::SetCurrentFolder(_previousFolder);
    GLandscape = nullptr;
    GViewDistance = _previousView;
    GScene = _previousScene;
    scope.world.SetCloudletType(nullptr);
    GRandGen = _previousRandom;
    Glob().time = 0;
  }

  void SetWind(const Vector3P &wind) { scope.world.wind = wind; }
  // A script file of the mission folder.
  void WriteScript(const std::string &name, const std::string &text) { dir.Write("mission/" + name, text); }

  // A type with the physical values of the tests: weight 1, nothing else.
  static Ref<CParticleType> PlainType(float lifeTime = 10) {
    Ref<CParticleType> type = new CParticleType();
    type->_lifeTime = lifeTime;
    type->_weight = 1;
    return type;
  }
  // The values of a particle made from the type without variance.
  static CParticleVariance PlainValues(const CParticleType &type, const Vector3P &position = Vector3P(500, 5, 500)) {
    CParticleVariance values;
    values._lifeTime = type._lifeTime;
    values._position = position;
    values._moveVelocity = type._moveVelocity;
    values._rotationVelocity = type._rotationVelocity;
    values._angle = type._angle;
    values._sizeCoef = 1;
    values._colorCoef = Color(1, 1, 1, 1);
    values._randomDirectionPeriod = type._randomDirectionPeriod;
    values._randomDirectionIntensity = type._randomDirectionIntensity;
    return values;
  }
  Ref<CParticle> MakeParticle(CParticleType *type, const Vector3P &position = Vector3P(500, 5, 500),
                              bool loop = true) {
    CParticleParams params;
    params._type = type;
    params._shape = ParticleQuad();
    params._frameSource.loop = loop;
    return new CParticle(params, PlainValues(*type, position), 1);
  }

  // The landscape installs a frame of its own: the test's lines come after.
  terraintest::TerrainLandscapeScope terrain;
  entitytest::EntityLines lines;
  ParticleWorldScope scope;
  Ref<entitytest::TestType> cloudletType = new entitytest::TestType();
  Ref<entitytest::TestType> type = new entitytest::TestType();
  ParticleScene scene;
  testsupport::TempDir dir;

private:
  RandomGenerator _previousRandom;
  AbstractScene *_previousScene;
  float _previousView;
  std::string _previousFolder;
};

} // namespace particletest
