// The crewed vehicle's sound step: Transport::Sound of a vehicle with two
// sound set groups of six entries each and one event group of four, every
// entry audible and its wave already open, nanoseconds per step; beside it
// the same compiled expressions (frequency and volume of each set entry,
// the trigger of each event) evaluated over the 23 controllers alone, and
// a stripped loop of the work the step must do per entry besides them (the
// audibility estimate and the wave and submix voice calls through their
// interfaces): the floor under the step.
#include <benchmark/benchmark.h>

#include <vector>

#include "El/ParamFile/paramFile.hpp"
#include "El/SimpleExpression/simpleExpression.hpp"
#include "Es/Framework/appFrame.hpp"
#include "lib/Engine/engDummy.hpp"
#include "lib/Engine/paramFileExt.hpp"
#include "lib/Entities/vehicleTypes.hpp"
#include "lib/Vehicles/submixGroups.hpp"
#include "lib/Vehicles/transport.hpp"
#include "lib/Vehicles/transportType.hpp"
#include "lib/World/soundScene.hpp"
#include "lib/World/world.hpp"
#include "tests/lib/Engine/quietFrame.hpp"

namespace {

// A wave that keeps what it is told.
class QuietWave : public AbstractWave {
public:
  void Repeat(int) override {}
  void Play() override {}
  void Stop() override {}
  void LastLoop() override {}
  // The state queries answer constants, so a wave counts as playing and never as muted,
  // terminated, stopped or finished, whatever Play, Stop or LastLoop were told.
  bool IsMuted() const override { return false; }
  void Skip(float) override {}
  void Advance(float) override {}
  bool IsTerminated() const override { return false; }
  bool IsStopped() const override { return false; }
  bool IsFinished() const override { return false; }
  float GetVolume() const override { return _volume; }
  void SetVolume(float volume, float frequency, bool) override {
    _volume = volume;
    _frequency = frequency;
  }
  // Keeps one factor, the product of both values: 0.5 and 0.5 leave 0.25. The third argument is
  // ignored.
  void SetObstruction(float first, float second, float) override { _obstruction = first * second; }
  void SetAccommodation(float) override {}
  void EnableAccommodation(bool) override {}
  bool IsAccommodationEnabled() const override { return false; }
  void SetKind(int) override {}
  int GetKind() const override { return 0; }
  void SetPosition(const Vector3P &position, const Vector3P &, bool) override { _position = position; }
  Vector3P GetPosition() const override { return _position; }
  // Fixed, so the loudness sums in the floor benchmark don't depend on the volume set before.
  float GetLoudness() const override { return 0.5f; }
  void SetMode(int, float) override {}
  bool IsPlaying() const override { return true; }
  float GetLoudnessScale() const override { return 1; }
  // Adds up over the wave's whole life; nothing here sets it back.
  void StepRate(float deltaT) override { _rate += deltaT; }

private:
  float _volume = 1, _frequency = 1, _obstruction = 1, _rate = 0;
  Vector3P _position = VZero;
};

// A submix voice that mixes nothing: it counts its waves and keeps the last position and volume,
// so a call costs little more than the virtual dispatch.
class QuietVoice : public SubmixVoice {
public:
  // Only the count changes. The pointer isn't kept, so the voice neither owns a wave nor prolongs
  // its life.
  void AddWave(AbstractWave *) override { ++_waves; }
  void RemoveWave(AbstractWave *) override { --_waves; }
  void Reset() override { _volume = 0; }
  // Replaces the stored volume instead of adding to it; a loudness of 0.5 at volume 0.5 stores
  // 0.25.
  void Set(bool, const Vector3P &position, const Vector3P &, float loudness, float volume) override {
    _position = position;
    _volume = loudness * volume;
  }
  // Scales the stored volume in place, so repeated calls multiply up until the next Set or Reset:
  // two calls with cone[0] at 0.5 leave a quarter. The other cone values are not read.
  void UpdateCone(const float cone[4], const Vector3P &, const Vector3P &) override { _volume *= cone[0]; }

private:
  int _waves = 0;
  float _volume = 0;
  Vector3P _position = VZero;
};

// The sound system behind the benchmarks: it opens no device or file and hands out the quiet waves
// and voices above.
class QuietSystem : public SoundSystem {
public:
  float GetWaveDuration(const char *) override { return 1; }
  Ref<AbstractWave> CreateWaveFromStream(WaveStream *) override { return Ref<AbstractWave>(); }
  // Falls off with the squared distance from the origin, which is also where GetListenerPosition
  // puts the listener. Volume 1 at (0, 0, 10) gives 1 / (1 + 100), about 0.0099; volume 0 gives 0
  // at any distance. The added 1 keeps the divisor above zero at the origin itself.
  float EstimateLoudness(int, const Vector3P &position, float volume, float) override {
    return volume / (1.0f + position.SquareSize());
  }
  // Each call makes a new wave whatever the name, so two entries never share one through this
  // system.
  Ref<AbstractWave> CreateWave(const char *, bool, bool) override { return Ref<AbstractWave>(new QuietWave()); }
  void SetListener(const Vector3P &, const Vector3P &, const Vector3P &, const Vector3P &) override {}
  // Reports the origin even after SetListener, which drops its arguments.
  void GetListenerPosition(Vector3P &position) const override { position = VZero; }
  void Commit() override {}
  void FlushBank(QFBank *) override {}
  Ref<SubmixVoice> CreateSubmixVoice(float, float, float, float, float, float) override {
    return Ref<SubmixVoice>(new QuietVoice());
  }
};

// Twelve set entries and four events, hence the 16 waves and 28 expressions counted below. The L
// and Q entries differ in the second value of sound[], 1 against 0.1, and mostly repeat the same
// expressions. The expressions mix constants, products, bracketed sums and the "factor" operator,
// so the evaluator is timed on more than one form.
const char TransportSoundsBenchConfig[] = R"(
class CfgVehicles {
  class BenchVehicle {
    scope = 2; simulation = "tank"; hasDriver = 1; insideSoundCoef = 0.5;
    class Turrets {};
    class Sounds {
      class L0 { sound[] = {"l0", 1, 1}; frequency = "rpm * 0.5 + 1"; volume = "speed * 0.1 + 0.5"; };
      class L1 { sound[] = {"l1", 1, 1}; frequency = "(rpm + 1) * 0.5"; volume = "engineOn * 0.5 + 0.25"; };
      class L2 { sound[] = {"l2", 1, 1}; frequency = "1 + speed * 0.01"; volume = "(1 - camPos) * 0.5 + 0.5"; };
      class L3 { sound[] = {"l3", 1, 1}; frequency = "rpm factor [0, 1] + 1"; volume = "grass * 0.5 + 0.5"; };
      class L4 { sound[] = {"l4", 1, 1}; frequency = "1"; volume = "randomizer * 0.2 + 0.6"; };
      class L5 { sound[] = {"l5", 1, 1}; frequency = "thrust + 1"; volume = "roughness + 0.5"; };
      class Q0 { sound[] = {"q0", 0.1, 1}; frequency = "rpm * 0.5 + 1"; volume = "speed * 0.1 + 0.5"; };
      class Q1 { sound[] = {"q1", 0.1, 1}; frequency = "(rpm + 1) * 0.5"; volume = "engineOn * 0.5 + 0.25"; };
      class Q2 { sound[] = {"q2", 0.1, 1}; frequency = "1 + speed * 0.01"; volume = "(1 - camPos) * 0.5 + 0.5"; };
      class Q3 { sound[] = {"q3", 0.1, 1}; frequency = "rpm factor [0, 1] + 1"; volume = "rock * 0.5 + 0.5"; };
      class Q4 { sound[] = {"q4", 0.1, 1}; frequency = "1"; volume = "randomizer * 0.2 + 0.6"; };
      class Q5 { sound[] = {"q5", 0.1, 1}; frequency = "gear + 1"; volume = "dustness + 0.5"; };
    };
    class SoundEvents {
      class E0 { sound[] = {"e0", 1, 1}; expression = "speed + 2"; limit = 1; };
      class E1 { sound[] = {"e1", 1, 1}; expression = "engineOn * 2"; limit = 1; };
      class E2 { sound[] = {"e2", 1, 1}; expression = "rpm + 3"; limit = 1; };
      class E3 { sound[] = {"e3", 1, 1}; expression = "randomizer + 2"; limit = 1; };
    };
  };
};
)";

