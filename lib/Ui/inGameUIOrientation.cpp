// The orientation panels of the head-up display: the tank direction (hull
// and turret turned against the view, coloured by damage, with the manual
// movement), the compass strip with the view and gun marks, and the
// group direction arrow.
#include <cmath>

#include "El/ParamFile/paramFile.hpp"
#include "Es/Framework/appFrame.hpp"
#include "lib/AI/aiBrain.hpp"
#include "lib/AI/aiTarget.hpp"
#include "lib/AI/aiTargetList.hpp"
#include "lib/Entities/entityAIType.hpp"
#include "lib/Ui/gameConfig.hpp"
#include "lib/Engine/engine.hpp"
#include "lib/Entities/weaponsState.hpp"
#include "lib/Scene/camera.hpp"
#include "lib/Scene/sceneInterface.hpp"
#include "lib/Ui/controlDrawing.hpp"
#include "lib/Ui/inGameUI.hpp"
#include "lib/Ui/menuGlobals.hpp"
#include "lib/Vehicles/transport.hpp"
#include "lib/World/glob.hpp"
#include "lib/World/world.hpp"

// ---- shared rules ----------------------------------------------------------------------

int CompassTextureIndex(int n) { return ((n % 4) + 4) % 4; }

// The angle is 0 along +z and grows towards +x, so (1, 0) gives π/2.
float ViewHeading(float x, float z) {
  // A direction with hardly any horizontal part has no usable heading and counts as 0. The negated
  // comparison sends NaN the same way.
  if (!(std::fabs(x) + std::fabs(z) > 0.001f)) return 0;
  return std::atan2(x, z);
}

HUDTurn HUDTurn::Of(float x, float z) {
  // The sine and cosine come straight from the normalised direction, without an angle: (3, 4)
  // gives 0.6 and 0.8. A zero or non-finite length leaves the turn at its default.
  const float length = std::sqrt(x * x + z * z);
  HUDTurn turn;
  if (length > 0 && std::isfinite(length)) turn.sine = x / length, turn.cosine = z / length;
  return turn;
}

void HUDTurn::Corners(float (&uv)[8]) const {
  // The screen's content turns clockwise by the angle, so each corner of
  // the rectangle samples the texture turned back by it.
  static constexpr float offsets[8] = {-0.5f, -0.5f, 0.5f, -0.5f, 0.5f, 0.5f, -0.5f, 0.5f};
  // The pairs run top left, top right, bottom right, bottom left. At a quarter turn (sine 1,
  // cosine 0) the top left corner samples (0, 1), the texture's bottom left. At slanting angles
  // the corners leave 0..1: at 45° the first u is about -0.21.
  for (int k = 0; k < 4; ++k) {
    const float ox = offsets[2 * k], oy = offsets[2 * k + 1];
    uv[2 * k] = 0.5f + cosine * ox + sine * oy;
    uv[2 * k + 1] = 0.5f - sine * ox + cosine * oy;
  }
}

// ---- look ------------------------------------------------------------------------------

namespace {
Ref<Texture> OrientationTexture(const ParamEntry &cls, const char *name) {
  // An empty entry leaves the picture null, and the drawing helpers below skip a null picture.
  const RString texture = ControlReadText(cls, name);
  return texture.IsEmpty() ? Ref<Texture>() : GlobLoadTexture(texture.Data());
}

Color OrientationColor(const ParamEntry &cls, const char *name, const Color &fallback) {
  // ControlReadColor works on packed colours, so the fallback is packed first and stands where the
  // entry supplies no colour.
  PackedColor packed(fallback);
  ControlReadColor(cls, name, packed);
  return UnpackColor(packed);
}
} // namespace

void HUDPanelRect::Read(const ParamEntry &cls, const char *l, const char *t, const char *w, const char *h) {
  // The entry names are parameters because one class can hold two rectangles, as "GroupDir" does
  // with its "left2" set.
  left = ControlReadFloat(cls, l), top = ControlReadFloat(cls, t);
  width = ControlReadFloat(cls, w), height = ControlReadFloat(cls, h);
}

