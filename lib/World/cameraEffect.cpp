// The base camera effect: its answers and its saved items.
#include "lib/World/cameraEffect.hpp"

#include "El/ParamArchive/paramArchiveMath.hpp"
#include "lib/Objects/object.hpp"
#include "lib/World/world.hpp"

bool GShowCinemaBorder = false;

CameraEffect::CameraEffect(Object *object) : _object(object) {}

CameraEffect::~CameraEffect() { _object = nullptr; }

void CameraEffect::DrawOverlay() {
  if (GShowCinemaBorder && GWorld) GWorld->DrawCinemaBorder(1.0f);
}

LSError CameraEffect::Serialize(ParamArchive &ar) {
  if (ar.IsSaving()) {
    int32_t type = GetType();
    PAR_CHECK_AS(ar.Serialize("type", type, 1, 0), "ar.Serialize(\"type\", type, 1, CamExternal)");
  }
  PAR_CHECK_AS(ar.SerializeRef("obj", _object, 1), "ar.SerializeRef(\"obj\", _object, 1)");
  PAR_CHECK_AS(::Serialize(ar, "transform", _transform, 1), "::Serialize(ar, \"transform\", _transform, 1)");
  return LSOK;
}

Ref<CameraEffect> CreateCameraEffect(int32_t type) {
  if (type == CameraEffect::TypeNone) return new CameraEffect(nullptr);
  return nullptr;
}
