#pragma once
// The values the head-up display's markers and cursors are drawn from: the
// text lines under a marker, the parameters of one marker, the marker and
// cursor settings of "CfgInGameUI", and the string-table keys of command
// and waypoint names.
#include "El/Math/color.hpp"
#include "El/Math/math3dP.hpp"
#include "El/Math/scalarHelpers.hpp"
#include "Es/Containers/array.hpp"
#include "Es/Strings/rString.hpp"
#include "Es/Types/refCount.hpp"
#include "lib/Engine/drawText.hpp"
#include "lib/Engine/font.hpp"

class Camera;
class Object;
class ParamEntry;
class Texture;

// One text line of a marker: its offset is in marker heights below the
// marker's top (1.0 just under it, negative values above).
struct MarkerText {
  RString text;
  float offset = 0;
};

// The text lines under a marker.
class MarkerTexts : public AutoArray<MarkerText> {
public:
  using AutoArray<MarkerText>::Add;
  void Add(const RString &text, float offset) { Add(MarkerText{text, offset}); }
};

// The parameters of one marker.
struct MarkerInfo {
  const Camera *camera = nullptr;
  // The marked entity (not used in drawing).
  const Object *object = nullptr;
  // The marked point minus the camera position.
  Vector3P position{0, 0, 0};
  // -1 gives the full size; a value above -0.1 scales it by
  // "activeMinimum".
  float sizeValue = -1;
  Texture *texture = nullptr;
  // Shift of the drawn marker in marker widths and heights, applied only
  // while it lies fully on the screen.
  float offsetX = 0, offsetY = 0;
  // Size in fractions of the 2D area.
  float width = 0, height = 0;
  PackedColor color{0xFFFFFFFF};
  bool tactical = false;
  bool shadow = false;
  // Drawn also when it had to be pushed to a screen edge (with the edge
  // arrow in its place).
  bool offScreen = false;
  PackedColor textColor{0xFFFFFFFF};
  MarkerTexts texts;
  bool fadeCentre = false;
};

// The marker and cursor settings of "CfgInGameUI" ("Cursor" unless noted).
struct MarkerLook {
  float activeWidth = 0, activeHeight = 0, activeMinimum = 1;
  Ref<Font> font;
  float size = 0;
  Ref<Texture> me, select, leader, mission, unitUnconscious, board, assault;
  Ref<Texture> iconBoardIn, iconBoardOut, iconMove, iconJoin, iconHealAt, iconRepairAt, iconRearmAt, iconRefuelAt,
      iconSupport, iconInFormation;
  PackedColor meColor{0xFFFFFFFF}, selectColor{0xFFFFFFFF}, leaderColor{0xFFFFFFFF}, missionColor1{0xFFFFFFFF},
      missionColor2{0xFFFFFFFF}, unitUnconsciousColor{0xFFFFFFFF}, boardColor{0xFFFFFFFF},
      assaultColor{0xFFFFFFFF}, iconMoveColor{0xFFFFFFFF}, iconJoinColor{0xFFFFFFFF},
      iconHealAtColor{0xFFFFFFFF}, iconRepairAtColor{0xFFFFFFFF}, iconRearmAtColor{0xFFFFFFFF},
      iconRefuelAtColor{0xFFFFFFFF}, iconSupportColor{0xFFFFFFFF}, iconInFormationColor{0xFFFFFFFF};
  float missionFade = 0, blinkingPeriod = 0;
  float dimmMeStart = 0, dimmMeEnd = 0, dimmCmdStart = 0, dimmCmdEnd = 0;
  // "UnitInfo" >> "colorWounded", "colorWoundedFade".
  PackedColor colorWounded{0xFFFFFFFF}, colorWoundedFade{0xFFFFFFFF};
  // "TacticalDisplay": the strip, the marker size in it ("Cursor") and the
  // side colours.
  float tacticalLeft = 0, tacticalTop = 0, tacticalWidth = 0, tacticalHeight = 0;
  float tacticalCursorWidth = 0, tacticalCursorHeight = 0;
  PackedColor colorFriendly{0xFFFFFFFF}, colorEnemy{0xFFFFFFFF}, colorNeutral{0xFFFFFFFF},
      colorCivilian{0xFFFFFFFF}, colorUnknown{0xFFFFFFFF};
  // The cursor: its colour when locked and the size of its mark in the
  // tactical display.
  PackedColor cursorColor{0xFFFFFFFF}, cursorLocked{0xFFFFFFFF};
  float cursorWidth = 0, cursorHeight = 0;

  void Read(const ParamEntry &ui);
};

// The string-table key of a command's name (types 0 to 20) and of a
// waypoint type's name (types 1 to 21); null outside those runs, so a type
// read from a mission file never names an unrelated text.
const char *CommandNameKey(int type);
const char *WaypointTypeNameKey(int type);

// A direction (or a position relative to the camera) in the camera's axes:
// x right, y up, z forward.
Vector3P HUDCameraSpace(const Camera &camera, const Vector3P &direction);

// A picture at a pixel rectangle in one colour, clipped; the texture is
// asked for at level 0 with priority 100. uv: the corner texture
// coordinates (top left, top right, bottom left, bottom right, u then v),
// null for the whole texture. Nothing for a rectangle that is not finite.
void HUDDrawPicture(Texture *texture, PackedColor color, const Rect2D &rect, const Rect2D &clip, const float *uv);

// A timed fade over seconds since a stamp: 1 until start, falling to 0 at
// end, 0 from end on.
float MarkerTimedFade(float t, float start, float end);
