// The lights an AI entity shows on its model: the type's marker lights,
// merged to a few and blinking, and the reflectors, which follow their
// memory points, switch with the lights, their hit points and periods,
// and shine per group as one combined light.
#include <algorithm>
#include <cmath>
#include <cstdint>

#include "El/Math/random.hpp"
#include "Es/Framework/appFrame.hpp"
#include "lib/Entities/entityAI.hpp"
#include "lib/AI/aiBrain.hpp"
#include "lib/Entities/entityAIType.hpp"
#include "lib/Entities/weaponsState.hpp"
#include "lib/Entities/woundInfo.hpp"
#include "lib/Scene/sceneInterface.hpp"
#include "lib/Shape/shape.hpp"
#include "lib/World/glob.hpp"

namespace {

// While more marker lights than this remain, the nearest alike pair merges.
constexpr int MaxMarkerLights = 4;
// A reflector goes out from this damage of its hit point on.
constexpr float ReflectorOutDamage = 0.9f;

constexpr const char *ReflectorsFile = "lib/Entities/entityAILights";
constexpr int ReflectorsEmptyGroupLine = 170;

// The weights add up to 1, so white (1, 1, 1) gives 1. Alpha plays no part.
float MarkerLuminance(const Color &c) { return 0.299f * c.r + 0.587f * c.g + 0.114f * c.b; }

// A marker light while the lights are built: its declaration and its light.
struct MarkerLightRecord {
  // Changes with each merge, while the declaration in the type stays untouched.
  MarkerLightInfo info;
  // Null marks a merged record whose own light is still to be made.
  Ref<LightPointOnVehicle> light;
};

// What pulls a pair of marker lights together: their distance, how weak
// the weaker one shines and how their colours differ (signed).
float MergeCost(const MarkerLightInfo &a, const MarkerLightInfo &b) {
  // Brightness counts squared: 0.5 with luminances 0.6 and 0.2 gives 0.25 * 0.8 = 0.2.
  auto power = [](const MarkerLightInfo &m) {
    return m.brightness * m.brightness * (MarkerLuminance(m.color) + MarkerLuminance(m.ambient));
  };
  // For a distance of 2, a weaker power of 0.2 and luminances 0.4 and 0.8 the cost is 2 + 0.6 -
  // 0.2 = 2.4. Swapping the two lights turns the sign of the last term, so the order of the
  // arguments matters.
  return a.position.Distance(b.position) + 3 * std::min(power(a), power(b)) +
         0.5f * (MarkerLuminance(a.color) - MarkerLuminance(b.color));
}

// a takes the average of both weighted by their squared brightnesses; two
// dark lights (weights 0) take the plain average and stay dark.
void MergeInto(MarkerLightInfo &a, const MarkerLightInfo &b) {
  // Brightnesses 3 and 4 give weights 9 and 16: the position lies 0.64 of the way towards b and
  // the new brightness is 5.
  float e = a.brightness * a.brightness, f = b.brightness * b.brightness;
  // Kept apart from e and f because the fallback below changes them; the square root at the end
  // must still see 0 for two dark lights.
  const float sum = e + f;
  if (sum <= 0) e = f = 1;
  const float inv = 1.0f / (e + f);
  a.color = (b.color * f + a.color * e) * inv;
  a.ambient = (b.ambient * f + a.ambient * e) * inv;
  a.position = (b.position * f + a.position * e) * inv;
  a.brightness = std::sqrt(sum);
}

// Compares by identity and stops at the first match, since Delete shifts the entries behind it. A
// light that is not in the list changes nothing.
void RemoveLight(RefArray<LightPointOnVehicle> &list, const LightPointOnVehicle *light) {
  for (int i = 0; i < list.Size(); ++i)
    if (list[i] == light) {
      list.Delete(i);
      return;
    }
}

} // namespace

