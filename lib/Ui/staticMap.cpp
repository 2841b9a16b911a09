/*
 * Draws on a scale and an offset to tie the world to the screen: UpdateMetrics turns the scale
 * into the world's width and height in screen units, the offset places its corner, and
 * WorldToScreen and ScreenToWorld convert with both. A constructor reads the resources, then runs
 * Construct, which needs the default scale to be set. Keys, the mouse wheel, dragging and timed
 * flights change the scale or the offset, and UpdateView applies held keys and flights as time
 * passes. Any change of scale must be followed by UpdateMetrics before a conversion is made, since
 * the conversions use the derived sizes.
 */
#include "lib/Ui/staticMap.hpp"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>
#include <string>

#include "El/ParamFile/paramFile.hpp"
#include "El/QStream/dataFileNames.hpp"
#include "Es/Framework/appFrame.hpp"
#include "lib/AI/aiBrain.hpp"
#include "lib/Engine/paramFileExt.hpp"
#include "lib/Engine/txtBank.hpp"
#include "lib/Landscape/landscape.hpp"
#include "lib/Landscape/landscapeWalks.hpp"
#include "lib/Scene/interpolator.hpp"
#include "lib/Ui/controlDrawing.hpp"
#include "lib/Ui/input.hpp"
#include "lib/Ui/uiDisplays.hpp"
#include "lib/World/glob.hpp"
#include "lib/World/world.hpp"

namespace {

// The numeric keypad keys that scroll and zoom the map (DirectInput codes).
constexpr int32_t MapKeyPad7 = 71, MapKeyPad8 = 72, MapKeyPad9 = 73, MapKeyPadMinus = 74, MapKeyPad4 = 75,
                  MapKeyPad6 = 77, MapKeyPadPlus = 78, MapKeyPad1 = 79, MapKeyPad2 = 80, MapKeyPad3 = 81,
                  MapKeyPadMultiply = 55;

// The two ranges, 71 to 75 and 77 to 81, take in minus (74) and plus (78), so the zoom keys are
// held keys like the scroll keys. 76 between them is left out, and multiply (55) is handled apart
// in OnKeyDown.
bool MapIsScrollKey(int32_t key) { return (key >= MapKeyPad7 && key <= MapKeyPad4) || (key >= MapKeyPad6 && key <= MapKeyPad3); }

// Stands in for the resource class where a map is built without one. It is static because the base
// constructor takes a reference, which must outlive the call.
const ParamClass &MapEmptyClass() {
  static ParamClass empty;
  return empty;
}

// A member through the reporting lookup (a missing one reads the error
// entry's value).
float MapReadFloat(const ParamEntry &cls, const char *name) {
  ParamEntryPtr entry = cls >> name;
  return entry && !entry->IsClass() && !entry->IsArray() ? entry->GetFloat() : 0.0f;
}
bool MapReadBool(const ParamEntry &cls, const char *name) {
  ParamEntryPtr entry = cls >> name;
  return entry && !entry->IsClass() && !entry->IsArray() && entry->GetBool();
}
// Arrays of three or four numbers; anything else reads white.
PackedColor MapReadColor(const ParamEntry &cls, const char *name) {
  ParamEntryPtr entry = cls >> name;
  PackedColor color;
  if (entry && entry->IsArray()) (void)TryGetPackedColor(color, *entry);
  else color = PackedColor(0xFFFFFFFFu);
  return color;
}
// Gives a null picture without an engine, a texture bank or a name, so a map can be built before
// the engine exists.
Ref<Texture> MapLoadPicture(const RString &name) {
  AbstractTextBank *bank = GEngine ? GEngine->TextBank() : nullptr;
  if (!bank || name.GetLength() == 0) return Ref<Texture>();
  return bank->Load(NormalizeTextureName(name).Data());
}
Ref<Texture> MapReadPicture(const ParamEntry &cls, const char *name) {
  ParamEntryPtr entry = cls >> name;
  return entry && !entry->IsClass() && !entry->IsArray() ? MapLoadPicture(entry->GetValue()) : Ref<Texture>();
}
// The size is read even when the font is not loaded, so a result can hold a null font with a valid
// size.
CStaticMap::MapFont MapReadFont(const ParamEntry &cls, const char *font, const char *size) {
  CStaticMap::MapFont out;
  ParamEntryPtr entry = cls >> font;
  if (entry && !entry->IsClass() && !entry->IsArray() && GEngine) {
    const FontID id = GetFontID(entry->GetValue().Data());
    out.font = GEngine->LoadFont(id.name, id.languageId);
  }
  out.size = MapReadFloat(cls, size);
  return out;
}

// ReadClass stores the colour of entry i in _colors[i], so the order here must match the colour
// indices. A name put in the middle would shift each colour after it.
constexpr const char *MapColorKeys[MapColorCount] = {
    "colorOutside",        "colorSea",          "colorForest",         "colorRocks",
    "colorCountlines",     "colorCountlinesWater", "colorMainCountlines", "colorMainCountlinesWater",
    "colorForestBorder",   "colorRocksBorder",  "colorPowerLines",     "colorRailWay",
    "colorNames",          "colorLevels"};
constexpr const char *MapDensityKeys[MapDensityCount] = {
    "ptsPerSquareSea", "ptsPerSquareTxt",     "ptsPerSquareCLn",  "ptsPerSquareExp", "ptsPerSquareCost",
    "ptsPerSquareFor", "ptsPerSquareForEdge", "ptsPerSquareRoad", "ptsPerSquareObj"};
// Each pair names the font and its size, in the order of the font indices.
constexpr const char *MapFontKeys[MapFontCount][2] = {
    {"fontLabel", "sizeExLabel"}, {"fontGrid", "sizeExGrid"}, {"fontUnits", "sizeExUnits"},
    {"fontNames", "sizeExNames"}, {"fontInfo", "sizeExInfo"}, {"fontLevel", "sizeExLevel"}};
constexpr const char *MapSymbolClasses[MapSymbolCount] = {
    "Tree",       "SmallTree", "Bush",       "Cross",       "Rock",     "Bunker",  "Fortress", "Fountain",
    "ViewTower",  "Lighthouse", "Quay",      "BusStop",     "Transmitter", "Stack", "Watertower", "Church",
    "Chapel",     "Fuelstation", "Hospital", "Ruin",        "Tourism",  "Waypoint", "WaypointCompleted"};
// The island colours read after "colorMe" (and "colorMe2") until the path
// textures.
constexpr const char *MapIslandLaterKeys[] = {
    "colorPlayable",      "colorSelect",          "colorSensor",     "colorDragging", "colorExposureEnemy",
    "colorExposureUnknown", "colorTracks",        "colorRoads",      "colorMainRoads", "colorTracksFill",
    "colorRoadsFill",     "colorMainRoadsFill",   "colorGrid",       "colorGridMap",  "colorCheckpoints",
    "colorCamera",        "colorMissions",        "colorActiveMission", "colorPath",  "colorPathDone"};
// ReadIslandMap stores these with the same running index right after the colours of
// MapIslandLaterKeys. Adding or moving a key in either list therefore shifts the indices of the
// colours behind it.
constexpr const char *MapIslandLastKeys[] = {"colorInfoMove", "colorGroups", "colorActiveGroup", "colorSync",
                                             "colorLabelBackground"};

// A scale limit that is not above 0 (or not a number) would make every
// conversion infinite.
bool MapScaleUsable(float scale) { return std::isfinite(scale) && scale > 0; }

} // namespace

