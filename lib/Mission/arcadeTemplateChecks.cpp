// The checks of a mission template against the world it runs in: its
// static object references, its addons and whether a mission may start.
#include <string>

#include "El/Stringtable/stringtable.hpp"
#include "Es/Framework/appFrame.hpp"
#include "Es/Strings/crt.hpp"
#include "lib/AI/aiBrain.hpp"
#include "lib/Engine/paramFileExt.hpp"
#include "lib/Entities/entityAIType.hpp"
#include "lib/Entities/vehicleTypes.hpp"
#include "lib/Landscape/landscape.hpp"
#include "lib/Mission/missingAddons.hpp"
#include "lib/Mission/missionTemplate.hpp"
#include "lib/Objects/object.hpp"

namespace {

// The check lines of CheckMission.
constexpr const char *ArcadeChecksSource = "lib/Mission/arcadeTemplateChecks";
constexpr int ArcadeChecksSideLine = 87;

// True when the item's object id still names the static object of its
// static id; otherwise the id becomes that of the object found near the
// item's position (0 for none).
bool RebindStaticObject(int32_t idStatic, int32_t &idObject, const Vector3P &position) {
  // An idStatic of -1 marks an item without a static reference, so there is nothing to rebind and
  // idObject keeps its value.
  if (idStatic == -1) return true;
  Landscape *land = GLandscape;
  // Without a landscape no id can be tested or looked up, so the item counts as consistent and
  // keeps its id.
  if (!land) return true;
  if (idObject != 0) {
    SoftLink<Object> link = land->GetObjectLink(ObjectId(idObject));
    if (const Object *object = link.GetLink(); object && object->GetId() == idStatic) return true;
  }
  // The result is false even when a replacement is found: it says that the stored id did not hold,
  // not that the item is still unbound.
  idObject = land->GetObjectIdNear(idStatic, position).Encode();
  return false;
}

// Looks up a class one level below a root class. A missing root, an empty name and an entry that
// is no class all give a null pointer, so callers can test the result directly.
ParamEntryPtr ConfigClass(const char *root, const RString &name) {
  ParamEntryPtr cls = Pars().FindEntry(root);
  if (!cls || !cls->IsClass() || !name.Data() || !*name.Data()) return ParamEntryPtr();
  ParamEntryPtr entry = cls->FindEntry(name.Data());
  return entry && entry->IsClass() ? entry : ParamEntryPtr();
}

// Removes the first name of the list equal (without case) to the name.
void RemoveAddOnName(AutoArray<RString> &list, const RString &name) {
  for (int i = 0; i < list.Size(); ++i)
    if (stricmp(list[i].Data() ? list[i].Data() : "", name.Data() ? name.Data() : "") == 0) {
      // The loop ends right after the deletion, so the shifted indexes do no harm; a second entry
      // of the same name would stay.
      list.Delete(i);
      return;
    }
}

bool ListHoldsAddOn(const AutoArray<RString> &list, const RString &name) {
  for (int i = 0; i < list.Size(); ++i)
    if (stricmp(list[i].Data() ? list[i].Data() : "", name.Data() ? name.Data() : "") == 0) return true;
  return false;
}

bool IsPlayerRole(int32_t player) {
  return player == APPlayerCommander || player == APPlayerDriver || player == APPlayerGunner;
}

} // namespace

// Walks on after a mismatch instead of returning at once, because RebindStaticObject also replaces
// the id it tests and the later items need that too.
bool ArcadeTemplate::CheckStaticObjectIds() {
  bool consistent = true;
  for (int g = 0; g < groups.Size(); ++g) {
    ArcadeGroup &group = groups[g];
    for (int w = 0; w < group.waypoints.Size(); ++w) {
      ArcadeWaypoint &wp = group.waypoints[w];
      if (!RebindStaticObject(wp.idStatic, wp.idObject, wp.position)) consistent = false;
    }
    for (int s = 0; s < group.sensors.Size(); ++s) {
      ArcadeSensor &sensor = group.sensors[s];
      if (!RebindStaticObject(sensor.idStatic, sensor.idObject, sensor.position)) consistent = false;
    }
  }
  for (int s = 0; s < sensors.Size(); ++s)
    if (!RebindStaticObject(sensors[s].idStatic, sensors[s].idObject, sensors[s].position)) consistent = false;
  return consistent;
}

