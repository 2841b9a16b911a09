// World objects: the frame and its two scale figures, construction from
// models, neutral answers without a model, reported operations, names by
// map type, hit marks, the variants with the wind bend, references,
// debug names, the persistence class and the archive of object state.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "El/ParamArchive/paramArchive.hpp"
#include "El/QStream/qstream.hpp"
#include "El/Stringtable/stringtable.hpp"
#include "lib/Shape/shape.hpp"
#include "lib/Engine/engDummy.hpp"
#include "lib/Objects/object.hpp"
#include "lib/Objects/objectDamage.hpp"
#include "lib/Objects/shapeBank.hpp"
#include "lib/Objects/objectVariants.hpp"
#include "lib/World/world.hpp"
#include "tests/lib/Shape/editableModelWriter.hpp"
#include "tests/lib/Shape/shapeFixtures.hpp"
#include "tests/lib/Engine/bankFixtures.hpp"

namespace {

using ObjectTestProperties = std::vector<std::pair<std::string, std::string>>;

// A closed tetrahedron as the geometry level.
p3dwriter::Level ObjectTestGeometry(const std::vector<float> &masses, const ObjectTestProperties &properties) {
  // Builds the level in memory only. Points, normals and faces come first, then one mass tag for
  // the whole level and one property tag for each name and value pair, in the order given.
  p3dwriter::Level l;
  l.points = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
  l.normals = {{0, 1, 0}};
  l.faces = p3dwriter::TetrahedronFaces();
  l.resolution = 1e13f;
  // The mass tag carries one figure per point, so callers pass four values for the four points. A
  // test that needs a known total puts it all on the first point, as {9999, 0, 0, 0} does.
  l.tags.push_back(p3dwriter::Mass(masses));
  for (const auto &[name, value] : properties) l.tags.push_back(p3dwriter::Property(name, value));
  return l;
}

// Shared ground for the tests that need model files or look at logged text. The lines gather over
// a whole test, so a check that something was not reported has to stand before the step that
// reports it, or the list has to be cleared first.
class ObjectTest : public ::testing::Test {
protected:
  // Writes a model with a visual grid and a geometry level carrying the
  // named properties, and loads it as the shape bank's model class would.
  Ref<LODShapeWithShadow> Model(const std::string &dataName, const ObjectTestProperties &properties = {},
                                std::vector<float> masses = {1, 1, 1, 1}) {
    // The model keeps its name with backslashes while the file on disk needs forward slashes:
    // "data\\box.p3d" is written as data/box.p3d and then opened under the first spelling.
    std::string host = dataName;
    for (char &c : host)
      if (c == '\\') c = '/';
    scope.dir.Write(host, p3dwriter::WriteFile("MLOD", {p3dwriter::Grid(2, 2), ObjectTestGeometry(masses, properties)}));
    return new LODShapeWithShadow(dataName.c_str(), false);
  }
  // Models released by the test wait in the bank's list of unused models.
  void TearDown() override { GShapes().ClearCache(); }
  // Only the number varies; the object identity is the same Static(5, 7, 9) for each caller. The
  // number shows up in debug names, as in "12: house.p3d". Tests that need two distinct identities
  // have to build their own CreateObjectId.
  static CreateObjectId StaticId(int32_t id = 3) { return CreateObjectId{id, ObjectId::Static(5, 7, 9)}; }

  // Both members live until after TearDown, so the bank's cache is emptied while the dummy engine
  // scope still stands.
  banktest::DummyEngineScope scope;
  banktest::FrameLines lines;
};

// The tolerance is absolute and applies to each entry by itself, over the three rows of the
// orientation and the position column.
bool ObjectTestNearMatrix(const Matrix4P &a, const Matrix4P &b, float eps) {
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 4; ++c)
      if (std::fabs(a.Get(r, c) - b.Get(r, c)) > eps) return false;
  return true;
}

// The columns go in as aside, up and direction, in that order, followed by the position. Lengths
// and angles are taken as given, which lets tests build stretched, skewed or degenerate frames.
Matrix4P ObjectTestColumns(const Vector3P &a, const Vector3P &u, const Vector3P &d, const Vector3P &p = VZero) {
  return Matrix4P(Matrix3P(a, u, d), p);
}

// ---- frame ----------------------------------------------------------------------------------

