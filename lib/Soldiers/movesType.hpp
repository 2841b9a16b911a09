#pragma once
// Moves types: the animation state graph a kind of animated person shares
// with all others of its kind, read once per moves class and shared by
// counted reference. A moves class lists the moves ("States", replaced one
// by one by "StatesExt"), the actions ("ManActions"), the action maps
// ("Actions": which move an action means while a move plays) and the
// transitions between moves. Moves and actions are referred to by index
// (-1 none); indices that come from outside (saved games, network peers)
// are checked before use.
#include <cstdint>
#include <vector>

#include "El/Enum/dynEnum.hpp"
#include "El/Enum/enumNames.hpp"
#include "El/Math/math3dP.hpp"
#include "El/ParamFile/paramFile.hpp"
#include "Es/Containers/array.hpp"
#include "Es/Containers/refArray.hpp"
#include "Es/Strings/crt.hpp"
#include "Es/Strings/rString.hpp"
#include "Es/Types/links.hpp"
#include "Es/Types/refCount.hpp"
#include "lib/Soldiers/actionContext.hpp"
#include "lib/Soldiers/blendAnims.hpp"

class AnimationBlend;
class AnimationRT;
class LODShape;
class MotionType;
class Skeleton;

// The source position of the moves code's checks.
namespace MotionSource {
constexpr const char *File = "lib/motion";
constexpr int LineSecondaryLayer = 107;
} // namespace MotionSource

// The men's built-in actions (values 0 to 83) and postures (0 to 14), as
// static name tables ended by a row with value -1.
const EnumNameEntry *ManActionNames();
const EnumNameEntry *ManPosNames();
constexpr int ManActionCount = 84;
constexpr int ManPosCount = 15;

// The same as named values.
enum ManActionId : int32_t {
    MAStop = 0, MAStopRelaxed = 1, MATurnL = 2, MATurnR = 3, MATurnLRelaxed = 4, MATurnRRelaxed = 5,
    MAReloadMagazine = 6, MAReloadMGun = 7, MAReloadAT = 8, MAReloadMortar = 9, MAThrowGrenade = 10,
    MAWalkF = 11, MAWalkLF = 12, MAWalkRF = 13, MAWalkL = 14, MAWalkR = 15, MAWalkLB = 16, MAWalkRB = 17,
    MAWalkB = 18, MASlowF = 19, MASlowLF = 20, MASlowRF = 21, MASlowL = 22, MASlowR = 23, MASlowLB = 24,
    MASlowRB = 25, MASlowB = 26, MAFastF = 27, MAFastLF = 28, MAFastRF = 29, MAFastL = 30, MAFastR = 31,
    MAFastLB = 32, MAFastRB = 33, MAFastB = 34, MADown = 35, MAUp = 36, MALying = 37, MAStand = 38,
    MACombat = 39, MACrouch = 40, MAPlayerStand = 41, MAPlayerCrouch = 42, MAPlayerProne = 43,
    MACanNotMove = 44, MACivil = 45, MACivilLying = 46, MAFireNotPossible = 47, MADie = 48, MAWeaponOn = 49,
    MAWeaponOff = 50, MADefault = 51, MAJumpOff = 52, MAStrokeFist = 53, MAStrokeGun = 54, MASitDown = 55,
    MASalute = 56, MABinocOn = 57, MABinocOff = 58, MAPutDown = 59, MAPutDownEnd = 60, MAMedic = 61,
    MATreated = 62, MALadderOnDown = 63, MALadderOnUp = 64, MALadderOff = 65, MALadderOffTop = 66,
    MALadderOffBottom = 67, MAGetInCar = 68, MAGetOutCar = 69, MAGetInTank = 70, MAGetOutTank = 71,
    MATakeFlag = 72, MAHandGunOn = 73, MAEvasiveForward = 74, MAEvasiveLeft = 75, MAEvasiveRight = 76,
    MAEvasiveBack = 77, MAStartSwim = 78, MAStopSwim = 79, MADiary = 80, MAGear = 81, MASurrender = 82,
    MAGetOver = 83,
};
enum ManPosId : int32_t {
    MPDead = 0, MPWeapon = 1, MPBinocLying = 2, MPLyingNoWeapon = 3, MPLying = 4, MPHandGunLying = 5,
    MPCrouch = 6, MPHandGunCrouch = 7, MPCombat = 8, MPHandGunStand = 9, MPStand = 10, MPSwimming = 11,
    MPNoWeapon = 12, MPBinoc = 13, MPBinocStand = 14,
};