// The position of a name is the cursor kind that GetCursorKind returns and the index into
// _cursors. Construct starts with the first one.
const char *const CStaticMap::CursorTypeNames[CursorTypeCount] = {
    "Arrow", "Track", "Move", "Scroll", "Watch", "Rotate", "Track3D", "Move3D", "Rotate3D", "Raise3D"};

CStaticMap::CStaticMap(ControlsContainer *parent, int32_t idc, const ParamEntry &cls, float scaleMin,
                       float scaleMax, float scaleDefault, int32_t type)
    : CStatic(parent, type, idc, cls) {
  // A limit that is not above 0 would give infinite conversions: it is
  // reported, and SetScale never takes such a scale.
  if (!MapScaleUsable(scaleMin) || !MapScaleUsable(scaleMax) || !MapScaleUsable(scaleDefault))
    ShowErrorMessageLevel(3, "%s: the map scales (scaleMin %g, scaleMax %g, scaleDefault %g) must be above 0",
                          cls.GetContext().Data(), double(scaleMin), double(scaleMax), double(scaleDefault));
  // The limits are stored even when they are unusable, because SetScale tests the scale after
  // clamping to them. An unusable default is not stored, as Construct copies the default straight
  // into _scale and UpdateMetrics divides by it.
  _scaleMin = scaleMin, _scaleMax = scaleMax;
  if (MapScaleUsable(scaleDefault)) _scaleDefault = scaleDefault;
  if (GWorld) {
    ParamEntryPtr worlds = Pars() >> "CfgWorlds";
    // Data may be null for an empty name, so an empty literal takes its place.
    ParamEntryPtr world = worlds >> (GWorld->GetCurrentWorldName().Data() ? GWorld->GetCurrentWorldName().Data() : "");
    ParamEntryPtr center = world >> "centerPosition";
    float x = 0, z = 0;
    if (center && center->IsArray() && center->GetSize() >= 2) x = (*center)[0].GetFloat(), z = (*center)[1].GetFloat();
    const float size = WorldSize();
    // The centre is kept inside the world: with a world size of 12800, an x of 20000 becomes
    // 12800. NaN is replaced first because it would pass through the clamp unchanged. Without a
    // landscape the size is 0 and so is the centre.
    _defaultCenter = Vector3P(std::clamp(std::isnan(x) ? 0.0f : x, 0.0f, size), 0,
                              std::clamp(std::isnan(z) ? 0.0f : z, 0.0f, size));
    _gridNumbersOverLines = MapReadBool(*world, "gridNumbersOverLines");
  }
  ReadClass(cls);
  EnableCtrl(true);
  ReadIslandMap();
  Construct();
}

