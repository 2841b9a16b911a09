#pragma once
// The motion state of one animated layer of an entity: the move it plays
// (primary), the move it blends out of (secondary) with the blend factor,
// the moves still to enter, and two moves watched from outside. Advanced
// every simulation step against the moves type whose indices it holds.
#include <cstdint>
#include <string>

#include "El/ParamArchive/paramArchive.hpp"
#include "Es/Strings/rString.hpp"
#include "lib/Animation/rtAnimation.hpp"
#include "lib/Soldiers/movesType.hpp"

class BlendAnimSelections;
class LODShape;

// What one step of the state did; the caller zeroes it, the step adds.
struct MotionStepResult {
  float xStep = 0;
  float zStep = 0;
  bool soundEdge = false;
  bool evenEdge = false;
  RStringB sound;
  Ref<ActionContextBase> finishedContext;
};

// One played move: the move and its context, its phase, and the frames of
// its animation the sampling keeps.
class MotionMove {
public:
  // Stores the move and the counted context (releasing the old one); a new
  // index resets the frame cache; notify starts a given context.
  void SetMove(int move, ActionContextBase *context, bool notify);
  void ResetCache() { _cache = AnimationRTWindow(); }

  MotionPathItem _move;
  float _time = 0;
  AnimationRTWindow _cache;
};

class MotionState {
public:
  explicit MotionState(int32_t defaultUpDegree);
  ~MotionState();
  MotionState(const MotionState &) = delete;
  MotionState &operator=(const MotionState &) = delete;

  // Asks for a move: true when it is played already, planned already or
  // planned now; changed tells whether the plan changed.
  bool SetTargetMove(const MovesTypeBase &type, bool &changed, int move, ActionContextBase *context);
  // Advances the phases, the blend and the queue by dt seconds; finished
  // is set when the primary move's phase reached its end. True when a phase
  // advanced.
  bool AdvanceTime(const MovesTypeBase &type, float dt, float timeScale, MotionStepResult &result, bool &finished);

  void SwitchPrimary(const MovesTypeBase &type, int move, ActionContextBase *context);
  void SetInitialMove(int move, ActionContextBase *context);
  // An immediate switch without blending.
  void SwitchMove(const MovesTypeBase &type, int move, ActionContextBase *context);
  // Both moves become the move at phase 0; the posture time is kept.
  void ResetMove(int move, ActionContextBase *context);
  void ClearQueue();
  void CancelPrimaryContext();
  void CancelExternalMoveContext();
  float GetIdlePrimaryTime() const { return _queue.Size() == 0 ? _primary._time : 0.0f; }

  // The posture of the primary move's action map, else the default.
  int GetUpDegree(const MovesTypeBase &type) const;
  using MoveValue = float (MoveInfoBase::*)() const;
  // The value of both moves mixed by the factor (the primary's alone at a
  // factor of at least 0.999999); def for a move without move object.
  float GetBlendedValue(const MovesTypeBase &type, MoveValue value, float def) const;
  float GetInterpolationSpeed(const MovesTypeBase &type) const;
  // Speeds of the animation's step and the folded relative speed range; x,
  // z and the minimum start at 0, the maximum at 1000.
  void GetMoveSpeed(const MovesTypeBase &type, float &x, float &z, float &relMin, float &relMax) const;
  float GetRemainingTime(const MovesTypeBase &type) const;
  float GetMoveTime(const MovesTypeBase &type) const;
  bool HasContextType(int function) const;
  void SetLastQueuedContext(ActionContextBase *context);

  // ---- animation ----
  // Asks for the frames of the moves that ApplyAnimations uses, each into
  // its move's frame cache.
  void PrepareAnimations(const MovesTypeBase &type);
  // False while a move ApplyAnimations uses has frames not loaded yet.
  bool AnimationsReady(const MovesTypeBase &type) const;
  // Adds the primary (weight = factor) and the secondary (1 - factor) at
  // their phases to the blend, each through its frame cache. With a bone
  // weight list the items override the listed bones by the list's weights
  // times scale (entries naming no bone of the skeleton are left out);
  // without one they make the main pose and scale has no effect.
  void ApplyAnimations(AnimationBlend &blend, const MovesTypeBase &type, float scale,
                       const BlendAnimSelections *weights);
  // The same two without list or cache; a looped move at phase 0.
  void ApplyBasePose(AnimationBlend &blend, const MovesTypeBase &type) const;

  // The saved members under the key prefix: the postures, both moves by
  // name with their phases, the factor and whether the watched move
  // finished. A loaded phase or factor is kept within 0 to 1.
  [[nodiscard]] LSError Serialize(ParamArchive &ar, const char *prefix, const MovesTypeBase &type);

  int32_t _defaultUpDegree;
  int32_t _upDegreeChangeTime;
  MotionMove _primary;
  MotionMove _secondary;
  float _primaryFactor = 1;
  MotionPath _queue;
  MotionPathItem _pendingMove;
  MotionPathItem _externalMove;
  bool _externalMoveFinished = false;

private:
  [[nodiscard]] static LSError SerializeMove(ParamArchive &ar, const std::string &prefix, MotionMove &move,
                                             const MovesTypeBase &type);
  // Whether a move takes part in the pose: the primary above a factor of
  // 0.000001, the secondary below 0.999999.
  bool UsesPrimary() const;
  bool UsesSecondary() const;
  // Advances one move's phase; true when it reached its end.
  static bool AdvanceMove(MotionMove &move, const MoveInfoBase &info, float dt, float timeScale, float weight,
                          MotionStepResult &result, bool withSound, bool &advanced);
};

// The level's bone matrices from the blend. The level must be locked; a
// count that differs from the level's sub-skeleton is reported, and missing
// matrices are the identity.
void PrepareLevelMatrices(SkinMatrices &matrices, const AnimationBlend &blend, const LODShape *shape, int level);
