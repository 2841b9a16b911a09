#pragma once
// The unit info panel and the orientation panels of the head-up display
// (tank direction, tactical display, compass, group direction): the panel
// display built from a unit info class of "RscInGameUI", the looks read
// from "CfgInGameUI", and the small rules both share.
#include <cstdint>

#include "El/Math/color.hpp"
#include "Es/Strings/rString.hpp"
#include "Es/Types/refCount.hpp"
#include "lib/Engine/txtBank.hpp"
#include "lib/Ui/uiDisplays.hpp"

class ParamEntry;

// The text of the string at `index` of a run of consecutive string keys
// (the run's keys in order); empty for an index outside the run, so a
// value from a save or a peer never names an unrelated string.
RString StringRunText(const char *const *keys, int count, int index);
template <int N> RString StringRunText(const char *const (&keys)[N], int index) {
  return StringRunText(keys, N, index);
}

// The progress towards the next rank, 0..1: (experience − E(rank)) / the
// rank's span × 0.9, the span E(rank + 1) − E(rank), or E(rank) from rank
// 6 on. A span of 0 (equal thresholds) gives 0.
float ExperienceProgress(float experience, int rank);

// The optics zoom line: "%.1fx" of 0.25 / the field of view; empty for a
// field of view that is 0, negative or not finite.
RString OpticsZoomText(float fieldOfView);

// The index into [texture180, texture270, texture0, texture90] of the
// compass segment n: n mod 4 in 0..3, negative n included.
int CompassTextureIndex(int n);

// The heading in radians of a direction's x and z, 0 when |x| + |z| is at
// most 0.001 (straight up or down).
float ViewHeading(float x, float z);

// The turn of a direction in the viewer's axes: the rotation about the up
// axis that brings the forward axis onto it, as its sine and cosine (the
// forward axis for a direction without horizontal part).
struct HUDTurn {
  float sine = 0, cosine = 1;
  static HUDTurn Of(float x, float z);
  // The texture coordinates of the corners (u, v pairs: top left, top
  // right, bottom right, bottom left) turned about (0.5, 0.5).
  void Corners(float (&uv)[8]) const;
};

// One unit info panel: a display loaded from a unit info class, with the
// controls of the known idcs bound to it and the three resizing flags.
class DisplayUnitInfo : public Display {
public:
  // The idcs the panel fills (101 to 131, then the heading 148).
  static constexpr int FirstIdc = 101;
  static constexpr int LastIdc = 131;
  static constexpr int HeadingIdc = 148;

  // Loads the display from the class (none: an empty panel) and reads
  // "updateHeightByCrew", "updateWidthByCrew" and "updateWidthByWeapon"
  // (each true when absent).
  void Load(const ParamEntry *cls);
  // Every type gets its default control; those of the known idcs are bound.
  Control *OnCreateCtrl(int32_t type, int32_t idc, const ParamEntry &cls) override;
  // The control bound to the idc, null when the class has none.
  Control *Bound(int idc) const;
  // The experience bar's full width as loaded.
  float ExperienceWidth() const { return _experienceWidth; }

  bool updateHeightByCrew = true;
  bool updateWidthByCrew = true;
  bool updateWidthByWeapon = true;
  // When its content last changed (global time, ms).
  int32_t contentTime = 0;

private:
  Control *_bound[LastIdc - FirstIdc + 1] = {};
  Control *_heading = nullptr;
  float _experienceWidth = 0;
};

// The values of "CfgInGameUI" (and "RscInGameUI") the unit info panel reads.
struct UnitInfoLook {
  PackedColor green{0xFF00FF00}, yellow{0xFFFFFF00}, red{0xFFFF0000}, blinkOn{0xFFFF0000}, blinkOff{0};
  float stallWarning = 0;
  float dimmStart = 0, dimmEnd = 0;
  PackedColor text{0xFFFFFFFF};
  PackedColor ready{0xFFFFFFFF}, prepare{0xFFFFFFFF}, unload{0xFFFFFFFF};
  void Read(const ParamEntry &ui);
  // A bar's colour for the value: green above 0.5, yellow above 0.3, red
  // above 0.15, else the blink colour of the phase.
  PackedColor BarColor(float value, bool blinkOn) const;
};

// A rectangle of a panel in 2D-area units.
struct HUDPanelRect {
  float left = 0, top = 0, width = 0, height = 0;
  void Read(const ParamEntry &cls, const char *left, const char *top, const char *width, const char *height);
};

// The values of "CfgInGameUI" the orientation panels read.
struct OrientationLook {
  PackedColor background{0}, text{0xFFFFFFFF};
  Ref<Texture> cornerElement;
  struct Tank {
    HUDPanelRect rect;
    Color color{1, 1, 1, 1}, halfDamage{1, 1, 0, 1}, fullDamage{1, 0, 0, 1};
    // Hull, engine, left track, right track, turret, gun, observer turret.
    Ref<Texture> parts[7];
    // Auto, stop, back, forward, fast, left, right.
    Ref<Texture> moves[7];
  } tank;
  struct Tactical {
    HUDPanelRect rect;
    Ref<Texture> target;
    PackedColor friendly{0}, enemy{0}, neutral{0}, civilian{0}, unknown{0}, camera{0};
  } tactical;
  struct CompassLook {
    HUDPanelRect rect;
    PackedColor color{0xFFFFFFFF}, dir{0xFFFFFFFF}, turretDir{0xFFFFFFFF};
    // texture180, texture270, texture0, texture90: the order the segments
    // index them in.
    Ref<Texture> quarters[4];
  } compass;
  struct GroupDir {
    HUDPanelRect rect, rect2;
    float dimmStart = 0, dimmEnd = 0;
    Ref<Texture> image;
  } groupDir;
  void Read(const ParamEntry &ui);
};
