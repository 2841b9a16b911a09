// Vehicle head-up displays: the reader of bones, elements, attributes and
// points, the binding to the model's memory points, the panel geometry of
// the drawing pass, and what groups, lines and texts draw on the canvas.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "El/ParamFile/paramFile.hpp"
#include "lib/Engine/engDummy.hpp"
#include "lib/Engine/paramFileExt.hpp"
#include "lib/Engine/uiViewport.hpp"
#include "lib/Entities/entityAI.hpp"
#include "lib/Entities/entityAIType.hpp"
#include "lib/Vehicles/hud.hpp"
#include "tests/lib/Engine/bankFixtures.hpp"
#include "tests/lib/Objects/boxModels.hpp"
#include "tests/lib/AirVehicles/airVehicleTypeFixture.hpp"
#include "tests/lib/vectorExpect.hpp"

namespace {

// The engine double: fonts by name, a readiness the test sets, and every
// text 2 units wide.
class HudEngine : public EngineDummy {
public:
  // A null font is never ready, whatever the flag says.
  bool IsFontReady(Font *font) override { return ready && font; }
  // A fixed width makes the alignment exact: a text is moved by 2, 1 or 0 times its right vector.
  float GetTextWidth(const TextDrawAttr &, const char *) override { return 2.0f; }
  // Each name yields the same font object, so a test can compare pointers, while the list shows
  // which names were asked for and how often.
  Ref<Font> LoadFont(const RString &name, int32_t) override {
    loaded.push_back(name.Data());
    return font;
  }
  bool ready = true;
  Ref<Font> font = new Font();
  std::vector<std::string> loaded;
};

class HudVehicleType : public EntityAITypePlain {
public:
  HudVehicleType() : EntityAITypePlain(ParamEntryPtr()) {}
};

// A vehicle on the model whose display conditions the test sets.
class HudVehicle : public EntityAI {
public:
  HudVehicle(LODShapeWithShadow *shape, EntityAIType *type) : EntityAI(shape, type, CreateObjectId{}) {}
  // The flags are written even when there are no names. A null list is the default and stands for
  // a vehicle that offers no conditions.
  const char *const *GetHUDConditions(int32_t &flags) const override {
    flags = conditionFlags;
    return names;
  }
  const char *const *names = nullptr;
  int32_t conditionFlags = 0;
};

// The list ends at the null pointer, and a name's place gives its bit in the flags: "on" is bit 0
// (value 1) and "ils" is bit 1 (value 2).
const char *const HudConditions[] = {"on", "ils", nullptr};

// A model with a visual box and a memory level of the named points.
Ref<LODShapeWithShadow> HudModel(const std::vector<std::pair<std::string, Vector3P>> &points) {
  p3dwriter::Level geometry = boxmodels::Box(2, 1e13f);
  // Keeps the loader from moving the model to its centre, so that the memory points stay at the
  // coordinates given and the panel's origin can be compared with plain numbers.
  geometry.tags.push_back(p3dwriter::Property("autocenter", "0"));
  return boxmodels::LoadModel({boxmodels::Box(2, 1, false), geometry, airtest::PointLevel(airtest::MemoryResolution, points)});
}

// A square panel with sides of 1 in the x-y plane. Its width runs along +x from "tl" and its
// height down along -y, so the numbers of the borders can be read off directly.
const std::vector<std::pair<std::string, Vector3P>> HudPanel = {
    {"tl", Vector3P(0, 1, 0)}, {"tr", Vector3P(1, 1, 0)}, {"bl", Vector3P(0, 0, 0)}};

// Replaces the engine and catches the viewports that a display makes for itself. There are two
// ways to test: Display loads a whole MFD whose canvases end up in records, while Group loads one
// group that a test draws on a canvas of its own.
class HudTest : public ::testing::Test {
public:
  void SetUp() override {
    previousEngine = GEngine;
    GEngine = &engine;
    // MFD::Draw creates its canvas internally, so a test can only see what was drawn through the
    // records that go to this sink.
    previousSink = Viewport3D::SetRecordSink(&records);
  }
  void TearDown() override {
    // The sink is put back first, so that nothing is recorded during the clean-up, and the engine
    // last, so that the vehicles are released while the double is still in place.
    Viewport3D::SetRecordSink(previousSink);
    vehicles.clear();
    Pars().Clear();
    GEngine = previousEngine;
  }
  // The configuration: the root's font name and the text.
  void Use(const std::string &text) {
    // The configuration is global. Classes of an earlier case would otherwise remain and be found
    // again by the next one.
    Pars().Clear();
    const std::string all = "fontHelicopterHUD = \"hudFont\";\n" + text;
    ASSERT_EQ(Pars().ParseText(all.data(), all.size(), "config.cpp"), LSOK);
    // Cleared after the parse, so the counts in a test concern only what loading the display or
    // group reports.
    lines.lines.clear();
  }
  const ParamEntry &Class(const char *path) {
    ParamEntryPtr entry = ResolveConfigPath(path);
    EXPECT_TRUE(entry) << path;
    return *entry;
  }
  // A display of the class "HUD" with the body, borders 0.1.
  MFD Display(const std::string &body, const char *extra = "") {
    // The body follows the common keys inside the class, and the extra text goes behind it at the
    // root. On the unit panel the borders leave 0.8 of each side.
    Use(std::string("class HUD { topLeft = \"tl\"; topRight = \"tr\"; bottomLeft = \"bl\"; color[] = {1, 1, 1, 1};"
                    " borderLeft = 0.1; borderRight = 0.1; borderTop = 0.1; borderBottom = 0.1; ") +
        body + " }; " + extra);
    MFD display;
    display.Load(*(Pars() >> "HUD"));
    return display;
  }
  HudVehicle *Vehicle(LODShapeWithShadow *model) {
    // The vector owns the vehicle, so the returned pointer holds until TearDown. Tests also pass
    // the result straight to a draw call.
    vehicles.push_back(new HudVehicle(model, type));
    return vehicles.back();
  }
  // A context over a canvas of the panel the fixture model gives, colour
  // 0x80112233.
  HUDDrawContext Context(Viewport3D &canvas, EntityAI *vehicle = nullptr) {
    HUDDrawContext context;
    // Both start as the same canvas. A group that clips draws on a child of it, while the base
    // stays the canvas the test made.
    context.canvas = context.baseCanvas = &canvas;
    // Display coordinates run from 0 to 1 in y and the clip is higher than that, so y is
    // multiplied by this height: 1.3333334 on the canvases used here.
    context.yScale = canvas.GetClip().h;
    context.color = PackedColor(0x80112233);
    context.font = engine.font;
    context.vehicle = vehicle;
    return context;
  }
  // A group loaded from "class G" of the text, with the bones of "class
  // Bones" (when present).
  HUDElementGroup Group(const std::string &text) {
    Use(text);
    // The list belongs to the fixture, so bones of an earlier case have to go before new ones are
    // read. They are read before the group, whose points look them up by name.
    bones.Clear();
    if (ParamEntryPtr b = Pars().FindEntry("Bones")) {
      for (int i = 0; i < b->GetEntryCount(); ++i) {
        ParamEntryPtr cls = b->GetEntry(i);
        // Each class under "Bones" becomes a fixed bone without a look at its type, so the texts
        // in these tests need only "pos".
        Ref<HUDBone> bone = new HUDBoneFixed(cls->GetName());
        bone->Load(*cls);
        bones.Add(bone);
      }
    }
    HUDElementGroup group;
    group.Load(bones, *(Pars() >> "G"));
    return group;
  }
  // The pointers lead into the given vector and hold only while it lives and does not change. They
  // come in the order of the calls.
  static std::vector<const UIViewportCall *> Of(const std::vector<UIViewportCall> &calls, UIViewportCall::Kind kind) {
    std::vector<const UIViewportCall *> out;
    for (const UIViewportCall &call : calls)
      if (call.kind == kind) out.push_back(&call);
    return out;
  }

