// Drawing the sky in a scene: the order of the sky drawing, where each sky
// object is drawn and how the weather and the light fade it, the texture
// swap of the dome and the horizon, the procedural cloud field (placement,
// shifting, limits, colours, instanced draws, agreement with the sun
// cover) and the points of light. The sky objects are replaced by objects
// that record their draws; the engine, the frame markers and the
// landscape's lighting write into one log.
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstdio>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "El/Math/random.hpp"
#include "lib/Landscape/cloudField.hpp"
#include "lib/Landscape/cloudPlacement.hpp"
#include "lib/Landscape/landscape.hpp"
#include "lib/Landscape/skyTextureSwap.hpp"
#include "lib/Landscape/weather.hpp"
#include "lib/Objects/objectVariants.hpp"
#include "lib/Scene/lightsVisible.hpp"
#include "lib/Scene/scene.hpp"
#include "lib/Shape/material.hpp"
#include "lib/World/world.hpp"
#include "tests/lib/Engine/bankFixtures.hpp"
#include "tests/lib/Landscape/landscapeFixtures.hpp"
#include "tests/lib/Landscape/skyLandscapeFixture.hpp"
#include "tests/lib/Scene/sceneFixtures.hpp"

namespace skydrawtest {

using SkyLog = std::vector<std::string>;

// The second number may be left out, since printf ignores surplus arguments. The g format drops
// trailing zeros and float noise, so 0.4f is logged as 0.4 and the expected logs can be written as
// plain strings.
std::string SkyFormat(const char *format, double a, double b = 0) {
  char text[128];
  std::snprintf(text, sizeof text, format, a, b);
  return text;
}

// A bank that has every texture, those named in `poor` without the level
// they want.
struct SkyTextBank : landtest::RecordingTextBank {
  // A poor texture answers with a second value three above the level asked for, which the swap
  // takes as badly loaded. A null texture or one without a name gets the ordinary answer, and the
  // name check also keeps a null pointer from becoming a std::string.
  UseMipmapResult UseMipmap(Texture *texture, int level, int top, int) override {
    if (texture && texture->GetName().Data() && poor.count(texture->GetName().Data())) return {level, level + 3};
    return {level, top};
  }
  std::set<std::string> poor;
};

struct SkyEngine : enginetest::RecordingEngine {
  AbstractTextBank *TextBank() override { return &bank; }
  void SetDepthRange(float n, float f) override { Log(SkyFormat("depth %g %g", n, f)); }
  void FlushQueues() override { Log("flush"); }
  // The log says just that a texture was set; the pointer is kept so that the rainbow test can
  // compare which one it was.
  void SetRainTexture(Texture *texture) override {
    rainTexture = texture;
    Log("rain texture");
  }
  // The log pointer is null until the fixture sets it, so calls made while the engine is being
  // built are dropped.
  void Log(const std::string &line) {
    if (log) log->push_back(line);
  }
  SkyTextBank bank;
  SkyLog *log = nullptr;
  Texture *rainTexture = nullptr;
};

// The frame's event markers, into the log.
class SkyMarkers : public banktest::FrameLines {
public:
  // The colour is written as eight hex digits, which gives lines such as "begin lDSky FF808080" in
  // the expected logs.
  int32_t BeginEvent(uint32_t color, const char *name) override {
    char text[64];
    std::snprintf(text, sizeof text, "begin %s %08X", name, color);
    if (log) log->push_back(text);
    return 0;
  }
  int32_t EndEvent() override {
    if (log) log->push_back("end");
    return 0;
  }
  SkyLog *log = nullptr;
};

// What one draw of a recording object saw.
struct SkyDrawn {
  std::string name;
  Matrix4P transform;
  int pass = 0;
  // The first level's first section: its material's colours and texture,
  // and the sky material's second stage.
  Color ambient, diffuse, emissive, forcedDiffuse;
  Texture *sectionTexture = nullptr;
  // The engine's first sky light colour at the time.
  Color lightA;
  // The camera's clipping at the time.
  float cameraNear = 0, cameraFar = 0, secondFar = 0, thirdFar = 0, additional = 0;
  // Instanced draws: the records and the distance given.
  const ObjectInstanceInfo *instances = nullptr;
  // An instanced draw may pass a count of 0, so -1 marks a plain draw.
  int count = -1;
  float distance2 = 0;
};

// The recorder keeps the model of the object it replaces and draws nothing. Each draw call stores
// a copy of the material, light and camera values of that moment, because the sky code changes
// them again later. The lists, the log and the camera are not owned and must outlive the recorder.
class SkyRecorder : public ObjectPlain {
public:
  SkyRecorder(LODShapeWithShadow *shape, std::string name, std::vector<SkyDrawn> *draws, SkyLog *log,
              const Camera *camera)
      : ObjectPlain(shape, CreateObjectId{-1, ObjectId(-1)}), _name(std::move(name)), _draws(draws), _log(log),
        _camera(camera) {}
  // The frame is the one passed in, not the object's own, because the sky code hands the placement
  // over with the call. The pass number is read from the second parameter word.
  void Draw(int, int, uint32_t, const DrawParameters &dp, const ObjectDrawInfo &, float, const Matrix4P &transform,
            SortObject *) override {
    SkyDrawn drawn = Seen(transform);
    drawn.pass = dp.words[1];
    _draws->push_back(drawn);
    _log->push_back("draw " + _name);
  }
  // The instances carry their own frames, so the recorder's own transform stands in the record.
  // The different prefix in the log tells instanced draws from plain ones.
  void DrawLevelPrimitives(int, int, uint32_t, const DrawParameters &, const ObjectInstanceInfo *instances, int count,
                           float distance2, const LightList &, SortObject *, float) override {
    SkyDrawn drawn = Seen(Transform());
    drawn.instances = instances;
    drawn.count = count;
    drawn.distance2 = distance2;
    _draws->push_back(drawn);
    _log->push_back("clouds " + _name);
  }

private:
  // A model without levels or sections, or a section without a material, leaves the defaults in
  // the record, so drawing such a model does not fail here.
  SkyDrawn Seen(const Matrix4P &transform) const {
    SkyDrawn drawn;
    drawn.name = _name;
    drawn.transform = transform;
    if (Shape *level = GetShape()->LevelShape(0); level && level->NSections() > 0) {
      const ShapeSection &section = level->GetSection(0);
      drawn.sectionTexture = section.GetTexture();
      if (TexMaterial *m = section.GetMaterial()) {
        drawn.ambient = m->GetAmbient();
        drawn.diffuse = m->GetDiffuse();
        drawn.emissive = m->GetEmmisive();
        drawn.forcedDiffuse = m->GetForcedDiffuse();
      }
    }
    drawn.lightA = GEngine->GetLightColorA();
    drawn.cameraNear = _camera->Near(), drawn.cameraFar = _camera->Far();
    drawn.secondFar = _camera->SecondFar(), drawn.thirdFar = _camera->ThirdFar();
    drawn.additional = _camera->AdditionalDistance();
    return drawn;
  }
  std::string _name;
  std::vector<SkyDrawn> *_draws;
  SkyLog *_log;
  const Camera *_camera;
};

// The landscape with the weather a test sets and its lighting logged; the
// sun cover is fixed unless realSunCover.
class SkyTestLandscape : public Landscape {
public:
  using Landscape::Landscape;
  float GetRainDensity() const override { return rain; }
  float GetSkyThrough() const override { return clearness; }
  float GetCloudTravel() const override { return travel; }
  float GetCloudFactor() const override { return cloudFactor; }
  float GetCurrentOvercast() const override { return cover; }
  // The fixed cover keeps the lighting independent of where the clouds stand. The test that
  // compares drawn clouds with the cover switches to the real computation.
  float GetSunCover(const Vector3P &camera, const Vector3P &sun) override {
    return realSunCover ? Landscape::GetSunCover(camera, sun) : 0.5f;
  }
  // The brightness goes into the log, which makes the two lighting steps of the sky visible in the
  // order test. The third value is the sky colour that the dome and the light are expected to
  // take.
  LightingValues GetLighting(float, float brightness) const override {
    if (log) log->push_back(SkyFormat("lighting %g", brightness));
    LightingValues values;
    values.third = skyColour;
    return values;
  }
  void GetSkyColors(float, Color &a, Color &b) const override { a = b = Color(1, 1, 1, 1); }
  // Every sky and cloud object that exists is replaced by a recorder on its
  // model.
  void UseRecorders(std::vector<SkyDrawn> *draws, SkyLog *drawLog, const Camera *camera) {
    struct Slot {
      Ref<Object> *object;
      const char *name;
    } slots[] = {{&_skyObject, "sky"},         {&_starsObject, "stars"},     {&_pointObject, "point"},
                 {&_horizonObject, "horizon"}, {&_sunObject, "sun"},         {&_moonObject, "moon"},
                 {&_rainbowObject, "rainbow"}, {&_cloudObjects[0], "cloud0"}, {&_cloudObjects[1], "cloud1"},
                 {&_cloudObjects[2], "cloud2"}, {&_cloudObjects[3], "cloud3"}};
    // An object the landscape did not create stays null, so the tests for missing objects still
    // see it missing. The recorder reads the shape before the assignment releases the old object.
    for (const Slot &slot : slots)
      if (*slot.object) *slot.object = new SkyRecorder((*slot.object)->GetShape(), slot.name, draws, drawLog, camera);
  }

