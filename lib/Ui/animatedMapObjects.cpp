// The animated map objects: the model's animations and bone matrices, the
// compass needle and arrow, the watch's date windows and the notepad's
// paper.
#include "lib/Ui/animatedMapObjects.hpp"

#include <cmath>

#include "El/QStream/dataFileNames.hpp"
#include "Es/Framework/appFrame.hpp"
#include "Es/Strings/crt.hpp"
#include "lib/AI/aiBrain.hpp"
#include "lib/AI/aiCommand.hpp"
#include "lib/AI/aiSubgroup.hpp"
#include "lib/AI/aiUnit.hpp"
#include "lib/Engine/engine.hpp"
#include "lib/Engine/paramFileExt.hpp"
#include "lib/Engine/txtBank.hpp"
#include "lib/Scene/camera.hpp"
#include "lib/Scene/sceneInterface.hpp"
#include "lib/Ui/controlDrawing.hpp"
#include "lib/Ui/mapObjects.hpp"
#include "lib/Ui/uiDisplays.hpp"
#include "lib/World/glob.hpp"
#include "lib/World/world.hpp"

namespace {

// The text of a resource key; empty when absent or not a plain value.
RString AnimatedObjectKey(const ParamEntry *cls, const char *name) {
  return cls ? ControlReadText(*cls, name) : RString();
}

// The pointer belongs to the string, so a temporary may be passed only when the result is used
// within the same full expression, as the callers here do.
const char *AnimatedObjectText(const RString &text) { return text.Data() ? text.Data() : ""; }

} // namespace

// ---- ControlObjectAnimated ----

ControlObjectAnimated::ControlObjectAnimated(ControlsContainer *parent, int32_t idc, const ParamEntry &cls,
                                             bool zoom)
    : ControlObjectWithZoom(parent, idc, cls, zoom),
      _resource(const_cast<ParamClass *>(cls.GetClassInterface())) {}

ControlObjectAnimated::~ControlObjectAnimated() {
  // Unregistering comes first, so the model can no longer call this handler while its animations
  // and sources are being cleared.
  UnregisterFromModel();
  _sources.Clear();
  _animations.Clear();
}

void ControlObjectAnimated::RegisterWithModel() {
  // Called from the constructors of the derived classes, because handler calls made during the
  // base constructor would not reach their overrides. Without a model nothing is registered and a
  // later call may try again.
  if (_registered) return;
  if (LODShapeWithShadow *model = GetShape()) {
    model->AddLoadHandler(this);
    _registered = true;
  }
}

void ControlObjectAnimated::UnregisterFromModel() {
  if (!_registered) return;
  // Cleared before the model is looked up, so the second call from the base destructor does
  // nothing, even if the model has gone.
  _registered = false;
  if (LODShapeWithShadow *model = GetShape()) model->RemoveLoadHandler(this);
}

const AnimationHolder &ControlObjectAnimated::UsedHolder() const {
  const LODShapeWithShadow *model = GetShape();
  const AnimationHolder *own = model ? model->GetAnimationHolder() : nullptr;
  // The model's own animations take precedence; those loaded from the resource class serve only a
  // model that has none.
  return own ? *own : _animations;
}

void ControlObjectAnimated::LODShapeLoaded(LODShape *shape) {
  if (!shape) return;
  // Texture offsets of skeletal models go through their materials, which
  // the watch windows need.
  shape->_animationType = AnimationSkinned;
  // Taken once and kept until LODShapeUnloaded hands the same pointer back to ReleaseSkeleton; a
  // repeated load without an unload does not ask again.
  if (!_boundSkeleton) _boundSkeleton = shape->GetSkeleton();
  const AnimationHolder *own = shape->GetAnimationHolder();
  if (!own && _resource) {
    if (ParamEntryPtr animations = ControlClassEntry(*_resource, "Animations"))
      _animations.LoadAnimations(shape, *animations);
  }
  // Has to follow the loading above, because the sources are set up from the holder that it fills.
  _sources.Init(*this, own ? *own : _animations);
}

void ControlObjectAnimated::LODShapeUnloaded(LODShape *shape) {
  _animations.Clear();
  _sources.Clear();
  if (shape && _boundSkeleton) shape->ReleaseSkeleton(_boundSkeleton);
  _boundSkeleton = nullptr;
}