void OrientationLook::Read(const ParamEntry &ui) {
  ControlReadColor(ui, "colorBackground", background);
  ControlReadColor(ui, "colorText", text);
  cornerElement = OrientationTexture(ui, "imageCornerElement");
  // Without a picture of its own the interface uses the same preloaded picture, 21, as the menu
  // boxes.
  if (!cornerElement) cornerElement = PreloadedTextures::Get(21);
  if (ParamEntryPtr cls = ControlClassEntry(ui, "TankDirection")) {
    tank.rect.Read(*cls, "left", "top", "width", "height");
    tank.color = OrientationColor(*cls, "color", tank.color);
    tank.halfDamage = OrientationColor(*cls, "colorHalfDammage", tank.halfDamage);
    tank.fullDamage = OrientationColor(*cls, "colorFullDammage", tank.fullDamage);
    // DrawTankDirection addresses the parts and the moves by fixed index, so the order of both
    // name lists is part of its logic.
    static const char *const parts[7] = {"imageHull",   "imageEngine", "imageLTrack",   "imageRTrack",
                                         "imageTurret", "imageGun",    "imageObsTurret"};
    for (int k = 0; k < 7; ++k) tank.parts[k] = OrientationTexture(*cls, parts[k]);
    static const char *const moves[7] = {"imageMoveAuto",    "imageMoveStop", "imageMoveBack", "imageMoveForward",
                                         "imageMoveFast",    "imageMoveLeft", "imageMoveRight"};
    for (int k = 0; k < 7; ++k) tank.moves[k] = OrientationTexture(*cls, moves[k]);
  }
  if (ParamEntryPtr cls = ControlClassEntry(ui, "TacticalDisplay")) {
    tactical.rect.Read(*cls, "left", "top", "width", "height");
    tactical.target = OrientationTexture(*cls, "targetTexture");
    ControlReadColor(*cls, "colorFriendly", tactical.friendly);
    ControlReadColor(*cls, "colorEnemy", tactical.enemy);
    ControlReadColor(*cls, "colorNeutral", tactical.neutral);
    ControlReadColor(*cls, "colorCivilian", tactical.civilian);
    ControlReadColor(*cls, "colorUnknown", tactical.unknown);
    ControlReadColor(*cls, "colorCamera", tactical.camera);
  }
  if (ParamEntryPtr cls = ControlClassEntry(ui, "Compass")) {
    compass.rect.Read(*cls, "left", "top", "width", "height");
    ControlReadColor(*cls, "color", compass.color);
    ControlReadColor(*cls, "dirColor", compass.dir);
    ControlReadColor(*cls, "turretDirColor", compass.turretDir);
    // The order is the one DrawCompass indexes: 0 is "texture180", 1 "texture270", 2 "texture0"
    // and 3 "texture90". The preloaded numbers run parallel to it, so an entry without a picture
    // falls back to the one for the same quarter.
    static const char *const quarters[4] = {"texture180", "texture270", "texture0", "texture90"};
    static constexpr int preloaded[4] = {35, 36, 33, 34};
    for (int k = 0; k < 4; ++k) {
      compass.quarters[k] = OrientationTexture(*cls, quarters[k]);
      if (!compass.quarters[k]) compass.quarters[k] = PreloadedTextures::Get(preloaded[k]);
    }
  }
  if (ParamEntryPtr cls = ControlClassEntry(ui, "GroupDir")) {
    groupDir.rect.Read(*cls, "left", "top", "width", "height");
    groupDir.rect2.Read(*cls, "left2", "top2", "width2", "height2");
    // Both times are in seconds since the group direction's time stamp; DrawGroupDirection
    // converts its milliseconds to match.
    groupDir.dimmStart = ControlReadFloat(*cls, "dimmStartTime");
    groupDir.dimmEnd = ControlReadFloat(*cls, "dimmEndTime");
    groupDir.image = OrientationTexture(*cls, "image");
  }
}

// ---- drawing helpers -------------------------------------------------------------------

