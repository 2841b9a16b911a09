/*
 * Carries out script commands on a group's waypoints, addressed as [group, index]: reading and
 * changing attributes, adding, deleting, choosing the current one, and linking waypoints with each
 * other, with triggers and with objects. An address is resolved first. A reader then returns the
 * stored value or a fallback of the same kind, while an attribute writer stores the value and
 * sends the waypoint to the network session. Changes of position or type, and insertions, also
 * restart the group's plan between the store and the announcement. Synchronisations live in world
 * records; a waypoint or trigger holds their ids, so a link must be made or undone in both places.
 */
#include "lib/Commands/waypointCommands.hpp"

#include <cmath>
#include <cstdint>

#include "El/Enum/enumNames.hpp"
#include "Es/Framework/appFrame.hpp"
#include "lib/AI/aiBrain.hpp"
#include "lib/AI/aiMission.hpp"
#include "lib/AI/aiSync.hpp"
#include "lib/AI/aiTypes.hpp"
#include "lib/AI/freePosition.hpp"
#include "lib/Buildings/detector.hpp"
#include "lib/Commands/gameStateExt.hpp"
#include "lib/Commands/gameValueExt.hpp"
#include "lib/Commands/markerTriggerCommands.hpp"
#include "lib/Entities/entityAI.hpp"
#include "lib/Landscape/landscape.hpp"
#include "lib/Network/networkManager.hpp"
#include "lib/Objects/objectScriptValue.hpp"
#include "lib/Ui/inGameUI.hpp"
#include "lib/World/world.hpp"



