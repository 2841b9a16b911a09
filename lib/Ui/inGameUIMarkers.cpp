// The head-up display's world markers: one marker with its tactical copy,
// its edge arrow and its text lines; the simple marker; and the markers of
// the group (leader, formation position, healer, target, command, units,
// addressed units, unconscious units, own unit, join point, waypoint).
#include <cmath>
#include <cstdio>
#include <limits>
#include <utility>

#include "El/Stringtable/stringtable.hpp"
#include "Es/Strings/numberFormat.hpp"
#include "lib/AI/aiArcade.hpp"
#include "lib/AI/aiBrain.hpp"
#include "lib/AI/aiCommand.hpp"
#include "lib/AI/aiSubgroup.hpp"
#include "lib/AI/aiTargetList.hpp"
#include "lib/AI/aiUnit.hpp"
#include "lib/Engine/txtBank.hpp"
#include "lib/Entities/entityAIType.hpp"
#include "lib/Scene/camera.hpp"
#include "lib/Ui/controlDrawing.hpp"
#include "lib/Ui/gameConfig.hpp"
#include "lib/Ui/inGameUI.hpp"
#include "lib/World/glob.hpp"
#include "lib/World/world.hpp"

namespace {
// The preloaded core texture of the edge arrow (pointing down as drawn).
constexpr int MarkerEdgeArrowTexture = 20;
constexpr float MarkerPi = 3.14159265358979f;
// The healer's marker colour.
constexpr PackedColor MarkerHealerColor{0xFF4164DC};
// Markers of units farther than this show their distance.
constexpr float MarkerDistanceShown = 50.0f;
// Command types (the subgroup's current command) the markers name.
constexpr int MarkerCommandDone = 6;

// The edge a marker was pushed to. Besides the position, it decides whether the marker's own
// picture or the arrow is drawn, whether the picture offset applies, and on which side the text
// stands.
enum MarkerEdge { MarkerOnScreen, MarkerLeft, MarkerRight, MarkerTop, MarkerBottom };

// An empty name gives a null reference without asking the loader.
Ref<Texture> MarkerTexture(const ParamEntry &cls, const char *name) {
  const RString texture = ControlReadText(cls, name);
  return texture.IsEmpty() ? Ref<Texture>() : GlobLoadTexture(texture.Data());
}

bool MarkerFinite(float v) { return std::isfinite(v); }

// A pixel coordinate rounded; false when it cannot be rounded to an int.
bool MarkerRoundPixel(float v, float &out) {
  // Written as a negated comparison so that NaN fails too. The limit of 1e9 lies well inside the
  // range of a 32-bit int.
  if (!(std::fabs(v) < 1e9f)) return false;
  out = float(RoundToInt(v));
  return true;
}

// Black with the opacity of the marker, so the shadow fades along with it: 0x80FF8040 gives
// 0x80000000.
PackedColor MarkerShadow(PackedColor color) { return PackedColor(color.Value() & 0xFF000000u); }

// The edge arrow's corner texture coordinates (top left, top right, bottom
// left, bottom right) that make it point towards the edge.
const float *MarkerArrowUV(MarkerEdge edge) {
  // Each table holds four pairs of u and v. The arrow's tip side has v = 1, and each table puts
  // the two corners with v = 1 on the side it should point to.
  static constexpr float down[8] = {0, 0, 1, 0, 0, 1, 1, 1};
  static constexpr float up[8] = {0, 1, 1, 1, 0, 0, 1, 0};
  // The two right-hand corners get v = 1, which turns the downward arrow by a quarter to the
  // right.
  static constexpr float right[8] = {0, 0, 0, 1, 1, 0, 1, 1};
  static constexpr float left[8] = {0, 1, 0, 0, 1, 1, 1, 0};
  switch (edge) {
  case MarkerTop: return up;
  case MarkerLeft: return left;
  case MarkerRight: return right;
  default: return down;
  }
}

// The result of MarkerPlace: top-left corner and size as fractions of the screen, the scale g
// already contained in w and h, and the edge, if any.
struct MarkerPlacement {
  float sx = 0, sy = 0, w = 0, h = 0, g = 1;
  MarkerEdge edge = MarkerOnScreen;
};

// Steps 3 to 5 and 7 of the marker: the top-left corner in screen fractions,
// pushed to the edge nearest to the point's direction when it does not lie
// fully on screen. False when nothing is drawn: off screen without the flag,
// no direction at all, or values that are not finite.
bool MarkerPlace(const MarkerLook &look, const Camera &camera, const Vector3P &local, float sizeValue, float width,
                 float height, bool offScreen, bool arrow, MarkerPlacement &out) {
  // Rejected before any arithmetic, so infinities and NaN do not reach the comparisons that choose
  // an edge.
  const float x = local.X(), y = local.Y(), z = local.Z();
  if (!MarkerFinite(x) || !MarkerFinite(y) || !MarkerFinite(z)) return false;
  // The size value acts as a switch: above -0.1 the marker takes the "activeMinimum" scale, while
  // -1, as passed for the small icons, keeps the full size. Its magnitude is not used otherwise.
  out.g = sizeValue > -0.1f ? look.activeMinimum : 1.0f;
  out.w = out.g * width, out.h = out.g * height;
  const float px = camera.InvLeft(), py = camera.InvTop();
  bool onScreen = false;
  // A point at or behind the camera plane has no projection; it stays off screen and is handled by
  // its direction below.
  if (z > 0) {
    // The projected centre less half the size. With px = 1, x = 1, z = 4 and w = 0.1, the centre
    // is at 0.625 and sx is 0.5 * (1 + 0.25 - 0.1) = 0.575.
    out.sx = 0.5f * (1 + px * x / z - out.w);
    out.sy = 0.5f * (1 - py * y / z - out.h);
    // The whole rectangle must fit: a marker reaching beyond the border by any amount counts as
    // off screen and is pushed or dropped.
    onScreen = out.sx >= 0 && out.sx <= 1 - out.w && out.sy >= 0 && out.sy <= 1 - out.h;
  }
  if (onScreen) return MarkerFinite(out.sx) && MarkerFinite(out.sy);
  if (!offScreen) return false;
  // An arrow has the small scale whatever sizeValue says. This must precede the edge calculation,
  // which depends on the final width and height.
  if (arrow) {
    out.g = look.activeMinimum;
    out.w = out.g * width, out.h = out.g * height;
  }
  // The direction on the screen (y down); straight behind the camera it is
  // taken as down, a point at the camera itself has none.
  float dx = px * x, dy = -py * y;
  // The direction is used without dividing by z, as the division would mirror points behind the
  // camera to the wrong side.
  if (dx == 0 && dy == 0) {
    if (!(z < 0)) return false;
    dy = 1;
  }
  // How far the marker's centre may move from the screen centre before its rectangle touches the
  // border.
  const float hx = 0.5f - 0.5f * out.w, hy = 0.5f - 0.5f * out.h;
  const float inf = std::numeric_limits<float>::infinity();
  // The direction is stretched until it meets a border, and the smaller factor is the border met
  // first; infinity takes an axis without movement out of the race. For dx = 2, dy = 1 and hx = hy
  // = 0.45, tx is 0.225 and ty 0.45, so the marker goes to the right edge with its centre at
  // (0.95, 0.725).
  const float tx = dx != 0 ? hx / std::fabs(dx) : inf, ty = dy != 0 ? hy / std::fabs(dy) : inf;
  float t;
  if (tx <= ty) t = tx, out.edge = dx > 0 ? MarkerRight : MarkerLeft;
  else t = ty, out.edge = dy > 0 ? MarkerBottom : MarkerTop;
  out.sx = 0.5f + dx * t - 0.5f * out.w;
  out.sy = 0.5f + dy * t - 0.5f * out.h;
  // Exactly on the edge, whatever rounding the product gave.
  if (out.edge == MarkerRight) out.sx = 1 - out.w;
  if (out.edge == MarkerLeft) out.sx = 0;
  if (out.edge == MarkerBottom) out.sy = 1 - out.h;
  if (out.edge == MarkerTop) out.sy = 0;
  return MarkerFinite(out.sx) && MarkerFinite(out.sy) && MarkerFinite(out.w) && MarkerFinite(out.h);
}

// Step 6: the fade near the screen centre, at least "missionFade", at most 1.
float MarkerCentreFade(const MarkerLook &look, const MarkerPlacement &at) {
  // The offset of the marker's centre from the middle of the screen, in screen fractions.
  const float cx = at.sx + 0.5f * at.w - 0.5f, cy = at.sy + 0.5f * at.h - 0.5f;
  // Grows with the square of the distance: a marker 0.3 to the side has 5 * 0.09 = 0.45, and from
  // about 0.447 on it is fully opaque. Markers near the aim thus cover less of the view.
  float f = 5 * (cx * cx + cy * cy);
  // The negated comparison also turns NaN into the minimum.
  if (!(f > look.missionFade)) f = look.missionFade;
  return f < 1 ? f : 1.0f;
}

// Steps 8 and 9 over a placement: the rectangle in pixels, its shadow
// first.
void MarkerDrawRect(Texture *texture, PackedColor color, bool shadow, const MarkerPlacement &at, float offsetX,
                    float offsetY, const float *uv) {
  // The engine is used unchecked, so a caller has to test GEngine first, as DrawMarker and
  // DrawMarkerSimple do.
  Engine &engine = *GEngine;
  const float W = float(engine.Width()), H = float(engine.Height());
  Rect2D rect(at.sx * W, at.sy * H, at.w * W, at.h * H);
  // The offset is in multiples of the marker's size and is left out at an edge, where it would
  // move the marker off the border.
  if (at.edge == MarkerOnScreen) rect.x += offsetX * rect.w, rect.y += offsetY * rect.h;
  const Rect2D clip(0, 0, W, H);
  // One pixel to the right and down, drawn first so that the picture lies over it. Both use the
  // same texture and corner coordinates, so an arrow's shadow is turned like the arrow.
  if (shadow) HUDDrawPicture(texture, MarkerShadow(color), Rect2D(rect.x + 1, rect.y + 1, rect.w, rect.h), clip, uv);
  HUDDrawPicture(texture, color, rect, clip, uv);
}

// Step 2: the copy in the tactical display strip, for elevations within
// ±45 degrees.
void MarkerDrawTactical(const MarkerLook &look, Texture *texture, PackedColor color, const Vector3P &local) {
  const float x = local.X(), y = local.Y(), z = local.Z();
  // The bearing: 0 straight ahead, positive to the right, up to half a turn either way. Unlike the
  // projection it is also defined behind the camera.
  const float a = std::atan2(x, z);
  const float e = std::atan2(y, std::sqrt(x * x + z * z));
  // Negated so that a NaN elevation is dropped as well.
  if (!(e >= -MarkerPi / 4 && e <= MarkerPi / 4)) return;
  Engine &engine = *GEngine;
  const float W = float(engine.Width()), H = float(engine.Height());
  const float tw = look.tacticalWidth, th = look.tacticalHeight;
  float rx, ry;
  // The strip's width stands for a full turn and its height for 90 degrees. Straight ahead lands
  // in the middle, a quarter turn right at three quarters of the width; an elevation of 45 degrees
  // lies on the top border. Half the cursor size is taken off to centre the picture.
  if (!MarkerRoundPixel((a * tw / (2 * MarkerPi) + tw / 2 + look.tacticalLeft - look.tacticalCursorWidth / 2) * W,
                        rx) ||
      !MarkerRoundPixel((th / 2 + look.tacticalTop - th * e * (2 / MarkerPi) - look.tacticalCursorHeight / 2) * H, ry))
    return;
  // Clipped to the strip, so a picture near its border is cut there instead of reaching into the
  // view.
  const Rect2D clip(look.tacticalLeft * W, look.tacticalTop * H, tw * W, th * H);
  HUDDrawPicture(texture, color, Rect2D(rx, ry, look.tacticalCursorWidth * W, look.tacticalCursorHeight * H), clip,
                nullptr);
}

// The distance lines' texts of one draw: the string-table format is looked
// up on the first distance shown and kept for the others.
class MarkerDistanceTexts {
public:
  // Fills the cached format with one distance. The format is looked up on the first call, so an
  // object that is not called costs no lookup.
  RString operator()(float distance) {
    if (!_read) _format = LocalizeStringByName("STR_UI_POSITION_DISTANCE"), _read = true;
    return FormatSingleNumber(_format.Data() ? _format.Data() : "", double(distance));
  }

private:
  RString _format;
  // A separate flag, so that an empty format also counts as read and is not looked up again.
  bool _read = false;
};

// The distance line's text.
RString MarkerDistanceText(float distance) { return MarkerDistanceTexts()(distance); }

// Lets the name functions return null for unknown numbers; the result is then an empty text, which
// DrawMarker passes over.
RString MarkerLocalized(const char *key) { return key ? LocalizeStringByName(key) : RString(); }

// What DrawWorldMarkers works out once per frame.
struct MarkerFrame {
  const Camera *camera = nullptr;
  AIBrain *brain = nullptr;
  AIGroup *group = nullptr;
  AISubgroup *subgroup = nullptr;
  AIBrain *commander = nullptr;
  Vector3P playerPosition{0, 0, 0};
  int32_t now = 0;
  bool perm = false;
  bool groupInfo = false;
  bool showTactical = false;
};

// The full marker size: "activeWidth" and "activeHeight" (this one times
// 0.75), both times the interface scale.
void MarkerFullSize(const MarkerLook &look, float &width, float &height) {
  // With an interface scale of 1, an "activeHeight" of 0.04 gives a height of 0.03.
  width = look.activeWidth * IGUIScale;
  height = look.activeHeight * 0.75f * IGUIScale;
}

// The colour's RGB with the alpha of another colour times a factor.
PackedColor MarkerRGBWithAlpha(PackedColor rgb, PackedColor alpha, float factor) {
  // Takes the lower three bytes of the first colour and the top byte of the second, then fades the
  // result. The alpha of the first colour has no effect.
  return FadedColor(PackedColor((rgb.Value() & 0xFFFFFFu) | (alpha.Value() & 0xFF000000u)), factor);
}

// True while the group's mission machine is in one of the synchronisation states. A group without
// a mission is not waiting.
bool MarkerIsWaitingForSync(const AIGroup &group) {
  const FSM *mission = group.GetCurrentMission();
  if (!mission) return false;
  switch (mission->GetState()) {
  case ArcSync:
  case ArcGetInSync:
  case ArcGetInNearestSync:
  case ArcJoinSync:
  case ArcLeaderSync: return true;
  default: return false;
  }
}
} // namespace