// The two lists themselves tell whether the lights exist. Switching off clears them, switching on
// builds and merges them anew, and while they exist only the blinking is updated.
void EntityAI::SimulateMarkerLights(float deltaT) {
  const bool built = _markerLightsSteady.Size() > 0 || _markerLightsBlinking.Size() > 0;
  if (built && !_lightOn) {
    _markerLightsSteady.Clear();
    _markerLightsBlinking.Clear();
    return;
  }
  if (!built) {
    if (!_lightOn) return;
    const EntityAIType *type = GetAIType();
    if (!type) return;
    AutoArray<MarkerLightRecord> records;
    const AutoArray<MarkerLightInfo> &lights = type->GetMarkerLights();
    for (int i = 0; i < lights.Size(); ++i) {
      const MarkerLightInfo &info = lights[i];
      Ref<LightPointOnVehicle> light = new LightPointOnVehicle(this, info.color, info.ambient, info.position);
      light->SetBrightness(info.brightness);
      if (info.blinking == 0) _markerLightsSteady.Add(light);
      else if (info.blinking == 1) _markerLightsBlinking.Add(light);
      else LogReportLine("Bad light type %d in %s", int(info.blinking), type->GetName().Data());
      if (GScene) GScene->AddLightPrimary(light);
      // A light with any other blinking value gets no record and so takes no part in the merging.
      if (info.blinking == 0 || info.blinking == 1) records.Add(MarkerLightRecord{info, light});
    }
    // Each round turns two records into one, so 6 lights take two rounds. Steady and blinking
    // lights never merge with each other.
    while (records.Size() > MaxMarkerLights) {
      int best = -1, bestOther = -1;
      float bestCost = 0;
      for (int i = 0; i < records.Size(); ++i)
        for (int j = i + 1; j < records.Size(); ++j) {
          if (records[i].info.blinking != records[j].info.blinking) continue;
          const float cost = MergeCost(records[i].info, records[j].info);
          // The first pair is taken whatever its cost, as costs can be negative and the starting 0
          // is no bound. On a tie the earlier pair stays.
          if (best < 0 || cost < bestCost) {
            best = i;
            bestOther = j;
            bestCost = cost;
          }
        }
      if (best < 0) break;
      // Both records of the pair have the same blinking value, so one list holds both lights.
      RefArray<LightPointOnVehicle> &list =
          records[best].info.blinking == 0 ? _markerLightsSteady : _markerLightsBlinking;
      // The merged record shines with a light of its own values.
      RemoveLight(list, records[best].light);
      RemoveLight(list, records[bestOther].light);
      MergeInto(records[best].info, records[bestOther].info);
      // The replacement light is made only after the last round, so a record merged several times
      // gets just one.
      records[best].light = nullptr;
      // bestOther is always greater than best, so the deletion does not shift the merged record.
      records.Delete(bestOther);
    }
    for (int i = 0; i < records.Size(); ++i) {
      MarkerLightRecord &record = records[i];
      if (!record.light) {
        record.light = new LightPointOnVehicle(this, record.info.color, record.info.ambient, record.info.position);
        record.light->SetBrightness(record.info.brightness);
        (record.info.blinking == 0 ? _markerLightsSteady : _markerLightsBlinking).Add(record.light);
      }
      if (GScene) GScene->AddLightSecondary(record.light);
    }
    _markerLightsSteady.Realloc(_markerLightsSteady.Size());
    _markerLightsBlinking.Realloc(_markerLightsBlinking.Size());
    // Moves the origin back by up to one second, which is one full blink cycle, so that entities
    // switched on together do not blink in unison.
    _blinkPhase = Time(Glob().time - int32_t(std::lround(1000.0f * GRandGen.NextFloat())));
  }
  // Twice the seconds since the origin: a blinking light is on while the
  // nearest whole number is odd.
  const float t = 2.0f * float(Glob().time - _blinkPhase.Ms()) * 0.001f;
  // At 0.3 s t is 0.6, which rounds to 1, so the lights are on; at 0.8 s t is 1.6, which rounds to
  // 2, so they are off.
  const bool on = (int64_t(std::nearbyint(t)) & 1) != 0;
  for (int i = 0; i < _markerLightsBlinking.Size(); ++i)
    if (_markerLightsBlinking[i]) _markerLightsBlinking[i]->SetOn(on);
  (void)deltaT;
}

