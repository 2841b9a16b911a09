/*
 * Moves a role between memory and its archive, one key after another in a fixed order; a failure
 * part-way through loading leaves the earlier members already changed.
 */
#include "lib/Network/playerRole.hpp"

#include "lib/Network/networkMessageArchive.hpp"

LSError PlayerRole::Serialize(ParamArchive &ar) {
  PAR_CHECK_AS(ar.Serialize("side", side, 1, 0), "ar.Serialize(\"side\", (int &)side, 1, 0)");
  PAR_CHECK(SerializeNetworkIdRef(ar, "group", group, 1));
  PAR_CHECK(SerializeNetworkIdRef(ar, "unit", unit, 1));
  PAR_CHECK(SerializeNetworkIdRef(ar, "vehicle", vehicle, 1));
  PAR_CHECK(ar.SerializeArray("turret", turret, 1));
  PAR_CHECK(ar.Serialize("leader", leader, 1, false));
  PAR_CHECK(ar.Serialize("flags", flags, 1));
  PAR_CHECK(ar.Serialize("description", description, 1, RString()));
  PAR_CHECK(ar.Serialize("unitName", unitName, 1, RString()));
  PAR_CHECK(ar.Serialize("lifeState", lifeState, 1, int32_t(LifeAlive)));
  // Reached after all keys succeeded, so a failed load leaves the player as it was.
  if (ar.IsLoading()) player = AIPlayer;
  return LSOK;
}