namespace {

// Source of the consistency reports on synchronisation records.
constexpr const char *WpSyncSourceFile = "gameStateExt";
constexpr int WpSyncSourceLine = 0;
// These condition texts are only handed to FailedCheck for the report and are not evaluated. When
// a size test further down changes, its text here has to change with it.
constexpr const char *WpSyncOneSensor = "sync.sensors.Size() <= 1";
constexpr const char *WpSyncOneGroup = "sync.groups.Size() == 1";
constexpr const char *WpSyncTwoGroups = "sync.groups.Size() == 2";
constexpr const char *WpSyncFirstGroup = "sync.groups[0].group == grp1";

// The shared name of a stored value that its table lacks.
constexpr const char *WpUnknownName = "ERROR";

// A string without data becomes an empty one, so a script gets a STRING for an attribute that was
// not filled in.
GameValue WpText(const RString &text) { return GameValue(text.Data() ? text : RString("")); }

// The name of a stored value; "ERROR" for a value outside the table.
GameValue WpName(const EnumNameEntry *table, int32_t value) {
  const RStringB &name = GetEnumName(table, value);
  return GameValue(RString(name.Data() && *name.Data() ? name.Data() : WpUnknownName));
}

// A name without data is looked up as the empty name, so the table search gets a valid pointer in
// either case.
int32_t WpValueOf(const EnumNameEntry *table, const GameValue &name) {
  const RString text = name.GetString();
  return GetEnumValue(table, text.Data() ? text.Data() : "");
}

GameValue WpArray(std::initializer_list<GameValue> items) {
  GameArrayType array;
  for (const GameValue &item : items) array.Add(item);
  return GameValue(array);
}

// The cast gives the null pointer its group type, so that the value is built as a GROUP and not as
// some other kind of null.
GameValue WpNullGroup() { return GameValueExt(static_cast<AIGroup *>(nullptr)); }

// Sends the waypoint as it stands in the group's list now, so call it after the store. The index
// must be valid, as it is used here without a check.
void WpAnnounce(AIGroup *group, int index) {
  NetworkManager::GetInstance().WaypointUpdate(group, index, group->Waypoints()[index]);
}

// A writer's common steps: the waypoint, then the store, then the update.
template <class Store>
GameValue WpWrite(GameState *state, const GameValue &address, Store store) {
  // The store answers false to give up, and then nothing is announced. A store must therefore
  // finish its checks before it touches the waypoint; otherwise this machine would hold a change
  // that was not sent.
  ResolvedWaypoint wp;
  if (!GetWaypoint(wp, state, address)) return GameValue();
  if (!store(*wp.waypoint)) return GameValue();
  WpAnnounce(wp.group, wp.index);
  return GameValue();
}

// The member pointer picks the field, so one body serves the attributes that are plain table
// values. The waypoint type does not go through here because changing it must also restart the
// plan.
GameValue WpWriteName(GameState *state, const GameValue &address, const GameValue &name, const EnumNameEntry *table,
                      int32_t AIWaypoint::*field) {
  return WpWrite(state, address, [&](AIWaypoint &waypoint) {
    waypoint.*field = WpValueOf(table, name);
    return true;
  });
}

// Reads [center, radius] (or [center, radius, index] where allowed) into a
// world position and the radius; false after the reader's report.
bool WpReadPlacement(GameState *state, const GameValue &center, const GameValue &radius, Vector3P &position,
                     float &placement) {
  // The position is converted before the radius is checked, so with both wrong it is the
  // position's error that gets reported.
  if (!GetValueWorldPosition(state, position, center)) return false;
  if (!CheckType(state, radius, GameScalar)) return false;
  placement = radius.GetScalar();
  // Numbers that are no place change nothing.
  if (!std::isfinite(placement) || !std::isfinite(position.X()) || !std::isfinite(position.Y()) ||
      !std::isfinite(position.Z()))
    return false;
  // Only a positive radius moves the position, to a random free place. With 0 or less the position
  // stays exactly as given, which is what WpSetPos relies on. The radius handed back is the asked
  // one in either case.
  if (placement > 0) position = FindRandomFreePosition(position, placement);
  return true;
}

// Checks one waypoint address of a list without resolving it: ARRAY of
// two, GROUP then SCALAR.
bool WpCheckAddressShape(GameState *state, const GameValue &value) {
  if (!CheckType(state, value, GameArray)) return false;
  const GameArrayType &array = value.GetArray();
  if (array.Size() != 2) {
    state->SetError(EvalDim, array.Size(), 2);
    return false;
  }
  return CheckType(state, array[0], GameGroup) && CheckType(state, array[1], GameScalar);
}

// Callers run this over the whole list before changing anything, so a malformed third entry also
// keeps the first two from being applied. An empty list passes.
bool WpCheckAddressList(GameState *state, const GameArrayType &list) {
  for (int i = 0; i < list.Size(); ++i)
    if (!WpCheckAddressShape(state, list[i])) return false;
  return true;
}

// The waypoint of a checked address, or null (no group, index outside).
AIWaypoint *WpFindQuiet(const GameValue &value, AIGroup *&group, int &index) {
  // The address must have passed the shape check already, since both elements are read here
  // without a test. The group is written even when the answer is null; the index is written only
  // on success.
  const GameArrayType &array = value.GetArray();
  group = GetValueGroup(array[0]);
  int32_t rounded = -1;
  if (!group || !RoundScriptIndex(array[1].GetScalar(), rounded)) return nullptr;
  // With three waypoints the indexes 0 to 2 are found, while -1 and 3 answer null without an
  // error.
  if (rounded < 0 || rounded >= group->Waypoints().Size()) return nullptr;
  index = rounded;
  // The pointer refers to the element inside the group's own list, so use it before waypoints are
  // added to or deleted from that list.
  return &group->Waypoints()[rounded];
}

// Only the first occurrence goes; a second copy of the same id would stay in the list. The answer
// tells whether anything was removed.
bool WpRemoveId(AutoArray<int> &list, int id) {
  for (int i = 0; i < list.Size(); ++i)
    if (list[i] == id) {
      list.Delete(i);
      return true;
    }
  return false;
}

// The first waypoint of the group whose list holds the id loses it and is
// announced.
void WpDropFromFirstHolder(AIGroup *group, int id) {
  // The group comes from a link in a synchronisation record, which can be empty; there is then no
  // waypoint to update.
  if (!group) return;
  for (int i = 0; i < group->Waypoints().Size(); ++i)
    if (WpRemoveId(group->Waypoints()[i].synchronizations, id)) {
      WpAnnounce(group, i);
      return;
    }
}

} // namespace