// Indexed directly by command number, so the order must follow the Command values. The 21 keys
// cover 0 to 20; other numbers give null, which MarkerLocalized accepts.
const char *CommandNameKey(int type) {
  static constexpr const char *keys[] = {
      "STR_NOCOMMAND", "STR_WAIT",    "STR_ATTACK", "STR_HIDE",    "STR_MOVE",   "STR_HEAL",
      "STR_REPAIR",    "STR_REFUEL",  "STR_REARM",  "STR_SUPPORT", "STR_JOIN",   "STR_GETIN",
      "STR_FIRE",      "STR_GETOUT",  "STR_STOP",   "STR_EXPECT",  "STR_ACTION", "STR_SCRIPTED",
      "STR_DISMISS",   "STR_HEALSOLDIER", "STR_ACTION_FIRST_AID",
  };
  return type >= 0 && type < int(sizeof keys / sizeof keys[0]) ? keys[type] : nullptr;
}

// Waypoint types count from 1, so type 1 reads the first key and 21 the last. 0, negative and
// larger numbers give null.
const char *WaypointTypeNameKey(int type) {
  static constexpr const char *keys[] = {
      "STR_AC_MOVE",  "STR_AC_DESTROY", "STR_AC_GETIN",           "STR_AC_SEEKANDDESTROY", "STR_AC_JOIN",
      "STR_AC_LEADER", "STR_AC_GETOUT", "STR_AC_CYCLE",           "STR_AC_LOAD",           "STR_AC_UNLOAD",
      "STR_AC_TRANSPORTUNLOAD", "STR_AC_HOLD", "STR_AC_SENTRY",   "STR_AC_GUARD",          "STR_AC_TALK",
      "STR_AC_SCRIPTED", "STR_AC_SUPPORT", "STR_AC_GETINNEAREST", "STR_AC_DISMISS",        "STR_AC_AND",
      "STR_AC_OR",
  };
  return type >= 1 && type <= int(sizeof keys / sizeof keys[0]) ? keys[type - 1] : nullptr;
}

