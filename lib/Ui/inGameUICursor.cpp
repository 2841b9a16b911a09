// The head-up display's command cursor: its textures by cursor mode, the
// lock markers around a locked target, the cursor's mark with its spread
// sections and its tactical copy, and the texts of the target under it.
#include <cmath>
#include <cstdio>

#include "El/Stringtable/stringtable.hpp"
#include "Es/Strings/numberFormat.hpp"
#include "lib/AI/aiBrain.hpp"
#include "lib/AI/aiTypes.hpp"
#include "lib/AI/aiUnit.hpp"
#include "lib/Engine/txtBank.hpp"
#include "lib/Entities/entityAIType.hpp"
#include "lib/Entities/weaponType.hpp"
#include "lib/Entities/weaponsState.hpp"
#include "lib/Scene/camera.hpp"
#include "lib/Ui/gameConfig.hpp"
#include "lib/Ui/inGameUI.hpp"
#include "lib/World/glob.hpp"
#include "lib/World/world.hpp"

namespace {
constexpr float CursorPi = 3.14159265358979f;
// The preloaded core textures of the cursors and lock markers.
constexpr int CursorTactical = 6, CursorAttack = 7, CursorMove = 8, CursorSelectOver = 9, CursorGetIn = 10,
              CursorWatch = 11, CursorBoardOut = 12, CursorUnconscious = 13, CursorComplex = 14, CursorAim = 15,
              CursorSelectTarget = 17, CursorLockTarget = 18, CursorGunnerLock = 19;
// A lock above this shows the lock marker.
constexpr float CursorLockShown = 0.25f;
// Farther than this from the view axis (in projected units) a point is not
// turned into pixels: the rounding to an int would overflow.
constexpr float CursorOnScreenLimit = 10.0f;

Texture *CursorCore(int index) { return PreloadedTextures::Get(index); }

// The projection of a camera-space direction (-1..1 across the screen);
// false behind the camera, too far off the axis, or not finite.
bool CursorProject(const Camera &camera, const Vector3P &local, float &sx, float &sy) {
  // The test is written negated so that a NaN depth is refused along with points behind the
  // camera, and the two divisions below never see a Z near zero.
  if (!(local.Z() >= 1e-6f)) return false;
  // Both results are 0 on the view axis and reach 1 or -1 at the screen's edges. The y term
  // changes sign because camera Y grows upward while pixel rows grow downward.
  sx = local.X() / local.Z() * camera.InvLeft();
  sy = -local.Y() / local.Z() * camera.InvTop();
  // The limit lies well outside the visible -1..1, so a mark partly off the screen still passes
  // and is cut by the clip rectangle. A NaN makes the comparison false as well.
  return std::fabs(sx) < CursorOnScreenLimit && std::fabs(sy) < CursorOnScreenLimit;
}

// The part (u0, v0)-(u1, v1) of the texture over the rectangle.
void CursorPicture(Texture *texture, PackedColor color, const Rect2D &rect, float u0, float v0, float u1, float v1) {
  // The corners go top left, top right, bottom left, bottom right, which is row by row and not
  // around the outline.
  const float uv[8] = {u0, v0, u1, v0, u0, v1, u1, v1};
  HUDDrawPicture(texture, color, rect, Rect2D(0, 0, float(GEngine->Width()), float(GEngine->Height())), uv);
}

// Clears red, green and blue and keeps the alpha byte, so a shadow is as transparent as the
// picture it belongs to: 0x80FF2010 becomes 0x80000000.
PackedColor CursorBlack(PackedColor color) { return PackedColor(color.Value() & 0xFF000000u); }

// A plain mix in unpacked colour, alpha included: u = 0 gives the first colour, u = 1 the locked
// one, and 0.25 keeps three quarters of the first. u is not clamped here, so the caller answers
// for its range.
PackedColor CursorBlend(PackedColor color, PackedColor locked, float u) {
  const Color a = UnpackColor(color), b = UnpackColor(locked);
  return PackedColor(a * (1 - u) + b * u);
}

// The rank's localized name.
RString CursorRankName(int rank) {
  // The table ends at an entry whose name is null or empty, and the first entry with the rank's
  // value wins. A rank that isn't listed falls through to an empty string.
  for (const EnumNameEntry *entry = RankNames; entry->name && *entry->name; ++entry)
    if (entry->value == rank) return LocalizeStringByName(entry->name);
  return RString();
}
} // namespace

