// Configured model animations: the per-level geometry of an animation
// (bone, centre, axis), the animation types with their value mapping and
// transforms, their factories and binary transfer, and the animation holder.
#include "lib/Animation/animation.hpp"

#include <cmath>
#include <cstring>
#include <limits>

#include "El/Math/fastScalar.hpp"
#include "El/Math/scalarHelpers.hpp"
#include "El/ParamFile/paramFile.hpp"
#include "El/QStream/serializeBin.hpp"
#include "Es/Framework/appFrame.hpp"
#include "Es/Strings/crt.hpp"
#include "lib/Engine/paramFileExt.hpp"
#include "lib/Animation/rtAnimation.hpp"

namespace {
constexpr const char *AnimationSourceFile = "lib/animation";
constexpr int LineLegacySelection = 1021;
// A version below this carries a legacy selection index per level.
constexpr int32_t VersionWithoutLegacySelection = 32;
// Pi / 180, applied to the "angle" of the generic type: 90 becomes about 1.5708.
constexpr float DegreesToRadians = 0.017453292f;

// A name without data counts as empty, just like one whose first character is the terminator.
bool IsEmpty(const RStringB &name) { return !name.Data() || !*name.Data(); }
const char *Text(const RStringB &name) { return name.Data() ? name.Data() : ""; }
const char *AltOrNull(const RStringB &name) { return IsEmpty(name) ? nullptr : name.Data(); }

// Folds ASCII letters only; a null text gives an empty name, which the definitions treat as not
// given.
RStringB Lower(const char *text) {
  std::string s = text ? text : "";
  for (char &c : s) c = AsciiLower(c);
  return RStringB(s.c_str());
}

// The bytes between the read position and the end of the loaded data.
uint32_t BytesLeft(const SerializeBinStream &f) {
  // Without a load stream there is nothing left to read. A position past the end also gives 0,
  // because the unsigned difference would otherwise wrap to a huge count and defeat the size
  // checks made with it.
  const QIStream *in = f.GetLoadStream();
  if (!in) return 0;
  const uint32_t size = in->DataSize(), pos = in->TellG();
  return pos < size ? size - pos : 0;
}

const char *LevelText(const LODShape *model, int level) { return LevelResolutionName(model->Resolution(level)); }

// The selection (name, else the alternative) of the level, or of the memory
// level by the rules of the memory switch; found receives the level used.
int FindAxisSelection(const LODShape *model, int level, bool memory, const char *name, const char *altName,
                      int &found) {
  // With memory off the level itself is searched first and the memory level is the fallback. With
  // memory on only the memory level is searched, or the level itself when the model has none. The
  // returned index belongs to the level in found, so callers must lock that one.
  const int memoryLevel = model->FindMemoryLevel();
  if (!memory) {
    found = level;
    int index = model->FindNamedSelAlt(level, name, altName);
    if (index < 0 && memoryLevel >= 0) {
      found = memoryLevel;
      index = model->FindNamedSelAlt(memoryLevel, name, altName);
    }
    return index;
  }
  found = memoryLevel >= 0 ? memoryLevel : level;
  return model->FindNamedSelAlt(found, name, altName);
}

// A point of a selection; a vertex index past the level reads as zero.
Vector3P SelectionPoint(const Shape &level, const NamedSelection &sel, int i) {
  int v = sel.Vertices()[i];
  return v >= 0 && v < level.NVertex() ? level.Pos(v) : Vector3P(0, 0, 0);
}

// The selection's centre in the level, found by the memory rules; false
// (centre zero) when the selection is missing; empty tells whether it has
// no points.
bool AxisSelectionCenter(const LODShape *model, int level, bool memory, const char *name, Vector3P &center,
                         bool &empty) {
  center = Vector3P(0, 0, 0);
  empty = true;
  int found = level;
  int index = FindAxisSelection(model, level, memory, name, nullptr, found);
  if (index < 0) return false;
  ShapeUsedLock lock(model, found);
  // A level that cannot be locked still counts as found, but with empty left true and the centre
  // at zero.
  if (!lock) return true;
  empty = lock->NamedSel(index).Vertices().Size() == 0;
  center = SelectionCenter(*lock.GetShape(), index);
  return true;
}

void ReportUndefinedAxis(const LODShape *model, int level, const AnimationBase &animation) {
  const RStringB *names = animation.GetSelectionNames();
  LogReportLine("Error: level %f of model %s doesn't have axis %s properly defined", double(model->Resolution(level)),
                model->GetName(), names ? Text(names[0]) : "");
}

// The point of a named selection of the level (its first vertex).
Vector3P PointOf(const LODShape *model, int level, const RStringB &name) {
  // A zero point also stands for a level that cannot be locked. When that happens to both ends of
  // an axis, their difference is zero and the rotation code takes its undefined-axis branch.
  ShapeUsedLock lock(model, level);
  if (!lock) return Vector3P(0, 0, 0);
  return model->NamedPointPosition(level, Text(name));
}

// A half turn about the Y axis: (1, 2, 3) becomes (-1, 2, -3). Being a rotation about the origin,
// it suits both points and directions.
Vector3P NegateXZ(const Vector3P &v) { return Vector3P(-v.X(), v.Y(), -v.Z()); }

// A frame whose direction is the axis: up (0, 0, 1), or (0, 1, 0) for an
// axis close to it.
Matrix4P AxisFrame(const Vector3P &axis, const Vector3P &position) {
  // Up must not be parallel to the direction, or the frame would collapse. For a unit axis the
  // limit of 0.9 means within about 26 degrees of the Z axis, either way along it.
  Vector3P up = std::fabs(axis.DotProduct(VForward)) > 0.9f ? VUp : VForward;
  Matrix4P frame;
  frame.SetDirectionAndUp(axis, up);
  frame.SetPosition(position);
  return frame;
}

Matrix4P Translation(const Vector3P &t) {
  Matrix4P m;
  m.SetTranslation(t);
  return m;
}

// Reads a string, float or bool entry with the required access when asked.
RString ReadString(const ParamEntry &cls, const char *key) { return (cls >> key)->GetValue(); }
float ReadFloat(const ParamEntry &cls, const char *key) { return (cls >> key)->GetFloat(); }
Vector3P ReadVector(const ParamEntry &cls, const char *key) {
  ParamEntryPtr entry = cls >> key;
  Vector3P v(0, 0, 0);
  // An entry that is not an array gives zero. A short array leaves the rest at zero, so {1, 2}
  // reads as (1, 2, 0), and elements after the third are ignored.
  if (entry->IsArray())
    for (int i = 0; i < 3 && i < entry->GetSize(); ++i) v[i] = (*entry)[i].GetFloat();
  return v;
}
bool ReadOptionalBool(const ParamEntry &cls, const char *key, bool fallback) {
  ParamEntryPtr entry = cls.FindEntry(key);
  return entry ? entry->GetBool() : fallback;
}
RStringB ReadOptionalName(const ParamEntry &cls, const char *key) {
  ParamEntryPtr entry = cls.FindEntry(key);
  return entry ? Lower(entry->GetValue().Data()) : RStringB();
}
} // namespace

