// The man's test against the objects around him: how deep a frame would put
// him inside them, the contact flags the collision resolution reads, the
// surfaces low enough to step onto, the shortest push out of the contacts,
// and the automatic actions (ladders) that start when the player walks into
// an object.
#include <cmath>
#include <cstdint>

#include "El/Common/perfLog.hpp"
#include "Es/Framework/appFrame.hpp"
#include "Es/Strings/crt.hpp"
#include "lib/AI/aiBrain.hpp"
#include "lib/Landscape/landscape.hpp"
#include "lib/Objects/collisionLevel.hpp"
#include "lib/Objects/objectCollision.hpp"
#include "lib/Shape/shape.hpp"
#include "lib/Soldiers/man.hpp"
#include "lib/Soldiers/manCollision.hpp"
#include "lib/Ui/uiActions.hpp"
#include "lib/World/glob.hpp"

namespace ManObjCollSource {
constexpr const char *File = "lib/soldierOld";
constexpr int ActionLine = 7385;
constexpr const char *ActionExpression = "action.action";
} // namespace ManObjCollSource

namespace {

// How long the player presses against an object before its action starts.
constexpr int32_t MocActionDelay = 750;
// Depths a group starts from.
constexpr float MocNoDepth = 1000000.0f;
// A record whose walkable surface lies this far below its point fails.
constexpr float MocSurfaceBelow = -0.01f;
// The highest step a man takes onto a surface.
constexpr float MocStepHeight = 0.5f;
// Projected normals shorter than this are no direction.
constexpr float MocMinProjected = 0.1f;
// Chosen normals may oppose each other this much.
constexpr float MocOpposedNormals = -0.01f;
// The approximate push divides by n . n'' only from this on.
constexpr float MocMinAlong = 0.1f;
// The exact search runs below this many groups.
constexpr int MocExactGroups = 8;
// The push-out is lengthened by this.
constexpr float MocPushMargin = 0.01f;

// The object a record belongs to: the top object when a proxy of it was hit.
Object *MocObject(const CollisionInfo &info) {
  return info.parentObject ? info.parentObject.GetRef() : info.object.GetRef();
}
// The object whose geometry was hit when it is not the record's object.
Object *MocHitObject(const CollisionInfo &info) {
  return info.parentObject ? info.object.GetRef() : nullptr;
}
// The component of the object: object contacts carry i * 100000 + j.
int MocComponent(const CollisionInfo &info) { return info.component > 0 ? info.component / 100000 : 0; }

bool MocFinite(const Vector3P &v) { return std::isfinite(v.X()) && std::isfinite(v.Y()) && std::isfinite(v.Z()); }

// The record left out of the grouping: no object, or one that takes no part
// in collisions.
bool MocLeftOut(const CollisionInfo &info) {
  const Object *object = MocObject(info);
  return !object || !object->CanCollide();
}

bool MocVegetation(const Object &object) {
  const LODShapeWithShadow *shape = object.GetShape();
  const char *name = shape ? shape->GetPropertyClass().Data() : nullptr;
  if (!name) return false;
  const ObjectModuleNames &names = ObjectNames();
  return stricmp(name, names.bushHard.Data()) == 0 || stricmp(name, names.bushSoft.Data()) == 0 ||
         stricmp(name, names.treeSoft.Data()) == 0;
}

bool MocIsBoarding(int32_t type) { return type >= ATGetInCommander && type <= ATGetInTurret; }
bool MocIsAutoAction(int32_t type) { return MocIsBoarding(type) || type == ATLadderOnDown || type == ATLadderOnUp; }

// One (object, component) pair with its records (indices into the kept
// buffer) and their normals and depths as the push-out uses them.
struct MocGroup {
  Object *object = nullptr;
  int component = 0;
  AutoArray<int> records;
  float depth = MocNoDepth;
};

struct MocPair {
  const Object *object;
  int component;
  bool operator==(const MocPair &o) const { return object == o.object && component == o.component; }
};

// The exact search: one record with a depth from every group, each normal
// opposing none chosen before it by more than MocOpposedNormals; the
// shortest final push wins, the first of equals. Visits at most budget
// records; false when the budget ran out.
class MocExactSearch {
public:
  MocExactSearch(const AutoArray<MocGroup> &groups, const AutoArray<Vector3P> &normals,
                 const AutoArray<float> &depths, int budget)
      : _groups(groups), _normals(normals), _depths(depths), _budget(budget) {
    _chosen.Resize(groups.Size());
  }
  bool Run() {
    Visit(0, VZero);
    return !_exhausted;
  }
  bool Found() const { return _found; }
  const Vector3P &Best() const { return _best; }

private:
  void Visit(int g, const Vector3P &p) {
    if (g == _groups.Size()) {
      const float length2 = p.SquareSize();
      if (!_found || length2 < _bestLength2) {
        _found = true;
        _best = p;
        _bestLength2 = length2;
      }
      return;
    }
    for (int r : _groups[g].records) {
      if (_exhausted) return;
      if (_depths[r] == 0) continue;
      if (++_visited > _budget) {
        _exhausted = true;
        return;
      }
      const Vector3P &n = _normals[r];
      bool opposed = false;
      for (int k = 0; k < g && !opposed; ++k) opposed = n.DotProduct(_normals[_chosen[k]]) < MocOpposedNormals;
      if (opposed) continue;
      const float amount = _depths[r] - n.DotProduct(p);
      _chosen[g] = r;
      Visit(g + 1, amount > 0 ? p + n * amount : p);
    }
  }