// The result is filled only after all checks have passed, so on false the caller's structure keeps
// its former contents. The address itself is taken to be an ARRAY; only its size and elements are
// checked.
bool GetWaypoint(ResolvedWaypoint &result, GameState *state, const GameValue &address) {
  const GameArrayType &array = address.GetArray();
  if (array.Size() != 2) {
    state->SetError(EvalDim, array.Size(), 2);
    return false;
  }
  if (!CheckType(state, array[0], GameGroup) || !CheckType(state, array[1], GameScalar)) return false;
  AIGroup *group = nullptr;
  int index = -1;
  AIWaypoint *waypoint = WpFindQuiet(address, group, index);
  if (!waypoint) return false;
  result.group = group;
  result.index = index;
  result.waypoint = waypoint;
  return true;
}

// ---- readers ----

namespace {
// The fallback answers both a malformed address, after its error is set, and a missing waypoint,
// which sets none. It has the same shape as the real answer, so a script can go on using the
// result without testing its type.
template <class Read>
GameValue WpRead(GameState *state, const GameValue &address, const GameValue &fallback, Read read) {
  ResolvedWaypoint wp;
  if (!GetWaypoint(wp, state, address)) return fallback;
  return read(*wp.waypoint);
}
} // namespace

// Two kinds of failure can be told apart here: no such waypoint gives an empty string, while an
// existing waypoint whose stored value is not in the table gives "ERROR". The other name readers
// behave the same way.
GameValue WaypointGetType(GameState *state, const GameValue &address) {
  return WpRead(state, address, WpText(RString()),
                [](const AIWaypoint &w) { return WpName(WaypointTypeScriptNames, w.type); });
}
GameValue WaypointGetDescription(GameState *state, const GameValue &address) {
  return WpRead(state, address, WpText(RString()), [](const AIWaypoint &w) { return WpText(w.description); });
}
GameValue WaypointGetCombatMode(GameState *state, const GameValue &address) {
  return WpRead(state, address, WpText(RString()),
                [](const AIWaypoint &w) { return WpName(SemaphoreNames, w.combatMode); });
}
GameValue WaypointGetFormation(GameState *state, const GameValue &address) {
  return WpRead(state, address, WpText(RString()),
                [](const AIWaypoint &w) { return WpName(FormationNames, w.formation); });
}
GameValue WaypointGetSpeed(GameState *state, const GameValue &address) {
  return WpRead(state, address, WpText(RString()),
                [](const AIWaypoint &w) { return WpName(WaypointSpeedNames, w.speed); });
}
// Behaviour is kept in the field combat, while combatMode belongs to WaypointGetCombatMode. The
// two use different tables, so mixing them up would give wrong names.
GameValue WaypointGetBehaviour(GameState *state, const GameValue &address) {
  return WpRead(state, address, WpText(RString()),
                [](const AIWaypoint &w) { return WpName(WaypointBehaviourNames, w.combat); });
}
GameValue WaypointGetStatements(GameState *state, const GameValue &address) {
  return WpRead(state, address, WpArray({WpText(RString()), WpText(RString())}), [](const AIWaypoint &w) {
    return WpArray({WpText(w.expCond), WpText(w.expActiv)});
  });
}
GameValue WaypointGetScript(GameState *state, const GameValue &address) {
  return WpRead(state, address, WpText(RString()), [](const AIWaypoint &w) { return WpText(w.script); });
}
// The order is minimum, middle, maximum, the same as WaypointSetTimeout takes, so the answer can
// be passed straight back to it.
GameValue WaypointGetTimeout(GameState *state, const GameValue &address) {
  return WpRead(state, address, WpArray({GameValue(0.0f), GameValue(0.0f), GameValue(0.0f)}),
                [](const AIWaypoint &w) {
                  return WpArray({GameValue(w.timeoutMin), GameValue(w.timeoutMid), GameValue(w.timeoutMax)});
                });
}
GameValue WaypointGetShow(GameState *state, const GameValue &address) {
  return WpRead(state, address, WpText(RString()),
                [](const AIWaypoint &w) { return WpName(WaypointShowNames, w.showWP); });
}
GameValue WaypointGetAttachedVehicle(GameState *state, const GameValue &address) {
  return WpRead(state, address, ObjectScriptValue(nullptr), [](const AIWaypoint &w) {
    Object *vehicle = nullptr;
    // The stored id is a slot of the world's vehicle map. It is checked against the map's present
    // size, and -1, which WaypointAttachVehicle stores for no vehicle, falls out here as well.
    if (GWorld && w.id >= 0 && w.id < GWorld->VehiclesMap().Size()) vehicle = GWorld->VehiclesMap()[w.id].GetLink();
    return ObjectScriptValue(vehicle);
  });
}
GameValue WaypointGetAttachedObject(GameState *state, const GameValue &address) {
  return WpRead(state, address, ObjectScriptValue(nullptr), [](const AIWaypoint &w) {
    // The landscape's lookup answers none for an id whose square lies
    // outside the map or whose index no object of the square has.
    Object *object = nullptr;
    // An id of 0 stands for no attached object, so the lookup is skipped and the null object is
    // returned.
    if (w.idObject != 0 && GLandscape) object = GLandscape->GetObject(ObjectId(w.idObject));
    return ObjectScriptValue(object);
  });
}
GameValue WaypointGetHousePosition(GameState *state, const GameValue &address) {
  return WpRead(state, address, GameValue(-1.0f), [](const AIWaypoint &w) { return GameValue(float(w.housePos)); });
}
GameValue WaypointGetCompletionRadius(GameState *state, const GameValue &address) {
  return WpRead(state, address, GameValue(0.0f), [](const AIWaypoint &w) { return GameValue(w.completitionRadius); });
}