namespace {
// The texture bank's level for the picture (levels 0 and 0, priority 100).
int OrientationLevel(Texture *texture) {
  AbstractTextBank *bank = GEngine ? GEngine->TextBank() : nullptr;
  // Without an engine, a bank or a texture the level is 0, which OrientationFullDetail counts as
  // full detail for any picture that is not null.
  return bank && texture ? bank->UseMipmap(texture, 0, 0, 100).levelInUse : 0;
}

// Whether the picture's full detail is loaded.
bool OrientationFullDetail(Texture *texture) {
  return texture && OrientationLevel(texture) == 0;
}

// The picture over the rectangle (2D-area units) with its texture turned,
// clipped to the clip rectangle.
void OrientationImage(Texture *texture, PackedColor color, const Rect2D &rect, const HUDTurn &turn,
                      const Rect2D &clip) {
  if (!texture || !GEngine) return;
  Draw2DParsExt pars;
  pars.mip.texture = texture;
  pars.mip.level = OrientationLevel(texture);
  pars.colorTL = pars.colorTR = pars.colorBL = pars.colorBR = color;
  pars.Init();
  float uv[8];
  turn.Corners(uv);
  // The corners arrive clockwise from the top left, so the third pair belongs to the bottom right
  // and the fourth to the bottom left. Swapping them would twist the picture.
  pars.uTL = uv[0], pars.vTL = uv[1], pars.uTR = uv[2], pars.vTR = uv[3];
  pars.uBR = uv[4], pars.vBR = uv[5], pars.uBL = uv[6], pars.vBL = uv[7];
  GEngine->Draw2DExt(pars, GEngine->Convert2DRect(rect), GEngine->Convert2DRect(clip));
}

void OrientationPlain(Texture *texture, PackedColor color, const Rect2D &rect, const Rect2D &clip) {
  if (!texture || !GEngine) return;
  Draw2DPars pars;
  pars.mip.texture = texture;
  pars.mip.level = OrientationLevel(texture);
  pars.SetColor(color);
  pars.Init();
  GEngine->Draw2D(pars, GEngine->Convert2DRect(rect), GEngine->Convert2DRect(clip));
}

Rect2D OrientationRect(const HUDPanelRect &r) { return Rect2D(r.left, r.top, r.width, r.height); }

// A direction of the world in the camera's axes.
Vector3P OrientationInCamera(const Camera &camera, const Vector3P &direction) {
  Matrix4P toCamera;
  camera.GetInvTransform(toCamera);
  // Only the rotation is applied. A direction has no position, so the camera's place must not
  // enter it.
  return toCamera.Rotate(direction);
}

// The heading mark: two lines from the panel's top at x down to x ± r at
// half the panel's height above it.
void OrientationMark(const HUDPanelRect &panel, float x, PackedColor color) {
  if (!GEngine) return;
  const float r = 0.375f * panel.height * float(GEngine->Width2D());
  const float scale = float(GEngine->Width2D());
  const Rect2D clip(0, 0, 1, 1);
  // The width cancels out and dx is 0.375 of the panel's height in 2D units: a panel 0.08 high
  // gives legs reaching 0.03 to each side and 0.04 up. An area of zero width gives a vertical line
  // instead of a division by zero.
  const float dx = scale > 0 ? r / scale : 0;
  GEngine->DrawLine2(Line2D{x, panel.top, x - dx, panel.top - panel.height * 0.5f}, color, color, clip);
  GEngine->DrawLine2(Line2D{x, panel.top, x + dx, panel.top - panel.height * 0.5f}, color, color, clip);
}

// The source position of the tank direction's check.
constexpr const char *OrientationSourceFile = "lib/Ui/inGameUIDraw";
constexpr int OrientationMoveModeLine = 4262;
} // namespace

// ---- tank direction --------------------------------------------------------------------

PackedColor InGameUI::GetTankPartColor(float damage) {
  const OrientationLook::Tank &tank = Settings().orientation.tank;
  // The colour changes in two ramps. Up to 0.1 it is the normal one, by 0.4 it reaches the
  // half-damage colour, and from 0.9 it is the full-damage one. NaN counts as undamaged.
  if (damage >= 0.9f) return PackedColor(tank.fullDamage);
  if (!(damage > 0.1f)) return PackedColor(tank.color);
  const Color *from = &tank.color, *to = &tank.halfDamage;
  // The factor stretches 0.1..0.4 over 0..1: damage 0.25 gives k = 0.5, midway to the half-damage
  // colour.
  float k = (damage - 0.1f) * 3.3333333f;
  // The second ramp spreads 0.4..0.9 over 0..1, so 0.65 is again midway. It starts where the first
  // one ends, without a jump in colour.
  if (damage >= 0.4f) from = &tank.halfDamage, to = &tank.fullDamage, k = (damage - 0.4f) * 2.0000002f;
  return PackedColor(*from * (1 - k) + *to * k);
}