// Works in three passes whose order matters: the reflectors are placed, then switched, and then
// each group's combined light is averaged from the placements and on states just set.
void EntityAI::SimulateReflectors(float deltaT) {
  const EntityAIType *type = GetAIType();
  if (!type) return;
  const ReflectorGroups &groups = type->GetReflectorGroups();
  // The type's groups and this entity's lights may differ in number; only indices present in both
  // are touched.
  const int count = std::min(groups.Size(), _reflectors.Size());
  const LODShape *model = GetShape();
  const int memory = model ? model->FindMemoryLevel() : -1;
  // Without a memory level the lights keep their last placement, but they are still switched and
  // combined below.
  if (memory >= 0) {
    for (int g = 0; g < count; ++g)
      for (int i = 0; i < groups[g].Size() && i < _reflectors[g].Size(); ++i) {
        const ReflectorInfo &info = *groups[g][i];
        LightReflectorOnVehicle *light = _reflectors[g][i];
        if (!light || info.positionPoint < 0) continue;
        Vector3P position, direction = info.direction;
        AnimatePoint(position, memory, info.positionPoint);
        // With a second memory point the beam aims from the first to the second; otherwise the
        // declared direction stands.
        if (info.directionPoint >= 0) {
          Vector3P target;
          AnimatePoint(target, memory, info.directionPoint);
          direction = (target - position).Normalized();
        }
        light->SetModelPlacement(position, direction);
        light->UpdatePosition();
      }
  }
  const bool lightsOn = IsLightOn();
  const float seconds = float(Glob().time) * 0.001f;
  for (int g = 0; g < count; ++g)
    for (int i = 0; i < groups[g].Size() && i < _reflectors[g].Size(); ++i) {
      const ReflectorInfo &info = *groups[g][i];
      LightReflectorOnVehicle *light = _reflectors[g][i];
      if (!light) continue;
      // A negative hit point means that no damage can put this reflector out.
      bool on = lightsOn && (info.hitPoint < 0 || GetHitPartDamage(info.hitPoint) < ReflectorOutDamage);
      if (on && info.blinkFrequency > 0) {
        const float phase = info.blinkFrequency * seconds;
        // With frequency 2 and an on share of 0.5, 3.1 s gives phase 6.2 and the light is on,
        // while 3.3 s gives 6.6 and it is off. Blinking can only darken a light that passed the
        // test above.
        on = phase - std::floor(phase) < info.onFraction;
      }
      light->SetOn(on);
    }
  // Grows only, so the combined lights already made are kept from step to step.
  if (_reflectorGroupLights.Size() < count) _reflectorGroupLights.Resize(count);
  for (int g = 0; g < count; ++g) {
    const ReflectorGroup &group = groups[g];
    if (group.Size() <= 0) {
      FailedAssertion(ReflectorsFile, ReflectorsEmptyGroupLine, "realReflectorsSize > 0");
      continue;
    }
    Color color(0, 0, 0, 0), ambient(0, 0, 0, 0);
    Vector3P position(0, 0, 0), direction(0, 0, 0);
    float size = 0, brightness = 0;
    int on = 0;
    for (int i = 0; i < group.Size() && i < _reflectors[g].Size(); ++i) {
      const LightReflectorOnVehicle *light = _reflectors[g][i];
      // A reflector that is out, damaged or in its dark phase does not weigh on the average.
      if (!light || !light->IsOn()) continue;
      const ReflectorInfo &info = *group[i];
      color = color + info.color;
      ambient = ambient + info.ambient;
      position += light->GetModelPosition();
      direction += light->GetModelDirection();
      size += info.size;
      brightness += info.brightness;
      ++on;
    }
    // Two lit reflectors of brightness 2 and 4 give 3, not 6. With none lit the sums stay zero and
    // the division is skipped; the combined light is then switched off at the end.
    if (on > 0) {
      const float inv = 1.0f / float(on);
      color = color * inv;
      ambient = ambient * inv;
      position = position * inv;
      direction = direction * inv;
      size *= inv;
      brightness *= inv;
    }
    Ref<LightReflectorOnVehicle> &combined = _reflectorGroupLights[g];
    if (combined) {
      combined->SetDiffuse(color);
      combined->SetAmbient(ambient);
      combined->SetModelPlacement(position, direction);
      combined->SetAngle(size);
      // Only the flare's size follows the group; its model and flag are handed back unchanged.
      combined->SetFlare(combined->GetFlareModel(), size, combined->GetFlareFlag());
      combined->SetBrightness(brightness);
      combined->UpdatePosition();
    } else {
      // The combined light borrows its flare model from the group's first reflector, whether or
      // not that one is lit.
      const LightReflectorOnVehicle *first = _reflectors[g].Size() > 0 ? _reflectors[g][0].GetRef() : nullptr;
      combined = new LightReflectorOnVehicle(first ? first->GetFlareModel() : nullptr, color, ambient, this, position,
                                             direction, size, size);
      combined->SetBrightness(brightness);
      // Done once, at creation. Later steps change the same light in place.
      if (GScene) GScene->AddLightSecondary(combined);
    }
    combined->SetOn(on > 0);
  }
  (void)deltaT;
}