// AnimationType::Load looks up "sourceAddress" here and takes the result only when it lies between
// clamp and mirror.
const EnumNameEntry AnimSourceAddressNames[] = {
    {AnimAddressClamp, "Clamp"},
    {AnimAddressLoop, "Loop"},
    {AnimAddressMirror, "Mirror"},
    {-1, ""},
};

// ---- bone binding ----------------------------------------------------------------------

AnimationBase::AnimationBase() {
  // -1 marks a level without a bone. GetRotation and GetTranslation answer identity for such a
  // level, and its centre and axis are left out of the binary data.
  for (int32_t &b : _bone) b = -1;
}
AnimationBase::~AnimationBase() = default;

// The level plays no part here; AnimationWithAxis overrides this to reject levels that lack the
// axis. The second name is tried only when the first has no bone.
int AnimationBase::FindBone(const LODShape *model, int level) const {
  const Skeleton *skeleton = model->_skeleton;
  const RStringB *names = GetSelectionNames();
  if (!skeleton || !names) return -1;
  int bone = skeleton->FindBoneExact(names[0]);
  if (bone < 0 && !IsEmpty(names[1])) bone = skeleton->FindBoneExact(names[1]);
  return bone;
}

// Binds in two steps: a named selection present in the level gives the bone of that name,
// otherwise the virtual FindBone searches the skeleton directly. On a model that is not skeletal
// the stored bone stays as it was.
void AnimationBase::BindBone(const LODShape *model, int level) {
  if (level < 0 || level >= MaxLODLevels || model->_animationType != AnimTypeSkeletal) return;
  const RStringB *names = GetSelectionNames();
  int found = -1;
  RString foundName;
  if (names && (!IsEmpty(names[0]) || !IsEmpty(names[1]))) {
    ShapeUsedLock lock(model, level);
    if (lock) {
      found = model->FindNamedSelAlt(level, Text(names[0]), AltOrNull(names[1]));
      // The name is taken while the level is locked, since the lock ends before the skeleton is
      // searched.
      if (found >= 0) foundName = lock->NamedSel(found).GetName();
    }
  }
  if (found >= 0) {
    const Skeleton *skeleton = model->_skeleton;
    // A selection without a bone of its name gives -1 here; FindBone is not tried as a second
    // chance.
    _bone[level] = skeleton ? skeleton->FindBoneExact(RStringB(foundName.Data() ? foundName.Data() : "")) : -1;
  } else {
    _bone[level] = FindBone(model, level);
  }
}

void AnimationBase::SerializeBinLevel(SerializeBinStream &f, int level) {
  // A level outside the arrays is an error when loading, while saving simply writes nothing for
  // it.
  if (level < 0 || level >= MaxLODLevels) {
    if (f.IsLoading()) f.SetError(LSUnsupportedFormat);
    return;
  }
  int32_t selection = -1;
  // The old index must be consumed so that the bone index behind it is read from the right place.
  // Its value serves only the check below; saving to such a version writes -1.
  if (f.GetVersion() < VersionWithoutLegacySelection) f.Transfer(selection);
  f.Transfer(_bone[level]);
  if (f.IsLoading() && _bone[level] < 0 && selection >= 0)
    FailedAssertion(AnimationSourceFile, LineLegacySelection, "((_bone[level])>=0) || selection<0");
}

void Animation::SetSelection(const char *name, const char *altName) {
  // Old bindings belong to the old names, so each level must go through BindBone again after this
  // call.
  for (int32_t &b : _bone) b = -1;
  _names[0] = Lower(name);
  _names[1] = Lower(altName);
  _configured = true;
}

// ---- axis definitions ------------------------------------------------------------------

AnimationDef::AnimationDef(const char *selection, const char *altSelection, const char *name1, const char *name2,
                           bool memory)
    : _names{Lower(selection), Lower(altSelection)}, _name1(Lower(name1)), _name2(Lower(name2)), _memory(memory) {}
AnimationDef::~AnimationDef() = default;

// Stricter than FindAxisSelection: it looks in exactly one level. With _memory set, a model
// without a memory level has no axis here, and without _memory the memory level is not consulted.
bool AnimationDef::HasAxisSelection(const LODShape *model, int level, const RStringB &name) const {
  if (IsEmpty(name)) return false;
  int where = level;
  if (_memory) {
    where = model->FindMemoryLevel();
    if (where < 0) return false;
  }
  ShapeUsedLock lock(model, where);
  return lock && lock->FindNamedSel(name.Data()) >= 0;
}

// One selection holds both ends of this axis and the second name is an alternative for it, so
// either is enough.
bool AnimationRotationAxisDef::HasAxis(const LODShape *model, int level) const {
  return HasAxisSelection(model, level, _name1) || HasAxisSelection(model, level, _name2);
}
// The two names are the begin and the end point, so both must be present.
bool AnimationRotationOrientedAxisDef::HasAxis(const LODShape *model, int level) const {
  return HasAxisSelection(model, level, _name1) && HasAxisSelection(model, level, _name2);
}
// When neither name is given both tests fail. A bone then comes only from a selection that
// BindBone finds in the level itself, not from the name search in FindBone.
bool AnimationRotationAxisAlignedAxisDef::HasAxis(const LODShape *model, int level) const {
  return HasAxisSelection(model, level, _name1) || HasAxisSelection(model, level, _name2);
}
bool AnimationTranslationAxisDef::HasAxis(const LODShape *model, int level) const {
  return HasAxisSelection(model, level, _name1) || HasAxisSelection(model, level, _name2);
}
bool AnimationTranslationOrientedAxisDef::HasAxis(const LODShape *model, int level) const {
  return HasAxisSelection(model, level, _name1) && HasAxisSelection(model, level, _name2);
}

