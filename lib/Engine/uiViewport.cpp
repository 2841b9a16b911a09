/*
 * Finds the file behind a picture name and provides two drawing surfaces for user interface code.
 * Viewport3D draws nothing itself: root and children append calls to one list kept by the root,
 * and the root's destructor moves that list into the current record sink. Viewport2D passes its
 * calls straight to GEngine after adding its offset and, for the clipped calls, cutting to its
 * clip. A child of either kind adds its offset to the parent's and can only narrow the parent's
 * clip. Children have to be gone before their root, since 3D children write through the root
 * pointer and a 2D parent deletes those it still holds.
 */
#include "lib/Engine/uiViewport.hpp"

#include <algorithm>
#include <cctype>
#include <string>
#include <utility>

#include "El/QStream/dataFileNames.hpp"
#include "El/QStream/qbank.hpp"
#include "Es/Framework/appFrame.hpp"
#include "Es/Platform/paths.hpp"

namespace {
// May be null; FindPicture then works with default PictureFolders.
PictureFolderSource GPictureFolderSource = nullptr;

// The folder + sub-folder + name when that file exists; empty otherwise.
std::string UivExistingPicture(const RString &folder, const char *sub, const std::string &name) {
  std::string path = folder.Data() ? folder.Data() : "";
  // With neither folder nor sub-folder the bare name is not tried, so an unset mission folder
  // finds nothing. An empty folder with a sub-folder still counts: "dtaExt\" and "a.paa" give
  // "dtaExt\a.paa".
  if (path.empty() && *sub == 0) return std::string();
  if (!path.empty() && path.back() != '\\' && path.back() != '/') path += '\\';
  path += sub;
  path += name;
  return QIFStreamB::FileExist(path.c_str()) ? path : std::string();
}
} // namespace

void SetPictureFolderSource(PictureFolderSource source) { GPictureFolderSource = source; }

// Tries the mission folder, the campaign's dtaExt, the plain dtaExt and last the normalized
// texture name; the first existing file wins. An empty name comes back unchanged. The search uses
// the name in lower case without one leading '@', so "@Icon.paa" is looked up as "icon.paa".
RString FindPicture(RString name, PictureMissing missing) {
  if (name.GetLength() == 0) return name;
  std::string text = name[0] == '@' ? name.Data() + 1 : name.Data();
  // The cast matters: tolower is undefined for negative values, which a plain char above 127 can
  // have.
  for (char &c : text) c = char(std::tolower(static_cast<unsigned char>(c)));
  // A name starting with '#' is returned without a file check.
  if (!text.empty() && text[0] == '#') return RString(text.c_str());
  // A leading backslash skips the mission, campaign and dtaExt folders and leaves only the
  // normalized name to try.
  const bool fromRoot = !text.empty() && text[0] == '\\';
  // A name that would lead out of the folders tries none of them.
  if (!Platform::IsRelativeDataName(text.c_str() + (fromRoot ? 1 : 0))) {
    // Reported whatever the missing argument says; the quiet path further down covers only names
    // that pass this check.
    ShowErrorMessageLevel(1, "Picture %s not found", text.c_str());
    return RString();
  }
  if (!fromRoot) {
    const PictureFolders folders = GPictureFolderSource ? GPictureFolderSource() : PictureFolders();
    // The braces build the whole list first, so the three file checks run even when the mission
    // folder has the picture. The order of the entries is the order of preference.
    for (const std::string &path : {UivExistingPicture(folders.mission, "", text),
                                    UivExistingPicture(folders.campaign, "dtaExt\\", text),
                                    UivExistingPicture(RString(), "dtaExt\\", text)})
      if (!path.empty()) return RString(path.c_str());
  }
  const RString normalized = NormalizeTextureName(RString(text.c_str()));
  if (QIFStreamB::FileExist(normalized.Data())) return normalized;
  if (missing == PictureMissing::Report) {
    ShowErrorMessageLevel(1, "Picture %s not found", text.c_str());
    return RString();
  }
  // The quiet mode still hands back the lower-case name, so an empty result cannot be used here to
  // detect a missing picture.
  LogReportLine("Picture %s not found", text.c_str());
  return RString(text.c_str());
}

namespace {
// The part of the rectangle inside the clip; empty sizes stay 0.
Rect2D UivIntersect(const Rect2D &a, const Rect2D &b) {
  // Rectangles that do not touch would give a negative size, which the max turns into 0: x 0 to 1
  // against x 3 to 4 gives x0 = 3, x1 = 1 and width 0.
  const float x0 = std::max(a.x, b.x), y0 = std::max(a.y, b.y);
  const float x1 = std::min(a.x + a.w, b.x + b.w), y1 = std::min(a.y + a.h, b.y + b.h);
  return Rect2D(x0, y0, std::max(0.0f, x1 - x0), std::max(0.0f, y1 - y0));
}
} // namespace

