// The world markers of a group of 12 (the leader another unit, four units
// addressed, two unconscious, a command under way) with every marker on,
// drawn each frame on the engine double, beside the same number of plain
// projections and DrawMarker calls with empty texts. Aim: the markers within
// 1.5 times the plain calls; they are drawn every frame.
#include <benchmark/benchmark.h>

#include <cstring>
#include <string>
#include <vector>

#include "El/QStream/qstream.hpp"
#include "El/Stringtable/stringtable.hpp"
#include "Es/Strings/numberFormat.hpp"
#include "bench/benchWorldScope.hpp"
#include "lib/AI/aiCommand.hpp"
#include "lib/AI/aiSubgroup.hpp"
#include "lib/AI/aiUnit.hpp"
#include "lib/Entities/entityAIType.hpp"
#include "lib/Scene/camera.hpp"
#include "lib/Ui/gameConfig.hpp"
#include "lib/Ui/inGameUI.hpp"

namespace {

class MarkersBenchType : public EntityAITypePlain {
public:
  MarkersBenchType() : EntityAITypePlain(ParamEntryPtr()) {}
};

// The engine double counting the pictures and texts it is handed.
class MarkersCountingEngine : public EngineDummy {
public:
  void Draw2DPixelExt(const Draw2DParsExt &, const Rect2D &, const Rect2D &) override { ++pictures; }
  void DrawText(float, float, const TextDrawAttr &, const char *text) override {
    ++texts;
    // The distance lines end in the table's unit, " m".
    const size_t n = text ? std::strlen(text) : 0;
    if (n >= 2 && std::strcmp(text + n - 2, " m") == 0) ++distances;
  }
  int pictures = 0, texts = 0, distances = 0;
};

struct MarkersBenchScope {
  MarkersBenchScope()
      : globals("class CfgInGameUI { class Cursor { activeWidth = 0.05; activeHeight = 0.05; activeMinimum = 0.6;"
                " missionFade = 0.3; size = 0.02; dimmCmdStartTime = 2; dimmCmdEndTime = 4; dimmMeStartTime = 2;"
                " dimmMeEndTime = 4; blinkingPeriod = 1; }; };") {
    const char strings[] = "LANGUAGE,English\nSTR_UI_POSITION_DISTANCE,%.0f m\nSTR_MOVE,Move\nSTR_JOIN,Join\n";
    QIStrStream table(strings, uint32_t(sizeof strings - 1));
    LoadIntoStringtable("Global", table, 0.0f, true, false);
    DifficultySettings difficulty;
    difficulty.options[DTHUDGroupInfo] = true;
    Glob().config.diffSettings.Add(difficulty);
    previousDifficulty = Glob().config.difficulty;
    Glob().config.difficulty = Glob().config.diffSettings.Size() - 1;
    type = new MarkersBenchType();
    group = new AIGroup(true);
    for (int i = 0; i < 12; ++i) {
      persons.push_back(new Person(nullptr, type, CreateObjectId{}));
      persons.back()->Move(Vector3P(float(i % 4) * 20 - 30, 0, 20 + float(i) * 15));
      units.push_back(new AIUnit(nullptr));
      units[size_t(i)]->SetPerson(persons[size_t(i)]);
      persons[size_t(i)]->SetBrain(units[size_t(i)]);
      group->AddUnit(units[size_t(i)]);
    }
    persons[0]->Move(Vector3P(0, 0, 0));
    group->SetLeader(units[1]);
    for (int i = 2; i < 6; ++i) ui.SelectUnit(units[size_t(i)]);
    units[7]->SetLifeState(LifeUnconscious);
    units[9]->SetLifeState(LifeUnconscious);
    Command command;
    command._message = Command::Move;
    command._id = 1;
    command._destination = Vector3P(40, 0, 200);
    group->GetMainSubgroup()->ReceiveCommand(command);
    World &world = globals.GetWorld();
    world.SetPlayerOn(persons[0]);
    world.SetCameraOnObject(persons[0]);
    ui.SetPlayerUnit(units[0]);
    camera.SetPerspective(0.1f, 2000, 1, 0.75f, 2000, 2000, 0);
    camera.UpdateFrustum(GEngine);
    (void)ui.Settings();
  }
  ~MarkersBenchScope() {
    World &world = globals.GetWorld();
    world.SetCameraOnObject(nullptr);
    world.SetPlayerOn(nullptr);
    group->GetMainSubgroup()->ClearCommands();
    for (size_t i = 0; i < units.size(); ++i) {
      group->RemoveUnit(units[i]);
      units[i]->SetPerson(nullptr);
      persons[i]->SetBrain(nullptr);
    }
    Glob().config.diffSettings.Delete(Glob().config.diffSettings.Size() - 1);
    Glob().config.difficulty = previousDifficulty;
    ClearStringtables();
  }
  // The pictures and texts one frame of markers hands the engine.
  struct FrameCounts {
    int pictures, texts, distances;
  };
  FrameCounts Count() {
    MarkersCountingEngine counting;
    Engine *previous = GEngine;
    GEngine = &counting;
    ui.DrawWorldMarkers(&camera, true, false);
    GEngine = previous;
    return {counting.pictures, counting.texts, counting.distances};
  }
  int CountPictures() { return Count().pictures; }
  BenchGlobalsScope globals;
  InGameUI ui;
  Camera camera;
  Ref<MarkersBenchType> type;
  Ref<AIGroup> group;
  std::vector<Ref<Person>> persons;
  std::vector<Ref<AIUnit>> units;
  int previousDifficulty = 0;
};

void BM_WorldMarkers(benchmark::State &state) {
  MarkersBenchScope scope;
  for (auto _ : state) scope.ui.DrawWorldMarkers(&scope.camera, true, false);
  state.counters["pictures"] = double(scope.CountPictures());
  state.counters["frames"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_WorldMarkers);

void BM_PlainMarkers(benchmark::State &state) {
  MarkersBenchScope scope;
  const int pictures = scope.CountPictures();
  for (auto _ : state) {
    for (int i = 0; i < pictures; ++i) {
      MarkerInfo info;
      info.camera = &scope.camera;
      info.position = scope.persons[size_t(i % 12)]->GetPosition();
      info.width = 0.04f, info.height = 0.03f;
      benchmark::DoNotOptimize(InGameUI::GetMarkerScreenPosition(scope.camera, info.position, -1));
      scope.ui.DrawMarker(info);
    }
  }
  state.counters["pictures"] = double(pictures);
  state.counters["frames"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_PlainMarkers);

// The markers' required work with their texts: the same projections and
// DrawMarker calls as above, with as many unit number lines and distance
// lines (formatted from the string table's format, looked up once a frame,
// with each unit's distance) as the frame draws. What it strips: the group,
// command and selection walks, the fades and colours.
void BM_PlainMarkersWithDistances(benchmark::State &state) {
  MarkersBenchScope scope;
  const MarkersBenchScope::FrameCounts counts = scope.Count();
  const Vector3P player = scope.persons[0]->GetPosition();
  for (auto _ : state) {
    const RString format = LocalizeStringByName("STR_UI_POSITION_DISTANCE");
    for (int i = 0; i < counts.pictures; ++i) {
      MarkerInfo info;
      info.camera = &scope.camera;
      info.position = scope.persons[size_t(i % 12)]->GetPosition();
      info.width = 0.04f, info.height = 0.03f;
      info.textColor = PackedColor(0xFFFFFFFFu);
      if (i < counts.texts - counts.distances) info.texts.Add(RString(std::to_string(i + 1).c_str()), -0.7f);
      if (i < counts.distances)
        info.texts.Add(FormatSingleNumber(format.Data(), double((info.position - player).Size())), 1.0f);
      benchmark::DoNotOptimize(InGameUI::GetMarkerScreenPosition(scope.camera, info.position, -1));
      scope.ui.DrawMarker(info);
    }
  }
  state.counters["pictures"] = double(counts.pictures);
  state.counters["distances"] = double(counts.distances);
  state.counters["texts"] = double(counts.texts);
  state.counters["frames"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_PlainMarkersWithDistances);

} // namespace