// Draws a rectangle given in pixels, in one colour and cut to clip. Without uv the texture
// coordinates are those left by Init.
void HUDDrawPicture(Texture *texture, PackedColor color, const Rect2D &rect, const Rect2D &clip, const float *uv) {
  Engine &engine = *GEngine;
  // A rectangle with NaN or infinity is dropped here, whichever of the marker functions worked it
  // out.
  if (!MarkerFinite(rect.x) || !MarkerFinite(rect.y) || !MarkerFinite(rect.w) || !MarkerFinite(rect.h)) return;
  Draw2DParsExt pars;
  pars.mip.texture = texture;
  if (texture) {
    // The level actually in use is taken from the texture bank; without a bank or texture the
    // default level stays.
    if (AbstractTextBank *bank = engine.TextBank()) pars.mip.level = bank->UseMipmap(texture, 0, 0, 100).levelInUse;
  }
  pars.colorTL = pars.colorTR = pars.colorBL = pars.colorBR = color;
  pars.Init();
  if (uv) {
    // Written after Init so that these are the values the draw call sees. The corner order is that
    // of MarkerArrowUV: top left, top right, bottom left, bottom right.
    pars.uTL = uv[0], pars.vTL = uv[1], pars.uTR = uv[2], pars.vTR = uv[3];
    pars.uBL = uv[4], pars.vBL = uv[5], pars.uBR = uv[6], pars.vBR = uv[7];
  }
  engine.Draw2DPixelExt(pars, rect, clip);
}

// The camera's axes are orthogonal and of one scale: the inverse rotation is
// the projection on each axis over the axis' square length.
Vector3P HUDCameraSpace(const Camera &camera, const Vector3P &direction) {
  // Expects a vector from the camera, not a world position, so callers subtract the camera's
  // position first. The result has X to the side, Y up and Z forward. Dividing by the square
  // length removes the axis scale: three times an axis of length 2 gives 12 / 4 = 3.
  const Matrix3P &axes = camera.Orientation();
  const Vector3P &aside = axes.DirectionAside(), &up = axes.DirectionUp(), &forward = axes.Direction();
  return Vector3P(aside.DotProduct(direction) / aside.SquareSize(), up.DotProduct(direction) / up.SquareSize(),
                  forward.DotProduct(direction) / forward.SquareSize());
}

// Full up to start, then falling in a straight line to 0 at end. With start 2 and end 6, an age of
// 3 gives 0.75. When end is not greater than start, the middle case cannot be reached, so the
// division is not by zero.
float MarkerTimedFade(float t, float start, float end) {
  if (t <= start) return 1;
  if (t < end) return (end - t) / (end - start);
  return 0;
}