// The first vertex becomes p1 and the vertex farthest from it p2, so the vertex order decides the
// direction. With points at x = 5, 0 and 9, p1 is 5 and p2 is 0 (squared distances 25 and 16), and
// the axis points towards -X. On false both points are left unset.
bool GetAxisPoints(Vector3P &p1, Vector3P &p2, const LODShape *model, int level, bool memory, const char *name,
                   const char *altName) {
  int found = level;
  int index = FindAxisSelection(model, level, memory, name, altName, found);
  // Locks the level in found, not the requested one, because index counts the selections of that
  // level.
  ShapeUsedLock lock(model, found);
  if (index < 0 || !lock) {
    LogReportLine("Missing axis in model %s:%s, axis %s", model->GetName(), LevelText(model, level), name ? name : "");
    return false;
  }
  const Shape &shape = *lock.GetShape();
  const NamedSelection &sel = shape.NamedSel(index);
  const int n = sel.Vertices().Size();
  if (n < 2) {
    LogReportLine("Axis has less than two points, in model %s:%s, sel %s", model->GetName(), LevelText(model, level),
                  name ? name : "");
    // Too few points still make an axis: a tiny step along X from the one point, or from the
    // origin. The result is true, so a rotation goes on and normalises it to the X direction.
    p1 = n > 0 ? SelectionPoint(shape, sel, 0) : Vector3P(0, 0, 0);
    p2 = p1 + Vector3P(0.001f, 0, 0);
    return true;
  }
  p1 = SelectionPoint(shape, sel, 0);
  p2 = SelectionPoint(shape, sel, 1);
  float farthest = p2.Distance2(p1);
  for (int i = 2; i < n; ++i) {
    Vector3P p = SelectionPoint(shape, sel, i);
    float d = p.Distance2(p1);
    // The comparison is strict, so among equally distant vertices the earliest stays.
    if (d > farthest) {
      farthest = d;
      p2 = p;
    }
  }
  return true;
}

// The plain mean of the selection's points. An empty selection returns zero before the division,
// and a vertex index outside the level adds a zero point but still counts in n.
Vector3P SelectionCenter(const Shape &level, int selection) {
  const NamedSelection &sel = level.NamedSel(selection);
  const int n = sel.Vertices().Size();
  if (n == 0) return Vector3P(0, 0, 0);
  Vector3P sum(0, 0, 0);
  for (int i = 0; i < n; ++i) sum += SelectionPoint(level, sel, i);
  return sum * (1.0f / float(n));
}

void AnimationRotationAxisDef::InitLevel(AnimationRotation &animation, const LODShape *model, int level) const {
  // Binding comes first because the bone decides whether an axis is looked up at all. A level
  // without one gets a placeholder and no log line.
  animation.BindBone(model, level);
  if (animation.GetBone(level) < 0) {
    animation.SetCenterAndAxis(level, VZero, VForward);
    return;
  }
  Vector3P p1, p2;
  if (!GetAxisPoints(p1, p2, model, level, _memory, Text(_name1), AltOrNull(_name2))) {
    animation.SetCenterAndAxis(level, VZero, VAside);
    return;
  }
  Vector3P axis = p2 - p1;
  // Coincident points have no direction and cannot be normalised. The centre is still known, so
  // only the axis is replaced.
  if (axis.SquareSize() <= 0) {
    ReportUndefinedAxis(model, level, animation);
    animation.SetCenterAndAxis(level, p1, VAside);
    return;
  }
  // The axis runs from p1 to p2; swapping the points would reverse the sense of the rotation.
  animation.SetCenterAndAxis(level, p1, axis.Normalized());
}

void AnimationRotationOrientedAxisDef::InitLevel(AnimationRotation &animation, const LODShape *model,
                                                 int level) const {
  animation.BindBone(model, level);
  // The test is on the selection in this level, not on the bone, which BindBone may also have
  // found by name in the skeleton.
  if (model->FindNamedSelAlt(level, Text(_names[0]), AltOrNull(_names[1])) < 0) {
    animation.SetCenterAndAxis(level, VZero, VForward);
    return;
  }
  int where = level;
  // The end points come from the memory level when asked, and there is no fallback to the level
  // itself if the model has none.
  if (_memory) {
    where = model->FindMemoryLevel();
    if (where < 0) {
      animation.SetCenterAndAxis(level, VZero, VForward);
      return;
    }
  }
  Vector3P begin = PointOf(model, where, _name1);
  Vector3P end = PointOf(model, where, _name2);
  Vector3P axis = end - begin;
  if (axis.SquareSize() <= 0) {
    ReportUndefinedAxis(model, level, animation);
    animation.SetCenterAndAxis(level, begin, VAside);
    return;
  }
  animation.SetCenterAndAxis(level, begin, axis.Normalized());
}

void AnimationRotationAxisAlignedAxisDef::InitLevel(AnimationRotation &animation, const LODShape *model,
                                                    int level) const {
  // What matters here is the centre: GetRotationX, GetRotationY and GetRotationZ have fixed
  // directions and do not read the stored axis.
  animation.BindBone(model, level);
  if (animation.GetBone(level) < 0) {
    animation.SetCenterAndAxis(level, VZero, VForward);
    return;
  }
  Vector3P center;
  bool empty = true;
  // A named axis supplies the centre from its own selection; without a name the animated selection
  // turns about its own centre.
  if (!IsEmpty(_name1)) {
    if (!AxisSelectionCenter(model, level, _memory, Text(_name1), center, empty)) {
      LogReportLine("Missing axis in model %s:%s, sel %s, axis %s", model->GetName(), LevelText(model, level),
                    Text(_names[0]), Text(_name1));
      animation.SetCenterAndAxis(level, VZero, VUp);
      return;
    }
    // A selection without points is reported but not refused; the rotation then goes about the
    // origin.
    if (empty)
      LogReportLine("Axis has no point in model %s:%s, sel %s", model->GetName(), LevelText(model, level),
                    Text(_names[0]));
    animation.SetCenterAndAxis(level, empty ? VZero : center, VAside);
    return;
  }
  // This lookup is in the level itself whatever _memory says, since the animated selection is what
  // is being centred.
  int index = model->FindNamedSelAlt(level, Text(_names[0]), AltOrNull(_names[1]));
  if (index < 0) {
    LogReportLine("Implicit axis selection missing %s:%s, sel %s", model->GetName(), LevelText(model, level),
                  Text(_names[0]));
    animation.SetCenterAndAxis(level, VZero, VAside);
    return;
  }
  ShapeUsedLock lock(model, level);
  animation.SetCenterAndAxis(level, lock ? SelectionCenter(*lock.GetShape(), index) : VZero, VAside);
}

