// The line intersection with an object's geometry on flat ground at height
// 0: object O at (100, 0, 100) carries "boxFixture", whose fire geometry is
// boxes along model z bound to the bones "hull" and "gun" and whose view
// geometry has no skinning data; bones in the order the segment reaches
// them, operand errors, the silent and reported refusals, model tables that
// point past their ends, and more hits than the collision buffer keeps
// inside itself.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "lib/Animation/rtAnimation.hpp"
#include "lib/Commands/objectShapeCommands.hpp"
#include "lib/Objects/objectVariants.hpp"
#include "lib/Shape/shape.hpp"
#include "tests/lib/Commands/scriptGroupFixture.hpp"
#include "tests/lib/Engine/bankFixtures.hpp"
#include "tests/lib/GroundVehicles/sprungModelFixture.hpp"
#include "tests/lib/Objects/boxModels.hpp"
#include "tests/lib/Objects/modelCacheScope.hpp"

namespace objectintersecttest {

constexpr float ViewResolution = 6e15f, FireResolution = 7e15f;

// One box of a level: its half size, its centre and the bone of its
// vertices.
struct BoxPart {
  Vector3P half;
  Vector3P centre;
  const char *bone;
};

// A level of boxes, each its own convex component.
p3dwriter::Level BoxesLevel(const std::vector<BoxPart> &boxes, float resolution) {
  p3dwriter::Level level = boxmodels::Box(1, resolution, false);
  level.points.clear();
  level.faces.clear();
  const p3dwriter::Level unit = boxmodels::Box(1, resolution, false);
  for (const BoxPart &box : boxes) {
    const int first = int(level.points.size());
    for (const p3dwriter::Point &p : unit.points)
      level.points.push_back(p3dwriter::Point{box.centre.X() + p.x * box.half.X(), box.centre.Y() + p.y * box.half.Y(),
                                              box.centre.Z() + p.z * box.half.Z()});
    for (p3dwriter::Face face : unit.faces) {
      for (auto &corner : face.corners) corner.point += first;
      level.faces.push_back(face);
    }
  }
  const size_t points = level.points.size(), faces = level.faces.size();
  for (size_t b = 0; b < boxes.size(); ++b) {
    std::vector<uint8_t> pointBytes(points, 0), faceBytes(faces, 0);
    for (size_t i = 0; i < 8; ++i) pointBytes[b * 8 + i] = 1;
    for (size_t i = 0; i < 12; ++i) faceBytes[b * 12 + i] = 1;
    char name[32];
    std::snprintf(name, sizeof name, "Component%02d", int(b + 1));
    level.tags.push_back(p3dwriter::Selection(name, pointBytes, faceBytes));
  }
  return level;
}

// The fixture's three boxes: A on "hull" at z -1 .. 1, B and C on "gun" at
// z 3 .. 5 and 6 .. 8.
std::vector<BoxPart> FixtureBoxes() {
  const Vector3P unit(1, 1, 1);
  return {{unit, Vector3P(0, 0, 0), "hull"}, {unit, Vector3P(0, 0, 4), "gun"}, {unit, Vector3P(0, 0, 7), "gun"}};
}

std::vector<std::pair<std::string, float>> BonesOf(const GameValue &value) {
  std::vector<std::pair<std::string, float>> bones;
  for (const GameValue &pair : value.GetArray()) {
    const GameArrayType &items = pair.GetArray();
    if (items.Size() != 2) {
      ADD_FAILURE() << "a pair of " << items.Size();
      continue;
    }
    bones.emplace_back(items[0].GetString().Data() ? items[0].GetString().Data() : "", items[1].GetScalar());
  }
  return bones;
}

using Bones = std::vector<std::pair<std::string, float>>;

class ObjectIntersectTest : public commandtest::ScriptWorldTest<gamevaluetest::ScriptWorld, gamevaluetest::ScriptNetwork> {
protected:
  void SetUp() override {
    InstallWorld(terrain.Make(8, 128, 4.0f, [](int, int) { return 0.0f; }));
    StartScripts();
  }
  void TearDown() override {
    Set("O", GameValue());
    object = nullptr;
    model = nullptr;
    ScriptWorldTest::TearDown();
  }