// What an action means in one action map: a move, on the primary layer or
// (layered) on another.
struct ActionMapEntry {
  int32_t move = -1;
  int32_t layered = 0;
  // The move of an entry that is not layered; a layered one reports that
  // this caller cannot take it and gives -1.
  int GetPrimaryMove() const;
};

// A class of the moves class's "Actions": one entry per action of the
// moves type and the posture and turning settings of the moves that use it.
class ActionMap : public RefCount {
public:
  ActionMap(const ParamEntryPtr &cls, MotionType *type);
  ~ActionMap() override;

  // The entry of an action index; the shared empty entry {-1, 0} outside.
  const ActionMapEntry &GetEntry(int action) const;
  int NEntries() const { return _entries.Size(); }
  const ParamEntryPtr &GetClass() const { return _class; }
  MotionType *GetType() const { return _type; }
  int GetUpDegree() const { return _upDegree; }
  float GetTurnSpeed() const { return _turnSpeed; }
  float GetLimitFast() const { return _limitFast; }
  bool GetUseFastMove() const { return _useFastMove; }
  float GetLeanRRot() const { return _leanRRot; }
  float GetLeanRShift() const { return _leanRShift; }
  float GetLeanLRot() const { return _leanLRot; }
  float GetLeanLShift() const { return _leanLShift; }

private:
  AutoArray<ActionMapEntry> _entries;
  ParamEntryPtr _class;
  MotionType *_type = nullptr;
  int32_t _upDegree = 0;
  float _turnSpeed = 0;
  float _limitFast = 0;
  bool _useFastMove = false;
  float _leanRRot = 0;
  float _leanRShift = 0;
  float _leanLRot = 0;
  float _leanLShift = 0;
};

// The shared empty entry {move -1, layered 0}.
const ActionMapEntry &EmptyActionMapEntry();

// How an entity may go from one move to another: a simple edge waits until
// the current move's animation has played to its end, an interpolated one
// starts the next move at once and blends it in.
enum MotionEdgeKind : uint8_t { EdgeNone = 0, EdgeSimple = 1, EdgeInterpolated = 2 };

// One transition of the moves graph; the cost is in thousandths.
struct MotionEdge {
  int16_t target = -1;
  int16_t cost = -1;
  uint8_t kind = EdgeNone;
};
// The shared empty edge {-1, -1, EdgeNone} that stands for a missing edge.
const MotionEdge &EmptyMotionEdge();

// The largest move index an edge can hold.
constexpr int MaxEdgeTarget = 32767;

// A move to enter and the context that rides with it.
struct MotionPathItem {
  int32_t move = -1;
  Ref<ActionContextBase> context;

  MotionPathItem() = default;
  MotionPathItem(int32_t m, ActionContextBase *c) : move(m), context(c) {}
  // Drops the context, telling it first that it was cancelled when asked.
  void ReleaseContext(bool cancel = false);
};

// Moves still to enter, item 0 first, the requested move last.
using MotionPath = AutoArray<MotionPathItem, MemAllocLocal<MotionPathItem, 64>>;

// The graph and its lookups.
class MotionType {
public:
  MotionType();
  virtual ~MotionType();
  MotionType(const MotionType &) = delete;
  MotionType &operator=(const MotionType &) = delete;

  // The move index of a move name on a layer; the plain type knows no
  // layered moves and answers -1.
  virtual int GetMoveId(bool layered, const RStringB &name) const { return -1; }

  // The skeleton, the configuration and the move names of the moves class.
  void Load(const ParamEntryPtr &cls);

  int NMoves() const { return _moveNames.ItemCount(); }
  int NActions() const { return _actionNames.ItemCount(); }
  bool IsMove(int move) const { return move >= 0 && move < NMoves(); }
  // "<none>" for -1 and for an index outside the moves.
  RStringB GetMoveName(int move) const;
  // -1 for an empty or unknown name (the unknown one is logged).
  int FindMove(const char *name) const;
  // The action index of a name; -1 when absent.
  int FindActionIndex(const char *name) const;
  const RStringB &GetActionName(int action) const;