void AnimationTranslationAxisDef::InitLevel(AnimationTranslation &animation, const LODShape *model,
                                            int level) const {
  animation.BindBone(model, level);
  Vector3P p1, p2;
  // The bone is tested first, so GetAxisPoints does not log a missing axis for levels the
  // animation does not move.
  if (animation.GetBone(level) < 0 || !GetAxisPoints(p1, p2, model, level, _memory, Text(_name1), AltOrNull(_name2))) {
    animation.SetCenterAndAxis(level, VZero, VZero);
    return;
  }
  // The axis is deliberately not normalised: its length is the distance moved at value 1. Points 2
  // apart with a value of 0.5 give a shift of 1. A zero length needs no special case, as it means
  // no movement.
  animation.SetCenterAndAxis(level, VZero, p2 - p1);
}

void AnimationTranslationOrientedAxisDef::InitLevel(AnimationTranslation &animation, const LODShape *model,
                                                    int level) const {
  animation.BindBone(model, level);
  int where = _memory ? model->FindMemoryLevel() : level;
  if (animation.GetBone(level) < 0 || where < 0) {
    animation.SetCenterAndAxis(level, VZero, VZero);
    return;
  }
  // The movement runs from the first named point to the second, again with its full length.
  animation.SetCenterAndAxis(level, VZero, PointOf(model, where, _name2) - PointOf(model, where, _name1));
}

void AnimationTranslationAxisAlignedAxisDef::InitLevel(AnimationTranslation &animation, const LODShape *model,
                                                       int level) const {
  animation.BindBone(model, level);
  // The centre is information for GetCenter; the translations along X, Y and Z do not use it. That
  // is why a missing or empty selection falls back to zero here without a log line.
  Vector3P center(0, 0, 0);
  bool empty = true;
  if (!IsEmpty(_name1)) {
    if (!AxisSelectionCenter(model, level, _memory, Text(_name1), center, empty) || empty) center = VZero;
  } else {
    int index = model->FindNamedSelAlt(level, Text(_names[0]), AltOrNull(_names[1]));
    ShapeUsedLock lock(model, level);
    if (index >= 0 && lock) center = SelectionCenter(*lock.GetShape(), index);
  }
  animation.SetCenterAndAxis(level, center, VZero);
}

// ---- rotations and translations --------------------------------------------------------

AnimationWithAxis::AnimationWithAxis() {
  for (int i = 0; i < MaxLODLevels; ++i) {
    _center[i] = VZero;
    _axis[i] = VZero;
  }
}

const RStringB *AnimationWithAxis::GetSelectionNames() const {
  // Null until a definition is set. FindBone then answers -1, because there are no names to search
  // for.
  const AnimationDef *def = Def();
  return def ? def->SelectionNames() : nullptr;
}

// A bone found by name alone is dropped when the definition has no axis for the level. BindBone
// gets here only if the level lacks the selection, so a level that has it keeps its bone even
// without an axis.
int AnimationWithAxis::FindBone(const LODShape *model, int level) const {
  int bone = AnimationBase::FindBone(model, level);
  const AnimationDef *def = Def();
  if (bone >= 0 && def && !def->HasAxis(model, level)) return -1;
  return bone;
}

void AnimationWithAxis::SerializeBinLevel(SerializeBinStream &f, int level) {
  // The base must run first: the bone index it has just read tells a loader whether a centre and
  // an axis follow. Writer and reader apply the same test, which keeps them in step.
  AnimationBase::SerializeBinLevel(f, level);
  if (level < 0 || level >= MaxLODLevels || _bone[level] < 0) return;
  f.Transfer(_center[level]);
  f.Transfer(_axis[level]);
}

void AnimationWithAxis::Mirror(const LODShape *model) {
  const int n = model->NLevels() < MaxLODLevels ? model->NLevels() : MaxLODLevels;
  for (int level = 0; level < n; ++level) {
    // Levels without a bone carry only placeholders, so they are left alone.
    if (_bone[level] < 0) continue;
    _center[level] = NegateXZ(_center[level]);
    _axis[level] = NegateXZ(_axis[level]);
  }
}

void AnimationRotation::SetDef(std::unique_ptr<AnimationRotationDef> def) {
  // Takes ownership and releases any earlier definition. Levels already initialised keep their old
  // centre and axis until InitLevel runs for them again.
  _def = std::move(def);
  _configured = true;
}

void AnimationRotation::InitLevel(const LODShape *model, int level) {
  if (level < 0 || level >= MaxLODLevels) return;
  // Without a definition there are no selection names, so on a skeletal model BindBone sets the
  // level's bone to -1.
  if (_def) _def->InitLevel(*this, model, level);
  else BindBone(model, level);
}

void AnimationRotation::GetRotation(Matrix4P &out, float angle, int level) const {
  if (GetBone(level) < 0) {
    out = MIdentity;
    return;
  }
  const Vector3P &c = _center[level];
  Matrix4P frame = AxisFrame(_axis[level], VZero);
  Matrix4P rotation;
  rotation.SetRotationZ(angle);
  // Read from right to left: move the centre to the origin, turn the axis onto Z, rotate about Z,
  // turn back and move back. The centre itself stays fixed: half a turn about a vertical axis
  // through (1, 0, 0) takes (2, 0, 0) to the origin.
  out = Translation(c) * frame * rotation * frame.InverseRotation() * Translation(-c);
}

void AnimationRotation::GetRotationX(Matrix4P &out, float angle, int level) const {
  if (GetBone(level) < 0) {
    out = MIdentity;
    return;
  }
  Matrix4P rotation;
  // The angle is negated here and in GetRotationZ, but not in GetRotationY or GetRotation. The
  // signs decide which way configured angles turn, so the bodies are not interchangeable.
  rotation.SetRotationX(-angle);
  out = Translation(_center[level]) * rotation * Translation(-_center[level]);
}

