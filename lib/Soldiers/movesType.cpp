// Moves types: loading a moves class, the settings of one move, action
// maps, and the men's action and posture names.
#include "lib/Soldiers/movesType.hpp"

#include <string>

#include "El/Common/timeManager.hpp"
#include "El/FileServer/fileServer.hpp"
#include "El/QStream/dataFileNames.hpp"
#include "Es/Framework/appFrame.hpp"
#include "Es/Strings/crt.hpp"
#include "lib/Animation/rtAnimation.hpp"
#include "lib/World/world.hpp"

namespace {

// Turns a moves class of the configuration into a loaded moves type: action names, move names,
// edges, action maps and one settings object per move. MovesTypeBase::Load drives it. Action names
// come first, then MotionType::Load reads the skeleton, moves and edges, then the primary action
// maps are built, and last the moves are created as their animation data becomes ready. Action
// maps turn action indices into move indices, so both name tables must be filled before
// ActionMapFor runs. The wait for files goes through a replaceable services object.
constexpr const char *UnknownValueMessage = "Warning: unknown value '%s'";
constexpr int SlowLoadMs = 10;

const char *TextOf(const RStringB &text) { return text.Data() ? text.Data() : ""; }
const char *TextOf(const RString &text) { return text.Data() ? text.Data() : ""; }

// Member reads that report a missing key through the configuration and
// give its empty value.
RString MovesText(const ParamEntryPtr &cls, const char *name) { return (cls >> name)->GetValue(); }
float MovesFloat(const ParamEntryPtr &cls, const char *name) { return (cls >> name)->GetFloat(); }
int MovesInt(const ParamEntryPtr &cls, const char *name) { return (cls >> name)->GetInt(); }
bool MovesBool(const ParamEntryPtr &cls, const char *name) { return (cls >> name)->GetBool(); }
// A key looked up through the bases without a message; 0 when absent.
float MovesSearchedFloat(const ParamEntryPtr &cls, const char *name) {
  ParamEntryPtr entry = cls ? cls->FindEntry(name) : ParamEntryPtr();
  // A class or an array under that name counts as absent too, so a lean setting of the wrong shape
  // reads 0 without a report from here.
  return entry && !entry->IsClass() && !entry->IsArray() ? entry->GetFloat() : 0.0f;
}

MovesLoadServices &DefaultMovesLoadServices() {
  static MovesLoadServices services;
  return services;
}
// Not owned: whoever sets it must keep the object alive until it is replaced or set back to null.
// MovesTypeBase::Load holds one reference for its whole run while KeepLoaderAlive asks again at
// every call, so a swap during a load would split the calls between two objects.
MovesLoadServices *GMovesLoadServices = nullptr;
MovesLoadServices &LoadServices() { return GMovesLoadServices ? *GMovesLoadServices : DefaultMovesLoadServices(); }

// Progress, file server and budget between two preload attempts.
void KeepLoaderAlive() {
  MovesLoadServices &services = LoadServices();
  services.ProgressRefresh();
  services.UpdateFileServer();
  services.NewBudgetFrame();
}

} // namespace