// Does nothing when the type has no flash selection on this level. Otherwise the flash is
// explicitly shown or hidden on each call, with the frame taken from the current muzzle flash
// phase.
void EntityAIFull::AnimateGunFlash(AnimationContext &context, int level) const {
  const EntityAIType *type = GetAIType();
  if (!type || !_shape || level < 0 || level >= _shape->NLevels()) return;
  const AnimationAnimatedTexture &flash = type->GetFireAnim();
  if (flash.GetInitCount(level) <= 0 || flash.GetSelection(level) < 0) return;
  if (_weaponsState.IsMuzzleFlashCurrent()) {
    flash.Unhide(context, _shape, level);
    flash.SetTextureFrame(context, _shape, level, _weaponsState.GetMuzzleFlashPhase());
  } else {
    flash.Hide(context, _shape, level);
  }
}

void EntityAI::Animate(AnimationContext &context, int level, bool skinned, Object *parent, float distance2) {
  // An invalid level cannot be locked, so only the base class gets the call.
  if (!_shape || level < 0 || level >= _shape->NLevels()) {
    Entity::Animate(context, level, skinned, parent, distance2);
    return;
  }
  // Held until every selection is set, whichever way the step ends.
  ShapeUsedLock lock(_shape, level);
  // The base class goes first, so the selections set below have the last word.
  Entity::Animate(context, level, skinned, parent, distance2);
  const EntityAIType *type = GetAIType();
  if (!type) return;
  const AIBrain *commander = CommanderUnit();
  const EntityAI *person = commander ? CastToEntityAI(commander->GetPerson()) : nullptr;
  // Read again on each call, so the marking follows a change of commander. Without a commander, or
  // when its person is no AI entity, it becomes null and the section is hidden.
  _clanTexture = person ? person->GetClanTexture() : nullptr;
  const AnimationSection &clan = type->GetClanSection();
  if (_clanTexture) {
    clan.SetTexture(context, _shape, level, _clanTexture);
    clan.Unhide(context, _shape, level);
  } else {
    clan.Hide(context, _shape, level);
  }
  if (_lightOn) type->GetBackLightsSection().Unhide(context, _shape, level);
  else type->GetBackLightsSection().Hide(context, _shape, level);
  const ReflectorGroups &groups = type->GetReflectorGroups();
  for (int g = 0; g < groups.Size() && g < _reflectors.Size(); ++g)
    for (int i = 0; i < groups[g].Size() && i < _reflectors[g].Size(); ++i) {
      const LightReflectorOnVehicle *light = _reflectors[g][i];
      const AnimationSection &selection = groups[g][i]->selection;
      // Follows the single reflector's own state, as set by SimulateReflectors with damage and
      // blinking included, and not that of the combined light.
      if (light && light->IsOn()) selection.Unhide(context, _shape, level);
      else selection.Hide(context, _shape, level);
    }
  // An entity made before its type gained selections has fewer textures:
  // the selections beyond them are hidden.
  for (int j = 0; j < type->GetHiddenSelectionCount(); ++j) {
    const AnimationSection &selection = type->GetHiddenSelection(j);
    Texture *texture = j < _objectTextures.Size() ? _objectTextures[j].GetRef() : nullptr;
    if (texture) {
      selection.SetTexture(context, _shape, level, texture);
      selection.Unhide(context, _shape, level);
    } else {
      selection.Hide(context, _shape, level);
    }
  }
  const WoundTextureSelections &damage = type->GetDamageTextures();
  if (damage.HasDefinition()) {
    const float total = GetTotalDamage();
    // The higher threshold is tested first: a total of 1 or more applies state 2, 0.7 applies
    // state 1, and below 0.5 nothing is applied.
    if (total >= 1) damage.Apply(context, _shape, level, 2, distance2);
    else if (total >= 0.5f) damage.Apply(context, _shape, level, 1, distance2);
  }
}
