// The layers the map draws every frame: the background picture, the
// satellite pictures, the sea and coast, the contour lines, airfields,
// forest and rock areas, roads and map objects, the area outside the world
// and the names of places, then the grid, the derived map's layer, the
// "Draw" event and the cursor lines; and the legend box the main map draws
// over them. Lines go through a batch so a
// layer costs few engine calls; positions come from the view's
// WorldToScreen and are drawn in pixels of the 2D area.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <strings.h>
#include <utility>
#include <vector>

#include "El/Common/perfLog.hpp"
#include "El/Stringtable/stringtable.hpp"
#include "Es/Framework/appFrame.hpp"
#include "Es/Strings/numberFormat.hpp"
#include "lib/Engine/txtBank.hpp"
#include "lib/Engine/uiViewport.hpp"
#include "lib/Landscape/landscape.hpp"
#include "lib/Landscape/layerMasks.hpp"
#include "lib/Landscape/mapGrid.hpp"
#include "lib/Landscape/mapObject.hpp"
#include "lib/Mission/locations.hpp"
#include "lib/Shape/material.hpp"
#include "lib/Ui/input.hpp"
#include "lib/Ui/mapAreaCells.hpp"
#include "lib/Ui/staticMap.hpp"
#include "lib/Ui/uiDisplays.hpp"
#include "lib/World/world.hpp"

namespace {

// A batch is drawn before it would pass 499 lines (room for 500 inline).
constexpr int MapBatchFlushAbove = 498;

// The assertion of a satellite segment size the land range does not fit.
constexpr const char *MapLayerSatelliteFile = "lib/Ui/uiMap";
constexpr int MapLayerSatelliteLine = 1612;
// Only the text that SatelliteStep reports; the condition itself is tested there with the values
// it is given.
constexpr const char *MapLayerSatelliteCheck = "(GLandscape->GetLandRange())%satSeg==zAlign";

// The nearest integer to threshold / pixels + 0.5, at least 1: the step in
// squares of a layer with that threshold.
int MapLayerStep(float threshold, float pixels) {
  // A threshold of 10 with 4 pixels per square gives 2.5 + 0.5 = 3 squares; with 20 pixels it
  // gives 1. Smaller squares therefore mean coarser blocks.
  const float value = pixels > 0 ? threshold / pixels + 0.5f : 1.0f;
  if (!std::isfinite(value)) return 1;
  // The upper bound keeps the conversion to int in range, and the lower one keeps the loops that
  // advance by this step from standing still.
  return std::max(1, int(std::lround(std::min(value, 1e6f))));
}

Vertex2DPixel MapLayerVertex(float x, float y, PackedColor color) {
  Vertex2DPixel vertex;
  vertex.x = x, vertex.y = y, vertex.color = color;
  return vertex;
}

// Scales only the top byte, the alpha, and keeps the colour bits. The result is rounded down: 255
// at 0.5 gives 127. The factor must not be NaN, which the clamp would let through; DrawSea
// replaces a NaN height before it calls this.
PackedColor MapLayerAlpha(PackedColor color, float factor) {
  const float alpha = std::floor(float(color.Value() >> 24) * std::clamp(factor, 0.0f, 1.0f));
  return PackedColor((color.Value() & 0xFFFFFFu) | uint32_t(alpha) << 24);
}

// The symbol of a map type that has one, else -1.
int MapLayerSymbolOf(int32_t type) {
  switch (type) {
  case MapTree: return MapSymbolTree;
  case MapSmallTree: return MapSymbolSmallTree;
  case MapBush: return MapSymbolBush;
  case MapCross: return MapSymbolCross;
  case MapRock: return MapSymbolRock;
  case MapBunker: return MapSymbolBunker;
  case MapFortress: return MapSymbolFortress;
  case MapFountain: return MapSymbolFountain;
  case MapViewTower: return MapSymbolViewTower;
  case MapLighthouse: return MapSymbolLighthouse;
  case MapQuay: return MapSymbolQuay;
  case MapBusStop: return MapSymbolBusStop;
  case MapTransmitter: return MapSymbolTransmitter;
  case MapStack: return MapSymbolStack;
  case MapWatertower: return MapSymbolWatertower;
  case MapChurch: return MapSymbolChurch;
  case MapChapel: return MapSymbolChapel;
  case MapFuelstation: return MapSymbolFuelstation;
  case MapHospital: return MapSymbolHospital;
  case MapRuin: return MapSymbolRuin;
  case MapTourism: return MapSymbolTourism;
  default: return -1;
  }
}

// The map types drawn as their filled quadrilateral.
bool MapLayerIsFilled(int32_t type) {
  // Churches, chapels, fuel stations, hospitals, ruins and tourism objects are in this list and
  // also have a symbol; DrawObjects draws their quadrilateral first and the symbol after it.
  switch (type) {
  case MapBuilding: case MapHouse: case MapFence: case MapWall: case MapChurch: case MapChapel:
  case MapFuelstation: case MapHospital: case MapRuin: case MapTourism:
    return true;
  default:
    return false;
  }
}

} // namespace

// ---- the line batch ----

void CStaticMap::AddBatchLine(float x0, float y0, float x1, float y1, PackedColor color) {
  // A batch already holding 499 lines is sent before the next one is added, so it never grows to
  // 500.
  if (_batchLines.Size() > MapBatchFlushAbove) FlushBatchLines();
  Line2DItem line;
  line.x0 = x0, line.y0 = y0, line.x1 = x1, line.y1 = y1, line.color0 = color, line.color1 = color;
  _batchLines.Add(line);
}

// Polygons and texts go to the engine at once while lines wait here. A layer therefore has to
// flush before it ends, or its lines would appear over the layers that follow.
void CStaticMap::FlushBatchLines() {
  if (_batchLines.Size() > 0 && GEngine) GEngine->DrawLinesRel(_batchLines.Data(), _batchLines.Size(), _clipRect);
  // Emptied even when there is no engine, so lines do not pile up from frame to frame.
  _batchLines.Resize(0);
}

// ---- view figures ----

Point2DFloat CStaticMap::WorldToPixels(const Vector3P &position) const {
  // WorldToScreen gives fractions of the 2D area; the engine's drawing calls want its pixels.
  const Point2DFloat at = WorldToScreen(position);
  return Point2DFloat(at.x * _wScreen, at.y * _hScreen);
}

float CStaticMap::PixelsPerSquare() const {
  if (!GLandscape || GLandscape->GetLandRange() <= 0) return 0;
  // Counts pixels on a nominal screen 800 wide, not the real one, so the density thresholds act
  // alike at different resolutions. A world 2 screens wide with 256 squares gives 6.25.
  return _wWorld * 800 / float(GLandscape->GetLandRange());
}

// Rounds scale x 70 up to the next 2, 5 or 10 times a power of ten. A scale of 0.05 gives 3.5 and
// so 5 m; a scale of 0.5 gives 35 and so 50 m.
float CStaticMap::ContourInterval(float scale) {
  const float v = scale * 70;
  // The negated test also catches NaN, for which the logarithm below would make no sense.
  if (!(v > 0) || !std::isfinite(v)) return 1;
  const float n = std::pow(10.0f, std::floor(std::log10(v)));
  const float ratio = v / n;
  const float interval = ratio <= 2 ? 2 * n : ratio <= 5 ? 5 * n : 10 * n;
  // Values of scale x 70 below 1 give a step of at most 1, which is raised to 1. The interval is
  // thus a whole number of metres, and DrawContours relies on that.
  return std::max(interval, 1.0f);
}