TEST(ObjectFrame, ScaleFiguresFollowTheSetters) {
  {
    // A fresh frame starts in orthogonal mode at scale 1. With a rotation and a position set, the
    // inverse times the transform must come back to identity, which covers both the rotated axes
    // and the moved origin.
    FrameBase frame;
    EXPECT_TRUE(frame.IsOrthogonalMode());
    EXPECT_EQ(frame.Scale(), 1.0f);
    Matrix4P t;
    t.SetRotationY(0.7f);
    t.SetPosition(Vector3P(3, -2, 10));
    frame.SetTransform(t);
    Matrix4P inverse;
    frame.GetInvTransform(inverse);
    EXPECT_TRUE(ObjectTestNearMatrix(inverse * t, MIdentity, 1e-6f));
  }
  struct Case {
    const char *what;
    Matrix4P transform;
    bool general; // SetTransformGeneral instead of SetTransformCheckOrthogonal
    bool orthogonal;
    // In orthogonal rows the -1 of maxScale is a placeholder: the loop checks only that the
    // frame's figure is negative.
    float scale, maxScale;
  };
  const Vector3P x(1, 0, 0), y(0, 1, 0), z(0, 0, 1);
  // Scale in general mode is the root of the mean squared column length: (4 + 4.0401 + 4) / 3
  // gives about 2.0033 in the second row. MaxScale there is the longest column, 2.01. In the
  // skewed row 6 is the largest squared length, 4, plus twice the dot product, 1, so the figure
  // bounds the stretch from above; the real one is 2.
  const Case cases[] = {
      {"lengths within 0.001 stay orthogonal", ObjectTestColumns(x * 2.0f, y * 2.0005f, z * 2.0f), false, true, 2.0f, -1.0f},
      {"lengths 2 and 2.01 enter general mode", ObjectTestColumns(x * 2.0f, y * 2.01f, z * 2.0f), false, false,
       std::sqrt((4.0f + 2.01f * 2.01f + 4.0f) / 3.0f), 2.01f},
      // Skewed: |a|^2 = 1, |u|^2 = 2, |d|^2 = 4, a.u = 1: m = 4, d = 1.
      {"general figures of a skewed orientation", ObjectTestColumns(x, Vector3P(1, 1, 0), z * 2.0f), true, false,
       std::sqrt(7.0f / 3.0f), std::sqrt(6.0f)},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    FrameBase frame;
    if (c.general)
      frame.SetTransformGeneral(c.transform);
    else
      frame.SetTransformCheckOrthogonal(c.transform);
    // The mode decides how the figures may be read. A negative MaxScale goes with orthogonal mode,
    // where Scale alone describes all three axes; a caller has to test the sign before using it as
    // a length.
    EXPECT_EQ(frame.IsOrthogonalMode(), c.orthogonal);
    EXPECT_NEAR(frame.Scale(), c.scale, 1e-5f);
    if (c.orthogonal)
      EXPECT_LT(frame.MaxScale(), 0.0f);
    else
      EXPECT_NEAR(frame.MaxScale(), c.maxScale, 1e-5f);
  }
}

TEST(ObjectFrame, ScaleOrientAndZeroDirection) {
  // Setting a scale does not change the mode. An orthogonal frame keeps its negative MaxScale
  // after it.
  FrameBase orthogonal;
  orthogonal.SetScale(0.5f);
  EXPECT_EQ(orthogonal.Scale(), 0.5f);
  EXPECT_LT(orthogonal.MaxScale(), 0.0f);

  // Identity is orthogonal in itself, but SetTransformGeneral forces general mode. From there
  // SetScale has to keep MaxScale and the columns in step: the diagonal entry goes from 1 to 0.5
  // together with the figure.
  FrameBase general;
  general.SetTransformGeneral(MIdentity);
  general.SetScale(0.5f);
  EXPECT_EQ(general.MaxScale(), 0.5f);
  EXPECT_EQ(general.Orientation().Get(1, 1), 0.5f);

  // Aside and up still have length 1 here, so a mean over the columns would give about 0.816. The
  // expected figure is exactly 0 because the direction column is zero, and it must not turn into a
  // NaN.
  FrameBase zero;
  zero.SetTransform(ObjectTestColumns(Vector3P(1, 0, 0), Vector3P(0, 1, 0), VZero));
  EXPECT_EQ(zero.Scale(), 0.0f);

  // The frame begins with lengths 2, 3 and 1, and SetOrient replaces them all by unit axes.
  // MaxScale becomes 1 and not negative, so the frame stays in general mode. The direction has
  // length 1 and is at right angles to up, which is why it can be compared exactly.
  FrameBase oriented;
  oriented.SetTransformGeneral(ObjectTestColumns(Vector3P(2, 0, 0), Vector3P(0, 3, 0), Vector3P(0, 0, 1)));
  const Vector3P direction(0.6f, 0.0f, 0.8f);
  oriented.SetOrient(direction, Vector3P(0, 1, 0));
  EXPECT_EQ(oriented.Orientation().Direction(), direction);
  EXPECT_EQ(oriented.Scale(), 1.0f);
  EXPECT_EQ(oriented.MaxScale(), 1.0f);
}

// ---- construction ------------------------------------------------------------------------

TEST_F(ObjectTest, ConstructionChoosesTypeAndDestructionFromTheModel) {
  // A model without a name gives a temporary object that has no way of being destroyed. The flags
  // are those of any object fresh from this constructor with a static id.
  Object noName(new LODShapeWithShadow, StaticId());
  EXPECT_EQ(noName.GetObjectType(), Object::Temporary);
  EXPECT_EQ(noName.GetDestructType(), Object::DestructNo);
  EXPECT_EQ(noName.GetFlags(), Object::FlagCanSmoke | Object::FlagStatic);

  struct Case {
    const char *file;
    ObjectTestProperties properties;
    float mass;
    uint8_t destruct;
  };
  // The first three models weigh 4, which by weight alone would make them trees, so they show that
  // the damage property goes before the mass. Without the property the border lies at 10000: 9999
  // is still a tree, 10000 already a building.
  const Case cases[] = {
      {"tent.p3d", {{"damage", "tent"}}, 4, Object::DestructTent},
      {"engine.p3d", {{"damage", "engine"}}, 4, Object::DestructEngine},
      {"wreck.p3d", {{"damage", "wreck"}}, 4, Object::DestructWreck},
      {"light.p3d", {}, 9999, Object::DestructTree},
      {"heavy.p3d", {}, 10000, Object::DestructBuilding},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.file);
    Ref<LODShapeWithShadow> model = Model(c.file, c.properties, {c.mass, 0, 0, 0});
    // The choice below hangs on the exact mass at the border, so the loaded total is checked
    // first. Both 9999 and 10000 are exact as floats.
    ASSERT_EQ(model->_mass, c.mass);
    Object object(model, StaticId());
    EXPECT_EQ(object.GetObjectType(), Object::Primary);
    EXPECT_EQ(object.GetDestructType(), c.destruct);
  }
}

