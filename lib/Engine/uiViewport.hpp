#pragma once
// The drawing target of user-interface pieces: positions in pixels relative
// to the viewport's origin. Every operation comes in two forms: clipped to
// the viewport's own area as well as to the given rectangle, or only to the
// given rectangle (Unclipped).
#include "El/Math/color.hpp"
#include "El/Math/scalarHelpers.hpp"
#include "Es/Strings/rString.hpp"
#include "lib/Engine/engine.hpp"
#include "lib/Engine/font.hpp"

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
};

// The path of a picture named by data: a leading at-sign is stripped;
// procedural names ('#') and other names are kept as given until the picture
// folders of missions and campaigns are known here.
RString FindPicture(RString name);
