// The unit info panel of the head-up display: one display per unit info
// class of the shown object's type, loaded from "RscInGameUI", whose
// controls of known idcs show names, clock, speed, altitude, heading, zoom,
// grid, formation, combat mode, bars, cargo, crew and the selected weapon.
#include <cmath>
#include <cstring>

#include "El/ParamFile/paramFile.hpp"
#include "El/Stringtable/stringtable.hpp"
#include "Es/Strings/crt.hpp"
#include "Es/Strings/numberFormat.hpp"
#include "lib/AI/aiSubgroup.hpp"
#include "lib/AI/aiUnit.hpp"
#include "lib/Entities/entityAIType.hpp"
#include "lib/Entities/magazine.hpp"
#include "lib/Entities/magazineType.hpp"
#include "lib/Entities/supply.hpp"
#include "lib/Entities/weaponType.hpp"
#include "lib/Entities/weaponsState.hpp"
#include "lib/Landscape/clock.hpp"
#include "lib/Landscape/landscape.hpp"
#include "lib/Landscape/mapGrid.hpp"
#include "lib/Scene/camera.hpp"
#include "lib/Scene/sceneInterface.hpp"
#include "lib/Ui/controlDrawing.hpp"
#include "lib/Ui/inGameUI.hpp"
#include "lib/Ui/staticControls.hpp"
#include "lib/Vehicles/transport.hpp"
#include "lib/Vehicles/transportType.hpp"
#include "lib/World/glob.hpp"
#include "lib/World/world.hpp"

// ---- shared rules ----------------------------------------------------------------------

RString StringRunText(const char *const *keys, int count, int index) {
  // An index outside 0 to count - 1 gives an empty string, so a caller can pass an enum value
  // straight from the game state without checking it first.
  if (index < 0 || index >= count) return RString();
  return LocalizeStringByName(keys[index]);
}

float ExperienceProgress(float experience, int rank) {
  // Progress is measured from the threshold of the current rank. Rank 6 has no next threshold
  // here, so its own base serves as the span.
  const float base = GetRankExperience(rank);
  const float span = rank >= 6 ? base : GetRankExperience(rank + 1) - base;
  // A zero or non-finite span has to stop here, before the division below.
  if (!(span != 0) || !std::isfinite(span)) return 0;
  // The 0.9 factor leaves headroom: halfway to the next rank gives 0.45 and the threshold itself
  // 0.9. A full 1 needs about 1.11 spans of experience.
  const float progress = (experience - base) / span * 0.9f;
  // The negated comparison catches NaN as well as negative progress, for example experience that
  // lies below the base of the rank.
  if (!(progress > 0)) return 0;
  return progress < 1 ? progress : 1;
}

RString OpticsZoomText(float fieldOfView) {
  // Zero, negative, NaN and infinite views give no text, which also keeps the division below
  // defined.
  if (!(fieldOfView > 0) || !std::isfinite(fieldOfView)) return RString();
  char text[64];
  // A view of 0.25 counts as unmagnified and gives "1.0x"; a narrower 0.05 gives "5.0x".
  std::snprintf(text, sizeof text, "%.1fx", 0.25 / double(fieldOfView));
  return RString(text);
}

// ---- the panel display -----------------------------------------------------------------

void DisplayUnitInfo::Load(const ParamEntry *cls) {
  Init();
  // The bindings must be cleared before the resource is loaded, because OnCreateCtrl fills them.
  // Pointers left from an earlier class would otherwise still be handed out by Bound.
  for (Control *&bound : _bound) bound = nullptr;
  _heading = nullptr;
  _experienceWidth = 0;
  updateHeightByCrew = updateWidthByCrew = updateWidthByWeapon = true;
  // A null class leaves a panel with nothing bound. The fillers then find no control to write, and
  // DrawUnitInfo sees no content and does not draw it.
  if (!cls) return;
  LoadDisplayResource(cls);
  updateHeightByCrew = ControlReadFloat(*cls, "updateHeightByCrew", 1) != 0;
  updateWidthByCrew = ControlReadFloat(*cls, "updateWidthByCrew", 1) != 0;
  updateWidthByWeapon = ControlReadFloat(*cls, "updateWidthByWeapon", 1) != 0;
}