void InGameUI::DrawTankDirection(const Camera *camera) {
  if (tankDirectionHidden >= 1 || !camera || !GWorld || !GEngine) return;
  // The panel follows the vehicle of whoever controls the entity the camera is on.
  AIBrain *brain = GWorld->GetControllingBrain(GWorld->GetCameraOn());
  EntityAI *vehicle = brain ? CastToEntityAI(brain->GetVehicle()) : nullptr;
  if (!vehicle) return;
  const OrientationLook::Tank &tank = Settings().orientation.tank;
  const Vector3P hull = vehicle->Transform().Direction();
  // Both directions start as the hull's, so a vehicle without turrets, or a person who mans none,
  // shows all parts in line.
  Vector3P gun = hull, observer = hull;
  auto *transport = dynamic_cast<Transport *>(vehicle);
  if (transport) {
    TurretContext context;
    Person *person = CastToPerson(brain->GetPerson());
    if (person && transport->FindTurretByGunner(person, context) && context._turret)
      gun = transport->GetWeaponDirection(context, 0);
    TurretContext observerContext;
    if (transport->GetPrimaryObserverTurret(observerContext) && observerContext._turret)
      observer = transport->GetWeaponDirection(observerContext, 0);
  }
  // In the camera's axes a direction straight away from the viewer has x = 0 and positive z, so
  // its picture is not turned and points up the panel.
  const Vector3P hullLocal = OrientationInCamera(*camera, hull);
  const Vector3P gunLocal = OrientationInCamera(*camera, gun);
  const Vector3P observerLocal = OrientationInCamera(*camera, observer);
  const HUDTurn hullTurn = HUDTurn::Of(hullLocal.X(), hullLocal.Z());
  const HUDTurn gunTurn = HUDTurn::Of(gunLocal.X(), gunLocal.Z());
  HUDTurn observerTurn = gunTurn;
  // A vanishing observer direction has no angle, and the observer's turret then follows the gun.
  if (observerLocal.Size() > 0.001f) observerTurn = HUDTurn::Of(observerLocal.X(), observerLocal.Z());

  const HUDPanelRect &r = tank.rect;
  // The rectangle itself never turns; only the texture inside it does. It is centred and covers
  // 67% of the panel each way.
  const Rect2D square(r.left + r.width * 0.5f - 0.335f * r.width, r.top + r.height * 0.5f - 0.335f * r.height,
                      0.67f * r.width, 0.67f * r.height);
  const Rect2D clip(0, 0, 1, 1);
  // Parts are drawn from the bottom up: the hull group with the hull's turn, then turret and gun
  // with the gun's turn, and the observer's turret last.
  OrientationImage(tank.parts[0], GetTankPartColor(vehicle->GetPartDamage(0)), square, hullTurn, clip);
  OrientationImage(tank.parts[1], GetTankPartColor(vehicle->GetPartDamage(1)), square, hullTurn, clip);
  // The picture and damage indices cross here: picture 2, the left track, takes damage part 3, and
  // picture 3, the right track, takes part 2.
  OrientationImage(tank.parts[2], GetTankPartColor(vehicle->GetPartDamage(3)), square, hullTurn, clip);
  OrientationImage(tank.parts[3], GetTankPartColor(vehicle->GetPartDamage(2)), square, hullTurn, clip);
  OrientationImage(tank.parts[4], GetTankPartColor(vehicle->GetPartDamage(4)), square, gunTurn, clip);
  OrientationImage(tank.parts[5], GetTankPartColor(vehicle->GetPartDamage(5)), square, gunTurn, clip);

  // The observer's turret sits 5% of the panel to the gun's right and circles with it. An unturned
  // gun puts it right of the centre; a gun turned 90° clockwise puts it below.
  const float cx = r.left + r.width * 0.5f + 0.05f * r.width * gunTurn.cosine;
  const float cy = r.top + r.height * 0.5f + 0.05f * r.height * gunTurn.sine;
  const Rect2D small(cx - 0.125f * r.width, cy - 0.125f * r.height, 0.25f * r.width, 0.25f * r.height);
  // This part shares damage part 4 with the main turret, since the picture has no damage value of
  // its own.
  OrientationImage(tank.parts[6], GetTankPartColor(vehicle->GetPartDamage(4)), small, observerTurn, clip);

  if (!transport) return;
  // Auto, stop, back, forward, fast, left, right.
  Texture *image = nullptr;
  const int turn = int(transport->GetTurnMode());
  const int move = int(transport->GetMoveMode());
  // A turn hides the move mode: turn mode 1 shows "right" and 2 "left", whatever the vehicle does
  // otherwise. Any other turn mode lets the move mode choose, and a move mode outside 0 to 6 is
  // logged and shows no picture.
  if (turn == 1) image = tank.moves[6];
  else if (turn == 2) image = tank.moves[5];
  else if (move == 0 || move == 1) image = tank.moves[0];
  else if (move == 2) image = tank.moves[2];
  else if (move == 3) image = tank.moves[1];
  else if (move == 4 || move == 5) image = tank.moves[3];
  else if (move == 6) image = tank.moves[4];
  else {
    LogErrorLine("%s(%d) : %s", OrientationSourceFile, OrientationMoveModeLine, "Unknown move mode");
    return;
  }
  // The movement picture waits for its full detail, while the parts above are drawn at whatever
  // level they have.
  if (OrientationFullDetail(image)) OrientationImage(image, PackedColor(0xFFFFFFFF), square, hullTurn, clip);
}