namespace {
// The land squares of the view: one more column and row before the first
// one under the control, clamped to 0 .. land range.
struct MapLayerSquares {
  // Half open: x0 and z0 are the first square, x1 and z1 the one after the last. If the end does
  // not exceed the start, the layers' loops do nothing.
  int x0 = 0, z0 = 0, x1 = 0, z1 = 0;
};
// Without a landscape or a land grid size the result is the empty range. DrawSatellite passes
// false for a world that goes on past its edges.
MapLayerSquares MapLayerVisibleSquares(const CStaticMap &map, bool clampToWorld = true) {
  MapLayerSquares squares;
  if (!GLandscape || GLandscape->GetLandGrid() <= 0) return squares;
  const Control::Rect &at = map.GetPosition();
  const Vector3P topLeft = map.ScreenToWorld({at.x, at.y});
  const Vector3P bottomRight = map.ScreenToWorld({at.x + at.w, at.y + at.h});
  const float inv = 1 / GLandscape->GetLandGrid();
  const int range = GLandscape->GetLandRange();
  // Beyond the world (terrain outside the map) the squares are kept within
  // the 32-bit range; inside it they stop at its edges.
  const float lo = clampToWorld ? -1.0f : -1e7f, hi = clampToWorld ? float(range) : 1e7f;
  // Limits the value before the conversion to int, which is undefined outside its range. A view
  // from 3.4 to 7.2 squares has the floors 3 and 7 and becomes 2 .. 8, so square 7 is still
  // included.
  auto square = [lo, hi](float v) { return std::isfinite(v) ? int(std::clamp(std::floor(v), lo, hi)) : 0; };
  squares.x0 = square(topLeft.X() * inv) - 1;
  squares.x1 = square(bottomRight.X() * inv) + 1;
  // Screen y grows downwards and world z upwards, so the lowest row comes from the bottom corner
  // and the highest from the top one.
  squares.z0 = square(bottomRight.Z() * inv) - 1;
  squares.z1 = square(topLeft.Z() * inv) + 1;
  if (clampToWorld) {
    squares.x0 = std::max(squares.x0, 0), squares.z0 = std::max(squares.z0, 0);
    squares.x1 = std::min(squares.x1, range), squares.z1 = std::min(squares.z1, range);
  }
  return squares;
}

// The corners of a layer's blocks of step grid vertices, from the block of
// the first visible column and row on. The view is affine, so each
// column's pixel x and each row's pixel y are worked out once, and the
// heights a row at a time, each shared by the blocks that meet there. A
// corner's height is the terrain vertex of its index (clamped to range)
// times scale; its quotient by the divisor is kept beside it (the division
// is monotonic, so the lowest and highest quotient of some corners are
// those of their lowest and highest one).
class MapLayerCornerRows {
public:
  // The squares have to be clamped to the world and the step at least 1: the remainder of a
  // negative start would round it the wrong way. Both callers use squares from the clamped form of
  // MapLayerVisibleSquares and a step from MapLayerStep.
  MapLayerCornerRows(const CStaticMap &map, const MapLayerSquares &squares, int step, float metres, int range,
                     int scale, float divisor, float screenW, float screenH)
      : _map(map), _step(step), _metres(metres), _range(range), _scale(scale), _divisor(divisor), _screenH(screenH) {
    // Starts on a multiple of the step, so the same vertices are sampled while the map scrolls and
    // the shapes do not flicker. A first column of 7 with step 3 starts at 6.
    _xStart = squares.x0 - squares.x0 % step, _zStart = squares.z0 - squares.z0 % step;
    // Rounded up so that the last, partly visible block counts: from 6 to 14 with step 3 there are
    // blocks at 6, 9 and 12, so three columns.
    _columns = _xStart < squares.x1 ? (squares.x1 - _xStart + step - 1) / step : 0;
    // One vertex more than there are blocks, for the right edge of the last one.
    const size_t n = size_t(std::max(_columns, 0)) + 1;
    _px.resize(n);
    for (auto &row : _heights) row.resize(n);
    for (auto &row : _quotients) row.resize(n);
    for (size_t i = 0; i < n; ++i) _px[i] = map.WorldToScreen(Vector3P(float(_xStart + int(i) * step) * metres, 0, 0)).x * screenW;
    // The lower edge of the first row of blocks is read here. A loop then calls ReadAbove, uses
    // the corners and ends with Next; leaving one of them out would pair the wrong rows.
    if (_columns > 0) Read(_zStart, 0);
  }
  int Columns() const { return _columns; }
  int FirstRow() const { return _zStart; }
  // Reads the row above the blocks of row z (its top edge).
  void ReadAbove(int z) { Read(z + _step, 1 - _below); }
  // Makes the row read last the lower edge of the next blocks.
  void Next() { _below = 1 - _below; }
  // Corner k (0 .. 3: (x, z), (x + step, z), (x + step, z + step), (x, z +
  // step)) of block column i.
  float Height(int i, int k) const { return Row(k, _heights)[size_t(i + (k == 1 || k == 2))]; }
  float Quotient(int i, int k) const { return Row(k, _quotients)[size_t(i + (k == 1 || k == 2))]; }
  // Corners 1 and 2 are the right-hand ones, so they take the next column's pixel.
  float X(int i, int k) const { return _px[size_t(i + (k == 1 || k == 2))]; }
  float Y(int k) const { return _py[k >= 2 ? 1 - _below : _below]; }

private:
  // Corners 2 and 3 lie on the upper edge, which is the slot not named by _below. Next only swaps
  // the roles of the slots, so the upper row of one pass is the lower row of the next without
  // being read again.
  const std::vector<float> &Row(int k, const std::vector<float> (&rows)[2]) const { return rows[k >= 2 ? 1 - _below : _below]; }
  void Read(int z, int slot) {
    // Clamped in layer units first and scaled to terrain vertices after. With 4 vertices per land
    // square, row 100 reads vertex row 400.
    const int zc = std::min(z, _range) * _scale;
    for (size_t i = 0; i < _px.size(); ++i) {
      _heights[slot][i] = GLandscape->GetHeightFast(zc, std::min(_xStart + int(i) * _step, _range) * _scale);
      _quotients[slot][i] = _heights[slot][i] / _divisor;
    }
    // The pixel row uses the unclamped z, so a block that sticks out past the world keeps its size
    // and only its heights are taken from the edge.
    _py[slot] = _map.WorldToScreen(Vector3P(0, 0, float(z) * _metres)).y * _screenH;
  }

  // Held by reference, so the map has to outlive this object; both users keep it as a local within
  // one draw call.
  const CStaticMap &_map;
  int _step;
  float _metres;
  int _range, _scale;
  float _divisor, _screenH;
  int _xStart = 0, _zStart = 0, _columns = 0, _below = 0;
  std::vector<float> _px, _heights[2], _quotients[2];
  float _py[2] = {0, 0};
};

// The first value at or below v that lies on the grid of the step from
// align.
int MapLayerAlignDown(int v, int step, int align) {
  // The remainder takes the sign of the dividend, hence the correction in the next line. With step
  // 4 and alignment 1, 6 goes to 5 and -2 goes to -3. The 64-bit type keeps the subtraction from
  // overflowing.
  const int64_t offset = (int64_t(v) - align) % step;
  return int(int64_t(v) - (offset < 0 ? offset + step : offset));
}
} // namespace

// ---- the frame ----

void CStaticMap::Draw(UIViewport *viewport, float alpha) {
  if (WorldSize() <= 0) return;
  // Has to come first, since the layers below take their positions from the view.
  UpdateView();
  DrawLayers(alpha);
  DrawGrid();
  DrawExt(alpha);
  OnEvent(CEDraw);
  DrawCursorLines();
}

