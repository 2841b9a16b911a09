// A map control (type 100) built from the input's class "RscMap", with the
// input's "CfgInGameUI" >> "IslandMap" and the first world of "CfgWorlds"
// (its centre and its "Grid"), over a world of 256 x 256 squares of 50 m.
// The last bytes of the input drive 50 wheel, key, drag and frame events
// and the shapes drawn on the map; then the grid references of positions
// inside, far outside and not numbers at all are written.
#include <cstddef>
#include <cstdint>
#include <limits>

#include "El/ParamFile/paramFile.hpp"
#include "fuzz/fuzzEngineConfig.hpp"
#include "lib/Landscape/landscape.hpp"
#include "lib/Landscape/mapGrid.hpp"
#include "lib/Ui/controlFactory.hpp"
#include "lib/Ui/input.hpp"
#include "lib/Ui/staticMap.hpp"
#include "lib/World/world.hpp"

namespace {

// One byte picks the event by its remainder, so 27 adds an animation phase. The arguments come
// from the same reader, and events take different numbers of bytes, so changing one event shifts
// all that follow.
void FuzzMapEvent(CStaticMap &map, FuzzBytes &in) {
  switch (in.Byte() % 10) {
  case 0: map.OnMouseZChanged(in.SmallOrAnyFloat(0.25f)); break;
  case 1: map.OnKeyDown(in.Byte()); break;
  case 2: map.OnKeyUp(in.Byte()); break;
  case 3: {
    // The two reads are separate declarators because the order in which function arguments are
    // evaluated is unspecified; this way x always takes the earlier bytes.
    const float x = in.SmallOrAnyFloat(0.01f), y = in.SmallOrAnyFloat(0.01f);
    map.OnRButtonDown(x, y);
    break;
  }
  case 4: {
    const float x = in.SmallOrAnyFloat(0.01f), y = in.SmallOrAnyFloat(0.01f);
    map.OnMouseMove(x, y);
    break;
  }
  case 5: map.OnRButtonUp(0, 0); break;
  case 6:
    // Time moves on by 0 to 2550 before a frame, and no event turns it back.
    Glob().uiTime += int32_t(in.Byte()) * 10;
    map.Draw(nullptr, 1);
    break;
  case 7: {
    const float seconds = in.EdgeFloat(), zoom = in.SmallOrAnyFloat(0.01f);
    // An even byte leaves the phase uncommitted, so several can gather before one commit.
    map.AddAnimationPhase(seconds, zoom, FuzzEdgeVector(in));
    if (in.Byte() & 1) map.AnimCommit();
    break;
  }
  case 8: {
    const Vector3P at = FuzzEdgeVector(in);
    const float a = in.EdgeFloat(), b = in.EdgeFloat(), angle = in.EdgeFloat();
    map.DrawEllipse(at, a, b, angle, PackedColor(0xFFFFFFFFu), in.Byte() & 1);
    map.FillEllipse(at, a, b, angle, PackedColor(0xFFFFFFFFu), nullptr);
    map.FillRectangle(at, a, b, angle, PackedColor(0xFFFFFFFFu), nullptr);
    map.DrawIconAt(nullptr, PackedColor(0xFFFFFFFFu), at, a, b, angle, RString("label"), true, nullptr, -1);
    break;
  }
  default: {
    // The cursor is global state, which is why the target saves it and puts it back.
    GInput().cursorX = in.SmallOrAnyFloat(0.01f), GInput().cursorY = in.SmallOrAnyFloat(0.01f);
    map.SetScale(in.SmallOrAnyFloat(0.01f));
    map.CenterOn(FuzzEdgeVector(in), in.Byte() & 1);
    break;
  }
  }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  return FuzzWithConfigInput(data, size, [&] {
    static World *world = new World();
    // World and landscape are built on the first input that gets here and kept for later ones. The
    // side is 256 x 50 = 12800 m.
    static Landscape *land = [] {
      auto *made = new Landscape(GEngine, nullptr, true);
      (void)made->SetDimensions(256, 256, 256, 256, 50.0f);
      return made;
    }();
    // This return comes before any global is replaced, so there is nothing to restore.
    ParamEntryPtr cls = Pars().FindEntry("RscMap");
    if (!cls || !cls->IsClass()) return;
    World *previousWorld = GWorld;
    Landscape *previousLandscape = GLandscape;
    const int32_t previousTime = Glob().uiTime;
    const float previousX = GInput().cursorX, previousY = GInput().cursorY;
    GWorld = world;
    GLandscape = land;
    // The world outlives the input, so without this an input that has no world class would run
    // under the name set by an earlier one.
    world->SetCurrentWorldName(RString());
    if (ParamEntryPtr worldClass = FirstFuzzConfigClass("CfgWorlds")) {
      world->SetCurrentWorldName(worldClass->GetName());
      world->LoadMapInfo(*worldClass);
    }
    {
      // The inner scope releases the control while the world and landscape it was used with are
      // still the current ones.
      Ref<Control> control = GetControlCreator(CTMap)(nullptr, 51, *cls);
      if (auto *map = dynamic_cast<CStaticMap *>(control.GetRef())) {
        FuzzBytes in = FuzzLastBytes(data, size, 400);
        for (int i = 0; i < 50; ++i) FuzzMapEvent(*map, in);
        map->UseVisibleObjects();
      }
    }
    constexpr float NaN = std::numeric_limits<float>::quiet_NaN();
    // 12800 lies exactly on the far edge, -1 just outside the near one, and 1e30 is beyond any
    // 32-bit integer. Paired with each other, the eight values give 64 positions.
    const float coordinates[] = {0, 455, 4550, 12800, -1, 1e30f, -1e30f, NaN};
    size_t total = 0;
    for (float x : coordinates)
      for (float z : coordinates) total += size_t(PositionToGrid(Vector3P(x, 0, z)).GetLength());
    (void)total;
    GInput().cursorX = previousX, GInput().cursorY = previousY;
    Glob().uiTime = previousTime;
    GWorld = previousWorld;
    GLandscape = previousLandscape;
  });
}