void MarkerLook::Read(const ParamEntry &ui) {
  *this = MarkerLook();
  // The members have just been reset, and each class is read independently. A missing class leaves
  // its part at the defaults and does not stop the others.
  if (ParamEntryPtr c = ControlClassEntry(ui, "Cursor")) {
    const ParamEntry &cursor = *c;
    activeWidth = ControlReadFloat(cursor, "activeWidth");
    activeHeight = ControlReadFloat(cursor, "activeHeight");
    // The default of 1 means that markers with the small scale, and arrows, are as large as the
    // others.
    activeMinimum = ControlReadFloat(cursor, "activeMinimum", 1);
    size = ControlReadFloat(cursor, "size");
    const RString fontName = ControlReadText(cursor, "font");
    // Loading a font needs the engine; without one the look is still read, but its font stays at
    // the default.
    if (!fontName.IsEmpty() && GEngine) {
      const FontID id = GetFontID(fontName.Data());
      font = GEngine->LoadFont(id.name, id.languageId);
    }
    // Pairs a configuration key with the member it fills, so a new texture needs one table row.
    // The reset above matters for the font and sizes; each listed texture is assigned on every
    // read.
    struct TextureKey {
      const char *name;
      Ref<Texture> MarkerLook::*member;
    };
    static const TextureKey textures[] = {
        {"me", &MarkerLook::me},
        {"select", &MarkerLook::select},
        {"leader", &MarkerLook::leader},
        {"mission", &MarkerLook::mission},
        {"unitUnconscious", &MarkerLook::unitUnconscious},
        {"board", &MarkerLook::board},
        {"assault", &MarkerLook::assault},
        {"iconBoardIn", &MarkerLook::iconBoardIn},
        {"iconBoardOut", &MarkerLook::iconBoardOut},
        {"iconMove", &MarkerLook::iconMove},
        {"iconJoin", &MarkerLook::iconJoin},
        {"iconHealAt", &MarkerLook::iconHealAt},
        {"iconRepairAt", &MarkerLook::iconRepairAt},
        {"iconRearmAt", &MarkerLook::iconRearmAt},
        {"iconRefuelAt", &MarkerLook::iconRefuelAt},
        {"iconSupport", &MarkerLook::iconSupport},
        {"iconInFormation", &MarkerLook::iconInFormation},
    };
    for (const TextureKey &key : textures) this->*key.member = MarkerTexture(cursor, key.name);
    // The same scheme for colours. The last two rows show why key and member are both named:
    // "color" and "colorLocked" go to cursorColor and cursorLocked.
    struct ColorKey {
      const char *name;
      PackedColor MarkerLook::*member;
    };
    static const ColorKey colors[] = {
        {"meColor", &MarkerLook::meColor},
        {"selectColor", &MarkerLook::selectColor},
        {"leaderColor", &MarkerLook::leaderColor},
        {"missionColor1", &MarkerLook::missionColor1},
        {"missionColor2", &MarkerLook::missionColor2},
        {"unitUnconsciousColor", &MarkerLook::unitUnconsciousColor},
        {"boardColor", &MarkerLook::boardColor},
        {"assaultColor", &MarkerLook::assaultColor},
        {"iconMoveColor", &MarkerLook::iconMoveColor},
        {"iconJoinColor", &MarkerLook::iconJoinColor},
        {"iconHealAtColor", &MarkerLook::iconHealAtColor},
        {"iconRepairAtColor", &MarkerLook::iconRepairAtColor},
        {"iconRearmAtColor", &MarkerLook::iconRearmAtColor},
        {"iconRefuelAtColor", &MarkerLook::iconRefuelAtColor},
        {"iconSupportColor", &MarkerLook::iconSupportColor},
        {"iconInFormationColor", &MarkerLook::iconInFormationColor},
        {"color", &MarkerLook::cursorColor},
        {"colorLocked", &MarkerLook::cursorLocked},
    };
    for (const ColorKey &key : colors) ControlReadColor(cursor, key.name, this->*key.member);
    missionFade = ControlReadFloat(cursor, "missionFade");
    blinkingPeriod = ControlReadFloat(cursor, "blinkingPeriod");
    // The fade times are in seconds, matching the ages that DrawWorldMarkers passes to
    // MarkerTimedFade.
    dimmMeStart = ControlReadFloat(cursor, "dimmMeStartTime");
    dimmMeEnd = ControlReadFloat(cursor, "dimmMeEndTime");
    dimmCmdStart = ControlReadFloat(cursor, "dimmCmdStartTime");
    dimmCmdEnd = ControlReadFloat(cursor, "dimmCmdEndTime");
    cursorWidth = ControlReadFloat(cursor, "width");
    cursorHeight = ControlReadFloat(cursor, "height");
  }
  if (ParamEntryPtr info = ControlClassEntry(ui, "UnitInfo")) {
    ControlReadColor(*info, "colorWounded", colorWounded);
    ControlReadColor(*info, "colorWoundedFade", colorWoundedFade);
  }
  if (ParamEntryPtr t = ControlClassEntry(ui, "TacticalDisplay")) {
    const ParamEntry &tactical = *t;
    tacticalLeft = ControlReadFloat(tactical, "left");
    tacticalTop = ControlReadFloat(tactical, "top");
    tacticalWidth = ControlReadFloat(tactical, "width");
    tacticalHeight = ControlReadFloat(tactical, "height");
    // The size of the copies in the strip; it sits in a subclass of the tactical display, apart
    // from the "Cursor" class read above.
    if (ParamEntryPtr cursor = ControlClassEntry(tactical, "Cursor")) {
      tacticalCursorWidth = ControlReadFloat(*cursor, "width");
      tacticalCursorHeight = ControlReadFloat(*cursor, "height");
    }
    ControlReadColor(tactical, "colorFriendly", colorFriendly);
    ControlReadColor(tactical, "colorEnemy", colorEnemy);
    ControlReadColor(tactical, "colorNeutral", colorNeutral);
    ControlReadColor(tactical, "colorCivilian", colorCivilian);
    ControlReadColor(tactical, "colorUnknown", colorUnknown);
  }
}

// Gives the projected point itself, not a marker's top-left corner. A point not in front of the
// camera yields (0, 0), which callers cannot tell from the top-left corner of the screen. The last
// parameter is ignored.
Point2DFloat InGameUI::GetMarkerScreenPosition(const Camera &camera, const Vector3P &position, float) {
  const Vector3P local = HUDCameraSpace(camera, position);
  if (!(local.Z() > 0)) return Point2DFloat{0, 0};
  return Point2DFloat{0.5f * (1 + camera.InvLeft() * local.X() / local.Z()),
                      0.5f * (1 - camera.InvTop() * local.Y() / local.Z())};
}

// The position is relative to the camera. The placement is worked out once and shared by fade,
// picture and text, and the edge it reports selects the layout of all that follows.
void InGameUI::DrawMarker(const MarkerInfo &info) {
  if (!info.camera || !GEngine) return;
  const MarkerLook &look = Settings().markers;
  const Vector3P local = HUDCameraSpace(*info.camera, info.position);
  // MarkerPlace makes this test too, but the tactical copy is drawn before it and needs finite
  // values as well.
  if (!MarkerFinite(local.X()) || !MarkerFinite(local.Y()) || !MarkerFinite(local.Z())) return;
  // Comes before the placement because it does not depend on it: a point behind the camera can
  // show in the strip although the marker itself is not drawn. The centre fade does not apply to
  // it.
  if (info.tactical) MarkerDrawTactical(look, info.texture, info.color, local);
  MarkerPlacement at;
  if (!MarkerPlace(look, *info.camera, local, info.sizeValue, info.width, info.height, info.offScreen, true, at))
    return;
  PackedColor color = info.color, textColor = info.textColor;
  if (info.fadeCentre) {
    const float f = MarkerCentreFade(look, at);
    color = FadedColor(color, f), textColor = FadedColor(textColor, f);
  }
  Texture *texture = info.texture;
  const float *uv = nullptr;
  // A pushed marker loses its own picture and shows the turned arrow, in the marker's colour.
  if (at.edge != MarkerOnScreen) {
    texture = PreloadedTextures::Get(MarkerEdgeArrowTexture);
    uv = MarkerArrowUV(at.edge);
  }
  MarkerDrawRect(texture, color, info.shadow, at, info.offsetX, info.offsetY, uv);

  // A zero alpha is how callers ask for no text; the width measurements are saved then.
  if ((textColor.Value() >> 24) == 0) return;
  TextDrawAttr attr;
  attr.font = look.font.GetRef();
  attr.size = look.size;
  attr.color = textColor;
  // Empty lines are counted, so at an edge they keep their row and the others do not move up.
  const int n = info.texts.Size();
  for (int i = 0; i < n; ++i) {
    const MarkerText &line = info.texts[i];
    if (line.text.IsEmpty()) continue;
    const float tw = GEngine->GetTextWidth(attr, line.text.Data());
    float x = at.sx + 0.5f * at.w - 0.5f * tw;
    // On screen the line's offset is in marker heights: -0.7 stands above the marker, 1.0 directly
    // below and 1.7 as a second line. For sy = 0.5 and h = 0.03, an offset of 1.7 gives 0.551.
    float y = at.sy + line.offset * at.h;
    // At an edge the text goes to the inner side of the arrow, and the lines are stacked by index
    // and font size instead of by their offsets.
    switch (at.edge) {
    case MarkerRight:
      x = at.sx - tw - 0.0003f;
      y = at.sy + float(i - 1) * look.size + 0.5f * at.h;
      break;
    case MarkerLeft:
      x = at.sx + at.w + 0.0003f;
      y = at.sy + float(i - 1) * look.size + 0.5f * at.h;
      break;
    case MarkerTop: y = at.sy + float(i) * look.size + at.h; break;
    // Counted from the end, so the last line ends where the arrow begins: of two lines, the first
    // starts two line heights above it.
    case MarkerBottom: y = at.sy - float(n - i) * look.size; break;
    default: break;
    }
    if (MarkerFinite(x) && MarkerFinite(y)) GEngine->DrawText(x, y, attr, line.text.Data());
  }
}

