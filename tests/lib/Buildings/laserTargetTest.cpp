// Laser targets: the type's model preparation, the made entity's colour and
// lifetime, the attachment search over a landscape of test objects, the
// queries, the drawing choice and the message types.
#include <gtest/gtest.h>

#include <string>

#include "lib/Buildings/laserTarget.hpp"
#include "lib/Engine/engine.hpp"
#include "lib/Entities/vehicleCreators.hpp"
#include "lib/Network/networkMessage.hpp"
#include "lib/Objects/shapeBank.hpp"
#include "lib/Scene/camera.hpp"
#include "lib/World/glob.hpp"
#include "tests/lib/Engine/bankFixtures.hpp"
#include "tests/lib/Entities/entityFixtures.hpp"
#include "tests/lib/Entities/typeConfigFixture.hpp"
#include "tests/lib/Landscape/objectListFixtures.hpp"
#include "tests/lib/Scene/sceneDouble.hpp"
#include "tests/lib/Shape/editableModelWriter.hpp"

namespace {

// Tests laser targets through two fixtures. One writes model files and makes the type and entity
// through the vehicle bank. The other builds targets straight from a bare AI type over a 16 by 16
// list of squares. Time is the global clock, which the tests set by hand, because refresh, idle
// removal and the drawing choice are measured from it. For the attachment, probes are listed in
// their squares, a target is moved, and its attached object is compared with the probe expected.
// Both fixtures change globals and reset them at the end.
const char *const LaserConfig = R"(
class CfgVehicles {
  class Spot { scope = 2; simulation = "lasertarget"; model = "data\spot"; };
  class FlatSpot { scope = 2; simulation = "lasertarget"; model = "data\flatspot"; };
};
)";

// Builds a model of triangles whose resolutions count up from 1, so LaserModel(2) has levels of
// resolution 1 and 2. The second level is the one the type turns into points; LaserModel(1) leaves
// it nothing to turn.
std::string LaserModel(int levels) {
  std::vector<p3dwriter::Level> all;
  for (int i = 0; i < levels; ++i) {
    p3dwriter::Level level = p3dwriter::Triangle();
    level.resolution = float(i + 1);
    all.push_back(level);
  }
  return p3dwriter::WriteFile("MLOD", all);
}

class LaserTargetTypeTest : public typetest::TypeConfigTest {
protected:
  // The model files must be on disk before a type refers to them. The clock is set to 5000 so that
  // a refresh time taken from it can be told from a field left at 0.
  void SetUp() override {
    scope.dir.Write("data/spot.p3d", LaserModel(2));
    scope.dir.Write("data/flatspot.p3d", LaserModel(1));
    Use(LaserConfig);
    Glob().time = 5000;
  }
  void TearDown() override {
    Glob().time = 0;
    ClearTypesAndConfig();
    GShapes().ClearCache();
  }
  banktest::DummyEngineScope scope;
  entitytest::WorldScope world;
};