// Builds a map without a resource class or a parent. The colours are set to white here because
// ReadClass and ReadIslandMap do not run.
CStaticMap::CStaticMap(int32_t type, int32_t idc) : CStatic(nullptr, type, idc, MapEmptyClass()) {
  _idc = idc;
  for (PackedColor &color : _colors) color = PackedColor(0xFFFFFFFFu);
  for (PackedColor &color : _islandColors) color = PackedColor(0xFFFFFFFFu);
  _enabled = true;
  Construct();
}

CStaticMap::CStaticMap(int32_t type, int32_t idc, float scaleMin, float scaleMax, float scaleDefault)
    : CStaticMap(type, idc) {
  if (MapScaleUsable(scaleMin)) _scaleMin = scaleMin;
  if (MapScaleUsable(scaleMax)) _scaleMax = scaleMax;
  if (MapScaleUsable(scaleDefault)) _scaleDefault = scaleDefault;
  // The delegated constructor has already run Construct with the member's initial default, so the
  // scale and the sizes derived from it are set again.
  _scale = _scaleDefault;
  UpdateMetrics();
}

CStaticMap::~CStaticMap() = default;

void CStaticMap::ReadClass(const ParamEntry &cls) {
  for (int i = 0; i < MapDensityCount; ++i) _density[i] = MapReadFloat(cls, MapDensityKeys[i]);
  for (int i = 0; i < MapColorCount; ++i) {
    _colors[i] = MapReadColor(cls, MapColorKeys[i]);
    // The sea colour is also kept unpacked; the two forms must be changed together.
    if (i == MapColorSea) _colorSea = UnpackColor(_colors[i]);
  }
  _maxSatelliteAlpha = MapReadFloat(cls, "maxSatelliteAlpha");
  _alphaFadeStartScale = MapReadFloat(cls, "alphaFadeStartScale");
  _alphaFadeEndScale = MapReadFloat(cls, "alphaFadeEndScale");
  _colorInactive = MapReadColor(cls, "colorInactive");
  for (int i = 0; i < MapFontCount; ++i) _fonts[i] = MapReadFont(cls, MapFontKeys[i][0], MapFontKeys[i][1]);
  _showContourInterval = MapReadBool(cls, "showCountourInterval");
  _miniMap = false;
  for (int i = 0; i < MapSymbolCount; ++i) {
    ParamEntryPtr symbol = cls >> MapSymbolClasses[i];
    Symbol &out = _symbols[i];
    out.icon = MapReadPicture(*symbol, "icon");
    out.color = MapReadColor(*symbol, "color");
    out.size = MapReadFloat(*symbol, "size");
    out.coefMin = MapReadFloat(*symbol, "coefMin");
    out.coefMax = MapReadFloat(*symbol, "coefMax");
    out.importance = MapReadFloat(*symbol, "importance");
  }
  if (ParamEntryPtr legend = ControlClassEntry(cls, "Legend")) {
    _legend = std::make_unique<Legend>();
    _legend->x = MapReadFloat(*legend, "x");
    _legend->y = MapReadFloat(*legend, "y");
    _legend->w = MapReadFloat(*legend, "w");
    _legend->h = MapReadFloat(*legend, "h");
    _legend->font = MapReadFont(*legend, "font", "sizeEx");
    _legend->colorBackground = MapReadColor(*legend, "colorBackground");
    _legend->color = MapReadColor(*legend, "color");
  } else {
    // Without a legend the contour interval is off, whatever the class's own entry says.
    _showContourInterval = false;
  }
}