// Built on first use: the names are interned strings.
const EnumNameEntry *ManActionNames() {
  // The values must agree with ManActionId and stay below ManActionCount, since MovesTypeMan::Load
  // uses them as array indices. That loop stops at the first negative value, so the closing -1 row
  // has to stay last.
  static const EnumNameEntry ManActionTable[] = {
      {0, "Stop"}, {1, "StopRelaxed"}, {2, "TurnL"}, {3, "TurnR"}, {4, "TurnLRelaxed"}, {5, "TurnRRelaxed"},
      {6, "ReloadMagazine"}, {7, "ReloadMGun"}, {8, "ReloadAT"}, {9, "ReloadMortar"}, {10, "ThrowGrenade"},
      {11, "WalkF"}, {12, "WalkLF"}, {13, "WalkRF"}, {14, "WalkL"}, {15, "WalkR"}, {16, "WalkLB"}, {17, "WalkRB"},
      {18, "WalkB"}, {19, "SlowF"}, {20, "SlowLF"}, {21, "SlowRF"}, {22, "SlowL"}, {23, "SlowR"}, {24, "SlowLB"},
      {25, "SlowRB"}, {26, "SlowB"}, {27, "FastF"}, {28, "FastLF"}, {29, "FastRF"}, {30, "FastL"}, {31, "FastR"},
      {32, "FastLB"}, {33, "FastRB"}, {34, "FastB"}, {35, "Down"}, {36, "Up"}, {37, "Lying"}, {38, "Stand"},
      {39, "Combat"}, {40, "Crouch"}, {41, "PlayerStand"}, {42, "PlayerCrouch"}, {43, "PlayerProne"},
      {44, "CanNotMove"}, {45, "Civil"}, {46, "CivilLying"}, {47, "FireNotPossible"}, {48, "Die"}, {49, "WeaponOn"},
      {50, "WeaponOff"}, {51, "Default"}, {52, "JumpOff"}, {53, "StrokeFist"}, {54, "StrokeGun"}, {55, "SitDown"},
      {56, "Salute"}, {57, "BinocOn"}, {58, "BinocOff"}, {59, "PutDown"}, {60, "PutDownEnd"}, {61, "Medic"},
      {62, "Treated"}, {63, "LadderOnDown"}, {64, "LadderOnUp"}, {65, "LadderOff"}, {66, "LadderOffTop"},
      {67, "LadderOffBottom"}, {68, "GetInCar"}, {69, "GetOutCar"}, {70, "GetInTank"}, {71, "GetOutTank"},
      {72, "TakeFlag"}, {73, "HandGunOn"}, {74, "EvasiveForward"}, {75, "EvasiveLeft"}, {76, "EvasiveRight"},
      {77, "EvasiveBack"}, {78, "StartSwim"}, {79, "StopSwim"}, {80, "Diary"}, {81, "Gear"}, {82, "Surrender"},
      {83, "GetOver"}, {-1, RStringB()}};
  return ManActionTable;
}

const EnumNameEntry *ManPosNames() {
  static const EnumNameEntry ManPosTable[] = {
      {0, "Dead"},   {1, "Weapon"},        {2, "BinocLying"}, {3, "LyingNoWeapon"}, {4, "Lying"},
      {5, "HandGunLying"}, {6, "Crouch"},  {7, "HandGunCrouch"}, {8, "Combat"},     {9, "HandGunStand"},
      {10, "Stand"}, {11, "Swimming"},     {12, "NoWeapon"},  {13, "Binoc"},        {14, "BinocStand"},
      {-1, RStringB()}};
  return ManPosTable;
}

// ---- loader services ---------------------------------------------------------------------

void MovesLoadServices::ProgressRefresh() { ::ProgressRefresh(); }
void MovesLoadServices::ProcessAllRequests() {
  if (GFileServer) GFileServer->ProcessAllRequests();
}
void MovesLoadServices::UpdateFileServer() {
  if (GFileServer) GFileServer->Update();
}
void MovesLoadServices::NewBudgetFrame() { GGlobalBudget().NewFrame(0.1f); }
// The server hands its completed requests to their handlers in its update.
void MovesLoadServices::HandleCompletedRequests() {
  // The default does the same as UpdateFileServer, but Load calls this one at the end of each pass
  // over the pending moves, so a replacement can tell the two moments apart.
  if (GFileServer) GFileServer->Update();
}

void SetMovesLoadServices(MovesLoadServices *services) { GMovesLoadServices = services; }

// ---- action maps -------------------------------------------------------------------------

const ActionMapEntry &EmptyActionMapEntry() {
  // One static object, because lookups return entries by const reference and a local one would be
  // gone when the caller reads it.
  static const ActionMapEntry empty;
  return empty;
}

int ActionMapEntry::GetPrimaryMove() const {
  if (layered) {
    // The index of a layered entry may belong to another moves type, so handing it out as a move
    // of this graph would start an unrelated move.
    FailedCheck(MotionSource::File, MotionSource::LineSecondaryLayer, "Secondary layer not supported here");
    return -1;
  }
  return move;
}