// ---- writers ----

GameValue WaypointSetPosition(GameState *state, const GameValue &address, const GameValue &placement) {
  // The steps are written out instead of using WpWrite because the restart needs the group and
  // index and has to come between the store and the announcement.
  ResolvedWaypoint wp;
  if (!GetWaypoint(wp, state, address)) return GameValue();
  const GameArrayType &array = placement.GetArray();
  if (array.Size() != 2) {
    state->SetError(EvalDim, array.Size(), 2);
    return GameValue();
  }
  Vector3P position;
  float radius = 0;
  if (!WpReadPlacement(state, array[0], array[1], position, radius)) return GameValue();
  wp.waypoint->position = position;
  wp.waypoint->placement = radius;
  // The restart comes after the store so that it works with the new position. Only when it answers
  // true, and the brain the camera is on belongs to this group, is the in-game display told that
  // waypoints changed.
  if (wp.group->RestartChangedWaypoint(wp.index, false)) {
    const AIBrain *camera = GWorld ? GWorld->GetCameraOnBrain() : nullptr;
    if (camera && camera->GetGroup() == wp.group)
      if (auto *ui = dynamic_cast<InGameUI *>(GWorld->GetInGameUI())) ui->MarkWaypointsChanged();
  }
  // The announcement does not depend on the restart's answer: the new position is sent in both
  // cases.
  WpAnnounce(wp.group, wp.index);
  return GameValue();
}

// The radius 0 makes WaypointSetPosition keep the position exactly, without a search for a free
// place, and stores 0 as the waypoint's placement.
GameValue WpSetPos(GameState *state, const GameValue &address, const GameValue &position) {
  return WaypointSetPosition(state, address, WpArray({position, GameValue(0.0f)}));
}

GameValue WaypointSetType(GameState *state, const GameValue &address, const GameValue &type) {
  ResolvedWaypoint wp;
  if (!GetWaypoint(wp, state, address)) return GameValue();
  wp.waypoint->type = WpValueOf(WaypointTypeScriptNames, type);
  // The type has to be stored before the restart, which would otherwise act on the old one.
  wp.group->RestartChangedWaypoint(wp.index, true);
  WpAnnounce(wp.group, wp.index);
  return GameValue();
}

GameValue WaypointAttachVehicle(GameState *state, const GameValue &address, const GameValue &vehicle) {
  ResolvedWaypoint wp;
  if (!GetWaypoint(wp, state, address)) return GameValue();
  if (!CheckType(state, vehicle, GameObject)) return GameValue();
  const Object *object = GetValueObject(vehicle);
  int32_t id = -1;
  if (object && GWorld) {
    const AutoArray<SoftLink<Object>> &map = GWorld->VehiclesMap();
    // The search stops at the first slot holding the object: one found in slots 4 and 9 gets id 4.
    // A null object or one not in the map leaves -1, so such a call detaches the former vehicle
    // and is still announced.
    for (int i = 0; i < map.Size() && id < 0; ++i)
      if (map[i].GetLink() == object) id = i;
  }
  wp.waypoint->id = id;
  WpAnnounce(wp.group, wp.index);
  return GameValue();
}