void DrawCursorTexture(Texture *texture, PackedColor color, bool shadow, float x, float y, float w, float h,
                       const AutoArray<WeaponCursorSection> *sections, float spread) {
  // CursorPicture reads the screen size through GEngine without a check of its own, so the check
  // has to stand here.
  if (!GEngine) return;
  // With no spread every section offset would be zero, so the whole texture is drawn as one
  // picture instead of being put together from its parts.
  if (!sections || sections->Size() == 0 || spread == 0) {
    if (shadow) CursorPicture(texture, CursorBlack(color), Rect2D(x + 1, y + 1, w, h), 0, 0, 1, 1);
    CursorPicture(texture, color, Rect2D(x, y, w, h), 0, 0, 1, 1);
    return;
  }
  for (const WeaponCursorSection &part : *sections) {
    // Each section starts at its own place inside the cursor and moves by its offset times the
    // spread, in pixels. With w = 64, uMin = 0.5, uMax = 1, xOffset = 10 and spread = 0.5 it
    // starts at x + 32 + 5 and stays 32 wide: sections move apart but don't grow.
    const Rect2D rect(x + w * part.uMin + spread * part.xOffset, y + h * part.vMin + spread * part.yOffset,
                      w * (part.uMax - part.uMin), h * (part.vMax - part.vMin));
    // A section with a NaN or infinite rectangle is left out by itself; the remaining ones are
    // still drawn.
    if (!std::isfinite(rect.x) || !std::isfinite(rect.y) || !std::isfinite(rect.w) || !std::isfinite(rect.h))
      continue;
    if (shadow)
      CursorPicture(texture, CursorBlack(color), Rect2D(rect.x + 1, rect.y + 1, rect.w, rect.h), part.uMin, part.vMin,
                    part.uMax, part.vMax);
    CursorPicture(texture, color, rect, part.uMin, part.vMin, part.uMax, part.vMax);
  }
}

