#pragma once
// The men's moves types: the body's moves (with what the soldier code needs
// to know of the posture each move stands for: weapon use, the bone weight
// lists of aiming, leaning and head turning, collision capsules, idle
// variants) and the gestures played on a second layer over them (with a
// bone mask), their two banks, and the bank of collision capsules.
#include <cstdint>

#include "lib/Shape/collisionCapsule.hpp"
#include "lib/Soldiers/blendAnims.hpp"
#include "lib/Soldiers/movesType.hpp"

// The gestures moves type: the base loading and preload test, moves of
// its own kind.
class MovesTypeGestureMan : public MovesTypeBase {
public:
  Ref<MoveInfoBase> CreateMoveInfo(const ParamEntryPtr &cls) override;
};

class MovesTypeMan : public MovesTypeBase {
public:
  MovesTypeMan();
  ~MovesTypeMan() override;

  // A layered name is a move of the gestures type (-1 without one).
  int GetMoveId(bool layered, const RStringB &name) const override;
  // The gestures type named by "gestures" first, then the base loading,
  // then the action index of each built-in action.
  void Load(const RStringB &name) override;
  PreloadFunction GetPreloadFunction() const override { return &MovesTypeMan::Preload; }
  Ref<MoveInfoBase> CreateMoveInfo(const ParamEntryPtr &cls) override;
  // The base test, and for a move with a file the collision models asked
  // for at priority 1; true when all of them are ready.
  static bool Preload(const ParamEntryPtr &cls);

  int GetActionId(int manAction) const {
    return manAction >= 0 && manAction < ManActionCount ? _actionIds[manAction] : -1;
  }
  MovesTypeGestureMan *GetGestures() const { return _gestures; }

private:
  int32_t _actionIds[ManActionCount];
  Ref<MovesTypeGestureMan> _gestures;
};

// The moves types of men by class name.
MovesTypeBankT<MovesTypeMan> &MovesTypeManBank();
MovesTypeBankT<MovesTypeGestureMan> &MovesTypeGestureManBank();
// Compacts both banks; the world's cache flush calls it.
void CompactMovesTypeManBanks();

// The collision capsule of a model name, shared while someone holds it;
// made (not yet read) on a miss.
Ref<CollisionCapsule> CollisionCapsuleFor(const RStringB &modelName);
int CollisionCapsuleBankSize();

// The keys men's body and gesture moves share.
class MoveInfoManCommon : public MoveInfoBase {
public:
  MoveInfoManCommon(MotionType *type, const ParamEntryPtr &cls);

  bool _disableWeapons = false;
  int32_t _enableOptics = 0;
  bool _showWeaponAim = false;
  bool _forceAim = false;
  bool _enableMissile = false;
  bool _enableBinocular = false;
  bool _showItemInHand = false;
  bool _showItemInRightHand = false;
  bool _showHandGun = false;
  bool _canPullTrigger = false;
  float _headBobStrength = 0;
  int32_t _headBobMode = 0;
};

class MoveInfoGestureMan : public MoveInfoManCommon {
public:
  MoveInfoGestureMan(MotionType *type, const ParamEntryPtr &cls);
  ~MoveInfoGestureMan() override;

  Ref<BlendAnimType> _mask;
};

// An idle variant that may follow a move, with its probability.
struct MoveVariant {
  int32_t move = -1;
  float probability = 0;
};

class MoveInfoMan : public MoveInfoManCommon {
public:
  MoveInfoMan(MotionType *type, const ParamEntryPtr &cls);
  ~MoveInfoMan() override;

  // Applies the safe capsule when safe is set, else the normal one, to the
  // context of the geometry level; true only when the safe one was
  // applied. A missing capsule is reported with the animation's name
  // ("noname" without one) and nothing is applied.
  bool ApplyCollisionShape(AnimationContext &context, const Shape &level, const AutoArray<int> &vertexMap,
                           const AutoArray<int> &componentMap, bool safe) const;

  bool _disableWeaponsLong = false;
  bool _onLandBeg = false;
  bool _onLandEnd = false;
  bool _enableAutoActions = false;
  bool _onLadder = false;
  bool _enableDirectControl = false;
  float _duty = 0;
  float _visibleSize = 0;
  float _aimPrecision = 0;
  Ref<BlendAnimType> _aiming;
  Ref<BlendAnimType> _aimingBody;
  Ref<BlendAnimType> _leaning;
  Ref<BlendAnimType> _legs;
  Ref<BlendAnimType> _head;
  float _leaningFactorBeg = 0;
  float _leaningFactorEnd = 0;
  float _leaningFactorZeroPoint = 0;
  float _limitGunMovement = 0;
  AutoArray<MoveVariant> _variantsPlayer;
  AutoArray<MoveVariant> _variantsAI;
  float _variantAfter[3] = {0, 0, 0};
  Ref<CollisionCapsule> _collisionShape;
  Ref<CollisionCapsule> _collisionShapeSafe;
  float _boundingSphere = 0;

private:
  // Reads the variants list of the key; a list of one empty name copies
  // the fallback (or, without one, stays empty and is reported).
  void ReadVariants(MotionType *type, const ParamEntryPtr &cls, const char *key, AutoArray<MoveVariant> &list,
                    const AutoArray<MoveVariant> *fallback);
};