  float rain = 0, clearness = 1, travel = 0, cloudFactor = 1, cover = 0.8f;
  bool realSunCover = false;
  Color skyColour{0.2f, 0.3f, 0.4f, 1};
  SkyLog *log = nullptr;
};

// The camera every test starts from.
const Vector3P SkyCamera(100, 20, 100);

// The fixture joins engine, frame markers, landscape and recorders to one log, so the order of
// calls between them can be compared line by line. A test calls Make to build the scene, sets
// weather and light, runs a draw method, and then reads the log for order and the draws for the
// state each object saw. Restart empties both between steps.
class SkyDrawTest : public ::testing::Test {
protected:
  SkyDrawTest() : scope(std::make_unique<SkyEngine>()) {
    Engine().log = &log;
    markers.log = &log;
  }
  // Make changes the global shadow distance, so the value found at construction is put back for
  // the tests that follow.
  ~SkyDrawTest() override {
    scene.reset();
    GShadowDistance = _savedShadowDistance;
  }
  SkyEngine &Engine() { return static_cast<SkyEngine &>(*scope.engine); }

  // The config names models with backslashes, while the file is written under a path with forward
  // slashes.
  void WriteModel(const std::string &dataName, const std::vector<p3dwriter::Level> &levels) {
    std::string host = dataName;
    for (char &c : host)
      if (c == '\\') c = '/';
    scope.work.Write(host, p3dwriter::WriteFile("MLOD", levels));
  }
  // The world with the sky keys given and four cloud models of the radius
  // (kinds listed in noCloud have none), in a scene looking along -z from
  // SkyCamera.
  SkyTestLandscape &Make(const skytest::WorldKeys &keys = skytest::SkyKeys(), float cloudSize = 300,
                         std::set<int> noCloud = {}) {
    WriteModel("sky\\dome.p3d", {skytest::Tetrahedron(2, 1, 3)});
    WriteModel("sky\\stars.p3d", {skytest::Tetrahedron(1, 2, 1)});
    WriteModel("sky\\point.p3d", {skytest::Tetrahedron(1, 1, 2)});
    WriteModel("sky\\horizon.p3d", {skytest::Tetrahedron(4, 1, 4)});
    WriteModel("sky\\halo.p3d", {skytest::Tetrahedron(1, 1, 1)});
    WriteModel("sky\\sun.p3d", {skytest::Tetrahedron(0.5f, 0.5f, 0.5f)});
    WriteModel("sky\\moon.p3d", {skytest::Tetrahedron(2, 2, 2)});
    WriteModel("sky\\rainbow.p3d", {skytest::Tetrahedron(3, 3, 1)});
    std::string clouds;
    for (int kind = 0; kind < 4; ++kind) {
      const std::string name = "sky\\cloud" + std::to_string(kind) + ".p3d";
      if (!noCloud.count(kind)) WriteModel(name, {skytest::Tetrahedron(cloudSize, cloudSize / 2, cloudSize)});
      // A kind without a model keeps an empty name in the array, so the kinds after it keep their
      // index: with kind 2 left out, cloud3 is still kind 3.
      clouds += std::string(kind ? ", " : "") + "\"" + (noCloud.count(kind) ? "" : name) + "\"";
    }
    worldtest::WorldKeys quoted;
    // The plain values are config strings and need quotes. The cloud array is added afterwards
    // because it brings its own braces and quotes.
    for (const auto &[key, value] : keys) quoted[key] = "\"" + value + "\"";
    quoted["clouds[]"] = "{" + clouds + "}";
    std::string text = worldtest::WorldConfigText({{"DefaultWorld", quoted}});
    // The rain has a texture of its own.
    const std::string rain = "class Rain { texture = \"\";";
    // This depends on the exact wording of the fixture's config. If the text is not found, replace
    // gets npos and throws, so the set-up stops instead of going on without the rain texture.
    text.replace(text.find(rain), rain.size(), "class Rain { texture = \"sky\\rain.paa\";");
    text += "class CfgDefaultSettings { defaultVisibility = 900; defaultTerrainGrid = 12.5; };\n"
            "class CfgCoreData {};\n";
    Pars().Clear();
    EXPECT_EQ(Pars().ParseText(text.c_str(), text.size(), "config.cpp"), LSOK);

    scene = std::make_unique<Scene>();
    land = new SkyTestLandscape(GEngine, nullptr, true);
    scene->SetLandscape(GEngine, land, "", "");
    // The landscape gets the log after SetLandscape, so lighting computed during the set-up is not
    // recorded. The engine logs from the start, which is why tests that compare the whole log call
    // Restart after Make.
    land->log = &log;
    Camera &camera = *scene->GetCamera();
    // Near 1, far 5000 and the distances 100, 500 and 300 differ from the sky's own clipping, so
    // the order test can tell which set was active at a draw.
    camera.SetPerspective(1, 5000, 1, 0.75f, 100, 500, 300);
    camera.SetOrient(Vector3P(0, 0, -1), VUp);
    camera.SetPosition(SkyCamera);
    camera.UpdateFrustum(GEngine);
    // The sky takes its second far distance from this global, and 77 is easy to recognise in the
    // records.
    GShadowDistance = 77;
    LightSun &light = *scene->MainLight();
    // The light directions point from the body to the ground. After normalizing, y is about -0.91
    // for the sun and -0.57 for the moon, so both stand above the horizon and are drawn unless a
    // test moves them.
    light.SetSunDirection(Vector3P(0.3f, -0.8f, 0.2f).Normalized());
    light.SetMoonDirection(Vector3P(-0.4f, -0.5f, 0.6f).Normalized());
    light.SetMoonAxis(Vector3P(0.2f, 1, 0).Normalized());
    Matrix3P rotation;
    rotation.SetRotationY(0.3f);
    light.SetSkyOrientation(rotation);
    light.SetStarsVisibility(1);
    // The recorders wrap objects that exist, so they can be put in only after the landscape has
    // created its sky.
    land->UseRecorders(&draws, &log, &camera);
    return *land;
  }
  // The draws of one recorder.
  std::vector<SkyDrawn> DrawsOf(const std::string &name) const {
    // The result is empty when nothing of that name was drawn. Callers that expect a draw use
    // at(0), which then throws instead of reading past the end.
    std::vector<SkyDrawn> out;
    for (const SkyDrawn &d : draws)
      if (d.name == name) out.push_back(d);
    return out;
  }
  Vector3P CentreOf(const Object *object) const { return object->GetShape()->BoundingCenter(); }
  void Restart() {
    log.clear();
    draws.clear();
  }