// Draws one mark in layers, back to front: the second texture's shadow, the cursor, the lock box,
// the tactical copy, the second texture, then the texts. DrawCursorFrame uses it for the lock
// markers as well as for the cursor. The result is 1 on every path, so it tells the caller nothing
// about whether something was drawn.
int InGameUI::DrawCursorMark(const Camera *camera, AIBrain *brain, const CursorMark &mark, bool showTactical) {
  if (!camera || !GEngine) return 1;
  Engine &engine = *GEngine;
  const MarkerLook &look = Settings().markers;
  const float W = float(engine.Width()), H = float(engine.Height());
  // 1. The direction in the camera's axes and the cursor's size.
  const Vector3P local = HUDCameraSpace(*camera, mark.direction);
  const float x = local.X(), y = local.Y(), z = local.Z();
  // CursorProject would refuse these values, but the tactical copy is computed from the angles
  // without it, so they have to be stopped before both.
  if (!std::isfinite(x) || !std::isfinite(y) || !std::isfinite(z)) return 1;
  // The size is a fraction of the screen, based on 64 pixels of an 800 pixel width. Size 1 with
  // FovLeft 1 gives 0.08, which is 128 pixels on a screen 1600 wide. A narrower field of view
  // makes the mark larger.
  const float w = mark.size * 64 / (800 * engine.FovLeft()), h = mark.size * 64 / (800 * engine.FovTop());
  // A zero field of view makes the size infinite or NaN. Both are refused here, as is a size of
  // ten screens or more, before the products reach RoundToInt.
  if (!std::isfinite(w) || !std::isfinite(h) || !(std::fabs(w) < CursorOnScreenLimit) ||
      !(std::fabs(h) < CursorOnScreenLimit))
    return 1;
  // 2. Its pixel rectangle while it lies in front and near the screen.
  float sx = 0, sy = 0;
  const bool onScreen = CursorProject(*camera, local, sx, sy);
  Rect2D rect;
  // Maps -1..1 to 0..1 and steps back half the size to centre the mark. With sx = 0, w = 0.08 and
  // W = 1600 the left edge is (0.5 - 0.04) * 1600 = 736 and the right one 864, around 800. Off
  // screen the rectangle is never filled, so each use of it below has to test onScreen.
  if (onScreen)
    rect = Rect2D(float(RoundToInt(((sx + 1) * 0.5f - w * 0.5f) * W)), float(RoundToInt(((sy + 1) * 0.5f - h * 0.5f) * H)),
                  float(RoundToInt(w * W)), float(RoundToInt(h * H)));
  // 3. The tactical mark, strictly inside (-pi, pi) and within ±45 degrees.
  const float angle = std::atan2(x, z), elevation = std::atan2(y, std::sqrt(x * x + z * z));
  // This doesn't depend on onScreen: the angle runs around the full circle, so a direction behind
  // the camera still gets its tactical mark. The lower elevation bound is included and the upper
  // one is not.
  const bool tactical = showTactical && angle > -CursorPi && angle < CursorPi && elevation >= -CursorPi / 4 &&
                        elevation < CursorPi / 4;
  Rect2D tacticalRect;
  if (tactical) {
    // The full turn is spread over the display's width with straight ahead in the middle. An angle
    // of pi / 2 adds a quarter of the width, which puts the mark's centre at three quarters of the
    // display.
    const float tx = look.tacticalLeft + look.tacticalWidth * 0.5f + look.tacticalWidth * angle / (2 * CursorPi) -
                     look.cursorWidth * 0.5f;
    // At pi / 4 the factor 2 / pi gives 0.5, so 45 degrees up lands on the top edge of the display
    // and 45 degrees down on the bottom edge.
    const float ty = look.tacticalTop + look.tacticalHeight * 0.5f -
                     look.tacticalHeight * elevation * (2 / CursorPi) - look.cursorHeight * 0.5f;
    tacticalRect = Rect2D(tx * W, ty * H, look.cursorWidth * W, look.cursorHeight * H);
  }
  // When both textures are the same, the second pass and its shadow are dropped; otherwise the
  // same picture would be blended over itself and look denser than its colour asks for.
  const bool secondOwn = mark.second && mark.second != mark.texture;
  const unsigned alpha = mark.color.Value() >> 24;
  // 4. The second texture's shadow.
  if (secondOwn && onScreen && mark.shadow)
    CursorPicture(mark.second, FadedColor(CursorBlack(mark.color), mark.secondAlpha), Rect2D(rect.x + 1, rect.y + 1, rect.w, rect.h),
                  0, 0, 1, 1);
  // 5. The cursor, the box around the locked target in a command mode, and
  // the tactical mark.
  if (alpha != 0) {
    if (onScreen)
      DrawCursorTexture(mark.texture, mark.color, mark.shadow, rect.x, rect.y, rect.w, rect.h, mark.sections,
                        mark.spread);
    // The box has the cursor's size but sits at the locked target's own projected position, so it
    // can appear while the cursor itself is off screen. It is inside the alpha test and vanishes
    // with a fully faded cursor.
    Target *locked = GetLockedTarget();
    float lx = 0, ly = 0;
    if (mark.commandMode && locked && brain &&
        CursorProject(*camera, HUDCameraSpace(*camera, locked->GetAimPosition(brain, nullptr, false, nullptr) - camera->Position()), lx,
                      ly)) {
      const float bx = float(RoundToInt(((lx + 1) * 0.5f - w * 0.5f) * W));
      const float by = float(RoundToInt(((ly + 1) * 0.5f - h * 0.5f) * H));
      const float bw = float(RoundToInt(w * W)), bh = float(RoundToInt(h * H));
      const Rect2D clip(0, 0, W, H);
      // The first pass draws the outline in black one pixel right and down as a shadow, the second
      // draws it in colour on top. Swapping them would put the shadow over the box.
      for (int pass = 0; pass < 2; ++pass) {
        const float o = pass == 0 ? 1.0f : 0.0f;
        const PackedColor c = pass == 0 ? CursorBlack(mark.color) : mark.color;
        const Line2D edges[4] = {{bx + o, by + o, bx + bw + o, by + o},
                                 {bx + bw + o, by + o, bx + bw + o, by + bh + o},
                                 {bx + bw + o, by + bh + o, bx + o, by + bh + o},
                                 {bx + o, by + bh + o, bx + o, by + o}};
        for (const Line2D &edge : edges) engine.DrawLinePixels(edge, c, c, clip);
      }
    }
    // The tactical copy takes the colour from the settings and not from the mark, so the fade by
    // spread and the vehicle's colour don't show in it. It is also drawn whole, without sections
    // or shadow.
    if (tactical) CursorPicture(mark.texture, look.cursorColor, tacticalRect, 0, 0, 1, 1);
  }
  // 6. The second texture over the cursor.
  if (secondOwn && mark.secondScale > 0) {
    // This step is outside the alpha test above, and its strength is secondScale. The lock marker
    // passes its lock state here, so the overlay gains strength as the lock builds up.
    const PackedColor color = FadedColor(mark.color, mark.secondScale);
    if (onScreen) CursorPicture(mark.second, color, rect, 0, 0, 1, 1);
    if (tactical) CursorPicture(mark.second, color, tacticalRect, 0, 0, 1, 1);
  }
  // 7. The texts of the target, from the cursor's top right corner down.
  if (!mark.targetTexts || !onScreen || !mark.target || !brain) return 1;
  // A target that isn't an EntityAI has no type and no commander. Its name and unit lines are then
  // left out, but the distance is still written.
  EntityAI *target = CastToEntityAI(mark.target);
  const EntityAIType *type = target ? target->GetAIType() : nullptr;
  TextDrawAttr attr;
  attr.font = look.font.GetRef();
  attr.size = look.size;
  const float cursorAlpha = float(alpha) / 255.0f;
  const float tx = (rect.x + rect.w) / W;
  float ty = rect.y / H;
  // Moves down one text height only after a line was really drawn, so an empty text leaves no gap
  // between its neighbours.
  const auto line = [&](const RString &text, PackedColor color) {
    if (text.IsEmpty()) return;
    attr.color = color;
    engine.DrawText(tx, ty, attr, text.Data());
    ty += attr.size;
  };
  const PackedColor textColor = FadedColor(Settings().colorText, cursorAlpha);
  RString name = type ? type->GetDisplayName() : RString();
  // House positions count from 0 inside and from 1 on the screen, so position 0 is shown as 1. A
  // negative value means there is none.
  if (mark.housePosition >= 0) {
    const RString format = LocalizeStringByName("STR_HOUSE_POSITION");
    name = FormatSingleNumber(format.Data() ? format.Data() : "", double(mark.housePosition + 1)) + " " + name;
  }
  line(name, textColor);
  AIBrain *unit = target ? target->CommanderUnit() : nullptr;
  // The number and rank are shown only for a target commanded by a member of the brain's own
  // group. Unit 3 gives "3: " followed by its rank name, and a commander without an AIUnit is
  // shown with rank 0.
  if (unit && brain->GetGroup() && unit->GetGroup() == brain->GetGroup()) {
    char prefix[32];
    const AIUnit *asUnit = unit->GetUnit();
    std::snprintf(prefix, sizeof prefix, "%d: ", unit->GetUnitNumber());
    line(RString(prefix) + CursorRankName(asUnit ? int(asUnit->GetRank()) : 0), textColor);
  }
  const RString distanceFormat = LocalizeStringByName("STR_UI_POSITION_DISTANCE");
  line(FormatSingleNumber(distanceFormat.Data() ? distanceFormat.Data() : "",
                          double((mark.target->GetPosition() - GetBrainPosition(brain)).Size())),
       textColor);
  if (!cursorText.IsEmpty()) {
    // The side as the player's side knows it.
    const AICenter *center = GWorld ? GWorld->GetCenter(brain->GetSide()) : nullptr;
    const AITargetInfo *known = center ? center->FindTargetInfo(mark.target) : nullptr;
    // The order of the tests matters: a target without an entry counts as civilian, then hostility
    // is asked before the own side, and other sides below TCivilian are neutral. The unknown
    // colour is left for whatever matches none of these.
    PackedColor color = look.colorUnknown;
    if (!known || known->side == TCivilian) color = look.colorCivilian;
    else if (brain->IsEnemy(known->side)) color = look.colorEnemy;
    else if (known->side == brain->GetSide()) color = look.colorFriendly;
    else if (known->side >= 0 && known->side < TCivilian) color = look.colorNeutral;
    line(cursorText, FadedColor(color, cursorAlpha));
  }
  return 1;
}

