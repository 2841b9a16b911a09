/*
 * Turns each overridden drawing call into one line of text and appends it to a list, in the order
 * of the calls. The overrides draw nothing and do not call the base class. Tests read the list
 * afterwards; it is not emptied here, so lines add up over the map's lifetime.
 */
#pragma once
// A map control that writes down the drawing operations locations call, one
// line per call, for the tests of location drawing.
#include <cstdio>
#include <string>
#include <vector>

#include "lib/Ui/uiDisplays.hpp"

namespace locationtest {

class RecordingMap : public CStaticMap {
public:
  RecordingMap() : CStaticMap(CTMap, 51) {}

  void DrawIconAt(Texture *texture, PackedColor color, const Vector3P &position, float width, float height,
                float angle, const RString &text, bool shadow, Font *font, float textSize) override {
    // Textures and fonts are reduced to present or absent, since pointer values would differ
    // between runs. Colours are eight hexadecimal digits.
    Add("sign %s %08X %s %g %g %g '%s' %d %s %g", texture ? "texture" : "none", color.Value(),
        Position(position).c_str(), width, height, angle, Text(text), int(shadow), font ? "font" : "nofont",
        textSize);
  }
  void FillEllipse(const Vector3P &position, float a, float b, float angle, PackedColor color,
                   Texture *texture) override {
    Add("ellipse %s %g %g %g %08X %s", Position(position).c_str(), a, b, angle, color.Value(),
        texture ? "texture" : "none");
  }
  void FillRectangle(const Vector3P &position, float a, float b, float angle, PackedColor color,
                     Texture *texture) override {
    Add("rectangle %s %g %g %g %08X %s", Position(position).c_str(), a, b, angle, color.Value(),
        texture ? "texture" : "none");
  }
  void DrawHeightMark(const Vector3P &position, float value) override {
    Add("mount %s %g", Position(position).c_str(), value);
  }
  void DrawName(const Vector3P &position, const RString &text, Font *font, float textSize,
                PackedColor color) override {
    Add("name %s '%s' %s %g %08X", Position(position).c_str(), Text(text), font ? "font" : "nofont", textSize,
        color.Value());
  }

  std::vector<std::string> calls;

private:
  // Replaces null with an empty string, because passing null to %s is undefined.
  static const char *Text(const RString &text) { return text.Data() ? text.Data() : ""; }
  // The returned string is a temporary that lives until the end of the caller's full expression,
  // so its c_str() stays valid during Add.
  static std::string Position(const Vector3P &p) {
    char buffer[96];
    std::snprintf(buffer, sizeof buffer, "(%g,%g,%g)", p.X(), p.Y(), p.Z());
    return buffer;
  }
  // The arguments pass through C varargs, so strings must come as char pointers. Lines longer than
  // 511 characters are cut.
  template <class... Args> void Add(const char *format, Args... args) {
    char buffer[512];
    std::snprintf(buffer, sizeof buffer, format, args...);
    calls.push_back(buffer);
  }
};

} // namespace locationtest
