// Moves types: configuration text holding one moves class "FuzzMoves" (any
// "ManActions", "States", "StatesExt", "Actions", "primaryActionMaps" and
// the transition keys: "Interpolations", the three transition arrays, the
// per-move pair arrays and "connectAs"),
// loaded through the moves-type bank in a folder where "anim\walk.rtm" is
// present and every other animation missing, so that every file request is
// answered at once. Then every action of every map and posture, and the
// move lookups of indices from -2 to the move count + 2, the edges between
// them, and path searches between 50 pairs of moves. The same class is
// loaded as a men's moves type too (its "gestures" naming another class of
// the text, "BlendAnims" arrays of any items and the men's keys of any
// kind), and its moves' bone weight lists are mixed.
#include <cstdint>
#include <cstring>
#include <string>

#include "El/ParamFile/paramFile.hpp"
#include "Es/Framework/appFrame.hpp"
#include "fuzz/fuzzEngineConfig.hpp"
#include "lib/Animation/rtAnimation.hpp"
#include "lib/Engine/paramFileExt.hpp"
#include "lib/Soldiers/movesType.hpp"
#include "lib/Soldiers/movesTypeMan.hpp"
#include "tests/lib/Engine/quietFrame.hpp"
#include "tests/support/rtmWriter.hpp"
#include "tests/support/tempDir.hpp"

namespace {

// The working folder of the runs, with its one animation file; made once and
// removed at exit.
const std::string &MovesFuzzFolder() {
  static testsupport::TempDir folder;
  static const std::string path = [] {
    testsupport::RtmFile file;
    file.step[2] = 1.5f;
    file.boneNames = {"pelvis", "spine"};
    for (int p = 0; p < 3; ++p) {
      testsupport::RtmPhase phase;
      phase.time = float(p) / 2.0f;
      for (const char *bone : {"pelvis", "spine"})
        phase.bones.push_back(
            testsupport::RtmBoneTransform{bone, {1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0.75f * float(p)}});
      file.phases.push_back(phase);
    }
    folder.Write("anim/walk.rtm", testsupport::WriteRtm(file));
    return folder.Path().string();
  }();
  return path;
}

void ExerciseMovesType(MovesTypeBase &type) {
  for (int m = 0; m < type.NActionMaps(); ++m) {
    const ActionMap *map = type.GetActionMap(m);
    for (int a = -1; a <= type.NActions(); ++a) {
      (void)map->GetEntry(a).GetPrimaryMove();
      (void)type.FindAction(map, type.GetActionName(a).Data());
    }
  }
  for (int posture = 0; posture < ManPosCount; ++posture)
    for (int a = -1; a <= type.NActions(); ++a) (void)type.FindActionForPosture(posture, a);
  for (int move = -2; move <= type.NMoves() + 2; ++move) {
    (void)type.GetMoveName(move);
    (void)type.GetMoveInfo(move);
    (void)type.GetMoveActions(move);
    (void)type.GetEquivalentMove(move);
    for (int to = -1; to <= type.NMoves() && to < 64; ++to) (void)type.GetEdgeCost(move, to);
  }
  const int moves = type.NMoves();
  MotionPath path;
  for (int k = 0; k < 50 && moves > 0; ++k) (void)type.FindPath(path, k % moves, (k * 7 + 3) % moves, nullptr);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  QuietFrame frame;
  AppFrameFunctions *previousFrame = GFrameFunctions;
  GFrameFunctions = &frame;
  FuzzWorkingFolder folder(MovesFuzzFolder());
  if (Pars().ParseText(reinterpret_cast<const char *>(data), size, "config.cpp") == LSOK &&
      Pars().FindEntryNoInheritance("FuzzMoves")) {
    MovesTypeBank bank;
    Ref<MovesTypeBase> type = bank.New("FuzzMoves");
    ExerciseMovesType(*type);
    type.Free();
    Ref<MovesTypeMan> man = MovesTypeManBank().New("FuzzMoves");
    ExerciseMovesType(*man);
    for (int a = -1; a <= ManActionCount; ++a) (void)man->GetActionId(a);
    BlendAnimSelections mixed;
    for (int move = 0; move < man->NMoves(); ++move)
      if (const auto *info = static_cast<const MoveInfoMan *>(man->GetMoveInfo(move)))
        for (const Ref<BlendAnimType> &list : {info->_aiming, info->_aimingBody, info->_leaning, info->_legs, info->_head})
          if (list) mixed.AddWeighted(list->GetWeights(), 0.5f);
    man.Free();
    MovesTypeManBank().Clear();
    MovesTypeGestureManBank().Clear();
  }
  GAnimationRTBank().Clear();
  Pars().Clear();
  GFrameFunctions = previousFrame;
  return 0;
}