  scenetest::SceneScope scope;
  SkyMarkers markers;
  SkyLog log;
  std::vector<SkyDrawn> draws;
  std::unique_ptr<Scene> scene;
  SkyTestLandscape *land = nullptr;

private:
  float _savedShadowDistance = GShadowDistance;
};

void ExpectNearVector(const Vector3P &got, const Vector3P &want, float tolerance, const std::string &what) {
  EXPECT_NEAR(got.X(), want.X(), tolerance) << what;
  EXPECT_NEAR(got.Y(), want.Y(), tolerance) << what;
  EXPECT_NEAR(got.Z(), want.Z(), tolerance) << what;
}

void ExpectColour(const Color &got, const Color &want, const std::string &what) {
  EXPECT_NEAR(got.r, want.r, 1e-6f) << what;
  EXPECT_NEAR(got.g, want.g, 1e-6f) << what;
  EXPECT_NEAR(got.b, want.b, 1e-6f) << what;
  EXPECT_NEAR(got.a, want.a, 1e-6f) << what;
}

// ---- the order of the sky ----

TEST_F(SkyDrawTest, SkyIsDrawnInOrderAtTheFarPlaneAndTheCameraIsPutBack) {
  Make();
  Restart();
  land->DrawSky(*scene);
  // The rainbow is missing because the rain is 0. Of the two flushes before the horizon the second
  // belongs to DrawHorizon, which puts one on either side of its draw. The depth range opens again
  // only after the horizon, so the horizon too lies at the far plane.
  const SkyLog expected = {"begin lDSky FF808080",
                           "depth 1 1",
                           "lighting 0",
                           "draw sky",
                           "draw stars",
                           "draw sun",
                           "draw moon",
                           "rain texture",
                           "clouds cloud0",
                           "clouds cloud1",
                           "clouds cloud2",
                           "clouds cloud3",
                           "lighting 0.4",
                           "flush",
                           "flush",
                           "draw horizon",
                           "flush",
                           "depth 0.011 0.999",
                           "end"};
  EXPECT_EQ(log, expected);

  // The sky objects and the clouds see the sky's clipping, the horizon the
  // camera's own again.
  for (const SkyDrawn &d : draws) {
    const bool sky = d.name != "horizon";
    EXPECT_FLOAT_EQ(d.cameraNear, sky ? 10 : 1) << d.name;
    EXPECT_FLOAT_EQ(d.cameraFar, sky ? 7000 : 5000) << d.name;
    EXPECT_FLOAT_EQ(d.secondFar, sky ? 77 : 100) << d.name;
    EXPECT_FLOAT_EQ(d.thirdFar, sky ? scene->GetViewDistance() : 500) << d.name;
    EXPECT_FLOAT_EQ(d.additional, sky ? 4000 : 300) << d.name;
  }
  // The clipping has to be back after the call, or whatever is drawn next would be cut by the
  // sky's distances.
  const Camera &camera = *scene->GetCamera();
  EXPECT_FLOAT_EQ(camera.Near(), 1);
  EXPECT_FLOAT_EQ(camera.Far(), 5000);
  EXPECT_FLOAT_EQ(camera.AdditionalDistance(), 300);
}

// The sky is lit without the water's tint, what follows it with the tint
// of this landscape's water.
TEST_F(SkyDrawTest, OnlyTheLightingAfterTheSkyTintsUnderWater) {
  Make();
  // One camera stands 20 m above the water level and one 20 m below it. Each record holds the
  // engine's light colour at its draw: above water dome and horizon must see the same colour,
  // below they must differ.
  for (float y : {20.0f, -20.0f}) {
    Restart();
    scene->GetCamera()->SetPosition(Vector3P(SkyCamera.X(), y, SkyCamera.Z()));
    land->DrawSky(*scene);
    const Color sky = DrawsOf("sky").at(0).lightA, horizon = DrawsOf("horizon").at(0).lightA;
    const bool same = sky.r == horizon.r && sky.g == horizon.g && sky.b == horizon.b;
    EXPECT_EQ(same, y > 0) << y;
  }
}

// ---- the sky objects ----

TEST_F(SkyDrawTest, SkyObjectsStandAtTheCameraAndTheBodiesTowardsThem) {
  Make();
  land->DrawSky(*scene);
  const LightSun &light = *scene->MainLight();
  const Vector3P p = SkyCamera;

  const SkyDrawn sky = DrawsOf("sky").at(0);
  ExpectNearVector(sky.transform.Position(), p + CentreOf(land->GetSkyObject()), 1e-4f, "sky");
  // A direction of length 1 means that the dome is drawn unscaled, unlike the sun and the moon
  // below.
  EXPECT_NEAR(sky.transform.Orientation().Direction().Size(), 1, 1e-6f);

  const SkyDrawn stars = DrawsOf("stars").at(0);
  ExpectNearVector(stars.transform.Position(), p + CentreOf(land->GetStarsObject()), 1e-4f, "stars");
  ExpectNearVector(stars.transform.Orientation().Direction(), light.SkyOrientation().Direction(), 1e-6f, "stars");

  struct Body {
    const char *name;
    const Object *object;
    Vector3P direction, up;
  } bodies[] = {{"sun", land->GetSunObject(), light.SunDirection(), VUp},
                {"moon", land->GetMoonObject(), light.MoonDirection(), light.MoonAxis()}};
  const Vector3P view = scene->GetCamera()->Orientation().Direction();
  for (const Body &b : bodies) {
    const SkyDrawn d = DrawsOf(b.name).at(0);
    // The body stands 120 m from the camera against its light direction. The sun's direction has y
    // of about -0.91, which puts it some 109 m above the camera, before the model's bounding
    // centre is added.
    ExpectNearVector(d.transform.Position(), p - b.direction * 120 + CentreOf(b.object), 1e-3f, b.name);
    EXPECT_NEAR(d.transform.Orientation().Direction().Size(), 0.01f, 1e-6f) << b.name;
    // The axes are scaled to a hundredth, so multiplying by 100 gives back the unit view
    // direction: the body faces along the view and not towards its light.
    ExpectNearVector(d.transform.Orientation().Direction() * 100, view, 1e-5f, b.name);
    // The up axis lies in the plane of the view and the given up.
    const Vector3P upAxis = d.transform.Orientation().DirectionUp();
    // The cross product is the normal of the plane through the view and the given up, so a zero
    // product means the axis lies in that plane. The sign check after it rules out a body standing
    // on its head.
    EXPECT_NEAR(upAxis.DotProduct(view.CrossProduct(b.up)), 0, 1e-6f) << b.name;
    EXPECT_GT(upAxis.DotProduct(b.up), 0) << b.name;
  }
}

TEST_F(SkyDrawTest, DomeTakesTheLightsSkyColourAndTheClearness) {
  Make();
  // The dome's sections get a material of their own, so that colours show.
  ShapeUsedLock level(land->GetSkyObject()->GetShape(), 0);
  level->SetMaterialAll(new TexMaterial());
  land->clearness = 0.7f;
  land->DrawSky(*scene);
  const SkyDrawn sky = DrawsOf("sky").at(0);
  // The recorder's copy shows the emissive colour during the draw, while the level read further
  // down shows what the material holds afterwards.
  ExpectColour(sky.emissive, land->skyColour, "dome at its draw");
  ExpectColour(scene->MainLight()->GetSkyColor(), land->skyColour, "light");
  // After its draw the dome and the sun take the clearness as diffuse alpha.
  ExpectColour(level->GetSection(0).GetMaterial()->GetDiffuse(), Color(0, 0, 0, 0.7f), "dome after");
  ExpectColour(DrawsOf("sun").at(0).diffuse, Color(0, 0, 0, 0.7f), "sun");
}

TEST_F(SkyDrawTest, StarsFollowTheClearnessAndTheirVisibility) {
  Make();
  struct Case {
    float clearness, visibility;
    bool drawn;
    float alpha;
  } cases[] = {{1, 1, true, 1}, {1, 0.5f, true, 0.5f}, {0.5f, 1, true, 0.25f}, {0.33f, 1, false, 0},
               {0.2f, 1, false, 0}, {1, 0, false, 0}, {1, 0.009f, false, 0}};
  for (const Case &c : cases) {
    Restart();
    land->clearness = c.clearness;
    scene->MainLight()->SetStarsVisibility(c.visibility);
    land->DrawSky(*scene);
    const std::vector<SkyDrawn> stars = DrawsOf("stars");
    ASSERT_EQ(stars.size(), c.drawn ? 1u : 0u) << c.clearness << " " << c.visibility;
    if (c.drawn) ExpectColour(stars[0].ambient, Color(0, 0, 0, c.alpha), "stars");
  }
}

// The light direction points away from the body, so a negative y means a body above the horizon.
// The limit lies a little below it: y of 0.019 is still drawn, 0.02 is not.
TEST_F(SkyDrawTest, BodiesAreDrawnOnlyAboveTheHorizon) {
  Make();
  const float above1 = -std::sin(1.0f * 3.1415927f / 180), below2 = std::sin(2.0f * 3.1415927f / 180);
  struct Case {
    float y;
    bool drawn;
  } cases[] = {{-0.8f, true}, {above1, true}, {0.019f, true}, {0.02f, false}, {below2, false}, {0.9f, false}};
  for (const Case &c : cases) {
    const float side = std::sqrt(1 - c.y * c.y);
    for (const char *body : {"sun", "moon"}) {
      Restart();
      LightSun &light = *scene->MainLight();
      // The body not under test gets a y of 0.9, well below the horizon, and the roles change with
      // the inner loop. The tested vector already has length 1, since its side is the root of 1 -
      // y * y.
      light.SetSunDirection(Vector3P(side, std::string(body) == "sun" ? c.y : 0.9f, 0).Normalized());
      light.SetMoonDirection(Vector3P(0, std::string(body) == "moon" ? c.y : 0.9f, side).Normalized());
      land->DrawSky(*scene);
      EXPECT_EQ(DrawsOf(body).size(), c.drawn ? 1u : 0u) << body << " " << c.y;
    }
  }
}

// The expected alpha is 0.35 * rain * clearness: half rain under a half clear sky gives 0.0875.
// With rain 0.02 the product is 0.007, and the rainbow is left out.
TEST_F(SkyDrawTest, RainbowNeedsRainAndAClearSky) {
  Make();
  struct Case {
    float rain, clearness;
    bool drawn;
    float alpha;
  } cases[] = {{0, 1, false, 0}, {1, 1, true, 0.35f}, {0.5f, 0.5f, true, 0.0875f}, {0.02f, 1, false, 0}};
  const Vector3P sun = scene->MainLight()->SunDirection();
  for (const Case &c : cases) {
    Restart();
    // Cleared for each case, so that the texture found below was set by this draw and not by the
    // one before.
    Engine().rainTexture = nullptr;
    land->rain = c.rain;
    land->clearness = c.clearness;
    land->DrawSky(*scene);
    // The engine gets the rain texture whether or not there is a rainbow.
    ASSERT_NE(land->GetRainTexture(), nullptr);
    EXPECT_EQ(Engine().rainTexture, land->GetRainTexture()) << c.rain;
    const std::vector<SkyDrawn> rainbow = DrawsOf("rainbow");
    ASSERT_EQ(rainbow.size(), c.drawn ? 1u : 0u) << c.rain << " " << c.clearness;
    if (!c.drawn) continue;
    ExpectColour(rainbow[0].diffuse, Color(0, 0, 0, c.alpha), "rainbow");
    // The rainbow stands 10 m from the camera along the light direction, which is the side
    // opposite the sun.
    ExpectNearVector(rainbow[0].transform.Position(), SkyCamera + sun * 10 + CentreOf(land->GetRainbowObject()),
                     1e-4f, "rainbow");
    ExpectNearVector(rainbow[0].transform.Orientation().Direction(), sun, 1e-5f, "rainbow");
  }
}

// A world whose halo has no levels on its first set-up has no sun, moon
// or rainbow; a sky model without levels still makes a sky object. Either
// way the rest of the sky is drawn.
TEST_F(SkyDrawTest, MissingSkyObjectsAndModelsWithoutLevelsAreSkipped) {
  struct Case {
    const char *emptyKey;
    std::vector<std::string> missing;
  } cases[] = {{"haloObject", {"sun", "moon", "rainbow"}}, {"skyObject", {"sky"}}, {"starsObject", {"stars"}}};
  for (const Case &c : cases) {
    skytest::WorldKeys keys = skytest::SkyKeys();
    keys[c.emptyKey] = "";
    // The old scene goes first, since its recorders write into the log and the draws that are
    // emptied next.
    scene.reset();
    Restart();
    Make(keys);
    // Rain under the default clear sky makes the rainbow appear, so its absence in the halo case
    // comes from the missing object.
    land->rain = 1;
    land->DrawSky(*scene);
    for (const char *name : {"sky", "stars", "sun", "moon", "rainbow", "horizon"}) {
      const bool missing = std::find(c.missing.begin(), c.missing.end(), name) != c.missing.end();
      EXPECT_EQ(DrawsOf(name).size(), missing ? 0u : 1u) << c.emptyKey << ": " << name;
    }
    // The event must be closed even when objects are missing, or later markers would nest inside
    // the sky's.
    EXPECT_EQ(log.back(), "end") << c.emptyKey;
  }
}

// ---- the horizon ----

TEST_F(SkyDrawTest, HorizonStandsBelowTheCameraBetweenFlushes) {
  Make();
  Restart();
  land->DrawHorizon(*scene);
  EXPECT_EQ(log, (SkyLog{"flush", "draw horizon", "flush"}));
  const SkyDrawn horizon = DrawsOf("horizon").at(0);
  const Vector3P p = SkyCamera;
  // The horizon sinks by 2.5 percent of the camera height: at 20 m it stands at 19.5 m, before the
  // bounding centre is added.
  ExpectNearVector(horizon.transform.Position(),
                   Vector3P(p.X(), p.Y() - 0.025f * p.Y(), p.Z()) + CentreOf(land->GetHorizonObject()), 1e-4f,
                   "horizon");

  skytest::WorldKeys keys = skytest::SkyKeys();
  keys["horizontObject"] = "";
  scene.reset();
  Make(keys);
  Restart();
  land->DrawHorizon(*scene);
  // Without a horizon object both flushes still happen; the draw between them is all that drops
  // out.
  EXPECT_EQ(log, (SkyLog{"flush", "flush"}));
}

// ---- the texture swap ----

class SkyTextureSwapTest : public SkyDrawTest {
protected:
  // A level of two sections with textures "a" and "a2", and a material
  // whose second stage shows "b".
  void SetUp() override {
    // The swap needs no scene, so these tests work on a bare level and a material and do not call
    // Make.
    level = new Shape;
    for (const char *name : {"a", "a2"}) {
      SectionProperties properties;
      properties.SetTexture(Engine().bank.Load(name));
      level->AddSection(ShapeSection(properties, 0, 0));
    }
    material = new TexMaterial();
    material->SetStageTexture(1, Engine().bank.Load("b"));
  }
  // The tests compare texture pointers, which works because the bank gives the same texture for
  // the same name.
  Texture *Named(const char *name) { return Engine().bank.Load(name); }
  Ref<Shape> level;
  Ref<TexMaterial> material;
};

// When just the section texture is poor, every section shows the stage texture. When the stage
// texture is poor, the stage takes the first section's texture, even if that one is poor too. With
// both good nothing moves.
TEST_F(SkyTextureSwapTest, TheBetterLoadedTextureIsShownAndEndPutsBackWhatBeginChanged) {
  struct Case {
    bool aPoor, bPoor;
    const char *section0, *section1, *stage;
  } cases[] = {{false, false, "a", "a2", "b"},
               {true, false, "b", "b", "b"},
               {false, true, "a", "a2", "a"},
               {true, true, "a", "a2", "a"}};
  for (const Case &c : cases) {
    Engine().bank.poor.clear();
    if (c.aPoor) Engine().bank.poor.insert("a");
    if (c.bPoor) Engine().bank.poor.insert("b");
    SkyTextureSwap swap;
    swap.Begin(level, material);
    EXPECT_EQ(level->GetSection(0).GetTexture(), Named(c.section0)) << c.aPoor << c.bPoor;
    EXPECT_EQ(level->GetSection(1).GetTexture(), Named(c.section1)) << c.aPoor << c.bPoor;
    EXPECT_EQ(material->GetStageTexture(1), Named(c.stage)) << c.aPoor << c.bPoor;
    // Section 1 had a texture of its own, so End has to put back a2 there and not the first
    // section's texture.
    swap.End(level, material);
    EXPECT_EQ(level->GetSection(0).GetTexture(), Named("a")) << c.aPoor << c.bPoor;
    EXPECT_EQ(level->GetSection(1).GetTexture(), Named("a2")) << c.aPoor << c.bPoor;
    EXPECT_EQ(material->GetStageTexture(1), Named("b")) << c.aPoor << c.bPoor;
  }
}

TEST_F(SkyTextureSwapTest, NothingChangesWithoutBothTextures) {
  Engine().bank.poor = {"a", "b"};
  // No stage texture.
  material->SetStageTexture(1, nullptr);
  SkyTextureSwap swap;
  swap.Begin(level, material);
  EXPECT_EQ(material->GetStageTexture(1), nullptr);
  EXPECT_EQ(level->GetSection(0).GetTexture(), Named("a"));
  swap.End(level, material);
  EXPECT_EQ(material->GetStageTexture(1), nullptr);
  // No section texture.
  material->SetStageTexture(1, Named("b"));
  // The first section decides: without its texture there is nothing to compare, so the stage keeps
  // b and section 1 keeps a2 although b is poor.
  level->GetSection(0).SetTexture(nullptr);
  swap.Begin(level, material);
  EXPECT_EQ(material->GetStageTexture(1), Named("b"));
  EXPECT_EQ(level->GetSection(1).GetTexture(), Named("a2"));
  swap.End(level, material);
  EXPECT_EQ(material->GetStageTexture(1), Named("b"));
}

TEST_F(SkyDrawTest, DomeIsDrawnWithTheSkyMaterialsTextureWhileItsOwnIsPoor) {
  Make();
  ShapeUsedLock level(land->GetSkyObject()->GetShape(), 0);
  level->GetSection(0).SetTexture(Engine().bank.Load("dome"));
  land->GetSkyMaterial()->SetStageTexture(1, Engine().bank.Load("skymat"));
  Engine().bank.poor = {"dome"};
  land->DrawSky(*scene);
  // The record was taken during the draw and shows the borrowed texture. The level read afterwards
  // has its own again, so the swap was ended inside DrawSky.
  EXPECT_EQ(DrawsOf("sky").at(0).sectionTexture, Engine().bank.Load("skymat"));
  EXPECT_EQ(level->GetSection(0).GetTexture(), Engine().bank.Load("dome"));
}

// ---- the clouds ----

// The cloud instances of one kind as the layers' formula places them for
// the camera: for each layer, each cell of its stored cells, z before x.
struct SkyExpectedCloud {
  Vector3P position; // before the mapping towards the camera
  float turn;
};
// This restates the placement rule separately from CloudField, taking just the stored cells from
// it. The loops must run layer, z, x in this order, because the tests compare the lists element by
// element. A change of speeds, heights or hash use in the cloud code has to be repeated here.
std::vector<SkyExpectedCloud> SkyExpectedClouds(const CloudField &field, int kind, float travel, float factor) {
  const float speedX[3] = {0.04f, 0.024f, 0.02f}, speedZ[3] = {0.008f, -0.004f, -0.008f};
  const float heights[3] = {6000, 4000, 2000};
  // The factor lowers the layers, but not below 0.6: a factor of 0.3 gives heights of 3600, 2400
  // and 1200 m.
  const float k = std::min(std::max(factor, 0.6f), 1.0f);
  std::vector<SkyExpectedCloud> out;
  for (int layer = 0; layer < 3; ++layer) {
    const GridRectangle &cells = field.GetLayer(layer).cells;
    // The speeds are cells per unit of travel. A travel of 37.5 moves layer 0 by 0.04 * 37.5 = 1.5
    // cells, or 9000 m along x.
    const float dx = speedX[layer] * travel * 6000, dz = speedZ[layer] * travel * 6000;
    for (int z = cells.zBeg; z < cells.zEnd; ++z)
      for (int x = cells.xBeg; x < cells.xEnd; ++x) {
        // Three layers and four kinds give the numbers 0 to 11, so no two pairs share a hash input
        // within a cell. The sum below is made unsigned, because a signed overflow would be
        // undefined.
        const int32_t key = HashMix3(x, z, layer + 3 * kind);
        auto h = [key](int i) { return HashRandom(int32_t(uint32_t(key) + uint32_t(i))); };
        // Most cells stay empty. A hash value of 0.1 gives 2.7, rounds to 3 and keeps the cloud;
        // 0.2 gives 5.9, rounds to 6 and skips the cell.
        if (std::nearbyint(h(0) * 32 - 0.5f) >= 4) continue;
        out.push_back({Vector3P(float(x) * 6000 + h(1) * 3000 + dx, heights[layer] * k, float(z) * 6000 + h(2) * 3000 + dz),
                       h(3) * 3.1415927f});
      }
  }
  return out;
}

Vector3P SkyUnmapped(const ObjectInstanceInfo &info, const Vector3P &camera) {
  // Instances are drawn at a fifth of their distance from the camera, so position * 0.2 + camera *
  // 0.8 is undone here. With the camera at 20 m, a cloud at 6000 m is stored at 1216 m, and (1216
  // - 16) * 5 gives 6000 again.
  return (info.transform.Position() - camera * 0.8f) * 5.0f;
}

TEST_F(SkyDrawTest, NoCloudsUnderAThinCover) {
  Make();
  land->cover = 0.0009f;
  // The log is cleared after the set-up, so an empty log means that DrawClouds made no logged call
  // at all, not even a flush.
  Restart();
  land->DrawClouds(*scene);
  EXPECT_TRUE(log.empty());
  for (int kind = 0; kind < 4; ++kind) EXPECT_EQ(land->GetCloudField()->Kind(kind).instances.Size(), 0);
}

TEST_F(SkyDrawTest, CloudsStandInTheHashedCellsOfTheLayersAroundTheCamera) {
  Make();
  // The cases cover no drift, a factor inside the limits, a negative travel with a factor below
  // 0.6, and a drift of many cells.
  struct Case {
    float travel, factor;
  } cases[] = {{0, 1}, {37.5f, 0.8f}, {-120, 0.3f}, {510, 1}};
  for (const Case &c : cases) {
    // Without the reset the field could shift the clouds of the previous case instead of placing
    // them for this one.
    land->GetCloudField()->Reset();
    land->travel = c.travel;
    land->cloudFactor = c.factor;
    land->DrawClouds(*scene);
    const CloudField &field = *land->GetCloudField();

    // The layer's cells: those within 20 km of the camera, one more on each
    // side, moved back by the whole cells the layer drifted.
    GridRect view;
    scene->GetViewRectangle(view, 20000, 6000);
    for (int layer = 0; layer < 3; ++layer) {
      const float speedX[3] = {0.04f, 0.024f, 0.02f}, speedZ[3] = {0.008f, -0.004f, -0.008f};
      // Floor matters for a drift below zero: a travel of -120 moves layer 0 by -4.8 cells, which
      // counts as -5, where a plain cast would give -4.
      const int ox = int(std::floor(speedX[layer] * c.travel)), oz = int(std::floor(speedZ[layer] * c.travel));
      // The view rectangle includes its upper cell and the stored one ends before its upper cell.
      // That accounts for one of the two added at the top; the other is the margin.
      EXPECT_EQ(field.GetLayer(layer).cells,
                (GridRectangle{view.x0 - 1 - ox, view.z0 - 1 - oz, view.x1 + 2 - ox, view.z1 + 2 - oz}))
          << c.travel << " layer " << layer;
    }
    int total = 0;
    for (int kind = 0; kind < 4; ++kind) {
      const std::vector<SkyExpectedCloud> expected = SkyExpectedClouds(field, kind, c.travel, c.factor);
      const AutoArray<ObjectInstanceInfo> &instances = field.Kind(kind).instances;
      ASSERT_EQ(instances.Size(), int(expected.size())) << c.travel << " kind " << kind;
      total += instances.Size();
      for (int i = 0; i < instances.Size(); ++i) {
        // Undoing the mapping multiplies rounding errors by five, hence the wide tolerance.
        ExpectNearVector(SkyUnmapped(instances[i], SkyCamera), expected[size_t(i)].position, 0.05f,
                         "cloud " + std::to_string(i));
        Matrix3P turn;
        turn.SetRotationY(expected[size_t(i)].turn);
        // The frame is scaled by the same fifth as the distance, so a cloud looks as large as it
        // would at its full distance.
        ExpectNearVector(instances[i].transform.Orientation().Direction(), turn.Direction() * 0.2f, 1e-5f, "turn");
        EXPECT_EQ(instances[i].object, land->GetCloudObject(kind));
        EXPECT_EQ(instances[i].stateObject, land->GetCloudObject(kind));
      }
    }
    // Empty lists on both sides would pass the comparisons above, so some clouds must exist.
    EXPECT_GT(total, 0) << c.travel;
  }
}

TEST_F(SkyDrawTest, CloudModelsTakeTheCoverAndTheCloudFactor) {
  Make();
  // Cover and factor differ, so a swapped use would show. The ambient takes the factor as colour
  // and the cover as alpha, the forced diffuse the factor in all four parts. The 0.4 is used as it
  // is here, without the lower limit that the layer heights have.
  land->cover = 0.65f;
  land->cloudFactor = 0.4f;
  land->DrawClouds(*scene);
  for (int kind = 0; kind < 4; ++kind) {
    ShapeUsedLock level(land->GetCloudObject(kind)->GetShape(), 0);
    TexMaterial *material = level->GetSection(0).GetMaterial();
    ExpectColour(material->GetAmbient(), Color(0.4f, 0.4f, 0.4f, 0.65f), "ambient");
    ExpectColour(material->GetForcedDiffuse(), Color(0.4f, 0.4f, 0.4f, 0.4f), "forced diffuse");
  }
}

TEST_F(SkyDrawTest, ACameraMoveWithinTheCellsShiftsTheCloudsAndOnePastThemPlacesThemAgain) {
  Make();
  land->travel = 20;
  land->DrawClouds(*scene);
  // The positions are copied because the next draw changes the instances in place.
  std::vector<std::vector<Vector3P>> before(4);
  for (int kind = 0; kind < 4; ++kind)
    for (const ObjectInstanceInfo &info : land->GetCloudField()->Kind(kind).instances)
      before[size_t(kind)].push_back(info.transform.Position());

  // A small move and a little more travel (still the same whole cells).
  const Vector3P move(300, 5, -200);
  Camera &camera = *scene->GetCamera();
  camera.SetPosition(SkyCamera + move);
  // From travel 20 to 21 layer 0 drifts from 0.80 to 0.84 cells and the other layers also stay
  // within their whole cell. The clouds can therefore keep their cells and just move on.
  land->travel = 21;
  land->DrawClouds(*scene);
  for (int kind = 0; kind < 4; ++kind) {
    const AutoArray<ObjectInstanceInfo> &instances = land->GetCloudField()->Kind(kind).instances;
    ASSERT_EQ(instances.Size(), int(before[size_t(kind)].size()));
    for (int i = 0; i < instances.Size(); ++i) {
      // Which layer the instance belongs to, from its height.
      const float height = SkyUnmapped(instances[i], SkyCamera + move).Y();
      // With a factor of 1 the layers lie at 6000, 4000 and 2000 m, so limits of 5000 and 3000
      // separate them clearly.
      const int layer = height > 5000 ? 0 : height > 3000 ? 1 : 2;
      const float speedX[3] = {0.04f, 0.024f, 0.02f}, speedZ[3] = {0.008f, -0.004f, -0.008f};
      const Vector3P drift(speedX[layer] * 6000, 0, speedZ[layer] * 6000);
      // The camera's part counts four fifths and the drift one fifth. Along x a cloud of layer 0
      // moves by 300 * 0.8 + 240 * 0.2 = 288 m.
      ExpectNearVector(instances[i].transform.Position(), before[size_t(kind)][size_t(i)] + move * 0.8f + drift * 0.2f,
                       0.02f, "shifted");
    }
  }

  // Fewer cells, all within those placed: every instance stays, shifted.
  CloudField &field = *land->GetCloudField();
  const GridRectangle placed = field.GetLayer(0).cells;
  int count = 0;
  for (int kind = 0; kind < 4; ++kind) count += field.Kind(kind).instances.Size();
  const Vector3P first = field.Kind(0).instances[0].transform.Position();
  camera.SetPosition(SkyCamera + move * 2);
  // Update widens the rectangle by one cell below and two above, as the placement test checks.
  // Taking 1 and 3 off the stored cells therefore makes layer 0 ask for the same first cell and
  // one cell less at the end.
  field.Update(*land, GridRect{placed.xBeg + 1, placed.zBeg + 1, placed.xEnd - 3, placed.zEnd - 3}, *scene);
  int after = 0;
  for (int kind = 0; kind < 4; ++kind) after += field.Kind(kind).instances.Size();
  EXPECT_EQ(after, count);
  // The larger area stays recorded, because its instances are all still in the lists.
  EXPECT_EQ(field.GetLayer(0).cells, placed);
  ExpectNearVector(field.Kind(0).instances[0].transform.Position(), first + move * 0.8f, 0.02f, "kept");

  // Past a cell border: placed again for the new camera.
  camera.SetPosition(SkyCamera + Vector3P(13000, 0, 0));
  land->DrawClouds(*scene);
  for (int kind = 0; kind < 4; ++kind) {
    const std::vector<SkyExpectedCloud> expected = SkyExpectedClouds(*land->GetCloudField(), kind, 21, 1);
    const AutoArray<ObjectInstanceInfo> &instances = land->GetCloudField()->Kind(kind).instances;
    ASSERT_EQ(instances.Size(), int(expected.size()));
    for (int i = 0; i < instances.Size(); ++i)
      ExpectNearVector(SkyUnmapped(instances[i], SkyCamera + Vector3P(13000, 0, 0)), expected[size_t(i)].position,
                       0.05f, "placed again");
  }
}

TEST_F(SkyDrawTest, ListsStayWithinTheirLimitAndGiveBackStorage) {
  Make();
  CloudField &field = *land->GetCloudField();
  // Far more cells than a view: every list is cut at 500.
  field.Update(*land, GridRect{-60, -60, 60, 60}, *scene);
  // The rectangle covers more than 120 cells each way in three layers. The lists would grow far
  // past the limit if it were not checked while placing.
  for (int kind = 0; kind < 4; ++kind) EXPECT_EQ(field.Kind(kind).instances.Size(), CloudField::MaxInstances);
  // Far away and few cells: placed again, the storage given back.
  field.Update(*land, GridRect{500, 500, 501, 501}, *scene);
  for (int kind = 0; kind < 4; ++kind) {
    const AutoArray<ObjectInstanceInfo> &instances = field.Kind(kind).instances;
    EXPECT_LE(instances.Size(), 8);
    // A small list may keep room for 8 records; beyond that the storage may be at most four times
    // the size in use.
    EXPECT_TRUE(instances.MaxSize() <= 8 || instances.MaxSize() <= 4 * instances.Size()) << instances.MaxSize();
  }
  field.Reset();
  for (int kind = 0; kind < 4; ++kind) {
    EXPECT_EQ(field.Kind(kind).instances.Size(), 0);
    EXPECT_EQ(field.Kind(kind).instances.MaxSize(), 0);
    // The largest float stands for no cloud at all, so the first distance compared with it is the
    // smaller one.
    EXPECT_EQ(field.Kind(kind).minDistance2, 3.4028235e38f);
  }
  for (int layer = 0; layer < 3; ++layer) EXPECT_EQ(field.GetLayer(layer).cells, GridRectangle());
}

TEST_F(SkyDrawTest, EachPresentCloudModelIsDrawnOnceWithItsListAndNearestDistance) {
  Make(skytest::SkyKeys(), 300, {2});
  Restart();
  land->DrawClouds(*scene);
  const CloudField &field = *land->GetCloudField();
  // Kind 2 has no model, so it is neither drawn nor placed, while kind 3 keeps its number.
  EXPECT_EQ(log, (SkyLog{"clouds cloud0", "clouds cloud1", "clouds cloud3"}));
  for (const SkyDrawn &d : draws) {
    // The recorder's name ends in the kind's digit, which leads back to the list the draw should
    // have received.
    const int kind = d.name.back() - '0';
    const CloudField::KindInstances &list = field.Kind(kind);
    // Equal pointers show that the draw got the field's own list and not a copy. The pointer is
    // still good because nothing has updated the field since.
    EXPECT_EQ(d.instances, list.instances.Data()) << d.name;
    EXPECT_EQ(d.count, list.instances.Size()) << d.name;
    EXPECT_EQ(d.distance2, list.minDistance2) << d.name;
    // The nearest instance, less a fifth of the model's radius.
    float nearest = FLT_MAX;
    // The model is drawn at a fifth of its size, so its radius shrinks in the same way. A camera
    // inside that radius gets a distance of 0, not a negative one whose square would be large.
    const float reach = 0.2f * land->GetCloudObject(kind)->GetShape()->_boundingSphere;
    for (const ObjectInstanceInfo &info : list.instances) {
      const float dist = std::max(0.0f, info.transform.Position().Distance(SkyCamera) - reach);
      nearest = std::min(nearest, dist * dist);
    }
    EXPECT_NEAR(list.minDistance2, nearest, nearest * 1e-5f) << d.name;
  }
  EXPECT_EQ(field.Kind(2).instances.Size(), 0);
}

// The clouds drawn and the clouds that cover the sun are the same: the sun
// cover computed from the drawn instances by its own rule equals the
// landscape's.
TEST_F(SkyDrawTest, DrawnCloudsAreTheCloudsThatCoverTheSun) {
  // Clouds of 9000 m are wide enough to reach into the sun's line in at least one case, which the
  // count at the end requires.
  Make(skytest::SkyKeys(), 9000);
  land->realSunCover = true;
  struct Case {
    float travel;
    Vector3P camera, sun;
  } cases[] = {{0, SkyCamera, Vector3P(0, 1, 0)},
               {45, Vector3P(-2500, 30, 8000), Vector3P(0.1f, 0.95f, -0.1f).Normalized()},
               {300, Vector3P(9000, 0, -7000), Vector3P(-0.2f, 0.9f, 0.3f).Normalized()}};
  int covered = 0;
  for (const Case &c : cases) {
    land->travel = c.travel;
    land->GetCloudField()->Reset();
    scene->GetCamera()->SetPosition(c.camera);
    land->DrawClouds(*scene);
    float visible = 1;
    for (int layer = 0; layer < 3; ++layer) {
      const float height = CloudLayerHeight(layer, land->cloudFactor);
      // The line towards the sun is cut with the layer's plane. The sun vector points up here, so
      // its y must be above 0: from 20 m with the sun overhead, a layer at 6000 m is hit after
      // 5980 m.
      const Vector3P hit = c.camera + c.sun * ((height - c.camera.Y()) / c.sun.Y());
      float layerVisible = 1;
      for (int kind = 0; kind < 4; ++kind) {
        const float reach = land->GetCloudObject(kind)->GetShape()->_boundingSphere * 0.70710677f;
        for (const ObjectInstanceInfo &info : land->GetCloudField()->Kind(kind).instances) {
          const Vector3P position = SkyUnmapped(info, c.camera);
          // One list holds the clouds of all three layers, so those whose height belongs to
          // another layer are passed over.
          if (std::fabs(position.Y() - height) > 1) continue;
          const float d = (hit - position).Size();
          // Up to half the reach a cloud hides the sun fully, at three quarters half of it, and at
          // the full reach nothing. Within a layer the densest cloud counts, while the layers
          // multiply.
          if (d <= reach) layerVisible = std::min(layerVisible, std::max(0.0f, 2 * d / reach - 1));
        }
      }
      visible *= layerVisible;
    }
    // The landscape may hold a cover from the previous case, so it is marked for a new computation
    // before the comparison.
    land->SetSunCoverDirty();
    const float cover = land->GetSunCover(c.camera, c.sun);
    EXPECT_NEAR(cover, 1 - visible, 2e-3f) << c.travel;
    covered += cover > 0.01f;
  }
  EXPECT_GT(covered, 0);
}

// ---- points of light ----

TEST_F(SkyDrawTest, APointTakesItsSizeAgainstTheScreenScaleAndItsColour) {
  Make();
  Restart();
  const Vector3P position(30, 40, 50);
  land->DrawPoint(6, position, 0.003f, Color(0.5f, 0.25f, 1, 0.2f));
  EXPECT_EQ(log, (SkyLog{"begin POINT FF80FF80", "draw point", "end"}));
  const SkyDrawn point = DrawsOf("point").at(0);
  EXPECT_EQ(point.pass, 6);
  // The size is divided by 0.0015, which gives 2 here: the alpha is not cut at 1.
  ExpectColour(point.ambient, Color(0, 0, 0, 0.003f / 0.0015f), "ambient");
  // The colour's own alpha of 0.2 does not reach the material, where it is 1.
  ExpectColour(point.emissive, Color(0.5f, 0.25f, 1, 1), "emissive");
  ExpectNearVector(point.transform.Position(), position + CentreOf(land->GetPointObject()), 1e-5f, "point");
}

TEST_F(SkyDrawTest, AGlowSpriteIsDrawnAsAPointOfItsSizeAndColourAtItsFrame) {
  Make();
  // The glow asks the world's landscape.
  Landscape *previous = GLandscape;
  GLandscape = land;
  Ref<PointLight> glow = new PointLight(PointLight::LandscapeGlowModel());
  // The glow shares the point object's model, so both ways of drawing a point end in the same
  // recorder.
  EXPECT_EQ(glow->GetShape(), land->GetPointObject()->GetShape());
  glow->SetColor(Color(0.5f, 0.25f, 1, 0.2f));
  glow->SetSize(0.003f);
  Matrix4P frame = MIdentity;
  frame.SetPosition(Vector3P(30, 40, 50));
  glow->SetTransform(frame);
  Restart();
  DrawParameters pars;
  // This is the word the recorder reads the pass from, so the 6 must come through the glow and
  // DrawPoint unchanged.
  pars.words[1] = 6;
  glow->Draw(-1, 0, Camera::ClipAll, pars, ObjectDrawInfo(), 100, glow->Transform(), nullptr);
  EXPECT_EQ(log, (SkyLog{"begin POINT FF80FF80", "draw point", "end"}));
  const SkyDrawn point = DrawsOf("point").at(0);
  EXPECT_EQ(point.pass, 6);
  ExpectColour(point.ambient, Color(0, 0, 0, 0.003f / 0.0015f), "ambient");
  ExpectColour(point.emissive, Color(0.5f, 0.25f, 1, 1), "emissive");
  ExpectNearVector(point.transform.Position(), Vector3P(30, 40, 50) + CentreOf(land->GetPointObject()), 1e-5f,
                   "point");
  // The global is put back because the fixture releases this landscape with its scene, and later
  // tests would otherwise find a dangling pointer.
  GLandscape = previous;
}

} // namespace skydrawtest
