// Markers and cursor marks of the head-up display with directions, sizes,
// spreads, sections, projection factors and view extents from the input
// (zero, denormal, NaN, infinite and huge values among them); every
// rectangle, line and text position handed to the engine must be finite.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>

#include "fuzz/fuzzEngineConfig.hpp"
#include "lib/Entities/weaponType.hpp"
#include "lib/Scene/camera.hpp"
#include "lib/Ui/inGameUI.hpp"

namespace {
// These layout values are finite constants, so a coordinate that is not finite stems from the
// input or from arithmetic on it.
constexpr char HudMarkersFuzzConfig[] = R"(
class CfgInGameUI {
  class Cursor {
    activeWidth = 0.05; activeHeight = 0.05; activeMinimum = 0.6; missionFade = 0.3; size = 0.02;
    color[] = {1, 1, 1, 1}; colorLocked[] = {1, 0, 0, 1}; width = 0.03; height = 0.03;
  };
  class TacticalDisplay { left = 0.1; top = 0.05; width = 0.8; height = 0.1; class Cursor { width = 0.02; height = 0.02; }; };
};
)";

// The engine double that traps on a coordinate that is not finite.
class FiniteCheckEngine : public EngineDummy {
public:
  // Fails on NaN and on both infinities. Huge finite values such as 1e30 and denormals pass, since
  // only finiteness is demanded, not a place on the screen.
  static void Check(float v) {
    if (!std::isfinite(v)) __builtin_trap();
  }
  // Only the first rectangle is checked. The second one is left unnamed and its values are not
  // looked at.
  void Draw2DPixelExt(const Draw2DParsExt &, const Rect2D &rect, const Rect2D &) override {
    Check(rect.x), Check(rect.y), Check(rect.w), Check(rect.h);
  }
  void DrawLinePixels(const Line2D &line, PackedColor, PackedColor, const Rect2D &) override {
    Check(line.x0), Check(line.y0), Check(line.x1), Check(line.y1);
  }
  void DrawText(float x, float y, const TextDrawAttr &, const char *) override { Check(x), Check(y); }
};

// Six of the nine cases are fixed or extreme values, and the last two, 7 and 8, read a second byte
// for an ordinary number from -6.4 to 6.35. A second byte of 148 gives 1.
float HudFuzzFloat(FuzzBytes &in) {
  switch (in.Byte() % 9) {
  case 0: return 0.0f;
  // Below the smallest normal float, so it is not zero, yet dividing 1 by it overflows to
  // infinity.
  case 1: return 1e-40f;
  case 2: return std::numeric_limits<float>::quiet_NaN();
  // Finite itself, but its square exceeds the float range and becomes infinity.
  case 3: return 1e30f;
  case 4: return -1e30f;
  case 5: return std::numeric_limits<float>::infinity();
  case 6: return in.AnyFloat();
  default: return float(int(in.Byte()) - 128) * 0.05f;
  }
}

Vector3P HudFuzzVector(FuzzBytes &in) {
  // Reading x and y in declarations of their own fixes the order in which the input is used. As
  // arguments of one call, the order would be up to the compiler.
  const float x = HudFuzzFloat(in), y = HudFuzzFloat(in);
  return Vector3P(x, y, HudFuzzFloat(in));
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  return FuzzWithEngineConfig(HudMarkersFuzzConfig, 0, data, size, [&](FuzzBytes &in) {
    // One engine serves all runs of the process, so its view settings persist between them. The
    // two extents are therefore set anew in each run.
    static FiniteCheckEngine *engine = new FiniteCheckEngine();
    Engine *previous = GEngine;
    GEngine = engine;
    EngineViewSettings view = engine->GetViewSettings();
    view.fovLeft = HudFuzzFloat(in), view.fovTop = HudFuzzFloat(in);
    engine->SetViewSettings(view);
    Camera camera;
    camera.SetPerspective(0.1f, 1000, HudFuzzFloat(in), HudFuzzFloat(in), 1000, 1000, 0);
    // The frustum is computed after both the view extents and the perspective are set, as it
    // depends on them.
    camera.UpdateFrustum(engine);
    InGameUI ui;
    // Sections pile up over the whole run: a mark drawn before any was added has an empty list,
    // and later marks use all those added so far.
    AutoArray<WeaponCursorSection> sections;
    while (in.More()) {
      switch (in.Byte() % 4) {
      case 0: {
        MarkerInfo info;
        info.camera = &camera;
        info.position = HudFuzzVector(in);
        info.sizeValue = HudFuzzFloat(in);
        info.width = HudFuzzFloat(in), info.height = HudFuzzFloat(in);
        info.offsetX = HudFuzzFloat(in), info.offsetY = HudFuzzFloat(in);
        const uint8_t flags = in.Byte();
        // The low four bits are independent switches, so 5 makes a tactical marker with offScreen
        // set and neither shadow nor fadeCentre.
        info.tactical = flags & 1, info.shadow = flags & 2, info.offScreen = flags & 4, info.fadeCentre = flags & 8;
        info.texts.Add(RString("a"), HudFuzzFloat(in));
        info.texts.Add(RString("bc"), HudFuzzFloat(in));
        ui.DrawMarker(info);
        // The same position, sizes and offsets go through the second drawing path too, which takes
        // neither the texts nor the tactical flag.
        ui.DrawMarkerSimple(&camera, nullptr, info.position, info.sizeValue, nullptr, info.offsetX, info.offsetY,
                            info.width, info.height, PackedColor(0xFFFFFFFF), info.shadow, info.offScreen,
                            info.fadeCentre);
        break;
      }
      case 1:
        sections.Add(WeaponCursorSection{HudFuzzFloat(in), HudFuzzFloat(in), HudFuzzFloat(in), HudFuzzFloat(in),
                                         HudFuzzFloat(in), HudFuzzFloat(in)});
        break;
      // Takes the values 2 and 3, so about half the steps draw a cursor mark.
      default: {
        InGameUI::CursorMark mark;
        mark.direction = HudFuzzVector(in);
        mark.size = HudFuzzFloat(in);
        mark.spread = HudFuzzFloat(in);
        // The mark only points at the list, which is declared outside the loop and outlives it.
        mark.sections = &sections;
        mark.secondScale = HudFuzzFloat(in);
        mark.second = PreloadedTextures::Get(18);
        ui.DrawCursorMark(&camera, nullptr, mark, (in.Byte() & 1) != 0);
        break;
      }
      }
    }
    // Puts the former engine back, so code that runs after this input no longer draws through the
    // checking one.
    GEngine = previous;
  });
}