// The entries are sized by NActions() and hold move indices looked up now, so the type's action
// and move names must be complete. Names added later would not show up in a map already built.
ActionMap::ActionMap(const ParamEntryPtr &cls, MotionType *type) : _class(cls), _type(type) {
  _turnSpeed = MovesFloat(cls, "turnSpeed");
  // This is the posture that FindActionForPosture compares with.
  _upDegree = MovesInt(cls, "upDegree");
  _limitFast = MovesFloat(cls, "limitFast");
  _useFastMove = MovesBool(cls, "useFastMove");
  _leanRRot = MovesSearchedFloat(cls, "leanRRot");
  _leanRShift = MovesSearchedFloat(cls, "leanRShift");
  _leanLRot = MovesSearchedFloat(cls, "leanLRot");
  _leanLShift = MovesSearchedFloat(cls, "leanLShift");
  const int actions = type ? type->NActions() : 0;
  _entries.Realloc(actions);
  const RString context = cls ? cls->GetContext() : RString();
  for (int i = 0; i < actions; ++i) {
    const RStringB &actionName = type->GetActionName(i);
    ParamEntryPtr value = cls >> TextOf(actionName);
    ActionMapEntry entry;
    // An array gives a move and its layer, a plain value a move of the primary layer. With
    // {"Wave", "Gesture"} the entry becomes layered 1 and "Wave" is looked up through
    // GetMoveId(true, ...).
    if (value->IsArray()) {
      const int size = value->GetSize();
      RStringB moveName = size > 0 ? (*value)[0].GetValueInterned() : RStringB();
      RStringB layerName = size > 1 ? (*value)[1].GetValueInterned() : RStringB();
      // Whatever is not "primary", ignoring case, counts as layered. That includes a missing
      // second element, so {"Wave"} alone is layered as well.
      entry.layered = stricmp(TextOf(layerName), "primary") == 0 ? 0 : 1;
      entry.move = type->GetMoveId(entry.layered != 0, moveName);
      // An empty move name is a legal way to say that the action has no move here; a name that was
      // given and not found is reported.
      if (entry.move < 0 && moveName.GetLength() > 0)
        LogReportLine("Invalid layered move %s,%s in action %s (%s)", TextOf(layerName), TextOf(moveName),
                      TextOf(actionName), TextOf(context));
    } else {
      RString moveName = value->GetValue();
      entry.move = type->FindMove(TextOf(moveName));
      if (entry.move < 0 && moveName.GetLength() > 0)
        LogReportLine("Invalid move %s in action %s (%s)", TextOf(moveName), TextOf(actionName), TextOf(context));
    }
    // Added even when no move was found, because the position in the list is the action index that
    // GetEntry takes.
    _entries.Add(entry);
  }
}

ActionMap::~ActionMap() = default;

const ActionMapEntry &ActionMap::GetEntry(int action) const {
  return action >= 0 && action < _entries.Size() ? _entries[action] : EmptyActionMapEntry();
}

// ---- the graph ---------------------------------------------------------------------------

MotionType::MotionType() = default;
MotionType::~MotionType() = default;

void MotionType::Load(const ParamEntryPtr &cls) {
  // Without a usable "skeletonName" the name of the moves class itself serves as the skeleton
  // name.
  ParamEntryPtr skeletonEntry = cls ? cls->FindEntry("skeletonName") : ParamEntryPtr();
  RString skeletonName =
      skeletonEntry && !skeletonEntry->IsClass() ? skeletonEntry->GetValue() : RString(cls ? TextOf(cls->GetName()) : "");
  LoadServices().ProgressRefresh();
  _skeleton = GetSharedSkeleton(RStringB(TextOf(skeletonName)));
  // The patterns must be on the skeleton before any move is built, because the men's moves read
  // their collision capsules with them.
  if (_skeleton && cls) _skeleton->LoadCollisionPatterns(*cls);
  _config = cls;

  _moveNames.Reset();
  ParamEntryPtr states = cls >> "States";
  std::vector<ParamEntryPtr> moveClasses;
  for (int i = 0; i < states->GetEntryCount(); ++i)
    if (ParamEntryPtr state = states->GetEntry(i)) {
      _moveNames.AddValue(TextOf(state->GetName()));
      moveClasses.push_back(state);
    }
  _moveNames.Close();
  _edges.Clear();
  _edges.Realloc(NMoves());
  // Every move gets an edge array, even an empty one, so that indexing by move is valid before
  // LoadEdges starts to fill them.
  for (int i = 0; i < NMoves(); ++i) _edges.Add(AutoArray<MotionEdge>());
  moveClasses.resize(static_cast<size_t>(NMoves()));
  // The classes handed over come from "States"; the replacements in "StatesExt" are picked later,
  // in MovesTypeBase::Load, for the move objects.
  LoadEdges(cls, moveClasses);
  // Every edge array is kept at its size.
  for (int i = 0; i < _edges.Size(); ++i) _edges[i].Realloc(_edges[i].Size());
}

