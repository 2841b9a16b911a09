#include "lib/Ui/uiDisplays.hpp"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstring>
#include <cmath>
#include <string>
#include <vector>

#include "El/ParamFile/paramFile.hpp"
#include "Es/Framework/appFrame.hpp"
#include "Es/Strings/crt.hpp"
#include "El/QStream/qbank.hpp"
#include "lib/Engine/font.hpp"
#include "lib/Engine/paramFileExt.hpp"
#include "lib/Ui/controlObject.hpp"
#include "lib/World/glob.hpp"
#include "lib/World/world.hpp"

DisplayHintCEx::DisplayHintCEx(const RString &title, const RefArray<INode> &texts) : _title(title), _texts(texts) {
  ParamEntryPtr cls = Pars().FindEntry(Resource);
  if (cls && cls->IsClass()) LoadDisplayResource(cls.GetPointer());
}

// ---- text controls ----

CTextControl::CTextControl(int32_t type, int32_t idc, int32_t style) : Control(type, idc, style) {}

CTextControl::CTextControl(ControlsContainer *parent, int32_t type, int32_t idc, const ParamEntry &cls)
    : Control(parent, type, cls) {
  _idc = idc;
  ParamEntryPtr text = cls.FindEntry("text");
  if (text && !text->IsClass() && !text->IsArray()) _text = text->GetValue();
  ParamEntryPtr action = cls.FindEntry("action");
  if (action && !action->IsClass() && !action->IsArray()) _action = action->GetValue();
}

CTextControl::~CTextControl() = default;

void CTextControl::SetFont(Font *font) { _font = font; }

Font *CTextControl::GetFont() const { return _font.GetRef(); }

// ---- HTML controls ----

CHTML::CHTML(int32_t idc) : Control(CTHTML, idc) {}

CHTML::~CHTML() = default;

Font *CHTML::GetFormatFont(int format) const {
  return format >= 0 && format < FormatCount ? _fonts[format].GetRef() : nullptr;
}

void CHTML::SetFormatFont(int format, Font *font) {
  if (format >= 0 && format < FormatCount) _fonts[format] = font;
}

int32_t GTeamSwitchDisplayCount = 0;
int32_t GOpenInteractiveDisplays = 0;

// ---- maps ----

void CStaticMap::AnimCommit() {
  for (int i = 0; i < _queue.Size(); ++i) _keyframes.Add(_queue[i]);
  _queue.Clear();
}

Vector3P CStaticMap::ScreenToWorld(Point2DFloat point) const {
  const Rect &screen = GetPosition();
  const float u = screen.w != 0 ? (point.x - screen.x) / screen.w : 0;
  const float v = screen.h != 0 ? (point.y - screen.y) / screen.h : 0;
  return Vector3P(_worldXMin + (_worldXMax - _worldXMin) * u, 0, _worldZMax + (_worldZMin - _worldZMax) * v);
}

const char *const CStaticMap::CursorTypeNames[CursorTypeCount] = {
    "Arrow", "Track", "Move", "Scroll", "Watch", "Rotate", "Track3D", "Move3D", "Rotate3D", "Raise3D"};

CStaticMap::CStaticMap(int32_t type, int32_t idc) : Control(type, idc), _currentCursorType(CursorTypeNames[0]) {
  for (int i = 0; i < CursorTypeCount; ++i) _cursors[i] = CursorTypeNames[i];
}

CStaticMap::CStaticMap(int32_t type, int32_t idc, float scaleMin, float scaleMax, float scaleDefault)
    : CStaticMap(type, idc) {
  _scaleMin = scaleMin, _scaleMax = scaleMax, _scaleDefault = scaleDefault;
  _scale = scaleDefault;
}

void CStaticMap::CenterOn(const Vector3P &position, bool soft) {
  const float halfX = 0.5f * (_worldXMax - _worldXMin), halfZ = 0.5f * (_worldZMax - _worldZMin);
  float x = position.X(), z = position.Z();
  if (soft) {
    // The centre keeps its place while the point is within half of the
    // half sizes of it.
    const float cx = _worldXMin + halfX, cz = _worldZMin + halfZ;
    x = std::clamp(cx, x - 0.5f * std::fabs(halfX), x + 0.5f * std::fabs(halfX));
    z = std::clamp(cz, z - 0.5f * std::fabs(halfZ), z + 0.5f * std::fabs(halfZ));
  }
  SetWorldArea(x - halfX, z - halfZ, x + halfX, z + halfZ);
}

namespace {
CStaticMap::MapExportHook GMapExportHook = nullptr;
}

CStaticMap::MapExportHook CStaticMap::SetMapExportHook(MapExportHook hook) {
  const MapExportHook previous = GMapExportHook;
  GMapExportHook = hook;
  return previous;
}

void CStaticMap::ProcessPendingExport() {
  if (Glob().debugRequest != DebugRequestExportMap) return;
  const RString world = GWorld ? GWorld->GetCurrentWorldName() : RString();
  const std::string name = std::string("C:\\") + (world.Data() ? world.Data() : "") + ".emf";
  if (GMapExportHook) GMapExportHook(RString(name.c_str()), true);
  Glob().debugRequest = 0;
}

void CStaticMap::SetCursor(const char *type, const char *name) {
  if (!type) type = "";
  ParamEntryPtr cursors = Pars().FindEntry("CfgWrapperUI");
  if (cursors && cursors->IsClass()) cursors = cursors->FindEntry("Cursors");
  ParamEntryPtr cls = cursors && cursors->IsClass() && name && *name ? cursors->FindEntry(name) : ParamEntryPtr();
  const char *cursor = cls && cls->IsClass() ? name : type;
  for (int i = 0; i < CursorTypeCount; ++i)
    if (std::strcmp(CursorTypeNames[i], type) == 0) _cursors[i] = cursor;
  ControlsContainer *display = GetParent();
  if (display && std::strcmp(_currentCursorType.Data() ? _currentCursorType.Data() : "", type) == 0)
    display->SetCursor(cursor);
}

void CStaticMap::AddAnimationPhase(float seconds, float zoom, const Vector3P &position) {
  int64_t previous = _queue.Size() > 0 ? _queue[_queue.Size() - 1].time : Glob().uiTime;
  if (_queue.Size() == 0) _animStartTime = Glob().uiTime;
  // The script's seconds may be of any size: the sum is formed in 64 bits
  // and kept within the clock's range.
  // A NaN or negative duration counts as none.
  const float product = seconds * 1000.0f;
  double ms = std::isnan(product) || product < 0 ? 0.0 : std::nearbyint(double(product));
  ms = std::min(ms, double(INT32_MAX) * 2);
  const int64_t time = std::clamp<int64_t>(previous + int64_t(ms), INT32_MIN, INT32_MAX);
  _queue.Add(AnimStep{int32_t(time), zoom, position.X(), position.Z()});
}

Point2DFloat CStaticMap::WorldToScreen(const Vector3P &position) const {
  const Rect &screen = GetPosition();
  const float width = _worldXMax - _worldXMin, depth = _worldZMin - _worldZMax;
  const float u = width != 0 ? (position.X() - _worldXMin) / width : 0;
  const float v = depth != 0 ? (position.Z() - _worldZMax) / depth : 0;
  return {screen.x + screen.w * u, screen.y + screen.h * v};
}