TEST_F(ObjectTest, ObjectIdOfStaticAndOtherObjects) {
  ObjectId id = ObjectId::Static(5, 7, 9);
  EXPECT_TRUE(id.IsObject());
  EXPECT_EQ(id.GetObjX(), 5);
  EXPECT_EQ(id.GetObjZ(), 7);
  EXPECT_EQ(id.GetObjId(), 9);
  EXPECT_STREQ(id.GetDebugName().Data(), "Obj-5,7:9");
  EXPECT_STREQ(ObjectId::Vehicle(41).GetDebugName().Data(), "Veh-41");
  // The largest vehicle id has no value: it names no object rather than
  // overflowing into a static object's.
  static_assert(ObjectId::Vehicle(INT32_MAX).IsNull());
  // A vehicle id is encoded as itself plus one, which keeps 0 free for "no object". The highest
  // usable id is therefore INT32_MAX - 1.
  EXPECT_EQ(ObjectId::Vehicle(INT32_MAX - 1).Encode(), INT32_MAX);

  Object statik(nullptr, StaticId());
  EXPECT_EQ(statik.GetObjectId(), id);
  EXPECT_TRUE(statik.IsStaticObject());
  // GetObjectId answers only for static objects and gives the empty identity, encoded as 0, for a
  // vehicle. Code that has to tell vehicles apart must use GetObjectIdRaw.
  Object vehicle(nullptr, CreateObjectId{41, ObjectId::Vehicle(41)});
  EXPECT_EQ(vehicle.GetObjectId().Encode(), 0);
  EXPECT_FALSE(vehicle.IsStaticObject());
}

TEST_F(ObjectTest, IdentitySettersAssertOnStaticObjects) {
  Object object(nullptr, StaticId());
  // Setting the identity the object already has is accepted in silence; only a different one trips
  // the assertion.
  object.SetObjectId(ObjectId::Static(5, 7, 9));
  EXPECT_FALSE(lines.Has("Assertion failed"));
  object.SetObjectId(ObjectId::Static(1, 1, 1));
  EXPECT_TRUE(lines.Has("Lib/object(3057) : Assertion failed '_objId==id'"));
  // The assertion is logged and the call still takes effect: the object now has id 5 and the raw
  // identity 5 + 1 = 6. Later tests rely on this to turn a static object into a vehicle.
  object.SetVehicleId(5);
  EXPECT_TRUE(lines.Has("Lib/object(3034) : Assertion failed '!_objId.IsObject()'"));
  EXPECT_EQ(object.GetId(), 5);
  EXPECT_EQ(object.GetObjectIdRaw().Encode(), 6);
}

// ---- neutral answers and reports ---------------------------------------------------------

TEST_F(ObjectTest, NeutralAnswersWithoutAModel) {
  // With a null model each query must give a fixed answer and not reach for the shape. The inverse
  // mass is 1 although the mass is 0, so no division by zero comes out of it.
  Object object(nullptr, StaticId());
  object.SetPosition(Vector3P(1, 2, 3));
  EXPECT_TRUE(object.HasNoShape());
  EXPECT_EQ(object.GetMass(), 0.0f);
  EXPECT_EQ(object.GetInvMass(), 1.0f);
  EXPECT_EQ(object.GetViewDensity(), -100.0f);
  EXPECT_EQ(object.GetComplexity(0, MIdentity), 0);
  EXPECT_EQ(object.GetDisplayName().GetLength(), 0);
  EXPECT_EQ(object.GetTypeName().GetLength(), 0);
  EXPECT_FALSE(object.HasName());
  EXPECT_STREQ(object.GetDebugName().Data(), "<no shape>");
  // Without a shape there is no aiming point to take, so the object's own position is the answer,
  // together with a report.
  Vector3P aim;
  object.AimingPositionDefault(aim);
  EXPECT_EQ(aim, Vector3P(1, 2, 3));
  EXPECT_TRUE(lines.Has("report: No shape object <no shape> tested for aiming position"));
}

TEST_F(ObjectTest, UnsupportedOperationsReportAndContinue) {
  // The reports below name the object by its number and the bare file name, so the "data\\" folder
  // must not appear in them.
  Ref<LODShapeWithShadow> model = Model("data\\box.p3d");
  Ref<Object> object = new Object(model, StaticId(3));
  object->SetNetworkId(NetworkId{2, 2});
  // The refused setters leave the state as it was: the object stays local and the colour stays at
  // its fixed value, half transparent white.
  object->SetLocal(false);
  EXPECT_TRUE(object->IsLocal());
  object->SetConstantColor(Color(1, 0, 0, 1));
  EXPECT_EQ(object->GetConstantColor(), Color(1, 1, 1, 0.5f));
  object->AttachTo(new Object(nullptr, StaticId()));
  EXPECT_TRUE(lines.Has("report: Cannot set network id"));
  EXPECT_TRUE(lines.Has("report: Object is always local"));
  EXPECT_TRUE(lines.Has("report: SetConstantColor not supported on 3: box.p3d"));
  EXPECT_TRUE(lines.Has("report: <no shape>: Cannot attach to object 3: box.p3d - entity needed"));

  // The network id is worked out from the object's identity, so the pair {2, 2} set above has left
  // no trace in it.
  EXPECT_EQ(object->GetNetworkId(), (NetworkId{1, ObjectId::Static(5, 7, 9).Encode()}));
  EXPECT_FALSE(lines.Has("Type is not primary"));
  // The unnamed model makes this object temporary, and asking such an object for a network id is
  // what gets reported. The message ends after "8: " because there is no file name to add.
  Object temporary(new LODShapeWithShadow, StaticId(8));
  temporary.GetNetworkId();
  EXPECT_TRUE(lines.Has("report: Type is not primary for object 8: "));
}

