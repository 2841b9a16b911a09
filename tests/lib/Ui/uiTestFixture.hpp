#pragma once
// The set-up of the interface tests:
//  - RecordingViewport: a 2D viewport that keeps every call in order;
//  - UiEngine: the recording engine with texts 0.01 wide per character,
//    counted font loads and a hardware cursor that can be switched on;
//  - PlainControl: a plain control that records what the container calls;
//  - NoteToLog: a recording command's body, its texts kept in NoteLog;
//  - UiTest: the engine on an 800 x 600 2D area (the whole screen), the
//    recording viewport, the interface clock at 0 and the evaluator's core
//    commands; all put back in nested order;
//  - UiSoundCapture: while it lives, interface sounds go to a recording
//    sound system and a scene of its own.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "El/Evaluator/coreCommands.hpp"
#include "El/Evaluator/gameState.hpp"
#include "El/QStream/dataFileNames.hpp"
#include "El/ParamFile/paramFile.hpp"
#include "lib/Engine/paramFileExt.hpp"
#include "lib/Engine/uiViewport.hpp"
#include "lib/Ui/uiDisplays.hpp"
#include "lib/World/glob.hpp"
#include "lib/World/soundScene.hpp"
#include "tests/lib/Engine/pixelTexture.hpp"
#include "tests/lib/Engine/recordingEngine.hpp"
#include "tests/lib/World/recordingSound.hpp"

