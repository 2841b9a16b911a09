#include "lib/Engine/engine.hpp"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "El/Common/perfLog.hpp"
#include "El/Math/scalarHelpers.hpp"
#include "El/ParamFile/paramFile.hpp"
#include "Es/Platform/sysSync.hpp"
#include "Es/Framework/appFrame.hpp"
#include "Es/Strings/crt.hpp"
#include "lib/Engine/font.hpp"
#include "lib/Engine/paramFileExt.hpp"
#include "lib/Engine/txtBank.hpp"
#include "lib/Shape/shape.hpp"

Engine *GEngine = nullptr;
float IGUIScale = 0.85f;

int DefaultInterfaceScaleLevel(int32_t height) { return height < 768 ? 3 : height < 1024 ? 2 : height < 1050 ? 1 : 0; }

// The monitor's aspect ratio, cached once read (unknown while 0.1 or less).
float MonitorAspect = 0.0f;

namespace {

uint32_t EngineClockMs() { return Platform::TickCount(); }

const Color WhiteColor(1, 1, 1, 1);

} // namespace

Draw2DParsExt::Draw2DParsExt(const Draw2DPars &p)
    : colorTL(p.colorTL), colorTR(p.colorTR), colorBL(p.colorBL), colorBR(p.colorBR), spec(p.spec), mip(p.mip),
      uTL(p.uBeg), vTL(p.vBeg), uTR(p.uEnd), vTR(p.vBeg), uBL(p.uBeg), vBL(p.vEnd), uBR(p.uEnd), vBR(p.vEnd) {}

const Rect2D Rect2DClipUnlimited{-1000000, -1000000, 2000000, 2000000};
const Rect2D Rect2DClipPositive{0, 0, 1000000, 1000000};
const Rect2D Rect2DClipArea{-1000, -1000, 2000, 2000};

ScreenEdges ScreenEdgesInArea(const EngineViewSettings &v) {
  const float w = v.uiBottomRightX - v.uiTopLeftX, h = v.uiBottomRightY - v.uiTopLeftY;
  return {-v.uiTopLeftX / w, (1 - v.uiTopLeftX) / w, -v.uiTopLeftY / h, (1 - v.uiTopLeftY) / h};
}

float SnapToPixelCenter(float value) { return float(RoundToInt(value)) + 0.5f; }
Point2DFloat SnapToPixelCenter(Point2DFloat p) { return {SnapToPixelCenter(p.x), SnapToPixelCenter(p.y)}; }

// ---- scene properties ----

const Vector3P *EngineSceneProperties::GetCameraPosition() const {
  static const Vector3P position(0, 0, 0);
  return &position;
}
const Matrix4P *EngineSceneProperties::GetCameraProjection() const { return &MIdentity; }
void EngineSceneProperties::GetTerrainLodInfo(float (&info)[4]) const { std::fill(info, info + 4, 0.0f); }
void EngineSceneProperties::GetDistanceRanges(float (&record)[8]) const { std::fill(record, record + 8, 0.0f); }

EngineSceneProperties *DefaultEngineSceneProperties() {
  static EngineSceneProperties properties;
  return &properties;
}

int32_t GameTimeMs() { return 0; }

// ---- life cycle ----

Engine::Engine() : _sceneProperties(DefaultEngineSceneProperties()) {
  _statsStart = EngineClockMs();
  for (int i = 0; i < FrameHistory; ++i) _frameDurations[i] = 70, _frameTris[i] = 0;
}

Engine::~Engine() {
  ReleaseFonts();
  _messages.clear();
}

void Engine::ReleaseFonts() {
  // Heights and their pages go even where another holder keeps a family.
  for (int i = 0; i < _fonts.Size(); ++i) _fonts[i]->ReleaseSizes();
  _fonts.Clear();
  _debugFont = Ref<Font>();
  _overlayFont = Ref<Font>();
  _defaultFont = Ref<Font>();
}

// ---- fonts ----