// Collects what the cursor needs from the world, the vehicle and the weapon, so that
// DrawCursorFrame only has to draw. Each early return leaves the later fields at the defaults set
// by the reset on the first line.
void InGameUI::GatherCursorFrame(const Camera *camera, AIBrain *brain, CursorFrame &frame) {
  frame = CursorFrame();
  if (!brain) return;
  EntityAIFull *vehicle = CastToEntityAIFull(brain->GetVehicle());
  Person *person = CastToPerson(brain->GetPerson());
  frame.weaponMode = !IsCommandMode(modeSecond);
  // 2. The weapon of the person's seat, else his own.
  TurretContext context;
  // The seat's turret in the vehicle is tried first, then the person's own weapons. In the second
  // case vehicle is switched to the person, because the lock, aim and colour calls below must go
  // to the entity the context was taken from.
  bool armed = false;
  if (vehicle && vehicle->GetSeatTurret(person, context) && context._weapons && context._weapons->CountSlots() > 0)
    armed = true;
  else if (EntityAIFull *own = CastToEntityAIFull(person); own && own->GetSeatTurret(person, context) &&
                                                         context._weapons && context._weapons->CountSlots() > 0)
    armed = true, vehicle = own;
  const int weapon = armed ? context._weapons->GetCurrentWeapon() : -1;
  // An index outside the slots becomes -1, so the rest of the code tests only for a negative
  // weapon before it uses a slot. A current weapon that is already negative stays so.
  frame.weapon = armed && weapon < context._weapons->CountSlots() ? weapon : -1;
  const MuzzleType *muzzle = frame.weapon >= 0 ? context._weapons->GetSlot(frame.weapon)._muzzle.GetRef() : nullptr;
  // 1. The textures and the size.
  frame.size = IGUIScale;
  if (frame.weaponMode && muzzle) {
    const WeaponCursor &cursor = muzzle->GetCursor();
    frame.described = true;
    frame.fullSpreadAlpha = cursor.fade;
    frame.descriptionColor = cursor.color;
    frame.descriptionShadow = cursor.shadowEnabled;
    // This points into the muzzle's own cursor and is no copy, so the frame must be used up while
    // the muzzle is alive. DrawCursor does so by drawing right after gathering.
    frame.sections = &cursor.sections;
    frame.size *= muzzle->GetCursorSize();
  }
  // The command modes change only the main texture, so modes 3 to 10 get the move texture laid
  // over their own. In mode 2, in the complex modes and in the default case both are equal, and
  // DrawCursorMark then draws one picture.
  int main = CursorMove, second = CursorMove;
  switch (modeSecond) {
  case 2: main = CursorMove; break;
  case 3: main = CursorSelectOver; break;
  case 4: main = CursorTactical; break;
  case 5:
  case 6: main = CursorAttack; break;
  case 7: main = CursorGetIn; break;
  case 8: main = CursorBoardOut; break;
  case 9: main = CursorWatch; break;
  case 10: main = CursorUnconscious; break;
  case 11:
  case 12: main = second = CursorComplex; break;
  default: main = second = CursorAim; break;
  }
  frame.texture = CursorCore(main), frame.second = CursorCore(second);
  // described is set only where a muzzle was found, so muzzle can be used here without another
  // test. The weapon's texture replaces both, which leaves no overlay.
  if (frame.weaponMode && frame.described && muzzle->GetCursor().texture)
    frame.texture = frame.second = muzzle->GetCursor().texture.GetRef();
  // In the move mode the item selected in the topmost menu may supply the overlay, provided it is
  // visible, enabled and has a cursor texture.
  if (modeSecond == 2 && menuStack.Size() > 0) {
    const MenuItem *item = menuStack[menuStack.Size() - 1]->GetSelected();
    if (item && item->visible && item->enabled && item->cursorTexture) frame.second = item->cursorTexture.GetRef();
  }
  if (!vehicle || !GWorld) return;
  World &world = *GWorld;
  const int cameraType = world.GetCameraTypeBlended();
  const Config &config = Glob().config;
  // 7. A weapon cursor names what is identified, or what the tag options
  // show.
  if (EntityAI *target = CastToEntityAI(GetCursorTarget())) {
    const AICenter *center = world.GetCenter(brain->GetSide());
    const bool identified = center && center->FindTargetInfo(target);
    const int side = target->GetTargetSide();
    const bool friendly = center ? center->IsFriendly(side) : side == brain->GetSide();
    // An identified target gets its texts regardless of the options. An unidentified one needs the
    // tag option for friends or for enemies, whichever fits its side, and an unidentified civilian
    // shows nothing.
    frame.weaponTargetTexts =
        identified || (side != TCivilian && config.IsEnabled(friendly ? DTFriendlyTag : DTEnemyTag));
  }
  // 3. The lock markers for the commander or the gunner.
  Target *locked = GetLockedTarget();
  const bool crew = vehicle->CommanderUnit() == brain || vehicle->GunnerBrain() == brain;
  if (camera && locked && frame.weapon >= 0 && crew) {
    frame.lock = true;
    frame.lockDirection = locked->GetAimPosition(brain, nullptr, false, nullptr) - camera->Position();
    frame.lockState = vehicle->GetWeaponLockState(context, frame.weapon, locked);
    Object *object = locked->GetObject();
    // A lock on the own vehicle leaves this null, and DrawCursorFrame then draws the marker
    // without texts.
    frame.lockTarget = object != vehicle ? object : nullptr;
    AIBrain *gunner = vehicle->GunnerBrain();
    TurretContext gunnerContext;
    // A commander with a separate gunner also sees that gunner's lock, worked out with the
    // gunner's turret and weapon. The test gunner != brain prevents a second marker when one brain
    // holds both posts.
    if (vehicle->CommanderUnit() == brain && gunner && gunner != brain &&
        vehicle->FindPrimaryGunnerTurret(gunnerContext) && gunnerContext._weapons &&
        gunnerContext._weapons->CountSlots() > 0) {
      const float q =
          vehicle->GetWeaponLockState(gunnerContext, gunnerContext._weapons->GetCurrentWeapon(), locked);
      if (q > CursorLockShown) {
        frame.gunnerLock = true;
        frame.gunnerLockDirection = locked->GetAimPosition(gunner, nullptr, false, nullptr) - camera->Position();
      }
    }
  }
  // The calls below take the weapon's slot index, so they must not be reached with -1.
  if (frame.weapon < 0) return;
  // 5, 6 and 8: what the vehicle says of the cursor and the aim.
  frame.shownByVehicle = vehicle->ShowAimCursor(context, frame.weapon, cameraType, person);
  frame.vehicleColored = vehicle->GetCursorColor(person, frame.vehicleColor);
  frame.autoAim = vehicle->GetAutoAim(context, frame.weapon) && config.IsEnabled(DTAutoAim) && cameraType != 1;
  // Asked only while the aiming help is active, and DrawCursorFrame reads the value under the same
  // condition.
  if (frame.autoAim) frame.aimOnTarget = vehicle->GetAimOnTarget(context, frame.weapon, GetCursorDirection());
  frame.aimingError = vehicle->GetAimingError(context);
}