void AnimationRotation::GetRotationY(Matrix4P &out, float angle, int level) const {
  if (GetBone(level) < 0) {
    out = MIdentity;
    return;
  }
  Matrix4P rotation;
  rotation.SetRotationY(angle);
  out = Translation(_center[level]) * rotation * Translation(-_center[level]);
}

void AnimationRotation::GetRotationZ(Matrix4P &out, float angle, int level) const {
  if (GetBone(level) < 0) {
    out = MIdentity;
    return;
  }
  Matrix4P rotation;
  rotation.SetRotationZ(-angle);
  out = Translation(_center[level]) * rotation * Translation(-_center[level]);
}

void AnimationTranslation::SetDef(std::unique_ptr<AnimationTranslationDef> def) {
  _def = std::move(def);
  _configured = true;
}

void AnimationTranslation::InitLevel(const LODShape *model, int level) {
  if (level < 0 || level >= MaxLODLevels) return;
  if (_def) _def->InitLevel(*this, model, level);
  else BindBone(model, level);
}

void AnimationTranslation::GetTranslation(Matrix4P &out, float value, int level) const {
  if (GetBone(level) < 0) {
    out = MIdentity;
    return;
  }
  // The stored axis carries its own length, so the value is a multiple of it and not a distance.
  out = Translation(_axis[level] * value);
}

// The three axis-aligned translations ignore the level. They return the shift even where no bone
// is bound, unlike GetTranslation, and the value is the distance itself.
void AnimationTranslation::GetTranslationX(Matrix4P &out, float value, int) const {
  out = Translation(Vector3P(value, 0, 0));
}
void AnimationTranslation::GetTranslationY(Matrix4P &out, float value, int) const {
  out = Translation(Vector3P(0, value, 0));
}
void AnimationTranslation::GetTranslationZ(Matrix4P &out, float value, int) const {
  out = Translation(Vector3P(0, 0, value));
}

// ---- animation types -------------------------------------------------------------------

void AnimationType::Load(const ParamEntry &cls, LODShape *) {
  _name = cls.GetName();
  if (ParamEntryPtr source = cls.FindEntry("source")) _source = RStringB(source->GetValue().Data());
  _minValue = 0;
  _maxValue = 1;
  if (ParamEntryPtr e = cls.FindEntry("minValue")) _minValue = e->GetFloat();
  if (ParamEntryPtr e = cls.FindEntry("maxValue")) _maxValue = e->GetFloat();
  // The phase limits default to the value range, so minValue and maxValue have to be read before
  // this point. With a range of 2 to 6 and no phase entries the phase also runs from 2 to 6.
  _phaseBeg = _minValue;
  _phaseEnd = _maxValue;
  if (ParamEntryPtr e = cls.FindEntry("phaseBeg")) _phaseBeg = e->GetFloat();
  if (ParamEntryPtr e = cls.FindEntry("phaseEnd")) _phaseEnd = e->GetFloat();
  _sourceAddress = AnimAddressClamp;
  if (ParamEntryPtr e = cls.FindEntry("sourceAddress")) {
    // A result outside the known modes leaves the clamp set above.
    int32_t value = GetEnumValue(AnimSourceAddressNames, e->GetValue().Data());
    if (value >= AnimAddressClamp && value <= AnimAddressMirror) _sourceAddress = AnimSourceAddress(value);
  }
}

float AnimationType::GetPhase(float v, float out0, float out1) const {
  // The source value is first folded into the value range for a loop or mirror, then limited to
  // the phase range, then mapped to the output range.
  const float range = _maxValue - _minValue;
  if (_sourceAddress == AnimAddressLoop) {
    float t = (v - _minValue) / range;
    // Subtracting 0.5 before rounding gives the whole part of t, so the fraction is left. For a
    // range of 0 to 4, v = 9 gives t = 2.25 and a fraction of 0.25, which is v = 1.
    v = _minValue + range * (t - float(RoundToInt(t - 0.5f)));
  } else if (_sourceAddress == AnimAddressMirror) {
    // A mirrored period covers the range forwards and back. For a range of 0 to 4 it is 8; v = 6
    // stays 6 after the folding and is then reflected at 4 to become 2.
    float period = 2 * range;
    float t = (v - _minValue) / period;
    v = _minValue + period * (t - float(RoundToInt(t - 0.5f)));
    if (v > _maxValue) v = _maxValue - (v - _maxValue);
  }
  // A zero range leaves no number here: "not greater" holds for it.
  if (!(v > _phaseBeg)) v = _phaseBeg;
  if (!(v < _phaseEnd)) v = _phaseEnd;
  // The mapping runs over minValue to maxValue, not over the phase limits. With a range of 0 to 1
  // and phaseEnd 0.75, the output stops three quarters of the way through and does not reach out1.
  return InterpolateClamped(v, _minValue, _maxValue, out0, out1);
}

void AnimationType::GetValueRange(float &low, float &high) const {
  // A repeating source gives a phase for any value, so its range is the whole span of finite
  // floats.
  if (_sourceAddress == AnimAddressLoop || _sourceAddress == AnimAddressMirror) {
    low = -std::numeric_limits<float>::max();
    high = std::numeric_limits<float>::max();
    return;
  }
  low = _minValue > _phaseBeg ? _minValue : _phaseBeg;
  high = _maxValue > _phaseEnd ? _maxValue : _phaseEnd;
}

Vector3P AnimationType::GetCenter() const {
  // A type without a centre logs the request and answers the origin; types that have one override
  // both versions.
  LogReportLine("No center supported");
  return VZero;
}
Vector3P AnimationType::GetCenter(int) const {
  LogReportLine("No center supported");
  return VZero;
}

void AnimationType::SerializeBin(SerializeBinStream &f) {
  // The id is written here but not read here: when loading, CreateAnimationType has already
  // consumed it to choose the class. A loader must therefore create the object that way before
  // calling this.
  if (f.IsSaving()) {
    int32_t id = GetAnimType();
    f.Transfer(id);
  }
  f.Transfer(_name);
  f.Transfer(_source);
  f.Transfer(_phaseBeg);
  f.Transfer(_phaseEnd);
  f.Transfer(_minValue);
  f.Transfer(_maxValue);
  // Goes through an int32_t so that the stored width does not depend on the enum.
  int32_t address = _sourceAddress;
  f.Transfer(address);
  _sourceAddress = AnimSourceAddress(address);
  // The values of the concrete type come last, after the common part, and each type must keep its
  // own order unchanged for existing data.
  SerializeBinValues(f);
}