  // Declared first and so destroyed last, after the vehicles, records and bones.
  HudEngine engine;
  banktest::FrameLines lines;
  Ref<HudVehicleType> type = new HudVehicleType();
  std::vector<Ref<HudVehicle>> vehicles;
  std::vector<Viewport3DRecord> records;
  HUDBoneList bones;

private:
  Engine *previousEngine = nullptr;
  std::vector<Viewport3DRecord> *previousSink = nullptr;
};

void HudExpectRect(const Rect2D &r, float x, float y, float w, float h) {
  EXPECT_NEAR(r.x, x, 1e-6f);
  EXPECT_NEAR(r.y, y, 1e-6f);
  EXPECT_NEAR(r.w, w, 1e-6f);
  EXPECT_NEAR(r.h, h, 1e-6f);
}

// ---- the reader ----

TEST_F(HudTest, BoneReaderCreatesTheTypesByExactName) {
  MFD display = Display(R"(
    class Bones {
      class F { type = "fixed"; pos[] = {0, 0}; };
      class L { type = "linear"; source = "speed"; min = 0; max = 1; minPos[] = {0, 0}; maxPos[] = {1, 1}; };
      class R { type = "rotational"; source = "speed"; min = 0; max = 1; center[] = {0, 0}; minAngle = 0; maxAngle = 1; };
      class H { type = "horizon"; angle = 0; pos0[] = {0, 0}; pos10[] = {0, 1}; };
      class I { type = "ils"; pos0[] = {0, 0}; pos3[] = {1, 1}; };
      class V { type = "vector"; pos0[] = {0, 0}; pos10[] = {1, 1}; source = "velocity"; };
      class Upper { type = "Fixed"; pos[] = {0, 0}; };
      class Curve { type = "spline"; };
      value = 3;
    };
    class Draw {};)");
  const HUDBoneList &b = display.Bones();
  // Eight classes and one plain value go in and six bones come out. The two unknown types are
  // reported and left out, and "value" is passed over because it is no class. ASSERT protects the
  // indexing below.
  ASSERT_EQ(b.Size(), 6);
  const std::vector<std::string> names = {"F", "L", "R", "H", "I", "V"};
  for (int i = 0; i < 6; ++i) EXPECT_EQ(std::string(b[i]->GetName().Data()), names[i]);
  EXPECT_TRUE(dynamic_cast<HUDBoneFixed *>(b[0].GetRef()));
  EXPECT_TRUE(dynamic_cast<HUDBoneLinear *>(b[1].GetRef()));
  EXPECT_TRUE(dynamic_cast<HUDBoneRotational *>(b[2].GetRef()));
  EXPECT_TRUE(dynamic_cast<HUDBoneHorizon *>(b[3].GetRef()));
  EXPECT_TRUE(dynamic_cast<HUDBoneILS *>(b[4].GetRef()));
  EXPECT_TRUE(dynamic_cast<HUDBoneVector *>(b[5].GetRef()));
  // Type names must match exactly: "Fixed" is not "fixed". The report gives the type as written
  // and the context of the class it stands in.
  const std::string upper = "error: Unknown HUD bone Fixed in " + std::string((Pars() >> "HUD" >> "Bones" >> "Upper")->GetContext().Data());
  EXPECT_EQ(lines.Count(upper), 1);
  EXPECT_TRUE(lines.Has("error: Unknown HUD bone spline in "));
  // The font name comes from the root of the configuration and not from the HUD class, and it is
  // loaded once.
  EXPECT_EQ(engine.loaded, std::vector<std::string>{"hudFont"});
  EXPECT_EQ(display.GetFont(), engine.font.GetRef());
}

TEST_F(HudTest, ElementReaderAndGroupAttributes) {
  HUDElementGroup group = Group(R"(
    class G {
      condition = "on"; clipBR[] = {1, 1}; alpha = 0.5; clipTL[] = {0, 0}; color[] = {0, 1, 0};
      class Plain {};
      class Lines { type = "line"; points[] = {}; };
      class Inner { type = "group"; };
      class Number { type = "text"; align = "left"; source = "speed"; scale = 1; sourceScale = 1; pos[] = {}; right[] = {}; down[] = {}; };
      class Curve { type = "curve"; };
      other = 1;
    };)");
  const RefArray<HUDElement> &elements = group.Elements();
  // Classes become elements in the order they are written. One without a type, here Plain, is a
  // group, the unknown "curve" is reported and left out, and the plain keys are not taken for
  // elements.
  ASSERT_EQ(elements.Size(), 4);
  EXPECT_TRUE(dynamic_cast<HUDElementGroup *>(elements[0].GetRef()));
  EXPECT_TRUE(dynamic_cast<HUDElementLine *>(elements[1].GetRef()));
  EXPECT_TRUE(dynamic_cast<HUDElementGroup *>(elements[2].GetRef()));
  EXPECT_TRUE(dynamic_cast<HUDElementText *>(elements[3].GetRef()));
  EXPECT_TRUE(lines.Has("error: Unknown HUD element curve in "));

  // Attributes in their fixed order whatever the order of the keys.
  const RefArray<HUDAttribute> &attributes = group.Attributes();
  // The text has them mixed as condition, clipBR, alpha, clipTL, color. The result does not depend
  // on that order: colour, alpha, the two clips, then the condition.
  ASSERT_EQ(attributes.Size(), 5);
  EXPECT_TRUE(dynamic_cast<HUDAttributeColor *>(attributes[0].GetRef()));
  EXPECT_TRUE(dynamic_cast<HUDAttributeAlpha *>(attributes[1].GetRef()));
  EXPECT_TRUE(dynamic_cast<HUDAttributeClipTL *>(attributes[2].GetRef()));
  EXPECT_TRUE(dynamic_cast<HUDAttributeClipBR *>(attributes[3].GetRef()));
  EXPECT_TRUE(dynamic_cast<HUDAttributeCondition *>(attributes[4].GetRef()));
  // The plain group has none.
  EXPECT_EQ(static_cast<HUDElementGroup *>(elements[0].GetRef())->Attributes().Size(), 0);

  HUDElementGroup alphaOnly = Group("class G { alpha = 1; };");
  ASSERT_EQ(alphaOnly.Attributes().Size(), 1);
  EXPECT_TRUE(dynamic_cast<HUDAttributeAlpha *>(alphaOnly.Attributes()[0].GetRef()));
}

TEST_F(HudTest, ColoursOfThreeOrFourNumbers) {
  // Three numbers get full alpha. With four, 0.2 * 255 = 51 gives the 0x33 in front. An array of
  // any other length tried here, two numbers, gives opaque white.
  const struct {
    const char *array;
    uint32_t color;
  } cases[] = {{"{0, 1, 0}", 0xFF00FF00}, {"{1, 0, 0, 0.2}", 0x33FF0000}, {"{1, 2}", 0xFFFFFFFF}};
  for (const auto &c : cases) {
    HUDElementGroup group = Group(std::string("class G { color[] = ") + c.array + "; };");
    ASSERT_EQ(group.Attributes().Size(), 1);
    EXPECT_EQ(static_cast<HUDAttributeColor *>(group.Attributes()[0].GetRef())->GetColor().Value(), c.color) << c.array;
  }
}

TEST_F(HudTest, LinePolylinesAndWidth) {
  HUDElementGroup group = Group(R"(
    class G {
      class Broken { type = "line"; points[] = {{{0.1, 0}, 1}, {{0.2, 0}, 1}, "", {{0.3, 0}, 1}}; };
      class Three { type = "line"; width = 3; points[] = {{{0.1, 0}, 1}, {{0.2, 0}, 1}, {{0.3, 0}, 1}}; };
    };)");
  auto *broken = static_cast<HUDElementLine *>(group.Elements()[0].GetRef());
  auto *three = static_cast<HUDElementLine *>(group.Elements()[1].GetRef());
  // The entry that is no point ends the polyline. The single point left after it makes no segment
  // and is dropped, so one line of two points remains.
  ASSERT_EQ(broken->Lines().Size(), 1);
  EXPECT_EQ(broken->Lines()[0].Size(), 2);
  // The width used when the class gives none.
  EXPECT_FLOAT_EQ(broken->GetWidth(), 8.0f);
  ASSERT_EQ(three->Lines().Size(), 1);
  EXPECT_EQ(three->Lines()[0].Size(), 3);
  EXPECT_FLOAT_EQ(three->GetWidth(), 3.0f);
}

TEST_F(HudTest, PointSyntax) {
  // Each point is the first point of a line of two; the second is fixed.
  struct Case {
    const char *point;
    // A term is an optional bone, an optional offset and a weight, and it is completed by the
    // weight. {"b1"} and {"b1", {0.1, 0.1}} have none and give no terms, and a bone left over at
    // the end is dropped without touching the terms before it.
    int terms;
    float x, y;
    const char *error;
  };
  // Bones b1 at (0.2, 0.4) and b2 at (0.6, 0.2), both fixed.
  const Case cases[] = {
      {R"({"b1", 0.5, "B2", {0.1, 0}, 0.5})", 2, 0.1f + 0.35f, 0.2f + 0.1f, nullptr},
      {"{{0.2, 0.3}, 1}", 1, 0.2f, 0.3f, nullptr},
      {R"({"nosuch", 1})", 0, 0, 0, "error: HUD: bone nosuch not found"},
      {R"({"b1"})", 0, 0, 0, nullptr},
      {R"({"b1", {0.1, 0.1}})", 0, 0, 0, nullptr},
      {R"({{0.2}, 1, "b1", 2})", 2, 0.6f, 0.8f, nullptr},
      {R"({{0.3, 0.1}, 1, "b1"})", 1, 0.3f, 0.1f, nullptr},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.point);
    // The second point is there because a single point would leave no line to look at.
    HUDElementGroup group = Group(std::string(R"(
      class Bones { class b1 { pos[] = {0.2, 0.4}; }; class b2 { pos[] = {0.6, 0.2}; }; };
      class G { class L { type = "line"; points[] = {)") + c.point + ", {{0, 0}, 1}}; }; };");
    auto *line = static_cast<HUDElementLine *>(group.Elements()[0].GetRef());
    ASSERT_EQ(line->Lines().Size(), 1);
    const HUDPoint &point = line->Lines()[0][0];
    EXPECT_EQ(point.Terms().Size(), c.terms);
    HUDDrawContext context;
    // The sum of (bone + offset) * weight. For the first case: (0.2, 0.4) * 0.5 + (0.6 + 0.1, 0.2)
    // * 0.5 = (0.45, 0.3). With {{0.2}, 1, "b1", 2} the absent y counts as 0: (0.2, 0) + (0.4,
    // 0.8) = (0.6, 0.8). An empty context is enough, as fixed bones read no vehicle.
    const Point2DFloat p = point.GetPosition(context);
    EXPECT_NEAR(p.x, c.x, 1e-6f);
    EXPECT_NEAR(p.y, c.y, 1e-6f);
    if (c.error) {
      // Use clears the reports for every case, so the count belongs to this point alone.
      EXPECT_EQ(lines.Count(c.error), 1);
    }
  }
}

TEST_F(HudTest, TextAlignmentAndSourceNames) {
  const struct {
    const char *align, *source;
    int32_t alignValue, sourceValue;
    const char *report;
  } cases[] = {
      {"Center", "SPEED", HUDAlignCenter, HUDSpeed, nullptr},
      {"left", "rpm", HUDAlignLeft, HUDRPM, nullptr},
      {"middle", "fuel", HUDAlignRight, HUDFuel, nullptr},
      {"right", "rpmx", HUDAlignRight, EnumValueNotFound, "report: Value rpmx not recognized as a source"},
  };
  for (const auto &c : cases) {
    HUDElementGroup group = Group(std::string("class G { class T { type = \"text\"; align = \"") + c.align +
                                  "\"; source = \"" + c.source +
                                  "\"; scale = 0.1; sourceScale = 1; pos[] = {}; right[] = {}; down[] = {}; }; };");
    auto *text = static_cast<HUDElementText *>(group.Elements()[0].GetRef());
    // Names match in any case, and an alignment that is not known, such as "middle", is taken as
    // right.
    EXPECT_EQ(text->GetAlign(), c.alignValue) << c.align;
    // The whole name has to match. "rpmx" is not read as "rpm" but leaves the not-found value, and
    // loading reports it.
    EXPECT_EQ(text->GetSource(), c.sourceValue) << c.source;
    EXPECT_FLOAT_EQ(text->GetScale(), 0.1f);
    if (c.report) {
      EXPECT_EQ(lines.Count(c.report), 1);
    }
  }
}

// ---- binding and geometry ----

TEST_F(HudTest, BindsTheMemoryPointsAndDrawsOverThePanel) {
  MFD display = Display(R"(
    class Bones { class Corner { type = "fixed"; pos[] = {0, 1}; }; };
    class Draw { class L { type = "line"; points[] = {{{0, 0}, 1}, {"Corner", 1}}; }; };)");
  Ref<LODShapeWithShadow> model = HudModel(HudPanel);
  // Looks the three names up in the model's memory level and keeps their indices. It has to come
  // before Draw, which finds the corners through them.
  display.InitShape(model);
  const int memory = model->FindMemoryLevel();
  EXPECT_EQ(display.GetTopLeftIndex(), model->PointIndex(memory, "tl"));
  EXPECT_EQ(display.GetTopRightIndex(), model->PointIndex(memory, "tr"));
  EXPECT_EQ(display.GetBottomLeftIndex(), model->PointIndex(memory, "bl"));
  // Rules out that the comparisons above hold only because both sides are -1 for a point that was
  // not found.
  EXPECT_GE(display.GetTopRightIndex(), 0);

  display.Draw(7, Vehicle(model), MIdentity, 3);
  ASSERT_EQ(records.size(), 1u);
  const Viewport3DRecord &record = records[0];
  EXPECT_EQ(record.cb, 7);
  EXPECT_EQ(record.pass, 3);
  EXPECT_FLOAT_EQ(record.scale, 1.0f);
  // The top-left point (0, 1, 0) moved by the borders, 0.1 to the right and 0.1 down. The sides
  // keep 1 - 0.1 - 0.1 = 0.8, and the height vector points down from there.
  testsupport::ExpectNear(record.origin, Vector3P(0.1f, 0.9f, 0), 1e-6f);
  testsupport::ExpectNear(record.widthVector, Vector3P(0.8f, 0, 0), 1e-6f);
  testsupport::ExpectNear(record.heightVector, Vector3P(0, -0.8f, 0), 1e-6f);
  HudExpectRect(record.clip, 0, 0, 1, 1.3333334f);
  // The y scale: the corner bone's y of 1 is drawn at the clip's height.
  const auto drawn = Of(record.calls, UIViewportCall::Line);
  ASSERT_EQ(drawn.size(), 1u);
  // The bone stands at y = 1, and 1 * 1.3333334 is the lower edge of the clip, so the bone's place
  // is scaled in the same way as an offset.
  EXPECT_NEAR(drawn[0]->to.y, 1.3333334f, 1e-6f);
  EXPECT_EQ(drawn[0]->c0.Value(), 0xFFFFFFFF);
  EXPECT_EQ(record.liveChildren, 0);

  // Moved by the draw call's transform.
  Matrix4P moved = MIdentity;
  // A pure shift adds to the origin: (0.1, 0.9, 0) + (10, 20, 30) = (10.1, 20.9, 30).
  moved.SetPosition(Vector3P(10, 20, 30));
  display.Draw(7, Vehicle(model), moved, 3);
  ASSERT_EQ(records.size(), 2u);
  testsupport::ExpectNear(records[1].origin, Vector3P(10.1f, 20.9f, 30), 1e-5f);
}

TEST_F(HudTest, PanelsWithoutPointsOrAreaDrawNothing) {
  // The line itself is complete and would be drawn on a good panel, so the empty records below
  // come from the panel alone.
  const char *draw = R"(class Draw { class L { type = "line"; points[] = {{{0, 0}, 1}, {{1, 1}, 1}}; }; };)";
  MFD display = Display(draw);
  Ref<LODShapeWithShadow> missing = HudModel({{"tl", Vector3P(0, 1, 0)}, {"bl", Vector3P(0, 0, 0)}});
  display.InitShape(missing);
  EXPECT_GE(display.GetTopLeftIndex(), 0);
  EXPECT_EQ(display.GetTopRightIndex(), -1);
  display.Draw(0, Vehicle(missing), MIdentity, 0);
  // No record at all means that no canvas was made, not merely that nothing was drawn on one.
  EXPECT_TRUE(records.empty());

  // "tr" at "tl": the panel has no width.
  Ref<LODShapeWithShadow> flat =
      HudModel({{"tl", Vector3P(0, 1, 0)}, {"tr", Vector3P(0, 1, 0)}, {"bl", Vector3P(0, 0, 0)}});
  // A display can be bound again. The indices of the new model replace those of the one before,
  // including the -1 of the point it lacked.
  display.InitShape(flat);
  display.Draw(0, Vehicle(flat), MIdentity, 0);
  EXPECT_TRUE(records.empty());
  // Nor without a memory level.
  display.InitShape(nullptr);
  // Binding to no model resets the index that the earlier model had set.
  EXPECT_EQ(display.GetTopLeftIndex(), -1);
}

TEST_F(HudTest, TheDrawingPassAsksTheVehicleForItsConditions) {
  MFD display = Display(
      R"(class Bones {}; class Draw { condition = "ils"; class L { type = "line"; points[] = {{{0, 0}, 1}, {{1, 1}, 1}}; }; };)");
  Ref<LODShapeWithShadow> model = HudModel(HudPanel);
  display.InitShape(model);
  HudVehicle *vehicle = Vehicle(model);
  vehicle->names = HudConditions;
  // 1 sets only "on", 2 only "ils", and 3 both. The group asks for "ils", so it shows when bit 1
  // is set, whatever the other bit says.
  for (int32_t flags : {1, 2, 3}) {
    records.clear();
    vehicle->conditionFlags = flags;
    display.Draw(0, vehicle, MIdentity, 0);
    // The canvas is made even when the condition hides everything on it, so there is one record
    // for each flag value. The clearing above keeps it at index 0.
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(Of(records[0].calls, UIViewportCall::Line).size(), (flags & 2) ? 1u : 0u) << flags;
  }
}

// ---- attributes ----

TEST_F(HudTest, ColourAndAlphaKeepTheOtherChannels) {
  // The context starts with 0x80112233. A colour replaces red, green and blue and ignores its own
  // fourth number. Alpha replaces only the top byte, held to 0..1: 2 gives 0xFF, -1 gives 0x00,
  // and 0.25 * 255 = 63.75 rounds to 0x40.
  const struct {
    const char *keys;
    uint32_t color;
  } cases[] = {
      {"color[] = {0.0, 1.0, 0.0, 0.2};", 0x8000FF00},
      {"alpha = 0.5;", 0x80112233},
      {"alpha = 2;", 0xFF112233},
      {"alpha = -1;", 0x00112233},
      {"alpha = 0.25; color[] = {1, 0, 0};", 0x40FF0000},
  };
  for (const auto &c : cases) {
    // The sides are as long as those of the panel inside its borders, so the clip is again 1 wide
    // and 1.3333334 high.
    Viewport3D canvas(0, VZero, Vector3P(0.8f, 0, 0), Vector3P(0, -0.8f, 0), nullptr, 1, 0);
    HUDElementGroup group =
        Group(std::string("class G { ") + c.keys + " class L { type = \"line\"; points[] = {{{0, 0}, 1}, {{1, 1}, 1}}; }; };");
    group.Draw(Context(canvas));
    const auto drawn = Of(canvas.Calls(), UIViewportCall::Line);
    ASSERT_EQ(drawn.size(), 1u) << c.keys;
    EXPECT_EQ(drawn[0]->c0.Value(), c.color) << c.keys;
    EXPECT_EQ(drawn[0]->c1.Value(), c.color) << c.keys;
  }
}

TEST_F(HudTest, ClipsNarrowTheGroupOnly) {
  Viewport3D canvas(0, VZero, Vector3P(0.8f, 0, 0), Vector3P(0, -0.8f, 0), nullptr, 1, 0);
  HUDElementGroup group = Group(R"(
    class G {
      class Clipped {
        clipTL[] = {0.2, 0.1}; clipBR[] = {0.6, 0.5};
        class L { type = "line"; points[] = {{{0, 0}, 1}, {{1, 1}, 1}}; };
        class Deeper { clipTL[] = {0.3, 0}; class L { type = "line"; points[] = {{{0, 0}, 1}, {{1, 1}, 1}}; }; };
      };
      class Sibling { class L { type = "line"; points[] = {{{0, 0}, 1}, {{1, 1}, 1}}; }; };
      class Empty { clipTL[] = {0.5, 0.5}; clipBR[] = {0.2, 0.2}; class L { type = "line"; points[] = {{{0, 0}, 1}, {{1, 1}, 1}}; }; };
    };)");
  group.Draw(Context(canvas));
  const auto drawn = Of(canvas.Calls(), UIViewportCall::Line);
  // A group draws its elements in the order they are written: the clipped line, the deeper one,
  // the sibling's and the empty group's.
  ASSERT_EQ(drawn.size(), 4u);
  // The y values are scaled like points: 0.1 * 1.3333334 = 0.1333 at the top, and (0.5 - 0.1) *
  // 1.3333334 = 0.5333 for the height.
  HudExpectRect(drawn[0]->clip, 0.2f, 0.13333334f, 0.4f, 0.53333336f);
  // A nested clip only narrows its parent's.
  HudExpectRect(drawn[1]->clip, 0.3f, 0.13333334f, 0.3f, 0.53333336f);
  // The clip ends with its group: the sibling draws on the base canvas again, over its full area.
  HudExpectRect(drawn[2]->clip, 0, 0, 1, 1.3333334f);
  EXPECT_EQ(drawn[2]->canvas, &canvas);
  // A bottom-right corner above and left of the top-left one: empty.
  HudExpectRect(drawn[3]->clip, 0.5f, 0.6666667f, 0, 0);
  // Every child made was deleted at the end of its group: the first
  // group made two (clipTL, then clipBR replacing it), the nested and
  // the empty group theirs.
  EXPECT_EQ(Of(canvas.Calls(), UIViewportCall::Create).size(), 5u);
  EXPECT_EQ(Of(canvas.Calls(), UIViewportCall::Delete).size(), 5u);
  // Balanced creations and deletions alone could hide a wrong pairing, so the number of children
  // still alive is checked as well.
  EXPECT_EQ(canvas.LiveChildren(), 0);
}

TEST_F(HudTest, ConditionsHideGroupsWithTheirChildren) {
  Ref<LODShapeWithShadow> model = HudModel(HudPanel);
  HudVehicle *vehicle = Vehicle(model);
  vehicle->names = HudConditions;
  vehicle->conditionFlags = 1;
  // Condition names match in any case. "ils" is known but its bit is not set, and "gear" is not in
  // the vehicle's list. Both hide the group.
  const struct {
    const char *condition;
    bool shown;
  } cases[] = {{"ON", true}, {"ils", false}, {"gear", false}};
  for (const auto &c : cases) {
    Viewport3D canvas(0, VZero, Vector3P(0.8f, 0, 0), Vector3P(0, -0.8f, 0), nullptr, 1, 0);
    // The condition stands on the outer group while the line lies in an inner one without any, so
    // the result shows that hiding reaches the children.
    HUDElementGroup group = Group(std::string("class G { condition = \"") + c.condition +
                                  "\"; class Inner { class L { type = \"line\"; points[] = {{{0, 0}, 1}, {{1, 1}, 1}}; }; }; };");
    HUDDrawContext context = Context(canvas, vehicle);
    // Does by hand what the drawing pass does in MFD::Draw, since the group is drawn directly
    // here. The call returns the names and fills the flags through its reference parameter.
    context.conditionNames = vehicle->GetHUDConditions(context.conditionFlags);
    group.Draw(context);
    EXPECT_EQ(Of(canvas.Calls(), UIViewportCall::Line).size(), c.shown ? 1u : 0u) << c.condition;
  }
  // A vehicle without names hides every conditioned group.
  Viewport3D canvas(0, VZero, Vector3P(0.8f, 0, 0), Vector3P(0, -0.8f, 0), nullptr, 1, 0);
  HUDElementGroup group =
      Group(R"(class G { condition = "on"; class L { type = "line"; points[] = {{{0, 0}, 1}, {{1, 1}, 1}}; }; };)");
  group.Draw(Context(canvas, Vehicle(model)));
  EXPECT_TRUE(Of(canvas.Calls(), UIViewportCall::Line).empty());
}

// ---- lines and texts ----

TEST_F(HudTest, LinesDrawEachSegmentScaled) {
  Viewport3D canvas(0, VZero, Vector3P(0.8f, 0, 0), Vector3P(0, -0.8f, 0), nullptr, 1, 0);
  HUDElementGroup group = Group(
      R"(class G { class L { type = "line"; width = 3; points[] = {{{0.1, 0.3}, 1}, {{0.4, 0.6}, 1}, {{0.7, 0.9}, 1}}; }; };)");
  group.Draw(Context(canvas));
  const auto drawn = Of(canvas.Calls(), UIViewportCall::Line);
  // Three points give two segments that share the middle point. In both, x is taken as written and
  // only y is scaled: 0.6 becomes 0.8.
  ASSERT_EQ(drawn.size(), 2u);
  EXPECT_NEAR(drawn[0]->from.x, 0.1f, 1e-6f);
  EXPECT_NEAR(drawn[0]->from.y, 0.3f * 1.3333334f, 1e-6f);
  EXPECT_NEAR(drawn[1]->from.y, 0.6f * 1.3333334f, 1e-6f);
  EXPECT_NEAR(drawn[1]->to.x, 0.7f, 1e-6f);
  EXPECT_NEAR(drawn[1]->to.y, 0.9f * 1.3333334f, 1e-6f);
  for (const UIViewportCall *call : drawn) {
    EXPECT_EQ(call->c0.Value(), 0x80112233u);
    EXPECT_EQ(call->c1.Value(), 0x80112233u);
    EXPECT_FLOAT_EQ(call->width, 3.0f);
    EXPECT_EQ(call->flags, 2048u);
  }
}

TEST_F(HudTest, TextsShowTheScaledValueAligned) {
  Ref<LODShapeWithShadow> model = HudModel(HudPanel);
  HudVehicle *vehicle = Vehicle(model);
  // The vehicle has not been turned, so its forward speed is 10. Times 3.6 it shows as "36". Times
  // 0.04 it is 0.4 and shows as "0", without decimals.
  vehicle->SetSpeed(Vector3P(0, 0, 10));
  const struct {
    const char *align;
    float sourceScale;
    const char *text;
    // The alignment says on which side of the position the text lies. With a width of 2, "left"
    // starts it 2 R earlier so that it ends at the position, "center" starts it 1 R earlier, and
    // "right" starts it there.
    float shift;  // of P in units of R
  } cases[] = {
      {"left", 3.6f, "36", -2}, {"center", 0.04f, "0", -1}, {"right", 3.6f, "36", 0}, {"middle", 1, "10", 0}};
  for (const auto &c : cases) {
    SCOPED_TRACE(c.align);
    Viewport3D canvas(0, VZero, Vector3P(0.8f, 0, 0), Vector3P(0, -0.8f, 0), nullptr, 1, 0);
    HUDElementGroup group = Group(std::string(R"(class G { class T { type = "text"; align = ")") + c.align +
                                  R"("; source = "speed"; scale = 5; sourceScale = )" + std::to_string(c.sourceScale) +
                                  R"(; pos[] = {{0.5, 0.3}, 1}; right[] = {{0.6, 0.3}, 1}; down[] = {{0.5, 0.4}, 1}; }; };)");
    group.Draw(Context(canvas, vehicle));
    const auto drawn = Of(canvas.Calls(), UIViewportCall::Text);
    ASSERT_EQ(drawn.size(), 1u);
    const UIViewportCall &text = *drawn[0];
    EXPECT_EQ(std::string(text.text.Data()), c.text);
    // R is right - pos = (0.1, 0), so "left" starts at 0.5 - 2 * 0.1 = 0.3 and "center" at 0.4.
    EXPECT_NEAR(text.from.x, 0.5f + c.shift * 0.1f, 1e-6f);
    EXPECT_NEAR(text.from.y, 0.3f * 1.3333334f, 1e-6f);
    // For texts the recorded call holds the vectors R and D here and not end points. Neither they
    // nor the width of 1 show the element's scale of 5.
    EXPECT_NEAR(text.to.x, 0.1f, 1e-6f);  // R
    EXPECT_NEAR(text.to.y, 0.0f, 1e-6f);
    EXPECT_NEAR(text.down.x, 0.0f, 1e-6f);  // D, scaled
    EXPECT_NEAR(text.down.y, 0.1f * 1.3333334f, 1e-6f);
    EXPECT_FLOAT_EQ(text.width, 1.0f);
    EXPECT_EQ(text.font, engine.font.GetRef());
    EXPECT_EQ(text.c0.Value(), 0x80112233u);
    EXPECT_EQ(text.flags, 2048u);
  }

  // A font that is not ready: no text, lines still draw.
  engine.ready = false;
  Viewport3D canvas(0, VZero, Vector3P(0.8f, 0, 0), Vector3P(0, -0.8f, 0), nullptr, 1, 0);
  HUDElementGroup group = Group(R"(class G {
    class T { type = "text"; align = "left"; source = "speed"; scale = 1; sourceScale = 1; pos[] = {}; right[] = {}; down[] = {}; };
    class L { type = "line"; points[] = {{{0, 0}, 1}, {{1, 1}, 1}}; };
  };)");
  group.Draw(Context(canvas, vehicle));
  EXPECT_TRUE(Of(canvas.Calls(), UIViewportCall::Text).empty());
  EXPECT_EQ(Of(canvas.Calls(), UIViewportCall::Line).size(), 1u);
}

} // namespace
