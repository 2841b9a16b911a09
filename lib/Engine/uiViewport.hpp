#pragma once
// The drawing target of user-interface pieces: positions in pixels relative
// to the viewport's origin. Every operation comes in two forms: clipped to
// the viewport's own area as well as to the given rectangle, or only to the
// given rectangle (Unclipped).
//
// A canvas also has a clip rectangle of its own (x, y, width, height), can
// make clipped children, and takes the lines and texts of display panels in
// its own units. Headless, a 3D canvas draws nothing: it keeps every call
// (its own and its children's) in order, so what was drawn can be read.
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "El/Math/color.hpp"
#include "El/Math/math3dP.hpp"
#include "El/Math/scalarHelpers.hpp"
#include "Es/Containers/array.hpp"
#include "Es/Containers/memAlloc.hpp"
#include "Es/Strings/rString.hpp"
#include "lib/Engine/engine.hpp"
#include "lib/Engine/font.hpp"

// One frame line of a control: two end points in pixels and the colours at
// its start and end.
struct UIFrameLine {
  Point2DFloat from, to;
  PackedColor c0, c1;
};
static_assert(sizeof(UIFrameLine) == 24);

// The frame lines a drawing routine collects before it draws them: the first
// 32 in a 768-byte buffer of the routine's own stack (the array is a local),
// more on the heap (an add to a full array grows it by max(32, capacity / 2)).
class UIFrameLines : public AutoArray<UIFrameLine, MemAllocSA> {
public:
  static constexpr int LocalLines = 32;
  UIFrameLines() : AutoArray(MemAllocSA(_buffer, int32_t(sizeof _buffer))) { Realloc(LocalLines); }
  ~UIFrameLines() { Clear(); }
  UIFrameLines(const UIFrameLines &) = delete;
  UIFrameLines &operator=(const UIFrameLines &) = delete;

  bool InBuffer() const { return static_cast<const void *>(Data()) == static_cast<const void *>(_buffer); }

private:
  alignas(8) unsigned char _buffer[sizeof(UIFrameLine) * LocalLines];
};

class UIViewport {
public:
  virtual ~UIViewport() = default;
  virtual void DrawText(Point2DFloat pos, const Rect2D &clip, const TextDrawAttr &attr, PackedColor color,
                        const char *text) = 0;
  virtual void DrawTextUnclipped(Point2DFloat pos, const Rect2D &clip, const TextDrawAttr &attr, PackedColor color,
                                 const char *text) = 0;
  // colors: one packed colour per corner (top left, top right, bottom left, bottom right).
  virtual void DrawPicture(const Rect2D &rect, const Rect2D &clip, const MipInfo &mip, const Word4 &colors) = 0;
  virtual void DrawPictureUnclipped(const Rect2D &rect, const Rect2D &clip, const MipInfo &mip,
                                    const Word4 &colors) = 0;
  virtual void DrawLine(Point2DFloat from, Point2DFloat to, PackedColor c0, PackedColor c1, float width) = 0;
  virtual void DrawLineUnclipped(Point2DFloat from, Point2DFloat to, PackedColor c0, PackedColor c1,
                                 float width) = 0;
  // A text running down from pos (the characters one under the other,
  // each advanced by its width), clipped as DrawText clips.
  virtual void DrawTextVertical(Point2DFloat pos, const Rect2D &clip, const TextDrawAttr &attr, PackedColor color,
                                const char *text);
  // A picture with texture coordinates per corner (turned and mirrored
  // pictures). A canvas without its own form draws the picture unturned.
  virtual void DrawPictureExt(const Draw2DParsExt &pars, const Rect2D &rect, const Rect2D &clip);

  // The canvas's own clip rectangle.
  const Rect2D &GetClip() const { return _clip; }
  // A child canvas at the offset whose clip is the rectangle intersected
  // with this canvas's clip; the canvas that made it deletes it. Null for
  // a canvas that cannot have children.
  virtual UIViewport *CreateClipped(Point2DFloat offset, const Rect2D &rect) { return nullptr; }
  virtual void DeleteClipped(UIViewport *child) {}
  // A line with a colour at each end, and a text along right (one text unit
  // along the line) and down, in canvas units; flags are the draw flags.
  virtual void DrawLine(Point2DFloat from, Point2DFloat to, PackedColor c0, PackedColor c1, float width,
                        uint32_t flags) {}
  virtual void DrawText(Point2DFloat pos, Point2DFloat right, Point2DFloat down, float size, Font *font,
                        PackedColor color, const char *text, uint32_t flags) {}
  // The width of the text in UI units for the font and size of attr; the
  // engine's measure (0 without an engine).
  virtual float GetTextWidth(const TextDrawAttr &attr, const char *text);

protected:
  Rect2D _clip;
};

