// The particle commands with script values of any shape: nested arrays,
// strings, numbers (NaN, infinities and huge values among them), bools, a
// particle source, a plain object with a model point, null objects and nil.
// Most inputs start from a well-formed particle, random or circle array and
// replace a few of its elements, so that the parsers get deep; the rest are
// values made from nothing. Each input goes to all five commands. A command
// that raised an evaluator error must have left the source's records as
// they were. The models are looked for in a folder of the target's own,
// which holds one sprite model, "quad.p3d"; the other names in the values
// name nothing there.
#include <cstdint>
#include <cstring>
#include <string>

#include "El/Evaluator/coreCommands.hpp"
#include "El/Evaluator/gameState.hpp"
#include "Es/Framework/appFrame.hpp"
#include "fuzz/fuzzBytes.hpp"
#include "fuzz/fuzzEngineConfig.hpp"
#include "lib/Commands/gameStateExt.hpp"
#include "lib/Commands/particleCommands.hpp"
#include "lib/Entities/entityAI.hpp"
#include "lib/Objects/objectScriptValue.hpp"
#include "lib/Objects/shapeBank.hpp"
#include "lib/Shape/material.hpp"
#include "lib/Smokes/particleSource.hpp"
#include "lib/World/world.hpp"
#include "tests/lib/Engine/quietFrame.hpp"
#include "tests/lib/Shape/editableModelWriter.hpp"
#include "tests/support/tempDir.hpp"

namespace {

// One level of one quad face: a model that passes as a sprite.
std::string ParticleFuzzQuad() {
  p3dwriter::Level level;
  level.points = {{0, 0, 0}, {1, 0, 0}, {1, 0, 1}, {0, 0, 1}};
  level.normals = {{0, 1, 0}};
  level.faces = {p3dwriter::Face{{{0, 0, 0, 0}, {1, 0, 1, 0}, {2, 0, 1, 1}, {3, 0, 0, 1}}, 0, "", ""}};
  return p3dwriter::WriteFile("MLOD", {level});
}

const std::string &ParticleFuzzFolder() {
  static testsupport::TempDir folder;
  static const std::string path = [] {
    folder.Write("quad.p3d", ParticleFuzzQuad());
    return folder.Path().string();
  }();
  return path;
}

class ParticleFuzzType : public EntityAIType {
public:
  ParticleFuzzType() : EntityAIType(ParamEntryPtr()) {
    _shapeRef = 1;
    _scope = 1;
  }
  bool IsAbstract() const override { return false; }
};

constexpr int MaxDepth = 4;
constexpr int MaxArraySize = 24;
const char *const FuzzTexts[] = {"",          "quad.p3d", "Billboard", "SpaceObject", "exhaust",
                                 "nosuch.p3d", "x",        "timer.zxs", "..\\quad.p3d"};

struct FuzzObjects {
  Object *objects[3];
};

GameValue FuzzValue(FuzzBytes &in, const FuzzObjects &objects, int depth) {
  switch (in.Byte() % 8) {
  case 0: return GameValue(in.SmallOrAnyFloat(0.25f));
  case 1: return GameValue(in.AnyFloat());
  case 2: return GameValue(RString(FuzzTexts[in.Byte() % (sizeof FuzzTexts / sizeof FuzzTexts[0])]));
  case 3: return GameValue(bool(in.Byte() & 1));
  case 4:
  case 5: {
    GameArrayType array;
    if (depth < MaxDepth) {
      const int size = in.Byte() % MaxArraySize;
      for (int i = 0; i < size && in.More(); ++i) array.Add(FuzzValue(in, objects, depth + 1));
    }
    return GameValue(array);
  }
  case 6: return ObjectScriptValue(objects.objects[in.Byte() % 3]);
  default: return GameValue();
  }
}

GameValue Numbers(std::initializer_list<float> numbers) {
  GameArrayType array;
  for (float n : numbers) array.Add(GameValue(n));
  return GameValue(array);
}

// Well-formed arrays of the three kinds.
GameArrayType ParticleTemplate(const FuzzObjects &objects, bool withObject) {
  GameArrayType a;
  a.Add(GameValue(RString("quad.p3d")));
  a.Add(GameValue(RString("")));
  a.Add(GameValue(RString("Billboard")));
  a.Add(GameValue(0.5f));
  a.Add(GameValue(2.0f));
  a.Add(withObject ? GameValue(RString("exhaust")) : Numbers({1, 2, 3}));
  a.Add(Numbers({0, 0, 1}));
  for (int i = 0; i < 4; ++i) a.Add(GameValue(1.0f));
  a.Add(Numbers({1, 2}));
  GameArrayType colors;
  colors.Add(Numbers({1, 1, 1, 1}));
  a.Add(GameValue(colors));
  a.Add(Numbers({1}));
  a.Add(GameValue(0.0f));
  a.Add(GameValue(0.0f));
  a.Add(GameValue(RString("")));
  a.Add(GameValue(RString("")));
  a.Add(withObject ? ObjectScriptValue(objects.objects[1]) : GameValue());
  return a;
}
GameArrayType RandomTemplate() {
  GameArrayType a;
  a.Add(GameValue(1.0f));
  a.Add(Numbers({1, 2, 3}));
  a.Add(Numbers({1, 2, 3}));
  a.Add(GameValue(1.0f));
  a.Add(GameValue(1.0f));
  a.Add(Numbers({1, 1, 1, 1}));
  a.Add(GameValue(1.0f));
  a.Add(GameValue(1.0f));
  return a;
}
GameArrayType CircleTemplate() {
  GameArrayType a;
  a.Add(GameValue(2.0f));
  a.Add(Numbers({1, 0, 3}));
  return a;
}

// The value for one command: a template with a few elements replaced or
// appended, or a value made from nothing.
GameValue CommandValue(FuzzBytes &in, const FuzzObjects &objects, GameArrayType base) {
  if (in.Byte() % 4 == 0) return FuzzValue(in, objects, 0);
  const int changes = in.Byte() % 4;
  for (int i = 0; i < changes; ++i) {
    const int index = in.Byte() % (base.Size() + 2);
    GameValue value = FuzzValue(in, objects, 1);
    if (index < base.Size())
      base[index] = value;
    else
      base.Add(value);
  }
  return GameValue(base);
}

// What the source holds, to tell whether a failed command changed it.
struct SourceRecords {
  const CParticleType *type;
  RString shapeName;
  CParticleVariance variance;
  float interval, nextTime, circleRadius;
  Vector3P circleVelocity;

