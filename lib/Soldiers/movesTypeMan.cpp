// The men's moves types and moves: loading with the gestures type, the
// built-in action indices, the men's preload test, the keys of body and
// gesture moves with their bone weight lists, capsules and variants.
#include "lib/Soldiers/movesTypeMan.hpp"

#include <algorithm>
#include <vector>

#include "Es/Framework/appFrame.hpp"
#include "lib/Animation/rtAnimation.hpp"
#include "lib/Engine/paramFileExt.hpp"
#include "lib/Shape/shape.hpp"

namespace {

// Builds the men's moves types and their gesture types on top of the general loader, and adds
// collision capsules, bone weight lists and variants to the moves. MovesTypeMan::Load fetches the
// gestures type first, lets the base loader create the moves, then maps the built-in actions to
// the indices of this class. Preload and the MoveInfoMan constructor follow the same conditions
// for collision shapes, so what is waited for is what is read afterwards. Types and capsules sit
// in banks of weak links and live as long as someone holds a counted reference.
const char *ManText(const RString &text) { return text.Data() ? text.Data() : ""; }
const char *ManText(const RStringB &text) { return text.Data() ? text.Data() : ""; }

// Member reads that report a missing key through the configuration and
// give its empty value.
RString ManString(const ParamEntryPtr &cls, const char *name) { return (cls >> name)->GetValue(); }
float ManFloat(const ParamEntryPtr &cls, const char *name) { return (cls >> name)->GetFloat(); }
int ManInt(const ParamEntryPtr &cls, const char *name) { return (cls >> name)->GetInt(); }
bool ManBool(const ParamEntryPtr &cls, const char *name) { return (cls >> name)->GetBool(); }

constexpr float HeadBobUnset = 0.000001f;
constexpr int HeadBobBeginEnd = 2;
// Tolerance for rounding when probabilities are summed: 1.0004 passes, 1.001 is reported.
constexpr float ProbabilitySlack = 1.0005f;
constexpr int CollisionModelPriority = 1;

std::vector<TLink<CollisionCapsule>> &CapsuleBank() {
  static std::vector<TLink<CollisionCapsule>> bank;
  return bank;
}

// The capsule of the key's model, read from the skeleton's patterns the
// first time.
Ref<CollisionCapsule> LoadedCapsule(MotionType *type, const ParamEntryPtr &cls, const char *key) {
  Ref<CollisionCapsule> capsule = CollisionCapsuleFor(RStringB(ManText(ManString(cls, key))));
  const Skeleton *skeleton = type ? type->GetSkeleton() : nullptr;
  // Capsules are shared by model name, so another move may have loaded this one already. It needs
  // the patterns that MotionType::Load put on the skeleton; without a skeleton the capsule is
  // returned unloaded.
  if (capsule && !capsule->IsLoaded() && skeleton)
    (void)capsule->Load(skeleton->GetCollisionVertexPatterns(), skeleton->GetCollisionComponentPatterns());
  return capsule;
}

} // namespace

// ---- banks -------------------------------------------------------------------------------

MovesTypeBankT<MovesTypeMan> &MovesTypeManBank() {
  static MovesTypeBankT<MovesTypeMan> bank;
  return bank;
}

MovesTypeBankT<MovesTypeGestureMan> &MovesTypeGestureManBank() {
  static MovesTypeBankT<MovesTypeGestureMan> bank;
  return bank;
}

void CompactMovesTypeManBanks() {
  // Dead entries are dropped from the two type banks; the capsule bank is left alone and reuses
  // its empty slots instead.
  MovesTypeManBank().Compact();
  MovesTypeGestureManBank().Compact();
}

Ref<CollisionCapsule> CollisionCapsuleFor(const RStringB &modelName) {
  std::vector<TLink<CollisionCapsule>> &bank = CapsuleBank();
  for (const TLink<CollisionCapsule> &link : bank)
    if (CollisionCapsule *capsule = link.GetLink(); capsule && RStringB(capsule->GetModelName()) == modelName)
      return Ref<CollisionCapsule>(capsule);
  // The bank's link does not keep the capsule alive, so this counted reference has to last until
  // the caller takes it over.
  Ref<CollisionCapsule> made = new CollisionCapsule(RString(ManText(modelName)));
  for (TLink<CollisionCapsule> &link : bank)
    if (link.IsNull()) {
      link = made.GetRef();
      return made;
    }
  bank.push_back(TLink<CollisionCapsule>(made.GetRef()));
  return made;
}

int CollisionCapsuleBankSize() {
  int n = 0;
  // Counts living capsules, not slots, so the result can be smaller than the length of the bank.
  for (const TLink<CollisionCapsule> &link : CapsuleBank()) n += link.GetLink() != nullptr;
  return n;
}

// ---- moves types -------------------------------------------------------------------------

Ref<MoveInfoBase> MovesTypeGestureMan::CreateMoveInfo(const ParamEntryPtr &cls) {
  return new MoveInfoGestureMan(this, cls);
}

