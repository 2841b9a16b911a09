// The model's load handlers (objects that keep per-level data in step with
// level loading), turning a model 180 degrees about the vertical axis, and
// the model's own animation holder.
#include "El/ParamFile/paramFile.hpp"
#include "Es/Framework/appFrame.hpp"
#include "Es/Framework/errorCapture.hpp"
#include "lib/Shape/shape.hpp"
#include "lib/Animation/animation.hpp"

namespace {
Vector3P NegateXZ(const Vector3P &v) { return Vector3P(-v.X(), v.Y(), -v.Z()); }

// The packed fields of x (bits 0-9) and z (bits 20-29) negated in 10-bit
// two's complement, so that turning twice gives the same bits back.
Vector3Compressed NegateXZ(Vector3Compressed n) {
  constexpr uint32_t Field = 0x3ff;
  uint32_t raw = n.Raw();
  uint32_t x = (0u - (raw & Field)) & Field;
  uint32_t z = (0u - ((raw >> 20) & Field)) & Field;
  raw = (raw & ~(Field | (Field << 20))) | x | (z << 20);
  return Vector3Compressed::FromRaw(raw);
}

void NegateXZ(Matrix4P &m) {
  m.SetDirectionAside(NegateXZ(m.DirectionAside()));
  m.SetDirectionUp(NegateXZ(m.DirectionUp()));
  m.SetDirection(NegateXZ(m.Direction()));
  m.SetPosition(NegateXZ(m.Position()));
}

// The box turned: x and z bounds swap and change sign.
void ReverseBox(Vector3P (&minMax)[2]) {
  Vector3P min = minMax[0], max = minMax[1];
  minMax[0] = Vector3P(-max.X(), min.Y(), -max.Z());
  minMax[1] = Vector3P(-min.X(), max.Y(), -min.Z());
}
} // namespace

// ---- load handlers ---------------------------------------------------------------------

bool LODShape::HasLoadHandler(const LODShapeLoadHandler *handler) const {
  for (int i = 0; i < _loadHandlers.Size(); ++i)
    if (_loadHandlers[i] == handler) return true;
  return false;
}

void LODShape::AddLoadHandler(LODShapeLoadHandler *handler) {
  if (HasLoadHandler(handler)) return;
  // Reports of the handler's hooks name the model.
  ReportStackItem context{RString(GetName())};
  handler->LODShapeLoaded(this);
  for (int i = 0; i < _nLods; ++i)
    if (_lods[i] && _lods[i]->IsLoaded()) handler->ShapeLoaded(this, i);
  _loadHandlers.Add(handler);
  ++handler->_registeredCount;
}

void LODShape::RemoveLoadHandler(LODShapeLoadHandler *handler) {
  int index = -1;
  for (int i = 0; i < _loadHandlers.Size() && index < 0; ++i)
    if (_loadHandlers[i] == handler) index = i;
  if (index < 0) {
    LogErrorLine("Handler not present");
    return;
  }
  _loadHandlers.Delete(index);
  // A handler may drop the last outside reference to the model while it
  // is told; a referenced model is held until the calls are done.
  bool hold = RefCounter() > 0;
  if (hold) AddRef();
  --handler->_registeredCount;
  for (int i = 0; i < _nLods; ++i)
    if (_lods[i] && _lods[i]->IsLoaded()) handler->ShapeUnloaded(this, i);
  handler->LODShapeUnloaded(this);
  if (hold) Release();
}

// ---- turning ---------------------------------------------------------------------------

void Shape::ReverseGeometry() {
  const int n = NVertex();
  for (int i = 0; i < n; ++i) SetPos(i) = NegateXZ(Pos(i));
  if (_norm.IsCondensed()) {
    _norm.SetCondensed(NegateXZ(_norm.SingleValue()), _norm.Size());
  } else {
    for (int i = 0; i < _norm.Size(); ++i) _norm.Set(i, NegateXZ(_norm[i]));
  }
  if (_tangents.Size() == n) {
    for (TangentPair &t : _tangents) {
      t.u = NegateXZ(t.u);
      t.v = NegateXZ(t.v);
    }
  }
}

void Shape::Reverse() {
  if (IsLoadLocked()) ReverseGeometry();
  ReverseBox(_minMax);
  _boundingCenter = NegateXZ(_boundingCenter);
  for (int i = 0; i < _proxies.Size(); ++i) {
    ProxyObject &proxy = *_proxies[i];
    NegateXZ(proxy.transform);
    NegateXZ(proxy.invTransform);
  }
  for (AnimationPhase &phase : _phases)
    for (Vector3P &p : phase.positions) p = NegateXZ(p);
  for (Plane &plane : _plane) plane.SetNormal(NegateXZ(plane.Normal()));
}

void LODShape::Reverse() {
  _aimingCenter = NegateXZ(_aimingCenter);
  for (int i = 0; i < _nLods; ++i) {
    Shape *level = LevelShape(i);
    if (!level || !level->IsLoadLocked()) continue;
    level->Reverse();
    level->GeometryChanged();
  }
  if (AnimationHolder *holder = GetAnimationHolder())
    for (int i = 0; i < holder->Size(); ++i) (*holder)[i]->Mirror(this);
  ReverseBox(_minMax);
  _boundingCenter = NegateXZ(_boundingCenter);
  _centerAtLoad = NegateXZ(_centerAtLoad);
  _geometryCenter = NegateXZ(_geometryCenter);
  _centerOfMass = NegateXZ(_centerOfMass);
  for (Matrix3P *m : {&_inertia, &_invInertia}) {
    m->Set(0, 1) = -m->Get(0, 1);
    m->Set(1, 0) = -m->Get(1, 0);
    m->Set(1, 2) = -m->Get(1, 2);
    m->Set(2, 1) = -m->Get(2, 1);
  }
}

// ---- the model's animations -------------------------------------------------------------

void LODShape::SetAnimations(const ParamEntry &animations) {
  // The old holder hears of its removal before it goes.
  if (_animations && HasLoadHandler(_animations.get())) RemoveLoadHandler(_animations.get());
  _animations = std::make_unique<AnimationHolder>();
  _animations->LoadAnimations(this, animations);
  AddLoadHandler(_animations.get());
}

void LODShape::DropUnboundAnimations() {
  AnimationHolder *holder = GetAnimationHolder();
  if (!holder) return;
  for (int i = 0; i < holder->Size();) {
    AnimationType *type = (*holder)[i];
    bool bound = false;
    for (int level = 0; level < _nLods && !bound; ++level) bound = type->GetBone(level) >= 0;
    if (bound) {
      ++i;
      continue;
    }
    for (int level = 0; level < _nLods; ++level) type->DeinitLevel(this, level);
    holder->RemoveAnimation(i);
  }
}
