// The flag an AI entity carries at its model's flag proxy, and the proxy
// filters of AI entities: a pole model with two graphical levels, typed
// proxies and a world that can make something else than a flag.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "lib/Buildings/flag.hpp"
#include "lib/Buildings/flagCarrier.hpp"
#include "lib/Entities/proxyObjectTyped.hpp"
#include "lib/Shape/shape.hpp"
#include "tests/lib/Buildings/flagFixtures.hpp"

namespace {

using namespace flagtest;

// Level 0 holds a flag proxy of its own; the last graphical level holds a
// decoration that always shows, one whose simulation differs in case, and
// two flag proxies (at heights 3 and 5).
std::string CarrierModel() {
  // Appends one separate triangle per height, in the order given, so the place of a height in the
  // list is also the place of its face. The indices start at the points already in the level,
  // because the level comes from Triangle() and keeps its own face in front.
  auto proxyFaces = [](p3dwriter::Level &level, const std::vector<float> &heights) {
    for (float height : heights) {
      const int first = int(level.points.size());
      level.points.push_back({0, height, 0, 0});
      level.points.push_back({1, height, 0, 0});
      level.points.push_back({0, height, 1, 0});
      p3dwriter::Face face;
      face.corners = {{first, 0, 0, 0}, {first + 1, 0, 1, 0}, {first + 2, 0, 0, 1}};
      level.faces.push_back(face);
    }
  };
  // Marks exactly one proxy face and its three corners. The base triangle holds points 0 to 2 and
  // face 0, hence the offsets: for size 4 and face 2, points 9, 10 and 11 of 15 and face 3 of 5
  // are set.
  auto mask = [](int size, int face) {
    std::vector<int> points(size * 3 + 3, 0), faces(size + 1, 0);
    for (int k = 0; k < 3; ++k) points[3 + 3 * face + k] = 1;
    faces[1 + face] = 1;
    return std::make_pair(points, faces);
  };
  auto selection = [&](const std::string &name, int size, int face) {
    auto [points, faces] = mask(size, face);
    std::vector<uint8_t> p(points.begin(), points.end()), f(faces.begin(), faces.end());
    return p3dwriter::Selection(name, p, f);
  };
  // The flag proxy of this level lies at height 7, a height the other level does not use, so a
  // flag placed by the wrong level would show in its position.
  p3dwriter::Level near = p3dwriter::Triangle();
  near.resolution = 1;
  proxyFaces(near, {7});
  near.tags = {selection("proxy:\\data\\flagcloth.01", 1, 0)};
  p3dwriter::Level far = p3dwriter::Triangle();
  far.resolution = 2;
  // The heights run in proxy order: 0 is the box, 1 the crate, 2 and 3 the two flags. The tests
  // rely on these indices, for instance in ProxyAt(pole, 2).
  proxyFaces(far, {1, 1.5f, 3, 5});
  far.tags = {selection("proxy:\\data\\box.01", 4, 0), selection("proxy:\\data\\crate.01", 4, 1),
              selection("proxy:\\data\\flagcloth.01", 4, 2), selection("proxy:\\data\\flagcloth.02", 4, 3)};
  return p3dwriter::WriteFile("MLOD", {near, far});
}

// Each proxy name of the model leads to a class here, such as box to Proxybox. Proxybox and
// Proxycrate differ only in the case of their simulation, so a differing result for the two can
// come only from that. DetectorKind is a valid type that makes no flag, used as the replacement.
const char *CarrierTypesConfig() {
  return R"(
class CfgNonAIVehicles {
  class FlagCloth { scope = 2; simulation = "flag"; model = "data\flagcloth"; selectionFabric = "fabric"; };
  class Proxyflagcloth : FlagCloth {};
  class Proxybox { scope = 2; simulation = "alwaysshow"; model = "data\flagbare"; };
  class Proxycrate { scope = 2; simulation = "AlwaysShow"; model = "data\flagbare"; };
  class DetectorKind { scope = 2; simulation = "detector"; };
};
class CfgVehicles {
  class Pole { scope = 2; simulation = "flagcarrier"; model = "data\pole"; takeSpeed = 7; };
};
)";
}