// Puts a quiet frame, engine, world, sound system and sound scene behind the globals for its
// lifetime, and builds one sounding vehicle on them. Each benchmark makes its own scope, so none
// inherits wave or controller state from another. The old globals are saved and put back, but the
// parsed configuration is cleared and not restored.
struct TransportSoundsBenchScope {
  TransportSoundsBenchScope() {
    previousFrame = GFrameFunctions;
    GFrameFunctions = &quiet;
    previousEngine = GEngine;
    GEngine = &engine;
    previousWorld = GWorld;
    GWorld = &world;
    previousSystem = GSoundSystem;
    GSoundSystem = &system;
    RegisterSimpleExpressions();
    // Emptied first so that the bench classes are the only ones in the configuration. The length
    // given to ParseText leaves out the literal's terminating zero.
    Pars().Clear();
    (void)Pars().ParseText(TransportSoundsBenchConfig, sizeof TransportSoundsBenchConfig - 1, "config.cpp");
    // Held by a plain pointer, so the destructor chooses when it dies: after the vehicle, and
    // while GSoundSystem still points to the quiet system.
    scene = new SoundScene();
    previousScene = GSoundScene;
    GSoundScene = scene;
    ParamEntryPtr cls = *(Pars() >> "CfgVehicles") >> "BenchVehicle";
    type = new TransportType(cls);
    type->Load(cls, "");
    vehicle = new Transport(type, nullptr, true);
    // A running engine and a speed of 5 keep the engine and speed controllers away from their
    // resting values.
    vehicle->SetEngineOff(false);
    vehicle->SetSpeed(Vector3P(0, 0, 5));
    vehicle->SetPosition(Vector3P(0, 0, 10));
    // The first steps make the holders and open every wave.
    vehicle->Sound(false, 0.02f);
    vehicle->Sound(false, 0.02f);
  }
  ~TransportSoundsBenchScope() {
    // The order matters: the sounds stop and the vehicle is released while the scene, the sound
    // system and the world are still in place, and the vehicle goes before the type it was built
    // from.
    vehicle->StopSounds();
    vehicle = nullptr;
    type = nullptr;
    // The global is moved off the scene before the delete, so it never points to a destroyed one.
    GSoundScene = previousScene;
    delete scene;
    Pars().Clear();
    GSoundSystem = previousSystem;
    GWorld = previousWorld;
    GEngine = previousEngine;
    GFrameFunctions = previousFrame;
  }
  // Every wave of the holders is open.
  int OpenWaves() const {
    // Each comparison adds 0 or 1, so an empty slot simply isn't counted. With everything open the
    // sum is 2 x 6 set waves and 4 event waves, 16.
    int open = 0;
    for (const auto &holder : vehicle->GetSoundsHolders())
      for (int i = 0; i < holder->SlotCount(); ++i) open += holder->GetWave(i) != nullptr;
    for (const auto &holder : vehicle->GetSoundEventsHolders())
      for (int i = 0; i < holder->SlotCount(); ++i) open += holder->GetWave(i) != nullptr;
    return open;
  }
  // The compiled expressions the step evaluates, in its order.
  std::vector<const ExpressionCode *> Expressions() const {
    // The pointers lead into the entries of the type, so they hold only while this scope keeps the
    // type alive. Two codes per set entry and one per event make 2 x 12 + 4 = 28.
    std::vector<const ExpressionCode *> codes;
    for (const SubmixGroup &group : type->GetSoundGroups())
      for (const Ref<SoundParsEx> &entry : group.sounds) {
        codes.push_back(&entry->frequency);
        codes.push_back(&entry->volume);
      }
    for (const SubmixEventGroup &group : type->GetSoundEventGroups())
      for (const Ref<SoundEventPars> &entry : group.sounds) codes.push_back(&entry->expression);
    return codes;
  }
  QuietFrame quiet;
  EngineDummy engine;
  World world;
  QuietSystem system;
  SoundScene *scene = nullptr;
  Ref<TransportType> type;
  Ref<Transport> vehicle;
  AppFrameFunctions *previousFrame;
  Engine *previousEngine;
  World *previousWorld;
  SoundSystem *previousSystem;
  SoundScene *previousScene = nullptr;
};