  // The shared map of an actions class, built on first request.
  ActionMap *ActionMapFor(const ParamEntryPtr &cls);
  void SetNoActions(const ParamEntryPtr &cls);
  ActionMap *GetNoActions() const { return _noActions; }
  int NActionMaps() const { return _actionMaps.Size(); }
  ActionMap *GetActionMap(int i) const { return _actionMaps[i]; }

  // The entry of an action name in a map; unknown non-empty names are
  // reported.
  const ActionMapEntry &FindAction(const ActionMap *map, const char *name) const;
  // The entry of the action in the first map of the bank with that posture.
  const ActionMapEntry &FindActionForPosture(int posture, int action) const;

  Skeleton *GetSkeleton() const { return _skeleton; }
  const ParamEntryPtr &GetConfig() const { return _config; }
  const AutoArray<MotionEdge> &GetEdges(int move) const { return _edges[move]; }

  // Adds or overwrites the edge from -> to; the cost is stored in
  // thousandths, limited to the 16-bit range (too high a cost is reported).
  // Moves outside the graph, and targets an edge cannot hold, add nothing.
  void AddEdge(int from, int to, MotionEdgeKind kind, float cost);
  void RemoveEdge(int from, int to);
  // The edge record, or the shared empty edge.
  const MotionEdge &FindEdge(int from, int to) const;
  // The stored cost in thousandths; INT_MAX for a missing edge or a
  // negative cost.
  int GetEdgeCost(int from, int to) const;

  // Fills the path from -> to (the from move itself not in it; the last
  // item carries the context): empty when from is to, the single move when
  // an edge leads there, else the cheapest-first search with its early stop.
  // False (and an empty path) when there is no way.
  bool FindPath(MotionPath &path, int from, int to, ActionContextBase *context) const;

  // The shared bone weight list of an array of "BlendAnims" (built on the
  // first request; the bank holds weak links only).
  Ref<BlendAnimType> BlendAnimFor(const ParamEntryPtr &entry);
  int NBlendAnimSlots() const { return static_cast<int>(_blendAnims.size()); }
  BlendAnimType *GetBlendAnimSlot(int i) const { return _blendAnims[static_cast<size_t>(i)].GetLink(); }

protected:
  DynEnum _actionNames;
  DynEnum _moveNames;
  RefArray<ActionMap> _actionMaps;
  AutoArray<AutoArray<MotionEdge>> _edges;
  Ref<Skeleton> _skeleton;
  Ref<ActionMap> _noActions;
  ParamEntryPtr _config;
  std::vector<TLink<BlendAnimType>> _blendAnims;

private:
  // Load steps that read the edges of the moves class.
  void LoadEdges(const ParamEntryPtr &cls, const std::vector<ParamEntryPtr> &moveClasses);
  void LoadTransitions(const ParamEntryPtr &cls, const char *name, MotionEdgeKind kind, const char *badMessage);
  void LoadMovePairs(int move, const ParamEntryPtr &moveClass);
  void CopyConnections(int e, int f);
};

// The settings of one move.
class MoveInfoBase : public RefCount {
public:
  MoveInfoBase(MotionType *type, const ParamEntryPtr &cls);
  ~MoveInfoBase() override;

  // Whether the move's animation data is ready; asks for it when not.
  static bool Preload(const ParamEntryPtr &cls);

  AnimationRT *GetAnimation() const { return _animation; }
  ActionMap *GetActions() const { return _actions; }
  float GetSpeed() const { return _speed; }
  float GetRelSpeedMin() const { return _relSpeedMin; }
  float GetRelSpeedMax() const { return _relSpeedMax; }
  float GetInterpolationSpeed() const { return _interpolationSpeed; }
  float GetWalkcycles() const { return _walkcycles; }
  bool IsTerminal() const { return _terminal; }
  bool IsSoundEnabled() const { return _soundEnabled; }
  int GetInterpolationRestart() const { return _interpolationRestart; }
  const RStringB &GetSoundOverride() const { return _soundOverride; }
  const AutoArray<float> &GetSoundEdge() const { return _soundEdge; }
  int GetEquivalentTo() const { return _equivalentTo; }

private:
  Ref<AnimationRT> _animation;
  Ref<ActionMap> _actions;
  float _speed = 0;
  float _relSpeedMin = 0;
  float _relSpeedMax = 0;
  float _interpolationSpeed = 0;
  float _walkcycles = 0;
  bool _terminal = false;
  bool _soundEnabled = false;
  int32_t _interpolationRestart = 0;
  RStringB _soundOverride;
  AutoArray<float> _soundEdge;
  int32_t _equivalentTo = -1;
};