TEST_F(ObjectTest, ProxyCountReportsOnALevelWithProxies) {
  // The model is put together in memory, with its name set by hand so that the reports can show
  // it. Only level 1 gets a proxy, which lets level 0 serve as the quiet case.
  Ref<LODShapeWithShadow> model = new LODShapeWithShadow;
  model->SetName(RString("proxied.p3d"));
  model->AddShape(shapetest::MakeLevel(2), 0);
  model->AddShape(shapetest::MakeLevel(2), 1);
  model->LevelShape(1)->AddProxy(new ProxyObject);
  Object object(model, StaticId(4));
  EXPECT_EQ(object.GetProxyCount(0), 0);
  EXPECT_FALSE(lines.Has("Proxy not supported"));
  // The count is 0 even though the level holds a proxy; the report is the only sign that something
  // was passed over.
  EXPECT_EQ(object.GetProxyCount(1), 0);
  EXPECT_TRUE(lines.Has("report: Proxy not supported when no type exists - 4: proxied.p3d"));
  EXPECT_EQ(object.GetComplexity(0, MIdentity), 2);
  EXPECT_EQ(object.GetComplexity(Object::NoLevel, MIdentity), 0);
}

// ---- names ---------------------------------------------------------------------------------

TEST_F(ObjectTest, NamesFollowTheMapType) {
  // Language and string tables are global. Both are put back at the end of the test, so that later
  // tests do not see these two names.
  RString language = GLanguage;
  GLanguage = "English";
  const std::string csv = "LANGUAGE,English\nSTR_DN_TREE,Leafy\nSTR_DN_ROCK,Stone\n";
  QIStrStream table(csv.data(), uint32_t(csv.size()));
  LoadIntoStringtable("Global", table, 0.0f, true, false);

  struct Case {
    const char *map;
    const char *display;
    const char *type;
    bool vehicleReport;
  };
  // TREE and SMALL TREE share one name and type. BUNKER and FENCE both answer with empty strings,
  // but only BUNKER is reported as a matter for the vehicle type.
  const Case cases[] = {
      {"TREE", "Leafy", "obj_tree", false}, {"SMALL TREE", "Leafy", "obj_tree", false},
      {"ROCK", "Stone", "obj_rock", false}, {"BUNKER", "", "", true},
      {"FENCE", "", "", false},
  };
  int index = 0;
  for (const Case &c : cases) {
    SCOPED_TRACE(c.map);
    // Reports of the row before would otherwise satisfy or spoil this row's check, which tests for
    // the absence of the report as well as for its presence.
    lines.lines.clear();
    std::string file = "map" + std::to_string(index++) + ".p3d";
    Object object(Model(file, {{"map", c.map}}), StaticId(1));
    // An empty RString may return null from Data(), and EXPECT_STREQ treats null and "" as
    // different, so null is turned into "" before the comparison.
    EXPECT_STREQ(object.GetDisplayName().Data() ? object.GetDisplayName().Data() : "", c.display);
    EXPECT_STREQ(object.GetTypeName().Data() ? object.GetTypeName().Data() : "", c.type);
    EXPECT_EQ(object.HasName(), c.display[0] != 0);
    EXPECT_EQ(lines.Has("report: 1: " + file + ": This should be handled by VehicleType"), c.vehicleReport);
  }
  ClearStringtables();
  GLanguage = language;
}

// ---- hit marks -----------------------------------------------------------------------------

class ObjectTestHitMarkEngine : public EngineDummy {
public:
  // The limit is a plain member, so a test can change it between objects while the engine stays in
  // place.
  int32_t GetMaxHitMarks() const override { return maxMarks; }
  void DrawDiagnostic(int32_t a, float b, int32_t c) override { diagnostics.push_back({float(a), b, float(c)}); }
  int32_t maxMarks = 0;
  std::vector<std::vector<float>> diagnostics;
};

TEST_F(ObjectTest, HitMarksKeepAsManyAsTheEngineAllowsAndDiagnosticsReachIt) {
  ObjectTestHitMarkEngine engine;
  // Declared after the engine and before the objects, so on leaving the test the objects go first,
  // then the old engine pointer comes back, and only then does this engine end. That holds too
  // when an ASSERT returns early.
  struct Restore {
    Engine *previous = GEngine;
    ~Restore() { GEngine = previous; }
  } restore;
  GEngine = &engine;
  Object none(nullptr, StaticId());
  none.AddHitMark(Vector3P(1, 0, 0), 1);
  // With a limit of 0, either no damage record at all or one with an empty list is accepted.
  EXPECT_TRUE(!none.GetDamageRecord() || none.GetDamageRecord()->hitMarks.Size() == 0);

  // Three marks under a limit of 2 push out the oldest, so the list starts with the second one. A
  // mark stores the inverse of its squared size: size 2 gives 1 / 4 = 0.25.
  engine.maxMarks = 2;
  Object object(nullptr, StaticId());
  object.AddHitMark(Vector3P(1, 0, 0), 1);
  object.AddHitMark(Vector3P(2, 0, 0), 2);
  object.AddHitMark(Vector3P(3, 0, 0), 4);
  ASSERT_NE(object.GetDamageRecord(), nullptr);
  const auto &marks = object.GetDamageRecord()->hitMarks;
  ASSERT_EQ(marks.Size(), 2);
  EXPECT_EQ(marks[0].position, Vector3P(2, 0, 0));
  EXPECT_EQ(marks[0].invSize2, 0.25f);
  EXPECT_EQ(marks[1].position, Vector3P(3, 0, 0));

  object.DrawDiagnostics(7, 0.5f, -2);
  ASSERT_EQ(engine.diagnostics.size(), 1u);
  EXPECT_EQ(engine.diagnostics[0], (std::vector<float>{7, 0.5f, -2}));
}