// The reduced form of DrawMarker: no tactical copy and no text, and at an edge it keeps its own
// picture and scale, since MarkerPlace is told not to use an arrow. The object parameter is
// ignored.
void InGameUI::DrawMarkerSimple(const Camera *camera, const Object *, const Vector3P &position, float sizeValue,
                                Texture *texture, float offsetX, float offsetY, float width, float height,
                                PackedColor color, bool shadow, bool offScreen, bool fadeCentre) {
  if (!camera || !GEngine) return;
  const MarkerLook &look = Settings().markers;
  MarkerPlacement at;
  if (!MarkerPlace(look, *camera, HUDCameraSpace(*camera, position), sizeValue, width, height, offScreen, false, at))
    return;
  if (fadeCentre) color = FadedColor(color, MarkerCentreFade(look, at));
  MarkerDrawRect(texture, color, shadow, at, offsetX, offsetY, nullptr);
}

// Passes a direction as the position. That works because the projection divides by depth, so the
// length of the vector does not matter. The fields not set here keep the defaults of MarkerInfo.
void InGameUI::DrawWeaponCursorMarker(const Camera *camera, const WeaponCursorMark &mark) {
  MarkerInfo info;
  info.camera = camera;
  info.position = mark.direction;
  info.texture = mark.texture;
  info.width = mark.width, info.height = mark.height;
  info.color = mark.color;
  info.shadow = mark.shadow;
  DrawMarker(info);
}

namespace {
// The full and the simple marker of DrawWorldMarkers at a world point.
struct MarkerPainter {
  // References only, so a painter must not outlive the look and the camera it was made with; both
  // uses here keep it local to one call.
  InGameUI &ui;
  const MarkerLook &look;
  const Camera &camera;
  bool showTactical;
  // Worked out once in the constructor, so that all markers of a painter have the same base size.
  float width = 0, height = 0;

  MarkerPainter(InGameUI &owner, const MarkerLook &settings, const Camera &frameCamera, bool tactical)
      : ui(owner), look(settings), camera(frameCamera), showTactical(tactical) {
    MarkerFullSize(look, width, height);
  }
  void Full(Texture *texture, PackedColor color, const Vector3P &at, PackedColor textColor, MarkerTexts texts,
            bool offScreen, bool fadeCentre) const {
    MarkerInfo info;
    info.camera = &camera;
    // The step from world to camera-relative position. Both paint methods make it, so their
    // callers pass world points.
    info.position = at - camera.Position();
    info.texture = texture;
    info.width = width, info.height = height;
    info.color = color;
    info.tactical = showTactical;
    info.offScreen = offScreen;
    info.textColor = textColor;
    info.texts = std::move(texts);
    info.fadeCentre = fadeCentre;
    ui.DrawMarker(info);
  }
  void Simple(Texture *texture, PackedColor color, const Vector3P &at, float sizeValue, bool shadow,
              bool offScreen) const {
    // Offsets and the centre fade are switched off for this form. A size value of -1 gives full
    // size, a unit's marker size the small scale when it is above -0.1.
    ui.DrawMarkerSimple(&camera, nullptr, at - camera.Position(), sizeValue, texture, 0, 0, width, height, color,
                        shadow, offScreen, false);
  }
};

bool MarkerVisible(PackedColor color) { return (color.Value() >> 24) != 0; }

float MarkerDistanceFade(float distance) {
  // Opacity falls by 0.2 per 100 metres and is held between 0 and 0.8: 0.8 up to 100, 0.6 at 200
  // and nothing from 500 on.
  const float a = 1 - 0.002f * distance;
  return a < 0 ? 0.0f : a > 0.8f ? 0.8f : a;
}
} // namespace