TEST_F(LaserTargetTypeTest, InitShapePreparesTheModelForPointDrawing) {
  Ref<EntityType> type = VehicleTypes().New("Spot");
  ASSERT_NE(dynamic_cast<LaserTargetType *>(type.GetRef()), nullptr);
  EXPECT_FALSE(type->NeedsSimulationSecond());
  EXPECT_TRUE(type->NeedsSimulationFirst());
  type->ShapeAddRef();
  LODShapeWithShadow *model = type->GetShape();
  ASSERT_NE(model, nullptr);
  ASSERT_EQ(model->NLevels(), 2);
  // Masking and comparing with the whole set demands that every flag of the set is on, while other
  // bits of the model may be anything. A plain non-zero check would pass with one flag alone.
  EXPECT_EQ(model->GetSpecial() & LaserTargetType::SpecialFlags, LaserTargetType::SpecialFlags);
  for (int i = 0; i < 2; ++i) {
    Shape *level = model->LevelShape(i);
    ASSERT_NE(level, nullptr);
    EXPECT_EQ(level->Special() & LaserTargetType::SpecialFlags, LaserTargetType::SpecialFlags) << i;
  }
  Shape *points = model->LevelShape(1);
  ASSERT_GT(points->NVertex(), 0);
  for (int v = 0; v < points->NVertex(); ++v) {
    // In the point level the bits of 0x70000 are cleared and 0x80000 is set, for each vertex. A
    // clip of 0x30001 would have to become 0x80001; bits outside these two masks are not checked.
    EXPECT_EQ(points->Clip(v) & 0x70000u, 0u) << v;
    EXPECT_EQ(points->Clip(v) & 0x80000u, 0x80000u) << v;
  }
  // The level's combined flags and the model's hints follow the faces.
  EXPECT_EQ(model->GetOrHints() & 0x80000u, 0x80000u);
  // Level 0 stays without the bit. As the model has just two levels, the bit found in the combined
  // hints must come from level 1, which shows that the hints were recomputed after the vertices
  // changed.
  EXPECT_EQ(model->LevelShape(0)->Clip(0) & 0x80000u, 0u);
  type->ShapeRelease();

  // One level: the flags alone.
  Ref<EntityType> flat = VehicleTypes().New("FlatSpot");
  flat->ShapeAddRef();
  ASSERT_NE(flat->GetShape(), nullptr);
  EXPECT_EQ(flat->GetShape()->GetSpecial() & LaserTargetType::SpecialFlags, LaserTargetType::SpecialFlags);
  EXPECT_EQ(flat->GetShape()->LevelShape(0)->Clip(0) & 0x80000u, 0u);
  flat->ShapeRelease();
}

TEST_F(LaserTargetTypeTest, NewVehicleMakesARedFullyCreatedTarget) {
  Ref<Entity> made = NewVehicle("Spot");
  auto *target = dynamic_cast<LaserTarget *>(made.GetRef());
  ASSERT_NE(target, nullptr);
  EXPECT_TRUE(target->IsFullyCreated());
  EXPECT_TRUE(target->IsKindOf(LaserTargetClassToken));
  EXPECT_TRUE(target->IsKindOf(EntityAIClassToken));
  EXPECT_EQ(target->GetConstantColor().r, 1.0f);
  EXPECT_EQ(target->GetConstantColor().g, 0.0f);
  EXPECT_EQ(target->GetConstantColor().b, 0.0f);
  EXPECT_EQ(target->GetConstantColor().a, 1.0f);
  // Creation counts as a refresh: the target takes the clock of 5000 set in SetUp, so one that is
  // not moved afterwards is idle from its creation on.
  EXPECT_EQ(target->GetLastRefresh(), 5000);
  // The numbers are written out rather than taken from the enumeration, so a renumbering of the
  // message types fails here.
  EXPECT_EQ(target->GetNMType(NMCCreate), 65);
  EXPECT_EQ(target->GetNMType(NMCUpdateGeneric), 91);
  EXPECT_EQ(target->GetNMType(NMCUpdatePosition), 67);
  EXPECT_EQ(target->GetNMType(NMCUpdateDamage), 121);
  EXPECT_FALSE(target->IsPlayerControlled());
}

// ---- the entity on its own ----

// An AI type without configuration whose model data stays as it is.
class LaserTestType : public EntityAIType {
public:
  // There is no configuration entry to read from, so the fields are set by hand. With the shape
  // count starting at 1, references added and released in pairs do not bring it down to 0.
  LaserTestType() : EntityAIType(ParamEntryPtr()) {
    _shapeRef = 1;
    _scope = 1;
  }
  bool IsAbstract() const override { return false; }
};

// An object that says whether the point lies in its geometry.
class LaserProbe : public objlisttest::TestObject {
public:
  using TestObject::TestObject;
  // Both arguments are ignored, so the answer is independent of the probe's cube. A probe with a
  // cube of half size 0.1 can thus report that a point 30 m away is inside it.
  bool IsPointInside(const Vector3P &point, int type) override { return inside; }
  bool inside = false;
};

