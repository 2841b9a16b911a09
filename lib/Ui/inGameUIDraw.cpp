// The in-game interface's head-up display frame: the order in which its
// pieces draw and what switches each on, the hints' fades, the connection
// warning, the drag rectangle, the weapon cursor and the free cursor mark.
#include <cmath>

#include "El/Stringtable/stringtable.hpp"
#include "Es/Strings/numberFormat.hpp"
#include "lib/AI/aiBrain.hpp"
#include "lib/Buildings/cameraConstruct.hpp"
#include "lib/Entities/entityAIType.hpp"
#include "lib/Entities/weaponType.hpp"
#include "lib/Entities/weaponsState.hpp"
#include "lib/Engine/txtBank.hpp"
#include "lib/Network/networkManager.hpp"
#include "lib/Scene/camera.hpp"
#include "lib/Ui/controlDrawing.hpp"
#include "lib/Ui/gameConfig.hpp"
#include "lib/Ui/inGameUI.hpp"
#include "lib/Ui/uiDisplays.hpp"
#include "lib/World/cameraEffect.hpp"
#include "lib/World/glob.hpp"
#include "lib/World/world.hpp"

namespace {
// The preloaded core textures of the two cursors.
constexpr int HUDAimCursorTexture = 15;
constexpr int HUDWeaponCursorTexture = 16;
// The free cursor mark and the weapon cursor: fractions of the screen.
constexpr float HUDMarkWidth = 0.04f;
// The height is 4/3 of the width fraction, which makes the mark square on a 4:3 screen: 32 by 32
// pixels at 800 by 600.
constexpr float HUDMarkHeight = 0.0533333f;
constexpr PackedColor HUDDragColor{0xFF00FF00};
constexpr PackedColor HUDShadowBlack{0xFF000000};

// Gives a null entry for a null parent, a missing name or an entry that isn't a class. HUDFloat
// and HUDColor accept null, so lookups can be nested without a test at each step.
ParamEntryPtr HUDClass(const ParamEntryPtr &parent, const char *name) {
  if (!parent) return ParamEntryPtr();
  ParamEntryPtr entry = parent->FindEntry(name);
  return entry && entry->IsClass() ? entry : ParamEntryPtr();
}

float HUDFloat(const ParamEntryPtr &cls, const char *name) { return cls ? ControlReadFloat(*cls, name) : 0.0f; }

// Without the class the colour is left as it was, so the default already in the settings survives;
// HUDFloat in contrast falls back to 0.
void HUDColor(const ParamEntryPtr &cls, const char *name, PackedColor &color) {
  if (cls) ControlReadColor(*cls, name, color);
}

// The direction in the camera's axes projected onto the screen (0..1 each
// way); false when it does not lie in front of the camera.
bool HUDProject(const Camera &camera, const Vector3P &direction, float &sx, float &sy) {
  // Differs from CursorProject in its range and its edges: the result is 0..1 and is clamped, so a
  // direction off to the side ends up on the screen's border instead of being refused.
  Matrix4P toCamera;
  camera.GetInvTransform(toCamera);
  const Vector3P local = toCamera.Rotate(direction);
  // Refuses zero depth, directions behind the camera and NaN before the division.
  if (!(local.Z() > 0)) return false;
  sx = (local.X() / local.Z() * camera.InvLeft() + 1) * 0.5f;
  sy = (1 - local.Y() / local.Z() * camera.InvTop()) * 0.5f;
  sx = std::fmin(std::fmax(sx, 0.0f), 1.0f);
  sy = std::fmin(std::fmax(sy, 0.0f), 1.0f);
  return true;
}

// Asks the text bank for the mip level to draw with. A null texture skips that question and is
// passed on as it is.
void HUDPicture(Engine &engine, Texture *texture, PackedColor color, const Rect2D &rect) {
  Draw2DPars pars;
  pars.mip.texture = texture;
  if (texture) {
    if (AbstractTextBank *bank = engine.TextBank()) pars.mip.level = bank->UseMipmap(texture, 0, 0, 100).levelInUse;
  }
  pars.SetColor(color);
  pars.Init();
  engine.Draw2DPixel(pars, rect, Rect2D(0, 0, float(engine.Width()), float(engine.Height())));
}
} // namespace