  const AutoArray<MocGroup> &_groups;
  const AutoArray<Vector3P> &_normals;
  const AutoArray<float> &_depths;
  AutoArray<int> _chosen;
  int _budget;
  int _visited = 0;
  bool _exhausted = false;
  bool _found = false;
  Vector3P _best{0, 0, 0};
  float _bestLength2 = 0;
};

// The approximate rule: each group's shallowest record with a depth, in
// group order; the push turns aside from a normal that opposes it.
Vector3P MocApproximatePush(const AutoArray<MocGroup> &groups, const AutoArray<Vector3P> &normals,
                            const AutoArray<float> &depths) {
  Vector3P p = VZero;
  for (const MocGroup &group : groups) {
    int pick = -1;
    for (int r : group.records)
      if (depths[r] != 0 && (pick < 0 || depths[r] < depths[pick])) pick = r;
    if (pick < 0) continue;
    const Vector3P &n = normals[pick];
    const float along = n.DotProduct(p);
    const float d = depths[pick] - along;
    if (!(d > 0)) continue;
    if (along >= 0) {
      p += n * d;
      continue;
    }
    const Vector3P m = p * (1.0f / p.Size());
    const Vector3P aside = n - m * n.DotProduct(m);
    const float nn = n.DotProduct(aside);
    if (!(nn >= MocMinAlong)) return VZero;
    p += aside * (d / nn);
  }
  return p;
}

} // namespace

bool Man::CanCollide() const {
  if (_ignoreCollisions) return false;
  if (IsDead() && _whenKilled != 0 && !_fallenDown && int64_t(_whenKilled) + 5000 <= int64_t(Glob().time))
    return false;
  return true;
}

void Man::CollectObjectContacts(CollisionBuffer &result, const Matrix4P &frame, bool precise) {
  if (GLandscape) GLandscape->StaticObjectCollision(result, this, frame, false, precise);
}

