// The export of the whole current world as a vector drawing into an
// enhanced metafile: one unit per metre, north up, so a world position
// (x, z) becomes (round(x), round(T - z)) with T the world's side.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <string>

#include "Es/Framework/appFrame.hpp"
#include "Es/Framework/freezeWatchdog.hpp"
#include "Es/Platform/enhancedMetafile.hpp"
#include "Es/Platform/userFolders.hpp"
#include "El/ParamFile/paramFile.hpp"
#include "lib/Engine/paramFileExt.hpp"
#include "lib/Landscape/landscape.hpp"
#include "lib/Landscape/mapObject.hpp"
#include "lib/Ui/mapAreaCells.hpp"
#include "lib/Ui/staticMap.hpp"

namespace {

using Metafile = Platform::EnhancedMetafile;

// A metafile coordinate: NaN as 0, the rest clamped to the 32-bit range
// before rounding.
int32_t MapExportRound(float value) {
  if (std::isnan(value)) return 0;
  // The clamp works in double because a float cannot hold 2147483647: it would round up to
  // 2147483648, which is one too many for int32_t.
  const double clamped = std::clamp(double(value), -2147483648.0, 2147483647.0);
  return int32_t(std::lround(clamped));
}

// A configuration colour over white as a metafile colour: each channel
// c becomes (c + (1 - a)(1 - c)) x 255, rounded and clamped.
uint32_t MapExportColor(const ParamEntry *cls, const char *name) {
  // Opaque white is the fallback. A missing class or entry, or an array of fewer than three
  // values, leaves it as it is, and an array of three keeps the alpha of 1.
  float c[4] = {1, 1, 1, 1};
  ParamEntryPtr entry = cls ? cls->FindEntry(name) : ParamEntryPtr();
  if (entry && entry->IsArray() && entry->GetSize() >= 3)
    for (int i = 0; i < std::min(entry->GetSize(), 4); ++i) c[i] = (*entry)[i].GetFloat();
  auto channel = [&](float v) {
    // Blending over white is done here because the metafile colour has no alpha. A channel of 0
    // with alpha 0.5 gives 0.5 x 255 = 127.5, rounded to 128.
    const float value = std::round((v + (1 - c[3]) * (1 - v)) * 255);
    return std::isnan(value) ? 0 : int(std::clamp(value, 0.0f, 255.0f));
  };
  return Metafile::Rgb(channel(c[0]), channel(c[1]), channel(c[2]));
}

// The heights of a terrain vertex with NaN read as sea level.
float MapExportHeight(int x, int z) {
  const float h = GLandscape->GetHeightFast(z, x);
  return std::isnan(h) ? 0.0f : h;
}

// Handles of the pens made in ExportMap. The roads are indexed by the road number of step 7: 0
// track, 1 road, 2 main road.
struct MapExportPen {
  uint32_t forest = 0, rocks = 0, land = 0, landMain = 0, water = 0, waterMain = 0, grid = 0;
  uint32_t roads[3] = {0, 0, 0};
};
struct MapExportBrush {
  uint32_t sea = 0, land = 0, forest = 0, rocks = 0;
  uint32_t roads[3] = {0, 0, 0};
};

// Turns world points into metafile points and remembers the selected brush and pen, so that
// SelectObject is recorded only on a change. A brush or pen selected directly on the file would
// leave that memory stale, so they have to go through Select and SelectPen.
class MapExporter {
public:
  MapExporter(Metafile &file, float worldSize) : _file(file), _size(worldSize) {}
  // Metafile y grows downwards while world z grows northwards, hence the subtraction. With a side
  // of 10240 the world point (100, 240) becomes (100, 10000).
  Metafile::Point At(float x, float z) const { return {MapExportRound(x), MapExportRound(_size - z)}; }
  // The y of a Point2DFloat holds the world's z here, as it does in the polygons and cuts of the
  // map cells.
  Metafile::Point At(const Point2DFloat &p) const { return At(p.x, p.y); }
  // The polygon of world points (x, z) filled with the brush.
  void Polygon(const Point2DFloat *points, int n, uint32_t brush) {
    // Room for eight corners; points beyond the eighth are dropped by the line below.
    Metafile::Point converted[8];
    n = std::min(n, 8);
    for (int i = 0; i < n; ++i) converted[i] = At(points[i]);
    Polygon(converted, n, brush);
  }
  void Polygon(const Metafile::Point *points, int n, uint32_t brush) {
    // A cut can leave no area on one side, so fewer than three corners is normal input and draws
    // nothing.
    if (n < 3) return;
    // Only the brush is set here. The outline takes whatever pen is current, so a caller that
    // wants a bare fill selects the null pen first.
    Select(brush);
    _file.Polygon(points, n);
  }
  void Line(const Metafile::Point &a, const Metafile::Point &b, uint32_t pen) {
    SelectPen(pen);
    _file.MoveTo(a.x, a.y);
    _file.LineTo(b.x, b.y);
  }
  void Select(uint32_t brush) {
    if (brush != _brush) _file.SelectObject(brush), _brush = brush;
  }
  void SelectPen(uint32_t pen) {
    if (pen != _pen) _file.SelectObject(pen), _pen = pen;
  }
  Metafile &File() { return _file; }

private:
  // Held by reference: the metafile has to outlive the exporter.
  Metafile &_file;
  float _size;
  // 0 stands for nothing selected yet, so the first real handle is always passed on to the file.
  uint32_t _brush = 0, _pen = 0;
};

} // namespace

