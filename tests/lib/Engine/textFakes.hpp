#pragma once
// Stand-ins for structured text: a fixed-width engine (a text's width is its
// byte count times a per-font width times the relative height), font families
// with heights built in memory, textures with size and readiness over the
// engine's texture classes, and a viewport that records every draw call.
#include <map>
#include <set>
#include <string>
#include <vector>

#include "El/QStream/qstream.hpp"
#include "lib/Engine/drawText.hpp"
#include "lib/Engine/engDummy.hpp"
#include "tests/lib/Engine/recordingEngine.hpp"

namespace texttest {

// A family built without files: every height is one font file made here,
// holding the cell of 'a' on page 0 (its page name is "<name><height>-00.paa").
class FakeFont : public Font {
public:
  FakeFont(const char *name, int32_t lang, float width) : width(width) {
    Load(name);  // names the family; without CfgFontFamilies it has no heights
    SetLangID(lang);
  }
  float width;
  void AddHeight(uint16_t height) {
    auto u16 = [&](uint16_t v) {
      file.push_back(uint8_t(v));
      file.push_back(uint8_t(v >> 8));
    };
    file.clear();
    for (uint16_t v : {uint16_t('a' - 32), uint16_t(0), uint16_t(0), uint16_t(0), uint16_t(8), height}) u16(v);
    QIStrStream in;
    in.Init(file.data(), uint32_t(file.size()));
    Ref<FontWithSize> size(new FontWithSize());
    size->LoadFromStream(in, (std::string(GetName().Data()) + std::to_string(height)).c_str());
    AddSize(size.GetRef());
  }

private:
  std::vector<uint8_t> file;
};

// A texture of a given size whose readiness and loaded level the test sets.
class FakeTexture : public TextureDummy {
public:
  FakeTexture(const char *name, int w, int h) : w(w), h(h) {
    Init(name);
    SetReady(true);
  }
  int w, h;
  int32_t level = 0;  // the level the bank reports in use
  int32_t usage = -1;
  void SetReady(bool ready) { SetLoadedMeasure(ready ? 1e30f : 0.0f); }
  int32_t Width(int) override { return w; }
  int32_t Height(int) override { return h; }
  void SetUsageHint(int32_t u) override { usage = u; }
};

class FakeBank : public TextBankDummy {
public:
  std::map<std::string, Ref<FakeTexture>> textures;
  std::vector<std::string> requests;
  Ref<Texture> Load(const char *name) override {
    auto found = textures.find(name);
    return found == textures.end() ? Ref<Texture>() : Ref<Texture>(found->second.GetRef());
  }
  UseMipmapResult UseMipmap(Texture *texture, int a, int b, int priority) override {
    requests.push_back(std::to_string(a) + "," + std::to_string(b) + "," + std::to_string(priority));
    auto *fake = dynamic_cast<FakeTexture *>(texture);
    return {a, fake ? fake->level : 0};
  }
};

class FixedWidthEngine : public enginetest::RecordingEngine {
public:
  FixedWidthEngine() {
    width = 1000;
    height = 1000;
  }
  FakeBank bank;
  std::map<std::string, Ref<FakeFont>> fonts;
  AbstractTextBank *TextBank() override { return &bank; }
  float GetTextWidth(const TextDrawAttr &attr, const char *text) override {
    float w = attr.font ? static_cast<FakeFont *>(attr.font)->width : 1.0f;
    return float(strlen(text)) * w * attr.size;
  }
  Ref<Font> LoadFont(const RString &name, int32_t languageId) override {
    auto found = fonts.find(name.Data());
    return found == fonts.end() ? Ref<Font>() : Ref<Font>(found->second.GetRef());
  }
};

// Installs the engine as GEngine for its lifetime.
struct EngineScope {
  FixedWidthEngine engine;
  Engine *previous;
  EngineScope() : previous(GEngine) { GEngine = &engine; }
  ~EngineScope() { GEngine = previous; }
};

struct DrawCall {
  std::string kind;  // "text", "picture", "line", with "!" appended for the unclipped form
  float x = 0, y = 0, w = 0, h = 0;  // text: position; picture: rectangle; line: from and to
  uint32_t color = 0;
  Word4 corners;
  std::string text;
  float relHeight = 0;
};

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
  std::vector<std::string> Texts() const {
    std::vector<std::string> out;
    for (const DrawCall &c : calls)
      if (c.kind == "text") out.push_back(c.text);
    return out;
  }
};

// Registers the text types once (the start-up function runs in programs).
inline void EnsureTextTypes() {
  if (GTextNodeTypes.Count() == 0) RegisterStructuredText();
}

}  // namespace texttest
