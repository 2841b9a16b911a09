// Drawing objects in a scene: the constant colour the scene takes from an
// object, sprites and when they are not drawn, the proxies a typed object
// adds to the draw list, and the diagnostic shapes. The camera stands at
// the origin looking along +z with the near distance 1 on a 1024 x 768
// screen.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "lib/Entities/entityType.hpp"
#include "lib/Entities/objectClasses.hpp"
#include "lib/Entities/objectTyped.hpp"
#include "lib/Objects/diagShapes.hpp"
#include "lib/Objects/objectDraw.hpp"
#include "lib/Objects/objectVariants.hpp"
#include "lib/Scene/scene.hpp"
#include "lib/World/world.hpp"
#include "tests/lib/Engine/bankFixtures.hpp"
#include "tests/lib/Engine/pixelTexture.hpp"
#include "tests/lib/Objects/objectDrawFixtures.hpp"
#include "tests/lib/Scene/sceneFixtures.hpp"

namespace objectdrawscenetest {

using objectdrawtest::CountedModel;
using objectdrawtest::DrawEngine;
using objectdrawtest::TriangleLevel;

class ObjectDrawSceneTest : public ::testing::Test {
protected:
  // The members, and so the engine and the scene, already exist when this body runs. The camera is
  // set before the screen is updated, and the global is published last, when the scene is ready to
  // draw.
  ObjectDrawSceneTest() {
    engine().canDrawFromVertexBuffer = true;
    Camera camera;
    camera.SetPerspective(1, 2000, 1, 0.75f, 2000, 2000, 1);
    scene->SetCamera(camera);
    scene->UpdateScreen();
    GScene = scene.get();
  }
  // The global is cleared before the scene is destroyed, so nothing reached during the teardown
  // can find a dying scene through it. The engine scope is a member and goes only after this body.
  ~ObjectDrawSceneTest() override {
    GScene = nullptr;
    scene.reset();
  }
  // The cast is unchecked. It holds because the scope below is always constructed with a
  // DrawEngine; another engine there would make this undefined behaviour.
  DrawEngine &engine() { return static_cast<DrawEngine &>(*scope.engine); }
  // Builds a transform without rotation. The scale goes in before the position, and a scale other
  // than 1 is used to make a sprite tiny or a box larger than its corners say.
  static Matrix4P At(const Vector3P &position, float scale = 1) {
    Matrix4P m = MIdentity;
    m.SetUniformScale(scale);
    m.SetPosition(position);
    return m;
  }