void CStaticMap::ReadIslandMap() {
  ParamEntryPtr island = (Pars() >> "CfgInGameUI") >> "IslandMap";
  static const char *const icons[4] = {"iconPlayer", "iconSelect", "iconCamera", "iconSensor"};
  for (int i = 0; i < 4; ++i) _islandIcons[i] = MapReadPicture(*island, icons[i]);
  _iconSize = MapReadFloat(*island, "size");
  _iconSizeLeader = MapReadFloat(*island, "sizeLeader");
  _iconSizePlayer = MapReadFloat(*island, "sizePlayer");
  static const char *const sides[] = {"colorFriendly", "colorEnemy", "colorCivilian", "colorNeutral", "colorUnknown",
                                      "colorMe"};
  // The loop includes MapIslandMe, so that index must be the last of the six names above.
  for (int i = 0; i <= MapIslandMe; ++i) _islandColors[i] = MapReadColor(*island, sides[i]);
  // Both colours start out equal, so a map without a blinking period has the same value in each.
  _islandColors[MapIslandMe2] = _islandColors[MapIslandMe];
  _meBlinkFrequency = 0;
  if (ParamEntryPtr blink = ControlValueEntry(*island, "blinkingPeriodMe")) {
    const float period = blink->IsArray() ? 0.0f : blink->GetFloat();
    // The period becomes a frequency, for example 0.5 gives 2. A period of 0 or less leaves the
    // frequency at 0 and avoids the division, but the second colour is still read.
    if (period > 0) _meBlinkFrequency = 1 / period;
    _islandColors[MapIslandMe2] = MapReadColor(*island, "colorMe2");
  }
  // The index runs on through both key lists; the path textures and sizes read between them do not
  // use it.
  int at = MapIslandPlayable;
  for (const char *key : MapIslandLaterKeys) _islandColors[at++] = MapReadColor(*island, key);
  _texturePath = MapReadPicture(*island, "texturePath");
  _texturePathDone = MapReadPicture(*island, "texturePathDone");
  _sizePath = MapReadFloat(*island, "sizePath");
  _sizePathDone = MapReadFloat(*island, "sizePathDone");
  for (const char *key : MapIslandLastKeys) _islandColors[at++] = MapReadColor(*island, key);
  _cursorLineWidth = 0.5f;
  if (ParamEntryPtr width = ControlValueEntry(*island, "cursorLineWidth"); width && !width->IsArray())
    _cursorLineWidth = width->GetFloat();
}

void CStaticMap::Construct() {
  _currentCursorType = CursorTypeNames[0];
  for (int i = 0; i < CursorTypeCount; ++i) _cursors[i] = CursorTypeNames[i];
  _showIds = false, _showTerrain = true, _key = 0;
  // The scale must be in place before UpdateMetrics, which divides by it. The centre is then taken
  // from the position that the base class has read.
  _scale = _scaleDefault;
  Reset();
  UpdateMetrics();
  const Rect &at = GetPosition();
  OnPositionChanged(at.x, at.y, at.w, at.h);
}

// The scales are read here because the constructor takes them as numbers. The map is made with new
// and handed to the caller.
CStaticMap *CStaticMap::Create(ControlsContainer *parent, int32_t idc, const ParamEntry &cls) {
  const float scaleDefault = MapReadFloat(cls, "scaleDefault");
  const float scaleMax = MapReadFloat(cls, "scaleMax");
  const float scaleMin = MapReadFloat(cls, "scaleMin");
  auto *map = new CStaticMap(parent, idc, cls, scaleMin, scaleMax, scaleDefault);
  const Rect &at = map->GetPosition();
  map->OnPositionChanged(at.x, at.y, at.w, at.h);
  map->Center(false);
  return map;
}

// ---- export ----

void CStaticMap::ProcessPendingExport() {
  if (Glob().debugRequest != DebugRequestExportMap) return;
  const std::string name = ExportFileName(GWorld ? GWorld->GetCurrentWorldName() : RString());
  if (!name.empty()) ExportMap(RString(name.c_str()), true);
  // The request is cleared even when no file name could be formed, so it is tried once and not
  // again on each call.
  Glob().debugRequest = 0;
}

// ---- cursors ----

void CStaticMap::SetCursor(const char *type, const char *name) {
  if (!type) type = "";
  ParamEntryPtr cursors = Pars().FindEntry("CfgWrapperUI");
  if (cursors && cursors->IsClass()) cursors = cursors->FindEntry("Cursors");
  ParamEntryPtr cls = cursors && cursors->IsClass() && name && *name ? cursors->FindEntry(name) : ParamEntryPtr();
  // The given name counts only if the interface configuration has a cursor class of that name.
  // Otherwise the type's own name is used, so passing an empty name for "Track" puts "Track" back.
  const char *cursor = cls && cls->IsClass() ? name : type;
  for (int i = 0; i < CursorTypeCount; ++i)
    if (std::strcmp(CursorTypeNames[i], type) == 0) _cursors[i] = cursor;
  ControlsContainer *display = GetParent();
  // The display changes at once only if this type is the one last chosen by SelectCursor; for
  // another type the new cursor waits in _cursors until that type is selected.
  if (display && std::strcmp(_currentCursorType.Data() ? _currentCursorType.Data() : "", type) == 0)
    display->SetCursor(cursor);
}

int CStaticMap::GetCursorKind(const char *type) {
  if (!type) return -1;
  for (int i = 0; i < CursorTypeCount; ++i)
    if (std::strcmp(CursorTypeNames[i], type) == 0) return i;
  return -1;
}

// Remembers the type, so that a later SetCursor for it reaches the display, and returns the cursor
// to show without setting it. An unknown type is returned as it is, and null gives an empty
// string.
RString CStaticMap::SelectCursor(const char *type) {
  _currentCursorType = type ? type : "";
  const int kind = GetCursorKind(type);
  return kind >= 0 && !_cursors[kind].IsEmpty() ? _cursors[kind] : _currentCursorType;
}