RStringB MotionType::GetMoveName(int move) const {
  if (!IsMove(move)) return RStringB("<none>");
  return _moveNames.GetName(move);
}

int MotionType::FindMove(const char *name) const {
  // An empty name means no move and is not logged; settings such as "equivalentTo" are looked up
  // this way without checking for emptiness first.
  if (!name || !*name) return -1;
  const int move = _moveNames.GetValue(name);
  if (move < 0) LogDebugLine(UnknownValueMessage, name);
  return move;
}

int MotionType::FindActionIndex(const char *name) const {
  if (!name || !*name) return -1;
  return _actionNames.GetValue(name);
}

const RStringB &MotionType::GetActionName(int action) const {
  static const RStringB none;
  return action >= 0 && action < NActions() ? _actionNames.GetName(action) : none;
}

// A map is identified by its type and by the configuration entry it was built from, compared by
// pointer. Two moves that name the same actions class therefore share one map. The returned plain
// pointer stays valid because the bank keeps a counted reference.
ActionMap *MotionType::ActionMapFor(const ParamEntryPtr &cls) {
  for (int i = 0; i < _actionMaps.Size(); ++i) {
    ActionMap *map = _actionMaps[i];
    if (map && map->GetType() == this && map->GetClass().GetPointer() == cls.GetPointer()) return map;
  }
  Ref<ActionMap> map = new ActionMap(cls, this);
  for (int i = 0; i < _actionMaps.Size(); ++i)
    if (!_actionMaps[i]) {
      // An empty slot is filled before the list grows, so the indices of the other maps do not
      // change.
      _actionMaps[i] = map;
      return map;
    }
  _actionMaps.Add(map);
  return map;
}

void MotionType::SetNoActions(const ParamEntryPtr &cls) { _noActions = ActionMapFor(cls); }

const ActionMapEntry &MotionType::FindAction(const ActionMap *map, const char *name) const {
  if (!name || !*name || !map) return EmptyActionMapEntry();
  const int action = _actionNames.GetValue(name);
  if (action < 0) {
    LogReportLine("Bad action name %s - not found in %s", name,
                  map->GetClass() ? TextOf(map->GetClass()->GetName()) : "");
    return EmptyActionMapEntry();
  }
  return map->GetEntry(action);
}

const ActionMapEntry &MotionType::FindActionForPosture(int posture, int action) const {
  if (action < 0) return EmptyActionMapEntry();
  // Several maps may share a posture and the first in the bank wins, even if its entry for the
  // action is empty. The order in which maps are created thus decides the answer.
  for (int i = 0; i < _actionMaps.Size(); ++i)
    if (const ActionMap *map = _actionMaps[i]; map && map->GetUpDegree() == posture) return map->GetEntry(action);
  return EmptyActionMapEntry();
}

// ---- one move ----------------------------------------------------------------------------