// Reads the config on the first call and returns the same stored settings afterwards, so the
// returned reference shows any later change to them.
const InGameUI::HUDSettings &InGameUI::Settings() {
  if (_settings.loaded) return _settings;
  HUDSettings &s = _settings;
  s = HUDSettings();
  // Set before anything is read, so a missing CfgInGameUI isn't searched for in every frame; the
  // defaults then stay in force. A nested call during the reading would return at once instead of
  // starting over.
  s.loaded = true;
  ParamEntryPtr ui = Pars().FindEntry("CfgInGameUI");
  if (!ui || !ui->IsClass()) return s;
  s.xboxStyle = ControlReadFloat(*ui, "xboxStyle") != 0;
  ReadMenuSettings(*ui, s);
  s.bar.Read(*ui);
  s.markers.Read(*ui);
  s.unitInfo.Read(*ui);
  s.orientation.Read(*ui);
  HUDColor(ui, "colorText", s.colorText);
  if (ParamEntryPtr lost = HUDClass(ui, "ConnectionLost")) {
    s.connectionBox =
        Rect2D(HUDFloat(lost, "left"), HUDFloat(lost, "top"), HUDFloat(lost, "width"), HUDFloat(lost, "height"));
    s.connectionSize = HUDFloat(lost, "size");
    HUDColor(lost, "color", s.connectionColor);
    const RString font = ControlReadText(*lost, "font");
    // The font needs the engine, and the settings are read only once. The first call therefore has
    // to come after the engine exists if the warning is to have its font.
    if (!font.IsEmpty() && GEngine) {
      const FontID id = GetFontID(font.Data());
      s.connectionFont = GEngine->LoadFont(id.name, id.languageId);
    }
  }
  if (ParamEntryPtr hint = HUDClass(ui, "Hint")) {
    s.hintDimmStart = HUDFloat(hint, "dimmStartTime");
    s.hintDimmEnd = HUDFloat(hint, "dimmEndTime");
  }
  if (ParamEntryPtr task = HUDClass(ui, "TaskHint")) {
    s.taskDimmStart = HUDFloat(task, "dimmStartTime");
    s.taskDimShow = HUDFloat(task, "dimShowTime");
    s.taskDimmEnd = HUDFloat(task, "dimmEndTime");
  }
  s.playerInfoTop = HUDFloat(HUDClass(ui, "PlayerInfo"), "top");
  HUDColor(HUDClass(ui, "Cursor"), "color", s.cursorColor);
  if (ParamEntryPtr tank = HUDClass(ui, "TankDirection")) {
    // The order of the names fixes the index of each image in tankImages, so a reordering here has
    // to be matched wherever that array is indexed.
    static const char *const names[7] = {"imageHull",   "imageEngine", "imageLTrack",   "imageRTrack",
                                         "imageTurret", "imageGun",    "imageObsTurret"};
    for (int i = 0; i < 7; ++i) s.tankImages[i] = ControlReadText(*tank, names[i]);
  }
  return s;
}

// One full swing for each whole step of t: the mix is even at t = 0, all first colour at 0.25 and
// all second at 0.75. Taking off the floor keeps the sine's argument small for large t and also
// folds negative values, so -0.25 acts like 0.75.
PackedColor BlendBlinkColor(const Color &first, const Color &second, float t) {
  const float k = (std::sin(2 * 3.14159265358979f * (t - std::floor(t))) + 1) * 0.5f;
  return PackedColor(first * k + second * (1 - k));
}

