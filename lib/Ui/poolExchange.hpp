#pragma once
// The client's side of the multiplayer pool exchange: the server's grants
// of a weapon (158) or a magazine (159) applied to the open briefing's
// entry of the unit, and a unit's entry as another player changed it
// (162). Without an open briefing, or for a unit the briefing has no entry
// of, nothing changes; a dropped grant is logged, since the server has
// already taken the item out of its pool.
#include <cstdint>

class AIBrain;
class Magazine;
class NetworkMessageContext;
class WeaponType;

// The grant applied with FixedItemsPool::ApplyWeapon (ApplyMagazine) to
// the briefing's first entry of the unit, then the open gear display
// refreshed.
void PoolWeaponGranted(AIBrain *unit, WeaponType *weapon, int32_t slot);
void PoolMagazineGranted(AIBrain *unit, Magazine *magazine, int32_t slot);
// The message's unit found first (a unit of the soldiers' brains; any
// other object or none changes nothing); the briefing's first entry of it
// then takes the whole message, and the open gear display is refreshed.
void ReceiveWeaponsInfo(NetworkMessageContext &context);