void InGameUI::DrawCursorFrame(const Camera *camera, AIBrain *brain, bool showTactical, const CursorFrame &frame) {
  const MarkerLook &look = Settings().markers;
  const bool cursors = showCursors && showHUD;
  // 3. The lock markers.
  if (cursors && frame.lock) {
    // The lock markers go first, so the cursor is drawn over them where they meet.
    CursorMark lock;
    lock.direction = frame.lockDirection;
    lock.size = frame.size;
    lock.texture = CursorCore(CursorSelectTarget);
    // Up to 0.25 both textures are equal and only the base marker is drawn. At a state of 0.6 the
    // lock texture goes over it with strength 0.6.
    lock.second = CursorCore(frame.lockState > CursorLockShown ? CursorLockTarget : CursorSelectTarget);
    lock.color = look.cursorColor;
    lock.secondScale = frame.lockState;
    lock.target = frame.lockTarget;
    lock.targetTexts = frame.lockTarget != nullptr;
    DrawCursorMark(camera, brain, lock, showTactical);
    if (frame.gunnerLock) {
      CursorMark gunner;
      gunner.direction = frame.gunnerLockDirection;
      gunner.size = frame.size;
      gunner.texture = gunner.second = CursorCore(CursorGunnerLock);
      gunner.color = look.cursorColor;
      DrawCursorMark(camera, brain, gunner, showTactical);
    }
  }
  // 4. The cursor itself needs the switches, but for the complex modes.
  if (!cursors && modeSecond != 11 && modeSecond != 12) return;
  // 5. Hidden by the vehicle, or a weapon cursor without a weapon.
  float visible = 1;
  // Both branches need weaponMode, so a command cursor is never hidden here. Hiding works through
  // the colour's strength and not by returning, so the mark is still handed on.
  if (frame.weapon >= 0 ? !frame.shownByVehicle && frame.weaponMode : frame.weaponMode) visible = 0;
  // 6. The colour, moved toward the locked colour by the aiming help.
  PackedColor color = frame.vehicleColored ? frame.vehicleColor
                      : frame.described    ? frame.descriptionColor
                                           : look.cursorColor;
  if (frame.weapon >= 0 && frame.autoAim) color = CursorBlend(color, look.cursorLocked, frame.aimOnTarget);
  // 8. The spread and its fade.
  const float spread = std::fmin(frame.aimingError * 20, 1.0f);
  // The spread is full from an aiming error of 0.05 upward. With an error of 0.025 it is 0.5, and
  // a fullSpreadAlpha of 0.4 gives 1 - 0.5 * 0.6 = 0.7. Without a weapon description the cursor
  // doesn't fade.
  float a = frame.described ? 1 - spread * (1 - frame.fullSpreadAlpha) : 1.0f;
  a = a < 0 ? 0.0f : a > 1 ? 1.0f : a;
  // 9. The mark.
  CursorMark mark;
  mark.direction = GetCursorDirection();
  mark.size = frame.size;
  mark.texture = frame.texture;
  mark.sections = frame.sections;
  mark.spread = spread > 0 ? spread : 0.0f;
  mark.second = frame.second;
  mark.color = FadedColor(color, a * visible);
  mark.shadow = frame.described ? frame.descriptionShadow : true;
  mark.target = GetCursorTarget();
  mark.housePosition = IsCommandMode(mode) ? cursorHousePosition : -1;
  // 7. Texts for a command cursor, and for a weapon cursor as gathered.
  mark.targetTexts = !frame.weaponMode || frame.weaponTargetTexts;
  // This and the house position follow mode, while the texture and weaponMode follow modeSecond.
  // The two can differ, so one can't stand in for the other.
  mark.commandMode = IsCommandMode(mode);
  DrawCursorMark(camera, brain, mark, showTactical);
}

void InGameUI::DrawCursor(const Camera *camera, AIBrain *brain, bool showTactical) {
  if (!camera || !brain || !GEngine) return;
  CursorFrame frame;
  GatherCursorFrame(camera, brain, frame);
  DrawCursorFrame(camera, brain, showTactical, frame);
}