// Goes through the markers in a fixed order, so later ones are drawn over earlier ones. Each block
// works out an age, a fade and a colour, and most skip the rest when nothing would be visible.
void InGameUI::DrawWorldMarkers(const Camera *camera, bool compass, bool showTactical) {
  if (!camera || !GEngine || !GWorld) return;
  World &world = *GWorld;
  AIBrain *brain = world.GetControllingBrain(world.GetCameraOn());
  if (!brain) return;
  const MarkerLook &look = Settings().markers;
  const Config &config = Glob().config;
  const MarkerPainter paint(*this, look, *camera, showTactical);
  const int32_t now = Glob().time;
  // Stamps are in milliseconds and the fades work in seconds.
  const auto since = [now](int32_t stamp) { return float(now - stamp) * 0.001f; };
  AIGroup *group = brain->GetGroup();
  AISubgroup *subgroup = brain->GetSubgroup();
  EntityAI *vehicle = CastToEntityAI(brain->GetVehicle());
  AIBrain *commander = vehicle ? vehicle->CommanderUnit() : nullptr;
  // On foot, or in a vehicle without a commander, the unit counts as its own commander. The tests
  // below can then compare with commander without a null check.
  if (!commander) commander = brain;
  AIBrain *subgroupLeader = subgroup ? subgroup->Leader() : nullptr;
  const Vector3P player = GetBrainPosition(brain);
  const auto distanceTo = [&player](const Vector3P &at) { return (at - player).Size(); };
  MarkerDistanceTexts distanceText;
  // "perm" holds markers at their opacity instead of letting them run out, "shown" merely allows
  // them. The compass forces both.
  const bool perm = compass || config.IsEnabled(DTHUDPerm);
  const bool shown = compass || config.IsEnabled(DTHUD);
  const bool groupInfo = config.IsEnabled(DTHUDGroupInfo);
  const int cameraType = world.GetCameraTypeBlended();

  if (perm || shown) {
    // 1. The leader.
    const float leaderFade = MarkerTimedFade(since(GetLeaderMarkerTime()), look.dimmCmdStart, look.dimmCmdEnd);
    // The symbol is capped at 0.8 and, with perm, stays there. The text uses leaderFade itself, so
    // the distance still disappears with time.
    const float leaderAlpha = perm ? 0.8f : std::fmin(leaderFade, 0.8f);
    AIBrain *leader = group ? group->Leader() : nullptr;
    // Nothing to point at when the leader is the player or commands the player's own vehicle.
    if (leader && leader != commander) {
      const PackedColor color = MarkerRGBWithAlpha(look.selectColor, look.leaderColor, leaderAlpha);
      const PackedColor textColor = MarkerRGBWithAlpha(look.selectColor, look.leaderColor, leaderFade);
      if (MarkerVisible(color) || MarkerVisible(textColor)) {
        const Vector3P at = leader->GetMarkerPosition();
        paint.Simple(look.leader.GetRef(), color, at, leader->GetMarkerSize(), true, true);
        // With group information on, block 6 draws the selection mark for the leader too, so it is
        // left out here.
        if (!groupInfo) {
          MarkerTexts texts;
          if (MarkerVisible(textColor)) texts.Add(distanceText(distanceTo(at)), 1.0f);
          paint.Full(look.select.GetRef(), FadedColor(look.selectColor, leaderAlpha), at, textColor, std::move(texts), true,
                     false);
        }
      }
    }
    // 2. The formation position.
    AIUnit *commanderUnit = commander->GetUnit();
    // Formation matters only under another subgroup leader, and it is the vehicle's commander who
    // has to keep it, so his position is taken. As cargo he has no influence on it.
    if (subgroupLeader && subgroupLeader != commander && commanderUnit && !commander->IsInCargo()) {
      const PackedColor color = FadedColor(look.iconInFormationColor, leaderAlpha);
      if (MarkerVisible(color)) {
        const Vector3P at = commanderUnit->GetFormationPosition();
        paint.Full(look.mission.GetRef(), color, at, color, MarkerTexts(), false, true);
        // The icon goes over the marker at full scale. Neither is drawn off screen, so no arrow
        // points to the formation position.
        paint.Simple(look.iconInFormation.GetRef(), color, at, -1, false, false);
      }
    }
    // 3. The healer on his way.
    AIUnit *unit = brain->GetUnit();
    AIUnit *healer = unit ? unit->GetHealer() : nullptr;
    AISubgroup *healerSubgroup = healer ? healer->GetSubgroup() : nullptr;
    if (!healerSubgroup) {
      // While there is no healer the stamp is moved along with the clock, so the age starts from 0
      // when one is assigned.
      _healerMarkerTime = now;
    } else if (const Command *heal = healerSubgroup->GetCommand();
               heal && (heal->_message == Command::HealSoldier || heal->_message == Command::FirstAid)) {
      // The smaller of two ages counts, so either event brings the marker back. The age of the
      // leader marker runs at half speed here: 8000 ms count as 4 seconds.
      const float t = std::fmin(since(_healerMarkerTime), float(now - GetLeaderMarkerTime()) * 0.0005f);
      const float period = 2 * look.dimmCmdEnd;
      // A straight fall from the start, without a plateau: for a period of 10 and an age of 4 it
      // is 0.6.
      const float fade = t < period ? (period - t) / period : 0.0f;
      const float x = perm ? 0.8f : std::fmin(fade, 0.8f);
      const PackedColor color = MarkerRGBWithAlpha(MarkerHealerColor, look.leaderColor, x);
      if (MarkerVisible(color)) {
        const Vector3P at = healer->GetMarkerPosition();
        paint.Simple(look.unitUnconscious.GetRef(), color, at, healer->GetMarkerSize(), true, true);
        if (!groupInfo) {
          const PackedColor textColor = MarkerRGBWithAlpha(look.selectColor, look.leaderColor, fade);
          MarkerTexts texts;
          if (MarkerVisible(textColor)) texts.Add(distanceText(distanceTo(at)), 1.0f);
          paint.Full(look.select.GetRef(), FadedColor(look.selectColor, x), at, textColor, std::move(texts), true, false);
        }
      }
    }
    // 4. The assigned target.
    Target *target = commander == brain ? brain->GetTargetAssigned() : nullptr;
    // Null also when someone else commands the vehicle, since the target is asked for only when
    // the player is the commander.
    if (target) {
      const float fade =
          perm ? 1.0f : MarkerTimedFade(since(GetTargetMarkerTime()), look.dimmCmdStart, look.dimmCmdEnd);
      const PackedColor color = FadedColor(look.assaultColor, fade);
      if (MarkerVisible(color)) {
        const Vector3P at = target->GetPosition();
        MarkerTexts texts;
        // The offsets 1.0 and 1.7 put the distance in a second line below the name.
        texts.Add(LocalizeStringByName("STR_MENU_TARGET"), 1.0f);
        texts.Add(distanceText(distanceTo(at)), 1.7f);
        paint.Full(look.assault.GetRef(), color, at, color, std::move(texts), true, false);
      }
    }
    // 5. The current command; a new one shows from now.
    if (const Command *command = subgroup ? subgroup->GetCommand() : nullptr) {
      // The id is compared, not the command's address, so the clock restarts for a new command
      // even if it occupies the same memory.
      if (command->_id != _lastCommandId) _lastCommandId = command->_id, _commandMarkerTime = now;
      const float fade = MarkerTimedFade(since(_commandMarkerTime), look.dimmCmdStart, look.dimmCmdEnd);
      bool draw;
      // Under another leader the player sees only commands to attack or fire. The leader's side
      // sees each command until its task machine has reached the done state.
      if (subgroupLeader != commander) {
        draw = command->_message == Command::Attack || command->_message == Command::Fire ||
               command->_message == Command::AttackAndFire;
      } else {
        // The machine on top of the stack belongs to the current command. Without a machine the
        // marker is drawn.
        const FSM *machine = subgroup->GetTaskFSM(subgroup->StackSize() - 1);
        draw = !machine || machine->GetState() != MarkerCommandDone;
      }
      // With perm the marker holds its opacity, while the text still fades and leaves the symbol
      // alone.
      if (draw) DrawCommandMarker(*command, brain, camera, fade, perm ? 1.0f : fade, fade, showTactical);
    }
    // 6. The units of the group, with the wounded for an attendant.
    const EntityAIType *playerType = vehicle ? vehicle->GetAIType() : nullptr;
    const bool attendant = playerType && playerType->GetFlag(EntityAIType::FlagAttendant);
    // The setting stands in the loop condition, so with it off nothing in this block runs. Members
    // may be null, as slots of the group can be empty.
    for (int i = 0; groupInfo && group && i < group->NUnits(); ++i) {
      AIBrain *member = group->GetUnit(i);
      if (!member || member == brain) continue;
      const Vector3P at = member->GetMarkerPosition();
      // A faint mark without text; it is drawn as an arrow when the unit is off screen.
      paint.Full(look.select.GetRef(), FadedColor(look.selectColor, 0.4f), at, PackedColor(0), MarkerTexts(), true,
                 false);
      if (attendant && group->GetHealthState(member) == 2) {
        PackedColor color = look.colorWounded;
        // The blink tells unconscious units from the other wounded, who keep the steady colour.
        if (member->GetLifeState() == LifeUnconscious)
          color = BlendBlinkColor(UnpackColor(look.colorWounded), UnpackColor(look.colorWoundedFade),
                                  look.blinkingPeriod * float(now) * 0.001f);
        paint.Simple(look.unitUnconscious.GetRef(), FadedColor(color, MarkerDistanceFade(distanceTo(at))), at,
                     member->GetMarkerSize(), false, false);
      }
    }
    // 7. The units the next command addresses, those in one vehicle
    // together.
    AutoArray<AIBrain *> addressed;
    ListCommandedUnits(addressed);
    // One entry per vehicle, so units riding together give one marker with a joint list of numbers
    // instead of several on the same spot.
    struct Riders {
      Object *vehicle;
      RString numbers;
      float markerAlpha, textAlpha;
    };
    AutoArray<Riders> riders;
    // Only camera types 2 and 3 show the player's own number; with other types the unit is skipped
    // when addressed.
    const bool ownShown = cameraType == 2 || cameraType == 3;
    for (AIBrain *member : addressed) {
      if (member == brain && !ownShown) continue;
      const float fade = MarkerTimedFade(since(GetSelectionTime(member)), look.dimmMeStart, look.dimmMeEnd);
      // Each unit fades by its own selection time. With perm the number stays readable after the
      // square has gone.
      const float markerAlpha = fade, textAlpha = perm ? 1.0f : fade;
      char number[16];
      std::snprintf(number, sizeof number, "%d", member->GetUnitNumber());
      // Units on foot are drawn at once; riders are only collected and drawn after the loop, when
      // the list for their vehicle is complete.
      if (!member->IsInVehicle()) {
        const Vector3P at = member->GetMarkerPosition();
        MarkerTexts texts;
        texts.Add(RString(number), -0.7f);
        // From 50 metres on the distance joins the number, which stands above the mark with offset
        // -0.7.
        if (distanceTo(at) >= MarkerDistanceShown) texts.Add(distanceText(distanceTo(at)), 1.0f);
        paint.Full(look.select.GetRef(), FadedColor(look.selectColor, markerAlpha), at,
                   FadedColor(look.selectColor, textAlpha), std::move(texts), false, false);
        continue;
      }
      Object *ride = member->GetInVehicle();
      Riders *entry = nullptr;
      for (Riders &r : riders)
        if (r.vehicle == ride) entry = &r;
      if (!entry) {
        riders.Add(Riders{ride, RString(number), markerAlpha, textAlpha});
        continue;
      }
      // Numbers follow the order of the addressed units: 2 and then 5 in one vehicle become "2,5".
      entry->numbers = entry->numbers + "," + number;
      // The larger value wins, so the unit selected last keeps the shared marker visible for all
      // of them.
      entry->markerAlpha = std::fmax(entry->markerAlpha, markerAlpha);
      entry->textAlpha = std::fmax(entry->textAlpha, textAlpha);
    }
    for (const Riders &r : riders) {
      Vector3P at = r.vehicle->GetPosition();
      // With a shape, the aiming position replaces the plain one; without it the object's position
      // has to do.
      if (r.vehicle->GetShape()) r.vehicle->AimingPositionDefault(at);
      MarkerTexts texts;
      texts.Add(r.numbers, -0.7f);
      if (distanceTo(at) >= MarkerDistanceShown) texts.Add(distanceText(distanceTo(at)), 1.0f);
      paint.Full(look.select.GetRef(), FadedColor(look.selectColor, r.markerAlpha), at,
                 FadedColor(look.selectColor, r.textAlpha), std::move(texts), false, false);
    }
    // 8. Unconscious units.
    const float oneSecond = perm ? 1.0f : MarkerTimedFade(1.0f, look.dimmCmdStart, look.dimmCmdEnd);
    for (int i = 0; group && i < group->NUnits(); ++i) {
      AIBrain *member = group->GetUnit(i);
      if (!member || member == brain || member->GetLifeState() != LifeUnconscious) continue;
      const Vector3P at = member->GetMarkerPosition();
      // The second factor is the fade curve at a fixed age of one second, so these marks depend on
      // distance and not on how long the unit has been down.
      const float alpha = MarkerDistanceFade(distanceTo(at)) * oneSecond;
      const PackedColor blink = BlendBlinkColor(UnpackColor(look.colorWounded), UnpackColor(look.colorWoundedFade),
                                                look.blinkingPeriod * float(now) * 0.001f);
      // The blink supplies red, green and blue, and the configured colour its alpha, before
      // distance thins it out.
      const PackedColor color = FadedColor(MarkerRGBWithAlpha(blink, look.unitUnconsciousColor, 1.0f), alpha);
      paint.Simple(look.unitUnconscious.GetRef(), color, at, member->GetMarkerSize(), false, false);
      // With group information on, block 6 has already drawn this square.
      if (!groupInfo)
        paint.Full(look.select.GetRef(), FadedColor(look.selectColor, alpha), at, PackedColor(0), MarkerTexts(),
                   false, false);
    }
    // 9. The own unit in the group camera.
    if (cameraType == 3) {
      const float fade = perm ? 1.0f : MarkerTimedFade(since(GetMeMarkerTime()), look.dimmMeStart, look.dimmMeEnd);
      paint.Full(look.me.GetRef(), FadedColor(look.meColor, fade), brain->GetMarkerPosition(), PackedColor(0),
                 MarkerTexts(), false, false);
    }
    // 10. Where to join the group's leader again.
    if (subgroupLeader && subgroupLeader != commander && group && subgroupLeader != group->Leader()) {
      // The age also drives the blink, so the colour cycle begins anew each time the marker is
      // triggered.
      const float t = since(GetJoinMarkerTime());
      const float fade = perm ? 1.0f : MarkerTimedFade(t, look.dimmCmdStart, look.dimmCmdEnd);
      const PackedColor blink = BlendBlinkColor(UnpackColor(look.missionColor1), UnpackColor(look.missionColor2),
                                                t * look.blinkingPeriod);
      const PackedColor color = FadedColor(blink, fade);
      if (MarkerVisible(color)) {
        const Vector3P at = subgroupLeader->GetMarkerPosition();
        MarkerTexts texts;
        texts.Add(LocalizeStringByName("STR_JOIN"), 1.0f);
        texts.Add(distanceText(distanceTo(at)), 1.7f);
        paint.Full(look.mission.GetRef(), color, at, color, std::move(texts), true, true);
      }
    }
  }
  // 12. The current waypoint.
  const bool permW = compass || config.IsEnabled(DTHUDWpPerm);
  const bool shownW = compass || config.IsEnabled(DTHUDWp);
  // This and the following tests leave the function, which is possible only because the waypoint
  // is the last marker; a block added after it would be skipped.
  if (!(permW || shownW) || !group || group->Waypoints().Size() == 0) return;
  const float fade = MarkerTimedFade(since(GetWaypointMarkerTime()), look.dimmCmdStart, look.dimmCmdEnd);
  // Without the permanent setting a marker that has run out is not prepared at all.
  if (!permW && !(fade > 0)) return;
  // The waypoint belongs to the group's leader and the main subgroup. A unit in a detached
  // subgroup follows other orders and does not see it.
  if (group->Leader() != brain && !(subgroup && subgroup == group->GetMainSubgroup())) return;
  // As with commands, the permanent setting holds the symbol but lets the text fade.
  DrawWaypointMarker(camera, fade, permW ? 1.0f : fade, fade, showTactical);
}