void BM_TransportSoundStep(benchmark::State &state) {
  TransportSoundsBenchScope scope;
  // With fewer open waves a step would do less work and its time couldn't be set against the
  // floor, so the run is reported as an error.
  if (scope.OpenWaves() != 16) {
    state.SkipWithError("not every wave is open");
    return;
  }
  Transport *vehicle = scope.vehicle;
  for (auto _ : state) {
    vehicle->Sound(false, 0.02f);
    benchmark::ClobberMemory();
  }
  // Checked again because a wave closed during the loop would have made the later steps cheaper.
  if (scope.OpenWaves() != 16) state.SkipWithError("a wave closed");
}

void BM_TheSameExpressionsAlone(benchmark::State &state) {
  TransportSoundsBenchScope scope;
  const std::vector<const ExpressionCode *> codes = scope.Expressions();
  float controllers[Transport::SoundControllerCount];
  // Read once outside the loop, so the time covers evaluation alone.
  scope.vehicle->GetSoundControllers(controllers);
  for (auto _ : state) {
    // Makes the compiler treat the array as changed in each round; otherwise it could compute the
    // sum once and reuse it.
    benchmark::DoNotOptimize(controllers);
    float sum = 0;
    for (const ExpressionCode *code : codes) {
      float value = 0;
      // A failed evaluation adds nothing, so value is used only on success.
      if (code->Evaluate(value, controllers, Transport::SoundControllerCount)) sum += value;
    }
    benchmark::DoNotOptimize(sum);
  }
  state.counters["expressions"] = double(codes.size());
}