Ref<Font> Engine::LoadFont(const RString &name, int32_t langID) {
  char lowered[256];
  std::snprintf(lowered, sizeof lowered, "%s", name.Data());
  for (char *c = lowered; *c; ++c) *c = AsciiLower(*c);
  for (int i = 0; i < _fonts.Size(); ++i) {
    Font *font = _fonts[i].GetRef();
    if (std::strcmp(font->GetName().Data(), lowered) != 0) continue;
    if (font->GetLangID() != langID)
      FailedAssertion(FontSource::File, FontSource::LineLanguage, "font->GetLangID() == id.langID");
    return _fonts[i];
  }
  Ref<Font> font(new Font());
  font->Load(lowered);
  font->SetLangID(langID);
  _fonts.Add(font);
  return font;
}

// The debug font is optional: a configuration without "CfgInGameUI" (a
// converter's, or none at all) leaves the engine without one, and is no
// error to report.
void Engine::InitFonts() {
  ParamEntryPtr debugFont = Pars().FindEntry("CfgInGameUI");
  if (debugFont && !debugFont->IsError()) debugFont = debugFont->FindEntry("DebugFont");
  if (debugFont && !debugFont->IsError() && debugFont->IsClass()) {
    ParamEntryPtr fontName = debugFont->FindEntry("font");
    if (fontName) {
      FontID id = GetFontID(fontName->GetValue().Data());
      _debugFont = LoadFont(id.name, id.languageId);
      _overlayFont = _debugFont;
    }
    if (ParamEntryPtr size = debugFont->FindEntry("size")) _overlayFontSize = size->GetFloat();
  }
  if (AbstractTextBank *bank = TextBank()) bank->LoadSurfaces();
}

// ---- settings ----

const Color &Engine::GetInstanceColor() const { return WhiteColor; }

bool Engine::IsVertexShaderSupported(int32_t vs) const {
  return vs != 7 && vs != 8 && vs != 10 && vs != 21 && vs != 30;
}

void Engine::SetLightColors(const Color &a, const Color &b) {
  _lightColorA = a;
  _lightColorB = b;
  SetLights(a, b);
}

void Engine::SetModulateColor(bool on, float intensity, uint8_t mode) {
  const float base = on ? 3000.0f : 1.0f;
  _modulateBase = {base, base, base, 1.0f};
  _modulateIntensity = intensity;
  _modulateMode = mode;
  UpdateModulateColor();
  _modulateOn = on;
}

void Engine::UpdateModulateColor() {
  const float f = GetBrightness() * _modulateIntensity;
  _modulateColor = {_modulateBase.r * f, _modulateBase.g * f, _modulateBase.b * f, 1.0f};
}

void Engine::GetResolution(int32_t &width, int32_t &height, int32_t &bpp) const {
  width = Width();
  height = Height();
  bpp = PixelSize();
}

float Engine::GetGammaRange(float &min, float &max) const {
  min = max = 1.0f;
  return 1.0f;
}

DesktopRect &Engine::GetDesktopRect(DesktopRect &rect) const {
  rect = DesktopRect();
  return rect;
}

EngineViewSettings Engine::GetViewSettings() const {
  return {_fovLeft, _fovTop, _uiTopLeftX, _uiTopLeftY, _uiBottomRightX, _uiBottomRightY, _tripleHead};
}

void Engine::SetViewSettings(const EngineViewSettings &v) {
  _fovLeft = v.fovLeft, _fovTop = v.fovTop;
  _uiTopLeftX = v.uiTopLeftX, _uiTopLeftY = v.uiTopLeftY;
  _uiBottomRightX = v.uiBottomRightX, _uiBottomRightY = v.uiBottomRightY;
  _tripleHead = v.tripleHead;
}

namespace {

float ReadFloat(const ParamClass &cls, const char *name, float fallback) {
  ParamEntryPtr entry = cls.FindEntry(name);
  return entry ? entry->GetFloat() : fallback;
}

} // namespace

void Engine::LoadConfig(const ParamClass &cls) {
  _brightness = ReadFloat(cls, "brightness", GetDefaultBrightness());
  if (InitDefaultConfig(cls)) return;
  IGUIScale = ReadFloat(cls, "IGUIScale", 0.85f);
  _uiTopLeftX = ReadFloat(cls, "uiTopLeftX", 0.075f);
  _uiTopLeftY = ReadFloat(cls, "uiTopLeftY", 0.075f);
  _uiBottomRightX = ReadFloat(cls, "uiBottomRightX", 0.925f);
  _uiBottomRightY = ReadFloat(cls, "uiBottomRightY", 0.925f);
  _fovTop = ReadFloat(cls, "fovTop", 0.75f);
  _fovLeft = ReadFloat(cls, "fovLeft", 1.0f);
  ParamEntryPtr tripleHead = cls.FindEntry("tripleHead");
  _tripleHead = tripleHead ? tripleHead->GetBool() : false;
}