template <class Geometry>
Vector3P AnimationWithAxisType<Geometry>::GetCenter() const {
  // The first level with a bone stands for the whole model; the origin is the answer when no level
  // has one.
  for (int level = 0; level < MaxLODLevels; ++level)
    if (_animation.GetBone(level) >= 0) return _animation.GetCenter(level);
  return VZero;
}

template <class Geometry>
Vector3P AnimationWithAxisType<Geometry>::GetCenter(int level) const {
  // A level the animation does not move borrows the centre of the first level that has a bone.
  if (_animation.GetBone(level) >= 0) return _animation.GetCenter(level);
  return GetCenter();
}

template <class Geometry>
void AnimationWithAxisType<Geometry>::SerializeBinValues(SerializeBinStream &f) {
  // Only the output range belongs here; the bones, centres and axes travel per level through
  // SerializeBinLevel.
  f.Transfer(_value0);
  f.Transfer(_value1);
}

// The template's members are defined in this source file, so both geometries are instantiated here
// for use elsewhere. Another geometry needs a line of its own.
template class AnimationWithAxisType<AnimationRotation>;
template class AnimationWithAxisType<AnimationTranslation>;

void AnimationRotationType::Load(const ParamEntry &cls, LODShape *model) {
  AnimationType::Load(cls, model);
  RString selection = ReadString(cls, "selection");
  bool memory = ReadOptionalBool(cls, "memory", true);
  // The presence of "axis" chooses the form: one selection whose vertices give both ends, or
  // separate "begin" and "end" points, which are then required.
  if (ParamEntryPtr axis = cls.FindEntry("axis")) {
    _animation.SetDef(
        std::make_unique<AnimationRotationAxisDef>(selection.Data(), "", axis->GetValue().Data(), "", memory));
  } else {
    RString begin = ReadString(cls, "begin");
    RString end = ReadString(cls, "end");
    _animation.SetDef(
        std::make_unique<AnimationRotationOrientedAxisDef>(selection.Data(), "", begin.Data(), end.Data(), memory));
  }
  // The angles are kept as read, without the degree conversion that AnimationGenericType::Load
  // applies.
  _value0 = ReadFloat(cls, "angle0");
  _value1 = ReadFloat(cls, "angle1");
}

void AnimationRotationType::GetMatrix(Matrix4P &out, int level, float value) const {
  _animation.GetRotation(out, GetPhase(value, _value0, _value1), level);
}

void AnimationRotationAxisAlignedBaseType::Load(const ParamEntry &cls, LODShape *model) {
  AnimationType::Load(cls, model);
  RString selection = ReadString(cls, "selection");
  bool memory = ReadOptionalBool(cls, "memory", true);
  // The entry is required here, but its text may be empty; the definition then centres on the
  // animated selection.
  RString axis = ReadString(cls, "axis");
  _animation.SetDef(
      std::make_unique<AnimationRotationAxisAlignedAxisDef>(selection.Data(), "", axis.Data(), "", memory));
  _value0 = ReadFloat(cls, "angle0");
  _value1 = ReadFloat(cls, "angle1");
}

void AnimationTranslationType::Load(const ParamEntry &cls, LODShape *model) {
  AnimationType::Load(cls, model);
  RString selection = ReadString(cls, "selection");
  bool memory = ReadOptionalBool(cls, "memory", true);
  if (ParamEntryPtr axis = cls.FindEntry("axis")) {
    _animation.SetDef(
        std::make_unique<AnimationTranslationAxisDef>(selection.Data(), "", axis->GetValue().Data(), "", memory));
  } else {
    RString begin = ReadString(cls, "begin");
    RString end = ReadString(cls, "end");
    _animation.SetDef(std::make_unique<AnimationTranslationOrientedAxisDef>(selection.Data(), "", begin.Data(),
                                                                            end.Data(), memory));
  }
  // The offsets are multiples of the axis length: 0 is the rest position and 1 the full distance
  // between the two axis points.
  _value0 = ReadFloat(cls, "offset0");
  _value1 = ReadFloat(cls, "offset1");
}

void AnimationTranslationType::GetMatrix(Matrix4P &out, int level, float value) const {
  _animation.GetTranslation(out, GetPhase(value, _value0, _value1), level);
}

void AnimationTranslationAxisAlignedBaseType::Load(const ParamEntry &cls, LODShape *model) {
  AnimationType::Load(cls, model);
  RString selection = ReadString(cls, "selection");
  bool memory = ReadOptionalBool(cls, "memory", true);
  // Unlike the axis-aligned rotation, a missing entry is accepted and gives an empty name, so the
  // centre comes from the animated selection.
  RStringB axis = ReadOptionalName(cls, "axis");
  _animation.SetDef(
      std::make_unique<AnimationTranslationAxisAlignedAxisDef>(selection.Data(), "", Text(axis), "", memory));
  _value0 = 0;
  _value1 = 0;
}

void AnimationGenericType::Load(const ParamEntry &cls, LODShape *model) {
  AnimationType::Load(cls, model);
  RString selection = ReadString(cls, "selection");
  _animation.SetSelection(selection.Data(), "");
  // The axis is given directly by the configuration rather than by selections, so one axis serves
  // every level. Its direction need not have unit length, because GetMatrix normalises it.
  _axisDir = ReadVector(cls, "axisDir");
  _axisPos = ReadVector(cls, "axisPos");
  _axisOffset = ReadFloat(cls, "axisOffset");
  _angle = ReadFloat(cls, "angle") * DegreesToRadians;
}

// A screw motion: a turn about the axis together with a slide along it, both in proportion to the
// phase. At phase 0.5, an angle of 90 degrees and an axisOffset of 2 give a turn of 45 degrees,
// with the sign reversed, and a slide of 1.
void AnimationGenericType::GetMatrix(Matrix4P &out, int, float value) const {
  float s = GetPhase(value, 0, 1);
  Matrix4P frame = AxisFrame(_axisDir.Normalized(), _axisPos);
  Matrix4P motion;
  motion.SetRotationZ(-s * _angle);
  motion.SetPosition(Vector3P(0, 0, s * _axisOffset));
  out = frame * motion * frame.InverseRotation();
}

