#pragma once
// What the man benchmarks stand on: a man type read with a moves class of
// one two-phase move (ManRig), the walking rig of that many men at
// spread phases and wanted speeds (WalkRig), and the collision benches'
// flat landscape with the man type of the collision moves and a box model
// (ManBoxesRig).
#include <memory>
#include <string>
#include <vector>

#include "El/Evaluator/coreCommands.hpp"
#include "El/SimpleExpression/simpleExpression.hpp"
#include "bench/vehicleBench.hpp"
#include "lib/Engine/paramFileExt.hpp"
#include "lib/Entities/vehicleTypes.hpp"
#include "lib/Landscape/landscape.hpp"
#include "lib/Soldiers/man.hpp"
#include "lib/World/glob.hpp"
#include "lib/World/world.hpp"
#include "tests/lib/Engine/bankFixtures.hpp"
#include "tests/lib/Engine/quietFrame.hpp"
#include "tests/lib/Entities/aiTypeKeys.hpp"
#include "tests/lib/Landscape/worldConfigFixture.hpp"
#include "tests/lib/Objects/boxModels.hpp"
#include "tests/lib/Soldiers/manCollisionFixture.hpp"
#include "tests/lib/Soldiers/manTypeKeys.hpp"
#include "tests/support/rtmWriter.hpp"

namespace manbench {

inline const char *const WalkMoves = R"(
class BenchMoves : CollMoves {
  class ManActions { Default = ""; };
  class Actions {
    class NoActions { turnSpeed = 0; upDegree = 0; limitFast = 0; useFastMove = 0; };
    class StandActs { turnSpeed = 1; upDegree = 10; limitFast = 0; useFastMove = 0; Default = "Walk"; };
  };
  class States {
    class Walk : Default { file = "anim\walk.rtm"; looped = 1; relSpeedMin = 0.5; relSpeedMax = 1.5; duty = 0.2;
      soundEnabled = 1; soundOverride = "step"; soundEdge[] = {0.25, 0.75}; };
  };
};
)";

// The text with the first "from" replaced by "to"; unchanged without one.
inline std::string ReplaceKey(std::string text, const std::string &from, const std::string &to) {
  const size_t at = text.find(from);
  if (at != std::string::npos) text.replace(at, from.size(), to);
  return text;
}

// A man type read from the man keys and a moves class whose one move plays
// a two-phase animation of the pelvis and spine (moving stepZ per cycle),
// with the quiet frame, the engine double and the banks and configuration
// cleared again afterwards. The men are the benchmark's.
struct ManRig {
  // skeletons: further classes of CfgSkeletons.
  ManRig(const char *animationFile, float stepZ, const char *moves, const std::string &keys,
         const std::string &skeletons = std::string()) {
    previous = GFrameFunctions;
    GFrameFunctions = &quiet;
    if (!GRegisterCoreTables) GRegisterCoreTables = RegisterCoreCommands;
    RegisterSimpleExpressions();
    mancolltest::WriteCollisionFiles(scope.dir);
    testsupport::RtmFile animation;
    animation.boneNames = {"pelvis", "spine"};
    animation.step[2] = stepZ;
    for (int p = 0; p < 2; ++p) {
      testsupport::RtmPhase phase;
      phase.time = float(p);
      phase.bones = {testsupport::RtmAt("pelvis", 0, 1, 0), testsupport::RtmAt("spine", 0, 2, 0)};
      animation.phases.push_back(phase);
    }
    scope.dir.Write(animationFile, testsupport::WriteRtm(animation));
    const std::string classes =
        ReplaceKey(mancolltest::MovesClasses(), "class CfgSkeletons {", "class CfgSkeletons {" + skeletons);
    const std::string text = typetest::WithAITypeKeys(classes + moves +
                                                      "class CfgFaces {}; class CfgGlasses {};"
                                                      "class CfgVehicles { class Man { AI_TYPE_KEYS; " + keys + " }; };");
    (void)Pars().ParseText(text.c_str(), text.size(), "config.cpp");
    VehicleTypes().Init();
    ParamEntryPtr cls = Pars() >> "CfgVehicles" >> "Man";
    type = new ManType(cls);
    type->Load(cls, "");
  }
  ~ManRig() {
    men.clear();
    type.Free();
    VehicleTypes().Clear();
    MovesTypeManBank().Clear();
    MovesTypeGestureManBank().Clear();
    GAnimationRTBank().Clear();
    Pars().Clear();
    GFrameFunctions = previous;
  }
  ManRig(const ManRig &) = delete;
  ManRig &operator=(const ManRig &) = delete;

  QuietFrame quiet;
  AppFrameFunctions *previous = nullptr;
  banktest::DummyEngineScope scope;
  Ref<ManType> type;
  std::vector<Ref<Man>> men;
};

struct WalkRig : ManRig {
  explicit WalkRig(int count)
      : ManRig("anim/walk.rtm", -1.5f, WalkMoves,
               ReplaceKey(mantypetest::ManTypeKeys, "moves = \"ManMoves\";", "moves = \"BenchMoves\";")) {
    type->SetShape(mancolltest::ManModel({{1, 1}, {2, 1}, {3, 1}}, mancolltest::PatternPoints()));
    walk = type->GetMovesType()->FindMove("Walk");
    for (int i = 0; i < count; ++i) {
      Ref<Man> man = new Man(type, true);
      man->_moves.ResetMove(walk, nullptr);
      man->_moves._primary._time = float(i % 97) / 97.0f;
      man->_walkSpeedWantedZ = 1 + float(i % 5) * 0.5f;
      men.push_back(man);
    }
  }

  int walk = -1;
};

// The world, the flat landscape, the man type of the collision moves
// ("CollMoves") with the collision geometry model, and the model of a
// 1 m solid box; the boxes the bench adds to the landscape (boxes) are
// taken off it at the end.
struct ManBoxesRig {
  ManBoxesRig() {
    GWorld = &world;
    [[maybe_unused]] bool parsed = worldtest::SetWorldConfig({{"DefaultWorld", {}}}, "sea_*");
    land = vehiclebench::FlatLandscape();
    men = std::make_unique<ManRig>("anim/stand.rtm", 0.0f, "",
                                   ReplaceKey(mantypetest::ManTypeKeys, "moves = \"ManMoves\";",
                                              "moves = \"CollMoves\";"));
    men->type->SetShape(mancolltest::ManModel({{1, 1}, {2, 1}, {3, 1}}, mancolltest::PatternPoints()));
    boxModel = boxmodels::LoadModel({boxmodels::Box(0.5f, 1.0f, false), boxmodels::Box(0.5f, 1e13f)});
  }
  ~ManBoxesRig() {
    for (const Ref<Object> &box : boxes) land->RemoveObject(box);
    boxes.clear();
    men.reset();
    GLandscape = nullptr;
    GWorld = nullptr;
  }
  ManBoxesRig(const ManBoxesRig &) = delete;
  ManBoxesRig &operator=(const ManBoxesRig &) = delete;

  World world;
  std::unique_ptr<Landscape> land;
  std::unique_ptr<ManRig> men;
  Ref<LODShapeWithShadow> boxModel;
  std::vector<Ref<Object>> boxes;
};

} // namespace manbench