void ControlObjectAnimated::ShapeLoaded(LODShape *shape, int level) {
  // With a holder of the model's own, _animations stays unused and has no level to prepare.
  // ShapeUnloaded tests the same condition, so the two calls stay paired.
  if (!shape->GetAnimationHolder() && shape->_skeleton) _animations.InitLevel(shape, level);
}

void ControlObjectAnimated::ShapeUnloaded(LODShape *shape, int level) {
  if (!shape->GetAnimationHolder() && shape->_skeleton) _animations.DeinitLevel(shape, level);
}

bool ControlObjectAnimated::PrepareBoneMatrices(SkinMatrices &matrices, LODShape *shape, int level) {
  if (!shape || level < 0 || level >= shape->NLevels()) return false;
  if (!shape->_skeleton) {
    LogReportLine("No skeleton for shape %s", shape->GetName());
    return false;
  }
  // Holds the level for as long as its sub-skeleton is read and its matrices are built; a level
  // that cannot be locked ends the work with false.
  ShapeUsedLock lock(shape, level);
  if (!lock) return false;
  (void)Object::PrepareBoneMatrices(matrices, shape, level);
  const int slots = lock->SubSkeleton().Size();
  matrices.Resize(slots);
  // Every slot starts from identity, replacing whatever the base call wrote, so a bone that no
  // animation moves stays in its rest position.
  for (int i = 0; i < slots; ++i) matrices[i] = MIdentity;
  return AnimatedType::PrepareBoneMatrices(_sources, matrices, shape, level, this, UsedHolder());
}

// ---- Compass ----

Compass::Compass(ControlsContainer *parent, int32_t idc, const ParamEntry &cls, bool zoom)
    : ControlObjectAnimated(parent, idc, cls, zoom) {
  _initialOrientation = Orientation();
  RegisterWithModel();
}

// Done while the object is still a compass: after this body a handler call would reach only the
// base versions.
Compass::~Compass() { UnregisterFromModel(); }

Ref<AnimationSource> Compass::CreateAnimationSource(const AnimationType *type, const char *source) {
  using CompassValue = MembFunc0<Compass, float, Object, AnimatedMemberFunc0>;
  // stricmp needs a real string, so a null source becomes an empty name and falls through to the
  // common sources.
  const char *name = source ? source : "";
  if (stricmp(name, "compassPointer") == 0)
    return AnimationSourceMemberFunc::Create(std::make_unique<CompassValue>(&Compass::PointerAngle));
  if (stricmp(name, "compassArrow") == 0)
    return AnimationSourceMemberFunc::Create(std::make_unique<CompassValue>(&Compass::ArrowAngle));
  if (stricmp(name, "compassCover") == 0)
    return AnimationSourceMemberFunc::Create(std::make_unique<CompassValue>(&Compass::CoverValue));
  if (Ref<AnimationSource> common = AnimatedType::CreateAnimationSource(type, name)) return common;
  LogReportLine("%s - unknown animation source %s", type ? AnimatedObjectText(RString(type->GetName().Data())) : "",
                name);
  // An unknown name is reported but still gets a time source, so the caller never receives null
  // from here.
  return new AnimationSourceTime(RStringB("time"));
}

void Compass::LODShapeLoaded(LODShape *shape) {
  ControlObjectAnimated::LODShapeLoaded(shape);
  const RString arrow = AnimatedObjectKey(GetResourceClass(), "selectionArrow");
  _selectionArrow.SetSelection(AnimatedObjectText(arrow), "");
}

void Compass::ShapeLoaded(LODShape *shape, int level) {
  ControlObjectAnimated::ShapeLoaded(shape, level);
  _selectionArrow.InitLevel(shape, level);
}

void Compass::ShapeUnloaded(LODShape *shape, int level) {
  ControlObjectAnimated::ShapeUnloaded(shape, level);
  _selectionArrow.DeinitLevel(shape, level);
}

float Compass::PointerAngle() const {
  const Camera *camera = GScene ? GScene->GetCamera() : nullptr;
  if (!camera) return 0;
  const Vector3P d = camera->Transform().Direction();
  // Zero along +Z and growing towards +X: a view along +X gives about 1.57. The height part of the
  // direction is ignored.
  return std::atan2(d.X(), d.Z());
}