Vector3P AnimationGenericType::GetCenter() const {
  LogReportLine("No center for generic matrix animation");
  return VZero;
}
Vector3P AnimationGenericType::GetCenter(int) const {
  LogReportLine("No center for generic matrix animation");
  return VZero;
}

void AnimationGenericType::Mirror(LODShape *) {
  // Position and direction get the same half turn, and there is no loop over levels because they
  // share one axis.
  _axisPos = NegateXZ(_axisPos);
  _axisDir = NegateXZ(_axisDir);
}

void AnimationGenericType::SerializeBinValues(SerializeBinStream &f) {
  f.Transfer(_axisPos);
  f.Transfer(_axisDir);
  // The angle is already in radians here, so loading must not convert it again.
  f.Transfer(_angle);
  f.Transfer(_axisOffset);
}

void AnimationHideType::Load(const ParamEntry &cls, LODShape *model) {
  AnimationType::Load(cls, model);
  RString selection = ReadString(cls, "selection");
  _animation.SetSelection(selection.Data(), "");
  // The base Load has to run before this, because a missing "hideValue" takes over its _phaseEnd.
  ParamEntryPtr hide = cls.FindEntry("hideValue");
  _hideValue = hide ? hide->GetFloat() : _phaseEnd;
}

void AnimationHideType::GetMatrix(Matrix4P &out, int, float value) const {
  // Hiding uses a zero matrix, which collapses the geometry to a single point. Reaching the limit
  // already hides: with a hideValue of 0.5, phase 0.49 is shown and 0.5 is not.
  out = GetPhase(value, 0, 1) < _hideValue ? MIdentity : MZero;
}

void AnimationHideType::SerializeBinValues(SerializeBinStream &f) { f.Transfer(_hideValue); }

// ---- factories and transfer ------------------------------------------------------------

namespace {
// Both ways of creating a type, from configuration and from binary data, go through this switch.
// An unknown id gives null, which the binary reader depends on to refuse bad data.
AnimationType *NewAnimationType(int id) {
  switch (id) {
  case AnimationType::IdRotation: return new AnimationRotationType;
  case AnimationType::IdRotationX: return new AnimationRotationXType;
  case AnimationType::IdRotationY: return new AnimationRotationYType;
  case AnimationType::IdRotationZ: return new AnimationRotationZType;
  case AnimationType::IdTranslation: return new AnimationTranslationType;
  case AnimationType::IdTranslationX: return new AnimationTranslationXType;
  case AnimationType::IdTranslationY: return new AnimationTranslationYType;
  case AnimationType::IdTranslationZ: return new AnimationTranslationZType;
  case AnimationType::IdDirect: return new AnimationGenericType;
  case AnimationType::IdHide: return new AnimationHideType;
  default: return nullptr;
  }
}

// The configuration keywords in the order of the type ids.
constexpr const char *TypeKeywords[AnimationType::NIds] = {
    "rotation",     "rotationX",    "rotationY", "rotationZ", "translation",
    "translationX", "translationY", "translationZ", "direct",    "hide",
};
} // namespace

Ref<AnimationType> CreateAnimationType(const ParamEntry &cls, LODShape *model) {
  RString type = ReadString(cls, "type");
  const char *text = type.Data() ? type.Data() : "";
  // A disabled animation gives the same empty reference as an unknown type, but without a log
  // line. LoadAnimations skips both.
  if (stricmp(text, "disabled") == 0) return Ref<AnimationType>();
  for (int id = 0; id < AnimationType::NIds; ++id) {
    if (stricmp(text, TypeKeywords[id]) != 0) continue;
    // The position in TypeKeywords is also the type id, so a new type needs a keyword at its id
    // and a case in NewAnimationType; without the case this pointer would be null.
    Ref<AnimationType> created = NewAnimationType(id);
    created->Load(cls, model);
    return created;
  }
  LogReportLine("Unknown animation type %s", text);
  return Ref<AnimationType>();
}

Ref<AnimationType> CreateAnimationType(SerializeBinStream &f) {
  int32_t id = -1;
  f.Transfer(id);
  // A failed read leaves no usable id, so the stream's own error stands and no unknown type is
  // reported.
  if (f.GetError() != LSOK) return Ref<AnimationType>();
  AnimationType *created = NewAnimationType(id);
  if (!created) {
    LogReportLine("Unknown animation type %d", int(id));
    f.SetError(LSUnsupportedFormat);
  }
  return Ref<AnimationType>(created);
}

void SerializeAnimationTypes(SerializeBinStream &f, RefArray<AnimationType> &types) {
  // The count goes first, followed by each type's id and values. When loading, the list is
  // replaced rather than extended.
  int32_t count = types.Size();
  f.Transfer(count);
  if (f.IsSaving()) {
    for (int i = 0; i < types.Size(); ++i) types[i]->SerializeBin(f);
    return;
  }
  // Every type takes at least its id.
  if (f.GetError() != LSOK || count < 0 || uint32_t(count) > BytesLeft(f) / 4) {
    // An error the stream already has is kept. The limit stops a bad count before memory is
    // reserved for it: with 10 bytes left, 10 / 4 allows 2 types, so a count of 3 is refused.
    if (f.GetError() == LSOK) f.SetError(LSUnsupportedFormat);
    types.Clear();
    return;
  }
  types.Clear();
  types.Realloc(count);
  for (int i = 0; i < count; ++i) {
    Ref<AnimationType> type = CreateAnimationType(f);
    // The factory has already set the error. Types read before the failure stay in the list, so
    // callers must check the stream and not the size.
    if (!type) return;
    type->SerializeBin(f);
    if (f.GetError() != LSOK) return;
    types.Add(type);
  }
}

// ---- the holder ------------------------------------------------------------------------

AnimationHolder::AnimationHolder() = default;
AnimationHolder::~AnimationHolder() = default;