GameValue WaypointAttachObject(GameState *state, const GameValue &address, const GameValue &object) {
  return WpWrite(state, address, [&](AIWaypoint &waypoint) {
    // A number is taken as the object's id directly, and storing 0 makes WaypointGetAttachedObject
    // answer the null object. A null object, unlike in WaypointAttachVehicle, changes nothing and
    // is not announced.
    if (object.GetType() == GameScalar) {
      int32_t id = 0;
      if (!RoundScriptIndex(object.GetScalar(), id)) return false;
      waypoint.idObject = id;
      return true;
    }
    const Object *target = GetValueObject(object);
    if (!target) return false;
    // The encoded number is the form from which WaypointGetAttachedObject builds the ObjectId
    // again, so the two must stay in step.
    waypoint.idObject = target->GetObjectId().Encode();
    return true;
  });
}

GameValue WaypointSetHousePos(GameState *state, const GameValue &address, const GameValue &position) {
  int32_t house = -1;
  // The number is tested before the address is resolved. When it cannot be turned into an index
  // the call ends here, and a malformed address is not reported.
  if (!RoundScriptIndex(position.GetScalar(), house)) return GameValue();
  return WpWrite(state, address, [&](AIWaypoint &waypoint) {
    waypoint.housePos = house;
    return true;
  });
}

GameValue WaypointSetCompletionRadius(GameState *state, const GameValue &address, const GameValue &radius) {
  const float value = radius.GetScalar();
  // An infinite or undefined radius is dropped before the address is looked at, so the old radius
  // stays and nothing is sent.
  if (!std::isfinite(value)) return GameValue();
  return WpWrite(state, address, [&](AIWaypoint &waypoint) {
    waypoint.completitionRadius = value;
    return true;
  });
}

GameValue WaypointSetCombatMode(GameState *state, const GameValue &address, const GameValue &mode) {
  return WpWriteName(state, address, mode, SemaphoreNames, &AIWaypoint::combatMode);
}
GameValue WaypointSetFormation(GameState *state, const GameValue &address, const GameValue &formation) {
  return WpWriteName(state, address, formation, FormationNames, &AIWaypoint::formation);
}
GameValue WaypointSetSpeed(GameState *state, const GameValue &address, const GameValue &speed) {
  return WpWriteName(state, address, speed, WaypointSpeedNames, &AIWaypoint::speed);
}
GameValue WaypointSetBehaviour(GameState *state, const GameValue &address, const GameValue &behaviour) {
  return WpWriteName(state, address, behaviour, WaypointBehaviourNames, &AIWaypoint::combat);
}
GameValue WaypointShow(GameState *state, const GameValue &address, const GameValue &show) {
  return WpWriteName(state, address, show, WaypointShowNames, &AIWaypoint::showWP);
}

GameValue WaypointSetDescription(GameState *state, const GameValue &address, const GameValue &text) {
  return WpWrite(state, address, [&](AIWaypoint &waypoint) {
    waypoint.description = text.GetString();
    return true;
  });
}

GameValue WaypointSetScript(GameState *state, const GameValue &address, const GameValue &script) {
  return WpWrite(state, address, [&](AIWaypoint &waypoint) {
    waypoint.script = script.GetString();
    return true;
  });
}

GameValue WaypointSetStatements(GameState *state, const GameValue &address, const GameValue &statements) {
  return WpWrite(state, address, [&](AIWaypoint &waypoint) {
    const GameArrayType &array = statements.GetArray();
    if (array.Size() != 2) {
      state->SetError(EvalDim, array.Size(), 2);
      return false;
    }
    // Both elements are checked before either is stored, so a wrong second element cannot leave a
    // new condition paired with the old activation.
    if (!CheckType(state, array[0], GameString) || !CheckType(state, array[1], GameString)) return false;
    waypoint.expCond = array[0].GetString();
    waypoint.expActiv = array[1].GetString();
    // Compiling comes after both texts are in place, so that it sees the new pair. Code that
    // changes either text must compile again.
    waypoint.CompileStatements();
    return true;
  });
}