float Man::TestObjectCollision(const Matrix4P &frame, bool updateFlags, Vector3P *push, bool cursorUpdate,
                               AutoArray<Ref<Object>> *objects) {
  if (push) *push = VZero;
  if (updateFlags) _collidedMenOnly = _collidedSolid = false;
  _collidedSoft = false;
  if ((!IsLocal() && GetRemotePlayer() == 1) || !CanCollide()) return 0;
  const bool precise = !_fallenDown && _preciseCollision;

  CollisionBuffer contacts;
  {
    PROFILE_SCOPE(manCl, "other");
    CollectObjectContacts(contacts, frame, precise);
  }
  if (contacts.Size() == 0) {
    if (cursorUpdate) ClearCursorObject();
    return 0;
  }
  const int32_t now = Glob().time;
  for (const CollisionInfo &info : contacts)
    if (const Object *object = MocObject(info); object && MocVegetation(*object)) {
      _vegetationContactTime = now;
      break;
    }

  const bool landContact = GetLandContact();
  Vector3P up(-_groundTiltX, 1, -_groundTiltZ);
  up.Normalize();

  // The walkable-surface filter: runs of records of one pair that the man
  // can step onto (or, while retrying steady, any but soft objects' first
  // components) are ignored.
  AutoArray<MocPair> ignored;
  if (!_fallenDown) {
    for (int i = 0; i < contacts.Size();) {
      if (MocLeftOut(contacts[i])) {
        ++i;
        continue;
      }
      Object *object = MocObject(contacts[i]);
      const MocPair pair{object, MocComponent(contacts[i])};
      int end = i + 1;
      while (end < contacts.Size() && !MocLeftOut(contacts[end]) &&
             MocPair{MocObject(contacts[end]), MocComponent(contacts[end])} == pair)
        ++end;
      const LODShapeWithShadow *shape = object->GetShape();
      const int geometry = shape ? shape->FindGeometryLevel() : -1;
      const bool hasLevel = geometry >= 0 && geometry < shape->NLevels();
      const bool forced = _retriedSteady && !(object->GetSoft() && pair.component == 0);
      bool passes = true;
      for (int r = i; hasLevel && passes && !forced && r < end; ++r) {
        const CollisionInfo &info = contacts[r];
        Object *surfaceObject = pair.component != 0 && MocHitObject(info) ? MocHitObject(info) : object;
        float height = Object::NoWalkableSurface;
        {
          // The object stays animated for this record only.
          CollisionLevelScope animated(*object, geometry, nullptr);
          height = surfaceObject->WalkableSurfaceHeight(surfaceObject->GetInvTransform().FastTransform(info.pos));
        }
        if (!(height > MocSurfaceBelow)) {
          passes = false;
        } else if (landContact) {
          const Vector3P top = info.pos + Vector3P(0, height, 0);
          passes = (top - _groundPoint).DotProduct(up) < MocStepHeight * up.Y();
        } else {
          passes = height < MocStepHeight;
        }
      }
      if ((hasLevel && passes) || forced) ignored.Add(pair);
      i = end;
    }
  }
  CollisionBuffer kept;
  for (const CollisionInfo &info : contacts) {
    if (MocLeftOut(info)) continue;
    const MocPair pair{MocObject(info), MocComponent(info)};
    bool skip = false;
    for (const MocPair &p : ignored) skip = skip || p == pair;
    if (!skip) kept.Add(info);
  }
  // Men only until an object of another kind is met; so too when every
  // contact was a surface to step onto.
  if (updateFlags) _collidedMenOnly = true;
  if (kept.Size() == 0) {
    if (cursorUpdate) ClearCursorObject();
    return 0;
  }

  // Groups and flags.
  AutoArray<MocGroup> groups;
  for (int r = 0; r < kept.Size(); ++r) {
    const CollisionInfo &info = kept[r];
    Object *object = MocObject(info);
    const int component = MocComponent(info);
    const bool soft = object->GetSoft();
    int g = 0;
    while (g < groups.Size() && !(groups[g].object == object && groups[g].component == component)) ++g;
    if (g < groups.Size()) {
      groups[g].records.Add(r);
      if (updateFlags && !soft) _bumped = true;
      continue;
    }
    MocGroup &group = groups[groups.Add(MocGroup())];
    group.object = object;
    group.component = component;
    group.records.Add(r);
    if (objects) objects->Add(Ref<Object>(object));
    if (updateFlags) {
      if (!CastToPerson(object)) _collidedMenOnly = false;
      if (!soft) _bumped = true;
      if (!soft || component > 0) _collidedSolid = true;
    }
    if (soft && component == 0) _collidedSoft = true;
  }
  _objectContact = true;

  float depth = 0;
  int deepest = -1;
  for (int g = 0; g < groups.Size(); ++g) {
    MocGroup &group = groups[g];
    for (int r : group.records) group.depth = std::fmin(group.depth, kept[r].under);
    if (deepest < 0 || group.depth > depth) {
      depth = group.depth;
      deepest = g;
    }
  }
  if (cursorUpdate) UpdateContactAction(groups[deepest].object);
  if (!push) return depth;

  // Normals and depths for the push; with land contact both are taken
  // into the ground plane.
  AutoArray<Vector3P> normals;
  AutoArray<float> depths;
  normals.Resize(kept.Size());
  depths.Resize(kept.Size());
  for (int r = 0; r < kept.Size(); ++r) {
    Vector3P n = kept[r].dirOut;
    float d = kept[r].under;
    if (!MocFinite(n)) n = VZero;
    if (landContact) {
      const Vector3P projected = n - up * n.DotProduct(up);
      const float length = projected.Size();
      if (length > MocMinProjected) {
        n = projected * (1.0f / length);
        d /= length;
      } else {
        n = VZero;
        d = 0;
      }
    }
    normals[r] = n;
    depths[r] = d;
  }
  for (const MocGroup &group : groups) {
    bool usable = false;
    for (int r : group.records) usable = usable || depths[r] != 0;
    if (!usable) return depth;
  }

  Vector3P p = VZero;
  bool exact = false;
  if (groups.Size() < MocExactGroups) {
    MocExactSearch search(groups, normals, depths, PushSearchBudget);
    if (search.Run() && search.Found()) {
      p = search.Best();
      exact = true;
    }
  }
  if (!exact) p = MocApproximatePush(groups, normals, depths);
  const float length = p.Size();
  if (length > 0) p += p * (MocPushMargin / length);
  *push = p;
  return depth;
}