// Builds documents folder + cleaned world name + ".emf". An empty result means there is no
// documents folder; ExportMap returns at once when given an empty name.
std::string CStaticMap::ExportFileName(const RString &worldName) {
  std::string folder;
  if (!Platform::GetDocumentsFolder(folder)) return std::string();
  std::string name = worldName.Data() ? worldName.Data() : "";
  // Each replacement shortens the name by one character, so the loop ends. "a..b" becomes "a_b"
  // and "..." becomes "_.".
  for (size_t at; (at = name.find("..")) != std::string::npos;) name.replace(at, 2, "_");
  // The cast to unsigned char keeps bytes from 128 up out of the control character test; with a
  // signed char they would be negative and be replaced as well.
  for (char &c : name)
    if (c == '/' || c == '\\' || c == ':' || (unsigned char)c < 32 || c == 127) c = '_';
  if (name.empty()) name = "_";
  return folder + "/" + name + ".emf";
}

// Later steps paint over earlier ones, so the order is part of the result: sea and land, forest
// and rocks, contours, roads, objects, grid. The drawing goes to a temporary file that takes the
// final name only at the end.
void CStaticMap::ExportMap(const RString &fileName, bool withGrid) {
  if (!GLandscape || !fileName.Data() || !*fileName.Data()) return;
  // The pointer is loaded once, so the watchdog that is suspended is the same one that is resumed.
  // There is no return between the two calls, and a new one would have to resume it first.
  FreezeWatchdog *watchdog = GFreezeWatchdog.load();
  if (watchdog) watchdog->Suspend();
  const int range = GLandscape->GetTerrainRange(), landRange = GLandscape->GetLandRange();
  // The world's side in metres: 2048 terrain cells of 5 m give 10240.
  const float size = float(range) * GLandscape->GetTerrainGrid();
  const std::string finalName = fileName.Data(), temporary = finalName + ".part";

  // 1. The road colours.
  ParamEntryPtr inGame = Pars().FindEntry("CfgInGameUI");
  // Where a level is missing or is no class the pointer ends up null, and MapExportColor then
  // gives white for the roads.
  ParamEntryPtr island = inGame && inGame->IsClass() ? inGame->FindEntry("IslandMap") : ParamEntryPtr();
  const ParamEntry *islandCls = island && island->IsClass() ? &*island : nullptr;
  // The order of both key lists has to match the road numbers of step 7.
  static const char *const RoadKeys[3] = {"colorTracks", "colorRoads", "colorMainRoads"};
  static const char *const RoadFillKeys[3] = {"colorTracksFill", "colorRoadsFill", "colorMainRoadsFill"};

  // 2. The metafile, the brushes and pens.
  Metafile file(temporary, "Yorv 2");
  MapExporter out(file, size);
  file.SetBkMode(Metafile::BackgroundTransparent);
  MapExportBrush brush;
  // Each object created from here on is needed until the end and is deleted in step 10; a new one
  // has to be added to the list there.
  brush.sea = file.CreateSolidBrush(Metafile::Rgb(199, 230, 252));
  brush.land = file.CreateSolidBrush(Metafile::Rgb(255, 255, 255));
  brush.forest = file.CreateSolidBrush(Metafile::Rgb(204, 230, 153));
  brush.rocks = file.CreateSolidBrush(Metafile::Rgb(214, 199, 181));
  MapExportPen pen;
  pen.forest = file.CreatePen(Metafile::PenSolid, 1, Metafile::Rgb(102, 204, 0));
  pen.rocks = file.CreatePen(Metafile::PenSolid, 1, Metafile::Rgb(214, 199, 181));
  for (int i = 0; i < 3; ++i) {
    pen.roads[i] = file.CreatePen(Metafile::PenSolid, 1, MapExportColor(islandCls, RoadKeys[i]));
    brush.roads[i] = file.CreateSolidBrush(MapExportColor(islandCls, RoadFillKeys[i]));
  }
  pen.land = file.CreatePen(Metafile::PenSolid, 1, Metafile::Rgb(209, 186, 148));
  pen.landMain = file.CreatePen(Metafile::PenSolid, 1, Metafile::Rgb(166, 115, 69));
  pen.water = file.CreatePen(Metafile::PenSolid, 1, Metafile::Rgb(128, 195, 255));
  pen.waterMain = file.CreatePen(Metafile::PenSolid, 1, Metafile::Rgb(0, 135, 255));
  pen.grid = file.CreatePen(Metafile::PenSolid, 1, Metafile::Rgb(112, 112, 83));

  // 3. The tree symbol's size; the null brush and pen.
  float treeSize = 0;
  // Every level is checked for presence and kind before it is read; if one does not fit, the size
  // stays 0.
  if (ParamEntryPtr control = Pars().FindEntry("RscMapControl"); control && control->IsClass())
    if (ParamEntryPtr tree = control->FindEntry("Tree"); tree && tree->IsClass())
      if (ParamEntryPtr value = tree->FindEntry("size"); value && !value->IsClass() && !value->IsArray())
        treeSize = value->GetFloat();
  out.Select(Metafile::StockObject(Metafile::StockNullBrush));
  out.SelectPen(Metafile::StockObject(Metafile::StockNullPen));

  // 4. Sea and land in blocks of B x B terrain cells (at most 512 per side).
  const int rangeLog = range > 0 ? int(std::lround(std::log2(double(range)))) : 0;
  // A range of 2048 has the logarithm 11, so blocks are 4 cells wide and 512 fit on a side. Ranges
  // up to 512 keep blocks of one cell.
  const int block = 1 << std::max(0, rangeLog - 9);
  const float cell = GLandscape->GetTerrainGrid();
  // Corners run round the block, starting at its south-west one. Only the height lookup is clamped
  // to the range; the position is not, so a last block that sticks out keeps its full size.
  auto blockCorners = [&](int x, int z, Point2DFloat (&p)[4], float (&h)[4]) {
    const int xs[4] = {x, x + block, x + block, x}, zs[4] = {z, z, z + block, z + block};
    for (int i = 0; i < 4; ++i) {
      p[i] = Point2DFloat(float(xs[i]) * cell, float(zs[i]) * cell);
      h[i] = MapExportHeight(std::min(xs[i], range), std::min(zs[i], range));
    }
  };
  for (int z = 0; z < range; z += block)
    for (int x = 0; x < range; x += block) {
      Point2DFloat p[4];
      float h[4];
      blockCorners(x, z, p, h);
      // Both tests accept 0, so a block lying wholly at 0 passes both and is painted as sea,
      // because sea is asked first below.
      const bool sea = h[0] <= 0 && h[1] <= 0 && h[2] <= 0 && h[3] <= 0;
      const bool land = h[0] >= 0 && h[1] >= 0 && h[2] >= 0 && h[3] >= 0;
      if (sea || land) {
        out.Polygon(p, 4, sea ? brush.sea : brush.land);
        continue;
      }
      // A block with corners on both sides of 0 is cut twice at that height, once for each side,
      // so the two polygons meet along the coast.
      const MapQuadCut water = CutMapQuad(p, h, 0, false), ground = CutMapQuad(p, h, 0, true);
      out.Polygon(water.polygon, water.corners, brush.sea);
      out.Polygon(ground.polygon, ground.corners, brush.land);
    }

  // 5. Forest areas, then rock areas: pass 0 fills, pass 1 draws borders.
  for (int32_t kind : {int32_t(MapForest), int32_t(MapRocks)})
    for (int pass = 0; pass < 2; ++pass) {
      // Fills get no outline, or the edges of the single cells would show. All fills of a kind
      // come before its borders, so a neighbouring cell cannot cover a border already drawn.
      if (pass == 0) out.SelectPen(Metafile::StockObject(Metafile::StockNullPen));
      else out.Select(Metafile::StockObject(Metafile::StockNullBrush));
      ForEachMapAreaCell(kind, 0, 0, landRange, landRange, [&](const MapQuadCut &cut) {
        if (pass == 0) out.Polygon(cut.polygon, cut.corners, kind == MapForest ? brush.forest : brush.rocks);
        else
          for (int k = 0; k + 1 < cut.cutCount; k += 2)
            out.Line(out.At(cut.cuts[k]), out.At(cut.cuts[k + 1]), kind == MapForest ? pen.forest : pen.rocks);
      });
    }

  // 6. Contour lines per block: water levels -10000 .. 0, land 10 .. 10000;
  // every 50 m a main line.
  for (int z = 0; z < range; z += block)
    for (int x = 0; x < range; x += block) {
      Point2DFloat p[4];
      float h[4];
      blockCorners(x, z, p, h);
      // Each block is split along the diagonal from corner 0 to corner 2, since a level crosses a
      // triangle in at most one straight line.
      static constexpr int Triangles[2][3] = {{0, 1, 2}, {0, 2, 3}};
      for (const auto &tri : Triangles) {
        const Point2DFloat points[3] = {p[tri[0]], p[tri[1]], p[tri[2]]};
        const float th[3] = {h[tri[0]], h[tri[1]], h[tri[2]]};
        const float lo = std::max(std::min({th[0], th[1], th[2]}), -10000.0f);
        const float hi = std::min(std::max({th[0], th[1], th[2]}), 10000.0f);
        // Heights from 13 to 41 give the levels 20, 30 and 40. Multiples of 10 in this range are
        // exact in a float, so the repeated addition does not drift and the test for main lines
        // can compare with 0.
        for (float level = std::ceil(lo / 10) * 10; level <= hi; level += 10) {
          const bool main = std::fmod(std::fabs(level), 50.0f) == 0;
          const uint32_t use = level <= 5 ? (main ? pen.waterMain : pen.water) : (main ? pen.landMain : pen.land);
          Point2DFloat segments[3][2];
          const int n = CStaticMap::ContourSegments(points, th, level, segments);
          for (int k = 0; k < n; ++k)
            out.Line(out.At(segments[k][0]), out.At(segments[k][1]), use);
        }
      }
    }

  // 7. Roads, then 8. objects, per land square.
  for (int z = 0; z < landRange; ++z)
    for (int x = 0; x < landRange; ++x) {
      const MapObjectListFull *list = GLandscape->GetMapObjectList(x, z);
      for (int i = 0; list && i < list->Size(); ++i) {
        const MapObject *object = (*list)[i];
        // Also the index into the brushes and pens; -1 marks an object that is no road and is
        // skipped.
        const int road = object->GetType() == MapTrack ? 0 : object->GetType() == MapRoad ? 1 : object->GetType() == MapMainRoad ? 2 : -1;
        if (road < 0) continue;
        auto at = [&](const Vector3P &v) { return out.At(v.X(), v.Z()); };
        const Metafile::Point lb = at(object->GetPoint1()), rb = at(object->GetPoint2());
        const Metafile::Point le = at(object->GetPoint3()), re = at(object->GetPoint4());
        // Points 3 and 4 are swapped so that the corners go round the piece; in their own order
        // the outline would cross itself.
        const Metafile::Point quad[4] = {lb, rb, re, le};
        out.SelectPen(Metafile::StockObject(Metafile::StockNullPen));
        out.Polygon(quad, 4, brush.roads[road]);
        out.Select(Metafile::StockObject(Metafile::StockNullBrush));
        // Only the two long sides are drawn. The ends stay open, so consecutive pieces read as one
        // road.
        out.Line(lb, le, pen.roads[road]);
        out.Line(rb, re, pen.roads[road]);
      }
    }
  // A tree size of 21 gives 21 / 2 - 0.5 = 10 units.
  const int32_t radius = MapExportRound(treeSize * 0.5f - 0.5f);
  const uint32_t black = file.CreatePen(Metafile::PenSolid, 1, Metafile::Rgb(0, 0, 0));
  for (int z = 0; z < landRange; ++z)
    for (int x = 0; x < landRange; ++x) {
      // Kept in a local for the whole square, as the list read below comes from it.
      MapObjectListUsed used = GLandscape->UseMapObjects(x, z);
      const MapObjectListFull *list = used.GetList();
      for (int i = 0; list && i < list->Size(); ++i) {
        const MapObject *object = (*list)[i];
        const int32_t type = object->GetType();
        if (type != MapTree && type != MapPowerLines && type != MapBuilding && type != MapHouse &&
            type != MapChurch && type != MapChapel && type != MapFuelstation && type != MapHospital &&
            type != MapFence && type != MapWall && type != MapRuin && type != MapTourism)
          continue;
        const Vector3P position = object->GetPosition(Vector3P(0, 0, 0));
        // Written as a negated condition so that a NaN coordinate is rejected too. The world's far
        // edges themselves count as outside.
        if (!(position.X() >= 0 && position.X() < size && position.Z() >= 0 && position.Z() < size)) {
          LogReportLine("Object %d out of map", object->GetId().Encode());
          continue;
        }
        auto at = [&](const Vector3P &v) { return out.At(v.X(), v.Z()); };
        if (type == MapTree) {
          const Metafile::Point c = at(position);
          out.SelectPen(pen.forest);
          out.Select(Metafile::StockObject(Metafile::StockNullBrush));
          file.Ellipse(c.x - radius, c.y - radius, c.x + radius, c.y + radius);
        } else if (type == MapPowerLines) {
          out.Line(at(object->GetPoint1()), at(object->GetPoint2()), black);
        } else {
          const uint32_t color = object->GetColor().Value();
          // These objects carry their own colour, so each gets a brush that lives only for this
          // one polygon.
          const uint32_t own = file.CreateSolidBrush(Metafile::Rgb(int(color >> 16), int(color >> 8), int(color)));
          const Metafile::Point quad[4] = {at(object->GetPoint1()), at(object->GetPoint2()), at(object->GetPoint4()),
                                           at(object->GetPoint3())};
          out.SelectPen(Metafile::StockObject(Metafile::StockNullPen));
          out.Polygon(quad, 4, own);
          // The brush has to be deselected before it is deleted. This also clears it from the
          // exporter's memory, where a later brush with the same handle value would otherwise be
          // taken for already selected.
          out.Select(Metafile::StockObject(Metafile::StockNullBrush));
          file.DeleteObject(own);
        }
      }
    }

  // 9. The fonts and the grid.
  const uint32_t courier = file.CreateFont("Courier New", 30, Metafile::WeightNormal, true);
  const uint32_t arial = file.CreateFont("Arial", 50, Metafile::WeightBold, false);
  file.SelectObject(courier);
  if (withGrid) {
    file.SetTextColor(Metafile::Rgb(112, 112, 83));
    file.SelectObject(arial);
    for (int i = 0; i < 100; ++i) {
      // Lines lie one hundredth of the side apart, each rounded on its own so that errors do not
      // add up: a side of 10240 gives 0, 102, 205, 307.
      const int32_t v = MapExportRound(size * 0.01f * float(i));
      out.Line({v, MapExportRound(size)}, {v, 0}, pen.grid);
    }
    for (int i = 0; i < 100; ++i) {
      // Measured from the south edge upwards, so i = 0 is the bottom line.
      const int32_t v = MapExportRound(size) - MapExportRound(size * 0.01f * float(i));
      out.Line({0, v}, {MapExportRound(size), v}, pen.grid);
    }
  }

  // 10. The stock objects back, every object deleted, the file closed and
  // put under its name.
  out.Select(Metafile::StockObject(Metafile::StockNullBrush));
  // The stock brush and pen replace the last ones used, so that none of the brushes and pens
  // deleted below is still selected.
  out.SelectPen(Metafile::StockObject(Metafile::StockNullPen));
  for (uint32_t handle : {brush.sea, brush.land, brush.forest, brush.rocks, brush.roads[0], brush.roads[1],
                          brush.roads[2], pen.forest, pen.rocks, pen.roads[0], pen.roads[1], pen.roads[2], pen.land,
                          pen.landMain, pen.water, pen.waterMain, pen.grid, black, courier, arial})
    file.DeleteObject(handle);
  int error = 0;
  bool done = file.Close(error);
  // The final name is touched only after a successful close, so a failed export leaves an earlier
  // file of that name as it was.
  if (done && std::rename(temporary.c_str(), finalName.c_str()) != 0) done = false, error = errno;
  if (!done) {
    std::remove(temporary.c_str());
    LogErrorLine("Export of map failed - 0x%x", unsigned(error));
  }
  if (watchdog) watchdog->Resume();
}