GameValue WaypointSetTimeout(GameState *state, const GameValue &address, const GameValue &timeout) {
  return WpWrite(state, address, [&](AIWaypoint &waypoint) {
    const GameArrayType &array = timeout.GetArray();
    if (array.Size() != 3) {
      state->SetError(EvalDim, array.Size(), 3);
      return false;
    }
    // The numbers are collected first and stored together. With [10, 20, "x"] the third check
    // fails while the waypoint still has its three old values.
    float values[3];
    for (int i = 0; i < 3; ++i) {
      if (!CheckType(state, array[i], GameScalar)) return false;
      values[i] = array[i].GetScalar();
      if (!std::isfinite(values[i])) return false;
    }
    waypoint.timeoutMin = values[0];
    waypoint.timeoutMid = values[1];
    waypoint.timeoutMax = values[2];
    return true;
  });
}

GameValue WaypointSetCurrent(GameState *state, const GameValue &group, const GameValue &address) {
  AIGroup *own = GetValueGroup(group);
  if (!own) return GameValue();
  ResolvedWaypoint wp;
  // The address has to name a waypoint of the group on the left. One of another group is ignored
  // without an error, since its index would mean something else in this group's plan.
  if (!GetWaypoint(wp, state, address) || wp.group != own) return GameValue();
  own->SetCurrentWaypoint(wp.index, true);
  return GameValue();
}

// ---- the waypoint list ----

GameValue WaypointAdd(GameState *state, const GameValue &left, const GameValue &placement) {
  // The answer [null group, -1] is used for a null group, a wrong index type and an unusable
  // placement. A wrong number of elements gives an empty value instead.
  const GameValue prepared = WpArray({WpNullGroup(), GameValue(-1.0f)});
  AIGroup *group = GetValueGroup(left);
  if (!group) return prepared;
  const GameArrayType &array = placement.GetArray();
  if (array.Size() != 2 && array.Size() != 3) {
    state->SetError(EvalDim, array.Size(), 3);
    return GameValue();
  }
  // Here -1 means append. An index at or past the end is turned into -1 too: with four waypoints,
  // 2 inserts before the third, while 4 or 9 appends and the answer is [group, 4].
  int32_t index = -1;
  if (array.Size() == 3) {
    if (!CheckType(state, array[2], GameScalar)) return prepared;
    if (!RoundScriptIndex(array[2].GetScalar(), index) || index >= group->Waypoints().Size()) index = -1;
  }
  Vector3P position;
  float radius = 0;
  // The placement is read before the list is touched, so a bad position or radius adds nothing.
  if (!WpReadPlacement(state, array[0], array[1], position, radius)) return prepared;
  AIWaypoint waypoint;
  waypoint.position = position;
  waypoint.placement = radius;
  waypoint.type = AIWaypoint::TypeMove;
  waypoint.showWP = 1;
  if (index < 0) {
    index = group->Waypoints().Size();
    group->Waypoints().Add(waypoint);
  } else {
    // Waypoints from this index on move up by one, so addresses a script kept for them now name
    // their predecessors.
    group->Waypoints().Insert(index, waypoint);
  }
  group->RestartChangedWaypoint(index, true);
  // The list element is sent, not the local variable, so that anything the restart changed in it
  // is included.
  NetworkManager::GetInstance().WaypointCreate(group, index, group->Waypoints()[index]);
  return WpArray({GameValueExt(group), GameValue(float(index))});
}

GameValue WaypointDelete(GameState *state, const GameValue &address) {
  const GameArrayType &array = address.GetArray();
  if (array.Size() != 2) {
    state->SetError(EvalDim, array.Size(), 2);
    return GameValue();
  }
  if (!CheckType(state, array[0], GameGroup) || !CheckType(state, array[1], GameScalar)) return GameValue();
  AIGroup *group = nullptr;
  int index = -1;
  if (!WpFindQuiet(address, group, index)) return GameValue();
  // A group without a mission keeps its waypoints.
  if (!group->GetCurrentMission()) return GameValue();
  // The waypoint leaves the list first, then the session and the group are told. Both get the
  // index it had before; by then that index names the waypoint that followed, if there is one.
  group->Waypoints().Delete(index);
  NetworkManager::GetInstance().WaypointDelete(group, index);
  group->OnWaypointRemoved(index);
  return GameValue();
}