// Until Load has run, every built-in action counts as absent.
MovesTypeMan::MovesTypeMan() { std::fill(std::begin(_actionIds), std::end(_actionIds), -1); }
MovesTypeMan::~MovesTypeMan() = default;

int MovesTypeMan::GetMoveId(bool layered, const RStringB &name) const {
  // A layered name is looked up among the gestures, so the index belongs to the gestures type's
  // moves and means nothing in this graph. Callers must keep it together with the entry's layered
  // flag. Without a gestures type there are no layered moves.
  if (layered) return _gestures ? _gestures->FindMove(ManText(name)) : -1;
  return FindMove(ManText(name));
}

void MovesTypeMan::Load(const RStringB &name) {
  ParamEntryPtr cls = Pars().FindEntry(ManText(name));
  ParamEntryPtr gestures = cls && cls->IsClass() ? cls->FindEntry("gestures") : ParamEntryPtr();
  // Must come before the base load: that builds the action maps, which resolve their layered
  // entries through GetMoveId and would get -1 for all of them while _gestures is null.
  if (gestures && !gestures->IsClass()) _gestures = MovesTypeGestureManBank().New(ManText(gestures->GetValue()));
  MovesTypeBase::Load(name);
  std::fill(std::begin(_actionIds), std::end(_actionIds), -1);
  // Needs the action names that the base load has just read. If "Salute" has index 12 in this
  // class, _actionIds[56] becomes 12; a built-in action that the class does not list stays -1.
  for (const EnumNameEntry *row = ManActionNames(); row->value >= 0; ++row)
    if (row->value < ManActionCount) _actionIds[row->value] = FindActionIndex(ManText(row->name));
}

Ref<MoveInfoBase> MovesTypeMan::CreateMoveInfo(const ParamEntryPtr &cls) { return new MoveInfoMan(this, cls); }

bool MovesTypeMan::Preload(const ParamEntryPtr &cls) {
  bool ready = MoveInfoBase::Preload(cls);
  // A move without a file reads no collision shapes in its constructor either, so there is nothing
  // more to wait for.
  if (ManString(cls, "file").GetLength() == 0) return ready;
  // The shape is asked for before ready is tested. With the operands swapped, an animation still
  // loading would hold back the request for the shape and the files would be fetched one after
  // another.
  ready = LODShape::Preload(ManText(ManString(cls, "collisionShape")), CollisionModelPriority) && ready;
  if (ManBool(cls, "hasCollShapeSafe"))
    ready = LODShape::Preload(ManText(ManString(cls, "collisionShapeSafe")), CollisionModelPriority) && ready;
  return ready;
}

// ---- moves -------------------------------------------------------------------------------

MoveInfoManCommon::MoveInfoManCommon(MotionType *type, const ParamEntryPtr &cls) : MoveInfoBase(type, cls) {
  _disableWeapons = ManBool(cls, "disableWeapons");
  _enableOptics = ManInt(cls, "enableOptics");
  _showWeaponAim = ManBool(cls, "showWeaponAim");
  _forceAim = ManBool(cls, "forceAim");
  _enableMissile = ManBool(cls, "enableMissile");
  _enableBinocular = ManBool(cls, "enableBinocular");
  _showItemInHand = ManBool(cls, "showItemInHand");
  _showItemInRightHand = ManBool(cls, "showItemInRightHand");
  _showHandGun = ManBool(cls, "showHandGun");
  _canPullTrigger = ManBool(cls, "canPullTrigger");
  _headBobStrength = ManFloat(cls, "headBobStrength");
  _headBobMode = ManInt(cls, "headBobMode");
  // A strength above the threshold needs a mode to act in. Strength 0.5 with mode 0 is reported
  // and becomes mode 2, while strength 0 with mode 0 is left as it is.
  if (_headBobStrength > HeadBobUnset && _headBobMode == 0) {
    LogReportLine("Warning: unset head bob mode in animation %s with strength %g, changed to begin/end alignment",
                  ManText(ManString(cls, "file")), double(_headBobStrength));
    _headBobMode = HeadBobBeginEnd;
  }
}

MoveInfoGestureMan::MoveInfoGestureMan(MotionType *type, const ParamEntryPtr &cls) : MoveInfoManCommon(type, cls) {
  const RString mask = ManString(cls, "mask");
  // Moves that name the same mask share one weight list; the counted reference in _mask keeps it
  // alive, as the type's own bank has weak links.
  if (type) _mask = type->BlendAnimFor(type->GetConfig() >> "BlendAnims" >> ManText(mask));
}

MoveInfoGestureMan::~MoveInfoGestureMan() { _mask.Free(); }

