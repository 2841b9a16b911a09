// Models: registering load handlers, and turning a model 180 degrees about
// the vertical axis.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "El/ParamFile/paramFile.hpp"
#include "lib/Shape/shape.hpp"
#include "lib/Animation/animation.hpp"
#include "lib/Animation/rtAnimation.hpp"
#include "tests/lib/Engine/bankFixtures.hpp"

using banktest::FrameLines;

namespace {

// Each notice is written down as text in order of arrival, for example "level+0". One vector
// comparison then checks which levels were announced, how often and in what order.
struct CountingHandler : LODShapeLoadHandler {
  std::vector<std::string> calls;
  void LODShapeLoaded(LODShape *) override { calls.push_back("model+"); }
  void LODShapeUnloaded(LODShape *) override { calls.push_back("model-"); }
  void ShapeLoaded(LODShape *, int level) override { calls.push_back("level+" + std::to_string(level)); }
  void ShapeUnloaded(LODShape *, int level) override { calls.push_back("level-" + std::to_string(level)); }
};

// A streamed level that is not in memory.
class NotLoadedRef : public ShapeRef {
public:
  void Lock() override {}
  void Unlock() override {}
  bool IsLocked() const override { return false; }
  bool IsLoaded() const override { return false; }
  // A request fails as well, so no call can bring the level in while a test runs.
  bool Request(bool) override { return false; }
};

// Fills every kind of per-level data that Snapshot reads, with values that are not symmetric about
// the vertical axis. A turn that misses one of them therefore shows up as a difference.
Ref<Shape> TriangleShape() {
  Ref<Shape> level = new Shape;
  EXPECT_TRUE(level->Resize(3));
  const Vector3P points[] = {{1, 2, 3}, {-4, 5, 0.5f}, {0.25f, -1, -2}};
  for (int i = 0; i < 3; ++i) {
    level->SetPos(i) = points[i];
    // The vector has length 1, since 0.36 + 0.64 = 1, and both x and z differ from zero, so the
    // turn must change it. Vertex 1 gets the opposite direction, which keeps the three normals
    // from being all equal.
    level->SetNormal(i, Vector3P(0.6f, 0, 0.8f) * (i == 1 ? -1.0f : 1.0f));
  }
  level->Tangents().Resize(3);
  for (int i = 0; i < 3; ++i) level->Tangents()[i] = {Vector3Compressed(Vector3P(1, 0, 0)), Vector3Compressed(VUp)};
  level->AddFaceWithSection(Poly{0, 1, 2}, SectionProperties());
  // Planes and box are computed from the positions and the face, so both calls must come after
  // those are set.
  level->CreatePlanes();
  level->CalculateMinMax();
  Ref<ProxyObject> proxy = new ProxyObject;
  proxy->transform.SetRotationY(0.3f);
  proxy->transform.SetPosition(Vector3P(1, 2, 3));
  // The proxy stores its inverse separately, and the turn has to change both matrices together.
  proxy->invTransform = proxy->transform.InverseRotation();
  level->AddProxy(proxy);
  AnimationPhase phase;
  phase.positions.Add(Vector3P(7, 8, 9));
  phase.time = 0.5f;
  level->Phases().Add(phase);
  return level;
}

// Every value the turn touches, bit for bit.
std::vector<float> Snapshot(const LODShape &model) {
  // Values go in by a fixed order of levels and members, so two snapshots of one model can be
  // compared element by element.
  std::vector<float> out;
  auto put = [&](const Vector3P &v) { out.insert(out.end(), {v.X(), v.Y(), v.Z()}); };
  auto putMatrix = [&](const Matrix4P &m) {
    // Three rows of four columns: the rotation and the position, twelve numbers a matrix.
    for (int r = 0; r < 3; ++r)
      for (int c = 0; c < 4; ++c) out.push_back(m.Get(r, c));
  };
  for (int l = 0; l < model.NLevels(); ++l) {
    const Shape *s = model.LevelShape(l);
    for (int i = 0; i < s->NVertex(); ++i) {
      put(s->Pos(i));
      out.push_back(float(s->Normals()[i].Raw()));
    }
    for (const TangentPair &t : s->Tangents()) out.insert(out.end(), {float(t.u.Raw()), float(t.v.Raw())});
    put(s->MinBox());
    put(s->MaxBox());
    put(s->BoundingCenter());
    for (const Plane &p : s->Planes()) {
      put(p.Normal());
      out.push_back(p.D());
    }
    for (int i = 0; i < s->Proxies().Size(); ++i) {
      putMatrix(s->Proxies()[i]->transform);
      putMatrix(s->Proxies()[i]->invTransform);
    }
    for (const AnimationPhase &phase : s->Phases())
      for (const Vector3P &p : phase.positions) put(p);
  }
  put(model._minMax[0]);
  put(model._minMax[1]);
  put(model._aimingCenter);
  put(model._centerOfMass);
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 3; ++c) out.push_back(model._inertia.Get(r, c));
  return out;
}

} // namespace