// ---- compass ---------------------------------------------------------------------------

void InGameUI::DrawCompass(EntityAI *vehicle) {
  if (!GEngine) return;
  const OrientationLook &look = Settings().orientation;
  const OrientationLook::CompassLook &compass = look.compass;
  const HUDPanelRect &r = compass.rect;
  const Rect2D panel = OrientationRect(r);
  MenuFilledBox(look.cornerElement.GetRef(), look.background, r.left, r.top, r.width, r.height);
  const Camera *camera = GScene ? GScene->GetCamera() : nullptr;
  const Vector3P dir = camera ? camera->Transform().Direction() : Vector3P(0, 0, 1);
  // The factor is 2/π, so the heading is counted in quarter turns: π/2 becomes 1.
  const float q = ViewHeading(dir.X(), dir.Z()) * 0.63661975f;
  // The panel spans a full turn, four quarters. Five segments are needed because the strip is
  // shifted left by the fraction f: they cover -2 − f to 3 − f quarters, which includes the
  // panel's -2 to 2 for every f below 1. The clip removes the rest.
  for (int k = -2; k <= 2; ++k) {
    const float a = float(k) + q;
    const float n = std::floor(a);
    const float f = a - n;
    // Negative quarters wrap as well: -1 gives 3 and -2 gives 2.
    const int index = CompassTextureIndex(int(n));
    const Rect2D segment(r.left + r.width * 0.5f + (float(k) - f) * r.width * 0.25f, r.top, r.width * 0.25f,
                         r.height);
    OrientationPlain(compass.quarters[index].GetRef(), compass.color, segment, panel);
  }
  // The view's mark stays at the centre, since it is the strip that moves. It is drawn before the
  // checks below, so the compass works without a vehicle or a gunner.
  OrientationMark(r, r.left + r.width * 0.5f, compass.dir);

  auto *full = CastToEntityAIFull(vehicle);
  AIBrain *brain = GWorld ? GWorld->GetControllingBrain(GWorld->GetCameraOn()) : nullptr;
  Person *person = brain ? CastToPerson(brain->GetPerson()) : nullptr;
  TurretContext context;
  // The order of the tests matters: the turret search fills the context before its weapons are
  // looked at, and a negative weapon index means that none is selected.
  if (!camera || !full || !person || !full->FindTurretByGunner(person, context) || !context._weapons ||
      context._weapons->GetCurrentWeapon() < 0)
    return;
  const Vector3P gun = OrientationInCamera(*camera, full->GetWeaponAimDirection(context, context._weapons->GetCurrentWeapon()));
  // A gun close to vertical has no steady heading. The limit applies to the squared horizontal
  // length, so a unit direction needs more than about 0.316, or less than about 72° of slope in
  // the camera's axes.
  if (!(gun.X() * gun.X() + gun.Z() * gun.Z() > 0.1f)) return;
  // The factor is 1/(2π), the strip's own scale: a gun π/2 to the right of the view is marked a
  // quarter of the panel's width right of the centre.
  OrientationMark(r, r.left + r.width * 0.5f + r.width * std::atan2(gun.X(), gun.Z()) * 0.15915494f, compass.turretDir);
}

// ---- group direction -------------------------------------------------------------------