// Addons come from two places: each CfgPatches class whose units array names the vehicle, and the
// owner of the vehicle's own CfgVehicles class.
void AddUnitAddOns(const ArcadeUnit &unit, AutoArray<RString> &list) {
  ParamEntryPtr patches = Pars().FindEntry("CfgPatches");
  if (!patches || !patches->IsClass()) return;
  const char *vehicle = unit.vehicle.Data() ? unit.vehicle.Data() : "";
  for (int i = 0; i < patches->GetEntryCount(); ++i) {
    ParamEntryPtr patch = patches->GetEntry(i);
    if (!patch || !patch->IsClass()) continue;
    ParamEntryPtr units = patch->FindEntry("units");
    if (!units || !units->IsArray()) continue;
    for (int k = 0; k < units->GetSize(); ++k) {
      const RString name = (*units)[k].GetValueInterned();
      if (stricmp(name.Data() ? name.Data() : "", vehicle) == 0) {
        AddAddOnName(list, RString(patch->GetName().Data()));
        // Leaves only the inner loop: one match is enough for this patch, but further patches may
        // list the same vehicle.
        break;
      }
    }
  }
  if (ParamEntryPtr cls = ConfigClass("CfgVehicles", unit.vehicle)) {
    const RString owner = cls->GetOwnerName();
    if (owner.GetLength() > 0) AddAddOnName(list, owner);
  }
}

void ArcadeTemplate::CollectAutoAddOns(AutoArray<RString> &list, const RString &worldName) const {
  for (int g = 0; g < groups.Size(); ++g)
    for (int u = 0; u < groups[g].units.Size(); ++u) AddUnitAddOns(groups[g].units[u], list);
  for (int u = 0; u < emptyVehicles.Size(); ++u) AddUnitAddOns(emptyVehicles[u], list);
  if (ParamEntryPtr world = ConfigClass("CfgWorlds", worldName)) {
    const RString owner = world->GetOwnerName();
    if (owner.GetLength() > 0) AddAddOnName(list, owner);
  }
}

// addOnsAuto remembers which names of addOns were collected automatically. With addOnsAuto {A, B},
// addOns {A, B, X} and a new collection {B, C}, A is removed, X stays, and B and C go to
// AddAddOnName.
void ArcadeTemplate::UpdateAddOns(const RString &worldName) {
  const AutoArray<RString> previous = addOnsAuto;
  addOnsAuto.Clear();
  CollectAutoAddOns(addOnsAuto, worldName);
  for (int i = 0; i < previous.Size(); ++i)
    if (!ListHoldsAddOn(addOnsAuto, previous[i])) RemoveAddOnName(addOns, previous[i]);
  for (int i = 0; i < addOnsAuto.Size(); ++i) AddAddOnName(addOns, addOnsAuto[i]);
}

// An invalid side or a vehicle that is no EntityAIType is only logged; the result depends on the
// player count and the groups per side alone.
bool ArcadeTemplate::CheckMission(bool playerOptional, bool report) const {
  // EAST, WEST, GUER, CIV and LOGIC; a side loaded from a file may be any
  // value, so it is tested before it counts.
  int groupsOfSide[ArcadeSide::Logic + 1] = {};
  for (int g = 0; g < groups.Size(); ++g) {
    const int32_t side = groups[g].side;
    if (ArcadeSide::IsGroupSide(side)) {
      ++groupsOfSide[side];
    } else {
      LogReportLine("Side %d", side);
      FailedCheck(ArcadeChecksSource, ArcadeChecksSideLine, "Side !!!");
    }
  }
  int players = 0;
  for (int g = 0; g < groups.Size(); ++g)
    for (int u = 0; u < groups[g].units.Size(); ++u) {
      const ArcadeUnit &unit = groups[g].units[u];
      if (IsPlayerRole(unit.player)) ++players;
      Ref<EntityType> type = VehicleTypes().New(unit.vehicle.Data() ? unit.vehicle.Data() : "");
      if (!dynamic_cast<EntityAIType *>(type.GetRef()))
        LogReportLine("Type %s is not VehicleType", unit.vehicle.Data() ? unit.vehicle.Data() : "");
    }
  for (int u = 0; u < emptyVehicles.Size(); ++u)
    if (IsPlayerRole(emptyVehicles[u].player)) ++players;

  // The group limit is tested only once the player condition holds, so a mission failing both
  // shows just the message about the missing player.
  if (playerOptional || players > 0) {
    const int maxGroups = AIGroup::GetNameCount();
    bool tooMany = false;
    // A side may have exactly as many groups as there are names: with 10 names, 10 groups pass and
    // 11 fail.
    for (int count : groupsOfSide)
      if (count > maxGroups) tooMany = true;
    if (!tooMany) return true;
    if (report) {
      const RString text = FormatLocalizedWithText("STR_MSG_LOT_GROUPS", RString(std::to_string(maxGroups).c_str()));
      ShowWarningMessage("%s", text.Data() ? text.Data() : "");
    }
    return false;
  }
  if (report) {
    const RString text = LocalizeStringByName("STR_MSG_NO_PLAYER");
    ShowWarningMessage("%s", text.Data() ? text.Data() : "");
  }
  return false;
}