// Takes the state one frame needs from the world, so that DrawHUDFrame can work from the struct.
// False means there is no world, no controlling brain or no AI vehicle, and the callers then draw
// nothing.
bool InGameUI::GatherHUDFrame(HUDFrame &frame) const {
  frame = HUDFrame();
  World *world = GWorld;
  if (!world) return false;
  frame.brain = world->GetControllingBrain(world->GetCameraOn());
  if (!frame.brain) return false;
  frame.vehicle = CastToEntityAI(frame.brain->GetVehicle());
  if (!frame.vehicle) return false;
  frame.person = CastToPerson(frame.brain->GetPerson());
  frame.isPlayer = frame.person && frame.person == world->GetPlayerOn();
  frame.mapShown = world->IsMapShown();
  if (const EntityAIType *type = frame.vehicle->GetAIType()) {
    // The first matching post decides. A brain that is both commander and driver gets the
    // commander's flags, and one that holds none of the three posts keeps the frame's default.
    if (frame.vehicle->CommanderUnit() == frame.brain) frame.seeFlags = type->GetCommanderCanSee();
    else if (frame.vehicle->DriverBrain() == frame.brain) frame.seeFlags = type->GetDriverCanSee();
    else if (frame.vehicle->GunnerBrain() == frame.brain) frame.seeFlags = type->GetGunnerCanSee();
  }
  frame.group = frame.brain->GetGroup();
  frame.leadsGroup = frame.group && frame.group->Leader() == frame.brain;
  frame.groupUnits = frame.group ? frame.group->CountUnits() : 0;
  frame.cameraEffect = world->GetCameraEffect() != nullptr;
  frame.userDialog = world->GetUserDialog() != nullptr;
  frame.paused = world->GetOptions() && !world->GetOptions()->IsSimulationEnabled();
  frame.clockIndicator = Glob().config.IsEnabled(DTClockIndicator);
  frame.weaponCursorOption = Glob().config.IsEnabled(DTWeaponCursor);
  return true;
}

void InGameUI::DrawHUD(const Camera *camera, int cameraType) {
  HUDFrame frame;
  if (GatherHUDFrame(frame)) DrawHUDFrame(camera, cameraType, frame);
}

// Decides from the passed values and the interface's own modes, without touching the weapon or the
// vehicle, so the caller must have filled in the check first.
bool InGameUI::ShowsWeaponCursor(const WeaponCursorCheck &check) const {
  if (!check.station || check.selected < 0 || check.selected >= check.weaponCount || !check.muzzle) return false;
  if (!check.shownByVehicle || check.userDialog) return false;
  // In a command mode without a locked target the weapon cursor stays only until cursorShowUntil
  // has passed; a lock keeps it on.
  if (IsCommandMode(mode) && !GetLockedTarget() && Glob().time > cursorShowUntil) return false;
  if (!check.radar && !check.weaponCursorOption) return false;
  // The test above looks at mode and this one at modeSecond. While modeSecond is a command mode
  // nothing else can bring the weapon cursor back.
  return !IsCommandMode(modeSecond);
}

// The HC bar takes the place of the unit bar whenever it is switched on. The unit bar is only for
// a leader with at least one more unit in the group.
void InGameUI::DrawGroupBar(const HUDFrame &frame) {
  if (showHCBar) DrawHCBar(frame.brain);
  else if (frame.leadsGroup && frame.groupUnits > 1) DrawUnitBar(frame.brain);
}