void AnimationHolder::LoadAnimations(LODShape *model, const ParamEntry &cls) {
  _animations.Clear();
  AutoArray<ParamEntryPtr> entries;
  // Entries inherited from base classes are collected too, so a model class brings along the
  // animations of its parents.
  if (cls.IsClass()) CollectEntriesWithBases(cls, entries);
  for (const ParamEntryPtr &entry : entries) {
    if (!entry->IsClass()) continue;
    Ref<AnimationType> type = CreateAnimationType(*entry, model);
    if (type) _animations.Add(type);
  }
  // Trims the spare capacity left by adding one at a time.
  _animations.Realloc(_animations.Size());
  _bones.Clear();
  // Makes one entry per level, which stays empty until InitLevel fills it. Without animations
  // there is no table at all.
  if (_animations.Size() > 0) _bones.Resize(model->NLevels());
}

void AnimationHolder::InitLevel(LODShape *model, int level) {
  // The animations must bind first, because the map built below reads their bones. This part runs
  // even for a model without a skeleton, which then gets no map.
  for (int i = 0; i < _animations.Size(); ++i) _animations[i]->InitLevel(model, level);
  const Skeleton *skeleton = model->_skeleton;
  if (_animations.Size() == 0 || !skeleton || level < 0 || level >= model->NLevels()) return;
  // Levels added after the animations were loaded get their entry now.
  if (level >= _bones.Size()) _bones.Resize(model->NLevels());
  AutoArray<AutoArray<int32_t>> &bones = _bones[level];
  const int nBones = skeleton->NBones();
  bones.Resize(nBones);
  // Starts from empty lists, so initialising a level twice does not enter an animation twice.
  for (int b = 0; b < nBones; ++b) bones[b].Clear();
  for (int i = 0; i < _animations.Size(); ++i) {
    int bone = _animations[i]->GetBone(level);
    // Turns the binding around, from bone to animations: if animations 0 and 2 both move bone 5,
    // its list becomes {0, 2}. The indices are in ascending order and refer to positions in
    // _animations.
    if (bone >= 0 && bone < nBones) bones[bone].Add(i);
  }
  for (int b = 0; b < nBones; ++b) bones[b].Realloc(bones[b].Size());
}

void AnimationHolder::DeinitLevel(LODShape *model, int level) {
  for (int i = 0; i < _animations.Size(); ++i) _animations[i]->DeinitLevel(model, level);
  // Empties the level's lists but keeps its entry, so the other levels stay at their indices.
  if (_animations.Size() > 0 && level >= 0 && level < _bones.Size()) _bones[level].Clear();
}

// Ignores case and returns the first match, so a later animation of the same name is not reachable
// this way. A null name is compared as an empty one.
int AnimationHolder::FindByName(const char *name) const {
  for (int i = 0; i < _animations.Size(); ++i)
    if (stricmp(Text(_animations[i]->GetName()), name ? name : "") == 0) return i;
  return -1;
}

void AnimationHolder::RemoveAnimation(int index) {
  // An index outside the list does nothing, so the -1 of a failed FindByName can be passed in.
  if (index < 0 || index >= _animations.Size()) return;
  for (AutoArray<AutoArray<int32_t>> &level : _bones)
    for (AutoArray<int32_t> &list : level)
      for (int32_t &i : list)
        if (i > index) --i;
  _animations.Delete(index);
}

void AnimationHolder::Clear() { _animations.Clear(); }

// The holder keeps a reference to the type. The bone map does not know the new animation until
// InitLevel runs for a level.
void AnimationHolder::Add(AnimationType *type) { _animations.Add(Ref<AnimationType>(type)); }

void AnimationHolder::SerializeBinLevel(SerializeBinStream &f, int level) {
  // The order of _animations is the order in the stream, so when loading SerializeBin must have
  // created the types before this is called.
  for (int i = 0; i < _animations.Size(); ++i) _animations[i]->SerializeBinLevel(f, level);
}

void AnimationHolder::SerializeBin(SerializeBinStream &f) {
  // The types come before the map because the animation indices in the map are checked against
  // them.
  SerializeAnimationTypes(f, _animations);
  if (f.GetError() != LSOK) return;
  const bool loading = f.IsLoading();
  // Drops the partly read map so that no incomplete lists remain; the animations already loaded
  // are kept.
  auto fail = [&] {
    f.SetError(LSUnsupportedFormat);
    _bones.Clear();
  };
  int32_t nLevels = _bones.Size();
  f.Transfer(nLevels);
  // The level count is checked before the resize, so a bad number cannot size the table.
  if (loading && (f.GetError() != LSOK || nLevels < 0 || nLevels > MaxLODLevels)) return fail();
  if (loading) {
    _bones.Clear();
    _bones.Resize(nLevels);
  }
  for (int level = 0; level < nLevels; ++level) {
    AutoArray<AutoArray<int32_t>> &bones = _bones[level];
    int32_t nBones = bones.Size();
    f.Transfer(nBones);
    // Each bone takes at least the four bytes of its list length, which bounds the count by the
    // data left.
    if (loading && (f.GetError() != LSOK || nBones < 0 || uint32_t(nBones) > BytesLeft(f) / 4)) return fail();
    if (loading) bones.Resize(nBones);
    for (int b = 0; b < nBones; ++b) {
      AutoArray<int32_t> &list = bones[b];
      int32_t n = list.Size();
      f.Transfer(n);
      if (loading) {
        if (f.GetError() != LSOK || n < 0 || uint32_t(n) > BytesLeft(f) / 4) return fail();
        list.Realloc(n);
        list.Resize(n);
      }
      for (int i = 0; i < n; ++i) {
        f.Transfer(list[i]);
        // With 3 animations loaded only the indices 0 to 2 pass; a failure abandons the whole map,
        // not just this list.
        if (loading && (list[i] < 0 || list[i] >= _animations.Size())) return fail();
      }
    }
  }
  // Catches a read that failed on the last index, after which no other check runs. A failed save
  // leaves the map in memory untouched.
  if (f.GetError() != LSOK && loading) _bones.Clear();
}

int AnimationHolder::GetMemoryUsed() const {
  // An estimate, summed as a double and converted once at the end.
  double size = 32 + 4.0 * _animations.MaxSize();
  for (int i = 0; i < _animations.Size(); ++i) size += _animations[i]->GetMemoryUsed();
  size += 12.0 * _bones.MaxSize();
  // The bone count of the first level stands for every level, and the index lists inside are not
  // counted. For 2 levels of 50 bones this adds 1600.
  if (_bones.Size() > 0) size += 16.0 * _bones[0].Size() * _bones.Size();
  return int(size);
}