void InGameUI::DrawGroupDirection(const Camera *camera, AIGroup *group) {
  if (!group || !camera || !GEngine) return;
  const OrientationLook &look = Settings().orientation;
  const OrientationLook::GroupDir &dir = look.groupDir;
  // The difference is taken in milliseconds before the conversion to float, which keeps it exact
  // even late in a long session.
  const float t = float(Glob().time - groupDirectionTime) * 0.001f;
  if (t >= dir.dimmEnd) return;
  float alpha = 1;
  // The division is reached only while dimmStart < t < dimmEnd, so the divisor is positive. With 4
  // and 6 seconds, t = 5.5 gives an alpha of 0.25.
  if (t > dir.dimmStart) alpha = (dir.dimmEnd - t) / (dir.dimmEnd - dir.dimmStart);
  // The first rectangle applies only when both subtitle options are on; otherwise the second one
  // does.
  const HUDPanelRect &r = SubtitlesDisplayOption && SubtitlesOption ? dir.rect : dir.rect2;
  MenuFilledBox(look.cornerElement.GetRef(), FadedColor(look.background, alpha), r.left, r.top, r.width, r.height);
  Texture *image = dir.image.GetRef();
  // The background is already drawn here, so the panel shows up even while its arrow is still
  // loading.
  if (!OrientationFullDetail(image)) return;
  const Vector3P local = OrientationInCamera(*camera, group->GetMainDirection());
  // The arrow is 10% larger than the panel and is clipped to the screen only, so it reaches 5% of
  // the panel's size past each edge.
  const Rect2D square(r.left + r.width * 0.5f - 0.55f * r.width, r.top + r.height * 0.5f - 0.55f * r.height,
                      1.1f * r.width, 1.1f * r.height);
  OrientationImage(image, FadedColor(look.text, alpha), square, HUDTurn::Of(local.X(), local.Z()), Rect2D(0, 0, 1, 1));
}

// ---- tactical display ------------------------------------------------------------------

namespace {
// A horizontal angle and an elevation on the panel.
float TacticalX(const HUDPanelRect &r, float alpha) { return r.left + r.width * 0.5f + r.width * alpha * 0.15915494f; }
// The factor 2/π maps an elevation of π/4 to half the height, so the panel reaches from 45° below
// to 45° above. Up is the smaller y. The horizontal scale covers a full turn, so π lies on the
// right edge.
float TacticalY(const HUDPanelRect &r, float beta) { return r.top + r.height * 0.5f - r.height * beta * 0.63661975f; }

void TacticalFill(PackedColor color, float x0, float y0, float x1, float y1, const Rect2D &clip) {
  // The callers must have checked the engine; this helper uses it directly.
  Draw2DColors pars;
  pars.colorTL = pars.colorTR = pars.colorBL = pars.colorBR = color;
  GEngine->Draw2DNoTexture(pars, GEngine->Convert2DRect(Rect2D(x0, y0, x1 - x0, y1 - y0)), GEngine->Convert2DRect(clip));
}
} // namespace

float InGameUI::TacticalVisibility(EntityAIFull &vehicle, EntityAI &target) const {
  // The distance is handed over squared.
  return vehicle.GetSensingVisibility(&target, vehicle.GetPosition().Distance2(target.GetPosition()));
}