// A world that records the entities it is asked for and can make another
// type in place of the one asked for.
class CreatingWorld : public entitytest::WorldDouble {
public:
  // The request is recorded before the type is replaced, so the list holds what the pole asked for
  // and not what was made. An empty replacement passes the asked type on unchanged.
  Ref<Entity> NewNonAIVehicleWithID(const char *typeName, const char *shapeName, bool fullCreate) override {
    asked.push_back(std::string(typeName) + "|" + shapeName);
    return World::NewNonAIVehicleWithID(replacement.empty() ? typeName : replacement.c_str(), shapeName, fullCreate);
  }
  std::vector<std::string> asked;
  std::string replacement;
};

// Records the proxies given for drawing and the levels asked to be ready.
class ProxyScene : public SceneDouble {
public:
  struct Drawn {
    Object *proxy;
    int level, parentLevel;
    Matrix4P transform;
    Texture *texture;
  };
  // The texture is read at the moment of the call, since the flag could change afterwards. A proxy
  // that is no flag is recorded with a null texture.
  SortObject *AddProxyForDrawing(Object *proxy, Object *parent, int level, int parentLevel, int clipFlags,
                                 float distance2, const Matrix4P &transform, Object *root) override {
    const Flag *flag = CastToFlag(proxy);
    drawn.push_back({proxy, level, parentLevel, transform, flag ? flag->GetTexture() : nullptr});
    return nullptr;
  }
  // The model is recorded whatever the answer is, so the tests can count visits also while the
  // buffers are not ready.
  bool IsVertexBufferReady(const LODShape *model, int level) override {
    prepared.push_back(model->GetName());
    return buffersReady;
  }
  std::vector<Drawn> drawn;
  std::vector<std::string> prepared;
  bool buffersReady = true;
};

// A level that is always loaded and counts its locks.
class CountingLevelRef : public ShapeRef {
public:
  using ShapeRef::ShapeRef;
  // Two counts are kept: locks only grows and tells that the level was locked at all, while held
  // is the balance and must be back at 0 once the pole is done.
  void Lock() override {
    ++locks;
    ++held;
  }
  void Unlock() override { --held; }
  bool IsLocked() const override { return held > 0; }
  bool IsLoaded() const override { return true; }
  bool Request(bool) override { return true; }
  int locks = 0, held = 0;
};

void ExpectNearV(const Vector3P &a, const Vector3P &b, float tolerance) {
  EXPECT_NEAR(a.X(), b.X(), tolerance);
  EXPECT_NEAR(a.Y(), b.Y(), tolerance);
  EXPECT_NEAR(a.Z(), b.Z(), tolerance);
}

class FlagCarriedTest : public FlagTest {
protected:
  // The base set-up comes first because the engine directory and the configuration are used right
  // after it. The camera is put at the origin, so distances in the tests can be read off the frame
  // positions.
  void SetUp() override {
    FlagTest::SetUp();
    engine.dir.Write("data/pole.p3d", CarrierModel());
    Use(FlagClothClass(FlagClothEntries()) + CarrierTypesConfig());
    previousWorld = GWorld;
    GWorld = &creating;
    GScene = &proxyScene;
    proxyScene.camera = Vector3P(0, 0, 0);
  }
  // The global world must not go on pointing at a member of this fixture, which is destroyed after
  // the test, so the earlier world is put back before the base cleans up.
  void TearDown() override {
    GWorld = previousWorld;
    FlagTest::TearDown();
  }
  // The pole has a texture but no flag entity yet: that is made by the first simulation step,
  // which each test runs itself.
  Ref<FlagCarrier> FlaggedPole(const Matrix4P &frame) {
    Ref<FlagCarrier> pole = Pole();
    pole->SetTransform(frame);
    pole->SetFlagTexture("Data\\Red.paa");
    return pole;
  }
  static Matrix4P Frame(float heading, const Vector3P &position) {
    Matrix4P frame;
    frame.SetRotationY(heading);
    frame.SetPosition(position);
    return frame;
  }
  // The stored transform of a proxy of the last graphical level.
  Matrix4P ProxyAt(const FlagCarrier &pole, int index) const {
    // The result is in the space of the pole model; multiply it by the pole's frame from the left
    // to get the place in the world.
    return pole.GetType()->GetProxyObjects()->Get(1, index)->transform;
  }