class LaserTargetTest : public ::testing::Test {
protected:
  LaserTargetTest() : previousScene(GScene) {
    Glob().time = 100000;
    type = new LaserTestType;
    GScene = &scene;
  }
  // This body runs before the members are destroyed, so GScene stops pointing at the scene member
  // while that still exists.
  ~LaserTargetTest() override {
    GScene = previousScene;
    Glob().config.diffSettings.Clear();
    Glob().config.difficulty = 0;
    Glob().time = 0;
  }
  // The new target's refresh time is the clock at this call, so a test sets the clock first and
  // moves it on afterwards.
  Ref<LaserTarget> Target() { return new LaserTarget(type, true); }
  // A probe of the kind with a cube model of half size h (none for h 0) at
  // the position, listed in its square.
  LaserProbe *Place(const Vector3P &position, float h, uint8_t kind, bool inside) {
    Ref<LODShapeWithShadow> model = h > 0 ? objlisttest::Cube("probe", h) : nullptr;
    int x, z;
    land().PositionToSquare(position.X(), position.Z(), x, z);
    // The running number keeps the ids apart even when two probes of a case fall into the same
    // square.
    Ref<LaserProbe> probe = new LaserProbe(model, ObjectId::Static(x, z, next++), kind);
    probe->SetPosition(position);
    probe->inside = inside;
    land().AddObjectToSquare(probe.GetRef(), x, z);
    // The reference held here keeps the returned plain pointer valid after the local one is gone.
    // It ends when kept is cleared.
    kept.Add(probe.GetRef());
    return probe.GetRef();
  }
  Landscape &land() { return *squares.land; }
  // Difficulty 0 picks the first settings record, so the list is emptied before the new record is
  // added; otherwise an earlier call's record would still be the one read.
  void Tracers(bool on) {
    Glob().config.diffSettings.Clear();
    DifficultySettings record;
    record.options[DTTracers] = on;
    Glob().config.diffSettings.Add(record);
    Glob().config.difficulty = 0;
  }

  objlisttest::SquareListScope<> squares{16};
  Ref<LaserTestType> type;
  SceneDouble scene;
  AbstractScene *previousScene;
  RefArray<Object> kept;
  int next = 1;
};

TEST_F(LaserTargetTest, ALocalTargetLeftAloneRemovesItself) {
  struct Case {
    bool local;
    int32_t idleMs;
    bool removed;
  };
  // The limit is 10 s and must be exceeded: 10000 ms keeps the target, 10001 ms removes it. A
  // remote target stays even after 60 s, since only the local side removes it.
  const Case cases[] = {{true, 10001, true}, {true, 10000, false}, {false, 60000, false}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.idleMs);
    Glob().time = 100000;
    Ref<LaserTarget> target = Target();
    target->SetLocal(c.local);
    Glob().time += c.idleMs;
    target->Simulate(0.1f, SimulationImportance(0));
    EXPECT_EQ(target->IsDeleted(), c.removed);
  }
  // Moved every frame it lives on.
  Glob().time = 100000;
  Ref<LaserTarget> kept = Target();
  // The 400 frames of 100 ms make 40 s, four times the idle limit, but the gap since the last move
  // is 0 whenever Simulate looks at it.
  for (int frame = 0; frame < 400; ++frame) {
    Glob().time += 100;
    kept->Move(Vector3P(100, 0, 100 + float(frame) * 0.01f));
    kept->Simulate(0.1f, SimulationImportance(0));
  }
  EXPECT_FALSE(kept->IsDeleted());
}

TEST_F(LaserTargetTest, MovesRefreshAndSearchTheAttachment) {
  LaserProbe *house = Place(Vector3P(100, 0, 100), 5, Object::Primary, true);
  Ref<LaserTarget> target = Target();
  // The clock moves on after the creation at 100000, so the refresh time checked below can only
  // come from the move.
  Glob().time = 100500;
  target->Move(Vector3P(100, 0, 100));
  EXPECT_EQ(target->GetLastRefresh(), 100500);
  EXPECT_EQ(target->GetAttachedObject(), house);
  EXPECT_EQ(target->GetPosition(), Vector3P(100, 0, 100));

  Glob().time = 100700;
  Matrix4P frame = MIdentity;
  frame.SetPosition(Vector3P(400, 0, 400));
  // The matrix form of Move must refresh and search just as the vector form does. No probe stands
  // near (400, 400), so the earlier attachment has to be cleared, not kept.
  target->Move(frame);
  EXPECT_EQ(target->GetLastRefresh(), 100700);
  EXPECT_EQ(target->GetAttachedObject(), nullptr);
  EXPECT_EQ(target->GetPosition(), Vector3P(400, 0, 400));
}