  // O with a model of the fire boxes and a view box; the visual box keeps
  // the model's centre at the origin. Each fire vertex is bound wholly to
  // the bone of its box.
  void Build(const std::vector<BoxPart> &fire) {
    std::vector<p3dwriter::Level> levels = {boxmodels::Box(40, 0, false), BoxesLevel(fire, FireResolution),
                                            boxmodels::Box(1, ViewResolution)};
    const std::string bytes = p3dwriter::WriteFile("MLOD", levels);
    QIStrStream in(bytes.data(), uint32_t(bytes.size()));
    model = new LODShapeWithShadow(in, "boxFixture", false);
    skeleton = new Skeleton;
    skeleton->SetCustomBones({RStringB("hull"), RStringB("gun")});
    model->_skeleton = skeleton;
    Shape *level = FireLevel();
    ASSERT_NE(level, nullptr);
    for (int b = 0; b < skeleton->NBones(); ++b) level->UsedBones().Add(b);
    level->BuildSubSkeleton(skeleton);
    ASSERT_EQ(level->SubSkeleton().Size(), 2);
    level->BoneRefs().Resize(level->NVertex());
    for (int v = 0; v < level->NVertex(); ++v) {
      const BoxPart *owner = nullptr;
      for (const BoxPart &box : fire) {
        const Vector3P d = level->Pos(v) - box.centre;
        if (std::fabs(d.X()) <= box.half.X() + 1e-3f && std::fabs(d.Y()) <= box.half.Y() + 1e-3f &&
            std::fabs(d.Z()) <= box.half.Z() + 1e-3f)
          owner = &box;
      }
      ASSERT_NE(owner, nullptr) << "vertex " << v;
      VertexBoneRef ref;
      ref.count = 1;
      ref.bones[0].index = uint8_t(sprungtest::BoneSlot(*level, skeleton->FindBoneExact(RStringB(owner->bone))));
      ref.bones[0].weight = 255;
      level->BoneRefs()[v] = ref;
    }
    object = new ObjectPlain(model, CreateObjectId{1, ObjectId()});
    object->SetPosition(Vector3P(100, 0, 100));
    Set("O", object.GetRef());
  }
  Shape *FireLevel() const { return model->FireGeometryLevel(); }
  ConvexComponents &FireComponents() const { return *model->_fireComponents; }

  Bones Bones(const std::string &text) { return BonesOf(Run(text)); }
  static void ExpectBones(const objectintersecttest::Bones &found, const objectintersecttest::Bones &expected) {
    ASSERT_EQ(found.size(), expected.size());
    for (size_t i = 0; i < found.size(); ++i) {
      EXPECT_EQ(found[i].first, expected[i].first) << i;
      EXPECT_NEAR(found[i].second, expected[i].second, 1e-4f) << i;
    }
  }