// ---- handlers ----------------------------------------------------------------------------

TEST(LoadHandlers, AddedTwiceIsToldOnceAndUnloadedLevelsAreSkipped) {
  CountingHandler handler;
  {
    LODShape model;
    model.AddShape(TriangleShape(), 1);
    model.AddShape(TriangleShape(), 2);
    // Swaps the reference of level 1 for one without a shape. From here on the handler should hear
    // about level 0 only.
    model._lods[1] = new NotLoadedRef;
    model.AddLoadHandler(&handler);
    model.AddLoadHandler(&handler);
    EXPECT_TRUE(model.HasLoadHandler(&handler));
    EXPECT_EQ(model.LoadHandlers().Size(), 1);
    EXPECT_EQ(handler._registeredCount, 1);
    // On registration the model is announced before its levels; on removal the levels go first and
    // the model last.
    EXPECT_EQ(handler.calls, (std::vector<std::string>{"model+", "level+0"}));
    handler.calls.clear();
    model.RemoveLoadHandler(&handler);
    EXPECT_FALSE(model.HasLoadHandler(&handler));
    EXPECT_EQ(handler._registeredCount, 0);
    EXPECT_EQ(handler.calls, (std::vector<std::string>{"level-0", "model-"}));
  }
  FrameLines frame;
  LODShape other;
  other.RemoveLoadHandler(&handler);
  // Removing a handler the model does not hold is not fatal: it logs this message once.
  EXPECT_EQ(frame.Count("error: Handler not present"), 1);
}

// ---- turning ---------------------------------------------------------------------------

TEST(ModelTurning, TurningTwiceRestoresEverythingExactly) {
  LODShape model;
  model.AddShape(TriangleShape(), 1);
  Ref<Shape> condensed = TriangleShape();
  // The turn is also tried on a level whose vertex arrays went through condensing, not only on the
  // plain ones of level 0.
  condensed->CondenseVertexArrays();
  model.AddShape(condensed, 2);
  model._minMax[0] = Vector3P(-1, -2, -3);
  model._minMax[1] = Vector3P(4, 5, 6);
  model._aimingCenter = Vector3P(0.1f, 0.2f, 0.3f);
  model._inertia = Matrix3P(Vector3P(1, 2, 3), Vector3P(4, 5, 6), Vector3P(7, 8, 9));
  const std::vector<float> before = Snapshot(model);
  model.Reverse();
  const Shape *level = model.LevelShape(0);
  // GetPlane(0) is read further down, so a missing plane must end the test here.
  ASSERT_EQ(level->Planes().Size(), 1);
  EXPECT_EQ(level->Pos(0), Vector3P(-1, 2, -3));
  EXPECT_EQ(level->MinBox().X(), -TriangleShape()->MaxBox().X());
  // Negating x and z also swaps which end is smaller, so minimum and maximum trade places on those
  // axes: x from -1..4 becomes -4..1, and z from -3..6 becomes -6..3.
  EXPECT_EQ(model._minMax[0], Vector3P(-4, -2, -6));
  EXPECT_EQ(model._minMax[1], Vector3P(1, 5, 3));
  // The turn multiplies x and z by -1 on both sides of the inertia matrix. An entry mixing one of
  // them with y changes sign, so 4 becomes -4, while the entry for x and z is negated twice and
  // stays 7.
  EXPECT_EQ(model._inertia.Get(0, 1), -4.0f);
  EXPECT_EQ(model._inertia.Get(0, 2), 7.0f);
  EXPECT_EQ(level->Phases()[0].positions[0], Vector3P(-7, 8, -9));
  EXPECT_EQ(level->GetPlane(0).Normal().Y(), TriangleShape()->GetPlane(0).Normal().Y());
  // A Reverse that did nothing would pass the comparison after the second turn, so a change is
  // demanded first.
  EXPECT_NE(Snapshot(model), before);
  model.Reverse();
  EXPECT_EQ(Snapshot(model), before);
}