TEST_F(LaserTargetTest, TheAttachmentSearch) {
  struct Probe {
    Vector3P at;
    float h;
    uint8_t kind;
    bool inside;
  };
  struct Case {
    const char *what;
    std::vector<Probe> probes;
    int attached; // index of the probe, -1 none
  };
  const Vector3P p(200, 0, 200);
  // The inside flag serves the house step. A nearby object is judged by its cube and distance
  // instead: with the flag false, half size 3 attaches at 3 m from p but not at 10 m. Where a
  // house is listed first, the later probe shows whether the nearby step replaces the house,
  // clears it or leaves it.
  const Case cases[] = {
      {"open terrain", {}, -1},
      {"far objects", {{Vector3P(200, 0, 290), 2, Object::Primary, false}}, -1},
      {"inside a house", {{p, 0.1f, Object::Network, true}}, 0},
      {"a house without a model does not count", {{p, 0, Object::Temporary, true}}, -1},
      {"a nearby mask-9 object containing the point",
       {{Vector3P(230, 0, 200), 0.1f, Object::Temporary, true}, {Vector3P(203, 0, 200), 3, Object::TypeVehicle, false}},
       1},
      {"a nearby mask-9 object not containing it clears",
       {{Vector3P(230, 0, 200), 0.1f, Object::Temporary, true}, {Vector3P(210, 0, 200), 3, Object::Primary, false}},
       -1},
      {"a mask-9 object without a model keeps the house",
       {{Vector3P(230, 0, 200), 0.1f, Object::Temporary, true}, {Vector3P(201, 0, 200), 0, Object::Primary, false}},
       0},
      {"mask 2 asked after a mask-9 miss",
       {{Vector3P(210, 0, 200), 3, Object::Primary, false}, {Vector3P(202, 0, 200), 3, Object::Network, false}},
       1},
      {"mask 2 not asked once mask 9 settled it",
       {{Vector3P(203, 0, 200), 4, Object::Primary, false}, {Vector3P(201, 0, 200), 0.5f, Object::Network, false}},
       0},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<LaserProbe *> placed;
    for (const Probe &probe : c.probes) placed.push_back(Place(probe.at, probe.h, probe.kind, probe.inside));
    Ref<LaserTarget> target = Target();
    target->Move(p);
    EXPECT_EQ(target->GetAttachedObject(), c.attached >= 0 ? placed[size_t(c.attached)] : nullptr);
    // The target goes and the squares are emptied after each case, so the next search finds only
    // its own probes.
    target.Free();
    for (int x = 0; x < 16; ++x)
      for (int z = 0; z < 16; ++z) land().DeleteObjectList(x, z);
    kept.Clear();
  }
}

TEST_F(LaserTargetTest, QueriesAndTheAttachedObjectInLineTests) {
  LaserProbe *house = Place(Vector3P(100, 0, 100), 5, Object::Primary, true);
  LaserProbe *other = Place(Vector3P(120, 0, 100), 1, Object::Primary, false);
  Ref<LaserTarget> target = Target();
  target->Move(Vector3P(100, 0, 100));
  ASSERT_EQ(target->GetAttachedObject(), house);
  EXPECT_EQ(target->GetVisibleSize(), 40.0f);
  EXPECT_EQ(target->GetTargetSize(), 0.01f);
  Matrix4P frame = MIdentity;
  frame.SetPosition(Vector3P(10, 2, 30));
  // SetTransform places the target without a new search, so the house stays attached although the
  // target is now far from it. The line tests below rely on that.
  target->SetTransform(frame);
  Vector3P aim;
  target->AimingPosition(aim, nullptr);
  // The aiming point lies 0.5 m before the target along its direction: with the identity
  // orientation, z 30 becomes 29.5.
  EXPECT_EQ(aim, Vector3P(10, 2, 29.5f));
  for (int kind = 0; kind < 5; ++kind) {
    // Only the attached object is passed over, and only for kinds 0 and 1; for kinds 2 to 4 it
    // blocks like the other one. Null is not taken for the attached object.
    EXPECT_EQ(target->IgnoresObject(house, kind), kind <= 1) << kind;
    EXPECT_FALSE(target->IgnoresObject(other, kind)) << kind;
    EXPECT_FALSE(target->IgnoresObject(nullptr, kind)) << kind;
  }
}