bool Engine::InitDefaultConfig(const ParamClass &cls) {
  float a = 1.0f;
  if (IsWindowed()) {
    if (Height() > 0) a = float(Width()) / float(Height()) * 0.75f;
  } else {
    DesktopRect rect;
    GetDesktopRect(rect);
    if (rect.bottom > 0) {
      if (!(MonitorAspect > 0.1f)) MonitorAspect = float(rect.right - rect.left) / float(rect.bottom - rect.top);
      a = MonitorAspect * 0.75f;
    }
  }
  if (cls.FindEntry("fovTop") && cls.FindEntry("fovLeft")) return false;
  const int32_t height = Height();
  const float s = InterfaceScaleLevels[DefaultInterfaceScaleLevel(height)];
  IGUIScale = s;
  if (a * 4.0f / 3.0f < 4.0f / 3.0f) {
    _uiTopLeftX = (1 - s) / 2;
    _uiBottomRightX = 1 - _uiTopLeftX;
    _uiTopLeftY = (1 - s * a) / 2;
    _uiBottomRightY = 1 - _uiTopLeftY;
  } else {
    _uiTopLeftX = (1 - s / a) / 2;
    _uiBottomRightX = 1 - _uiTopLeftX;
    _uiTopLeftY = (1 - s) / 2;
    _uiBottomRightY = 1 - _uiTopLeftY;
  }
  _tripleHead = false;
  _fovTop = 0.75f;
  _fovLeft = a;
  return true;
}

void Engine::SaveConfig(ParamClass &cls) {
  cls.Add("brightness", _brightness);
  cls.Add("useWBuffer", int32_t(IsWBuffer()));
  cls.Add("fovTop", _fovTop);
  cls.Add("fovLeft", _fovLeft);
  cls.Add("uiTopLeftX", _uiTopLeftX);
  cls.Add("uiTopLeftY", _uiTopLeftY);
  cls.Add("uiBottomRightX", _uiBottomRightX);
  cls.Add("uiBottomRightY", _uiBottomRightY);
  cls.Add("IGUIScale", IGUIScale);
  cls.Add("tripleHead", int32_t(_tripleHead));
}

// ---- 2D area ----

int32_t Engine::Width2D() const { return RoundToInt(float(Width()) * (_uiBottomRightX - _uiTopLeftX)); }
int32_t Engine::Height2D() const { return RoundToInt(float(Height()) * (_uiBottomRightY - _uiTopLeftY)); }
int32_t Engine::Left2D() const { return RoundToInt(float(Width()) * _uiTopLeftX); }
int32_t Engine::Top2D() const { return RoundToInt(float(Height()) * _uiTopLeftY); }

Point2DFloat Engine::OffsetPoint2D(Point2DFloat p) const { return {p.x + Left2D(), p.y + Top2D()}; }
Point2DFloat Engine::Convert2DPoint(Point2DFloat p) const {
  return {Left2D() + Width2D() * p.x, Top2D() + Height2D() * p.y};
}
Point2DFloat Engine::UnoffsetPoint2D(Point2DFloat p) const { return {p.x - Left2D(), p.y - Top2D()}; }
Point2DFloat Engine::ScreenToArea2DPoint(Point2DFloat p) const {
  return {(p.x - Left2D()) / Width2D(), (p.y - Top2D()) / Height2D()};
}
Rect2D Engine::OffsetRect2D(const Rect2D &r) const { return {r.x + Left2D(), r.y + Top2D(), r.w, r.h}; }
Rect2D Engine::Convert2DRect(const Rect2D &r) const {
  const float w = float(Width2D()), h = float(Height2D());
  return {Left2D() + w * r.x, Top2D() + h * r.y, w * r.w, h * r.h};
}
Rect2D Engine::UnoffsetRect2D(const Rect2D &r) const { return {r.x - Left2D(), r.y - Top2D(), r.w, r.h}; }
Rect2D Engine::ScreenToArea2DRect(const Rect2D &r) const {
  const float iw = 1.0f / float(Width2D()), ih = 1.0f / float(Height2D());
  return {(r.x - Left2D()) * iw, (r.y - Top2D()) * ih, r.w * iw, r.h * ih};
}
Line2D Engine::OffsetLine2D(const Line2D &l) const {
  const float L = float(Left2D()), T = float(Top2D());
  return {l.x0 + L, l.y0 + T, l.x1 + L, l.y1 + T};
}
Line2D Engine::Convert2DLine(const Line2D &l) const {
  const float L = float(Left2D()), T = float(Top2D()), W = float(Width2D()), H = float(Height2D());
  return {L + W * l.x0, T + H * l.y0, L + W * l.x1, T + H * l.y1};
}
Line2D Engine::UnoffsetLine2D(const Line2D &l) const {
  const float L = float(Left2D()), T = float(Top2D());
  return {l.x0 - L, l.y0 - T, l.x1 - L, l.y1 - T};
}
Line2D Engine::ScreenToArea2DLine(const Line2D &l) const {
  const float L = float(Left2D()), T = float(Top2D()), W = float(Width2D()), H = float(Height2D());
  return {(l.x0 - L) / W, (l.y0 - T) / H, (l.x1 - L) / W, (l.y1 - T) / H};
}