TEST(ModelTurning, PackedNormalFieldsChangeSignAndBack) {
  LODShape model;
  Ref<Shape> level = new Shape;
  ASSERT_TRUE(level->Resize(1));
  // x field 5, y field 7, z field -1 (0x3ff); the top bits stay.
  const uint32_t raw = 5u | (7u << 10) | (0x3ffu << 20) | (1u << 31);
  level->SetNormal(0, Vector3P(0, 1, 0));
  model.AddShape(level, 1);
  // SetNormal is given a vector, so an exact word, top bit included, has to be written past the
  // const accessor.
  const_cast<CondensedArray<Vector3Compressed> &>(level->Normals()).Set(0, Vector3Compressed::FromRaw(raw));
  model.Reverse();
  // In ten bits -5 is 1024 - 5 = 1019, or 0x3fb, and the z field goes from -1 to 1. The y field
  // and the top bits keep their values.
  EXPECT_EQ(level->Normals()[0].Raw(), 0x3fbu | (7u << 10) | (1u << 20) | (1u << 31));
  model.Reverse();
  EXPECT_EQ(level->Normals()[0].Raw(), raw);
}

TEST(ModelTurning, AnimationTypesTurnTheirCentresAndAxes) {
  auto skeletons = std::make_unique<ParamFile>();
  const std::string text = "class CfgSkeletons { class Rig { skeletonInherit = \"\"; isDiscrete = 0;"
                           " skeletonBones[] = {\"door\", \"\"}; }; };"
                           "class Animations { class r { type = \"rotation\"; selection = \"door\";"
                           " axis = \"hinge\"; memory = 0; angle0 = 0; angle1 = 1; };"
                           " class d { type = \"direct\"; selection = \"door\"; axisDir[] = {1, 0, 1};"
                           " axisPos[] = {1, 2, 3}; axisOffset = 0; angle = 10; }; };";
  // Everything below looks classes up in this text, so a parse failure has to stop the test.
  ASSERT_EQ(skeletons->ParseText(text.c_str(), text.size(), "model.cfg"), LSOK);
  LODShape model;
  model._animationType = AnimTypeSkeletal;
  model._skeleton = new Skeleton("Rig", (*skeletons >> "CfgSkeletons").GetPointer());
  Ref<Shape> level = TriangleShape();
  NamedSelection door{RString("door")}, hinge{RString("hinge")};
  // The door is vertex 0, the part that moves. The hinge needs two vertices, since two points are
  // what give an axis its direction.
  const short doorVertices[] = {0}, hingeVertices[] = {0, 1};
  door.Vertices().Set(doorVertices, nullptr, 1);
  hinge.Vertices().Set(hingeVertices, nullptr, 2);
  level->AddNamedSel(door);
  level->AddNamedSel(hinge);
  model.AddShape(level, 1);
  // The rotation names the selections door and hinge, so the level holding them is added before
  // the animations are set up.
  model.SetAnimations(*(*skeletons >> "Animations"));
  AnimationHolder &holder = *model.GetAnimationHolder();
  // The static_cast is unchecked and relies on the holder keeping the order of the text: index 0
  // is the rotation, index 1 the direct one.
  auto &rotation = static_cast<AnimationRotationType &>(*holder[0]).GetAnimation();
  // Copies, because rotation refers to the live animation that Reverse changes in place.
  const Vector3P center = rotation.GetCenter(0), axis = rotation.GetAxis(0);
  model.Reverse();
  EXPECT_EQ(rotation.GetCenter(0), Vector3P(-center.X(), center.Y(), -center.Z()));
  EXPECT_EQ(rotation.GetAxis(0), Vector3P(-axis.X(), axis.Y(), -axis.Z()));
  auto &direct = static_cast<AnimationGenericType &>(*holder[1]);
  EXPECT_EQ(direct.GetAxisPos(), Vector3P(-1, 2, -3));
  EXPECT_EQ(direct.GetAxisDir(), Vector3P(-1, 0, -1));
}