// ---- coordinates ----

float CStaticMap::WorldSize() {
  // A size of 0 means that there is no usable world. The conversions and the view changes test for
  // it before they divide by the size.
  if (!GLandscape) return 0;
  const float size = float(GLandscape->GetLandRange()) * GLandscape->GetLandGrid();
  return std::isfinite(size) && size > 0 ? size : 0.0f;
}

Point2DFloat CStaticMap::WorldToScreen(const Vector3P &position) const {
  const float size = WorldSize();
  if (size <= 0) return {0, 0};
  const Rect &at = GetPosition();
  // World Z grows upward on the map while screen y grows downward, hence the 1 - Z / size. With a
  // size of 12800, a scale of 0.5 and no offset, x = 3200 lies 0.25 * 2 = 0.5 right of the
  // control's left edge, and z = 12800 lies on its top edge.
  return {at.x + _offsetX + position.X() / size * _wWorld, at.y + _offsetY + (1 - position.Z() / size) * _hWorld};
}

Point2DFloat CStaticMap::DWorldToScreen(const Vector3P &direction) const {
  const float size = WorldSize();
  if (size <= 0) return {0, 0};
  // A direction has no origin, so the offset and the corner are left out and only the sign of Z is
  // turned.
  return {direction.X() / size * _wWorld, -(direction.Z() / size) * _hWorld};
}

// The inverse of WorldToScreen. It multiplies by _scale and _invScaleY, the reciprocals of the
// world's screen width and height, so the two agree only while UpdateMetrics has run for the
// current scale. The height of the result is 0.
Vector3P CStaticMap::ScreenToWorld(Point2DFloat point) const {
  const float size = WorldSize();
  if (size <= 0) return Vector3P(0, 0, 0);
  const Rect &at = GetPosition();
  return Vector3P(size * (point.x - _offsetX - at.x) * _scale, 0,
                  size * (1 - (point.y - _offsetY - at.y) * _invScaleY));
}

Vector3P CStaticMap::GetCenter() const {
  const Rect &at = GetPosition();
  return ScreenToWorld({at.x + _centerX, at.y + _centerY});
}

// The objects are held by links, so the result is null when the target is gone as well as when the
// mouse is over another kind of sign. A unit gives its person.
Object *CStaticMap::GetObjectUnderCursor() const {
  switch (_infoMove.kind) {
  case MapOverUnit: {
    const AIBrain *unit = _infoMove.unit.GetLink();
    return unit ? unit->GetPerson() : nullptr;
  }
  case MapOverVehicle:
  case MapOverVehicleGroup:
  case MapOverObject: return _infoMove.object.GetLink();
  default: return nullptr;
  }
}

void CStaticMap::SetLinkedObject(Object *object) { _linkedObject = SoftLink<Object>(object); }

PackedColor CStaticMap::ModulateInactive(PackedColor color) const {
  const uint32_t a = color.Value(), b = _colorInactive.Value();
  uint32_t out = 0;
  for (int shift = 0; shift < 32; shift += 8) {
    const uint32_t x = (a >> shift) & 0xFF, y = (b >> shift) & 0xFF;
    // Multiplies the channels so that 255 leaves the other value unchanged and 0 gives 0: 255 with
    // 255 gives 65535 / 256 = 255, and 128 with 128 gives 16640 / 256 = 65. Each result fits in 8
    // bits, so no channel spills into the next.
    out |= (((x + 1) * (y + 1) - 1) / 256) << shift;
  }
  return PackedColor(out);
}

// ---- the view ----

void CStaticMap::UpdateMetrics() {
  _wScreen = ControlWidth2D(), _hScreen = ControlHeight2D();
  const float ratio = _wScreen > 0 ? _hScreen / _wScreen : 0.75f;
  // The ratio keeps the world square in pixels. At 1600 by 1200 and a scale of 0.5, the width is 2
  // screens (3200 pixels) and the height 1 / 0.375 = 2.667 screens (3200 pixels). A larger scale
  // therefore shows more of the world.
  _invScaleY = ratio * _scale;
  _wWorld = 1 / _scale;
  _hWorld = _invScaleY > 0 ? 1 / _invScaleY : 0;
  const Rect &at = GetPosition();
  _clipRect = Rect2D(at.x * _wScreen, at.y * _hScreen, at.w * _wScreen, at.h * _hScreen);
}

void CStaticMap::OnPositionChanged(float x, float y, float w, float h) {
  const Rect &at = GetPosition();
  // The centre is relative to the stored corner. When that corner is already (x, y), the
  // differences are 0 and the centre is half the size.
  _centerX = w / 2 + (x - at.x), _centerY = h / 2 + (y - at.y);
  _halfW = w / 2, _halfH = h / 2;
}