void Engine::Draw2DNoTexture(const Draw2DColors &pars, const Rect2D &rect, const Rect2D &clip) {
  Draw2DPixelNoTexture(pars, OffsetRect2D(rect), OffsetRect2D(clip));
}
void Engine::Draw2DExt(const Draw2DParsExt &pars, const Rect2D &rect, const Rect2D &clip) {
  Draw2DPixelExt(pars, OffsetRect2D(rect), OffsetRect2D(clip));
}
void Engine::Draw2D(const Draw2DPars &pars, const Rect2D &rect, const Rect2D &clip) {
  Draw2DPixel(pars, OffsetRect2D(rect), OffsetRect2D(clip));
}
void Engine::Draw2DPixelNoTexture(const Draw2DColors &pars, const Rect2D &rect, const Rect2D &clip) {
  Draw2DParsExt ext;
  ext.Init();
  ext.colorTL = pars.colorTL, ext.colorTR = pars.colorTR, ext.colorBL = pars.colorBL, ext.colorBR = pars.colorBR;
  ext.spec = pars.spec;
  ext.mip = MipInfo();
  Draw2DPixelExt(ext, rect, clip);
}
void Engine::Draw2DPixel(const Draw2DPars &pars, const Rect2D &rect, const Rect2D &clip) {
  Draw2DPixelExt(Draw2DParsExt(pars), rect, clip);
}

void Engine::FillRectPixels(const MipInfo &mip, PackedColor color, const Rect2D &rect, const Rect2D &clip) {
  Draw2DPars pars;
  pars.SetColor(color);
  pars.Init();
  pars.mip = mip;
  Draw2DPixel(pars, rect, clip);
}

void Engine::DrawPoly(const MipInfo &mip, const Vertex2DPixel *vertices, int n, const Rect2D &clip,
                      uint32_t specFlags) {
  SetPolyTexture(mip, specFlags);
  DrawPolyPixels(vertices, n, clip);
}
void Engine::DrawPoly2(const MipInfo &mip, const Vertex2DPixel *vertices, int n, const Rect2D &clip,
                       uint32_t specFlags) {
  SetPolyTexture(mip, specFlags);
  DrawPolyPixels2(vertices, n, clip);
}

