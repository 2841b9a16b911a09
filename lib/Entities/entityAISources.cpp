// The weapon animation sources of AI entity types, and how an AI entity type
// makes its sources: the weapon sources of "AnimationSources", and the old
// source name "reload".
#include "lib/Entities/entityAISources.hpp"

#include <algorithm>
#include <cmath>

#include "Es/Framework/appFrame.hpp"
#include "Es/Strings/crt.hpp"
#include "lib/Entities/entityAI.hpp"
#include "lib/Entities/entityAIType.hpp"
#include "lib/Entities/weaponTypes.hpp"
#include "lib/Entities/weaponsFunctors.hpp"
#include "lib/Entities/weaponsState.hpp"

// ---- the sources ------------------------------------------------------------------

const MagazineSlot *AnimationSourceWeapon::FindCurrentSlot(const Object *obj) const {
  if (!_weapon) return nullptr;
  // The walk over the holders does not change the entity.
  const EntityAIFull *entity = CastToEntityAIFull(const_cast<Object *>(obj));
  if (!entity) return nullptr;
  WeaponsState *state = nullptr;
  FindWeaponsFunc find(_weapon, &state);
  if (!entity->ForEachTurret(find) || !state) return nullptr;
  const int current = state->CheckWeaponIndex(state->GetCurrentWeapon());
  if (current < 0) return nullptr;
  const MagazineSlot &slot = state->GetSlot(current);
  return slot._weapon.GetRef() == _weapon.GetRef() ? &slot : nullptr;
}

float AnimationSourceReload::GetPhase(const Object *obj) const {
  const MagazineSlot *slot = FindCurrentSlot(obj);
  const Magazine *magazine = slot ? slot->_magazine.GetRef() : nullptr;
  return magazine ? std::clamp(magazine->_reload, 0.0f, 1.0f) : 0.0f;
}

float AnimationSourceReloadMagazine::GetPhase(const Object *obj) const {
  const MagazineSlot *slot = FindCurrentSlot(obj);
  const Magazine *magazine = slot ? slot->_magazine.GetRef() : nullptr;
  if (!magazine) return 0.0f;
  const float total = magazine->_reloadMagazineTotal;
  const float left = total == 0 ? 0.0f : magazine->_reloadMagazine / total;
  return std::min(1.0f, left + float(slot->_attachValue));
}

float AnimationSourceRevolving::GetPhase(const Object *obj) const {
  const MagazineSlot *slot = FindCurrentSlot(obj);
  const Magazine *magazine = slot ? slot->_magazine.GetRef() : nullptr;
  const MagazineType *type = magazine ? magazine->GetType() : nullptr;
  const WeaponModeType *mode = slot ? slot->_mode.GetRef() : nullptr;
  if (!type || !mode) return 0.0f;
  // A "count" or a "multiplier" of 0 in the configuration would divide by
  // zero: the drum then stands still.
  const float turn = float(type->GetMaxAmmo()) * float(mode->_mult);
  if (turn == 0) return 0.0f;
  const float multiplier = float(mode->_mult);
  const float reload = std::clamp(magazine->_reload, 0.0f, 1.0f);
  const float position = (float(magazine->GetAmmo()) + multiplier * reload) / turn;
  if (!std::isfinite(position)) return 0.0f;
  return position - std::floor(position);
}

// ---- creating sources -------------------------------------------------------------

namespace {

// The three weapon sources by their "source" value.
enum class WeaponSourceKind { None, Reload, Revolving, ReloadMagazine };

WeaponSourceKind WeaponSourceKindOf(const char *value) {
  if (stricmp(value, "reload") == 0) return WeaponSourceKind::Reload;
  if (stricmp(value, "revolving") == 0) return WeaponSourceKind::Revolving;
  if (stricmp(value, "reloadmagazine") == 0) return WeaponSourceKind::ReloadMagazine;
  return WeaponSourceKind::None;
}

const char *EntityAISourceText(const RString &text) { return text.Data() ? text.Data() : ""; }

} // namespace

Ref<AnimationSource> EntityAIType::CreateAnimationSource(const AnimationType *animation, const char *source) {
  if (!source || stricmp(source, "reload") != 0 || !HasParamEntry())
    return EntityType::CreateAnimationSource(animation, source);
  ParamEntryPtr sources = _par->FindEntry("AnimationSources");
  if (!sources || !sources->IsClass()) return EntityType::CreateAnimationSource(animation, source);
  // The old form: the reload source of the weapon that the member named
  // after the animation gives.
  const char *animationName = animation && animation->GetName().Data() ? animation->GetName().Data() : "";
  ParamEntryPtr member = sources >> animationName;
  // A missing member is reported once; its weapon reads as empty.
  const RString weapon = member && !member->IsError() ? MemberText(member, "weapon") : RString();
  LogReportLine("Old style reload used in %s", EntityAISourceText(sources->GetContext()));
  return new AnimationSourceReload(RStringB(), WeaponTypes().New(EntityAISourceText(weapon)));
}

Ref<AnimationSource> EntityAIType::CreateAnimationSource(const AnimationType *animation, const ParamEntryPtr &cls) {
  const RString source = MemberText(cls, "source");
  const char *value = EntityAISourceText(source);
  const WeaponSourceKind kind = WeaponSourceKindOf(value);
  if (kind != WeaponSourceKind::None) {
    // A weapon the bank cannot load still makes the source; no holder
    // carries it, so its phase stays 0.
    const RString weaponName = MemberText(cls, "weapon");
    Ref<WeaponType> weapon = WeaponTypes().New(EntityAISourceText(weaponName));
    switch (kind) {
    case WeaponSourceKind::Reload: return new AnimationSourceReload(cls->GetName(), weapon);
    case WeaponSourceKind::Revolving: return new AnimationSourceRevolving(cls->GetName(), weapon);
    case WeaponSourceKind::ReloadMagazine: return new AnimationSourceReloadMagazine(cls->GetName(), weapon);
    case WeaponSourceKind::None: break;
    }
  }
  if (stricmp(value, "user") == 0) return CreateUserSource(cls->GetName(), cls);
  if (stricmp(value, "direct") == 0) return GetDirectSource(EntityAISourceText(cls->GetName()));
  return EntityType::CreateAnimationSource(animation, cls);
}