// The centre is kept relative to the control's corner, so the new
// position is stored first.
void CStaticMap::SetPos(float x, float y, float w, float h) {
  CStatic::SetPos(x, y, w, h);
  OnPositionChanged(x, y, w, h);
  UpdateMetrics();
}

float CStaticMap::ClampOffsetX(float value) const {
  const float w = GetPosition().w;
  // Keeps the middle of the control over the world: its left edge may go no further right than the
  // middle, its right edge no further left. With w = 1 and a world 2 wide the offset stays within
  // -1.5 and 0.5.
  return std::max(std::min(value, w / 2), w / 2 - _wWorld);
}

float CStaticMap::ClampOffsetY(float value) const {
  const float h = GetPosition().h;
  return std::max(std::min(value, h / 2), h / 2 - _hWorld);
}

Point2DFloat CStaticMap::MouseScreenPoint() {
  const Input &input = GInput();
  // The cursor runs from -1 to 1 and the screen from 0 to 1, so 0 becomes 0.5.
  return {(input.cursorX + 1) / 2, (input.cursorY + 1) / 2};
}

// Zooms about the mouse: the world point under the cursor stays there unless the clamped offset
// prevents it. A negative scale asks for the default.
void CStaticMap::SetScale(float scale) {
  if (scale < 0) scale = _scaleDefault;
  scale = std::min(std::max(scale, _scaleMin), _scaleMax);
  // Tested after the clamp, so it catches a NaN as well as a bad limit; the view then stays as it
  // was.
  if (!MapScaleUsable(scale)) return;
  const Rect &at = GetPosition();
  Point2DFloat cursor = MouseScreenPoint();
  // A cursor outside the control counts as being on its nearest edge.
  cursor.x = std::min(std::max(cursor.x, at.x), at.x + at.w);
  cursor.y = std::min(std::max(cursor.y, at.y), at.y + at.h);
  // This must come before the scale changes, as it needs the old scale and offset.
  const Vector3P world = ScreenToWorld(cursor);
  _scale = scale;
  UpdateMetrics();
  const float size = WorldSize();
  if (size <= 0) return;
  // Solves WorldToScreen for the offset. With the corner at 0, the cursor at 0.5 and a point a
  // quarter of the way across a world now 4 wide, the offset is 0.5 - 0.25 * 4 = -0.5.
  _offsetX = ClampOffsetX(cursor.x - at.x - world.X() / size * _wWorld);
  _offsetY = ClampOffsetY(cursor.y - at.y - (1 - world.Z() / size) * _hWorld);
}

void CStaticMap::CenterOn(const Vector3P &position, bool soft) {
  const float size = WorldSize();
  if (size <= 0) return;
  const float cx = _centerX - position.X() / size * _wWorld;
  const float cy = _centerY - (1 - position.Z() / size) * _hWorld;
  if (!soft) {
    _offsetX = cx, _offsetY = cy;
  } else {
    // A soft centring moves the view only as far as needed to bring the position into the middle
    // half of the control. With a width of 1 the offset may differ from the exact one by 0.25, so
    // a position already that close does not scroll the map.
    _offsetX = std::min(std::max(_offsetX, cx - _halfW / 2), cx + _halfW / 2);
    _offsetY = std::min(std::max(_offsetY, cy - _halfH / 2), cy + _halfH / 2);
  }
  _offsetX = ClampOffsetX(_offsetX), _offsetY = ClampOffsetY(_offsetY);
}

// Ends dragging, selecting, held keys and flights and forgets the signs under the mouse. The scale
// and the offset are kept.
void CStaticMap::Reset() {
  _dragging = false;
  AnimClear();
  _key = 0;
  _draggingWaypoint = false, _selecting = false;
  _infoMove = MouseOver(), _infoClick = MouseOver(), _infoClickCandidate = MouseOver();
}

bool CStaticMap::CanScrollByKeys() const {
  if (!IsVisible()) return false;
  if (!GWorld || !GetParent()) return true;
  const ControlsContainer *inGameMap = GWorld->GetMainMapDisplay();
  // The main map takes held keys only while the world counts it as shown; maps on other displays
  // need only be visible.
  return GetParent() != inGameMap || GWorld->MapCountsAsShown();
}