MoveInfoBase::MoveInfoBase(MotionType *type, const ParamEntryPtr &cls) {
  ParamEntryPtr actions = type->GetConfig() >> "Actions";
  // Repeated by every move that is built; after the first time ActionMapFor finds the same map
  // again, so this costs a search and no new map.
  type->SetNoActions(actions >> "NoActions");
  RString file = MovesText(cls, "file");
  ParamEntryPtr reversedEntry = cls ? cls->FindEntry("reversed") : ParamEntryPtr();
  // A missing "reversed" means true, and it is not reported, unlike the settings read through the
  // Moves helpers.
  const bool reversed = reversedEntry && !reversedEntry->IsClass() ? reversedEntry->GetBool() : true;
  const bool preload = MovesBool(cls, "preload");
  // A move without a file is valid: its animation stays null and the rest of the settings are
  // still read.
  if (file.GetLength() > 0) {
    AnimationRTName key;
    key.name = NormalizeAnimationName(file);
    key.skeleton = type->GetSkeleton();
    key.reversed = reversed;
    key.streamingAllowed = true;
    _animation = GAnimationRTBank().New(key);
    if (preload && _animation) _animation->AddPreload();
  }
  RString actionsName = MovesText(cls, "Actions");
  _actions = type->ActionMapFor(actions >> TextOf(actionsName));
  const float speed = MovesFloat(cls, "speed");
  // A negative speed is a duration turned into a rate: -4 gives -1 / -4 = 0.25, while 0.25 is kept
  // as it is. Zero is not negative and stays 0, so no division by zero happens here.
  _speed = speed < 0 ? -1.0f / speed : speed;
  _relSpeedMin = MovesFloat(cls, "relSpeedMin");
  _relSpeedMax = MovesFloat(cls, "relSpeedMax");
  _soundEnabled = MovesBool(cls, "soundEnabled");
  _soundOverride = RStringB(TextOf(MovesText(cls, "soundOverride")));
  ParamEntryPtr edges = cls >> "soundEdge";
  if (edges->IsArray()) {
    _soundEdge.Realloc(edges->GetSize());
    for (int i = 0; i < edges->GetSize(); ++i) _soundEdge.Add((*edges)[i].GetFloat());
  }
  // The move names are complete by now, so a move may name one that comes after it in the
  // configuration. The index is stored, not the object, which may not have been created yet.
  _equivalentTo = type->FindMove(TextOf(MovesText(cls, "equivalentTo")));
  _interpolationSpeed = MovesFloat(cls, "interpolationSpeed");
  _interpolationRestart = MovesInt(cls, "interpolationRestart");
  _walkcycles = MovesFloat(cls, "walkcycles");
  _terminal = MovesBool(cls, "terminal");
}

MoveInfoBase::~MoveInfoBase() {
  _soundEdge.Clear();
  _soundOverride = RStringB();
  _actions.Free();
  _animation.Free();
}

bool MoveInfoBase::Preload(const ParamEntryPtr &cls) {
  RString file = MovesText(cls, "file");
  // Nothing to wait for. Answering false would keep the move pending in the loader for ever.
  if (file.GetLength() == 0) return true;
  const bool preload = MovesBool(cls, "preload");
  RString name = NormalizeAnimationName(file);
  // A file that cannot be opened answers true: the move is built with the
  // stand-in animation of a missing file instead of waiting for ever.
  return AnimationRT::RequestPreload(TextOf(name), 1000, preload);
}

// ---- the loadable type -------------------------------------------------------------------

MovesTypeBase::MovesTypeBase() = default;

MovesTypeBase::~MovesTypeBase() {
  _moves.Clear();
  _name = RStringB();
}

// Load builds the moves through this virtual, so a derived type gets its own kind of move object
// without repeating the loading loop.
Ref<MoveInfoBase> MovesTypeBase::CreateMoveInfo(const ParamEntryPtr &cls) { return new MoveInfoBase(this, cls); }