// Runs one transfer against a saving archive of version 1 and returns what was written. The checks
// inside do not stop the caller, so a failed save shows up as a test failure and whatever text
// there is still comes back.
std::string ObjectTestSaveText(const std::function<LSError(ParamArchive &)> &transfer) {
  ParamArchiveSave ar(1);
  EXPECT_EQ(transfer(ar), LSOK);
  QOStrStream out;
  EXPECT_TRUE(ar.SaveStream(out));
  return std::string(out.Data(), out.DataSize());
}

// ---- variants ------------------------------------------------------------------------------

class ObjectTestWorld : public World {
public:
  // Searches by raw identity, since GetObjectId would give the same empty value for each vehicle.
  // An identity that nobody holds gives an empty link.
  SoftLink<Object> FindObject(const ObjectId &id) override {
    for (Object *object : objects)
      if (object->GetObjectIdRaw() == id) return SoftLink<Object>(object);
    return SoftLink<Object>();
  }
  Vector3P GetWind(const Vector3P &position) const override { return wind; }
  // These pointers do not own anything. The objects have to outlive every lookup made through this
  // world.
  std::vector<Object *> objects;
  Vector3P wind = VZero;
};

// Swaps the global world for the length of a block. It has to be declared after the world it
// installs, so that the old pointer is back before that world is destroyed.
class ObjectTestWorldScope {
public:
  explicit ObjectTestWorldScope(World *world) : _previous(GWorld) { GWorld = world; }
  ~ObjectTestWorldScope() { GWorld = _previous; }

private:
  World *_previous;
};

// Lets a test choose the wind parameters directly. Serialize is not overridden, so pars is not
// part of a saved object and must be set again on a reloaded one.
class ObjectTestTree : public ObjectWindAnim {
public:
  using ObjectWindAnim::ObjectWindAnim;
  WindParameters GetWindParameters() const override { return pars; }
  WindParameters pars{0.25f, 0.25f, 0.002f, 0.0f, false};
};

TEST_F(ObjectTest, WindBendWithoutWindChangesOnlyThroughK) {
  // The fast inverse root is an approximation: for 1 it returns 0.99830717. Even without wind the
  // bend therefore shortens the up axis a little, and this k runs through all the expected values
  // below.
  EXPECT_EQ(WindFastInvSqrt(1.0f), 0.99830717f);
  ObjectTestWorld world;
  ObjectTestWorldScope worldScope(&world);
  Ref<LODShapeWithShadow> model = Model("tree.p3d");
  ObjectTestTree tree(model, StaticId());
  EXPECT_EQ(tree.GetAmbientColor(), Color(0.45f, 0.375f, 0.18f, 0.7f));
  EXPECT_EQ(tree.Unnamed22(), 0.5f);

  Matrix4P t = ObjectTestColumns(Vector3P(1, 0, 0), Vector3P(0, 2, 0), Vector3P(0, 0, 1), Vector3P(10, 0, 5));
  Matrix4P bent = t;
  tree.BendTransform(bent, 1234);
  const float k = 0.99830717f;
  const Vector3P c = model->_boundingCenter;
  EXPECT_EQ(bent.DirectionAside(), Vector3P(1, 0, 0));
  EXPECT_EQ(bent.DirectionUp(), Vector3P(0, 2 * k, 0));
  EXPECT_EQ(bent.Direction(), Vector3P(0, 0, 1));
  // u is the height of the bounding centre along the shortened up axis, and the position moves by
  // k * u - u to make up for it. The comparison is exact, so the order of the float operations
  // matters; (k - 1) * u could round differently.
  float u = c.Y() * 2 * k;
  EXPECT_EQ(bent.Position(), Vector3P(10, k * u - u, 5));
}

TEST_F(ObjectTest, WindBendPhaseDependsOnTheIdentityOnly) {
  ObjectTestWorld world;
  world.wind = Vector3P(3, 0, 1);
  ObjectTestWorldScope worldScope(&world);
  WindParameters pars{0.5f, 1.0f, 0.004f, 0.1f, true};
  // Parameters and time are the same in both calls, so neighbouring ids alone must be enough to
  // set two plants out of step.
  EXPECT_NE(WindBendPhase(100, pars, 5000), WindBendPhase(101, pars, 5000));

  Ref<LODShapeWithShadow> model = Model("bush.p3d");
  Matrix4P t;
  t.SetRotationY(0.3f);
  t.SetPosition(Vector3P(4, 1, 2));
  // Each call starts from a fresh copy of t and the same time, so results can differ only through
  // the object. The cast is unchecked: only objects derived from ObjectWindAnim may be passed.
  auto bend = [&](const Object &object) {
    Matrix4P m = t;
    static_cast<const ObjectWindAnim &>(object).BendTransform(m, 5000);
    return m;
  };
  // The two trees share model, number and parameters and differ only in the last part of the
  // static identity, 3 against 4.
  ObjectTestTree tree(model, CreateObjectId{1, ObjectId::Static(1, 2, 3)});
  ObjectTestTree other(model, CreateObjectId{1, ObjectId::Static(1, 2, 4)});
  tree.pars = other.pars = pars;
  Matrix4P first = bend(tree);
  EXPECT_NE(first, t);
  EXPECT_NE(first, bend(other));

  // The same tree saved and loaded again sways the same (loading keeps
  // the identity the object was made with).
  std::string saved = ObjectTestSaveText([&](ParamArchive &ar) { return tree.Serialize(ar); });
  ObjectTestTree reloaded(model, CreateObjectId{1, ObjectId::Static(1, 2, 3)});
  reloaded.pars = pars;
  QIStrStream in(saved.data(), uint32_t(saved.size()));
  ParamArchiveLoad ar(in);
  ASSERT_EQ(reloaded.Serialize(ar), LSOK);
  EXPECT_EQ(bend(reloaded), first);
}

