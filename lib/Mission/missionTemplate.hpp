#pragma once
// The template of the running mission, in the least form the saved game
// and the scripts need: a load clears it and has it parsed again from the
// mission's file in the game mode that was saved (both are recorded until
// templates load missions); its markers are found by name.
#include <cstdint>

#include "El/Math/color.hpp"
#include "El/Math/math3dP.hpp"
#include "Es/Containers/array.hpp"
#include "Es/Strings/rString.hpp"
#include "Es/Types/lLinks.hpp"
#include "lib/Mission/arcadeTemplate.hpp"
#include "lib/Network/networkObject.hpp"

// A marker of the mission's map: where it stands (world position), its
// name, text and shape, the icon, colour and brush classes it is drawn
// with, its alpha, size and direction, and what those classes give.
struct ArcadeMarker {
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
};
// The name the running mission's code gives the record.
using MissionMarker = ArcadeMarker;

// What a mission's intel says of the weather and the start date (months
// 1..12).
struct MissionIntel {
  float startWeather = 0.3f, forecastWeather = 0.3f, startFog = 0, forecastFog = 0;
  int year = 1985, month = 5, day = 10, hour = 8, minute = 0;
};

// A unit the template places on a side, with its init statement (empty for
// none). The unit is the brain the centre takes in (an AIBrain; held by its
// base as the template does not know the AI).
struct MissionTemplateUnit {
  Ref<RemoveLLinks> unit;
  RString init;
};

// An init statement of the template's own, run with the object (a vehicle,
// or any object of the mission) as "this".
struct MissionInitEntry {
  Ref<NetworkObject> object;
  RString init;
};

// The mission template a mission starts from, in its least form: the world
// it is made for, its intel, its least view distance, the side of the
// player's unit, the units of each side (indexed by side) and its own init
// entries.
struct MissionTemplate {
  static constexpr int SideSlots = 8;
  RString worldName;
  MissionIntel intel;
  float minViewDistance = 0;
  int32_t playerSide = 1;
  AutoArray<MissionTemplateUnit> units[SideSlots];
  AutoArray<MissionInitEntry> inits;
};

// The complete editable description of a mission: its groups, the units
// and triggers of no group, the markers, the intel, the random seed, the
// interface switches, the next free synchronisation and unit ids, and the
// addons it needs (every one, those found automatically, and those the
// last load found missing).
struct ArcadeTemplate {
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
};

// The template of a preview mission: one group of one unit of a vehicle
// class on a side at a position.
struct PreviewMissionTemplate {
  RString className;
  int32_t side = 1;
  Vector3P position{0, 0, 0};
};

class CurrentMissionTemplate {
public:
  // Empties the template.
  void Clear() {
    ++_clears;
    _markers.Clear();
  }
  // The mission's markers, in the order of the mission.
  AutoArray<MissionMarker> &Markers() { return _markers; }
  // The first marker of the name, compared without case; null for none.
  const MissionMarker *FindMarker(const char *name) const;
  MissionMarker *FindMarker(const char *name) {
    return const_cast<MissionMarker *>(static_cast<const CurrentMissionTemplate *>(this)->FindMarker(name));
  }
  // Parses the current mission's template in the game mode (0 network, 1
  // arcade, 2 intro); true when it parsed.
  bool ParseInMode(int32_t mode) {
    _parseModes.Add(mode);
    return true;
  }
  int GetClears() const { return _clears; }
  const AutoArray<int32_t> &GetParseModes() const { return _parseModes; }
  void ResetRecord() {
    _clears = 0;
    _parseModes.Clear();
  }

private:
  int _clears = 0;
  AutoArray<int32_t> _parseModes;
  AutoArray<MissionMarker> _markers;
};

// The one template, built on first use.
CurrentMissionTemplate &GMissionTemplate();