namespace uitest {

class RecordingViewport : public UIViewport {
public:
  // Create and Delete: a child canvas made (from: its offset, clip: its
  // rectangle) and deleted. Every call notes the depth of the canvas it
  // was made on (0: this one); children record into their root's calls.
  enum Kind { Text, Picture, Line, Create, Delete };
  struct Call {
    Kind kind = Text;
    bool unclipped = false;
    int depth = 0;
    // Texts: drawn running down (DrawTextVertical).
    bool vertical = false;
    Rect2D rect, clip;
    Word4 colors;
    Point2DFloat from, to;
    PackedColor c0, c1;
    float size = 0;
    std::string text;
    // Pictures: the texture and the corner texture coordinates (u, v of
    // top left, top right, bottom left, bottom right).
    Texture *texture = nullptr;
    float uv[8] = {0, 0, 1, 0, 0, 1, 1, 1};
  };
  void DrawText(Point2DFloat pos, const Rect2D &clip, const TextDrawAttr &attr, PackedColor color,
                const char *text) override {
    Call call;
    call.kind = Text;
    call.from = pos, call.clip = clip, call.c0 = color, call.size = attr.size, call.text = text ? text : "";
    Add(call);
  }
  void DrawTextUnclipped(Point2DFloat pos, const Rect2D &clip, const TextDrawAttr &attr, PackedColor color,
                         const char *text) override {
    DrawText(pos, clip, attr, color, text);
    Sink().back().unclipped = true;
  }
  void DrawTextVertical(Point2DFloat pos, const Rect2D &clip, const TextDrawAttr &attr, PackedColor color,
                        const char *text) override {
    DrawText(pos, clip, attr, color, text);
    Sink().back().vertical = true;
  }
  void DrawPicture(const Rect2D &rect, const Rect2D &clip, const MipInfo &mip, const Word4 &colors) override {
    Call call;
    call.kind = Picture;
    call.rect = rect, call.clip = clip, call.colors = colors, call.texture = mip.texture;
    Add(call);
  }
  void DrawPictureExt(const Draw2DParsExt &pars, const Rect2D &rect, const Rect2D &clip) override {
    UIViewport::DrawPictureExt(pars, rect, clip);
    const float uv[8] = {pars.uTL, pars.vTL, pars.uTR, pars.vTR, pars.uBL, pars.vBL, pars.uBR, pars.vBR};
    std::copy(uv, uv + 8, Sink().back().uv);
  }
  void DrawPictureUnclipped(const Rect2D &rect, const Rect2D &clip, const MipInfo &mip, const Word4 &colors) override {
    DrawPicture(rect, clip, mip, colors);
    Sink().back().unclipped = true;
  }
  void DrawLine(Point2DFloat from, Point2DFloat to, PackedColor c0, PackedColor c1, float width) override {
    Call call;
    call.kind = Line;
    call.from = from, call.to = to, call.c0 = c0, call.c1 = c1, call.size = width;
    Add(call);
  }
  void DrawLineUnclipped(Point2DFloat from, Point2DFloat to, PackedColor c0, PackedColor c1, float width) override {
    DrawLine(from, to, c0, c1, width);
    Sink().back().unclipped = true;
  }
  UIViewport *CreateClipped(Point2DFloat offset, const Rect2D &rect) override {
    auto child = std::make_unique<RecordingViewport>();
    child->_root = _root;
    child->_depth = _depth + 1;
    Call call;
    call.kind = Create, call.from = offset, call.clip = rect;
    child->Add(call);
    _children.push_back(std::move(child));
    return _children.back().get();
  }
  void DeleteClipped(UIViewport *child) override {
    for (auto at = _children.begin(); at != _children.end(); ++at)
      if (at->get() == child) {
        Call call;
        call.kind = Delete;
        (*at)->Add(call);
        _children.erase(at);
        return;
      }
  }
  // Children made and not deleted.
  int LiveChildren() const { return int(_children.size()); }
  // The calls of one kind, in order.
  std::vector<const Call *> Of(Kind kind) const {
    std::vector<const Call *> out;
    for (const Call &call : calls)
      if (call.kind == kind) out.push_back(&call);
    return out;
  }
  // The first text drawn with the characters; null for none.
  const Call *TextOf(const std::string &text) const {
    for (const Call &call : calls)
      if (call.kind == Text && call.text == text) return &call;
    return nullptr;
  }
  std::vector<Call> calls;

private:
  std::vector<Call> &Sink() { return _root->calls; }
  void Add(Call call) {
    call.depth = _depth;
    Sink().push_back(call);
  }
  RecordingViewport *_root = this;
  int _depth = 0;
  std::vector<std::unique_ptr<RecordingViewport>> _children;
};

class UiEngine : public enginetest::RecordingEngine {
public:
  float GetTextWidth(const TextDrawAttr &, const char *text) override {
    return 0.01f * float(text ? std::strlen(text) : 0);
  }
  Ref<Font> LoadFont(const RString &name, int32_t) override {
    fontLoads.push_back(name.Data() ? name.Data() : "");
    return Ref<Font>();
  }
  void DrawText(float x, float y, const TextDrawAttr &attr, const char *text) override {
    texts.push_back({x, y, attr.size, attr.color, text ? text : ""});
  }
  bool IsCursorOwned() const override { return hardwareCursor; }
  void SetCursor(Texture *texture, int32_t x, int32_t y, float hx, float hy, PackedColor color) override {
    cursorCalls.push_back({x, y});
  }
  bool CanDrawControlObjects() const override { return drawObjects; }
  struct TextCall {
    float x, y, size;
    PackedColor color;
    std::string text;
  };
  std::vector<std::string> fontLoads;
  std::vector<TextCall> texts;
  std::vector<std::pair<int32_t, int32_t>> cursorCalls;
  bool hardwareCursor = false, drawObjects = true;
};

// A plain control: records the calls in the shared log as "<idc>:<call>".
class PlainControl : public Control {
public:
  PlainControl(int32_t type, int32_t idc, std::vector<std::string> *log = nullptr)
      : Control(type, idc), _log(log) {}
  void Draw(UIViewport *, float alpha) override {
    Note("Draw");
    drawnAlpha = alpha;
  }
  bool SetFocus(int direction, bool vertical) override {
    Note("SetFocus(" + std::to_string(direction) + "," + (vertical ? "true" : "false") + ")");
    return Control::SetFocus(direction, vertical);
  }
  bool KillFocus() override {
    Note("KillFocus");
    if (!allowKillFocus) return false;
    return Control::KillFocus();
  }
  void OnDestroy(int32_t exitCode) override { Note("OnDestroy"); }
  bool IsReadyToDraw() const override { return ready; }
  void RefreshShortcutImage() override { ++shortcutRefreshes; }
  void SetPlace(float x, float y, float w, float h) { SetPos(x, y, w, h); }
  void Note(const std::string &what) {
    if (_log) _log->push_back(std::to_string(GetIDC()) + ":" + what);
  }
  float drawnAlpha = -1;
  bool allowKillFocus = true, ready = true;
  int shortcutRefreshes = 0;

private:
  std::vector<std::string> *_log;
};

// Adds a unary script command that takes a text and answers nothing (the
// tests' recording commands) to the evaluator, once per name and process.
inline void AddTextNoteCommand(const char *name, GameValue (*function)(GameState *, const GameValue &)) {
  static std::vector<std::string> added;
  if (std::find(added.begin(), added.end(), name) != added.end()) return;
  added.push_back(name);
  GlobalGameState().NewFunction(MakeUnaryCommandRow(GameNothing, name, function, GameString, "text"));
}

// The log NoteToLog writes to; none: the texts are dropped.
inline std::vector<std::string> *&NoteLog() {
  static std::vector<std::string> *log = nullptr;
  return log;
}
// A recording command for AddTextNoteCommand: its text goes to NoteLog.
inline GameValue NoteToLog(GameState *, const GameValue &text) {
  if (NoteLog()) NoteLog()->push_back(text.GetString().Data() ? text.GetString().Data() : "");
  return GameValue();
}

// The engine on an 800 x 600 screen whose 2D area is all of it.
inline void UseWholeScreen(enginetest::RecordingEngine &engine) {
  engine.width = 800, engine.height = 600;
  EngineViewSettings view = engine.GetViewSettings();
  view.uiTopLeftX = view.uiTopLeftY = 0, view.uiBottomRightX = view.uiBottomRightY = 1;
  engine.SetViewSettings(view);
}

class UiTest : public ::testing::Test {
protected:
  void SetUp() override {
    if (!GRegisterCoreTables) GRegisterCoreTables = RegisterCoreCommands;
    _previousEngine = GEngine;
    UseWholeScreen(engine);
    GEngine = &engine;
    _previousViewport = SetUIViewport2D(&viewport);
    _previousTime = Glob().uiTime;
    Glob().uiTime = 0;
    ReleaseTooltipFont();
  }
  void TearDown() override {
    Pars().Clear();
    ReleaseTooltipFont();
    Glob().uiTime = _previousTime;
    SetUIViewport2D(_previousViewport);
    GEngine = _previousEngine;
  }
  // The configuration text becomes the global configuration.
  void Config(const std::string &text) {
    Pars().Clear();
    ASSERT_EQ(Pars().ParseText(text.c_str(), text.size(), "config.cpp"), LSOK);
  }
  // A script variable of the evaluator's default namespace.
  static GameValue Var(const char *name) { return GlobalGameState().VarGet(name); }
  // The engine's texture of the name (a blank one made on first use).
  Texture *NamedTexture(const char *name, int w = 8, int h = 8) {
    Ref<Texture> &texture = engine.textBank.textures[NormalizeTextureName(RString(name)).Data()];
    if (!texture) texture = new cluttertest::PixelTexture(w, h, std::vector<uint32_t>(size_t(w * h)));
    return texture.GetRef();
  }

  UiEngine engine;
  RecordingViewport viewport;

private:
  Engine *_previousEngine = nullptr;
  UIViewport *_previousViewport = nullptr;
  int32_t _previousTime = 0;
};

class UiSoundCapture {
public:
  UiSoundCapture() : _previousSystem(GSoundSystem), _previousScene(GSoundScene) {
    GSoundSystem = &sounds;
    scene = std::make_unique<SoundScene>();
    GSoundScene = scene.get();
  }
  ~UiSoundCapture() {
    GSoundScene = _previousScene;
    scene.reset();
    GSoundSystem = _previousSystem;
  }
  UiSoundCapture(const UiSoundCapture &) = delete;
  UiSoundCapture &operator=(const UiSoundCapture &) = delete;
  // The names of the sounds made so far, in order.
  std::vector<std::string> Played() const {
    std::vector<std::string> names;
    for (const auto &wave : sounds.created) names.push_back(wave->Name().Data());
    return names;
  }
  RecordingSoundSystem sounds;
  std::unique_ptr<SoundScene> scene;

private:
  SoundSystem *_previousSystem;
  SoundScene *_previousScene;
};

} // namespace uitest
