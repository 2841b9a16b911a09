/*
 * Turns one reflector class of the configuration into a ReflectorInfo, and ties a reflector light
 * to a vehicle. Load takes the beam's origin and direction from the model's memory level,
 * registers the hit point with the type and works out the blinking. The small readers above it
 * give neutral values for missing members, so Load needs no error paths of its own.
 */
#include "lib/Entities/reflectors.hpp"

#include "Es/Framework/appFrame.hpp"
#include "lib/Engine/paramFileExt.hpp"
#include "lib/Entities/entityType.hpp"
#include "lib/Shape/shape.hpp"

namespace {

// Where the assertion on "period" is reported from.
constexpr const char *ReflectorSourceFile = "lib/Entities/reflectors";
constexpr int ReflectorPeriodLine = 62;

// A member read directly: a missing one reports "No entry '%s'.".
ParamEntryPtr ReflectorMember(const ParamEntry &entry, const char *name) {
  ParamEntryPtr member = entry >> name;
  // An error entry becomes null here, so the readers below need only one test.
  return member && !member->IsError() ? member : ParamEntryPtr();
}

RString ReflectorText(const ParamEntry &entry, const char *name) {
  ParamEntryPtr member = ReflectorMember(entry, name);
  return member ? member->GetValue() : RString();
}

float ReflectorFloat(const ParamEntry &entry, const char *name) {
  ParamEntryPtr member = ReflectorMember(entry, name);
  return member ? member->GetFloat() : 0.0f;
}

Color ReflectorColor(const ParamEntry &entry, const char *name) {
  Color color(0, 0, 0, 0);
  if (ParamEntryPtr member = ReflectorMember(entry, name)) GetColor(color, *member);
  return color;
}

// The index and position of the named point of the memory level; false
// when the level has no such point.
bool ReflectorMemoryPoint(const LODShape *model, int memory, const char *name, int &index, Vector3P &position) {
  // The lock must outlive the reads from the level; index and position are written only on
  // success, so the caller's defaults survive a failure.
  ShapeUsedLock lock(model, memory);
  if (!lock) return false;
  const int point = model->PointIndex(memory, name);
  const Shape *level = lock.GetShape();
  if (!level || !level->HasPos(point)) return false;
  index = point;
  position = level->Pos(point);
  return true;
}

} // namespace

void ReflectorInfo::Load(EntityType &type, const ParamEntry &entry, float lightArmor, WoundInfo *damage) {
  color = ReflectorColor(entry, "color");
  ambient = ReflectorColor(entry, "ambient");
  // These defaults stand when the model, its memory level or a point is missing: no point indices,
  // and a beam along +z from the model's origin.
  positionPoint = -1;
  directionPoint = -1;
  position = Vector3P(0, 0, 0);
  direction = Vector3P(0, 0, 1);
  const LODShape *model = type.ModelInUse();
  const int memory = model ? model->FindMemoryLevel() : -1;
  if (memory >= 0) {
    RString positionName = ReflectorText(entry, "position");
    if (ReflectorMemoryPoint(model, memory, positionName.Data(), positionPoint, position)) {
      RString directionName = ReflectorText(entry, "direction");
      Vector3P target;
      if (ReflectorMemoryPoint(model, memory, directionName.Data(), directionPoint, target)) {
        const Vector3P along = target - position;
        // Coinciding points have no direction to normalise, so +z stays. With position (0,1,2) and
        // target (3,1,2), along is (3,0,0) and direction becomes (1,0,0).
        if (along.SquareSize() > 0) direction = along.Normalized();
      }
    } else {
      // The direction needs a position to point from; the name is still read.
      (void)ReflectorText(entry, "direction");
    }
  }
  size = ReflectorFloat(entry, "size");
  brightness = ReflectorFloat(entry, "brightness");
  RString selectionName = ReflectorText(entry, "selection");
  selection.SetSelection(selectionName.Data(), "");
  RString hitName = ReflectorText(entry, "hitpoint");
  // This adds to the type as well as to this definition; the returned index is what links the two.
  hitPoint = type.AddHitPoint(hitName.Data(), lightArmor);

  blinkFrequency = -1;
  onFraction = 0.5f;
  if (ParamEntryPtr period = entry.FindEntry("period")) {
    if (period->IsArray()) {
      if (period->GetSize() != 2) FailedAssertion(ReflectorSourceFile, ReflectorPeriodLine, "entry->GetSize() == 2");
      // The array's own bounded access: an item past its end reads as 0.
      const float on = (*period)[0].GetFloat();
      const float off = (*period)[1].GetFloat();
      // The test keeps the division from a zero sum. An array of 0.5 and 1.5 gives a cycle of 2,
      // so blinkFrequency is 0.5 and onFraction 0.25.
      if (on + off > 0) {
        blinkFrequency = 1.0f / (on + off);
        onFraction = on / (on + off);
      }
    } else if (!period->IsClass()) {
      // A single number is the whole cycle, with the lit share left at one half; zero or less
      // leaves the light steady.
      const float p = period->GetFloat();
      if (p > 0) blinkFrequency = 1.0f / p;
    }
  }
}

// The light base is built before the attachment, which receives *this and so needs the light to
// exist already.
LightReflectorOnVehicle::LightReflectorOnVehicle(LODShapeWithShadow *flareModel, const Color &diffuse,
                                                 const Color &ambient, Object *vehicle, const Vector3P &position,
                                                 const Vector3P &direction, float angle, float size)
    : LightReflector(diffuse, ambient, angle), AttachedOnVehicle(*this, vehicle, position, direction) {
  SetFlare(flareModel, size, false);
  UpdatePosition();
}

LightReflectorOnVehicle::~LightReflectorOnVehicle() {
  // Detaching comes first, while the light part is still whole. The flare call then drops only the
  // model, passing the current size and flag back unchanged.
  Detach();
  SetFlare(nullptr, GetFlareSize(), GetFlareFlag());
}