// What the loader keeps alive while it waits for the moves' animation
// files; the default reaches the process's file server, the progress
// display and the work budget.
class MovesLoadServices {
public:
  virtual ~MovesLoadServices() = default;
  virtual void ProgressRefresh();
  virtual void ProcessAllRequests();
  virtual void UpdateFileServer();
  virtual void NewBudgetFrame();
  virtual void HandleCompletedRequests();
};
// The services in use; null restores the default.
void SetMovesLoadServices(MovesLoadServices *services);

// A loadable moves type with one move object per move.
class MovesTypeBase : public RemoveLinks, public MotionType {
public:
  using PreloadFunction = bool (*)(const ParamEntryPtr &cls);

  MovesTypeBase();
  ~MovesTypeBase() override;

  virtual void Load(const RStringB &name);
  virtual PreloadFunction GetPreloadFunction() const { return &MoveInfoBase::Preload; }
  virtual Ref<MoveInfoBase> CreateMoveInfo(const ParamEntryPtr &cls);

  const RStringB &GetName() const { return _name; }
  // Null for -1 and for an index outside the moves.
  MoveInfoBase *GetMoveInfo(int move) const;
  ActionMap *GetMoveActions(int move) const;
  // -1 for -1, an index outside, or a move without a move object; else the
  // move's "equivalentTo" move, or the move itself.
  int GetEquivalentMove(int move) const;

  // A point of the level moved by the blend through this type's skeleton
  // when the point has bone weights and the blend a pose; -1 (or a point
  // the level lacks) gives the zero point. Locks the level for the call.
  Vector3P GetAnimatedPoint(const AnimationBlend &blend, const LODShape *shape, int level, int index) const;
  // The bone's model-space matrix of the blend, orthonormalised; a negative
  // bone leaves out as it is.
  void GetBoneMatrix(const AnimationBlend &blend, Matrix4P &out, int bone) const;

private:
  RStringB _name;
  RefArray<MoveInfoBase> _moves;
};

// Moves types by class name (compared ignoring case): the bank holds weak
// links only, so a type lives while someone uses it.
template <class Type>
class MovesTypeBankT {
public:
  Ref<Type> New(const char *name) {
    const char *wanted = name ? name : "";
    for (const TLink<Type> &link : _types)
      if (Type *type = link.GetLink(); type && stricmp(type->GetName().Data() ? type->GetName().Data() : "", wanted) == 0)
        return Ref<Type>(type);
    Ref<Type> type = new Type;
    type->Load(RStringB(wanted));
    for (TLink<Type> &link : _types)
      if (link.IsNull()) {
        link = type.GetRef();
        return type;
      }
    _types.push_back(TLink<Type>(type.GetRef()));
    return type;
  }
  int Size() const { return static_cast<int>(_types.size()); }
  int Capacity() const { return static_cast<int>(_types.capacity()); }
  Type *Get(int i) const { return _types[static_cast<size_t>(i)].GetLink(); }
  void Clear() { _types.clear(); }
  // Drops the entries whose type is gone (the others keep their order) and
  // trims the storage to what is left.
  void Compact() {
    std::erase_if(_types, [](const TLink<Type> &link) { return link.IsNull(); });
    _types.shrink_to_fit();
  }

private:
  std::vector<TLink<Type>> _types;
};
using MovesTypeBank = MovesTypeBankT<MovesTypeBase>;

// Releases what the moves types share and keep after a mission has loaded
// (the data read once per moves class); counted until it is kept apart.
void ReleaseMovesSharedData();
int MovesSharedDataReleases();