bool Compass::TargetDirection(float &dx, float &dz) {
  AIBrain *brain = GWorld ? GWorld->GetCameraOnBrain() : nullptr;
  AIUnit *unit = brain ? brain->GetUnit() : nullptr;
  AISubgroup *subgroup = unit ? unit->GetSubgroup() : nullptr;
  AIGroup *group = subgroup ? subgroup->GetGroup() : nullptr;
  // Each link of the chain may be missing, and a group found here proves that brain is not null,
  // which the next line relies on.
  if (!group) return false;
  const Object *vehicle = brain->GetVehicle();
  const Vector3P from = vehicle ? vehicle->GetPosition() : Vector3P(0, 0, 0);
  Vector3P to;
  // The main subgroup follows the group's current waypoint, any other one the position of its own
  // command. On a false return dx and dz are left as the caller set them.
  if (group->GetMainSubgroup() == subgroup) {
    const int index = group->GetCurrentWaypoint();
    if (index < 0 || index >= group->Waypoints().Size()) return false;
    to = group->GetWaypointPosition(index);
  } else {
    const Command *command = subgroup->GetCommand();
    if (!command) return false;
    to = command->GetPosition();
  }
  // The offset is not normalized, since only its angle is used: from x 100, z 100 to x 200, z 100
  // gives (100, 0), an angle of about 1.57.
  dx = to.X() - from.X(), dz = to.Z() - from.Z();
  return true;
}

float Compass::ArrowAngle() const {
  const float heading = PointerAngle();
  AIBrain *brain = GWorld ? GWorld->GetCameraOnBrain() : nullptr;
  AIUnit *unit = brain ? brain->GetUnit() : nullptr;
  AISubgroup *subgroup = unit ? unit->GetSubgroup() : nullptr;
  // Leaves before the step below, so _arrow and _lastStep keep their values; the first step after
  // a group is found again covers the whole time in between.
  if (!subgroup || !subgroup->GetGroup()) return 0;
  float dx = 0, dz = 0;
  if (!TargetDirection(dx, dz)) {
    // No target: the arrow points along the view.
    const Camera *camera = GScene ? GScene->GetCamera() : nullptr;
    const Vector3P d = camera ? camera->Transform().Direction() : Vector3P(0, 0, 1);
    dx = d.X(), dz = d.Z();
  }
  _target = std::atan2(dx, dz);
  const int32_t now = Glob().time;
  // Reading the angle also advances the arrow, so a second read at the same time passes an elapsed
  // time of 0. The subtraction is made in 64 bits because the difference of two 32-bit times can
  // overflow.
  _arrow = CompassArrowStep(_arrow, _target, float(int64_t(now) - int64_t(_lastStep)));
  _lastStep = now;
  // The needle's angle is taken off because the arrow turns relative to the compass: heading 1.5
  // and arrow 1.0 give 0.5.
  return AngleDifference(heading - _arrow, 0);
}

void Compass::Animate(AnimationContext &context, int level, bool skinned, Object *parent, float distance2) {
  float dx = 0, dz = 0;
  // Only the success of the search matters here; the direction itself is thrown away.
  if (!TargetDirection(dx, dz)) _selectionArrow.Hide(context, GetShape(), level);
}

// ---- Watch ----

Watch::Watch(ControlsContainer *parent, int32_t idc, const ParamEntry &cls, bool zoom)
    : ControlObjectAnimated(parent, idc, cls, zoom) {
  RegisterWithModel();
}

Watch::~Watch() { UnregisterFromModel(); }

void Watch::LODShapeLoaded(LODShape *shape) {
  ControlObjectAnimated::LODShapeLoaded(shape);
  const ParamEntry *cls = GetResourceClass();
  _date1.SetSelection(AnimatedObjectText(AnimatedObjectKey(cls, "selectionDate1")));
  _date2.SetSelection(AnimatedObjectText(AnimatedObjectKey(cls, "selectionDate2")));
  _day.SetSelection(AnimatedObjectText(AnimatedObjectKey(cls, "selectionDay")));
}

void Watch::ShapeLoaded(LODShape *shape, int level) {
  ControlObjectAnimated::ShapeLoaded(shape, level);
  _date1.InitLevel(shape, level);
  _date2.InitLevel(shape, level);
  _day.InitLevel(shape, level);
}

void Watch::ShapeUnloaded(LODShape *shape, int level) {
  ControlObjectAnimated::ShapeUnloaded(shape, level);
  _date1.DeinitLevel(shape, level);
  _date2.DeinitLevel(shape, level);
  _day.DeinitLevel(shape, level);
}