  scenetest::SceneScope scope{std::make_unique<DrawEngine>()};
  // Declared after the scope so that the engine is in place when the scene is constructed.
  std::unique_ptr<Scene> scene = std::make_unique<Scene>();
};

TEST_F(ObjectDrawSceneTest, TheConstantColourFlagGivesTheSceneTheObjectsColour) {
  CountedModel rig;
  Ref<ObjectColored> object = new ObjectColored(rig.model, CreateObjectId{1, ObjectId()});
  object->SetConstantColor(Color(0.25f, 0.5f, 0.75f, 1));
  // The scene starts in white, which differs from the object's colour in three channels. The first
  // draw must leave it white and the second, which differs only in the object flag, must replace
  // it.
  scene->SetConstantColor(Color(1, 1, 1, 1));
  object->Draw(-1, 0, 63, DefaultDrawParameters, ObjectDrawInfo(), 100, At(Vector3P(0, 0, 10)), nullptr);
  EXPECT_EQ(scene->GetConstantColor(), Color(1, 1, 1, 1)) << "without the flag";
  object->SetObjectSpecialFlags(0x200000);
  object->Draw(-1, 0, 63, DefaultDrawParameters, ObjectDrawInfo(), 100, At(Vector3P(0, 0, 10)), nullptr);
  EXPECT_EQ(scene->GetConstantColor(), Color(0.25f, 0.5f, 0.75f, 1));
  EXPECT_TRUE(rig.Balanced());
}

TEST_F(ObjectDrawSceneTest, ASurfaceLevelDrawsItsFittedCopyOutsideShadowPasses) {
  Ref<Shape> level = TriangleLevel();
  level->SetSpecial(0x2);
  // The flag 0x2 and the on-surface hints belong together: both are needed for the level to take
  // the fitted path instead of the normal one.
  level->SetHints(Object::ClipOnSurface, Object::ClipOnSurface);
  CountedModel rig({level});
  Ref<VertexBuffer> buffer = new objectdrawtest::PlainDrawBuffer;
  engine().vertexBuffer = buffer;
  Ref<ObjectPlain> object = new ObjectPlain(rig.model, CreateObjectId{4, ObjectId()});
  object->SetPosition(Vector3P(0, 0, 10));
  DrawParameters shadowPass;
  shadowPass.SetShadowPass(true);

  object->Draw(-1, 0, 63, shadowPass, ObjectDrawInfo(), 100, At(Vector3P(0, 0, 10)), nullptr);
  EXPECT_TRUE(engine().CallsOf("SetupMesh").empty()) << "a shadow pass draws nothing here";
  object->Draw(-1, 0, 63, DefaultDrawParameters, ObjectDrawInfo(), 100, At(Vector3P(0, 0, 10)), nullptr);
  auto meshes = engine().CallsOf("SetupMesh");
  ASSERT_EQ(meshes.size(), 1u) << "the fitted copy alone";
  EXPECT_EQ(uint32_t(meshes[0].args[2]) & 0x6, 0x4u) << "0x2 cleared, 0x4 set";

  // A batch draws the instance object's copy once per instance at scale 1,
  // each after its colour, and ends in white.
  engine().ClearRecord();
  // Both instances name the same object and stand at the same place, so only their colours tell
  // them apart in the record.
  ObjectInstanceInfo instances[2];
  for (ObjectInstanceInfo &instance : instances) {
    instance.transform = At(Vector3P(0, 0, 10));
    instance.object = object.GetRef();
  }
  instances[0].color = Color(1, 0, 0, 1);
  instances[1].color = Color(0, 0, 1, 1);
  object->DrawLevelPrimitives(-1, 0, 63, DefaultDrawParameters, instances, 2, 100, LightList(), nullptr, 0);
  // Two instances give two pairs of colour and mesh, and the fifth call is the white that keeps
  // the last instance's colour from staying on for later draws.
  EXPECT_EQ(engine().NamesOf({"SetInstanceInfo", "SetupMesh"}),
            (std::vector<std::string>{"SetInstanceInfo", "SetupMesh", "SetInstanceInfo", "SetupMesh",
                                      "SetInstanceInfo"}));
  meshes = engine().CallsOf("SetupMesh");
  ASSERT_EQ(meshes.size(), 2u);
  for (const auto &mesh : meshes) {
    EXPECT_EQ(mesh.args[1], 1);
    EXPECT_EQ(uint32_t(mesh.args[2]) & 0x6, 0x4u);
  }
  const auto infos = engine().CallsOf("SetInstanceInfo");
  ASSERT_EQ(infos.size(), 3u);
  // The arguments are the command buffer index, then red, green, blue and alpha, so index 3 is
  // blue. Only the second instance has it at 1.
  EXPECT_EQ(infos[1].args[3], 1) << "the second instance's blue";
  EXPECT_EQ(infos[2].args, (std::vector<double>{-1, 1, 1, 1, 1, 1}));
  EXPECT_TRUE(engine().CallsOf("DrawInstanced").empty());
  EXPECT_TRUE(rig.Balanced());
  // The fixture's scene outlives this local object, so its shadow cache has to let go of the
  // object first.
  scene->GetShadowCache().ForgetObject(object);
  // The engine also outlives the local buffer, so its pointer is cleared before the test body
  // ends.
  engine().vertexBuffer = nullptr;
}

TEST_F(ObjectDrawSceneTest, SpritesAreNotDrawnNearTinyOrWithoutTheirTexture) {
  Ref<Texture> texture = cluttertest::PixelTexture::Plain(0xFFFFFFFF);
  Ref<Shape> level = TriangleLevel();
  level->GetSection(0).SetTexture(texture);
  CountedModel rig({level});
  Ref<ObjectColored> cloudlet = new ObjectColored(rig.model, CreateObjectId{2, ObjectId()});
  struct Case {
    float z, scale;
    bool ready;
    bool drawn;
  };
  // The first row is drawn, and each other row changes one thing in it: the distance from 50 to
  // 9.5, the scale from 1 to 0.01, or the texture to not ready. Each of these is enough to drop
  // the sprite.
  const Case cases[] = {{50, 1, true, true}, {9.5f, 1, true, false}, {50, 0.01f, true, false}, {50, 1, false, false}};
  for (const Case &c : cases) {
    SCOPED_TRACE(testing::Message() << c.z << " " << c.scale << " " << c.ready);
    engine().ClearRecord();
    engine().textBank.ready[""] = c.ready;
    cloudlet->DrawSprite(-1, 0, 63, At(Vector3P(0, 0, c.z), c.scale));
    EXPECT_EQ(engine().CallsOf("DrawSprite").size(), c.drawn ? 1u : 0u);
  }
  EXPECT_TRUE(rig.Balanced());
}

TEST_F(ObjectDrawSceneTest, TheFogFadesASpritesAlphaByItsFlag) {
  Ref<Texture> texture = cluttertest::PixelTexture::Plain(0xFFFFFFFF);
  Ref<Shape> level = TriangleLevel();
  level->GetSection(0).SetTexture(texture);
  CountedModel rig({level});
  Ref<ObjectColored> cloudlet = new ObjectColored(rig.model, CreateObjectId{3, ObjectId()});
  engine().sprites.clear();
  // Clear air (a = 1): alpha x a, or 1 - a x alpha without the flag.
  cloudlet->DrawSprite(-1, 0, 63, At(Vector3P(0, 0, 50)));
  cloudlet->SetObjectSpecialFlags(0x80000);
  cloudlet->DrawSprite(-1, 0, 63, At(Vector3P(0, 0, 50)));
  ASSERT_EQ(engine().sprites.size(), 2u);
  // The top byte is the alpha. With a sprite alpha of 1 in clear air the unflagged formula gives 1
  // - 1 x 1 = 0, and the flagged one gives 1 x 1 = 1, stored as 255.
  EXPECT_EQ(engine().sprites[0].color.Value() >> 24, 0u);
  EXPECT_EQ(engine().sprites[1].color.Value() >> 24, 255u);
  // The sprite lies on the camera's axis, so it lands in the middle of the 1024 x 768 screen, at
  // 512 and 384.
  EXPECT_FLOAT_EQ(engine().sprites[0].position.X(), 512);
  EXPECT_FLOAT_EQ(engine().sprites[0].position.Y(), 384);
}

// A type whose proxies the test lists, with the simulation name given.
class ListedProxyType : public EntityPlainType {
public:
  // The cast gives the null pointer a model type, which selects the constructor that takes a
  // model; the type itself ends up without one.
  explicit ListedProxyType(const char *simulation) : EntityPlainType(static_cast<LODShapeWithShadow *>(nullptr)) {
    _simName = simulation;
  }
  int GetProxyCount(int) const override { return int(proxies.size()); }
  // The level is ignored, so one list serves every level. The index is not checked and has to stay
  // below GetProxyCount. The returned pointer is borrowed: the vector's reference keeps the object
  // alive.
  Object *GetProxy(int, int index) const override { return proxies[size_t(index)]; }
  bool CanDrawProxies(int, float, int) const override { return drawsProxies; }
  std::vector<Ref<Object>> proxies;
  bool drawsProxies = true;
};

// A level reference whose level is not in memory.
class UnloadedRef : public objectdrawtest::CountingRef {
public:
  using CountingRef::CountingRef;
  bool IsLoaded() const override { return false; }
  // A request fails too, so asking for the level does not make it ready and the answer stays the
  // same for the whole test.
  bool Request(bool) override { return false; }
};

TEST_F(ObjectDrawSceneTest, ProxiesAreReadyWhenTheirLevelsAreOrWhenNoneAreDrawn) {
  CountedModel parentRig, proxyRig;
  for (CountedModel *rig : {&parentRig, &proxyRig}) {
    rig->model->_minMax[0] = Vector3P(-1, -1, -1);
    rig->model->_minMax[1] = Vector3P(1, 1, 1);
    // The textures are marked ready in advance, so that only the loading state of the level can
    // decide the answers below.
    rig->Level(0)->SetTexturesReadyCached(true);
  }
  Ref<ListedProxyType> type = new ListedProxyType("");
  type->proxies = {new ObjectPlain(proxyRig.model, CreateObjectId{20, ObjectId()})};
  Ref<ObjectTyped> parent = new ObjectTyped(parentRig.model, type, CreateObjectId{21, ObjectId()});
  EXPECT_TRUE(scene->AreProxiesReady(parent, parentRig.model, 0, 100));
  // The same level is wrapped in a reference that reports it as not loaded. The proxy object keeps
  // its model, so the level's state is the only thing that differs from the query before.
  proxyRig.model->_lods[0] = new UnloadedRef(proxyRig.Level(0));
  EXPECT_FALSE(scene->AreProxiesReady(parent, parentRig.model, 0, 100));
  type->drawsProxies = false;
  EXPECT_TRUE(scene->AreProxiesReady(parent, parentRig.model, 0, 100)) << "no proxies drawn";
}

// An object whose own proxies (those it draws itself) are as ready as the
// test sets; it records the levels asked about.
class OwnProxiesObject : public ObjectTyped {
public:
  using ObjectTyped::ObjectTyped;
  // The method is const, which is why the list of asked levels is mutable. The transform and the
  // distance are ignored.
  bool PrepareProxies(int level, const Matrix4P &transform, float distance2) const override {
    asked.push_back(level);
    return ownReady;
  }
  bool ownReady = true;
  mutable std::vector<int> asked;
};

TEST_F(ObjectDrawSceneTest, TheObjectsOwnProxiesAreAskedBesideTheDefaultOnes) {
  CountedModel parentRig;
  parentRig.model->_minMax[0] = Vector3P(-1, -1, -1);
  parentRig.model->_minMax[1] = Vector3P(1, 1, 1);
  Ref<ListedProxyType> type = new ListedProxyType("");
  Ref<OwnProxiesObject> parent = new OwnProxiesObject(parentRig.model, type, CreateObjectId{22, ObjectId()});
  EXPECT_TRUE(scene->AreProxiesReady(parent, parentRig.model, 0, 100));
  parent->ownReady = false;
  EXPECT_FALSE(scene->AreProxiesReady(parent, parentRig.model, 0, 100));
  // Also when the model's proxies are not drawn by default.
  type->drawsProxies = false;
  EXPECT_FALSE(scene->AreProxiesReady(parent, parentRig.model, 0, 100));
  // One entry per query, the third included: the object is asked about its own proxies even while
  // its type says that the default ones are not drawn.
  EXPECT_EQ(parent->asked, (std::vector<int>{0, 0, 0}));
}

TEST_F(ObjectDrawSceneTest, TypedObjectsAddTheProxiesTheyDraw) {
  // The parent's level has five proxies; the fourth lies in a hidden section.
  Ref<Shape> level = TriangleLevel();
  SectionProperties hidden;
  // The triangle's own face is in section 0. The face added below forms section 1, which carries
  // the hiding flag 0x400000, and the loop puts the proxy with index 3 there.
  hidden.SetSpecial(0x400000);
  const int beg = level->AddFaceOnly(Poly{0, 1, 2});
  level->AddSection(ShapeSection(hidden, beg, level->Faces().End()));
  for (int i = 0; i < 5; ++i) {
    Ref<ProxyObject> proxy = new ProxyObject;
    proxy->section = i == 3 ? 1 : 0;
    level->AddProxy(proxy);
  }
  CountedModel parentRig({level});
  CountedModel proxyRig, unloadedRig;
  // Big enough on the screen to be kept.
  for (CountedModel *rig : {&proxyRig, &unloadedRig}) {
    rig->model->_minMax[0] = Vector3P(-1, -1, -1);
    rig->model->_minMax[1] = Vector3P(1, 1, 1);
  }
  // No level at all (127: a proxy of scale 0), and, farther than 200 m
  // where no fallback level is taken, no level ready (-1).
  unloadedRig.model->_lods[0] = new UnloadedRef(unloadedRig.Level(0));
  Ref<Object> notReady = new ObjectPlain(unloadedRig.model, CreateObjectId{15, ObjectId()});
  Ref<Object> noLevel = new ObjectPlain(proxyRig.model, CreateObjectId{16, ObjectId()});
  noLevel->SetScale(0);
  Ref<ListedProxyType> shown = new ListedProxyType("alwaysshow"), entity = new ListedProxyType("house");
  Ref<ListedProxyType> parentType = new ListedProxyType("");
  Ref<Object> plain = new ObjectPlain(proxyRig.model, CreateObjectId{10, ObjectId()});
  Ref<Object> always = new ObjectTyped(proxyRig.model, shown, CreateObjectId{11, ObjectId()});
  Ref<Object> own = new ObjectTyped(proxyRig.model, entity, CreateObjectId{12, ObjectId()});
  Ref<Object> inHidden = new ObjectPlain(proxyRig.model, CreateObjectId{13, ObjectId()});
  // The order matters: each entry is matched by index with a proxy of the level. Index 3 falls in
  // the hidden section and index 4 has scale 0.
  parentType->proxies = {plain, always, own, inHidden, noLevel};
  Ref<ObjectTyped> parent = new ObjectTyped(parentRig.model, parentType, CreateObjectId{14, ObjectId()});
  parent->SetPosition(Vector3P(0, 0, 20));
  // The draw list keeps what lies within the view distances.
  const float saved[] = {GObjectViewDistance, GVisibleDistance};
  GObjectViewDistance = 900, GVisibleDistance = 1000;
  Ref<SortObject> entry = new SortObject;
  entry->_object = parent.GetRef();
  // The squared distance matches the parent's position 20 m ahead: 20 x 20 = 400.
  entry->distance2 = 400;
  parent->SetSortObject(entry);
  // The size is noted first, so that only the entries added by this call are looked at, whatever
  // the list held before.
  const int before = scene->DrawObjects().Size();
  parent->DrawProxies(nullptr, 0, parent->Transform(), DefaultDrawParameters, entry);
  std::vector<Object *> added;
  for (int i = before; i < scene->DrawObjects().Size(); ++i) added.push_back(scene->DrawObjects()[i]->_object);
  // Two of the five are added. The typed proxy with the simulation "alwaysshow" is among them,
  // while the one with "house" is left out although it has the same model.
  EXPECT_EQ(added, (std::vector<Object *>{plain.GetRef(), always.GetRef()}));
  for (int i = before; i < scene->DrawObjects().Size(); ++i) {
    EXPECT_EQ(scene->DrawObjects()[i]->_parent.GetRef(), parent.GetRef());
    EXPECT_EQ(scene->DrawObjects()[i]->_level, 0);
  }
  // The complexity counts every proxy that has a model.
  EXPECT_EQ(parent->GetProxyComplexity(0, parent->Transform(), 400), 4);
  // The parent brings two faces of its own, the triangle and the one in the hidden section, and
  // the proxies bring the other 4.
  EXPECT_EQ(parent->GetComplexity(0, parent->Transform()), 2 + 4);

  parentType->proxies = {plain, notReady};
  // The distance is taken from the entry, not from the parent's position, which is still 20 m
  // away. 250 m lies beyond the 200 m within which a fallback level would be accepted.
  entry->distance2 = 250 * 250;
  const int far = scene->DrawObjects().Size();
  parent->DrawProxies(nullptr, 0, parent->Transform(), DefaultDrawParameters, entry);
  ASSERT_EQ(scene->DrawObjects().Size(), far + 1);
  EXPECT_EQ(scene->DrawObjects()[far]->_object.GetRef(), plain.GetRef());
  // The parent and the entry refer to each other, so the link is cut before both go out of use.
  parent->SetSortObject(nullptr);
  GObjectViewDistance = saved[0], GVisibleDistance = saved[1];
}

TEST_F(ObjectDrawSceneTest, PointsAndLinesGoToTheEngineOrReportTooManyVertices) {
  CountedModel rig;
  Ref<ObjectColored> object = new ObjectColored(rig.model, CreateObjectId{30, ObjectId()});
  banktest::FrameLines frame;
  SetDrawObjectDiagnostics(true);
  object->DrawPoints(-1, 0, 63, At(Vector3P(0, 0, 20)));
  object->DrawLines(-1, 0, 63, At(Vector3P(0, 0, 20)));
  SetDrawObjectDiagnostics(false);
  // Both calls write the same text, the one for lines too, so the two draws give a count of 2.
  EXPECT_EQ(frame.Count("log: Draw object points box:0, pass -3"), 2);
  const auto faces = engine().CallsOf("DrawFacesTL");
  ASSERT_EQ(faces.size(), 2u);
  // The count passed on is 4 for each point, 3 x 4 = 12, and 6 for each line, 3 x 6 = 18.
  EXPECT_EQ(faces[0].args[1], 3 * 4) << "three one-vertex faces";
  EXPECT_EQ(faces[1].args[1], 3 * 6) << "three edges of two vertices";
  // The engine now refuses to begin the mesh. The draw must then stop with a report, so the number
  // of DrawFacesTL calls stays at 2.
  engine().beginMeshTL = false;
  object->DrawPoints(-1, 0, 63, At(Vector3P(0, 0, 20)));
  EXPECT_EQ(frame.Count("report: Cannot draw box: too many vertices?"), 1);
  EXPECT_EQ(engine().CallsOf("DrawFacesTL").size(), 2u);
  // Behind the camera nothing is drawn.
  object->DrawPoints(-1, 0, 63, At(Vector3P(0, 0, -20)));
  // Two successful draws and the refused one make three. The draw behind the camera returns before
  // it asks the engine to begin a mesh.
  EXPECT_EQ(engine().CallsOf("BeginMeshTL").size(), 3u);
  EXPECT_TRUE(rig.Balanced());
}

TEST_F(ObjectDrawSceneTest, ABoxAddsEightMarkersAndTwelveEdges) {
  Matrix4P transform = At(Vector3P(10, 0, 0), 2);
  DiagShapes::AddBox(transform, Vector3P(-1, 0, -1), Vector3P(1, 1, 1), PackedColor(0x80FF0000));
  const AutoArray<Ref<Object>> &objects = scene->DiagObjects();
  ASSERT_EQ(objects.Size(), 8 + 12);
  // The packed colour has its alpha on top: 0x80 is 128, so the alpha is 128/255, and 0xFF in red
  // is 1.
  const Color colour(1, 0, 0, 128.0f / 255.0f);
  for (int i = 0; i < 8; ++i) {
    EXPECT_FLOAT_EQ(objects[i]->Scale(), 0.1f);
    EXPECT_EQ(objects[i]->GetConstantColor(), colour);
    EXPECT_TRUE(objects[i]->GetObjectSpecialFlags() & 0x200000) << "drawn in its colour";
  }
  // The corners go through the transform, scaled by 2 and moved by 10 in x: (-1, 0, -1) becomes
  // (8, 0, -2) and (1, 1, 1) becomes (12, 2, 2). The markers keep their own scale of 0.1.
  EXPECT_EQ(objects[0]->Position(), Vector3P(8, 0, -2));
  EXPECT_EQ(objects[7]->Position(), Vector3P(12, 2, 2));
  float total = 0;
  for (int i = 8; i < 20; ++i) {
    auto *line = dynamic_cast<ObjectLineDiag *>(objects[i].GetRef());
    ASSERT_NE(line, nullptr);
    EXPECT_EQ(line->GetConstantColor(), colour);
    const Shape *model = line->GetShape()->LevelShape(0);
    // Adding the lengths checks the edges without fixing their order. The sides are 4, 2 and 4
    // long with four edges of each, so the sum is 40.
    total += (model->Pos(1) - model->Pos(0)).Size();
  }
  EXPECT_FLOAT_EQ(total, 4 * (4 + 2 + 4)) << "every edge of the 4 x 2 x 4 box once";
}

} // namespace objectdrawscenetest