// The 2D viewport of the screens: draws through the engine, texts in UI
// units, pictures and lines in pixels of the 2D area; its clip is the
// whole area.
//
// Its clipped children (the content of a controls group) take their offset
// and clip rectangle in UI units, in the coordinates of the canvas that
// makes them: a child adds its offset to every position (in pixels of the
// 2D area for pictures and lines) and clips what it draws, lines included,
// to its rectangle within its parent's clip. The unclipped forms add the
// offset and clip only to the rectangle given.
class Viewport2D : public UIViewport {
public:
  Viewport2D() { _clip = Rect2D(0, 0, 1000000, 1000000); }
  ~Viewport2D() override;
  void DrawText(Point2DFloat pos, const Rect2D &clip, const TextDrawAttr &attr, PackedColor color,
                const char *text) override;
  void DrawTextUnclipped(Point2DFloat pos, const Rect2D &clip, const TextDrawAttr &attr, PackedColor color,
                         const char *text) override;
  void DrawPicture(const Rect2D &rect, const Rect2D &clip, const MipInfo &mip, const Word4 &colors) override;
  void DrawPictureUnclipped(const Rect2D &rect, const Rect2D &clip, const MipInfo &mip,
                            const Word4 &colors) override;
  void DrawLine(Point2DFloat from, Point2DFloat to, PackedColor c0, PackedColor c1, float width) override;
  void DrawLineUnclipped(Point2DFloat from, Point2DFloat to, PackedColor c0, PackedColor c1,
                         float width) override;
  void DrawPictureExt(const Draw2DParsExt &pars, const Rect2D &rect, const Rect2D &clip) override;
  UIViewport *CreateClipped(Point2DFloat offset, const Rect2D &rect) override;
  void DeleteClipped(UIViewport *child) override;

  // The offset from the 2D area's origin and the clip of texts, UI units.
  const Point2DFloat &GetOffset() const { return _offset; }
  const Rect2D &GetClipUI() const { return _clipUI; }

private:
  // The offset in pixels of the 2D area.
  Point2DFloat PixelOffset() const;
  void DrawPictureClipped(const Rect2D &rect, const Rect2D &clip, const MipInfo &mip, const Word4 &colors,
                          bool clipped);
  void DrawLineClipped(Point2DFloat from, Point2DFloat to, PackedColor c0, PackedColor c1, bool clipped);

  Point2DFloat _offset;
  Rect2D _clipUI{-1000000, -1000000, 2000000, 2000000};
  // Children made and not yet deleted.
  AutoArray<Viewport2D *> _children;
};

// The one 2D viewport all screens draw into, made on first use; tests put
// their own in its place (null: the made one again). Answers the previous
// replacement. Main thread only.
UIViewport *GetUIViewport2D();
UIViewport *SetUIViewport2D(UIViewport *viewport);

// One call a headless 3D canvas kept.
struct UIViewportCall {
  enum Kind { Line, Text, Create, Delete, Other };
  Kind kind = Other;
  const UIViewport *canvas = nullptr;  // the canvas drawn on (Create, Delete: the child)
  Rect2D clip;                         // that canvas's clip
  Point2DFloat from, to;               // line ends; text: position and right vector
  Point2DFloat down;                   // text
  PackedColor c0, c1;                  // line ends; text: c0
  float width = 0;                     // line width; text size
  Font *font = nullptr;
  RString text;
  uint32_t flags = 0;
};

class LightList;
class Viewport3D;
// What a headless 3D canvas drew over its life, handed to the record sink
// when it goes.
struct Viewport3DRecord {
  int cb = 0;
  Vector3P origin, widthVector, heightVector;
  float scale = 1.0f;
  uint8_t pass = 0;
  Rect2D clip;
  std::vector<UIViewportCall> calls;
  // Children made and never deleted.
  int liveChildren = 0;
  // The lights of the copy the canvas held.
  int lightCount = 0;
};

// A canvas on a plane in 3D: origin, width and height vectors, coordinates
// 0 to 1 across the width, and as far down as the height vector reaches at
// an aspect of 4:3: its clip is (0, 0, 1, |height| / (0.75 |width|)),
// narrowed by the parent clip when one is given.
class Viewport3D : public UIViewport {
public:
  Viewport3D(int cb, const Vector3P &origin, const Vector3P &widthVector, const Vector3P &heightVector,
             const Rect2D *parentClip, float scale, uint8_t pass);
  ~Viewport3D() override;