void Engine::DrawLineNoBegin(const Line2D &line, PackedColor c0, PackedColor c1, const Rect2D &clip) {
  DrawLinePixels(Convert2DLine(line), c0, c1, Convert2DRect(clip));
}
void Engine::DrawLineRelNoBegin(const Line2D &line, PackedColor c0, PackedColor c1, const Rect2D &clip) {
  DrawLinePixels(OffsetLine2D(line), c0, c1, OffsetRect2D(clip));
}
void Engine::DrawLinesRel(const Line2DItem *lines, int count, const Rect2D &clip) {
  if (count <= 0) return;
  BeginLines();
  const Rect2D screenClip = OffsetRect2D(clip);
  for (int i = 0; i < count; ++i) {
    const Line2DItem &item = lines[i];
    DrawLinePixels(OffsetLine2D({item.x0, item.y0, item.x1, item.y1}), item.color0, item.color1, screenClip);
  }
}
void Engine::DrawLinesPixels(const Line2DItem *lines, int count, const Rect2D &clip) {
  if (count <= 0) return;
  BeginLines();
  for (int i = 0; i < count; ++i) {
    const Line2DItem &item = lines[i];
    DrawLinePixels({item.x0, item.y0, item.x1, item.y1}, item.color0, item.color1, clip);
  }
}
void Engine::DrawLine2(const Line2D &line, PackedColor c0, PackedColor c1, const Rect2D &clip) {
  BeginLines();
  DrawLineNoBegin(line, c0, c1, clip);
}
void Engine::DrawLine(const Line2D &line, PackedColor c0, PackedColor c1, const Rect2D &clip) {
  BeginLines();
  DrawLineRelNoBegin(line, c0, c1, clip);
}
void Engine::DrawLinePixelsBegin(const Line2D &line, PackedColor c0, PackedColor c1, const Rect2D &clip) {
  BeginLines();
  DrawLinePixels(line, c0, c1, clip);
}

// ---- frame statistics ----

void Engine::ResetFrameHistory(uint32_t durationMs) {
  for (uint32_t &d : _frameDurations) d = durationMs;
  _frameStart = EngineClockMs();
}

float Engine::GetAvgFrameDuration(int n) const {
  if (n > FrameHistory) n = FrameHistory;
  if (n <= 0) return 0.0f;
  uint32_t sum = 0;
  for (int i = FrameHistory - n; i < FrameHistory; ++i) sum += _frameDurations[i];
  return float(sum) / float(n);
}

uint32_t Engine::GetMaxFrameDuration(int n) const {
  if (n > FrameHistory) n = FrameHistory;
  uint32_t longest = 0;
  for (int i = FrameHistory - n; i < FrameHistory && n > 0; ++i)
    if (_frameDurations[i] > longest) longest = _frameDurations[i];
  return longest;
}

float Engine::GetMaxFrameTime() const { return float(GetMaxFrameDuration(8)) * 0.001f; }

float Engine::GetAvgFrameRefreshes() const { return float(RefreshRate()) * GetAvgFrameDuration(8) * 0.001f; }

int32_t Engine::GetMaxFrameRefreshes() const {
  return RoundToInt(float(RefreshRate()) * float(GetMaxFrameDuration(8)) * 0.001f);
}

void Engine::FinishFrameStats() {
  const uint32_t now = EngineClockMs();
  if (_frameStart != 0) {
    static PerfCounter tris("tris", "\"other\"", &GEventCounters(), 1);
    _lastFrameDuration = now - _frameStart;
    for (int i = 0; i + 1 < FrameHistory; ++i) {
      _frameDurations[i] = _frameDurations[i + 1];
      _frameTris[i] = _frameTris[i + 1];
    }
    _frameDurations[FrameHistory - 1] = _lastFrameDuration;
    _frameTris[FrameHistory - 1] = uint32_t(tris.GetLastValue());
  }
  _frameStart = now;
}

// ---- messages ----

int32_t Engine::ShowMessage(int32_t id, int32_t sub, int32_t durationMs, const char *text) {
  if (id < 0) id = _nextMessageId++;
  const uint32_t expiry = EngineClockMs() + uint32_t(durationMs);
  for (EngineMessage &m : _messages) {
    if (m.id == id && m.sub == sub) {
      m.text = text;
      m.expiry = expiry;
      return id;
    }
  }
  _messages.push_back({id, sub, expiry, RString(text)});
  return id;
}

int32_t Engine::ShowMessageText(int32_t durationMs, const char *text) { return ShowMessage(-1, 0, durationMs, text); }

int32_t Engine::ShowMessageF(int32_t durationMs, const char *format, ...) {
  char buffer[FrameMessageBufferSize];
  va_list args;
  va_start(args, format);
  CrtFormatV(buffer, sizeof(buffer), format, args);
  va_end(args);
  return ShowMessageText(durationMs, buffer);
}

void Engine::FormatByteSize(uint32_t bytes, char (&buffer)[20]) {
  const RString text = ::FormatByteSize(bytes);
  std::snprintf(buffer, sizeof(buffer), "%s", text.Data() ? text.Data() : "");
}