  CreatingWorld creating;
  World *previousWorld = nullptr;
  ProxyScene proxyScene;
};

// The frame is both turned and moved, so a flag that took over only the position or only the
// direction of the pole would fail.
TEST_F(FlagCarriedTest, TheFlagIsMadeByTheWorldAtTheFirstFlagProxyOfTheLastGraphicalLevel) {
  const Matrix4P frame = Frame(0.5f, Vector3P(20, 0, 30));
  Ref<FlagCarrier> pole = FlaggedPole(frame);
  ASSERT_EQ(pole->GetShape()->NVisualLevels(), 2);
  pole->Simulate(0.03f, 0);
  ASSERT_EQ(creating.asked.size(), 1u);
  // The type comes from the proxy's class and the shape from the model entry of that class, with
  // the extension added.
  EXPECT_EQ(creating.asked[0], "Proxyflagcloth|data\\flagcloth.p3d");
  auto *flag = dynamic_cast<Flag *>(pole->GetShownFlag());
  ASSERT_NE(flag, nullptr);
  ASSERT_NE(flag->GetCloth(), nullptr);
  EXPECT_EQ(flag->GetTexture(), pole->GetFlagTexture());
  // The third proxy of level 1 (height 3), not level 0's nor the second
  // flag proxy (height 5).
  const Vector3P expected = (frame * ProxyAt(*pole, 2)).Position();
  ExpectNearV(flag->GetTransform().Position(), expected, 1e-4f);
  // The cloth has to receive the new place in the same step as the flag entity, or it would lag
  // one step behind the pole.
  ExpectNearV(flag->GetCloth()->LastTransform().Position(), expected, 1e-4f);
  ExpectNearV(flag->GetTransform().Direction(), (frame * ProxyAt(*pole, 2)).Direction(), 1e-5f);

  // Made once; later steps move the same flag.
  pole->Simulate(0.03f, 0);
  EXPECT_EQ(creating.asked.size(), 1u);
  EXPECT_EQ(pole->GetShownFlag(), flag);
}

TEST_F(FlagCarriedTest, TheFlagMovesAtTheSpeedOfItsProxy) {
  Ref<FlagCarrier> pole = FlaggedPole(Frame(0, Vector3P(0, 0, 0)));
  // The first step only makes the flag at its proxy, which gives the second step a position to
  // measure the speed from.
  pole->SimulateFlag(0.1f, 0);
  Entity *flag = pole->GetShownFlag();
  ASSERT_NE(flag, nullptr);
  const Vector3P before = flag->GetTransform().Position();
  pole->SetTransform(Frame(0, Vector3P(0.5f, 0, 0)));
  pole->SimulateFlag(0.1f, 0);
  // The proxy moved 0.5 along x in a step of 0.1, and 0.5 / 0.1 = 5.
  ExpectNearV(flag->GetSpeed(), Vector3P(5, 0, 0), 1e-3f);
  // The same speed in the flag's own frame.
  ExpectNearV(flag->GetTransform().Orientation() * flag->GetModelSpeed(), Vector3P(5, 0, 0), 1e-3f);
  ExpectNearV(flag->GetTransform().Position(), before + Vector3P(0.5f, 0, 0), 1e-4f);

  // No time: no speed, and the flag stays at the proxy.
  pole->SimulateFlag(0, 0);
  // The speed is a distance divided by the step time, so a step of length 0 needs its own answer,
  // which is zero.
  ExpectNearV(flag->GetSpeed(), Vector3P(0, 0, 0), 1e-6f);
  ExpectNearV(flag->GetTransform().Position(), before + Vector3P(0.5f, 0, 0), 1e-4f);
}