Control *DisplayUnitInfo::OnCreateCtrl(int32_t type, int32_t idc, const ParamEntry &cls) {
  Control *control = Display::OnCreateCtrl(type, idc, cls);
  if (!control) return control;
  // The bindings do not own the controls, they only index them by idc. If a resource repeats an
  // idc, the control created last is the one bound.
  if (idc >= FirstIdc && idc <= LastIdc) _bound[idc - FirstIdc] = control;
  else if (idc == HeadingIdc) _heading = control;
  // The full width is remembered at creation because Names later shrinks this control. Scaling
  // from its current width would compound the shrinking on every frame.
  if (idc == 106) _experienceWidth = control->GetPosition().w;
  return control;
}

// Null means either an idc outside the known ones or a control that the loaded class does not
// define, so callers have to check the result.
Control *DisplayUnitInfo::Bound(int idc) const {
  if (idc >= FirstIdc && idc <= LastIdc) return _bound[idc - FirstIdc];
  return idc == HeadingIdc ? _heading : nullptr;
}

// ---- look ------------------------------------------------------------------------------

void UnitInfoLook::Read(const ParamEntry &ui) {
  // Each class is optional: when one is absent, the fields it would set keep the values they had
  // before the call.
  if (ParamEntryPtr bar = ControlClassEntry(ui, "Bar")) {
    ControlReadColor(*bar, "colorGreen", green);
    ControlReadColor(*bar, "colorYellow", yellow);
    ControlReadColor(*bar, "colorRed", red);
    ControlReadColor(*bar, "colorBlinkOn", blinkOn);
    ControlReadColor(*bar, "colorBlinkOff", blinkOff);
  }
  if (ParamEntryPtr info = ControlClassEntry(ui, "PlayerInfo")) {
    dimmStart = ControlReadFloat(*info, "dimmStartTime");
    dimmEnd = ControlReadFloat(*info, "dimmEndTime");
    if (ParamEntryPtr health = ControlClassEntry(*info, "HealthBar"))
      stallWarning = ControlReadFloat(*health, "stallWarning");
  }
  ControlReadColor(ui, "colorText", text);
  // The three weapon state colours come from the global "RscInGameUI" class and not from the entry
  // passed in, so they are looked up separately.
  ParamEntryPtr rsc = Pars().FindEntry("RscInGameUI");
  if (rsc && rsc->IsClass()) {
    ControlReadColor(*rsc, "colorReady", ready);
    ControlReadColor(*rsc, "colorPrepare", prepare);
    ControlReadColor(*rsc, "colorUnload", unload);
  }
}

PackedColor UnitInfoLook::BarColor(float value, bool blinkPhase) const {
  if (value > 0.5f) return green;
  if (value > 0.3f) return yellow;
  if (value > 0.15f) return red;
  return blinkPhase ? blinkOn : blinkOff;
}

// ---- filling ---------------------------------------------------------------------------

namespace {
// The key tables are indexed directly by the numeric rank, combat mode and formation, so their
// order must match those values. Rank 2, for instance, picks "STR_SERGEANT".
constexpr const char *UnitInfoRankKeys[] = {"STR_PRIVATE", "STR_CORPORAL", "STR_SERGEANT", "STR_LIEUTENANT",
                                            "STR_CAPTAIN", "STR_MAJOR",    "STR_COLONEL"};
constexpr const char *UnitInfoCombatKeys[] = {"STR_IGNORE", "STR_BYPASS", "STR_WHITE", "STR_CONTACT", "STR_ENGAGE"};
constexpr const char *UnitInfoFormationKeys[] = {"STR_COLUMN", "STR_STAGGERED", "STR_WEDGE",
                                                 "STR_ECHL",   "STR_ECHR",      "STR_VEE",
                                                 "STR_LINE",   "STR_DIAMOND",   "STR_FILE"};
// Multipliers for display only: radians to degrees, metres to feet and metres per second to knots.
// An autopilot altitude of 100 is shown as about 328.
constexpr float UnitInfoRadToDeg = 57.295776f;
constexpr float UnitInfoFeet = 3.28084f;
constexpr float UnitInfoKnots = 1.943856f;
constexpr float UnitInfoMaxAltitude = 99999.0f;

// Fills one panel's controls; answers whether anything it shows changed.
class UnitInfoFiller {
public:
  // The filler keeps references to the panel and the look, so both must outlive it. DrawUnitInfo
  // builds a new one for each panel and frame, which also resets the changed flag.
  UnitInfoFiller(DisplayUnitInfo &panel, const UnitInfoLook &look, bool blink) : _panel(panel), _look(look), _blink(blink) {}

