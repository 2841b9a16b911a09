// One frame of the main map's own layers over a world of side 6400 m: 500
// markers (icons, rectangles and ellipses), 50 groups of 10 waypoints drawn
// as group icons, and a report in each of the 100 x 100 cells, at the zoom
// at which the report cells are readable; beside it, the base map's layers
// of the same frame. Aim: the main map's layers take no longer than the base
// layers; both are drawn every frame while the map is open.
#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "El/ParamFile/paramFile.hpp"
#include "lib/AI/aiBrain.hpp"
#include "lib/AI/aiSubgroup.hpp"
#include "lib/AI/aiUnit.hpp"
#include "lib/Entities/entityAIType.hpp"
#include "lib/Landscape/landscape.hpp"
#include "lib/Mission/missionMarkers.hpp"
#include "lib/Ui/inGameUI.hpp"
#include "lib/Ui/staticMapMain.hpp"
#include "lib/World/world.hpp"
#include "tests/lib/Engine/recordingEngine.hpp"

namespace {

constexpr const char *MainMapBenchClass = R"(
class CfgFonts {};
class RscMainMapBench { type = 101; sizeExInfo = 0.05; sizeExLabel = 0.03; sizeExNames = 0.03; };
)";

struct MainMapDrawBenchScope {
  MainMapDrawBenchScope() : previousEngine(GEngine), previousLand(GLandscape), previousWorld(GWorld) {
    engine.width = 800, engine.height = 600;
    engine.countOnly = true;
    GEngine = &engine;
    land = std::make_unique<Landscape>(GEngine, nullptr, true);
    (void)land->SetDimensions(64, 64, 64, 64, 100);
    GLandscape = land.get();
    for (int z = 0; z <= 64; ++z)
      for (int x = 0; x <= 64; ++x) land->SetHeight(x, z, 40 * std::sin(float(x) * 0.3f) * std::cos(float(z) * 0.2f));
    GWorld = &world;
    Pars().Clear();
    (void)Pars().ParseText(MainMapBenchClass, std::char_traits<char>::length(MainMapBenchClass), "config.cpp");
    ui = new InGameUI;
    ui->groupIconsOnMap = true;
    world.SetInGameUI(ui);
    type = new EntityAITypePlain(ParamEntryPtr());
    center = new AICenter(TWest);
    world.SetCenter(TWest, center);
    for (int g = 0; g < 50; ++g) {
      Ref<AIGroup> group = new AIGroup;
      (void)center->AddGroup(group, g + 1);
      group->SetMainSubgroup(new AISubgroup);
      Ref<Person> person = new Person(nullptr, type, CreateObjectId{});
      person->Move(Vector3P(float(g) * 120 + 100, 0, 3200));
      Ref<AIUnit> unit = new AIUnit(person);
      person->SetUnit(unit);
      group->AddUnit(unit);
      group->GetMainSubgroup()->AddUnit(unit);
      group->SetLeader(unit);
      group->GetGroupMarkers()._waypoints = true;
      group->GetGroupMarkers().AddIcon(nullptr, "icon", 1, 16, 0, 0);
      for (int w = 0; w < 10; ++w) {
        AIWaypoint waypoint;
        waypoint.position = Vector3P(float(g) * 120 + 100, 0, 3000 + float(w) * 40);
        group->Waypoints().Add(waypoint);
      }
      persons.push_back(person);
      unitRefs.push_back(unit);
      groups.push_back(group);
    }
    for (int i = 0; i < 500; ++i) {
      MissionMarker marker;
      marker.name = ("m" + std::to_string(i)).c_str();
      marker.position = Vector3P(float(i % 25) * 250 + 50, 0, float(i / 25) * 300 + 50);
      marker.markerType = i % 3;
      marker.a = marker.b = 40;
      MissionMarkers().Add(marker);
    }
    map = new CStaticMapMain(nullptr, 51, *(Pars() >> "RscMainMapBench"));
    MainMapInfo &info = map->GetMapInfo();
    for (int z = 0; z < 100; ++z)
      for (int x = 0; x < 100; ++x) {
        MapEnemyInfo report;
        report.type = type.GetRef();
        report.time = 12.5f;
        report.x = x, report.z = z;
        info.enemyInfo.Add(report);
      }
    map->SetPos(0, 0, 1, 1);
    // Readable cells: 0.02 is the finest scale (cells 0.5 wide).
    map->SetScale(0.02f);
    map->CenterOn(Vector3P(3200, 0, 3200), false);
    map->UpdateMetrics();
  }
  ~MainMapDrawBenchScope() {
    map = nullptr;
    MissionMarkers().Clear();
    for (Person *person : persons) person->SetBrain(nullptr);
    groups.clear();
    unitRefs.clear();
    world.SetCenter(TWest, nullptr);
    center = nullptr;
    world.SetInGameUI(nullptr);
    ui = nullptr;
    persons.clear();
    type = nullptr;
    Pars().Clear();
    GWorld = previousWorld;
    GLandscape = previousLand;
    land.reset();
    GEngine = previousEngine;
  }
  enginetest::RecordingEngine engine;
  Engine *previousEngine;
  Landscape *previousLand;
  World *previousWorld;
  std::unique_ptr<Landscape> land;
  World world;
  Ref<InGameUI> ui;
  Ref<EntityAITypePlain> type;
  Ref<AICenter> center;
  std::vector<Ref<AIGroup>> groups;
  std::vector<Ref<AIUnit>> unitRefs;
  std::vector<Ref<Person>> persons;
  Ref<CStaticMapMain> map;
};