TEST_F(ObjectTest, ColoredAndNoInstancingVariants) {
  // A binary model streams its levels until a coloured object takes it.
  scope.dir.Write("lamp.p3d", p3dwriter::WriteFile("MLOD", {p3dwriter::Grid(12, 12), ObjectTestGeometry({1, 1, 1, 1}, {})}));
  // Writes the binary form that the next line loads. ASSERT is used because the rest of the test
  // has nothing to work on without that file.
  ASSERT_TRUE(Ref<LODShapeWithShadow>(new LODShapeWithShadow("lamp.p3d", false))->SaveBinaryFile("lampbin.p3d"));
  Ref<LODShapeWithShadow> model = new LODShapeWithShadow("lampbin.p3d", false);
  ASSERT_TRUE(model->IsStreaming());
  // The model and the object carry flags of their own. GetSpecialFlags joins them, 0x10 | 0x200000
  // = 0x200010, while GetObjectSpecialFlags returns the object's part alone.
  model->_specialFlags = 0x10;
  ObjectColored colored(model, StaticId());
  // Constructing the coloured object changes the shared model itself: streaming ends, each level
  // is present in memory without a managing interface, and none may be instanced any more. Other
  // users of the same model see this too.
  EXPECT_FALSE(model->IsStreaming());
  for (int i = 0; i < model->NLevels(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(model->LevelRef(i)->GetManagedInterface(), nullptr);
    ASSERT_NE(model->LevelShape(i), nullptr);
    EXPECT_FALSE(model->LevelShape(i)->CanInstance());
  }
  colored.SetObjectSpecialFlags(0x200000);
  EXPECT_EQ(colored.GetSpecialFlags(), 0x200010u);
  EXPECT_EQ(colored.GetObjectSpecialFlags(), 0x200000u);
  colored.SetConstantColor(Color(0.1f, 0.2f, 0.3f, 0.4f));
  EXPECT_EQ(colored.GetConstantColor(), Color(0.1f, 0.2f, 0.3f, 0.4f));
  EXPECT_FALSE(colored.CanBeInstanced(0, 0, DefaultDrawParameters));
  EXPECT_FALSE(lines.Has("SetConstantColor not supported"));

  // Unlike the coloured variant's single check, this one covers all four questions about
  // instancing, shadows and colours included.
  ObjectPlainNoInstancing plain(model, StaticId());
  EXPECT_FALSE(plain.CanBeInstanced(0, 0, DefaultDrawParameters));
  EXPECT_FALSE(plain.CanBeInstancedShadow(0));
  EXPECT_FALSE(plain.CanInstanceColor());
  EXPECT_FALSE(plain.CanBeInstancedAtAll());
}

// ---- references, names, persistence ------------------------------------------------------

TEST_F(ObjectTest, DebugNames) {
  Ref<LODShapeWithShadow> model = Model("data\\house.p3d");
  EXPECT_STREQ(Object(model, StaticId(12)).GetDebugName().Data(), "12: house.p3d");
  // The object and the name it returns are temporaries that end with this statement, so the text
  // is copied into a string first. Only the start of it, "NOID ", is compared.
  std::string noId = Object(model, StaticId(-1)).GetDebugName().Data();
  EXPECT_EQ(noId.rfind("NOID ", 0), 0u);
}

TEST_F(ObjectTest, ReferencesSaveAndLoadThroughTheWorld) {
  Object vehicle(nullptr, StaticId());
  // Gives the object a vehicle's identity in place of its static one; the logged assertion is
  // expected here. Vehicle id 5 is then saved as oid 5 + 1 = 6.
  vehicle.SetVehicleId(5);
  std::string text = ObjectTestSaveText([&](ParamArchive &ar) { return vehicle.SaveRef(ar); });
  EXPECT_NE(text.find("oid=6;"), std::string::npos) << text;

  ObjectTestWorld world;
  ObjectTestWorldScope worldScope(&world);
  world.objects.push_back(&vehicle);
  auto load = [](const std::string &saved) {
    QIStrStream in(saved.data(), uint32_t(saved.size()));
    ParamArchiveLoad ar(in);
    return Object::LoadRef(ar);
  };
  EXPECT_EQ(load(text), &vehicle);
  // Zero stands for no object, and 99 is an identity this world does not hold. Both load as null
  // and not as an error.
  EXPECT_EQ(load("version=1;\r\noid=0;\r\n"), nullptr);
  EXPECT_EQ(load("version=1;\r\noid=99;\r\n"), nullptr);

  // "oid" has the default 0: a reference without it names nothing.
  EXPECT_EQ(load("version=1;\r\nother=2;\r\n"), nullptr);
  // Without an identity of its own a vehicle saves its vehicle id + 1, and
  // an object with neither saves nothing.
  Object fresh(nullptr, CreateObjectId{-1, ObjectId()});
  // The id -1 plus 1 gives 0, the value that means no object, so no oid is written.
  EXPECT_EQ(ObjectTestSaveText([&](ParamArchive &ar) { return fresh.SaveRef(ar); }).find("oid"), std::string::npos);
}

TEST_F(ObjectTest, SoftLinkMembersSaveTheirOidAndLoadInThePassOfReferences) {
  Object vehicle(nullptr, StaticId());
  vehicle.SetVehicleId(4);
  ObjectTestWorld world;
  ObjectTestWorldScope worldScope(&world);
  world.objects.push_back(&vehicle);
  auto transfer = [](SoftLink<Object> &link) {
    // The returned function keeps a reference to the link, so the link has to live until the
    // archive has been processed.
    return [&link](ParamArchive &ar) { return ar.SerializeRef("target", link, 1); };
  };
  // Loading takes two runs over the same archive. Both must succeed, and the link may be relied on
  // only after the run in pass 2.
  auto load = [&](const std::string &text, SoftLink<Object> &link) {
    QIStrStream in(text.data(), uint32_t(text.size()));
    ParamArchiveLoad ar(in);
    EXPECT_EQ(transfer(link)(ar), LSOK);
    ar.SetPass(2);
    EXPECT_EQ(transfer(link)(ar), LSOK);
  };

  SoftLink<Object> none;
  const std::string empty = ObjectTestSaveText(transfer(none));
  EXPECT_EQ(empty.find("target"), std::string::npos) << empty;
  // The link starts out pointing at the vehicle, so a null afterwards proves that loading cleared
  // it and did not merely leave it alone.
  SoftLink<Object> loadedNone(&vehicle);
  load(empty, loadedNone);
  EXPECT_EQ(loadedNone.GetLink(), nullptr);

  SoftLink<Object> live(&vehicle);
  const std::string text = ObjectTestSaveText(transfer(live));
  EXPECT_NE(text.find("oid=5;"), std::string::npos) << text;
  SoftLink<Object> back;
  load(text, back);
  EXPECT_EQ(back.GetLink(), &vehicle);
  EXPECT_EQ(back.GetLockCount(), 1);
}

TEST_F(ObjectTest, ArraysOfSoftLinksCountTheirItemsAndLoadInThePassOfReferences) {
  Object first(nullptr, StaticId()), second(nullptr, StaticId());
  first.SetVehicleId(4);
  second.SetVehicleId(6);
  ObjectTestWorld world;
  ObjectTestWorldScope worldScope(&world);
  world.objects = {&first, &second};
  using Links = AutoArray<SoftLink<Object>>;
  auto transfer = [](Links &links, int32_t minVersion = 1) {
    return [&links, minVersion](ParamArchive &ar) { return ar.SerializeRefs("links", links, minVersion); };
  };
  // Both passes; the result of the second.
  auto load = [&](const std::string &text, Links &links, int32_t minVersion = 1) {
    QIStrStream in(text.data(), uint32_t(text.size()));
    ParamArchiveLoad ar(in);
    EXPECT_EQ(transfer(links, minVersion)(ar), LSOK);
    ar.SetPass(2);
    return transfer(links, minVersion)(ar);
  };

  // The empty link in the middle counts as an item and keeps its place, so the two others come
  // back at indexes 0 and 2.
  Links saved;
  saved.Add(SoftLink<Object>(&first));
  saved.Add(SoftLink<Object>());
  saved.Add(SoftLink<Object>(&second));
  const std::string text = ObjectTestSaveText(transfer(saved));
  EXPECT_NE(text.find("items=3;"), std::string::npos) << text;
  Links back;
  ASSERT_EQ(load(text, back), LSOK);
  ASSERT_EQ(back.Size(), 3);
  EXPECT_EQ(back[0].GetLink(), &first);
  EXPECT_EQ(back[1].GetLink(), nullptr);
  EXPECT_EQ(back[2].GetLink(), &second);

  // Below the archive's version nothing moves; without the class the array
  // empties.
  Links kept;
  // The archive has version 1 and the call asks for at least 2, so the load succeeds without
  // touching the array. With the version met but no "links" class in the text, the array is
  // emptied, also with success.
  kept.Add(SoftLink<Object>(&first));
  EXPECT_EQ(load(text, kept, 2), LSOK);
  EXPECT_EQ(kept.Size(), 1);
  EXPECT_EQ(load("version=1;\r\n", kept), LSOK);
  EXPECT_EQ(kept.Size(), 0);

  // A count that the saved classes cannot hold fails and allocates nothing.
  struct Case {
    const char *text;
    const char *line;
  };
  // In turn: a class without a count, a negative count, and a count of a thousand million with a
  // single item class behind it. The last one has to be refused before the array is resized.
  const Case broken[] = {
      {"version=1;\r\nclass links\r\n{\r\n};\r\n", "links.items"},
      {"version=1;\r\nclass links\r\n{\r\nitems=-1;\r\n};\r\n", "items"},
      {"version=1;\r\nclass links\r\n{\r\nitems=1000000000;\r\nclass Item0\r\n{\r\n};\r\n};\r\n", "items"},
  };
  for (const Case &c : broken) {
    SCOPED_TRACE(c.text);
    Links links;
    links.Add(SoftLink<Object>(&first));
    EXPECT_NE(load(c.text, links), LSOK);
    // The link added beforehand may survive or be dropped; what matters is that the array has not
    // grown.
    EXPECT_LE(links.Size(), 1);
    EXPECT_NE(std::string(ArchiveErrorContext().Data() ? ArchiveErrorContext().Data() : "").find(c.line), std::string::npos)
        << ArchiveErrorContext().Data();
  }
}

TEST_F(ObjectTest, PersistenceClassByModelClass) {
  struct Case {
    const char *file;
    const char *cls; // null: no class
    int persistence;
    const char *line;
  };
  // Only house and forest have silent values of their own. Road gives 0 and logs an error, while
  // castle falls through to 3 and is reported by class and file name.
  const Case cases[] = {
      {"house.p3d", "house", 16, nullptr},
      {"forest.p3d", "forest", 8, nullptr},
      {"road.p3d", "road", 0, "error: Lib/object(507) : Late road detection"},
      {"treehard.p3d", "treehard", 0, nullptr},
      {"bushsoft.p3d", "bushsoft", 0, nullptr},
      {"none.p3d", nullptr, 0, nullptr},
      {"castle.p3d", "castle", 3, "report: Persistant: reason castle (castle.p3d)"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.file);
    lines.lines.clear();
    ObjectTestProperties properties;
    // For a null class the property is left out altogether, which differs from a class with an
    // empty name.
    if (c.cls) properties.push_back({"class", c.cls});
    Object object(Model(c.file, properties), StaticId());
    EXPECT_EQ(object.GetPersistenceClass(), c.persistence);
    // Rows without an expected line demand an empty log, so any unforeseen message fails them.
    if (c.line)
      EXPECT_TRUE(lines.Has(c.line)) << (lines.lines.empty() ? "" : lines.lines[0]);
    else
      EXPECT_TRUE(lines.lines.empty());
  }
}

TEST_F(ObjectTest, ArchiveRoundTripsTheSixKeys) {
  Object saved(nullptr, StaticId());
  saved.SetDestroyPhase(51);
  saved.SetIsDestroyed(true);
  saved.SetDamageValue(0.75f);
  std::string text = ObjectTestSaveText([&](ParamArchive &ar) { return saved.Serialize(ar); });
  // The spelling "dammage" is the key used in saved data; changing it would stop this text from
  // matching. canSmoke is not looked for here, but the load below still has to end with smoke
  // allowed.
  for (const char *key : {"oid=", "isDestroyed=", "destroyed=", "dammage=", "destroyPhase="})
    EXPECT_NE(text.find(key), std::string::npos) << key << "\n" << text;

  // Starts with a vehicle identity, unlike the saved object's static one, so that an identity
  // taken over from the archive would be noticed.
  Object loaded(nullptr, CreateObjectId{1, ObjectId::Vehicle(1)});
  QIStrStream in(text.data(), uint32_t(text.size()));
  ParamArchiveLoad ar(in);
  ASSERT_EQ(loaded.Serialize(ar), LSOK);
  // The identity is not read back: the object keeps its own.
  EXPECT_EQ(loaded.GetObjectIdRaw(), ObjectId::Vehicle(1));
  EXPECT_EQ(loaded.GetDestroyPhase(), 51);
  EXPECT_TRUE(loaded.GetIsDestroyed());
  EXPECT_TRUE(loaded.GetCanSmoke());
  EXPECT_EQ(loaded.GetTotalDamage(), 0.75f);

  // The same object is loaded a second time from a text that lacks most keys. It was destroyed
  // with damage 0.75 before, so false and 0 show that missing keys reset the state to defaults and
  // do not keep the old values.
  const std::string noSmoke = "version=1;\r\noid=-5;\r\ncanSmoke=0;\r\n";
  QIStrStream noSmokeIn(noSmoke.data(), uint32_t(noSmoke.size()));
  ParamArchiveLoad noSmokeAr(noSmokeIn);
  ASSERT_EQ(loaded.Serialize(noSmokeAr), LSOK);
  EXPECT_FALSE(loaded.GetCanSmoke());
  EXPECT_FALSE(loaded.GetIsDestroyed());
  EXPECT_EQ(loaded.GetTotalDamage(), 0.0f);

  // Infinite damage does not make the save fail, since the helper expects LSOK; it only adds a
  // report.
  Object infinite(nullptr, StaticId(2));
  infinite.SetDamageValue(std::numeric_limits<float>::infinity());
  ObjectTestSaveText([&](ParamArchive &ar) { return infinite.Serialize(ar); });
  EXPECT_TRUE(lines.Has("report: Saving infinite damage in <no shape>"));
}

// ---- without a landscape -------------------------------------------------------------------

TEST_F(ObjectTest, WithoutALandscapeMovesSetTheFrameAndIdsFindNothing) {
  EXPECT_EQ(GetObjectFromId(ObjectId::Static(1, 2, 3)), nullptr);
  EXPECT_FALSE(IsStaticObjectAvailable(ObjectId::Static(1, 2, 3), true));
  Object object(nullptr, StaticId());
  // With no landscape to register the object in, a move comes down to setting the frame, and the
  // position and the whole transform read back exactly.
  object.Move(Vector3P(4, 5, 6));
  EXPECT_EQ(object.GetWorldPosition(), Vector3P(4, 5, 6));
  Matrix4P t;
  t.SetRotationX(0.5f);
  t.SetPosition(Vector3P(1, 1, 1));
  object.MoveTransform(t);
  EXPECT_EQ(object.GetTransform(), t);
  // A link to a static object that no landscape holds resolves to nothing,
  // and so does the world's search, which leaves map objects to the
  // landscape and says nothing of its own.
  SoftLink<Object> link(ObjectId::Static(1, 2, 3));
  EXPECT_TRUE(link.IsNull());
  // This is the plain World and not the test's subclass, so its own answers are checked: an empty
  // link without a report, and no wind at any place asked for.
  World world;
  EXPECT_TRUE(world.FindObject(ObjectId::Static(1, 2, 3)).IsNull());
  EXPECT_FALSE(lines.Has("report: Id Obj-1,2:3 not found"));
  EXPECT_EQ(world.GetWind(Vector3P(1, 2, 3)), VZero);
}

} // namespace