// Painted from back to front. Forests, roads and objects each appear once a land square is at
// least as many pixels wide as the layer's density threshold, so zooming out drops them one by
// one.
void CStaticMap::DrawLayers(float alpha) {
  PROFILE_SCOPE(mapDr, "map");
  if (!GLandscape) return;
  DrawBackground();
  DrawSatellite();
  DrawSea();
  DrawContours();
  DrawAirports();
  const float pixels = PixelsPerSquare();
  const float least = std::min({_density[MapPtsObj], _density[MapPtsRoad], _density[MapPtsFor]});
  const MapLayerSquares squares = MapLayerVisibleSquares(*this);
  // Comes before the layers that read the object lists, and only when at least one of the three is
  // drawn.
  if (least <= pixels) UseVisibleObjects();
  // Preloading starts a little earlier than drawing: with a least threshold of 10 it begins at 8
  // pixels per square, so the objects are asked for before the zoom reaches them.
  if (0.8f * least <= pixels) {
    PROFILE_SCOPE(mapPM, "map");
    PreloadVisibleObjects();
  }
  if (_density[MapPtsFor] <= pixels) {
    PROFILE_SCOPE(mapFo, "map");
    // Borders depend on a threshold of their own, but are reached only when the areas themselves
    // are drawn.
    const bool edges = _density[MapPtsForEdge] <= pixels;
    for (const bool rocks : {false, true}) {
      // A minimum of 0 or less means that the world has no such areas, and the walk over its cells
      // is spared.
      const bool present = rocks ? GLandscape->GetMinRocksInRockSquare() > 0 : GLandscape->GetMinTreesInForestSquare() > 0;
      if (!present) continue;
      DrawForests(squares.x0, squares.z0, squares.x1, squares.z1, 0, rocks);
      if (edges) DrawForests(squares.x0, squares.z0, squares.x1, squares.z1, 1, rocks);
    }
  }
  if (_density[MapPtsRoad] <= pixels) {
    PROFILE_SCOPE(mapRd, "map");
    DrawRoads(squares.x0, squares.z0, squares.x1, squares.z1);
  }
  if (_density[MapPtsObj] <= pixels) {
    PROFILE_SCOPE(mapOb, "map");
    DrawObjects(squares.x0, squares.z0, squares.x1, squares.z1);
  }
  // After the map layers, so it covers whatever they drew past the world's edge; the names come
  // later and stay readable there.
  DrawOutside();
  DrawLocations();
}

void CStaticMap::DrawBackground() {
  Texture *picture = GetPicture();
  if (!picture || !GEngine || !GLandscape) return;
  const float tileW = _wWorld / 2, tileH = _hWorld / 2;
  // The sizes are divisors below, so zero, negative and non-finite ones end the layer here.
  if (!(tileW > 0) || !(tileH > 0) || !std::isfinite(tileW) || !std::isfinite(tileH)) return;
  const Rect &at = GetPosition();
  // The world's top-left corner on the screen.
  const float originX = at.x + _offsetX, originY = at.y + _offsetY;
  // Gives the first and last tile that meet the interval, both inclusive. From 0 to 1 with origin
  // -0.3 and size 0.5 the quotients are 0.6 and 2.6, so the tiles are 0 to 2.
  auto tiles = [](float from, float to, float origin, float size, int &first, int &last) {
    first = int(std::clamp(std::floor((from - origin) / size), -1e6f, 1e6f));
    last = int(std::clamp(std::ceil((to - origin) / size), -1e6f, 1e6f)) - 1;
  };
  int i0, i1, j0, j1;
  tiles(at.x, at.x + at.w, originX, tileW, i0, i1);
  tiles(at.y, at.y + at.h, originY, tileH, j0, j1);
  // With a terrain synthesiser the land goes on beyond the edge, so the picture is repeated there;
  // otherwise tiles outside the world are dropped.
  if (!GLandscape->GetTerrainSynth()) {
    // The world is two tiles across and two down.
    i0 = std::max(i0, 0), j0 = std::max(j0, 0), i1 = std::min(i1, 1), j1 = std::min(j1, 1);
  }
  Draw2DPars pars;
  pars.mip.texture = picture;
  if (AbstractTextBank *bank = GEngine->TextBank()) pars.mip.level = bank->UseMipmap(picture, 0, 0, 100).levelInUse;
  pars.SetColor(GetBackgroundColor());
  for (int j = j0; j <= j1; ++j)
    for (int i = i0; i <= i1; ++i) {
      const float x = (originX + float(i) * tileW) * _wScreen, y = (originY + float(j) * tileH) * _hScreen;
      GEngine->Draw2D(pars, Rect2D(x, y, tileW * _wScreen, tileH * _hScreen), _clipRect);
    }
}

// ---- the satellite layer ----

int CStaticMap::SatelliteStep(int step, int landRange, int segmentSize, int segmentAlign) {
  // A step of one square needs no fitting to segments, so the segment size and alignment are not
  // checked for it.
  if (step <= 1) return std::max(step, 1);
  if (segmentSize <= 0) {
    // No segment size to fit: the layer cannot be laid out.
    FailedAssertion(MapLayerSatelliteFile, MapLayerSatelliteLine, MapLayerSatelliteCheck);
    // 0 tells DrawSatellite to draw nothing.
    return 0;
  }
  if (landRange % segmentSize != segmentAlign)
    FailedAssertion(MapLayerSatelliteFile, MapLayerSatelliteLine, MapLayerSatelliteCheck);
  // Steps up to twice the segment size snap to one segment; larger ones stay as they are. With
  // segments of 10 squares, steps 2 to 20 become 10 and 21 stays 21.
  if (step - 1 < 2 * segmentSize) step = segmentSize;
  return step;
}

float CStaticMap::SatelliteAlpha() const {
  if (!(_scale < _alphaFadeEndScale)) return 0;
  // Full strength up to the start scale, then linear down to 0 at the end scale: between 0.5 and 1
  // a scale of 0.75 gives half. The division is reached only when the scale lies strictly between
  // the two, so the divisor is not 0.
  float fade = 1;
  if (_scale > _alphaFadeStartScale)
    fade = (_alphaFadeEndScale - _scale) / (_alphaFadeEndScale - _alphaFadeStartScale);
  return _maxSatelliteAlpha * fade;
}

void CStaticMap::DrawSatellite() {
  if (_showTerrain || !(_scale < _alphaFadeEndScale) || !GLandscape || !GEngine) return;
  const int range = GLandscape->GetLandRange();
  if (range <= 0) return;
  int align = 0;
  const int segmentSize = GLandscape->DetectSatelliteSegment(align);
  const int step = SatelliteStep(MapLayerStep(_density[MapPtsTxt], PixelsPerSquare()), range, segmentSize, align);
  if (step <= 0) return;
  const bool outside = GLandscape->GetTerrainSynth() != nullptr;
  // The unclamped squares can be negative, which is why the loops below start from
  // MapLayerAlignDown rather than a plain remainder.
  const MapLayerSquares squares = MapLayerVisibleSquares(*this, !outside);
  // Segments lie on the satellite tiles: along z from the alignment, along
  // x from the world's edge.
  const int zAlign = step == segmentSize ? align : 0;
  // Only a step equal to the segment size uses the alignment along z; other steps start from 0.
  // Each block takes the material of its first square, and GetMaterial wants the row before the
  // column.
  for (int z = MapLayerAlignDown(squares.z0, step, zAlign); z < squares.z1; z += step)
    for (int x = MapLayerAlignDown(squares.x0, step, 0); x < squares.x1; x += step)
      DrawSatelliteSegment(x, z, step, GLandscape->GetMaterial(z, x));
}