// Makes a root viewport. The clip is 1 wide, and its height is the panel's height over 0.75 of its
// width, so a panel 4 by 3 gets 3 / (0.75 * 4) = 1. A width of 0 gives height 0 instead of a
// division by zero. The parent clip is optional.
Viewport3D::Viewport3D(int cb, const Vector3P &origin, const Vector3P &widthVector, const Vector3P &heightVector,
                       const Rect2D *parentClip, float scale, uint8_t pass)
    : _root(this), _cb(cb), _origin(origin), _widthVector(widthVector), _heightVector(heightVector), _scale(scale),
      _pass(pass) {
  const float width = widthVector.Size();
  _clip = Rect2D(0, 0, 1, width > 0.0f ? heightVector.Size() / (0.75f * width) : 0.0f);
  if (parentClip) _clip = UivIntersect(_clip, *parentClip);
}

// Makes a child that copies the parent's placement, scale and pass but shares its root, so nested
// children also record into the one list.
Viewport3D::Viewport3D(Viewport3D *parent, Point2DFloat offset, const Rect2D &rect)
    : _root(parent->_root), _cb(parent->_cb), _origin(parent->_origin), _widthVector(parent->_widthVector),
      _heightVector(parent->_heightVector), _scale(parent->_scale), _pass(parent->_pass),
      _offset(parent->_offset.x + offset.x, parent->_offset.y + offset.y) {
  _clip = UivIntersect(rect, parent->_clip);
}

namespace {
std::vector<Viewport3DRecord> *UivRecordSink = nullptr;
} // namespace

// Returns the earlier sink so that a caller can put it back. The sink is not owned and must
// outlive the roots destroyed while it is set; null drops their calls.
std::vector<Viewport3DRecord> *Viewport3D::SetRecordSink(std::vector<Viewport3DRecord> *sink) {
  std::vector<Viewport3DRecord> *previous = UivRecordSink;
  UivRecordSink = sink;
  return previous;
}

Viewport3D::~Viewport3D() {
  // Only a root delivers a record. The canvas pointers in its calls name viewports that are
  // deleted or about to be, so a reader of the record must not follow them.
  if (_root != this || !UivRecordSink) return;
  Viewport3DRecord record;
  record.cb = _cb;
  record.origin = _origin, record.widthVector = _widthVector, record.heightVector = _heightVector;
  record.scale = _scale, record.pass = _pass, record.clip = _clip;
  record.calls = std::move(_calls);
  record.liveChildren = _liveChildren;
  record.lightCount = _lightCount;
  UivRecordSink->push_back(std::move(record));
}

// Stamps the call with the viewport and its present clip, overwriting what the caller put there.
// One list for the whole tree keeps the calls in the order they were made, across children.
void Viewport3D::Record(UIViewportCall call) {
  call.canvas = this;
  call.clip = _clip;
  _root->_calls.push_back(std::move(call));
}

// The clip argument is not used; Record stores the viewport's own clip. The directions (1, 0) and
// (0, 1) stand for upright text.
void Viewport3D::DrawText(Point2DFloat pos, const Rect2D &, const TextDrawAttr &attr, PackedColor color,
                          const char *text) {
  DrawText(pos, Point2DFloat(1, 0), Point2DFloat(0, 1), attr.size, attr.font, color, text, attr.flags);
}

void Viewport3D::DrawTextUnclipped(Point2DFloat pos, const Rect2D &clip, const TextDrawAttr &attr, PackedColor color,
                                   const char *text) {
  DrawText(pos, clip, attr, color, text);
}

void Viewport3D::DrawPicture(const Rect2D &, const Rect2D &, const MipInfo &, const Word4 &) { Record({}); }

void Viewport3D::DrawPictureUnclipped(const Rect2D &, const Rect2D &, const MipInfo &, const Word4 &) {
  Record({});
}

void Viewport3D::DrawLine(Point2DFloat from, Point2DFloat to, PackedColor c0, PackedColor c1, float width) {
  DrawLine(from, to, c0, c1, width, 0);
}

void Viewport3D::DrawLineUnclipped(Point2DFloat from, Point2DFloat to, PackedColor c0, PackedColor c1,
                                   float width) {
  DrawLine(from, to, c0, c1, width, 0);
}

// The caller ends the child's life through DeleteClipped. The Create call goes through the child,
// so it carries the child's clip, and the count sits on the root, where nested children add to it
// too.
UIViewport *Viewport3D::CreateClipped(Point2DFloat offset, const Rect2D &rect) {
  Viewport3D *child = new Viewport3D(this, offset, rect);
  ++_root->_liveChildren;
  UIViewportCall call;
  call.kind = UIViewportCall::Create;
  child->Record(std::move(call));
  return child;
}