// ---- synchronizations ----

GameValue WaypointSynchronize(GameState *state, const GameValue &left, const GameValue &targets) {
  // Both sides are checked in full before old links are undone, so a malformed address leaves the
  // existing synchronisations alone.
  if (!WpCheckAddressShape(state, left)) return GameValue();
  const GameArrayType &list = targets.GetArray();
  if (!WpCheckAddressList(state, list)) return GameValue();
  AIGroup *source = nullptr;
  int sourceIndex = -1;
  if (!WpFindQuiet(left, source, sourceIndex) || !GWorld) return GameValue();
  // Undo what this waypoint synchronized before. Ids come from saved games:
  // one outside the records is dropped, an emptied record is reported and
  // skipped.
  AutoArray<int> &own = source->Waypoints()[sourceIndex].synchronizations;
  // The counter advances only when an id is kept. A deletion moves the next id into place k, and
  // stepping on would skip it.
  for (int k = 0; k < own.Size();) {
    const int id = own[k];
    SyncRecord *record = GWorld->GetSynchronization(id);
    if (!record) {
      own.Delete(k);
      continue;
    }
    // A record with a sensor links this waypoint to a trigger. It is left to TriggerSynchronize,
    // so synchronising waypoints anew does not cut trigger links.
    if (record->Sensors().Size() > 0) {
      if (record->Sensors().Size() > 1) FailedCheck(WpSyncSourceFile, WpSyncSourceLine, WpSyncOneSensor);
      ++k;
      continue;
    }
    if (record->Groups().Size() != 2) {
      FailedCheck(WpSyncSourceFile, WpSyncSourceLine, WpSyncTwoGroups);
      ++k;
      continue;
    }
    AIGroup *first = record->Groups()[0].GetLink();
    // New records hold the target's group first and the source's second, so the second place tells
    // who made the link. A link in which this group stands only first was made from the other side
    // and is kept.
    if (record->Groups()[1].GetLink() != source) {
      if (first != source) FailedCheck(WpSyncSourceFile, WpSyncSourceLine, WpSyncFirstGroup);
      ++k;
      continue;
    }
    // The own id goes first. When both waypoints belong to the same group, the search for the
    // first holder would otherwise meet this waypoint and leave the id with the partner.
    own.Delete(k);
    WpDropFromFirstHolder(first, id);
    // The record is emptied, not removed, because ids are positions: removing one would shift the
    // meaning of the ids after it.
    record->ClearGroups();
  }
  for (int i = 0; i < list.Size(); ++i) {
    AIGroup *target = nullptr;
    int targetIndex = -1;
    if (!WpFindQuiet(list[i], target, targetIndex)) continue;
    // The next id is the present count: with five records, 0 to 4, the new one is 5. Emptied
    // records are not reused.
    const int id = GWorld->NSynchronizations();
    SyncRecord *record = GWorld->GrowSynchronization(id);
    // When no record can be made the loop ends, but links made so far stay and the source is still
    // announced below.
    if (!record) break;
    // The order, target then source, is what the undo loop above tests; swapping these lines would
    // make it keep links it should undo.
    record->AddGroup(target);
    record->AddGroup(source);
    source->Waypoints()[sourceIndex].synchronizations.Add(id);
    target->Waypoints()[targetIndex].synchronizations.Add(id);
    WpAnnounce(target, targetIndex);
  }
  // The source is sent once, after its list is complete. With an empty target list the call only
  // undoes the old links, and this still tells the session.
  WpAnnounce(source, sourceIndex);
  return GameValue();
}