// The scene with a camera at the origin looking along +z.
class LaserScene : public SceneDouble {
public:
  Camera *GetCamera() const override { return &camera; }
  float GetScreenWidth() const override { return width; }
  // Mutable because GetCamera is const but hands out a pointer the caller may change.
  mutable Camera camera;
  float width = 1000;
};

TEST_F(LaserTargetTest, TheDrawingChoice) {
  LaserScene laserScene;
  laserScene.camera.UpdateFrustum(nullptr);
  laserScene.nearDistance = 1;
  laserScene.factorX = 1;
  GScene = &laserScene;
  using Drawing = LaserTarget::Drawing;
  // sinceMove is in milliseconds and counts from the creation, as these targets are not moved. The
  // local limit is 200 ms, inclusive; a remote target is still drawn at 1500 ms but not at 2100.
  // At 29 m the size is 30 / 29, just over a pixel, so the model is drawn; at 40 m it is 0.75, so
  // points are.
  struct Case {
    const char *what;
    bool tracers, local;
    int32_t sinceMove;
    float depth;
    Drawing drawing;
  };
  // 1000 pixels x 0.03 cover one pixel at 30 m.
  const Case cases[] = {
      {"tracers off", false, true, 0, 10, Drawing::None},
      {"local, fresh", true, true, 200, 10, Drawing::Model},
      {"local, 201 ms", true, true, 201, 10, Drawing::None},
      {"remote, 1.5 s", true, false, 1500, 10, Drawing::Model},
      {"local, 1.5 s", true, true, 1500, 10, Drawing::None},
      {"remote, 2.1 s", true, false, 2100, 10, Drawing::None},
      {"behind the near limit", true, true, 0, 0.5f, Drawing::None},
      {"behind the camera", true, true, 0, -10, Drawing::None},
      {"under a pixel", true, true, 0, 40, Drawing::Points},
      {"just a pixel", true, true, 0, 29, Drawing::Model},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    Tracers(c.tracers);
    Glob().time = 100000;
    Ref<LaserTarget> target = Target();
    target->SetLocal(c.local);
    Glob().time += c.sinceMove;
    Matrix4P frame = MIdentity;
    frame.SetPosition(Vector3P(0, 0, c.depth));
    EXPECT_EQ(target->ChooseDrawing(frame), c.drawing);
  }

  // The model draw scales the target for the draw only.
  Tracers(true);
  Glob().time = 100000;
  Ref<LaserTarget> target = Target();
  Matrix4P frame(M3Identity, Vector3P(0, 0, 10));
  // The frame is turned to face +x, because a scale left behind, or an orientation rebuilt wrongly
  // after the draw, would not show as clearly on the identity.
  frame.SetOrientation(Matrix3P(Vector3P(0, 0, -1), Vector3P(0, 1, 0), Vector3P(1, 0, 0)));
  target->SetTransform(frame);
  ASSERT_EQ(target->ChooseDrawing(frame), Drawing::Model);
  target->Draw(0, 0, 0, DrawParameters(), ObjectDrawInfo(), 100, frame, nullptr);
  EXPECT_FLOAT_EQ(target->Scale(), 1.0f);
  EXPECT_EQ(target->GetTransform().Direction(), Vector3P(1, 0, 0));
  // GScene is put back before laserScene, a local, goes out of scope.
  GScene = &scene;
}

} // namespace