// Draws the pieces in a fixed order, later ones over earlier ones. The map removes the displays
// and everything after the connection warning, but the group bar, the menu and the hints stay.
void InGameUI::DrawHUDFrame(const Camera *camera, int cameraType, const HUDFrame &frame) {
  const HUDSettings &settings = Settings();
  // With the Xbox style an open commanding menu or a quick menu clears the screen around it:
  // displays, unit info, hints and action menu all give way.
  const bool xboxMenu = settings.xboxStyle && (!GetCommandingMenu().IsEmpty() || quickMenuCount > 0);
  const bool radar = (frame.seeFlags & SeeRadar) != 0;
  const bool compass = (frame.seeFlags & SeeCompass) != 0;
  // Also passed on to the world markers and the cursor, so their copies on the tactical display
  // appear only in frames where that display is drawn.
  const bool showTactical = showTacticalDisplay && radar && !xboxMenu;
  const bool cursors = showCursors && showHUD;

  if (!frame.mapShown) {
    if (showTactical) DrawTacticalDisplay(camera, frame.brain);
    if (!xboxMenu && compass) DrawCompass(frame.vehicle);
  }
  if (!settings.xboxStyle && showGroupInfo && frame.isPlayer) DrawGroupBar(frame);
  if (showMenu && frame.isPlayer) DrawMenu();
  if (!xboxMenu) {
    // Set anew in each such frame and before DrawUnitInfo, because DrawHint places its display by
    // hintTop afterwards.
    hintTop = settings.playerInfoTop;
    if (showUnitInfo && !frame.mapShown) DrawUnitInfo(frame.vehicle);
    DrawHint();
    DrawTaskHint();
  }
  // Placed before the return for the map and outside the menu test, so a lost connection is
  // reported in both situations.
  DrawConnectionWarning();
  if (frame.mapShown) return;

  if (!xboxMenu) {
    if (cursors && !frame.cameraEffect && !frame.userDialog && frame.isPlayer) DrawActionMenu(frame.brain);
    if (frame.clockIndicator && frame.group) DrawGroupDirection(camera, frame.group);
    if (showTankDirection) DrawTankDirection(camera);
  }
  if (cursors) {
    DrawWorldMarkers(camera, compass, showTactical);
    WeaponCursorCheck check;
    check.userDialog = frame.userDialog;
    check.radar = radar;
    check.weaponCursorOption = frame.weaponCursorOption;
    TurretContext context;
    EntityAIFull *armed = CastToEntityAIFull(frame.vehicle);
    // The person's own seat is asked first. A commander without an armed seat gets the primary
    // gunner's turret instead, so the cursor shows where that weapon points.
    if (armed) {
      if (armed->GetSeatTurret(frame.person, context) && context._weapons && context._weapons->CountSlots() > 0)
        check.station = true;
      else if (armed->CommanderUnit() == frame.brain && armed->FindPrimaryGunnerTurret(context) && context._weapons &&
               context._weapons->CountSlots() > 0)
        check.station = true;
    }
    if (check.station) {
      check.selected = context._weapons->GetCurrentWeapon();
      check.weaponCount = context._weapons->CountSlots();
      // The range tests stand before GetSlot, so the slot is read only with a valid index. The
      // same result then guards the ShowAimCursor call, which takes that index too.
      check.muzzle = check.selected >= 0 && check.selected < check.weaponCount &&
                     context._weapons->GetSlot(check.selected)._muzzle.NotNull();
      check.shownByVehicle =
          check.muzzle && armed->ShowAimCursor(context, check.selected, cameraType, frame.person);
    }
    if (ShowsWeaponCursor(check)) {
      WeaponCursorMark mark;
      EntityAIFull::WeaponCursorLook look;
      if (armed->GetWeaponCursor(frame.person, look)) {
        mark.texture = look.texture, mark.color = look.color, mark.shadow = look.shadow;
      } else {
        mark.color = settings.cursorColor;
      }
      // Covers both branches above: a vehicle that gives a look without a texture and one that
      // gives no look at all.
      if (!mark.texture) mark.texture = PreloadedTextures::Get(HUDWeaponCursorTexture);
      // The mark follows the weapon's own aim and not the free cursor, so the two can stand apart
      // on the screen.
      mark.direction = armed->GetWeaponAimDirection(context, check.selected);
      DrawWeaponCursorMarker(camera, mark);
    }
  }
  if (!frame.paused && !frame.userDialog) {
    // The cursors switch isn't tested here because DrawCursorFrame does it itself and lets modes
    // 11 and 12 through.
    if (IsCommandMode(mode) || radar || frame.weaponCursorOption) DrawCursor(camera, frame.brain, showTactical);
  }
  if (dragSelecting) DrawDragRectangle(camera);
}

// The reduced frame for camera effects: the group bar, the menu and the hints, without displays,
// markers or cursors. Unlike DrawHUDFrame it doesn't ask whether the brain's person is the player.
void InGameUI::DrawHUDCameraEffect(const Camera *camera, int cameraType) {
  HUDFrame frame;
  if (!GatherHUDFrame(frame)) return;
  // The bar is dropped only when the effect's object is a CameraContruct. With no effect, or an
  // effect without an object, the cast gives null and the bar stays.
  bool allowBar = true;
  if (GWorld) {
    if (CameraEffect *effect = GWorld->GetCameraEffect())
      allowBar = !dynamic_cast<const CameraContruct *>(effect->GetObject());
  }
  if (showGroupInfo && allowBar && !Settings().xboxStyle) DrawGroupBar(frame);
  if (showMenu) DrawMenu();
  DrawHint();
  DrawTaskHint();
}

