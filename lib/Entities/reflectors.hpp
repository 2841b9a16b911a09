#pragma once
// Headlights and searchlights of entities: one definition per member of a
// type's class "Reflectors" (where it shines from and to, its colours, its
// blinking, its hit point and selection), kept in the groups that switch
// together, and the light an entity makes from each definition when it is
// placed.
#include "El/Math/color.hpp"
#include "El/Math/math3dP.hpp"
#include "El/ParamFile/paramFile.hpp"
#include "Es/Containers/array.hpp"
#include "Es/Containers/refArray.hpp"
#include "Es/Types/refCount.hpp"
#include "lib/Animation/sectionAnimation.hpp"
#include "lib/Entities/attachedOnVehicle.hpp"
#include "lib/Scene/lights.hpp"

class EntityType;
class WoundInfo;

class ReflectorInfo : public RefCount {
public:
  ReflectorInfo() = default;
  // Reads one member class of "Reflectors" of the type: colours, the memory
  // points "position" and "direction", "size", "brightness", the selection,
  // the hit point (added to the type with the light armor) and "period".
  void Load(EntityType &type, const ParamEntry &entry, float lightArmor, WoundInfo *damage);

  Color color{0, 0, 0, 0};
  Color ambient{0, 0, 0, 0};
  int positionPoint = -1;
  int directionPoint = -1;
  Vector3P position{0, 0, 0};
  Vector3P direction{0, 0, 1};
  float size = 0;
  float brightness = 0;
  // -1: the light does not blink.
  float blinkFrequency = -1;
  float onFraction = 0.5f;
  AnimationSection selection;
  int hitPoint = -1;
};

// The reflectors that switch together.
using ReflectorGroup = RefArray<ReflectorInfo>;
using ReflectorGroups = AutoArray<ReflectorGroup>;

// A reflector light that follows an entity: it shines from a model-space
// position of the entity in a model-space direction. The light and the
// attachment share the light's frame, built once.
class LightReflectorOnVehicle : public LightReflector, public AttachedOnVehicle {
public:
  // The flare model (may be null), the colours, the vehicle with the
  // model-space position and direction, the beam angle in degrees and the
  // flare size: the light part first, then the attachment, which places
  // the frame on the vehicle at once.
  LightReflectorOnVehicle(LODShapeWithShadow *flareModel, const Color &diffuse, const Color &ambient, Object *vehicle,
                          const Vector3P &position, const Vector3P &direction, float angle, float size);
  // The attachment goes first, then the flare model the light holds, then
  // the light part.
  ~LightReflectorOnVehicle() override;
  float GetSize() const { return GetFlareSize(); }
};