void CStaticMap::DrawSatelliteSegment(int x, int z, int step, TexMaterial *material) {
  if (!GEngine || !GLandscape) return;
  const float grid = GLandscape->GetLandGrid();
  const float x0 = float(x) * grid, z0 = float(z) * grid, x1 = float(x + step) * grid, z1 = float(z + step) * grid;
  const Point2DFloat corners[4] = {WorldToPixels(Vector3P(x0, 0, z1)), WorldToPixels(Vector3P(x1, 0, z1)),
                                   WorldToPixels(Vector3P(x1, 0, z0)), WorldToPixels(Vector3P(x0, 0, z0))};
  // The world positions in the same order as the screen corners, north-west first and then
  // clockwise. The texture coordinates are worked out by index, so the two orders have to match.
  const float world[4][2] = {{x0, z1}, {x1, z1}, {x1, z0}, {x0, z0}};
  const PackedColor color(Color(1, 1, 1, SatelliteAlpha()));
  Vertex2DPixel quad[4];
  for (int i = 0; i < 4; ++i) quad[i] = MapLayerVertex(corners[i].x, corners[i].y, color);
  MipInfo mip;
  if (material && IsSatelliteTerrainShader(material->GetPixelShaderID())) {
    mip.texture = material->GetStageTexture(TerrainSatelliteStage);
    // The texture coordinates come from the world position through the material's own texture
    // generation, so neighbouring segments of one satellite picture join up.
    const TexGenInfo &texGen = material->GetTexGen(material->GetStage(TerrainSatelliteStage)._texGen);
    for (int i = 0; i < 4; ++i) WorldPosToUV(texGen, world[i][0], world[i][1], quad[i].u, quad[i].v);
    if (mip.texture) {
      // The level whose size matches the segment's size on the screen.
      const float onScreen = std::fabs(corners[1].x - corners[0].x);
      // A texture 2048 wide shown on 300 pixels has the ratio 6.8 and the logarithm 2.77, so level
      // 2 with 512 texels is chosen. Rounding down keeps the level at least as fine as the screen.
      const float ratio = onScreen > 0 ? float(mip.texture->Width(0)) / onScreen : 0.0f;
      const int last = std::max(mip.texture->MipmapCount() - 1, 0);
      const float wanted = ratio > 1 ? std::floor(std::log2(ratio)) : 0.0f;
      // A width that is not finite falls back to the coarsest level; the clamp keeps the others
      // within the levels the texture has.
      const int level = std::isfinite(wanted) ? int(std::clamp(wanted, 0.0f, float(last))) : last;
      AbstractTextBank *bank = GEngine->TextBank();
      // The bank answers with the level it really has in use, which may differ from the one asked
      // for, so that one is drawn.
      mip.level = bank ? bank->UseMipmap(mip.texture, level, level, 100).levelInUse : level;
    }
  } else {
    LogReportLine("Only TerrainX shaders supported");
  }
  // Reached in both cases: without a fitting material the quadrilateral is drawn with an empty
  // MipInfo, like the plain fills of the other layers.
  GEngine->DrawPoly(mip, quad, 4, _clipRect, 0);
}

// ---- airfields ----

void CStaticMap::DrawAirports() {
  if (!GWorld) return;
  const PackedColor color = _islandColors[MapIslandRoads];
  for (int id = 0; id < GWorld->GetAirportCount(); ++id) {
    Vector3P quads[2][4];
    GWorld->GetAirportQuads(id, quads[0], quads[1]);
    // An airport gives two quadrilaterals; each is outlined on its own.
    for (const auto &q : quads) {
      // A quadrilateral squeezed to a line or a point (no taxiway) is left out.
      if (q[0].Distance(q[1]) < 0.1f || q[0].Distance(q[2]) < 0.1f) continue;
      // Corners 0 and 1 lie across the start, 2 and 3 across the end.
      const Point2DFloat p[4] = {WorldToPixels(q[0]), WorldToPixels(q[1]), WorldToPixels(q[3]), WorldToPixels(q[2])};
      // The remainder closes the outline by leading the last corner back to the first.
      for (int i = 0; i < 4; ++i) AddBatchLine(p[i].x, p[i].y, p[(i + 1) % 4].x, p[(i + 1) % 4].y, color);
    }
  }
  FlushBatchLines();
}

// ---- forest and rock areas ----

void CStaticMap::DrawForests(int x0, int z0, int x1, int z1, int pass, bool rocks) {
  if (!GEngine) return;
  const PackedColor fill = _colors[rocks ? MapColorRocks : MapColorForest];
  const PackedColor border = _colors[rocks ? MapColorRocksBorder : MapColorForestBorder];
  // Pass 0 fills the cells and pass 1 collects their borders. DrawLayers runs the passes one after
  // the other over all cells, so fills do not cover borders. ExportMap walks the same cells.
  ForEachMapAreaCell(rocks ? MapRocks : MapForest, x0, z0, x1, z1, [&](const MapQuadCut &cut) {
    if (pass == 0) {
      if (cut.corners < 3) return;
      // Has to be at least as large as the greatest number of corners a cut can have.
      Vertex2DPixel polygon[8];
      for (int i = 0; i < cut.corners; ++i) {
        const Point2DFloat at = WorldToPixels(Vector3P(cut.polygon[i].x, 0, cut.polygon[i].y));
        polygon[i] = MapLayerVertex(at.x, at.y, fill);
      }
      GEngine->DrawPoly(MipInfo(), polygon, cut.corners, _clipRect, 0);
      return;
    }
    // The cut points come in pairs, each pair one piece of the border.
    for (int k = 0; k + 1 < cut.cutCount; k += 2) {
      const Point2DFloat a = WorldToPixels(Vector3P(cut.cuts[k].x, 0, cut.cuts[k].y));
      const Point2DFloat b = WorldToPixels(Vector3P(cut.cuts[k + 1].x, 0, cut.cuts[k + 1].y));
      AddBatchLine(a.x, a.y, b.x, b.y, border);
    }
  });
  FlushBatchLines();
}

// ---- names of places ----

float CStaticMap::LocationSizeLimit() const {
  if (!GLandscape) return 0;
  // The least size in metres at which a name still shows. A world of 10240 m at scale 0.1 gives
  // 81.92; zooming in lowers the scale and brings out smaller places.
  return float(GLandscape->GetLandRange()) * GLandscape->GetLandGrid() * _scale * 0.08f;
}

