#include "lib/Vehicles/transport.hpp"

#include "lib/Entities/ammoType.hpp"
#include "lib/Entities/weaponsState.hpp"

const ObjectClassToken TransportClassToken{"Transport"};

bool Transport::IsKindOf(const ObjectClassToken &token) const {
  return &token == &TransportClassToken || Entity::IsKindOf(token);
}

namespace {
// The ammunition of a guided magazine: a missile steered far enough.
const AmmoType *GuidedAmmo(const Magazine *magazine) {
  const MagazineType *type = magazine ? magazine->GetType() : nullptr;
  const AmmoType *ammo = type ? type->GetAmmo() : nullptr;
  if (!ammo || ammo->simulation != AmmoShotMissile) return nullptr;
  return ammo->maxControlRange >= Transport::GuidedControlRange ? ammo : nullptr;
}
} // namespace

int Transport::CountGuidedMissiles() const {
  const WeaponsState *state = GetOwnWeaponsState();
  if (!state) return 0;
  int count = 0;
  for (const Ref<Magazine> &magazine : state->GetMagazines())
    if (GuidedAmmo(magazine)) count += magazine->GetAmmo();
  return count;
}

LODShapeWithShadow *Transport::GuidedMissileProxy(int pylon) const {
  const WeaponsState *state = GetOwnWeaponsState();
  if (!state) return nullptr;
  int start = 0;
  for (const Ref<Magazine> &magazine : state->GetMagazines()) {
    const AmmoType *ammo = GuidedAmmo(magazine);
    if (!ammo) continue;
    const int count = magazine->GetType()->GetMaxAmmo();
    if (start + count >= pylon) {
      // The magazine's pylons past its rounds left are empty.
      if (start + magazine->GetAmmo() < pylon) return nullptr;
      if (LODShapeWithShadow *shape = ammo->GetProxyShape()) return shape;
    }
    start += count;
  }
  return nullptr;
}