  // The caller sets these fields before any filling method runs. Brain and person may be null, but
  // shown and vehicle must not be: Motion, Bars and Cargo dereference them unchecked.
  AIBrain *brain = nullptr;
  Person *person = nullptr;
  EntityAI *shown = nullptr;
  EntityAI *vehicle = nullptr;
  int seeFlags = 0;

  // Once set, this stays true for the life of the filler. DrawUnitInfo uses it to restart the
  // dimming timer, so whatever sets it brings a faded panel back to full strength.
  bool changed = false;

  // The control is made visible before its text is compared, so a line hidden earlier returns even
  // if its text is the same as before. An empty text clears the line but leaves the control
  // visible.
  void Text(int idc, const RString &text) {
    Control *control = _panel.Bound(idc);
    if (!control) return;
    Show(control, true);
    if (ITextContainer *container = GetTextContainer(control)) changed |= container->SetTextIfChanged(text);
  }
  // A colour change does not count as a content change, so a weapon line that only changes its
  // reload colour does not restart the dimming.
  void Color(int idc, PackedColor color) {
    if (ITextContainer *container = GetTextContainer(_panel.Bound(idc))) container->SetTextColor(color);
  }
  void Hide(int idc) {
    if (Control *control = _panel.Bound(idc)) Show(control, false);
  }
  void Bar(int idc, float value) {
    auto *bar = dynamic_cast<CProgressBar *>(_panel.Bound(idc));
    if (!bar) return;
    const float before = bar->GetPos();
    // NaN is stored as 0. Kept as NaN, it would compare unequal to itself on every frame, and the
    // panel would never start to dim.
    bar->SetPos(std::isnan(value) ? 0.0f : value);
    bar->SetBarColor(_look.BarColor(bar->GetPos(), _blink));
    // The comparison uses the position the bar itself reports, not the requested value. Blinking
    // alone changes only the colour and is not counted.
    changed |= before != bar->GetPos();
  }

  void Names();
  void Motion();
  void Bars();
  void Cargo();
  void Crew();
  void Weapon();

private:
  void Show(Control *control, bool show) {
    // Only a real flip of visibility counts as a change; hiding a line that is already hidden must
    // leave the dimming timer alone.
    if (control->IsVisible() == show) return;
    control->ShowCtrl(show);
    changed = true;
  }
  // The crew lines' and weapon lines' resizing of the background.
  void FitCrew(Control *lines[3], int used);
  void FitWeapon();