void CStaticMap::UpdateView() {
  UpdateMetrics();
  const int32_t now = Glob().uiTime;
  // The step is capped at 0.1 seconds so that a long frame does not make the map jump. The
  // difference is formed in 64 bits so that it cannot overflow.
  const float dt = std::min(float(int64_t(now) - _lastKeyTime) / 1000.0f, 0.1f);
  if (_key != 0 && CanScrollByKeys()) {
    _lastKeyTime = now;
    // The first half second of a press runs at half speed, which allows small corrections by a
    // short tap.
    const float step = int64_t(now) - _keyDownTime < 500 ? dt / 2 : dt;
    switch (_key) {
    case MapKeyPad4: ScrollX(step); break;
    case MapKeyPad6: ScrollX(-step); break;
    case MapKeyPad8: ScrollY(step); break;
    case MapKeyPad2: ScrollY(-step); break;
    case MapKeyPad7: ScrollX(step), ScrollY(step); break;
    case MapKeyPad9: ScrollX(-step), ScrollY(step); break;
    case MapKeyPad1: ScrollX(step), ScrollY(-step); break;
    case MapKeyPad3: ScrollX(-step), ScrollY(-step); break;
    // The zoom multiplies the scale, so it feels equally fast at any scale and equal steps of
    // minus and plus cancel out. A step of 0.1 gives a factor of about 1.105.
    case MapKeyPadMinus: SetScale(_scale * std::exp(step)); break;
    case MapKeyPadPlus: SetScale(_scale * std::exp(-step)); break;
    default: break;
    }
    // A held key takes precedence over a flight. The flight's time is counted from _animStart, so
    // it does not pause meanwhile.
    return;
  }
  if (!_animation) return;
  const float t = float(int64_t(now) - _animStart) / 1000.0f;
  const Vector3P at = _animation->Evaluate(t).Position();
  // Y carries the logarithm of the scale, so even steps in time give even zoom factors: halfway
  // from 0.1 to 0.4 the scale is 0.2, not 0.25.
  const float scale = std::min(std::max(std::exp(at.Y()), _scaleMin), _scaleMax);
  if (MapScaleUsable(scale)) _scale = scale;
  UpdateMetrics();
  CenterOn(Vector3P(at.X(), 0, at.Z()), false);
  _animLastTime = now;
  if (t > _animation->LastTime()) {
    AnimClear();
    return;
  }
  (void)_animation->Evaluate(t + 0.2f);
  PreloadVisibleObjects();
}

namespace {
// The land squares the view of the map covers.
GridRectangle MapVisibleSquares(const CStaticMap &map) {
  if (!GLandscape || GLandscape->GetLandGrid() <= 0) return GridRectangle();
  const Control::Rect &at = map.GetPosition();
  const Vector3P topLeft = map.ScreenToWorld({at.x, at.y});
  const Vector3P bottomRight = map.ScreenToWorld({at.x + at.w, at.y + at.h});
  const float inv = 1 / GLandscape->GetLandGrid();
  const float range = float(GLandscape->GetLandRange());
  // A view that is not finite covers no square.
  auto square = [range](float v) {
    // Limiting the value to one square beyond each side of the land keeps the conversion to an
    // integer in range, however far the view reaches.
    return std::isnan(v) ? 0 : int32_t(std::min(std::max(std::floor(v), -1.0f), range + 1));
  };
  // The top of the view has the larger Z, so the lower Z bound comes from the bottom right corner.
  // The upper bounds are one past the last square: with a grid of 50, a view from x = 120 to 430
  // gives 2 and 9.
  return GridRectangle{square(topLeft.X() * inv), square(bottomRight.Z() * inv), square(bottomRight.X() * inv) + 1,
                       square(topLeft.Z() * inv) + 1};
}
} // namespace

void CStaticMap::PreloadVisibleObjects() {
  if (!GLandscape) return;
  (void)GLandscape->PreloadObjectRegion(MapVisibleSquares(*this));
}

void CStaticMap::UseVisibleObjects() {
  if (!GLandscape) return;
  // The region is made on first use and then moved along with the view. ReleaseObjectRegion drops
  // it, and the next call makes a new one.
  if (!_objectRegion) _objectRegion = std::make_unique<MapObjectListRect>();
  GLandscape->MoveMapObjectRect(*_objectRegion, MapVisibleSquares(*this));
}

void CStaticMap::ReleaseObjectRegion() { _objectRegion.reset(); }

// ---- the zoom animation ----

void CStaticMap::AddAnimationPhase(float seconds, float zoom, const Vector3P &position) {
  // Phases follow one another: each starts at the end of the last key, and the first starts now.
  // At a clock of 10000, phases of 1.5 and 2 seconds end at 11500 and 13500.
  const int64_t previous = _animKeys.Size() > 0 ? _animKeys[_animKeys.Size() - 1].time : Glob().uiTime;
  // The script's seconds may be of any size: the sum is formed in 64 bits
  // and kept within the clock's range. A NaN or negative duration counts
  // as none.
  const float product = seconds * 1000.0f;
  double ms = std::isnan(product) || product < 0 ? 0.0 : std::nearbyint(double(product));
  // This limit also makes an infinite duration finite, which the conversion to 64 bits needs.
  ms = std::min(ms, double(INT32_MAX) * 2);
  const int64_t time = std::clamp<int64_t>(previous + int64_t(ms), INT32_MIN, INT32_MAX);
  // The step is flat, so its y holds the world's Z; AnimCommit puts it back.
  AnimAdd(AnimStep{int32_t(time), zoom, position.X(), position.Z()});
}