void MovesTypeBase::Load(const RStringB &name) {
  _name = name;
  ParamEntryPtr cls = Pars() >> TextOf(name);

  // Filled before MotionType::Load and before any action map is built, since a map takes its
  // number of entries from this table.
  _actionNames.Reset();
  ParamEntryPtr actions = cls >> "ManActions";
  for (int i = 0; i < actions->GetEntryCount(); ++i)
    if (ParamEntryPtr action = actions->GetEntry(i)) _actionNames.AddValue(TextOf(action->GetName()));

  MotionType::Load(cls);

  if (ParamEntryPtr primary = cls ? cls->FindEntry("primaryActionMaps") : ParamEntryPtr(); primary && primary->IsArray()) {
    // On a fresh type these maps enter the bank ahead of those that the move constructors ask for,
    // which gives them precedence in FindActionForPosture.
    ParamEntryPtr actionClasses = cls >> "Actions";
    for (int i = 0; i < primary->GetSize(); ++i) {
      RStringB mapName = (*primary)[i].GetValueInterned();
      ActionMapFor(actionClasses >> TextOf(mapName));
    }
  }

  const int moves = NMoves();
  _moves.Clear();
  // Sized up front with null entries, because moves are created in the order their data arrives
  // and each must land at its own index.
  _moves.Resize(moves);
  ParamEntryPtr states = cls >> "States";
  ParamEntryPtr statesExt = cls ? cls->FindEntry("StatesExt") : ParamEntryPtr();
  std::vector<ParamEntryPtr> classes(static_cast<size_t>(moves));
  for (int i = 0; i < moves; ++i) {
    const char *moveName = TextOf(GetMoveName(i));
    // An extension replaces the whole class of the move; single settings are not merged here.
    // Moves without one use their class in "States".
    ParamEntryPtr ext = statesExt && statesExt->IsClass() ? statesExt->FindEntry(moveName) : ParamEntryPtr();
    classes[size_t(i)] = ext ? ext : states >> moveName;
  }

  MovesLoadServices &services = LoadServices();
  const PreloadFunction preload = GetPreloadFunction();
  // This first pass asks for the data of all moves and ignores the answers, so the requests are
  // out together before the loader starts to wait for single moves.
  for (int i = 0; i < moves; ++i) {
    services.ProgressRefresh();
    (void)preload(classes[size_t(i)]);
    services.ProgressRefresh();
  }
  // Taken after the requests were issued, so the logged time covers the waiting and the building
  // of the moves but not that first pass.
  const int32_t start = GetAppTimeMs();
  services.ProcessAllRequests();

  std::vector<int> pending;
  for (int i = 0; i < moves; ++i) pending.push_back(i);
  // Polls until every move is built. A move whose data is not ready is stepped over and tried
  // again in the next pass, so one slow file does not hold back the others. The loop has no time
  // limit and relies on the preload function answering true in the end.
  while (!pending.empty()) {
    KeepLoaderAlive();
    for (size_t at = 0; at < pending.size();) {
      const int move = pending[at];
      const ParamEntryPtr &moveClass = classes[size_t(move)];
      if (!preload(moveClass)) {
        KeepLoaderAlive();
        ++at;
        continue;
      }
      _moves[move] = CreateMoveInfo(moveClass);
      const char *moveName = TextOf(GetMoveName(move));
      if (AnimationRT *animation = _moves[move] ? _moves[move]->GetAnimation() : nullptr) {
        const bool looped = MovesBool(moveClass, "looped");
        const int current = animation->GetLooped();
        // A negative state means that looping was not set yet. If one move has set it to 1 and a
        // later move with the same animation says false, the difference is reported and the later
        // move wins.
        if (current >= 0 && current != (looped ? 1 : 0))
          LogReportLine("Warning: looped for animation: %s differs (looped now %d)! MoveName: %s",
                        TextOf(animation->GetName()), looped ? 1 : 0, moveName);
        animation->SetLooped(looped);
      } else {
        LogDebugLine("Warning: Animation %s not loaded", moveName);
      }
      KeepLoaderAlive();
      // The next pending move slides into this position, so the index is not advanced; doing so
      // would skip it for this pass.
      pending.erase(pending.begin() + static_cast<std::ptrdiff_t>(at));
    }
    services.HandleCompletedRequests();
  }

  const int32_t elapsed = GetAppTimeMs() - start;
  if (elapsed > SlowLoadMs) LogDebugLine("MoveInfo %s load time %d ms", TextOf(name), elapsed);
}

MoveInfoBase *MovesTypeBase::GetMoveInfo(int move) const {
  return move >= 0 && move < _moves.Size() ? _moves[move].GetRef() : nullptr;
}

ActionMap *MovesTypeBase::GetMoveActions(int move) const {
  MoveInfoBase *info = GetMoveInfo(move);
  return info ? info->GetActions() : nullptr;
}

// The equivalence is followed one step: if move 3 names 5 and 5 names 7, the answer for 3 is 5.
int MovesTypeBase::GetEquivalentMove(int move) const {
  MoveInfoBase *info = GetMoveInfo(move);
  if (!info) return -1;
  const int equivalent = info->GetEquivalentTo();
  return equivalent >= 0 ? equivalent : move;
}

static int GMovesSharedDataReleases = 0;
void ReleaseMovesSharedData() { ++GMovesSharedDataReleases; }
int MovesSharedDataReleases() { return GMovesSharedDataReleases; }