void CStaticMap::DrawLocations() {
  if (!GLandscape) return;
  {
    PROFILE_SCOPE(locL, "map");
    const Rect &at = GetPosition();
    const Vector3P a = ScreenToWorld({at.x, at.y}), b = ScreenToWorld({at.x + at.w, at.y + at.h});
    // Sorted, because the top of the screen has the larger z.
    const float minX = std::min(a.X(), b.X()), maxX = std::max(a.X(), b.X());
    const float minZ = std::min(a.Z(), b.Z()), maxZ = std::max(a.Z(), b.Z());
    // The overlap of a square, given by its lower corner and side, with the visible world
    // rectangle. Walk applies it to whole squares first, then with side 1 to the single items.
    auto meets = [&](float x, float z, float size) { return x + size >= minX && x <= maxX && z + size >= minZ && z <= maxZ; };
    GLandscape->GetLocations().Walk(
        [&](int x, int z, int size) { return meets(float(x), float(z), float(size)); },
        [&](LocationsItem &item) {
          if (!meets(float(item.X()), float(item.Z()), 1)) return false;
          for (int i = 0; i < item.Size(); ++i) {
            Location *location = item[i];
            const int priority = location && location->_type ? location->_type->GetDrawPriority() : -1;
            // Names are sorted into one list per priority, so that those of a higher priority are
            // drawn later and lie on top. A missing type or a priority outside the lists leaves
            // the place out.
            if (priority >= 0 && priority < LocationListCount) _locationLists[priority].Add(location);
          }
          return false;
        });
  }
  PROFILE_SCOPE(locD, "map");
  const float limit = LocationSizeLimit();
  for (RefArray<Location> &list : _locationLists) {
    for (int i = 0; i < list.Size(); ++i)
      if (list[i]->GetSizeValue() >= limit) list[i]->Draw(*this, false);
    // The lists are members and are filled anew each frame; left as they are, they would draw the
    // same places again and keep references to them.
    list.Resize(0);
  }
}

void CStaticMap::DrawSea() {
  if (!GEngine || !GLandscape) return;
  const int landRange = GLandscape->GetLandRange(), terrainRange = GLandscape->GetTerrainRange();
  if (landRange <= 0 || terrainRange < landRange) return;
  // Terrain vertices per land square. The sea is laid out in land squares, and this factor leads
  // to the heights.
  const int ratio = terrainRange / landRange;
  const int step = MapLayerStep(_density[MapPtsSea], PixelsPerSquare());
  const MapLayerSquares squares = MapLayerVisibleSquares(*this);
  const float grid = GLandscape->GetLandGrid();
  const PackedColor sea = _colors[MapColorSea];
  // The divisor of 1 is a filler: this layer uses only the heights, not the quotients.
  MapLayerCornerRows rows(*this, squares, step, grid, landRange, ratio, 1, _wScreen, _hScreen);
  for (int z = rows.FirstRow(); rows.Columns() > 0 && z < squares.z1; z += step, rows.Next()) {
    rows.ReadAbove(z);
    for (int i = 0; i < rows.Columns(); ++i) {
      float heights[4];
      bool allHigh = true, allLow = true;
      for (int k = 0; k < 4; ++k) {
        heights[k] = rows.Height(i, k);
        // A NaN height fails both tests, so its block is neither skipped nor drawn as full sea,
        // and the corner is made transparent below.
        allHigh = allHigh && heights[k] >= 5, allLow = allLow && heights[k] <= -5;
      }
      if (allHigh) continue;
      Vertex2DPixel quad[4];
      for (int k = 0; k < 4; ++k) {
        // The coast fades over ten metres of height: -5 and below is full sea colour, 0 is half
        // transparent, and from 5 up nothing shows. Each corner has its own alpha.
        const float t = std::isnan(heights[k]) ? 1.0f : std::clamp((heights[k] + 5) * 0.1f, 0.0f, 1.0f);
        quad[k] = MapLayerVertex(rows.X(i, k), rows.Y(k), allLow ? sea : MapLayerAlpha(sea, 1 - t));
      }
      GEngine->DrawPoly(MipInfo(), quad, 4, _clipRect, 0);
    }
  }
}

// Finds where a level crosses one triangle and returns the number of segments: 0, 1, or 3 for a
// triangle lying flat at the level. The points may be in world units or pixels, and both the
// export and DrawContours use it.
int CStaticMap::ContourSegments(const Point2DFloat (&points)[3], const float (&heights)[3], float level,
                                Point2DFloat (&segments)[3][2]) {
  if (heights[0] == level && heights[1] == level && heights[2] == level) {
    for (int i = 0; i < 3; ++i) segments[i][0] = points[i], segments[i][1] = points[(i + 1) % 3];
    return 3;
  }
  Point2DFloat cut[3];
  int n = 0;
  // Goes round the three edges until two crossings are found. A corner exactly at the level counts
  // only as the start of its edge, so the edge that ends there does not add it a second time.
  for (int i = 0; i < 3 && n < 2; ++i) {
    const int j = (i + 1) % 3;
    const float a = heights[i] - level, b = heights[j] - level;
    if (a == 0) {
      if (n == 0 || cut[n - 1].x != points[i].x || cut[n - 1].y != points[i].y) cut[n++] = points[i];
    } else if ((a < 0 && b > 0) || (a > 0 && b < 0)) {
      // The signs differ here, so a - b is not 0. Heights 2 below and 3 above the level give t =
      // 0.4, measured from the first corner.
      const float t = a / (a - b);
      cut[n++] = Point2DFloat(points[i].x + (points[j].x - points[i].x) * t, points[i].y + (points[j].y - points[i].y) * t);
    }
  }
  // A triangle that touches the level with just one corner has a single cut and no line; two cuts
  // in the same place would be a line without length.
  if (n < 2 || (cut[0].x == cut[1].x && cut[0].y == cut[1].y)) return 0;
  segments[0][0] = cut[0], segments[0][1] = cut[1];
  return 1;
}

void CStaticMap::DrawContours() {
  if (!GLandscape) return;
  const int terrainRange = GLandscape->GetTerrainRange(), landRange = GLandscape->GetLandRange();
  if (terrainRange <= 0 || landRange <= 0) return;
  const float interval = ContourInterval(_scale);
  // The height limit of 10000 m, fitted to a multiple of the interval.
  const float top = interval * std::round(10000 / interval);
  // The same nominal 800 pixels as in PixelsPerSquare, but per terrain cell, since contours are
  // stepped in those.
  const int step = MapLayerStep(_density[MapPtsCLn], _wWorld * 800 / float(terrainRange));
  const int ratio = std::max(terrainRange / landRange, 1);
  const MapLayerSquares squares = MapLayerVisibleSquares(*this);
  // From land squares to terrain cells, the unit in which the rows below are read.
  const int x0 = squares.x0 * ratio, x1 = squares.x1 * ratio, z0 = squares.z0 * ratio, z1 = squares.z1 * ratio;
  const float cell = GLandscape->GetTerrainGrid();
  const MapLayerSquares cells{x0, z0, x1, z1};
  MapLayerCornerRows rows(*this, cells, step, cell, terrainRange, 1, interval, _wScreen, _hScreen);
  // Levels are counted in intervals from here on, so the loop runs over whole numbers and no
  // rounding error builds up.
  const float firstLevel = std::ceil(-top / interval), lastLevel = std::floor(top / interval);
  for (int z = rows.FirstRow(); rows.Columns() > 0 && z < z1; z += step, rows.Next()) {
    rows.ReadAbove(z);
    for (int i = 0; i < rows.Columns(); ++i) {
      // One diagonal, from corner 0 to corner 2, everywhere.
      static constexpr int Triangles[2][3] = {{0, 1, 2}, {0, 2, 3}};
      for (const auto &tri : Triangles) {
        // Heights in units of the interval, already divided once per vertex rather than for each
        // triangle that shares it.
        const float q[3] = {rows.Quotient(i, tri[0]), rows.Quotient(i, tri[1]), rows.Quotient(i, tri[2])};
        const float lo = std::min({q[0], q[1], q[2]}), hi = std::max({q[0], q[1], q[2]});
        // Bounds that are not finite would leave the level loop without a proper start or end.
        if (!std::isfinite(lo) || !std::isfinite(hi)) continue;
        // With an interval of 20, heights from 33 to 71 have the quotients 1.65 to 3.55, so k is 2
        // and 3 and the levels are 40 and 60.
        const float first = std::max(std::ceil(lo), firstLevel), last = std::min(std::floor(hi), lastLevel);
        if (first > last) continue;
        const Point2DFloat corners[3] = {{rows.X(i, tri[0]), rows.Y(tri[0])}, {rows.X(i, tri[1]), rows.Y(tri[1])},
                                         {rows.X(i, tri[2]), rows.Y(tri[2])}};
        const float th[3] = {rows.Height(i, tri[0]), rows.Height(i, tri[1]), rows.Height(i, tri[2])};
        for (float k = first; k <= last; ++k) {
          const float level = k * interval;
          // The interval is a whole number of metres, so a level is a
          // multiple of the main interval (5 I) when k is one of 5.
          const bool isMain = int64_t(k) % 5 == 0;
          // The levels are multiples of the interval, so this holds for 0 and below: the shore
          // line has the colour of water.
          const bool water = level <= interval / 2;
          const MapColorKind kind = water ? (isMain ? MapColorMainCountlinesWater : MapColorCountlinesWater)
                                          : (isMain ? MapColorMainCountlines : MapColorCountlines);
          Point2DFloat segments[3][2];
          // Cuts with the heights in metres, not the quotients, so the level passed is in metres
          // too.
          const int count = ContourSegments(corners, th, level, segments);
          for (int j = 0; j < count; ++j)
            AddBatchLine(segments[j][0].x, segments[j][0].y, segments[j][1].x, segments[j][1].y, _colors[kind]);
        }
      }
    }
  }
  FlushBatchLines();
}

