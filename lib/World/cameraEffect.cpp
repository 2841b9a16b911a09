// The base camera effect: its answers and its saved items.
#include "lib/World/cameraEffect.hpp"

#include "El/ParamArchive/paramArchiveMath.hpp"
#include "lib/Objects/object.hpp"
#include "lib/World/world.hpp"

namespace {
constinit bool GCinemaBorderFlag = true;
} // namespace

void SetCinemaBorderFlag(bool show) { GCinemaBorderFlag = show; }
bool GetCinemaBorderFlag() { return GCinemaBorderFlag; }

CameraEffect::CameraEffect(Object *object) : _object(object) {}

CameraEffect::~CameraEffect() { _object = nullptr; }

void CameraEffect::DrawOverlay() {
  if (GCinemaBorderFlag && GWorld) GWorld->DrawCinemaBorder(1.0f);
}

LSError CameraEffect::Serialize(ParamArchive &ar) {
  if (ar.IsSaving()) {
    // The virtual call gives the concrete kind's number. Loading skips it here because
    // CreateCameraEffectFromArchive has to know the kind before there is an object to load.
    int32_t type = GetType();
    PAR_CHECK_AS(ar.Serialize("type", type, 1, 0), "ar.Serialize(\"type\", type, 1, CamExternal)");
  }
  PAR_CHECK_AS(ar.SerializeRef("obj", _object, 1), "ar.SerializeRef(\"obj\", _object, 1)");
  PAR_CHECK_AS(::Serialize(ar, "transform", _transform, 1), "::Serialize(ar, \"transform\", _transform, 1)");
  return LSOK;
}

void CameraEffect::Prepare() {
  if (GWorld) GWorld->PrepareCameraEffect();
}

namespace {
// How deep the nested camera effects of the transfer under way reach.
int GCameraEffectNesting = 0;

class CameraEffectNesting {
public:
  CameraEffectNesting() { ++GCameraEffectNesting; }
  ~CameraEffectNesting() { --GCameraEffectNesting; }
  CameraEffectNesting(const CameraEffectNesting &) = delete;
  CameraEffectNesting &operator=(const CameraEffectNesting &) = delete;
  // The constructor has already counted this level, so with a limit of 16 the sixteenth nested
  // effect passes and the seventeenth is refused.
  bool TooDeep() const { return GCameraEffectNesting > MaxCameraEffectNesting; }
};
} // namespace

LSError SerializeCameraEffect(ParamArchive &ar, const char *name, Ref<CameraEffect> &value, int32_t minVersion) {
  // An archive older than this leaves value as it was, even on the first loading pass.
  if (ar.GetArVersion() < minVersion) return LSOK;
  const bool firstPass = ar.IsLoading() && ar.GetPass() == 1;
  // Null writes no class, and the first loading pass turns the missing class back into null.
  if (ar.IsSaving() && !value) return LSOK;
  ParamArchive arRef;
  if (!ar.OpenSubclass(name, arRef)) {
    if (firstPass) {
      value = nullptr;
      return LSOK;
    }
    // On a later loading pass a missing class is no error and value stays untouched; only saving
    // needs the class to open.
    if (!ar.IsSaving()) return LSOK;
    ar.OnError(ar.NoEntryError(), name);
    return ar.NoEntryError();
  }
  // Counts this level until the function returns by any path, including the effect's own
  // Serialize, where deeper effects are transferred.
  CameraEffectNesting nesting;
  if (nesting.TooDeep()) {
    // A crafted save could nest chains without end and exhaust the stack.
    ar.CloseSubclass(arRef);
    ar.OnError(LSStructure, name);
    if (firstPass) value = nullptr;
    return LSStructure;
  }
  // Only the first pass creates the effect; later passes must run on that same object.
  if (firstPass) value = CreateCameraEffectFromArchive(arRef);
  LSError result = LSOK;
  if (value) {
    // A failure is kept in result rather than returned at once, so that the subclass is still
    // closed.
    result = value->Serialize(arRef);
    if (result != LSOK) ReportFailedStatement("value->Serialize(arRef)");
  }
  ar.CloseSubclass(arRef);
  return result;
}