TEST_F(FlagCarriedTest, TheFlagIsLetGoInTheStepItsTextureGoesAndAttachedObjectsStillFollow) {
  Ref<FlagCarrier> pole = FlaggedPole(Frame(0, Vector3P(0, 0, 0)));
  pole->SimulateFlag(0.03f, 0);
  ASSERT_NE(pole->GetShownFlag(), nullptr);
  Ref<Entity> rider = CreateNonAIVehicle("FlagCloth", "", true);
  ASSERT_NE(rider.GetRef(), nullptr);
  // The rider hangs 2 above the pole, so after the pole moves to x = 10 it belongs at (10, 2, 0).
  // It gets there only if the step that drops the flag still goes on to move attached objects.
  rider->AttachTo(pole.GetRef(), Vector3P(0, 2, 0), -1);
  pole->SetTransform(Frame(0, Vector3P(10, 0, 0)));
  pole->SetFlagTexture("");
  // The texture is gone at once, but the flag entity is let go only by the next step.
  ASSERT_EQ(pole->HasFlag(), nullptr);
  pole->SimulateFlag(0.03f, 0);
  EXPECT_EQ(pole->GetShownFlag(), nullptr);
  ExpectNearV(rider->GetTransform().Position(), Vector3P(10, 2, 0), 1e-4f);
}

TEST_F(FlagCarriedTest, AProxyTypeThatMakesNoFlagIsReportedOnEveryStepAndTheLevelIsUnlocked) {
  creating.replacement = "DetectorKind";
  Ref<FlagCarrier> pole = FlaggedPole(Frame(0, Vector3P(0, 0, 0)));
  LODShapeWithShadow *model = pole->GetShape();
  Ref<ShapeRef> original = model->_lods[1];
  // The counting reference wraps the shape of the original level, so the pole finds the same
  // proxies while its locks are counted.
  Ref<CountingLevelRef> counting = new CountingLevelRef(original->GetShape());
  model->_lods[1] = counting.GetRef();
  pole->SimulateFlag(0.03f, 0);
  pole->SimulateFlag(0.03f, 0);
  model->_lods[1] = original;
  EXPECT_EQ(pole->GetShownFlag(), nullptr);
  // Since no flag could be kept, the second step asks the world again.
  EXPECT_EQ(creating.asked.size(), 2u);
  // The number of locks per step is left open; what has to hold is that each lock is paired with
  // an unlock, also on the path where making the flag fails.
  EXPECT_GE(counting->locks, 2);
  EXPECT_EQ(counting->held, 0);
  int reports = 0, checks = 0;
  for (const std::string &line : lines.lines) {
    // Searching backwards from position 0 matches only at the start of the line, so this is a
    // prefix test. Each failing step must give one report naming the proxy type and one error line
    // from the source.
    reports += line.rfind("report: No flag - ", 0) == 0 &&
               line.find(",\\data\\flagcloth,Proxyflagcloth") != std::string::npos;
    checks += line.rfind("error: lib/Entities/entityAIFlag(", 0) == 0 && line.find(") : No flag") != std::string::npos;
  }
  EXPECT_EQ(reports, 2);
  EXPECT_EQ(checks, 2);
}