// This overload draws only the free cursor mark and uses neither the entity nor the number.
// Nothing is drawn while the options have stopped the simulation.
void InGameUI::DrawHUD(const Camera *camera, Entity *, int) {
  if (GWorld && GWorld->GetOptions() && !GWorld->GetOptions()->IsSimulationEnabled()) return;
  const Vector3P direction = GetCursorDirection();
  if (!showCursors || !showHUD || !camera || !GEngine) return;
  float sx = 0, sy = 0;
  if (!HUDProject(*camera, direction, sx, sy)) return;
  Engine &engine = *GEngine;
  const float W = float(engine.Width()), H = float(engine.Height());
  // Rounded to whole pixels around the projected point: at W = 800 and sx = 0.5 the left edge is
  // 800 * (0.5 - 0.02) = 384 and the width 32. As sx and sy are clamped, a cursor off to the side
  // stays half visible at the border.
  const Rect2D rect(float(RoundToInt(W * (sx - HUDMarkWidth * 0.5f))),
                    float(RoundToInt(H * (sy - HUDMarkHeight * 0.5f))), float(RoundToInt(W * HUDMarkWidth)),
                    float(RoundToInt(H * HUDMarkHeight)));
  const PackedColor color = Settings().cursorColor;
  Texture *texture = PreloadedTextures::Get(HUDAimCursorTexture);
  // Joins black with the cursor colour's alpha, so the shadow never looks stronger than the mark
  // above it.
  const PackedColor shadow((HUDShadowBlack.Value() & 0xFFFFFFu) | (color.Value() & 0xFF000000u));
  HUDPicture(engine, texture, shadow, Rect2D(rect.x + 1, rect.y + 1, rect.w, rect.h));
  HUDPicture(engine, texture, color, rect);
}

void InGameUI::DrawHint() {
  if (_hintDisplay.GetText().IsEmpty()) return;
  const HUDSettings &settings = Settings();
  // The game time counts milliseconds, while the limits in the settings are seconds.
  const float t = float(Glob().time - _hintTime) * 0.001f;
  if (!(t < settings.hintDimmEnd)) return;
  float alpha = 1;
  // Falls from 1 to 0 between the two times: with 5 and 10, a hint 8 seconds old has (10 - 8) / 5
  // = 0.4. Equal times can't divide by zero, because t is already known to be below the end.
  if (t > settings.hintDimmStart)
    alpha = (settings.hintDimmEnd - t) / (settings.hintDimmEnd - settings.hintDimmStart);
  _hintDisplay.MoveTo(hintTop);
  _hintDisplay.Draw(alpha);
}