GameValue TriggerSynchronize(GameState *state, const GameValue &left, const GameValue &targets) {
  const GameArrayType &list = targets.GetArray();
  if (!WpCheckAddressList(state, list)) return GameValue();
  Detector *trigger = GetValueTrigger(left);
  if (!trigger || !GWorld) return GameValue();
  // The old links are found by searching all the world's records for this trigger, not from the
  // trigger's own id list.
  for (int id = 0; id < GWorld->NSynchronizations(); ++id) {
    SyncRecord *record = GWorld->GetSynchronization(id);
    bool ours = false;
    for (int s = 0; s < record->Sensors().Size(); ++s)
      if (record->Sensors()[s].sensor.GetLink() == trigger) ours = true;
    if (!ours) continue;
    if (record->Sensors().Size() > 1) FailedCheck(WpSyncSourceFile, WpSyncSourceLine, WpSyncOneSensor);
    record->ClearSensors();
    if (record->Groups().Size() != 1) {
      FailedCheck(WpSyncSourceFile, WpSyncSourceLine, WpSyncOneGroup);
      // A record without a group has no waypoint to clean up. One with several groups is reported
      // and then handled through its first group.
      if (record->Groups().Size() < 1) continue;
    }
    WpDropFromFirstHolder(record->Groups()[0].GetLink(), id);
    record->ClearGroups();
  }
  AutoArray<int> made;
  for (int i = 0; i < list.Size(); ++i) {
    AIGroup *group = nullptr;
    int index = -1;
    if (!WpFindQuiet(list[i], group, index)) continue;
    const int id = GWorld->NSynchronizations();
    SyncRecord *record = GWorld->GrowSynchronization(id);
    if (!record) break;
    // One sensor and one group is the shape by which WaypointSynchronize recognises a trigger link
    // and leaves it alone.
    record->AddSensor(trigger);
    record->AddGroup(group);
    made.Add(id);
    group->Waypoints()[index].synchronizations.Add(id);
    WpAnnounce(group, index);
  }
  // The list is replaced as a whole, so ids of the records cleared above vanish from the trigger.
  // An empty target list leaves it with no synchronisations.
  trigger->Synchronizations() = made;
  return GameValue();
}

namespace {
// The unit whose list changes: the commanding AI unit of an entity.
AIBrain *WpSyncUnit(const GameValue &value) {
  // A null object passes through the cast as null, so it ends like an object that is not an AI
  // entity: with no unit.
  auto *entity = dynamic_cast<EntityAI *>(GetValueObject(value));
  return entity ? entity->CommanderUnit() : nullptr;
}

// Shared by adding and removing. The unit comes first: without a commanding brain the call ends
// before the list is checked, so wrong element types are not reported then.
template <class Change>
GameValue WpChangeSynchronizedObjects(GameState *state, const GameValue &unit, const GameValue &objects,
                                      Change change) {
  AIBrain *brain = WpSyncUnit(unit);
  if (!brain) return GameValue();
  const GameArrayType &list = objects.GetArray();
  for (int i = 0; i < list.Size(); ++i)
    if (!CheckType(state, list[i], GameObject)) return GameValue();
  // The second pass starts only when the types of all elements are right, so an error leaves the
  // brain's list unchanged. Null objects and those that are not AI entities are passed over while
  // the others are still applied.
  for (int i = 0; i < list.Size(); ++i)
    if (auto *entity = dynamic_cast<EntityAI *>(GetValueObject(list[i]))) change(*brain, entity);
  return GameValue();
}
} // namespace

GameValue ObjGetSynchonizedObjects(GameState *, const GameValue &unit) {
  GameArrayType objects;
  if (const AIBrain *brain = WpSyncUnit(unit))
    for (const SoftLink<Object> &link : brain->SynchronizedObjects())
      if (Object *object = link.GetLink()) objects.Add(CreateGameObject(object));
  return GameValue(objects);
}

GameValue ObjAddSynchonizedObjects(GameState *state, const GameValue &unit, const GameValue &objects) {
  return WpChangeSynchronizedObjects(state, unit, objects,
                                     [](AIBrain &brain, EntityAI *entity) { brain.AddSynchronizedObject(entity); });
}

GameValue ObjRemoveSynchonizedObjects(GameState *state, const GameValue &unit, const GameValue &objects) {
  return WpChangeSynchronizedObjects(
      state, unit, objects, [](AIBrain &brain, EntityAI *entity) { brain.RemoveSynchronizedObject(entity); });
}