TEST_F(FlagCarriedTest, DrawingPutsTheShownFlagAtTheFirstFlagProxy) {
  const Matrix4P frame = Frame(0.5f, Vector3P(5, 0, 5));
  Ref<FlagCarrier> pole = FlaggedPole(frame);
  const DrawParameters dp;
  pole->DrawProxies(nullptr, 1, frame, dp, nullptr);
  EXPECT_TRUE(proxyScene.drawn.empty()) << "no flag carried yet";

  pole->SimulateFlag(0.03f, 0);
  Entity *flag = pole->GetShownFlag();
  ASSERT_NE(flag, nullptr);
  // This frame differs from the pole's own, which shows that drawing places the flag by the frame
  // passed in.
  const Matrix4P other = Frame(0, Vector3P(50, 0, 0));
  pole->DrawProxies(nullptr, 1, other, dp, nullptr);
  // A single entry also means that neither the second flag proxy nor the always shown box is drawn
  // here.
  ASSERT_EQ(proxyScene.drawn.size(), 1u);
  EXPECT_EQ(proxyScene.drawn[0].proxy, flag);
  EXPECT_EQ(proxyScene.drawn[0].parentLevel, 1);
  EXPECT_EQ(proxyScene.drawn[0].level, 0);
  EXPECT_EQ(proxyScene.drawn[0].texture, pole->GetFlagTexture());
  ExpectNearV(proxyScene.drawn[0].transform.Position(), (other * ProxyAt(*pole, 2)).Position(), 1e-4f);

  // Not shown, or at no level (a transform of scale 0): nothing drawn.
  pole->SetFlagShown(false);
  pole->DrawProxies(nullptr, 1, other, dp, nullptr);
  pole->SetFlagShown(true);
  Matrix4P flat = other;
  flat.SetOrientation(Matrix3P(Vector3P(0, 0, 0), Vector3P(0, 0, 0), Vector3P(0, 0, 0)));
  pole->DrawProxies(nullptr, 1, flat, dp, nullptr);
  EXPECT_EQ(proxyScene.drawn.size(), 1u);
}

TEST_F(FlagCarriedTest, PreparingVisitsAlwaysShownProxiesAndFlagProxiesWhileAFlagIsShown) {
  Ref<FlagCarrier> pole = FlaggedPole(Frame(0, Vector3P(0, 0, 0)));
  const Matrix4P frame = Frame(0, Vector3P(0, 0, 20));
  EXPECT_TRUE(pole->PrepareProxies(1, frame, 400));
  // Before a flag is shown only the box counts; the crate's simulation is written in another case
  // and does not match.
  EXPECT_EQ(proxyScene.prepared, std::vector<std::string>{"data\\flagbare.p3d"});

  pole->SimulateFlag(0.03f, 0);
  proxyScene.prepared.clear();
  EXPECT_TRUE(pole->PrepareProxies(1, frame, 400));
  // Unlike drawing, which uses the first flag proxy alone, preparing visits both, hence the flag
  // model twice.
  EXPECT_EQ(proxyScene.prepared,
            (std::vector<std::string>{"data\\flagbare.p3d", "data\\flagcloth.p3d", "data\\flagcloth.p3d"}));

  proxyScene.prepared.clear();
  pole->SetFlagShown(false);
  proxyScene.buffersReady = false;
  EXPECT_FALSE(pole->PrepareProxies(1, frame, 400));
  // With the flag hidden the box is the one proxy visited, so the negative answer comes from its
  // buffer.
  EXPECT_EQ(proxyScene.prepared.size(), 1u);
  // Level 127 (scale 0) is skipped.
  Matrix4P flat = frame;
  flat.SetOrientation(Matrix3P(Vector3P(0, 0, 0), Vector3P(0, 0, 0), Vector3P(0, 0, 0)));
  // The buffers are still not ready, so a positive answer is possible only if the proxies were not
  // asked at all.
  EXPECT_TRUE(pole->PrepareProxies(1, flat, 400));
}

TEST_F(FlagCarriedTest, TheProxyFaceSumCountsOnlyAlwaysShowWithItsCase) {
  Ref<FlagCarrier> pole = FlaggedPole(Frame(0, Vector3P(0, 0, 0)));
  pole->SimulateFlag(0.03f, 0);
  const Object *box = pole->GetType()->GetProxy(1, 0);
  ASSERT_NE(box, nullptr);
  ASSERT_NE(box->GetShape(), nullptr);
  const int boxFaces = box->GetShape()->LevelShape(0)->NFaces();
  ASSERT_GT(boxFaces, 0);
  // The crate ("AlwaysShow") and the flags add nothing.
  EXPECT_EQ(pole->GetProxyComplexity(1, Frame(0, Vector3P(0, 0, 10)), 100), boxFaces);
  // Level 0 has a flag proxy and nothing else, and flags add no faces even while one is shown.
  EXPECT_EQ(pole->GetProxyComplexity(0, Frame(0, Vector3P(0, 0, 10)), 100), 0);
}

} // namespace