void CStaticMap::AnimAdd(const AnimStep &step) {
  // The flight's clock starts with its first key, not with AnimCommit, so time spent between the
  // two is already part of the flight.
  if (_animKeys.Size() == 0) _animStart = _animLastTime = Glob().uiTime;
  _animKeys.Add(step);
}

// Builds the flight from the current view and the keys added so far. The keys stay until
// AnimClear, so phases added later continue from the last one and take effect at the next commit.
void CStaticMap::AnimCommit() {
  // The interpolator is built from pointers into the two arrays, so it is dropped before they are
  // changed.
  _animation.reset();
  _animTimes.Clear();
  _animValues.Clear();
  const Vector3P center = GetCenter();
  Matrix4P first = MIdentity;
  // The view as it is now becomes the value at time 0, so the flight starts without a jump. The
  // height holds the logarithm of the scale, which UpdateView turns back.
  first.SetPosition(Vector3P(center.X(), std::log(_scale), center.Z()));
  _animTimes.Add(0.0f);
  _animValues.Add(first);
  for (int i = 0; i < _animKeys.Size(); ++i) {
    const AnimStep &key = _animKeys[i];
    Matrix4P value = MIdentity;
    // A scale that is not above 0 flies to the nearest limit.
    const float zoom = MapScaleUsable(key.zoom) ? key.zoom : _scaleMin;
    value.SetPosition(Vector3P(key.x, std::log(zoom), key.y));
    _animTimes.Add(float(int64_t(key.time) - _animStart) / 1000.0f);
    _animValues.Add(value);
  }
  _animation = std::make_unique<InterpolatorLinear>(_animValues.Data(), _animTimes.Data(), _animValues.Size());
}

void CStaticMap::AnimClear() {
  _animation.reset();
  _animKeys.Clear();
  _animTimes.Clear();
  _animValues.Clear();
}

// ---- input ----

void CStaticMap::SetKeyHeld(int32_t key) {
  // A repeated key-down of the held key is ignored. Otherwise it would restart the half second of
  // slow movement each time.
  if (key == _key) return;
  _key = key;
  // Both times start at the press, so the first step does not include the time since an earlier
  // key.
  _keyDownTime = _lastKeyTime = Glob().uiTime;
}

bool CStaticMap::OnKeyDown(int32_t key) {
  if (MapIsScrollKey(key)) {
    AnimClear();
    SetKeyHeld(key);
    return true;
  }
  if (key == MapKeyPadMultiply) {
    // The ratio is at least 1 in either direction, and its logarithm is the flight's length in
    // seconds. From 0.4 to a default of 0.1 it is ln 4, about 1.4 seconds, so a longer zoom takes
    // longer at the same speed.
    const float ratio = _scale > _scaleDefault ? _scale / _scaleDefault : _scaleDefault / _scale;
    // Old keys must go first, or the new phase would start at the end of the earlier flight.
    AnimClear();
    AddAnimationPhase(std::isfinite(ratio) && ratio >= 1 ? std::log(ratio) : 0.0f, _scaleDefault, GetCenter());
    AnimCommit();
    return true;
  }
  return false;
}

bool CStaticMap::OnKeyUp(int32_t key) {
  if (!MapIsScrollKey(key)) return false;
  _key = 0;
  return true;
}

void CStaticMap::OnRButtonDown(float x, float y) {
  // The grabbed point is kept in world coordinates, so OnMouseMove can bring it back under the
  // mouse whatever happens to the scale or the offset meanwhile.
  _dragPos = ScreenToWorld({x, y});
  _dragging = true;
}

void CStaticMap::OnRButtonUp(float x, float y) { _dragging = false; }

void CStaticMap::OnMouseMove(float x, float y, bool active) {
  if (!_dragging) {
    OnMouseHold(x, y, true);
    return;
  }
  TrackMouse(x, y, active);
  // Where the grabbed point lies now is worked out afresh at each move, and the offset is shifted
  // by its distance from the mouse. Nothing adds up over the moves, so after the clamp has held
  // the map back the point meets the mouse again.
  const Point2DFloat grabbed = WorldToScreen(_dragPos);
  _offsetX = ClampOffsetX(_offsetX + x - grabbed.x);
  _offsetY = ClampOffsetY(_offsetY + y - grabbed.y);
}

void CStaticMap::OnMouseHold(float x, float y, bool active) {
  TrackMouse(x, y, active);
  // While dragging, or with the mouse outside the control, the last sign found is kept.
  if (!_dragging && IsInside(x, y)) _infoMove = FindSign(x, y);
}

void CStaticMap::OnMouseZChanged(float dz) {
  if (dz == 0 || std::isnan(dz)) return;
  // The wheel ends a held key, which would otherwise go on scrolling or zooming.
  _key = 0;
  // Each unit of the wheel changes the scale by a factor of exp(0.1), about 1.105, and a positive
  // dz shows more of the world.
  SetScale(std::min(std::max(_scale * std::exp(0.1f * dz), _scaleMin), _scaleMax));
}