MoveInfoMan::MoveInfoMan(MotionType *type, const ParamEntryPtr &cls) : MoveInfoManCommon(type, cls) {
  if (ManString(cls, "file").GetLength() > 0) {
    _collisionShape = LoadedCapsule(type, cls, "collisionShape");
    // The second shape is read on the same condition under which Preload asked for it, so its data
    // has been requested before this point.
    if (ManBool(cls, "hasCollShapeSafe")) _collisionShapeSafe = LoadedCapsule(type, cls, "collisionShapeSafe");
  }
  _disableWeaponsLong = ManBool(cls, "disableWeaponsLong");
  _enableAutoActions = ManBool(cls, "enableAutoActions");
  _enableDirectControl = ManBool(cls, "enableDirectControl");
  _onLandBeg = ManBool(cls, "onLandBeg");
  _onLandEnd = ManBool(cls, "onLandEnd");
  _onLadder = ManBool(cls, "onLadder");
  _duty = ManFloat(cls, "duty");

  ParamEntryPtr blendAnims = (type ? type->GetConfig() : ParamEntryPtr()) >> "BlendAnims";
  const RString aiming = ManString(cls, "aiming");
  const RString aimingBody = ManString(cls, "aimingBody");
  const RString leaning = ManString(cls, "leaning");
  const RString legs = ManString(cls, "legs");
  const RString head = ManString(cls, "head");
  if (type) {
    _aiming = type->BlendAnimFor(blendAnims >> ManText(aiming));
    _aimingBody = type->BlendAnimFor(blendAnims >> ManText(aimingBody));
    _leaning = type->BlendAnimFor(blendAnims >> ManText(leaning));
    _legs = type->BlendAnimFor(blendAnims >> ManText(legs));
    _head = type->BlendAnimFor(blendAnims >> ManText(head));
  }

  _leaningFactorBeg = ManFloat(cls, "leaningFactorBeg");
  _leaningFactorEnd = ManFloat(cls, "leaningFactorEnd");
  _leaningFactorZeroPoint = ManFloat(cls, "leaningFactorZeroPoint");
  // Elements the array lacks (or a value that is no array) read 0.
  ParamEntryPtr after = cls >> "variantAfter";
  const int afterCount = after && after->IsArray() ? after->GetSize() : 0;
  // All three values are set whatever the array's length: {5, 10} gives 5, 10 and 0.
  for (int i = 0; i < 3; ++i) _variantAfter[i] = i < afterCount ? (*after)[i].GetFloat() : 0.0f;
  _boundingSphere = ManFloat(cls, "boundingSphere");
  _limitGunMovement = ManFloat(cls, "limitGunMovement");
  _aimPrecision = ManFloat(cls, "aimPrecision");
  _visibleSize = ManFloat(cls, "visibleSize");

  // The player's list has to be read first, because the AI list may be copied from it.
  ReadVariants(type, cls, "variantsPlayer", _variantsPlayer, nullptr);
  ReadVariants(type, cls, "variantsAI", _variantsAI, &_variantsPlayer);
}

MoveInfoMan::~MoveInfoMan() {
  _collisionShape.Free();
  _collisionShapeSafe.Free();
  _variantsPlayer.Clear();
  _variantsAI.Clear();
  _aiming.Free();
  _aimingBody.Free();
  _leaning.Free();
  _legs.Free();
  _head.Free();
}

void MoveInfoMan::ReadVariants(MotionType *type, const ParamEntryPtr &cls, const char *key,
                               AutoArray<MoveVariant> &list, const AutoArray<MoveVariant> *fallback) {
  list.Clear();
  ParamEntryPtr array = cls >> key;
  const int count = array && array->IsArray() ? array->GetSize() : 0;
  // A single empty string stands for "use the default list". For the AI that is a copy of the
  // player's variants; the player's list has no fallback, so it is reported and stays empty. An
  // array with no elements gives an empty list without a report.
  if (count == 1 && (*array)[0].GetValueInterned().GetLength() == 0) {
    if (fallback) list = *fallback;
    else LogReportLine("No default vars in %s", ManText(cls ? cls->GetContext(key) : RString(key)));
    return;
  }
  float sum = 0;
  // Elements come in pairs of move name and probability. A last name without a number takes what
  // is left: {"a", 0.3, "b"} gives "b" 1 - 0.3 = 0.7. If the sum is already above 1, the remainder
  // is held at 0 and does not turn negative.
  for (int i = 0; i < count; i += 2) {
    const RStringB name = (*array)[i].GetValueInterned();
    const float probability = i + 1 < count ? (*array)[i + 1].GetFloat() : std::max(0.0f, 1 - sum);
    // An unknown name stays in the list as move -1 with its probability, so users of the list must
    // expect -1.
    list.Add(MoveVariant{type ? type->FindMove(ManText(name)) : -1, probability});
    sum += probability;
  }
  // Reported but not corrected: the list keeps its values. A sum below 1, such as 0.6 from two
  // variants of 0.3, is accepted without a message.
  if (sum > ProbabilitySlack)
    LogReportLine("Animation config %s - wrong sum of probabilities (%.3f)", ManText(cls ? cls->GetContext(key) : RString(key)),
                  double(sum));
}