// Null and the viewport itself are ignored. Another pointer must be a live Viewport3D of the same
// tree, because the cast is unchecked and the count is taken from this root. The Delete call has
// to be recorded before the child is freed.
void Viewport3D::DeleteClipped(UIViewport *child) {
  if (!child || child == this) return;
  auto *own = static_cast<Viewport3D *>(child);
  UIViewportCall call;
  call.kind = UIViewportCall::Delete;
  own->Record(std::move(call));
  --_root->_liveChildren;
  delete own;
}

void Viewport3D::DrawLine(Point2DFloat from, Point2DFloat to, PackedColor c0, PackedColor c1, float width,
                          uint32_t flags) {
  UIViewportCall call;
  call.kind = UIViewportCall::Line;
  call.from = from, call.to = to, call.c0 = c0, call.c1 = c1, call.width = width, call.flags = flags;
  Record(std::move(call));
}

void Viewport3D::DrawText(Point2DFloat pos, Point2DFloat right, Point2DFloat down, float size, Font *font,
                          PackedColor color, const char *text, uint32_t flags) {
  UIViewportCall call;
  call.kind = UIViewportCall::Text;
  // Text shares the fields of a line: from holds the position, to the right direction, width the
  // size and c0 the colour.
  call.from = pos, call.to = right, call.down = down, call.width = size, call.font = font, call.c0 = color;
  call.text = text ? text : "";
  call.flags = flags;
  Record(std::move(call));
}

// ---- the 2D viewport ----

float UIViewport::GetTextWidth(const TextDrawAttr &attr, const char *text) {
  return GEngine ? GEngine->GetTextWidth(attr, text ? text : "") : 0.0f;
}

void UIViewport::DrawTextVertical(Point2DFloat pos, const Rect2D &clip, const TextDrawAttr &attr, PackedColor color,
                                  const char *text) {
  // One character at a time: a UTF-8 character with its continuation bytes.
  for (const char *at = text ? text : ""; *at;) {
    // Continuation bytes have the top bits 10, so the bytes C3 A9 stay together as one character.
    // The closing zero does not match, which keeps the scan inside the string.
    const char *end = at + 1;
    while ((static_cast<unsigned char>(*end) & 0xC0) == 0x80) ++end;
    const std::string character(at, end);
    DrawText(pos, clip, attr, color, character.c_str());
    // The step down is the character's measured width; without an engine it is 0 and the
    // characters share one position.
    pos.y += GetTextWidth(attr, character.c_str());
    at = end;
  }
}

namespace {
UIViewport *UivReplacement2D = nullptr;

} // namespace

// The built-in viewport is made on the first call that finds no replacement, and lives until the
// program ends.
UIViewport *GetUIViewport2D() {
  if (UivReplacement2D) return UivReplacement2D;
  static Viewport2D viewport;
  return &viewport;
}

// Returns the earlier replacement so that it can be restored; null brings the built-in viewport
// back. The replacement is not owned.
UIViewport *SetUIViewport2D(UIViewport *viewport) { return std::exchange(UivReplacement2D, viewport); }

namespace {
// The rectangle moved by the offset.
Rect2D UivMoved(const Rect2D &rect, Point2DFloat offset) {
  return Rect2D(rect.x + offset.x, rect.y + offset.y, rect.w, rect.h);
}
// The whole 2D area: the clip of the unclipped lines.
const Rect2D UivNoClip(0, 0, 1000000, 1000000);
} // namespace

Viewport2D::~Viewport2D() {
  for (int i = 0; i < _children.Size(); ++i) delete _children[i];
}

// Offsets are fractions of the 2D area: (0.5, 0.25) on 800 by 600 gives (400, 150) pixels.
Point2DFloat Viewport2D::PixelOffset() const {
  if (!GEngine) return Point2DFloat(0, 0);
  return Point2DFloat(_offset.x * float(GEngine->Width2D()), _offset.y * float(GEngine->Height2D()));
}

UIViewport *Viewport2D::CreateClipped(Point2DFloat offset, const Rect2D &rect) {
  auto *child = new Viewport2D();
  child->_offset = Point2DFloat(_offset.x + offset.x, _offset.y + offset.y);
  // The rectangle is relative to this viewport, so it is moved by this offset, not the child's,
  // before the cut.
  child->_clipUI = UivIntersect(UivMoved(rect, _offset), _clipUI);
  const float W = GEngine ? float(GEngine->Width2D()) : 0.0f, H = GEngine ? float(GEngine->Height2D()) : 0.0f;
  const Rect2D &ui = child->_clipUI;
  // The same clip in pixels, for pictures and lines: (0.25, 0.5, 0.5, 0.25) on 800 by 600 becomes
  // (200, 300, 400, 150). It is worked out once, with the size at creation; without an engine it
  // is empty.
  child->_clip = UivIntersect(Rect2D(ui.x * W, ui.y * H, ui.w * W, ui.h * H), _clip);
  _children.Add(child);
  return child;
}