  banktest::DummyEngineScope scope;
  modelcache::ModelCacheScope cache;
  banktest::FrameLines lines;
  Ref<Skeleton> skeleton;
  Ref<LODShapeWithShadow> model;
  Ref<Object> object;
};

TEST_F(ObjectIntersectTest, BonesComeInTheOrderTheSegmentReachesThem) {
  Build(FixtureBoxes());
  const objectintersecttest::Bones forward = {{"hull", 9}, {"gun", 13}};
  struct Case {
    const char *text;
    objectintersecttest::Bones expected;
  };
  const Case cases[] = {
      {"[O, \"FIRE\"] intersect [[100, 90, 0.5], [100, 110, 0.5]]", forward},
      {"[O, \"FIRE\"] intersect [[100, 110, 0.5], [100, 90, 0.5]]", {{"gun", 2}, {"hull", 9}}},
      {"[O, \"fire\"] intersect [[100, 90, 0.5], [100, 110, 0.5]]", forward},
      {"[O, \"IFIRE\"] intersect [[100, 90, 0.5], [100, 110, 0.5]]", forward},
      {"[O, \"Fire\"] intersect [[100, 90, 0.5], [100, 110, 0.5]]", forward},
      {"[O, \"FIRE\"] intersect [[105, 90, 0.5], [105, 110, 0.5]]", {}},
      {"[O, \"FIRE\"] intersect [[100, 90], [100, 110]]", forward},
      // Only B and C: the distance is the fraction of this 5 m segment.
      {"[O, \"FIRE\"] intersect [[100, 102], [100, 107]]", {{"gun", 1}}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.text);
    ExpectBones(Bones(c.text), c.expected);
  }
}

TEST_F(ObjectIntersectTest, TheObjectsPlacementApplies) {
  Build(FixtureBoxes());
  // Turned half round about the vertical axis, A stays at z 99 .. 101 and C
  // lies at z 92 .. 94.
  object->SetOrient(Vector3P(0, 0, -1), Vector3P(0, 1, 0));
  ExpectBones(Bones("[O, \"FIRE\"] intersect [[100, 90, 0.5], [100, 110, 0.5]]"), {{"gun", 2}, {"hull", 9}});
}

TEST_F(ObjectIntersectTest, BadOperandsReportTheirErrors) {
  Build(FixtureBoxes());
  struct Case {
    const char *text;
    std::string error;
  };
  const Case cases[] = {
      {"[\"car\", \"VIEW\"] intersect [[0, 0], [1, 1]]", TypeError(GameString, GameObject)},
      {"[O] intersect [[0, 0], [1, 1]]", "dim 1 2"},
      {"[O, 5] intersect [[0, 0], [1, 1]]", TypeError(GameScalar, GameString)},
      {"[O, \"FIRE\"] intersect [[0, 0]]", "dim 1 2"},
      {"[O, \"FIRE\"] intersect [5, [1, 1]]", TypeError(GameScalar, GameArray)},
      {"[O, \"FIRE\"] intersect [[0], [1, 1]]", "dim 1 3"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.text);
    GameValue result;
    EXPECT_EQ(ErrorOf(c.text, &result), c.error);
    EXPECT_EQ(result.GetArray().Size(), 0);
  }
}

TEST_F(ObjectIntersectTest, RefusalsAnswerEmptyWithTheirLines) {
  Build(FixtureBoxes());
  const std::string unknown = "lib/gameStateExt(30410) : Unknown geometry LOD";
  struct Case {
    const char *text;
    const char *line; // the line the call adds; none when null
  };
  const Case cases[] = {
      {"[objNull, \"FIRE\"] intersect [[0, 0], [1, 1]]", nullptr},
      {"[O, \"ROOF\"] intersect [[100, 90], [100, 110]]", "Unknown geometry LOD"},
      {"[O, \"GEOM\"] intersect [[100, 90], [100, 110]]", nullptr},
      {"[O, \"VIEW\"] intersect [[100, 90], [100, 110]]", "Cannot intersect with boxFixture - missing skeleton"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.text);
    const size_t before = lines.lines.size();
    EXPECT_EQ(Run(c.text).GetArray().Size(), 0);
    std::vector<std::string> added(lines.lines.begin() + long(before), lines.lines.end());
    if (!c.line) {
      EXPECT_TRUE(added.empty()) << added.front();
      continue;
    }
    ASSERT_EQ(added.size(), 1u);
    EXPECT_NE(added[0].find(c.line), std::string::npos) << added[0];
  }
  EXPECT_TRUE(lines.Has(unknown));
}

TEST_F(ObjectIntersectTest, EntriesPastTheModelsTablesAreSkipped) {
  Build(FixtureBoxes());
  // A lists two vertices that are none of the level's, and its first vertex
  // names a level bone past the sub-skeleton before its own bone.
  ConvexComponent &a = *FireComponents()[0];
  std::vector<short> listed = {-3, 9999};
  for (int i = 0; i < a._vertices.Size(); ++i) listed.push_back(a._vertices[i]);
  const int first = a._vertices[0];
  a._vertices.Init(listed.data(), int32_t(listed.size()));
  VertexBoneRef &ref = FireLevel()->BoneRefs()[first];
  ref.count = 2;
  ref.bones[1] = ref.bones[0];
  ref.bones[0].index = 7;
  ExpectBones(Bones("[O, \"FIRE\"] intersect [[100, 90, 0.5], [100, 110, 0.5]]"), {{"hull", 9}, {"gun", 13}});
}

TEST_F(ObjectIntersectTest, MoreHitsThanTheBufferHoldsInsideItself) {
  // 200 boxes 0.05 m thick every 0.1 m from z 0, alternating the bones;
  // the segment runs from z -1 to 21.
  std::vector<BoxPart> boxes;
  for (int i = 0; i < 200; ++i)
    boxes.push_back({Vector3P(1, 1, 0.025f), Vector3P(0, 0, 0.1f * float(i) + 0.025f), i % 2 ? "gun" : "hull"});
  Build(boxes);
  ASSERT_EQ(FireComponents().Size(), 200);
  ExpectBones(Bones("[O, \"FIRE\"] intersect [[100, 99, 0.5], [100, 121, 0.5]]"), {{"hull", 1}, {"gun", 1.1f}});
}

} // namespace objectintersecttest
