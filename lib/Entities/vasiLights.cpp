/*
 * Registers the "vasi" type and entity before main, then chooses and draws the light that the
 * camera sees. Loading a type reads the slope and the three section names, and binding a model
 * level ties those names to it. Animate leaves the off section showing, while DrawLights moves the
 * camera into model space, takes a colour from the slope test and hands the unit's single glow
 * light to the scene.
 */
#include "lib/Entities/vasiLights.hpp"

#include <cmath>

#include "lib/Entities/vehicleCreators.hpp"
#include "lib/Scene/scene.hpp"
#include "lib/Scene/sceneInterface.hpp"

// Kinds are compared by the address of the token, so this must stay the one definition.
const ObjectClassToken VASILightsClassToken{"VASILights"};

namespace {

// The factory's and the creator's rows of "vasi"; filled before the main
// function (the slots are constant-initialised, so the order of static
// initialisers does not matter).
[[maybe_unused]] const bool VASILightsRegistered = [] {
  RegisterTypeConstructor(TypeClassSlot::VASILights,
                          [](const ParamEntryPtr &cls) -> EntityType * { return new VASILightsType(cls); });
  RegisterEntityCreator(EntityCreatorSlot::VASILights, [](EntityType *type, bool) -> Ref<Object> {
    auto *aiType = dynamic_cast<EntityAIType *>(type);
    if (!aiType) return Ref<Object>();
    return Ref<Object>(new VASILights(aiType->GetShape(), aiType, CreateObjectId{}));
  });
  return true;
}();

// The part of a coordinate beyond the half extent, with its sign; 0 within.
float VasiBeyond(float value, float half) {
  // With half 5, a value of 7 gives 2, -7 gives -2 and 4 gives 0.
  if (std::fabs(value) <= half) return 0.0f;
  return value > 0 ? value - half : value + half;
}

} // namespace

// ---- the type ----

void VASILightsType::Load(const ParamEntryPtr &cls, const char *shapeName) {
  // The base goes first, so the feature size set at the end stands over whatever it loaded.
  EntityAIType::Load(cls, shapeName);
  _slope = MemberFloat(cls, "vasiSlope");
  _white.SetSelection(MemberText(cls, "selectionWhiteLight").Data(), "");
  _red.SetSelection(MemberText(cls, "selectionRedLight").Data(), "");
  _off.SetSelection(MemberText(cls, "selectionOffLight").Data(), "");
  _featureSize = FeatureSize;
}

void VASILightsType::InitShapeLevel(int level) {
  EntityAIType::InitShapeLevel(level);
  const LODShape *model = GetShape();
  if (!model) return;
  for (AnimationSection *section : {&_white, &_red, &_off}) {
    const RStringB *names = section->GetSelectionNames();
    section->InitLevel(model, level, names[0].Data() ? names[0].Data() : "", names[1].Data() ? names[1].Data() : "");
  }
}

// Undoes InitShapeLevel in reverse: the sections first, then the base, which runs even without a
// model.
void VASILightsType::DeinitShapeLevel(int level) {
  if (const LODShape *model = GetShape())
    for (AnimationSection *section : {&_white, &_red, &_off}) section->DeinitLevel(model, level);
  EntityAIType::DeinitShapeLevel(level);
}

// ---- the unit ----

VASILights::VASILights(LODShapeWithShadow *shape, EntityAIType *type, const CreateObjectId &id)
    : EntityAI(shape, type, id), _glow(new PointLight(nullptr)) {
  const int destruct = type ? type->GetDestructType() : DestructDefault;
  _destrType = uint8_t(destruct == DestructDefault ? DestructBuilding : destruct);
  SetSimulationPrecision(SimulationStep);
  RandomizeSimulationTime();
  // NewVehicle turns a primary object into a vehicle, so units made there do not keep this kind.
  _type = Primary;
}

bool VASILights::IsKindOf(const ObjectClassToken &token) const {
  return &token == &VASILightsClassToken || EntityAI::IsKindOf(token);
}

int VASILights::GetColorIndex(const Vector3P &viewer, float slope, float halfWidth, float halfHeight) {
  const float z = viewer.Z();
  // Past this test z is below zero, so the offset has a length and the division is defined.
  if (z >= 0) return ColorNone;
  const Vector3P offset(VasiBeyond(viewer.X(), halfWidth), VasiBeyond(viewer.Y(), halfHeight), z);
  const Vector3P axis(0, slope, -1);
  const float cosine = offset.DotProduct(axis) / (offset.Size() * axis.Size());
  // Written as a negated greater-than so that a NaN cosine also gives no colour.
  if (!(cosine > MinSlopeCosine)) return ColorNone;
  // With slope 0.05 and z -100 the slope is 5 high: a viewer at y 2 sees red, one at y 8 white.
  // The raw y counts here, not the part beyond the half height.
  return -slope * z > viewer.Y() ? ColorRed : ColorWhite;
}

int VASILights::GetColorIndex() const {
  const LODShape *model = GetShape();
  if (!GScene || !model) return ColorNone;
  const VASILightsType *type = LightsType();
  const Vector3P viewer = GetInvTransform().FastTransform(GScene->GetCameraPosition());
  return GetColorIndex(viewer, type ? type->GetSlope() : 0.0f, model->_minMax[1].X(), model->_minMax[1].Y());
}

void VASILights::Animate(AnimationContext &context, int level, bool skinned, Object *parent, float distance2) {
  EntityAI::Animate(context, level, skinned, parent, distance2);
  const VASILightsType *type = LightsType();
  const LODShape *model = GetShape();
  if (!type || !model) return;
  type->GetWhiteSection().Hide(context, model, level);
  type->GetRedSection().Hide(context, model, level);
  type->GetOffSection().Unhide(context, model, level);
}

void VASILights::DrawLights() {
  if (!GScene) return;
  const int index = GetColorIndex();
  if (index == ColorNone) return;
  const float sunY = GScene->GetMainLightDirection().Y();
  const float size = sunY < DaySizeLimit ? DaySize : sunY <= TwilightSizeLimit ? TwilightSize : NightSize;
  const SortObject *entry = GetSortObject();
  const float distance2 = entry ? entry->distance2 : Position().Distance2(GScene->GetCameraPosition());
  _glow->SetTransform(Transform());
  _glow->SetColor(index == ColorRed ? Red : White);
  // By day 300000 at a distance of 1000 (squared 1000000) gives 0.3; by night 200 gives 0.0002.
  _glow->SetSize(size / distance2);
  GScene->AddDrawObject(_glow);
}