void CStaticMap::DrawRoads(int x0, int z0, int x1, int z1) {
  if (!GLandscape || !GEngine) return;
  const int range = GLandscape->GetLandRange();
  // The caller's range is cut to the world again, so the object lists are only asked for squares
  // that exist.
  x0 = std::max(x0, 0), z0 = std::max(z0, 0), x1 = std::min(x1, range), z1 = std::min(z1, range);
  auto pixel = [this](const Vector3P &p) { return WorldToPixels(p); };
  for (int z = z0; z < z1; ++z)
    for (int x = x0; x < x1; ++x) {
      const MapObjectListFull *list = GLandscape->GetMapObjectList(x, z);
      for (int i = 0; list && i < list->Size(); ++i) {
        const MapObject *object = (*list)[i];
        MapIslandColorKind outline, fill;
        switch (object->GetType()) {
        case MapRoad: outline = MapIslandRoads, fill = MapIslandRoadsFill; break;
        case MapTrack: outline = MapIslandTracks, fill = MapIslandTracksFill; break;
        case MapMainRoad: outline = MapIslandMainRoads, fill = MapIslandMainRoadsFill; break;
        // Goes on to the next object of the list; the two colours are set only for the three road
        // types.
        default: continue;
        }
        const Point2DFloat lb = pixel(object->GetPoint1()), rb = pixel(object->GetPoint2());
        const Point2DFloat le = pixel(object->GetPoint3()), re = pixel(object->GetPoint4());
        const PackedColor line = _islandColors[outline], surface = _islandColors[fill];
        // A colour with alpha 0 switches the surface off, and likewise the edges below, without a
        // call to the engine.
        if ((surface.Value() >> 24) != 0) {
          const Vertex2DPixel quad[4] = {MapLayerVertex(lb.x, lb.y, surface), MapLayerVertex(rb.x, rb.y, surface),
                                         MapLayerVertex(re.x, re.y, surface), MapLayerVertex(le.x, le.y, surface)};
          GEngine->DrawPoly(MipInfo(), quad, 4, _clipRect, 0);
        }
        if ((line.Value() >> 24) != 0) {
          // Only the long sides are drawn, so the pieces of a road join without lines across it.
          AddBatchLine(lb.x, lb.y, le.x, le.y, line);
          AddBatchLine(rb.x, rb.y, re.x, re.y, line);
        }
      }
    }
  // The fills went out at once, so the edges still waiting here come after them and are not
  // covered at junctions. Only a full batch is sent earlier.
  FlushBatchLines();
}

void CStaticMap::DrawObjects(int x0, int z0, int x1, int z1) {
  if (!GLandscape || !GEngine) return;
  const int range = GLandscape->GetLandRange();
  x0 = std::max(x0, 0), z0 = std::max(z0, 0), x1 = std::min(x1, range), z1 = std::min(z1, range);
  auto pixel = [this](const Vector3P &p) { return WorldToPixels(p); };
  const float pixels = PixelsPerSquare();
  // The ids need room: they show when a step of the cost layer takes more than 0.15 of the
  // screen's width. One square of a world 40 screens wide with 256 squares is 0.156, so they
  // appear.
  const bool ids = _showIds && float(MapLayerStep(_density[MapPtsCost], pixels)) * _wWorld / float(range) > 0.15f;
  UIViewport *viewport = GetUIViewport2D();
  for (int z = z0; z < z1; ++z)
    for (int x = x0; x < x1; ++x) {
      const MapObjectListFull *list = GLandscape->GetMapObjectList(x, z);
      for (int i = 0; list && i < list->Size(); ++i) {
        const MapObject *object = (*list)[i];
        const int32_t type = object->GetType();
        const Vector3P position = object->GetPosition(Vector3P(0, 0, 0));
        if (MapLayerIsFilled(type)) {
          const PackedColor color = object->GetColor();
          const Point2DFloat a = pixel(object->GetPoint1()), b = pixel(object->GetPoint2());
          // Point 4 comes before point 3 to go round the quadrilateral without crossing.
          const Point2DFloat c = pixel(object->GetPoint4()), d = pixel(object->GetPoint3());
          const Vertex2DPixel quad[4] = {MapLayerVertex(a.x, a.y, color), MapLayerVertex(b.x, b.y, color),
                                         MapLayerVertex(c.x, c.y, color), MapLayerVertex(d.x, d.y, color)};
          GEngine->DrawPoly(MipInfo(), quad, 4, _clipRect, 0);
        }
        const int symbol = MapLayerSymbolOf(type);
        // A symbol shows only while the scale is at most its importance, so more important ones
        // stay longer when zooming out.
        if (symbol >= 0 && _scale <= _symbols[symbol].importance) DrawSymbol(_symbols[symbol], position);
        if (type == MapPowerLines) {
          const Point2DFloat a = pixel(object->GetPoint1()), b = pixel(object->GetPoint2());
          AddBatchLine(a.x, a.y, b.x, b.y, _colors[MapColorPowerLines]);
        } else if (type == MapRailWay) {
          const Point2DFloat a = pixel(object->GetPoint1()), b = pixel(object->GetPoint2());
          AddBatchLine(a.x, a.y, b.x, b.y, _colors[MapColorRailWay]);
          // A railway piece may have a third point; it then continues from the second to the third
          // as another line.
          if (object->HasThirdPoint()) {
            const Point2DFloat c = pixel(object->GetPoint3());
            AddBatchLine(b.x, b.y, c.x, c.y, _colors[MapColorRailWay]);
          }
        }
        // Forest and rock entries are excluded, since the map shows them as areas and not as
        // single objects.
        if (ids && viewport && type != MapForest && type != MapRocks) {
          // The id as text of any length (the formatter has room for it).
          const RString label = FormatString("%d", object->GetId().Encode());
          const Point2DFloat at = WorldToScreen(position);
          TextDrawAttr attr;
          attr.font = _fonts[MapFontGrid].font, attr.size = 0.02f;
          const float w = viewport->GetTextWidth(attr, label.Data());
          // The label is centred on the object, 0.02 high, with a white box of the same size under
          // the black text.
          const float left = at.x - w / 2, top = at.y - 0.01f;
          const Vertex2DPixel box[4] = {
              MapLayerVertex(left * _wScreen, top * _hScreen, PackedColor(0xFFFFFFFFu)),
              MapLayerVertex((left + w) * _wScreen, top * _hScreen, PackedColor(0xFFFFFFFFu)),
              MapLayerVertex((left + w) * _wScreen, (top + 0.02f) * _hScreen, PackedColor(0xFFFFFFFFu)),
              MapLayerVertex(left * _wScreen, (top + 0.02f) * _hScreen, PackedColor(0xFFFFFFFFu))};
          GEngine->DrawPoly(MipInfo(), box, 4, _clipRect, 0);
          const Rect &control = GetPosition();
          viewport->DrawText(Point2DFloat(left, top), Rect2D(control.x, control.y, control.w, control.h), attr,
                             PackedColor(0xFF000000u), label.Data());
        }
      }
    }
  FlushBatchLines();
}

