#pragma once
// The mission template: its map markers with the drawing data they take
// from the configuration, the template itself with its integrity repairs
// and checks and its mission-file form, and the one template of the
// running mission.
#include <cstdint>

#include "El/Math/color.hpp"
#include "El/Math/math3dP.hpp"
#include "Es/Containers/array.hpp"
#include "Es/Strings/rString.hpp"
#include "lib/Mission/arcadeTemplate.hpp"
#include "lib/Network/networkMessage.hpp"

class ParamEntry;

// A marker of the mission's map: where it stands (world position), its
// name, text and shape, the icon, colour and brush classes it is drawn
// with, its alpha, size and direction, and what those classes give.
struct ArcadeMarker : public SerializeClass {
  // The shapes a marker is drawn as.
  enum Shape : int32_t { Icon = 0, Rectangle = 1, Ellipse = 2 };

  Vector3P position{0, 0, 0};
  RString name;
  RString text;
  int32_t markerType = Icon;
  // The icon class under "CfgMarkers".
  RString type;
  // The class under "CfgMarkerColors"; "Default" takes an icon's own
  // colour from its icon class.
  RString colorName{"Default"};
  float alpha = 1;
  // The brush class under "CfgMarkerBrushes".
  RString fillName{"Solid"};
  float a = 1, b = 1;
  // Degrees.
  float angle = 0;
  // Editor selection.
  bool selected = false;

  // From the icon class: the icon's texture, its size and whether it casts
  // a shadow.
  RString icon;
  float size = 24;
  bool shadow = false;
  // From the colour class (or the icon class for "Default"): opaque black
  // until a class gives one.
  PackedColor color{0xff000000u};
  // From the brush class: the fill texture (empty for none) and whether the
  // border is drawn.
  RString fillTexture;
  bool drawBorder = false;

  // Reread what the icon, colour and brush classes give; a class or key
  // the configuration lacks is reported by the configuration lookup and
  // leaves the value as it was. The icon class counts only for an icon
  // with a type: it gives the icon, the size, the shadow (cast when the
  // class does not say) and, for the colour "Default", the colour.
  void LoadIcon();
  // An icon of the colour "Default" takes its icon class's colour (nothing
  // without a type); any other marker the colour class's.
  void LoadColor();
  void LoadBrush();
  // Copies the marker to or from a marker message (in the context's
  // direction). A received marker is held to what the map can draw (a
  // finite position, a known shape, alpha in 0..1) and its drawing data are
  // reread from the configuration. 0, or the first failed item's code.
  int32_t TransferMsg(NetworkMessageContext &context);
  // Back to the defaults.
  void Init() { *this = ArcadeMarker(); }
  // The mission-file form ("position", "name", "type" required, the rest
  // with their defaults); a loaded marker rereads its drawing data.
  [[nodiscard]] LSError Serialize(ParamArchive &ar) override;
};
// The name the running mission's code gives the record.
using MissionMarker = ArcadeMarker;

// The complete editable description of a mission: its groups, the units
// and triggers of no group, the markers, the intel, the random seed, the
// interface switches, the next free synchronisation and unit ids, and the
// addons it needs (every one, those found automatically, and those the
// last load found missing).
struct ArcadeTemplate : public SerializeClass {
  AutoArray<ArcadeGroup> groups;
  AutoArray<ArcadeUnit> emptyVehicles;
  AutoArray<ArcadeSensor> sensors;
  AutoArray<ArcadeMarker> markers;
  ArcadeIntel intel;
  int32_t randomSeed = NewRandomSeed();
  bool showHUD = true, showMap = true, showWatch = true, showCompass = true, showNotepad = true;
  bool showGPS = false;
  int32_t nextSyncId = 0;
  int32_t nextVehicleId = 0;
  AutoArray<RString> addOns;
  AutoArray<RString> addOnsAuto;
  AutoArray<RString> missingAddOns;

  // Empties the template and draws a new seed; the intel and the addons
  // found automatically stay.
  void Clear();
  // A seed from the global generator: r x 2^24 rounded, plus 3.
  static int32_t NewRandomSeed();
  // The first marker of the name, compared without case; null for none.
  const ArcadeMarker *FindMarker(const char *name) const;
  ArcadeMarker *FindMarker(const char *name) {
    return const_cast<ArcadeMarker *>(static_cast<const ArcadeTemplate *>(this)->FindMarker(name));
  }
  // The first unit with a player's role (PLAYER COMMANDER, DRIVER or
  // GUNNER), group units before empty vehicles; null for none.
  const ArcadeUnit *FindPlayer() const;

  // Drops synchronisations that link nothing (a waypoint's id no other item
  // holds, a trigger's id no waypoint holds; a negative id links nothing),
  // unit synchronisations and vehicle triggers naming no unit of the
  // template, and sets the next free ids to one more than the largest held
  // (at most 2147483647).
  void RepairSynchronizations();
  // Renumbers the unit ids and the synchronisation ids densely (0, 1, 2 ...
  // in increasing order of the old id). A unit synchronisation outside
  // 0 .. nextVehicleId - 1 is dropped and reported; a reference to a unit id
  // no unit has becomes -1.
  void CompactIds();

  // Re-binds each waypoint's and trigger's static object (idStatic) to the
  // object id it has in the current landscape: true when none had to
  // change. FixStaticObjectIds is the same without the answer.
  bool CheckStaticObjectIds();
  void FixStaticObjectIds() { (void)CheckStaticObjectIds(); }
  // CheckStaticObjectIds, and when they did not match the warning
  // "STR_BAD_OBJECT_ID" with the localized mission name.
  bool CheckStaticObjectIdsOrWarn();
  // Rebuilds addOnsAuto from the units' classes and the world class's
  // owner, drops from addOns what the previous addOnsAuto held and the new
  // one no longer does, and adds the new ones.
  void UpdateAddOns(const RString &worldName);
  void CollectAutoAddOns(AutoArray<RString> &list, const RString &worldName) const;
  // Whether the mission may start: a player unit (unless optional) and no
  // side with more groups than there are group names. Warnings only with
  // report; the template is not changed.
  bool CheckMission(bool playerOptional, bool report) const;