// Chooses place, marker, icon and colour by the command type, then draws marker and text with the
// icon over them. The unnamed fade parameter is ignored; the two alphas carry what is needed.
void InGameUI::DrawCommandMarker(const Command &command, AIBrain *brain, const Camera *camera, float,
                                 float markerAlpha, float textAlpha, bool showTactical) {
  if (!camera || !brain) return;
  const MarkerLook &look = Settings().markers;
  // The destination serves the types that do not set a place of their own; attack, join, get in
  // and get out replace it.
  Vector3P at = command._destination;
  Texture *marker = look.mission.GetRef();
  Texture *icon = nullptr;
  PackedColor color;
  switch (command._message) {
  case Command::Attack:
  case Command::Fire:
  case Command::AttackAndFire: {
    AIGroup *group = brain->GetGroup();
    // The place comes from the group's own record of the target. A target the group has no record
    // of gets no marker, so its real position is not given away.
    const TargetNormal *record = group && command._target ? group->GetTargetList().Find(command._target) : nullptr;
    if (!record) return;
    at = record->GetPosition();
    marker = look.assault.GetRef(), color = look.assaultColor;
    break;
  }
  case Command::Move: icon = look.iconMove.GetRef(), color = look.iconMoveColor; break;
  case Command::Heal:
  case Command::HealSoldier:
  case Command::FirstAid: icon = look.iconHealAt.GetRef(), color = look.iconHealAtColor; break;
  case Command::Repair: icon = look.iconRepairAt.GetRef(), color = look.iconRepairAtColor; break;
  case Command::Refuel: icon = look.iconRefuelAt.GetRef(), color = look.iconRefuelAtColor; break;
  case Command::Rearm: icon = look.iconRearmAt.GetRef(), color = look.iconRearmAtColor; break;
  case Command::Support: icon = look.iconSupport.GetRef(), color = look.iconSupportColor; break;
  case Command::Join: {
    // An empty link means the main subgroup. The marker goes to the leader of the subgroup to be
    // joined, and is dropped when there is none.
    AISubgroup *joined = command._joinToSubgroup.GetLink();
    if (!joined && brain->GetGroup()) joined = brain->GetGroup()->GetMainSubgroup();
    AIUnit *leader = joined ? joined->Leader() : nullptr;
    if (!leader) return;
    at = leader->GetMarkerPosition();
    icon = look.iconJoin.GetRef(), color = look.iconJoinColor;
    break;
  }
  case Command::GetIn:
    // The place is that of the vehicle to board, so without a target there is nothing to mark.
    if (!command._target) return;
    at = command._target->GetPosition();
    marker = look.board.GetRef(), icon = look.iconBoardIn.GetRef(), color = look.boardColor;
    break;
  case Command::GetOut:
    // Getting out happens where the unit is, so the marker lies on the unit itself.
    at = brain->GetMarkerPosition();
    marker = look.board.GetRef(), icon = look.iconBoardOut.GetRef(), color = look.boardColor;
    break;
  // Keeps the mission marker at the destination and sets no icon, so only the first of the two
  // drawings follows.
  case Command::Dismiss: color = look.missionColor1; break;
  // The remaining types have no place in the world to show.
  default: return;
  }
  const PackedColor markerColor = FadedColor(color, markerAlpha), textColor = FadedColor(color, textAlpha);
  if (!MarkerVisible(markerColor) && !MarkerVisible(textColor)) return;
  const MarkerPainter paint(*this, look, *camera, showTactical);
  MarkerTexts texts;
  // The lookup and formatting are skipped when the text would be invisible anyway.
  if (textAlpha != 0) {
    texts.Add(MarkerLocalized(CommandNameKey(command._message)), 1.0f);
    const float distance = (at - GetBrainPosition(brain)).Size();
    // A distance that rounds to 0, such as 0.4, is left out; otherwise a get-out marker on the
    // unit would read zero.
    if (RoundToInt(distance) > 0) texts.Add(MarkerDistanceText(distance), 1.7f);
  }
  paint.Full(marker, markerColor, at, textColor, std::move(texts), true, true);
  // Not drawn off screen, so at an edge the arrow stands alone. The size value of -1 gives the
  // icon the full scale.
  if (icon) paint.Simple(icon, markerColor, at, -1, false, false);
}