  DisplayUnitInfo &_panel;
  const UnitInfoLook &_look;
  bool _blink;
};

void UnitInfoFiller::Names() {
  // The clock is written straight into the control without touching the changed flag, so passing
  // time does not keep the panel lit.
  if (auto *clock = dynamic_cast<CStaticTime *>(_panel.Bound(101))) clock->GetClock() = Glob().clock;
  if (_panel.Bound(102)) {
    char date[256] = "";
    const RString format = LocalizeStringByName("STR_DATE_FORMAT");
    Glob().clock.FormatTime(format.Data() ? format.Data() : "", date, sizeof date);
    Text(102, RString(date));
  }
  if (person) Text(103, person->GetPersonName());
  AIUnit *unit = brain ? brain->GetUnit() : nullptr;
  AIGroup *group = brain ? brain->GetGroup() : nullptr;
  if (unit && group && _panel.Bound(104)) {
    const RString rank = StringRunText(UnitInfoRankKeys, int(unit->GetRank()));
    const RString &name = group->GetName();
    char text[512];
    // Null string data is replaced by "" because "%s" must not receive a null pointer. Unit 2 of
    // group "Alpha" with rank 2 reads "2 Alpha: " followed by the localized sergeant text. Longer
    // results are cut to the buffer.
    std::snprintf(text, sizeof text, "%d %s: %s", brain->GetUnitNumber(), name.Data() ? name.Data() : "",
                  rank.Data() ? rank.Data() : "");
    Text(104, RString(text));
  }
  if (unit && _panel.Bound(106)) {
    Control *bar = _panel.Bound(106);
    const Control::Rect &at = bar->GetPosition();
    // The bar is drawn as a plain control whose width is the stored full width times the progress:
    // with a full width of 0.2 and progress 0.45 it becomes 0.09.
    const float width = _panel.ExperienceWidth() * ExperienceProgress(unit->GetExperience(), int(unit->GetRank()));
    if (at.w != width) bar->SetPos(at.x, at.y, width, at.h), changed = true;
  }
  if (brain) Text(107, StringRunText(UnitInfoCombatKeys, brain->GetCombatMode()));
  if (const EntityAIType *type = vehicle ? vehicle->GetAIType() : nullptr) Text(120, type->GetDisplayName());
  if (AISubgroup *subgroup = brain ? brain->GetSubgroup() : nullptr)
    Text(123, StringRunText(UnitInfoFormationKeys, subgroup->GetFormation()));
  else Text(123, RString());
}

void UnitInfoFiller::Motion() {
  // Metres per second become km/h, so 10 reads 36. The next statement turns a non-finite speed
  // into 0 and caps it at 1e9, so that the rounded value fits an int32_t.
  const float speed = shown->GetSpeed().Size() * 3.6f;
  Text(121, FormatSingleInteger(LocalizeStringByName("STR_UI_SPEED").Data(), int32_t(std::lround(std::isfinite(speed) ? std::fmin(speed, 1e9f) : 0.0f))));
  // Speed and altitude belong to the shown object, while stall, autopilot and optics come from the
  // vehicle. The two differ for a person riding in cargo.
  auto *full = CastToEntityAIFull(vehicle);
  Color(121, full && full->GetStallValue() > _look.stallWarning ? PackedColor(0xFFDE3C3C) : _look.text);

  const Vector3P at = shown->GetPosition();
  float surface = 0;
  if (GLandscape) surface = GLandscape->RoadSurfaceYAboveWaterPos(at);
  float altitude = at.Y() - surface;
  // The negated test sends NaN to 0 along with heights below the surface. With the upper cap,
  // 120000 becomes 99999 and the rounding below stays in range.
  altitude = !(altitude > 0) ? 0 : altitude > UnitInfoMaxAltitude ? UnitInfoMaxAltitude : altitude;
  Text(122, FormatSingleInteger(LocalizeStringByName("STR_UI_ALT").Data(), int32_t(std::lround(altitude))));

  Camera *camera = GScene ? GScene->GetCamera() : nullptr;
  // The heading follows the camera, not the vehicle, and needs the compass flag. Without the flag
  // or a camera the line is hidden.
  if ((seeFlags & InGameUI::SeeCompass) && camera) {
    const Vector3P dir = camera->Transform().Direction();
    const int heading = int(std::lround(ViewHeading(dir.X(), dir.Z()) * UnitInfoRadToDeg));
    char text[32];
    std::snprintf(text, sizeof text, "%d", heading);
    Text(148, RString(text));
  } else {
    Hide(148);
  }

  float wantedAltitude = 0, wantedSpeed = 0;
  // The two wanted values are used only when the call answers true; otherwise both lines are
  // hidden so that no stale target remains.
  if (full && full->GetAutopilotWanted(wantedAltitude, wantedSpeed)) {
    Text(128, FormatSingleFloat(LocalizeStringByName("STR_UI_ALT_WANTED").Data(), wantedAltitude * UnitInfoFeet));
    Text(129, FormatSingleFloat(LocalizeStringByName("STR_UI_SPEED_WANTED").Data(), wantedSpeed * UnitInfoKnots));
  } else {
    Hide(128);
    Hide(129);
  }
  if (_panel.Bound(130)) Text(130, PositionToGrid(at));

  // Outside the optics view the text stays empty, which clears the zoom line instead of hiding its
  // control.
  RString zoom;
  if (camera && GWorld && GWorld->GetCameraTypeBlended() == 1 && full && full->GetOpticsView(person))
    zoom = OpticsZoomText(camera->Left());
  Text(131, zoom);
}

void UnitInfoFiller::Bars() {
  Bar(109, person ? 1 - shown->GetTotalDamage() : 0.0f);
  Bar(111, 1 - vehicle->GetTotalDamage());
  const EntityAIType *type = vehicle->GetAIType();
  const float capacity = type ? type->GetFuelCapacity() : 0;
  // A type without fuel capacity gives an empty bar instead of a division by zero. Fuel 30 of 120
  // gives 0.25, which is red.
  Bar(113, capacity != 0 ? vehicle->GetFuel() / capacity : 0.0f);
}

void UnitInfoFiller::Cargo() {
  const EntityAIType *type = vehicle->GetAIType();
  const auto *transport = dynamic_cast<const Transport *>(vehicle);
  const auto *transportType = transport ? dynamic_cast<const TransportType *>(type) : nullptr;
  // At least one cargo place is needed for the line to appear; an empty transport then shows 0.
  // The loop counts only places that hold a man.
  if (transportType && transportType->GetMaxCargo() >= 1) {
    int seated = 0;
    for (const ManCargoItem &item : transport->GetManCargo()) seated += item.GetMan() ? 1 : 0;
    Text(114, FormatSingleInteger(LocalizeStringByName("STR_UI_CARGO_INF").Data(), seated));
  } else {
    Hide(114);
  }
  const auto *full = CastToEntityAIFull(vehicle);
  const Supply *supply = full ? full->GetSupply() : nullptr;
  struct Row {
    int idc;
    float capacity;
    const char *key;
    float amount;
  } rows[] = {
      {115, type ? type->GetTransportFuel() : 0, "STR_UI_CARGO_FUEL", supply ? supply->GetFuelCargo() : 0},
      {116, type ? type->GetTransportRepair() : 0, "STR_UI_CARGO_REPAIR", supply ? supply->GetRepairCargo() : 0},
      {117, type ? type->GetTransportAmmo() : 0, "STR_UI_CARGO_AMMO", supply ? supply->GetAmmoCargo() : 0},
  };
  for (const Row &row : rows) {
    // Capacity decides whether a row is visible, and the amount is only its text. A fuel carrier
    // that has run dry therefore still shows its line with 0.
    if (row.capacity > 0) Text(row.idc, FormatSingleFloat(LocalizeStringByName(row.key).Data(), row.amount));
    else Hide(row.idc);
  }
}

void UnitInfoFiller::Crew() {
  // This is the order in which the lines are filled, and it differs from the idc order. FitCrew
  // stacks them in the same order, starting from the first.
  Control *lines[3] = {_panel.Bound(125), _panel.Bound(127), _panel.Bound(126)};
  if (!lines[0] || !lines[1] || !lines[2]) return;
  const auto *transport = dynamic_cast<const Transport *>(vehicle);
  int used = 0;
  if (transport && GWorld && GWorld->GetMode() == World::GModeNetware) {
    for (AIBrain *seat : {transport->ObserverBrain(), transport->GunnerBrain(), transport->DriverBrain()}) {
      Person *crew = seat ? CastToPerson(seat->GetPerson()) : nullptr;
      // Empty seats and crew who are not players take no line, so names close up. With a
      // non-player observer, a player gunner gets 125, a player driver 127, and 126 is hidden.
      if (!crew || !crew->IsPlayer()) continue;
      Text(lines[used]->GetIDC(), crew->GetPersonName());
      ++used;
    }
  }
  for (int k = used; k < 3; ++k) Hide(lines[k]->GetIDC());
  FitCrew(lines, used);
}

void UnitInfoFiller::FitCrew(Control *lines[3], int used) {
  Control *background = _panel.Bound(124);
  if (!background || used == 0) return;
  // The rectangle is copied so that the final comparison is made against the size from before the
  // fitting.
  const Control::Rect bg = background->GetPosition();
  const Control::Rect first = lines[0]->GetPosition();
  float width = bg.w, height = bg.h;
  if (_panel.updateWidthByCrew) {
    const float gap = first.x - bg.x;
    float widest = 0;
    for (int k = 0; k < used; ++k)
      if (auto *text = dynamic_cast<CStatic *>(lines[k])) widest = std::fmax(widest, text->GetTextWidth());
    // The margin left of the first line is repeated on the right: a gap of 0.02 and a widest name
    // of 0.20 ask for 0.24. The maximum with the current width means this step can widen the
    // background but not narrow it.
    width = std::fmax(width, 2 * gap + widest);
  }
  if (_panel.updateHeightByCrew) {
    // Used lines are stacked without spacing from the top of the first one, each keeping its own
    // x, width and height. The final y is the bottom edge that the background must reach.
    float y = first.y;
    for (int k = 0; k < used; ++k) {
      const Control::Rect at = lines[k]->GetPosition();
      lines[k]->SetPos(at.x, y, at.w, at.h);
      y += at.h;
    }
    height = std::fmax(height, y - bg.y);
  }
  if (width != bg.w || height != bg.h) background->SetPos(bg.x, bg.y, width, height);
}

void UnitInfoFiller::Weapon() {
  auto *full = CastToEntityAIFull(vehicle);
  TurretContext context;
  bool station = false;
  if (full) {
    const auto *transport = dynamic_cast<const Transport *>(full);
    // A commander who has taken manual fire sees the primary gunner's weapons. Otherwise the
    // person's own seat turret is preferred if it is accepted as a weapon station, with the
    // primary gunner's turret as the fallback.
    if (transport && transport->IsManualFire() && full->GetCommanderBrain() == brain)
      station = full->FindPrimaryGunnerTurret(context);
    else if (full->GetSeatTurret(person, context) && full->AcceptsWeaponStation(context))
      station = true;
    else
      station = full->FindPrimaryGunnerTurret(context);
  }
  // The context is read only if a turret was found; without one the weapons stay null and both
  // lines are hidden below.
  const WeaponsState *weapons = station ? context._weapons : nullptr;
  const int selected = weapons ? weapons->GetCurrentWeapon() : -1;
  if (!weapons || selected < 0 || selected >= weapons->CountSlots()) {
    Hide(118);
    Hide(119);
    return;
  }
  const MagazineSlot &slot = weapons->GetSlot(selected);
  Text(118, slot._weapon ? slot._weapon->GetDisplayName() : RString());
  const Magazine *magazine = slot._magazine.GetRef();
  const MagazineType *type = magazine ? magazine->GetType() : nullptr;
  const int count = magazine ? magazine->GetAmmo() : 0;
  int others = 0, carried = 0;
  if (type) {
    for (const Ref<Magazine> &other : weapons->GetMagazines()) {
      // Only magazines of the loaded type that still hold rounds are counted. The loaded one is
      // told apart by identity, so another magazine of equal type and count still adds to the
      // others.
      if (!other || other->GetType() != type || other->GetAmmo() <= 0) continue;
      ++carried;
      if (other.GetRef() != magazine) ++others;
    }
  }
  char text[64];
  // For single-round magazines the number carried is shown instead of the rounds loaded. Otherwise
  // 20 rounds with two further magazines read "20 | 2", and without spares just "20".
  if (type && type->GetMaxAmmo() == 1) std::snprintf(text, sizeof text, "%d", carried);
  else if (others > 0) std::snprintf(text, sizeof text, "%d | %d", count, others);
  else std::snprintf(text, sizeof text, "%d", count);
  Text(119, RString(text));

  // The unload colour is the default and stays for a missing or empty magazine and for block state
  // 2.
  PackedColor color = _look.unload;
  if (magazine && count > 0 && !(full && full->HasBlockState(2))) {
    // A magazine change in progress counts as a full wait; otherwise the remaining share of the
    // reload time is used. A share of 0 is ready, 0.1 prepare and 0.5 unload. A zero duration
    // counts as ready and is never divided by.
    const float r = magazine->_reloadMagazine > 0 ? 1.0f
                    : magazine->_reloadDuration > 0 ? magazine->_reload / magazine->_reloadDuration
                                                    : 0.0f;
    color = r <= 0 ? _look.ready : r <= 0.2f ? _look.prepare : _look.unload;
  }
  Color(118, color);
  Color(119, color);
  if (_panel.updateWidthByWeapon) FitWeapon();
}

void UnitInfoFiller::FitWeapon() {
  auto *name = dynamic_cast<CStatic *>(_panel.Bound(118));
  auto *ammo = dynamic_cast<CStatic *>(_panel.Bound(119));
  Control *background = _panel.Bound(124);
  if (!name || !ammo || !background) return;
  const Control::Rect bg = background->GetPosition();
  const Control::Rect line = name->GetPosition();
  const float gap = line.x - bg.x;
  // The widest text plus three gaps sets the background, and the lines get two gaps less. Text of
  // 0.20 with a gap of 0.02 gives 0.26 and 0.22. Unlike FitCrew, this can also narrow the
  // background.
  const float width = std::fmax(name->GetTextWidth(), ammo->GetTextWidth()) + 3 * gap;
  // Resizing around the centre keeps both the centre and the left gap, so running this again on
  // the next frame with the same texts gives the same layout, apart from rounding.
  const float centre = bg.x + bg.w * 0.5f;
  for (Control *control : {static_cast<Control *>(name), static_cast<Control *>(ammo)}) {
    const Control::Rect at = control->GetPosition();
    control->SetPos(centre - width * 0.5f + gap, at.y, width - 2 * gap, at.h);
  }
  background->SetPos(centre - width * 0.5f, bg.y, width, bg.h);
}
} // namespace