void Man::UpdateContactAction(Object *object) {
  const int32_t now = Glob().time;
  if (object != _cursorObject.GetLink()) {
    _cursorObject = SoftLink<Object>(object);
    _cursorActionDone = false;
    _cursorAction = ATNone;
    _cursorCheckTime = now + MocActionDelay;
  }
  if (_cursorActionDone) return;
  AIBrain *unit = GetBrain();
  EntityAI *target = CastToEntityAI(object);
  if (!unit || !unit->IsPlayer() || !target) {
    _cursorActionDone = true;
    return;
  }
  const MovesTypeMan *moves = GetMovesType();
  const MoveInfoMan *move = moves ? GetManMoveInfo(*moves, _moves._primary._move.move) : nullptr;
  if (_fallenDown || !move || !move->_enableAutoActions) {
    _cursorAction = ATNone;
    _cursorCheckTime = now + MocActionDelay;
    return;
  }
  AutoArray<UIAction> actions;
  target->GetActions(actions, unit, true, true);
  int best = -1;
  for (int i = 0; i < actions.Size(); ++i) {
    if (!actions[i].action) {
      FailedAssertion(ManObjCollSource::File, ManObjCollSource::ActionLine, ManObjCollSource::ActionExpression);
      continue;
    }
    if (!MocIsAutoAction(actions[i].action->GetType())) continue;
    if (best < 0 || actions[i].priority > actions[best].priority) best = i;
  }
  if (best < 0) {
    _cursorAction = ATNone;
  } else if (const int32_t type = actions[best].action->GetType(); type == _cursorAction) {
    if (!MocIsBoarding(type) && now >= _cursorCheckTime) {
      StartAction(actions[best].action, unit);
      _cursorActionDone = true;
    }
    return;
  } else {
    _cursorAction = type;
  }
  _cursorCheckTime = now + MocActionDelay;
}