void InGameUI::DrawTacticalDisplay(const Camera *camera, AIBrain *brain) {
  if (!camera || !brain || !GEngine) return;
  const OrientationLook &look = Settings().orientation;
  const OrientationLook::Tactical &tactical = look.tactical;
  const HUDPanelRect &r = tactical.rect;
  const Rect2D panel = OrientationRect(r);
  MenuFilledBox(look.cornerElement.GetRef(), look.background, r.left, r.top, r.width, r.height);

  constexpr float quarter = 0.78539816f, pi = 3.14159265f;
  const float across = std::atan(camera->Left());
  // The camera's half height is limited to 45°, the panel's own range, so the marked field stays
  // inside it.
  const float up = std::fmin(std::atan(camera->Top()), quarter);
  const float y0 = TacticalY(r, up), y1 = TacticalY(r, -up);
  if (across < pi) {
    TacticalFill(tactical.camera, TacticalX(r, -across), y0, TacticalX(r, across), y1, panel);
  } else {
    TacticalFill(tactical.camera, r.left, y0, TacticalX(r, across - 2 * pi), y1, panel);
    TacticalFill(tactical.camera, TacticalX(r, 2 * pi - across), y0, r.left + r.width, y1, panel);
  }

  EntityAIFull *vehicle = CastToEntityAIFull(brain->GetVehicle());
  AIGroup *group = brain->GetGroup();
  // Without a full vehicle or a group there are no targets to show, but the background and the
  // camera's field remain.
  if (!vehicle || !group) return;
  const EntityAIType *vehicleType = vehicle->GetAIType();
  // Laser targets are listed only for a vehicle with a laser scanner; infrared targets need no
  // such equipment here.
  const bool laserScanner = vehicleType && vehicleType->GetFlag(EntityAIType::FlagLaserScanner);
  const EntityType *excluded = GWorld ? GWorld->GetExcludedType() : nullptr;
  const bool enemyTag = Glob().config.IsEnabled(DTEnemyTag);
  Matrix4P toCamera;
  camera->GetInvTransform(toCamera);
  const TargetListInGroup &targets = group->GetTargetList();
  for (int i = 0; i < targets.Count(); ++i) {
    TargetNormal *target = targets.Get(i);
    EntityAI *object = target ? target->GetEntity() : nullptr;
    if (!object || object == vehicle || target->IsGone()) continue;
    const EntityAIType *type = target->GetType();
    if (!type) continue;
    const bool ir = type->GetFlag(EntityAIType::FlagIrTarget);
    const bool laser = type->GetFlag(EntityAIType::FlagLaserTarget) && laserScanner;
    if (!ir && !laser) continue;
    // Visibility is judged from the brain's own vehicle and serves three times: as the limit for
    // showing a target, for hiding its side, and as its opacity.
    const float v = TacticalVisibility(*vehicle, *object);
    if (!(v > 0.01f)) continue;
    if (excluded && type->IsKindOf(excluded) && !type->GetFlag(EntityAIType::FlagAlwaysTarget)) continue;

    // Below a visibility of 0.1 the target's side is replaced by 4, which lies outside the 0 to 2
    // accepted for the neutral colour.
    int side = v < 0.1f ? 4 : target->GetSide();
    bool destroyed = target->IsDestroyed();
    AIBrain *owner = object->CommanderUnit();
    // A disabled object counts as side 3 and gets the civilian colour, unless its commander
    // belongs to the brain's own group.
    if (object->IsDisabled() && !(owner && owner->GetGroup() == group)) side = 3;
    // This comes last on purpose of effect: with enemy tags on, the object's real side and state
    // override what the group knows and both replacements above.
    if (enemyTag) side = object->GetTargetSide(), destroyed = object->IsDestroyed();
    PackedColor color = tactical.unknown;
    // The order decides: destroyed or side 3 first, then friendly, then enemy. Only a side that is
    // neither can be neutral, and whatever is left keeps the unknown colour.
    if (destroyed || side == 3) color = tactical.civilian;
    else if (brain->IsFriendly(side)) color = tactical.friendly;
    else if (brain->IsEnemy(side)) color = tactical.enemy;
    else if (side >= 0 && side <= 2) color = tactical.neutral;
    // Visibility above 1 is cut so that it cannot raise the alpha beyond the colour's own.
    color = FadedColor(color, std::fmin(v, 1.0f));

    Vector3P aim;
    object->AimingPositionDefault(aim);
    // This is a position, so the full transform with the camera's place applies, unlike the
    // directions of the other panels.
    const Vector3P local = toCamera.FastTransform(aim);
    const float alpha = std::atan2(local.X(), local.Z());
    const float beta = std::atan2(local.Y(), std::sqrt(local.X() * local.X() + local.Z() * local.Z()));
    // The small tolerance keeps a target exactly behind the camera, at ±π, from being lost to
    // rounding. Targets beyond 45° up or down are left out, and a NaN angle fails both tests.
    if (!(alpha >= -pi - 1e-6f && alpha <= pi + 1e-6f) || !(beta >= -quarter && beta <= quarter)) continue;
    const float x = TacticalX(r, alpha), y = TacticalY(r, beta);
    // The mark is centred on the point, and 0.008 by 0.01067 makes it square on a 4:3 area. Near
    // an edge the panel cuts it off.
    OrientationPlain(tactical.target.GetRef(), color,
                     Rect2D(x - 0.004f, float(double(y) - 0.005333333745598801), 0.008f, 0.0106666675f), panel);
  }
}