// ---- the panels ------------------------------------------------------------------------

void InGameUI::DrawUnitInfo(EntityAI *vehicleIn) {
  World *world = GWorld;
  if (!world) return;
  AIBrain *brain = world->GetControllingBrain(world->GetCameraOn());
  if (!brain) return;
  EntityAI *vehicle = CastToEntityAI(brain->GetVehicle());
  if (!vehicle) vehicle = vehicleIn;
  Person *person = CastToPerson(brain->GetPerson());
  // A person in cargo is shown in place of the vehicle, so the panel classes come from the
  // person's type, while fuel, cargo, crew and weapon are still read from the vehicle.
  EntityAI *shown = brain->IsInCargo() && person ? person : vehicle;
  if (!shown || !vehicle) return;
  const EntityAIType *type = shown->GetAIType();
  static const AutoArray<RStringB> noNames;
  const AutoArray<RStringB> &names = type ? type->GetUnitInfoTypes() : noNames;

  const HUDSettings &settings = Settings();
  const UnitInfoLook &look = settings.unitInfo;
  HUDFrame frame;
  const int seeFlags = GatherHUDFrame(frame) ? frame.seeFlags : 0;
  const int32_t now = Glob().time;
  // Rows are matched to names by index and kept between frames, so a panel is reloaded only when
  // the name at its index changes.
  _unitInfoPanels.Resize(names.Size());
  ParamEntryPtr resources = Pars().FindEntry("RscInGameUI");
  for (int i = 0; i < names.Size(); ++i) {
    UnitInfoPanel &row = _unitInfoPanels[i];
    const bool fresh = !row.panel;
    if (fresh) row.panel = new DisplayUnitInfo();
    DisplayUnitInfo &panel = *row.panel;
    bool changed = false;
    const char *name = names[i].Data() ? names[i].Data() : "";
    if (fresh || stricmp(row.name.Data() ? row.name.Data() : "", name) != 0) {
      // The name is stored even if no such class is found, so a failed lookup leaves an empty
      // panel and is not repeated on every frame.
      row.name = RString(name);
      ParamEntryPtr cls = resources && resources->IsClass() ? resources->FindEntry(name) : ParamEntryPtr();
      panel.Load(cls && cls->IsClass() ? cls.GetPointer() : nullptr);
      row.shownTime = now;
      // A newly loaded panel counts as changed, which starts its dimming time from now.
      changed = true;
    }
    UnitInfoFiller filler(panel, look, blinkState);
    filler.brain = brain, filler.person = person, filler.shown = shown, filler.vehicle = vehicle;
    filler.seeFlags = seeFlags;
    filler.Names();
    filler.Motion();
    filler.Bars();
    filler.Cargo();
    filler.Crew();
    filler.Weapon();
    if (changed || filler.changed) panel.contentTime = now;

    // This runs before the visibility checks, so a panel that is not drawn still moves the hint.
    // With several backgrounds, the last one decides.
    if (Control *background = panel.Bound(124)) {
      const Control::Rect &at = background->GetPosition();
      hintTop = at.y + at.h + 0.02f;
    }
    // Milliseconds since the last change become seconds. Types without the flag keep t at 0, so
    // their age never dims them.
    const float t = type && type->GetFlag(EntityAIType::FlagHideUnitInfo) ? float(now - panel.contentTime) / 1000.0f : 0.0f;
    Control *weapon = panel.Bound(118), *speed = panel.Bound(121);
    // Visibility is tested after the filling because Text and Hide have just set it. A panel
    // showing neither a weapon nor a speed line is skipped.
    const bool content = (weapon && weapon->IsVisible()) || (speed && speed->IsVisible());
    if (!(t < look.dimmEnd) || !content || !panel.AreAllReady()) continue;
    float alpha = 1;
    // This point is reached only with t between dimmStart and dimmEnd, so the divisor is positive.
    // With a start of 4 and an end of 8, t = 6 gives an alpha of 0.5.
    if (t > look.dimmStart) alpha = (look.dimmEnd - t) / (look.dimmEnd - look.dimmStart);
    panel.OnDraw(nullptr, alpha);
  }
}