// Looks among direct children only and does nothing for another pointer. Deleting a child also
// deletes the children it still holds.
void Viewport2D::DeleteClipped(UIViewport *child) {
  for (int i = 0; i < _children.Size(); ++i)
    if (_children[i] == child) {
      delete _children[i];
      _children.Delete(i);
      return;
    }
}

// Text stays in fractions of the 2D area, so it takes the raw offset and _clipUI, where pictures
// and lines take PixelOffset and _clip.
void Viewport2D::DrawText(Point2DFloat pos, const Rect2D &clip, const TextDrawAttr &attr, PackedColor color,
                          const char *text) {
  if (!GEngine) return;
  TextDrawAttr colored = attr;
  colored.color = color;
  GEngine->DrawTextClipped(pos.x + _offset.x, pos.y + _offset.y, UivIntersect(UivMoved(clip, _offset), _clipUI),
                           colored, text ? text : "");
}

void Viewport2D::DrawTextUnclipped(Point2DFloat pos, const Rect2D &clip, const TextDrawAttr &attr, PackedColor color,
                                   const char *text) {
  if (!GEngine) return;
  TextDrawAttr colored = attr;
  colored.color = color;
  // Unclipped drops only the viewport's clip; the caller's rectangle still applies.
  GEngine->DrawTextClipped(pos.x + _offset.x, pos.y + _offset.y, UivMoved(clip, _offset), colored,
                           text ? text : "");
}

void Viewport2D::DrawPictureClipped(const Rect2D &rect, const Rect2D &clip, const MipInfo &mip, const Word4 &colors,
                                    bool clipped) {
  if (!GEngine) return;
  Draw2DPars pars;
  pars.mip = mip;
  // The corner order a, b, c, d is top left, top right, bottom left, bottom right.
  // UIViewport::DrawPictureExt packs its colours in this order, so the two must change together.
  pars.colorTL = PackedColor(colors.a), pars.colorTR = PackedColor(colors.b);
  pars.colorBL = PackedColor(colors.c), pars.colorBR = PackedColor(colors.d);
  const Point2DFloat shift = PixelOffset();
  const Rect2D moved = UivMoved(clip, shift);
  GEngine->Draw2D(pars, UivMoved(rect, shift), clipped ? UivIntersect(moved, _clip) : moved);
}

void Viewport2D::DrawPicture(const Rect2D &rect, const Rect2D &clip, const MipInfo &mip, const Word4 &colors) {
  DrawPictureClipped(rect, clip, mip, colors, true);
}

// Fallback for viewports without an extended draw of their own: only the mip and the four corner
// colours are passed on.
void UIViewport::DrawPictureExt(const Draw2DParsExt &pars, const Rect2D &rect, const Rect2D &clip) {
  DrawPicture(rect, clip, pars.mip,
              Word4(pars.colorTL.Value(), pars.colorTR.Value(), pars.colorBL.Value(), pars.colorBR.Value()));
}

void Viewport2D::DrawPictureExt(const Draw2DParsExt &pars, const Rect2D &rect, const Rect2D &clip) {
  const Point2DFloat shift = PixelOffset();
  if (GEngine) GEngine->Draw2DExt(pars, UivMoved(rect, shift), UivIntersect(UivMoved(clip, shift), _clip));
}

void Viewport2D::DrawPictureUnclipped(const Rect2D &rect, const Rect2D &clip, const MipInfo &mip,
                                      const Word4 &colors) {
  DrawPictureClipped(rect, clip, mip, colors, false);
}

// Lines come with no clip rectangle from the caller, so the choice is between the viewport's pixel
// clip and the very large UivNoClip.
void Viewport2D::DrawLineClipped(Point2DFloat from, Point2DFloat to, PackedColor c0, PackedColor c1, bool clipped) {
  if (!GEngine) return;
  const Point2DFloat shift = PixelOffset();
  Line2D line;
  line.x0 = from.x + shift.x, line.y0 = from.y + shift.y, line.x1 = to.x + shift.x, line.y1 = to.y + shift.y;
  GEngine->DrawLine(line, c0, c1, clipped ? _clip : UivNoClip);
}

// The width argument is ignored in 2D, here and in the unclipped form.
void Viewport2D::DrawLine(Point2DFloat from, Point2DFloat to, PackedColor c0, PackedColor c1, float) {
  DrawLineClipped(from, to, c0, c1, true);
}

void Viewport2D::DrawLineUnclipped(Point2DFloat from, Point2DFloat to, PackedColor c0, PackedColor c1, float) {
  DrawLineClipped(from, to, c0, c1, false);
}