void Watch::ShowDate(int level) {
  const LODShapeWithShadow *model = GetShape();
  if (!model) return;
  const Clock &clock = Glob().clock;
  const WatchWindows windows =
      WatchWindowsOf(WatchDateOf(clock.GetTimeInYear(), clock.GetTimeOfDay(), clock.GetYear()));
  // Only the second offset changes, so each window slides along one axis of its texture. The tens
  // and the units of the date have a window each.
  _day.UVOffset(model, 0, windows.weekday, level);
  _date1.UVOffset(model, 0, windows.tens, level);
  _date2.UVOffset(model, 0, windows.units, level);
}

bool Watch::PrepareBoneMatrices(SkinMatrices &matrices, LODShape *shape, int level) {
  (void)ControlObjectAnimated::PrepareBoneMatrices(matrices, shape, level);
  ShowDate(level);
  // The base result is dropped on purpose of the return value: the date is shown and true is
  // answered even for a model without a skeleton.
  return true;
}

void Watch::Animate(AnimationContext &context, int level, bool skinned, Object *parent, float distance2) {
  // A skinned draw has its windows set in PrepareBoneMatrices, so only the unskinned one is
  // handled here.
  if (!skinned) ShowDate(level);
}

void Watch::Deanimate(int level, bool skinned) {
  // Mirrors Animate: only the offsets set for an unskinned draw are taken back.
  if (skinned) return;
  const LODShapeWithShadow *model = GetShape();
  if (!model) return;
  _day.Restore(model, level);
  _date1.Restore(model, level);
  _date2.Restore(model, level);
}

// ---- Notepad ----

Notepad::Notepad(ControlsContainer *parent, int32_t idc, const ParamEntry &cls)
    : ControlObjectContainer(parent, idc, cls), _paperSelection(ControlReadText(cls, "selectionPaper")) {
  AbstractTextBank *bank = GEngine ? GEngine->TextBank() : nullptr;
  for (int i = 0; i < PaperCount; ++i) {
    const std::string key = "paper" + std::to_string(i + 1);
    const RString name = ControlReadText(cls, key.c_str());
    // Keys count from 1 and the array from 0, so "paper1" fills entry 0. Without an engine or a
    // name the entry stays empty.
    if (bank && name.GetLength() > 0) _papers[i] = bank->Load(NormalizeTextureName(name).Data());
  }
  if (LODShapeWithShadow *model = GetShape()) model->AddLoadHandler(this);
}

Notepad::~Notepad() {
  if (LODShapeWithShadow *model = GetShape(); model && _registeredCount > 0) model->RemoveLoadHandler(this);
}

int Notepad::PaperOfSection(int section) {
  switch (section) {
  case 0: return 0;
  case 1: return 1;
  case 2: return 2;
  case 3: return 3;
  case 4: return 5;
  case 5: return 6;
  // Sections 4 and 5 skip one entry, because index 4 is kept for every section not listed: section
  // 4 shows "paper6", while section 9 or -1 shows "paper5".
  default: return 4;
  }
}

// The name is read in the initializer list, before the constructor registers the handler, so it is
// ready whenever this runs.
void Notepad::LODShapeLoaded(LODShape *shape) { _selectionPaper.SetSelection(AnimatedObjectText(_paperSelection), ""); }

void Notepad::ShapeLoaded(LODShape *shape, int level) { _selectionPaper.InitLevel(shape, level); }

void Notepad::ShapeUnloaded(LODShape *shape, int level) { _selectionPaper.DeinitLevel(shape, level); }

void Notepad::Animate(AnimationContext &context, int level, bool skinned, Object *parent, float distance2) {
  if (!_document) return;
  // Chosen anew on each call, so a change of section shows at the next draw; without a document
  // the model keeps its own texture.
  _selectionPaper.SetTexture(context, GetShape(), level, _papers[PaperOfSection(_document->GetCurrentSection())]);
}

// ---- the world's objects ----

namespace {

// The resource class of a stand-alone object; without one the object is
// made on an empty class: no model, nothing drawn.
const ParamEntry &AnimatedObjectClass(const char *name) {
  // Static because the control keeps a pointer to its class after construction, which a local
  // object would leave dangling. A name that exists but is not a class ends up here too.
  static ParamClass empty;
  ParamEntryPtr entry = Pars().FindEntry(name);
  return entry && entry->IsClass() ? *entry : empty;
}

} // namespace

// Made with no parent container, the control id -1 and zoom off, as the watch below is.
Ref<Compass> CreateCompass() { return new Compass(nullptr, -1, AnimatedObjectClass("RscCompass"), false); }

Ref<Watch> CreateWatch() { return new Watch(nullptr, -1, AnimatedObjectClass("RscWatch"), false); }