  void DrawText(Point2DFloat pos, const Rect2D &clip, const TextDrawAttr &attr, PackedColor color,
                const char *text) override;
  void DrawTextUnclipped(Point2DFloat pos, const Rect2D &clip, const TextDrawAttr &attr, PackedColor color,
                         const char *text) override;
  void DrawPicture(const Rect2D &rect, const Rect2D &clip, const MipInfo &mip, const Word4 &colors) override;
  void DrawPictureUnclipped(const Rect2D &rect, const Rect2D &clip, const MipInfo &mip,
                            const Word4 &colors) override;
  void DrawLine(Point2DFloat from, Point2DFloat to, PackedColor c0, PackedColor c1, float width) override;
  void DrawLineUnclipped(Point2DFloat from, Point2DFloat to, PackedColor c0, PackedColor c1,
                         float width) override;
  UIViewport *CreateClipped(Point2DFloat offset, const Rect2D &rect) override;
  void DeleteClipped(UIViewport *child) override;
  void DrawLine(Point2DFloat from, Point2DFloat to, PackedColor c0, PackedColor c1, float width,
                uint32_t flags) override;
  void DrawText(Point2DFloat pos, Point2DFloat right, Point2DFloat down, float size, Font *font, PackedColor color,
                const char *text, uint32_t flags) override;

  // The canvas's own copy of the lights it is drawn with (the scene's
  // list, copied by the caller, which knows the lights), and their count.
  void SetLights(std::shared_ptr<const LightList> lights, int count) {
    _lights = std::move(lights);
    _lightCount = count;
  }
  const LightList *GetLights() const { return _lights.get(); }
  int GetLightCount() const { return _lightCount; }

  int GetHandle() const { return _cb; }
  const Vector3P &GetOrigin() const { return _origin; }
  const Vector3P &GetWidthVector() const { return _widthVector; }
  const Vector3P &GetHeightVector() const { return _heightVector; }
  float GetScale() const { return _scale; }
  uint8_t GetPass() const { return _pass; }
  const Point2DFloat &GetOffset() const { return _offset; }
  // Every call of this canvas and of its children, in order.
  const std::vector<UIViewportCall> &Calls() const { return _root->_calls; }
  // Children made and not yet deleted.
  int LiveChildren() const { return _root->_liveChildren; }
  // Where the canvases that go leave their record (none: dropped); the
  // previous sink. Main thread only.
  static std::vector<Viewport3DRecord> *SetRecordSink(std::vector<Viewport3DRecord> *sink);

private:
  // A child: shares the root's record, offset from its parent's.
  Viewport3D(Viewport3D *parent, Point2DFloat offset, const Rect2D &rect);
  void Record(UIViewportCall call);

  Viewport3D *_root;
  int _cb = 0;
  Vector3P _origin, _widthVector, _heightVector;
  float _scale = 1.0f;
  uint8_t _pass = 0;
  Point2DFloat _offset;
  std::vector<UIViewportCall> _calls;
  int _liveChildren = 0;
  std::shared_ptr<const LightList> _lights;
  int _lightCount = 0;
};

// The folders FindPicture looks in before the global one: the current
// mission's folder and the current campaign's base folder (data names,
// empty for none). The menus install the source (lib/Ui); without one both
// are empty.
struct PictureFolders {
  RString mission, campaign;
};
using PictureFolderSource = PictureFolders (*)();
void SetPictureFolderSource(PictureFolderSource source);

// The path of a picture named by data, in lower case: empty stays empty, a
// leading at-sign is stripped, a procedural name ('#') is kept as it is. A
// name from a mission may lead nowhere outside the data folders: one that
// is not relative (a leading '/', a drive, a "..", and after a leading '\'
// the same for the rest) tries no folder, shows the error "Picture %s not
// found" and answers empty. A name without a leading '\' is
// looked for as the mission folder + name, the campaign folder + "dtaExt\"
// + name and "dtaExt\" + name; the first file that exists wins. Else the
// normalised texture name when that file exists. Else "Picture %s not
// found" is reported: as a log line with the name itself answered (the
// texture bank decides what it stands for), or, when asked for a file, as
// an error message with empty answered.
enum class PictureMissing { KeepName, Report };
RString FindPicture(RString name, PictureMissing missing = PictureMissing::KeepName);