void BM_MainMapOwnLayers(benchmark::State &state) {
  MainMapDrawBenchScope scope;
  for (auto _ : state) {
    scope.engine.rects.clear(), scope.engine.lines.clear();
    scope.engine.ClearRecord();
    scope.map->DrawExt(1);
    benchmark::ClobberMemory();
  }
  state.counters["fps"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_MainMapOwnLayers)->Unit(benchmark::kMillisecond);
// (The engine double keeps each picture and line it is handed; every loop
// here empties those records per frame so that they do not grow.)

void BM_MainMapBaseLayers(benchmark::State &state) {
  MainMapDrawBenchScope scope;
  for (auto _ : state) {
    scope.engine.rects.clear(), scope.engine.lines.clear();
    scope.engine.ClearRecord();
    scope.map->DrawLayers(1);
    benchmark::ClobberMemory();
  }
  state.counters["fps"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_MainMapBaseLayers)->Unit(benchmark::kMillisecond);

// The engine calls one frame of the main map's own layers hands the engine
// double (the report texts and icons, the waypoint lines, the filled
// shapes), recorded once.
struct MainMapRecordedFrame {
  explicit MainMapRecordedFrame(MainMapDrawBenchScope &scope) {
    enginetest::RecordingEngine &engine = scope.engine;
    engine.countOnly = false;
    engine.rects.clear(), engine.lines.clear(), engine.clippedTexts.clear();
    engine.ClearRecord();
    scope.map->DrawExt(1);
    rects = engine.rects, lines = engine.lines, texts = engine.clippedTexts;
    for (const auto &call : engine.CallsOf("DrawPoly")) polys.push_back(int(call.args[0]));
    engine.countOnly = true;
    engine.rects.clear(), engine.lines.clear();
  }
  // The same calls again, at the engine double's level.
  void Issue(enginetest::RecordingEngine &engine) {
    for (const auto &r : rects) engine.Draw2DPixelExt(r.pars, r.rect, r.clip);
    for (const auto &l : lines) engine.DrawLinePixels(l.line, l.c0, l.c1, l.clip);
    for (const auto &t : texts) {
      TextDrawAttr attr;
      attr.color = t.color;
      engine.DrawTextClipped(t.x, t.y, t.clip, attr, t.text.c_str());
    }
    for (const int n : polys) {
      if (size_t(n) > vertices.size()) vertices.resize(size_t(n));
      engine.DrawPoly(MipInfo(), vertices.data(), n, Rect2D(0, 0, 800, 600), 0);
    }
  }
  void Count(benchmark::State &state) const {
    state.counters["pictures"] = double(rects.size());
    state.counters["lines"] = double(lines.size());
    state.counters["texts"] = double(texts.size());
    state.counters["polys"] = double(polys.size());
  }
  std::vector<enginetest::RecordingEngine::Rect2DCall> rects;
  std::vector<enginetest::RecordingEngine::LineCall> lines;
  std::vector<enginetest::RecordingEngine::ClippedTextCall> texts;
  std::vector<int> polys;
  std::vector<Vertex2DPixel> vertices = std::vector<Vertex2DPixel>(64);
};

// The recorded calls issued in a plain loop: positions, clips, colours and
// texts precomputed, with no marker, group, waypoint or report walks, no
// view conversions and no text formatting. At this zoom the map itself
// skips the icons outside the control, so few pictures reach the engine.
void BM_MainMapOwnLayersCallsFloor(benchmark::State &state) {
  MainMapDrawBenchScope scope;
  MainMapRecordedFrame frame(scope);
  for (auto _ : state) {
    scope.engine.rects.clear(), scope.engine.lines.clear();
    scope.engine.ClearRecord();
    frame.Issue(scope.engine);
    benchmark::ClobberMemory();
  }
  frame.Count(state);
  state.counters["fps"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_MainMapOwnLayersCallsFloor)->Unit(benchmark::kMillisecond);

// The same with one engine picture call for each of the 500 markers and
// the 500 waypoints at its precomputed pixel rectangle (the engine clips
// those outside the control), as if the map handed every icon on.
void BM_MainMapOwnLayersIconsFloor(benchmark::State &state) {
  MainMapDrawBenchScope scope;
  MainMapRecordedFrame frame(scope);
  std::vector<Rect2D> icons;
  const auto iconAt = [&](const Vector3P &position) {
    const Point2DFloat at = scope.map->WorldToScreen(position);
    icons.push_back(Rect2D(at.x * 800 - 8, at.y * 600 - 8, 16, 16));
  };
  for (int i = 0; i < MissionMarkers().Size(); ++i) iconAt(MissionMarkers()[i].position);
  for (const Ref<AIGroup> &group : scope.groups)
    for (int w = 0; w < group->Waypoints().Size(); ++w) iconAt(group->Waypoints()[w].position);
  const Rect2D clip(0, 0, 800, 600);
  for (auto _ : state) {
    scope.engine.rects.clear(), scope.engine.lines.clear();
    scope.engine.ClearRecord();
    for (const Rect2D &rect : icons) {
      Draw2DPars pars;
      pars.SetColor(PackedColor(0xFFFFFFFFu));
      scope.engine.Draw2D(pars, rect, clip);
    }
    frame.Issue(scope.engine);
    benchmark::ClobberMemory();
  }
  frame.Count(state);
  state.counters["icons"] = double(icons.size());
  state.counters["fps"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_MainMapOwnLayersIconsFloor)->Unit(benchmark::kMillisecond);

} // namespace