// The floor: per step the controllers; per set entry its two expressions,
// the audibility estimate and the five wave calls; per event its trigger
// and two wave calls; per group the voice's reset and set.
void BM_StrippedStepFloor(benchmark::State &state) {
  TransportSoundsBenchScope scope;
  // Borrowed pointers into the type's entries and the holder's waves. The timed loop never calls
  // Sound, so the holders keep the waves that the scope opened.
  struct Slot {
    const ExpressionCode *frequency, *volume;
    AbstractWave *wave;
  };
  std::vector<Slot> sets;
  std::vector<std::pair<const ExpressionCode *, AbstractWave *>> events;
  std::vector<SubmixVoice *> voices;
  const auto &groups = scope.type->GetSoundGroups();
  // Holder g belongs to group g and its slot i to entry i of that group; pairing by index relies
  // on both lists having the same order.
  for (int g = 0; g < groups.Size(); ++g) {
    const SoundsHolder &holder = *scope.vehicle->GetSoundsHolders()[g];
    voices.push_back(holder.GetVoice());
    for (int i = 0; i < groups[g].sounds.Size(); ++i)
      sets.push_back({&groups[g].sounds[i]->frequency, &groups[g].sounds[i]->volume, holder.GetWave(i)});
  }
  // Index 0 is enough because the configuration yields one event group. Its voice joins those of
  // the two set groups, three in all.
  const SoundsEventHolder &eventHolder = *scope.vehicle->GetSoundEventsHolders()[0];
  voices.push_back(eventHolder.GetVoice());
  const auto &eventGroup = scope.type->GetSoundEventGroups()[0];
  for (int i = 0; i < eventGroup.sounds.Size(); ++i)
    events.push_back({&eventGroup.sounds[i]->expression, eventHolder.GetWave(i)});
  Transport *vehicle = scope.vehicle;
  SoundSystem *system = GSoundSystem;
  for (auto _ : state) {
    // Filled anew in each round, unlike in the expressions benchmark, because gathering the
    // controllers is part of a step's work.
    float controllers[Transport::SoundControllerCount];
    vehicle->GetSoundControllers(controllers);
    // The sound position is given in the vehicle's own space and is moved into the world by its
    // transform.
    const Vector3P position = vehicle->GetTransform().FastTransform(vehicle->GetSoundPosition());
    const Vector3P &speed = vehicle->GetSpeed();
    float loudness = 0, volumes = 0;
    for (const Slot &slot : sets) {
      float frequency = 1, volume = 0;
      // A failed evaluation falls back to a neutral value: frequency 1 leaves the pitch alone,
      // volume 0 makes the entry silent.
      if (!slot.frequency->Evaluate(frequency, controllers, Transport::SoundControllerCount)) frequency = 1;
      if (!slot.volume->Evaluate(volume, controllers, Transport::SoundControllerCount)) volume = 0;
      // The estimate comes before the wave calls, so an entry below the threshold costs its two
      // expressions and this one call, and adds nothing to the sums.
      if (system->EstimateLoudness(0, position, volume, 1) < SoundScene::MinLoudness) continue;
      slot.wave->SetVolume(volume, frequency, false);
      slot.wave->SetObstruction(1, 1, 0.02f);
      slot.wave->SetPosition(position, speed, false);
      loudness += slot.wave->GetLoudness();
      volumes += volume;
      slot.wave->StepRate(0.02f);
    }
    for (const auto &event : events) {
      float trigger = 0;
      if (!event.first->Evaluate(trigger, controllers, Transport::SoundControllerCount)) trigger = 0;
      event.second->SetPosition(position, speed, false);
      // The factor is 1 only for a trigger above 1, the limit in the configuration, so a trigger
      // of exactly 1 counts as 0. The loudness call is made either way, which keeps the work per
      // event constant.
      loudness += event.second->GetLoudness() * (trigger > 1 ? 1.0f : 0.0f);
      event.second->StepRate(0.02f);
    }
    // Every voice gets the sums over all entries, not those of its own group; only the number and
    // kind of calls matter here.
    for (SubmixVoice *voice : voices) {
      voice->Reset();
      voice->Set(true, position, speed, loudness, volumes);
    }
    benchmark::DoNotOptimize(loudness);
    benchmark::ClobberMemory();
  }
}

} // namespace

BENCHMARK(BM_TransportSoundStep);
BENCHMARK(BM_TheSameExpressionsAlone);
BENCHMARK(BM_StrippedStepFloor);