void CStaticMap::DrawOutside() {
  if (!GEngine || !GLandscape || GLandscape->GetTerrainSynth()) return;
  const Rect &at = GetPosition();
  const float left = at.x * _wScreen, right = (at.x + at.w) * _wScreen;
  const float top = at.y * _hScreen, bottom = (at.y + at.h) * _hScreen;
  const float size = WorldSize();
  // The north-west and south-east corners are enough, as the view does not rotate the world.
  const Point2DFloat nw = WorldToScreen(Vector3P(0, 0, size)), se = WorldToScreen(Vector3P(size, 0, 0));
  const float wl = nw.x * _wScreen, wt = nw.y * _hScreen, wr = se.x * _wScreen, wb = se.y * _hScreen;
  const PackedColor color = _colors[MapColorOutside];
  auto fill = [&](float x0, float y0, float x1, float y1) {
    // Drops strips without area. When the control lies wholly inside the world, that is all four.
    if (!(x1 > x0 && y1 > y0)) return;
    const Vertex2DPixel quad[4] = {MapLayerVertex(x0, y0, color), MapLayerVertex(x1, y0, color),
                                   MapLayerVertex(x1, y1, color), MapLayerVertex(x0, y1, color)};
    GEngine->DrawPoly(MipInfo(), quad, 4, _clipRect, 0);
  };
  // The left and right strips take the full height; the upper and lower ones fill only the part
  // between them. The strips thus do not overlap, and a translucent colour is not applied twice.
  fill(left, top, std::min(wl, right), bottom);
  fill(std::max(wr, left), top, right, bottom);
  fill(std::max(wl, left), top, std::min(wr, right), std::min(wt, bottom));
  fill(std::max(wl, left), std::max(wb, top), std::min(wr, right), bottom);
}

// ---- the grid ----

namespace {
// The grid label of the index in the world's format.
RString MapLayerGridLabel(const RString &format, int32_t index) {
  std::string text;
  FormatGridNumber(text, format.Data() ? format.Data() : "", index);
  return RString(text.c_str());
}
// The first and last line index under two world distances along an axis
// (any order; a step that is not finite and non-zero gives none).
bool MapLayerGridRange(float from, float to, float offset, float step, int &first, int &last) {
  // Negated, so a NaN step is refused as well. The outputs are written only when the function
  // returns true.
  if (!(step != 0) || !std::isfinite(step)) return false;
  const float a = (from - offset) / step, b = (to - offset) / step;
  if (!std::isfinite(a) || !std::isfinite(b)) return false;
  // The smaller quotient is the first, so the order of the ends and the sign of the step do not
  // matter. From 250 to 1130 with step 100 the lines are 2 to 12; DrawGrid skips those that fall
  // outside the control.
  first = int(std::floor(std::clamp(std::min(a, b), -1e6f, 1e6f)));
  last = int(std::floor(std::clamp(std::max(a, b), -1e6f, 1e6f))) + 1;
  return true;
}
} // namespace

void CStaticMap::DrawGrid() {
  if (!GWorld || !GEngine || WorldSize() <= 0) return;
  // The grid depends on the zoom; where there is none for the current scale, nothing is drawn.
  const GridInfo *info = GWorld->GetGridInfo(_scale);
  if (!info) return;
  UIViewport *viewport = GetUIViewport2D();
  const Rect &at = GetPosition();
  const Rect2D clip(at.x, at.y, at.w, at.h);
  const float size = WorldSize();
  const Vector3P topLeft = ScreenToWorld({at.x, at.y}), bottomRight = ScreenToWorld({at.x + at.w, at.y + at.h});
  const PackedColor lineColor = _islandColors[MapIslandGridMap], textColor = _islandColors[MapIslandGrid];
  const MapFont &font = _fonts[MapFontGrid];
  TextDrawAttr attr;
  attr.font = font.font, attr.size = font.size;
  int first = 0, last = -1;
  // Rows count southwards from the north edge.
  if (MapLayerGridRange(size - topLeft.Z(), size - bottomRight.Z(), GWorld->GetGridOffsetY(), info->stepY, first,
                        last))
    for (int r = first; r <= last; ++r) {
      const float z = size - (GWorld->GetGridOffsetY() + float(r) * info->stepY);
      const float y = WorldToScreen(Vector3P(0, 0, z)).y;
      if (y < at.y || y > at.y + at.h) continue;
      const RString label = MapLayerGridLabel(info->formatY, info->stepY < 0 ? r - 1 : r);
      const float width = viewport ? viewport->GetTextWidth(attr, label.Data()) : 0.0f;
      // When the numbers sit on the lines, the lines are shortened at both ends by the number's
      // width and a small gap, so they do not run through the text.
      const float inset = _gridNumbersOverLines ? width + 0.009f : 0.0f;
      const float x0 = (at.x + inset) * _wScreen, x1 = (at.x + at.w - inset) * _wScreen;
      AddBatchLine(x0, y * _hScreen, x1, y * _hScreen, lineColor);
      // Each tenth line gets a second one a pixel below it, which makes it look twice as thick.
      if (r % 10 == 0) AddBatchLine(x0, y * _hScreen + 1, x1, y * _hScreen + 1, lineColor);
      if (!viewport) continue;
      const float next = WorldToScreen(Vector3P(0, 0, z - info->stepY)).y;
      // A number stands either on its line or halfway to the next one, where it names the space
      // between them.
      const float middle = _gridNumbersOverLines ? y : (y + next) / 2;
      const float top = middle - attr.size / 2;
      // Kept inside the 2D area as well as the control, so the numbers stay visible when the
      // control reaches past the screen.
      const float left = std::max(at.x, 0.0f) + 0.001f, right = std::min(at.x + at.w, 1.0f) - 0.001f - width;
      viewport->DrawText(Point2DFloat(left, top), clip, attr, textColor, label.Data());
      viewport->DrawText(Point2DFloat(right, top), clip, attr, textColor, label.Data());
    }
  // The columns follow the same scheme, but count from the west edge, so no subtraction from the
  // world's side is needed.
  if (MapLayerGridRange(topLeft.X(), bottomRight.X(), GWorld->GetGridOffsetX(), info->stepX, first, last))
    for (int c = first; c <= last; ++c) {
      const float xw = GWorld->GetGridOffsetX() + float(c) * info->stepX;
      const float x = WorldToScreen(Vector3P(xw, 0, 0)).x;
      if (x < at.x || x > at.x + at.w) continue;
      const RString label = MapLayerGridLabel(info->formatX, info->stepX < 0 ? c - 1 : c);
      const float width = viewport ? viewport->GetTextWidth(attr, label.Data()) : 0.0f;
      // Here the numbers are at the top and bottom, so the lines are shortened by the height of
      // the font instead of the width.
      const float inset = _gridNumbersOverLines ? font.size : 0.0f;
      const float y0 = (at.y + inset) * _hScreen, y1 = (at.y + at.h - inset) * _hScreen;
      AddBatchLine(x * _wScreen, y0, x * _wScreen, y1, lineColor);
      if (c % 10 == 0) AddBatchLine(x * _wScreen + 1, y0, x * _wScreen + 1, y1, lineColor);
      if (!viewport) continue;
      const float next = WorldToScreen(Vector3P(xw + info->stepX, 0, 0)).x;
      const float middle = _gridNumbersOverLines ? x : (x + next) / 2;
      const float left = middle - width / 2;
      const float top = std::max(at.y, 0.0f) + 0.001f, bottom = std::min(at.y + at.h, 1.0f) - 0.001f - attr.size;
      viewport->DrawText(Point2DFloat(left, top), clip, attr, textColor, label.Data());
      viewport->DrawText(Point2DFloat(left, bottom), clip, attr, textColor, label.Data());
    }
  FlushBatchLines();
}