  // ---- editing (arcadeTemplateEditing.cpp) ----
  // An item is addressed by a group index and an index in that group; a
  // negative group addresses the template's own empty vehicles and
  // triggers. A bad index changes nothing.

  // Stores the unit: a new one (unit index negative) joins the nearest
  // group of its side whose leader is within 100 m, else the given group,
  // else a new group; an empty vehicle (side EMPTY or AMBIENT LIFE) goes to
  // the empty vehicles. A player unit takes the role from any other and
  // gives the mission its player side. A unit without id gets the next one.
  // The indexes answer where it went.
  void SetUnit(int &group, int &index, const ArcadeUnit &unit);
  // A new group of the units of the class's subclasses ("side", "vehicle",
  // "rank", "position" as x, z, y offsets from the position).
  void AddGroupFromConfig(const ParamEntry &cls, const Vector3P &position);
  // Moves the unit to the target group (negative: a new group); false when
  // nothing moved.
  bool MoveUnitToGroup(int group, int index, int target);
  void DeleteUnit(int group, int index);
  void DeleteGroup(int group);
  // Overwrites the waypoint at the index (insert index equal or negative),
  // moves it to the insert index, or (index -1) inserts it there; an
  // insert index beyond the count appends. The insert index answers where
  // it is.
  void SetWaypoint(int group, int index, int &insertAt, const ArcadeWaypoint &waypoint);
  void DeleteWaypoint(int group, int index);
  // Appends (index -1, the new index answered) or replaces the trigger.
  int SetSensor(int group, int index, const ArcadeSensor &sensor);
  void DeleteSensor(int group, int index);
  // Moves the trigger between a group and the template; false when the
  // places are the same or the index is bad.
  bool MoveSensor(int group, int index, int target);
  void AttachSensorToVehicle(int group, int index, int32_t unitId);
  void AttachSensorToStatic(int group, int index, int32_t staticId, const Vector3P &position);
  // Stores the marker (index -1 appends; past the end grows the markers
  // with defaults) with its icon and size from "CfgMarkers".
  void SetMarker(int index, const ArcadeMarker &marker);
  void DeleteMarker(int index);
  void RemoveMarkerFromUnits(int marker);
  void AddMarkerToUnit(int group, int index, int marker);
  // Links the two items by a new shared id (nothing when they share one or
  // are in one group); a negative second group unlinks the first item and
  // repairs.
  void SynchronizeWaypoints(int groupA, int waypointA, int groupB, int waypointB);
  void SynchronizeSensor(int sensorGroup, int sensor, int waypointGroup, int waypoint);
  // Toggles the link between the two units; a negative other index unlinks
  // the first unit from all.
  void SynchronizeUnits(int group, int index, int otherGroup, int otherIndex);
  // Where the unit of the id is (group -1 for an empty vehicle); false and
  // (-1, -1) when none.
  bool FindUnit(int32_t id, int &group, int &index) const;
  // The first group holding a player unit; -1 for none.
  int FindPlayerGroup() const;
  // The unit of the name (empty vehicles first) and the trigger of the name
  // (template triggers first), case ignored; false and (-1, -1) for none.
  bool FindUnitByName(const char *name, int &group, int &index) const;
  bool FindSensorByName(const char *name, int &group, int &index) const;
  // Each move answers whether the item moved 2 m or more horizontally.
  bool MoveUnit(int group, int index, const Vector3P &position);
  bool MoveGroup(int group, int index, const Vector3P &position);
  bool MoveWaypoint(int group, int index, const Vector3P &position);
  bool MoveSensorTo(int group, int index, const Vector3P &position);
  bool MoveMarker(int index, const Vector3P &position);
  void Translate(const Vector3P &offset);
  void Rotate(const Vector3P &center, float angle, bool selectedOnly);
  void SumPositions(Vector3P &sum, int &count, bool selectedOnly) const;
  void ClearSelection();
  // Inserts a copy of the other template moved by the offset: clashing
  // marker, unit and trigger names get "_n", unit and synchronisation ids
  // follow this template's. Ids that would pass 2147483647 are compacted
  // first; false (and a report line) when even that cannot make room.
  bool Merge(const ArcadeTemplate &other, const Vector3P &offset);
  // Appends the other's items unchanged; the counters take the larger.
  void Append(const ArcadeTemplate &other);

  // The mission file's class. The archive carries ArcadeTemplateParams:
  // saving updates the addons (unless noAddOnsUpdate), repairs and
  // compacts the ids (unless noSyncRepair) and re-binds static objects
  // first; loading checks the addons (error 11 when one is missing), reads
  // every record with its derived data, then repairs, compacts and checks
  // the static objects as the params allow.
  [[nodiscard]] LSError Serialize(ParamArchive &ar) override;
};

// Adds to the list (once, without case) the addons that carry the unit's
// class: the "CfgPatches" classes whose "units" name it, and the class's
// owner.
void AddUnitAddOns(const ArcadeUnit &unit, AutoArray<RString> &list);

// The one template of the running mission, built on first use.
ArcadeTemplate &GMissionTemplate();

// Loads the current mission's template from the mission file "mission.zxm"
// of the mission folder (the class "Intro" in the intro mode 2, else
// "Mission"): true when it loaded. The template is cleared first; a
// missing file leaves it empty.
bool ParseMissionTemplate(ArcadeTemplate &mission, int32_t mode);
