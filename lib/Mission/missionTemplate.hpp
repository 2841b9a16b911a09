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
  // Rebuilds addOnsAuto from the units' classes and the world class's
  // owner, drops from addOns what the previous addOnsAuto held and the new
  // one no longer does, and adds the new ones.
  void UpdateAddOns(const RString &worldName);
  void CollectAutoAddOns(AutoArray<RString> &list, const RString &worldName) const;
  // Whether the mission may start: a player unit (unless optional) and no
  // side with more groups than there are group names. Warnings only with
  // report; the template is not changed.
  bool CheckMission(bool playerOptional, bool report) const;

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
