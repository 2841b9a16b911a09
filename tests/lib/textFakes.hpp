/*
 * Lets a test lay out and draw structured text with no real fonts, textures or screen, and then
 * read back what was asked for. A test puts an EngineScope in place, fills the engine's fonts and
 * its bank's textures by name, calls EnsureTextTypes, and draws into a RecordingViewport. Names
 * that were not filled in give null references, which is how a missing font or picture is played.
 * The engine and the bank cast what they are handed to the fake classes, so real fonts or textures
 * must not be mixed in.
 */
#pragma once
// Stand-ins for structured text: a fixed-width engine (a text's width is its
// byte count times a per-font width times the relative height), fonts with
// and without given sizes, textures with size and readiness, and a viewport
// that records every draw call.
#include <map>
#include <set>
#include <string>
#include <vector>

#include "lib/drawText.hpp"
#include "tests/lib/recordingEngine.hpp"

namespace texttest {

class FakeFontSize : public FontWithSize {
public:
  // Set to false to play a size that exists but is not loaded yet.
  bool loaded = true;
  bool IsLoaded() const override { return loaded; }
};

class FakeFont : public Font {
public:
  FakeFont(const char *name, int32_t lang, float width) : name(name), lang(lang), width(width) {}
  RString name;
  int32_t lang;
  float width;
  std::map<int, FakeFontSize> sizes;  // by rounded pixel height; empty: every size
  FakeFontSize any;
  RString GetName() const override { return name; }
  int32_t GetLangID() const override { return lang; }
  // Rounds to the nearest whole pixel, so 15.5 finds size 16 and 15.4 finds 15. A height that is
  // not listed gives null and not the closest size. The pointer leads into this font and lasts no
  // longer than it does.
  FontWithSize *Select(float pixelHeight) override {
    if (sizes.empty()) return &any;
    auto found = sizes.find(int(pixelHeight + 0.5f));
    return found == sizes.end() ? nullptr : &found->second;
  }
};

class FakeTexture : public Texture {
public:
  FakeTexture(const char *name, int w, int h) : name(name), w(w), h(h) {}
  RString name;
  int w, h;
  bool ready = true;
  int32_t level = 0;  // the level the bank reports
  // Stays -1 until SetUsageType is called with another value.
  int32_t usage = -1;
  RString GetName() const override { return name; }
  int32_t AWidth() const override { return w; }
  int32_t AHeight() const override { return h; }
  bool IsReady() const override { return ready; }
  void SetUsageType(int32_t u) override { usage = u; }
};

class FakeBank : public AbstractTextBank {
public:
  std::map<std::string, Ref<FakeTexture>> textures;
  std::vector<std::string> requests;
  Ref<Texture> Load(const RStringB &name) override {
    auto found = textures.find(name.Data());
    return found == textures.end() ? Ref<Texture>() : Ref<Texture>(found->second.GetRef());
  }
  // Notes each request as "a,b,priority", in call order, and answers with the level set on the
  // texture. The texture must not be null, since its level is read.
  MipInfo UseMipmap(Texture *texture, int32_t a, int32_t b, int32_t priority) override {
    requests.push_back(std::to_string(a) + "," + std::to_string(b) + "," + std::to_string(priority));
    return MipInfo{texture, static_cast<FakeTexture *>(texture)->level};
  }
};

class FixedWidthEngine : public enginetest::RecordingEngine {
public:
  // With 1000 pixels each way, fractions of the screen turn into round numbers: 0.25 is 250.
  FixedWidthEngine() {
    width = 1000;
    height = 1000;
  }
  FakeBank bank;
  std::map<std::string, Ref<FakeFont>> fonts;
  AbstractTextBank *TextBank() override { return &bank; }
  // With a font width of 0.01 and a size of 2, "abcd" is 4 * 0.01 * 2 = 0.08 wide. Bytes are
  // counted, so a letter of two bytes in UTF-8 counts twice. Without a font the width per byte is
  // 1.
  float GetTextWidth(const TextDrawAttr &attr, const char *text) const override {
    float w = attr.font.NotNull() ? static_cast<FakeFont *>(attr.font.GetRef())->width : 1.0f;
    return float(strlen(text)) * w * attr.size;
  }
  // The language is ignored; the name alone decides.
  Ref<Font> LoadFont(RString name, int32_t languageId) override {
    auto found = fonts.find(name.Data());
    return found == fonts.end() ? Ref<Font>() : Ref<Font>(found->second.GetRef());
  }
};

// Installs the engine as GEngine for its lifetime.
struct EngineScope {
  // GEngine points into this object, so nested scopes must end in reverse order for each to put
  // back the right engine.
  FixedWidthEngine engine;
  Engine *previous;
  EngineScope() : previous(GEngine) { GEngine = &engine; }
  ~EngineScope() { GEngine = previous; }
};

struct DrawCall {
  std::string kind;  // "text", "picture", "line", with "!" appended for the unclipped form
  float x = 0, y = 0, w = 0, h = 0;  // text: position; picture: rectangle; line: from and to
  // A picture gives its first corner colour here and all four in corners; a line gives the colour
  // of its start.
  uint32_t color = 0;
  Word4 corners;
  std::string text;
  float relHeight = 0;
};

// Clip rectangles, mip levels, line widths and the end colour of a line are not kept, so tests
// cannot check them here.
class RecordingViewport : public UIViewport {
public:
  std::vector<DrawCall> calls;
  void DrawText(Point2DFloat pos, const Rect2D &, const TextDrawAttr &attr, PackedColor color,
                const char *text) override {
    calls.push_back({"text", pos.x, pos.y, 0, 0, color.Value(), {}, text, attr.size});
  }
  void DrawTextUnclipped(Point2DFloat pos, const Rect2D &, const TextDrawAttr &attr, PackedColor color,
                         const char *text) override {
    calls.push_back({"text!", pos.x, pos.y, 0, 0, color.Value(), {}, text, attr.size});
  }
  void DrawPicture(const Rect2D &rect, const Rect2D &, const MipInfo &, const Word4 &colors) override {
    calls.push_back({"picture", rect.x, rect.y, rect.w, rect.h, colors.a, colors, "", 0});
  }
  void DrawPictureUnclipped(const Rect2D &rect, const Rect2D &, const MipInfo &, const Word4 &colors) override {
    calls.push_back({"picture!", rect.x, rect.y, rect.w, rect.h, colors.a, colors, "", 0});
  }
  void DrawLine(Point2DFloat from, Point2DFloat to, PackedColor c0, PackedColor, float) override {
    calls.push_back({"line", from.x, from.y, to.x, to.y, c0.Value(), {}, "", 0});
  }
  void DrawLineUnclipped(Point2DFloat from, Point2DFloat to, PackedColor c0, PackedColor, float) override {
    calls.push_back({"line!", from.x, from.y, to.x, to.y, c0.Value(), {}, "", 0});
  }
  // Leaves out the unclipped texts, whose kind is "text!", and keeps the order of drawing.
  std::vector<std::string> Texts() const {
    std::vector<std::string> out;
    for (const DrawCall &c : calls)
      if (c.kind == "text") out.push_back(c.text);
    return out;
  }
};

// Registers the text types once (the start-up function runs in programs).
inline void EnsureTextTypes() {
  // The count of types is the guard, so each test may call this without registering them again.
  if (GTextNodeTypes.Count() == 0) RegisterStructuredText();
}

}  // namespace texttest