  explicit SourceRecords(const CParticleSource &s)
      : type(s._params._type), shapeName(s._params._shapeName), variance(s._variance), interval(s._interval),
        nextTime(s._nextTime), circleRadius(s._circleRadius), circleVelocity(s._circleVelocity) {}
  bool operator==(const SourceRecords &o) const {
    return type == o.type && shapeName == o.shapeName &&
           std::memcmp(&variance, &o.variance, sizeof variance) == 0 &&
           std::memcmp(&interval, &o.interval, sizeof interval) == 0 &&
           std::memcmp(&nextTime, &o.nextTime, sizeof nextTime) == 0 &&
           std::memcmp(&circleRadius, &o.circleRadius, sizeof circleRadius) == 0 &&
           std::memcmp(&circleVelocity, &o.circleVelocity, sizeof circleVelocity) == 0;
  }
};

using BinaryCommand = GameValue (*)(GameState *, const GameValue &, const GameValue &);

// Runs a source command in a context of its own; an error must leave the
// source's records alone.
void RunSourceCommand(GameState &state, BinaryCommand command, CParticleSource &source, const GameValue &left,
                      const GameValue &right) {
  const SourceRecords before(source);
  state.BeginContext(nullptr);
  command(&state, left, right);
  const bool failed = state.GetError() != EvalOK;
  state.EndContext();
  if (failed && !(SourceRecords(source) == before)) __builtin_trap();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  QuietFrame frame;
  AppFrameFunctions *previousFrame = GFrameFunctions;
  GFrameFunctions = &frame;
  static GameState *state = [] {
    if (!GRegisterCoreTables) GRegisterCoreTables = RegisterCoreCommands;
    if (!GlobPreloadedMaterial(1)) PreloadedMaterials::Init();
    auto *s = new GameState;
    RegisterGameStateExtTypes(*s);
    return s;
  }();
  {
    FuzzWorkingFolder folder(ParticleFuzzFolder());
    World world;
    World *previousWorld = GWorld;
    GWorld = &world;
    {
      Ref<ParticleFuzzType> type = new ParticleFuzzType();
      world.SetCloudletType(type);
      Ref<CParticleSource> source = new CParticleSource(type);
      Ref<EntityAI> plain = new EntityAI(nullptr, type, CreateObjectId{});
      FuzzObjects objects{{source.GetRef(), plain.GetRef(), nullptr}};
      FuzzBytes in(data, size);
      const GameValue sourceValue = ObjectScriptValue(source.GetRef());
      const bool withObject = in.Byte() & 1;
      const GameValue particle = CommandValue(in, objects, ParticleTemplate(objects, withObject));
      RunSourceCommand(*state, ParticleSetParams, *source, sourceValue, particle);
      RunSourceCommand(*state, ParticleSetRandom, *source, sourceValue, CommandValue(in, objects, RandomTemplate()));
      RunSourceCommand(*state, ParticleSetCircle, *source, sourceValue, CommandValue(in, objects, CircleTemplate()));
      RunSourceCommand(*state, ParticleSetDropInterval, *source, sourceValue, FuzzValue(in, objects, 0));
      // The same commands on an object that is not a source do nothing.
      RunSourceCommand(*state, ParticleSetParams, *source, FuzzValue(in, objects, 0), particle);
      state->BeginContext(nullptr);
      ParticleDrop(state, CommandValue(in, objects, ParticleTemplate(objects, withObject)));
      state->EndContext();
      world.SetCloudletType(nullptr);
    }
    GWorld = previousWorld;
  }
  GShapes().ClearCache();
  GFrameFunctions = previousFrame;
  return 0;
}