// Looks up the controlling brain and its group again rather than taking them from the caller. The
// first float parameter is ignored.
void InGameUI::DrawWaypointMarker(const Camera *camera, float, float markerAlpha, float textAlpha,
                                  bool showTactical) {
  if (!camera || !GWorld) return;
  AIBrain *brain = GWorld->GetControllingBrain(GWorld->GetCameraOn());
  AIGroup *group = brain ? brain->GetGroup() : nullptr;
  if (!group) return;
  const int index = group->GetCurrentWaypoint();
  // The current index may lie outside the list, for instance when the list is empty; nothing is
  // drawn then.
  if (index < 0 || index >= group->Waypoints().Size()) return;
  const MarkerLook &look = Settings().markers;
  const WaypointInfo &waypoint = group->Waypoints()[index];
  const Vector3P at = group->GetWaypointPosition(index);
  const PackedColor markerColor = FadedColor(look.iconMoveColor, markerAlpha);
  // The text is a quarter fainter than the marker at equal alphas.
  const PackedColor textColor = FadedColor(look.iconMoveColor, 0.75f * textAlpha);
  if (!MarkerVisible(markerColor) && !MarkerVisible(textColor)) return;
  RString name;
  // Waiting for synchronisation comes first, then the waypoint's own description, and the name of
  // its type last.
  if (MarkerIsWaitingForSync(*group)) name = LocalizeStringByName("STR_SYNC_WAITING");
  else if (!waypoint.description.IsEmpty()) name = waypoint.description;
  else name = MarkerLocalized(WaypointTypeNameKey(waypoint.type));
  const RString distance = MarkerDistanceText((at - GetBrainPosition(brain)).Size());
  MarkerTexts texts;
  // In the upper three quarters of the screen the distance stands alone; below that the name is
  // added above it. A waypoint behind the camera yields y = 0 and so shows just the distance.
  if (GetMarkerScreenPosition(*camera, at - camera->Position(), -1).y <= 0.75f) {
    texts.Add(distance, 1.0f);
  } else {
    texts.Add(name, 1.0f);
    texts.Add(distance, 1.7f);
  }
  const MarkerPainter paint(*this, look, *camera, showTactical);
  paint.Full(look.mission.GetRef(), markerColor, at, textColor, std::move(texts), true, true);
  // Lies over the marker at full scale and is left out off screen, where the arrow of the first
  // call remains.
  paint.Simple(look.iconMove.GetRef(), markerColor, at, -1, false, false);
}