// ---- cursor lines ----

bool CStaticMap::GetCursorWorldPosition(Vector3P &position) const {
  const Rect &at = GetPosition();
  const Point2DFloat mouse = MouseScreenPoint();
  // A mouse outside the control is moved to its nearest edge, so the result lies within the
  // visible part of the map.
  const Point2DFloat inside(std::clamp(mouse.x, at.x, at.x + at.w), std::clamp(mouse.y, at.y, at.y + at.h));
  position = ScreenToWorld(inside);
  // The height is that of the surface under the point; the view itself works only with x and z.
  if (GLandscape) position[1] = GLandscape->SurfaceY(position.X(), position.Z());
  return true;
}

void CStaticMap::DrawCursorLines() {
  ControlsContainer *display = GetParent();
  // While a child display or a message box is open, the lines are left out.
  if (!display || !GEngine || display->GetChild() || display->GetMsgBoxContainer()) return;
  if (GWorld && GWorld->AreMapCursorLinesHidden()) return;
  const RString &cursor = display->GetCursorName();
  // The lines accompany only special cursors; with no cursor name or the plain arrow there are
  // none.
  if (cursor.GetLength() == 0 || strcasecmp(cursor.Data(), "Arrow") == 0) return;
  const Rect &at = GetPosition();
  const Point2DFloat mouse = MouseScreenPoint();
  const float half = _cursorLineWidth / 2;
  const PackedColor color = display->GetCursorColor();
  auto bar = [&](float x0, float y0, float x1, float y1) {
    const Vertex2DPixel quad[4] = {MapLayerVertex(x0, y0, color), MapLayerVertex(x1, y0, color),
                                   MapLayerVertex(x1, y1, color), MapLayerVertex(x0, y1, color)};
    GEngine->DrawPoly(MipInfo(), quad, 4, _clipRect, 0);
  };
  // The gaps around the cursor as fractions of the width and the height. In an area of 800 x 600
  // both are 16 pixels, so the opening is square there.
  const float gapX = 0.02f, gapY = 0.026666667f;
  const float mx = mouse.x * _wScreen, my = mouse.y * _hScreen;
  // Each of the four bars runs from the control's edge to the gap and is dropped when the mouse is
  // too near that edge for it.
  if (at.x < mouse.x - gapX) bar(at.x * _wScreen, my - half, (mouse.x - gapX) * _wScreen, my + half);
  if (at.x + at.w > mouse.x + gapX) bar((mouse.x + gapX) * _wScreen, my - half, (at.x + at.w) * _wScreen, my + half);
  if (at.y < mouse.y - gapY) bar(mx - half, at.y * _hScreen, mx + half, (mouse.y - gapY) * _hScreen);
  if (at.y + at.h > mouse.y + gapY) bar(mx - half, (mouse.y + gapY) * _hScreen, mx + half, (at.y + at.h) * _hScreen);
}

// ---- the legend ----

void CStaticMap::DrawLegend() {
  if (!_legend || !GEngine) return;
  const Legend &legend = *_legend;
  // Rounded to whole pixels once and used for both the box and its frame, so the two fit exactly.
  const float x = std::round(legend.x * _wScreen), y = std::round(legend.y * _hScreen);
  const float w = std::round(legend.w * _wScreen), h = std::round(legend.h * _hScreen);
  const PackedColor back = legend.colorBackground, color = legend.color;
  const Vertex2DPixel box[4] = {MapLayerVertex(x, y, back), MapLayerVertex(x + w, y, back),
                                MapLayerVertex(x + w, y + h, back), MapLayerVertex(x, y + h, back)};
  GEngine->DrawPoly(MipInfo(), box, 4, _clipRect, 0);
  AddBatchLine(x, y, x + w, y, color);
  AddBatchLine(x + w, y, x + w, y + h, color);
  AddBatchLine(x + w, y + h, x, y + h, color);
  AddBatchLine(x, y + h, x, y, color);
  // Sent before the texts, and also before the return below, so that the frame is not left in the
  // batch when there is no viewport.
  FlushBatchLines();
  UIViewport *viewport = GetUIViewport2D();
  if (!viewport) return;
  const Rect &at = GetPosition();
  const Rect2D clip(at.x, at.y, at.w, at.h);
  TextDrawAttr attr;
  attr.font = legend.font.font, attr.size = legend.font.size;
  const float left = legend.x + 0.01f;
  float top = legend.y + 0.01f;
  // The string table's formats are data: one numeric conversion is filled,
  // anything else is written as it stands.
  const RString interval = FormatSingleNumber(LocalizeStringByName("STR_MAP_INTERVAL").Data(),
                                              double(ContourInterval(_scale)));
  viewport->DrawText(Point2DFloat(left, top), clip, attr, color, interval.Data());
  top += attr.size;
  const RString info = LocalizeStringByName("STR_MAP_LEGEND_INFO");
  viewport->DrawText(Point2DFloat(left, top), clip, attr, color, info.Data() ? info.Data() : "");
  top += 1.5f * attr.size;
  const float size = WorldSize();
  // The metres that fit beside the scale text, for which five text heights of the width are set
  // aside.
  const float range = (legend.w - 5 * attr.size) * size * _scale;
  if (!(range > 0) || !std::isfinite(range) || size <= 0) return;
  const float g = std::pow(10.0f, std::floor(std::log10(range)));
  // The bar is the largest 1, 2 or 5 times a power of ten that fits: a range of 730 gives 500, 300
  // gives 200 and 150 gives 100.
  const float bar = g * (range / g >= 5 ? 5.0f : range / g >= 2 ? 2.0f : 1.0f);
  // Back from metres to a fraction of the screen, so the bar agrees with the drawn world.
  const float length = bar * _wWorld / size;
  const float barY = std::round((top + attr.size / 2) * _hScreen);
  const float bx0 = std::round(left * _wScreen), bx1 = std::round((left + length) * _wScreen);
  AddBatchLine(bx0, barY, bx1, barY, color);
  AddBatchLine(bx0, barY - 2, bx0, barY + 2, color);
  AddBatchLine(bx1, barY - 2, bx1, barY + 2, color);
  FlushBatchLines();
  const RString scaleText = FormatSingleNumber(LocalizeStringByName("STR_MAP_SCALE_FORMAT").Data(), double(bar));
  viewport->DrawText(Point2DFloat(left + length + 0.01f, top), clip, attr, color, scaleText.Data());
}