void InGameUI::DrawTaskHint() {
  DisplayTaskHint &display = _taskHintDisplay;
  if (display.GetEntries().Size() == 0) return;
  const HUDSettings &settings = Settings();
  float t = float(Glob().time - display.GetShownTime()) * 0.001f;
  // An expired entry is removed here, during drawing, and the next one starts its own clock. t is
  // reset to 0 so that the new entry begins its fade-in in this same frame and doesn't inherit the
  // old age.
  if (t >= settings.taskDimmEnd) {
    display.RemoveEntry();
    if (display.GetEntries().Size() == 0) return;
    display.ShowNext(Glob().time);
    t = 0;
  }
  if (display.GetText().IsEmpty() || !(t < settings.taskDimmEnd)) return;
  float alpha = 1;
  // Fades in, holds, then fades out. With taskDimmStart 2 an age of 0.5 gives 0.25; with
  // taskDimShow 5 and taskDimmEnd 7 an age of 6 gives 0.5. A zero start skips the first division,
  // and equal show and end times never reach the second.
  if (t < settings.taskDimmStart) alpha = 1 - (settings.taskDimmStart - t) / settings.taskDimmStart;
  else if (t >= settings.taskDimShow)
    alpha = (settings.taskDimmEnd - t) / (settings.taskDimmEnd - settings.taskDimShow);
  display.Draw(alpha);
  const TaskHint *entry = display.GetCurrent();
  // The text is already drawn at this point, so a missing icon costs only the icon.
  if (!entry || entry->icon.IsEmpty() || !GEngine) return;
  AbstractTextBank *bank = GEngine->TextBank();
  Ref<Texture> icon = bank ? bank->Load(entry->icon.Data()) : Ref<Texture>();
  if (!icon) return;
  // The icon takes its strength from the text colour's alpha and the fade, so both vanish
  // together. The entry's own alpha is overwritten with full before that and has no effect.
  const float iconAlpha = float(settings.colorText.Value() >> 24) / 255.0f * alpha;
  const PackedColor color = FadedColor(PackedColor(entry->color.Value() | 0xFF000000u), iconAlpha);
  Draw2DPars pars;
  pars.mip.texture = icon.GetRef();
  // bank can't be null here, since the icon could only have come from it.
  pars.mip.level = bank->UseMipmap(icon.GetRef(), 0, 0, 100).levelInUse;
  pars.SetColor(color);
  pars.Init();
  GEngine->Draw2D(pars, GEngine->Convert2DRect(display.GetIconRect()), GEngine->Convert2DRect(Rect2D(0, 0, 1, 1)));
}

void InGameUI::DrawConnectionWarning() {
  NetworkManager &network = NetworkManager::GetInstance();
  if (!network.IsConnectionSilent() || !GEngine) return;
  const HUDSettings &settings = Settings();
  const RString format = LocalizeStringByName("STR_MP_NO_MESSAGE");
  const RString text = FormatSingleNumber(format.Data() ? format.Data() : "", network.GetSilentTime());
  TextDrawAttr attr;
  attr.size = settings.connectionSize;
  attr.font = settings.connectionFont.GetRef();
  attr.color = settings.connectionColor;
  // The font and size must be set before the width is measured. The text is centred in the box
  // both ways, and one wider than the box sticks out equally on both sides.
  const float width = GEngine->GetTextWidth(attr, text.Data());
  const Rect2D &box = settings.connectionBox;
  GEngine->DrawText(box.x + (box.w - width) * 0.5f, box.y + (box.h - attr.size) * 0.5f, attr, text.Data());
}

void InGameUI::DrawDragRectangle(const Camera *camera) {
  if (!camera || !GEngine) return;
  float x1 = 0, y1 = 0, x2 = 0, y2 = 0;
  // The drag's ends are kept as directions, so the rectangle follows the scenery when the camera
  // turns. If either end is no longer in front of the camera nothing is drawn; an end outside the
  // view is held at the screen's border.
  if (!HUDProject(*camera, dragStart, x1, y1) || !HUDProject(*camera, dragEnd, x2, y2)) return;
  Engine &engine = *GEngine;
  const float W = float(engine.Width()), H = float(engine.Height());
  x1 *= W, x2 *= W, y1 *= H, y2 *= H;
  const Rect2D clip(0, 0, W, H);
  // The outline joins up whichever way the drag went, so x1 may be larger than x2 and y1 larger
  // than y2.
  const Line2D edges[4] = {{x1, y1, x2, y1}, {x2, y1, x2, y2}, {x2, y2, x1, y2}, {x1, y2, x1, y1}};
  for (const Line2D &edge : edges) engine.DrawLinePixels(edge, HUDDragColor, HUDDragColor, clip);
}

// Loads the images named in the settings ahead of their use. Calling Settings() here reads the
// config if that hasn't happened yet.
void InGameUI::PreloadTankDirectionTextures() {
  if (!GEngine) return;
  AbstractTextBank *bank = GEngine->TextBank();
  if (!bank) return;
  for (const RString &name : Settings().tankImages) {
    if (name.IsEmpty()) continue;
    Ref<Texture> texture = bank->Load(name.Data());
    // An image that can't be loaded is passed over, and the remaining ones are still prepared.
    if (texture && texture->IsLoadable()) bank->UseMipmap(texture.GetRef(), 1, 0, 100);
  }
}
