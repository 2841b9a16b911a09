#pragma once
// The 2D map control (type 100): the current world seen from above at a
// zoom the user changes with the mouse wheel and the numeric keypad,
// scrolled by keyboard and by dragging with the right button, and able to
// fly along a scripted zoom path. It owns the map's resource settings
// (colours, fonts, symbols, density thresholds), the view (scale and
// scroll offsets) and the conversions between world and screen positions
// that the map layers, the map script commands and the main map use, and
// it draws single shapes, icons and labels on itself.
//
// Screen positions are fractions 0..1 of the UI area. The view: 1/_scale
// is the screen width of the whole world (_wWorld); its height _hWorld is
// 1/_invScaleY, _invScaleY = (2D height / 2D width in pixels) × _scale; the
// offsets say where the world's top-left corner lies relative to the
// control's top-left corner. The world's z axis points up the screen.
#include <cstdint>
#include <memory>
#include <string>

#include "El/Math/color.hpp"
#include "El/Math/math3dP.hpp"
#include "Es/Containers/array.hpp"
#include "Es/Containers/refArray.hpp"
#include "Es/Strings/rString.hpp"
#include "Es/Types/lLinks.hpp"
#include "Es/Types/refCount.hpp"
#include "Es/Types/softLinks.hpp"
#include "lib/Engine/engine.hpp"
#include "lib/Landscape/objectList.hpp"
#include "lib/Objects/object.hpp"
#include "lib/Ui/staticControls.hpp"

class AIBrain;
class AIGroup;
class Font;
class InterpolatorLinear;
class Location;
class ParamEntry;
class TexMaterial;
class Texture;

// What a map shows under the mouse cursor, by the kind of its record.
enum MapMouseOverKind : int32_t {
  MapOverNone = 0,
  MapOverUnit = 1,
  MapOverVehicle = 2,
  MapOverVehicleGroup = 3,
  MapOverObject = 4,
  MapOverWaypoint = 8,
  MapOverTrigger = 9,
  MapOverMarker = 10,
};

// The symbols a map draws for its objects, in the order of their classes.
enum MapSymbolKind : int32_t {
  MapSymbolTree,
  MapSymbolSmallTree,
  MapSymbolBush,
  MapSymbolCross,
  MapSymbolRock,
  MapSymbolBunker,
  MapSymbolFortress,
  MapSymbolFountain,
  MapSymbolViewTower,
  MapSymbolLighthouse,
  MapSymbolQuay,
  MapSymbolBusStop,
  MapSymbolTransmitter,
  MapSymbolStack,
  MapSymbolWatertower,
  MapSymbolChurch,
  MapSymbolChapel,
  MapSymbolFuelstation,
  MapSymbolHospital,
  MapSymbolRuin,
  MapSymbolTourism,
  MapSymbolWaypoint,
  MapSymbolWaypointCompleted,
  MapSymbolCount
};

// The colours a map control reads from its class, in the order it reads
// them (then "colorInactive" apart).
enum MapColorKind : int32_t {
  MapColorOutside,
  MapColorSea,
  MapColorForest,
  MapColorRocks,
  MapColorCountlines,
  MapColorCountlinesWater,
  MapColorMainCountlines,
  MapColorMainCountlinesWater,
  MapColorForestBorder,
  MapColorRocksBorder,
  MapColorPowerLines,
  MapColorRailWay,
  MapColorNames,
  MapColorLevels,
  MapColorCount
};

// The fonts of a map control, each with its size.
enum MapFontKind : int32_t { MapFontLabel, MapFontGrid, MapFontUnits, MapFontNames, MapFontInfo, MapFontLevel, MapFontCount };

// The colours of "CfgInGameUI" >> "IslandMap", in the order they are read
// ("colorMe2" follows "colorMe").
enum MapIslandColorKind : int32_t {
  MapIslandFriendly,
  MapIslandEnemy,
  MapIslandCivilian,
  MapIslandNeutral,
  MapIslandUnknown,
  MapIslandMe,
  MapIslandMe2,
  MapIslandPlayable,
  MapIslandSelect,
  MapIslandSensor,
  MapIslandDragging,
  MapIslandExposureEnemy,
  MapIslandExposureUnknown,
  MapIslandTracks,
  MapIslandRoads,
  MapIslandMainRoads,
  MapIslandTracksFill,
  MapIslandRoadsFill,
  MapIslandMainRoadsFill,
  MapIslandGrid,
  MapIslandGridMap,
  MapIslandCheckpoints,
  MapIslandCamera,
  MapIslandMissions,
  MapIslandActiveMission,
  MapIslandPath,
  MapIslandPathDone,
  MapIslandInfoMove,
  MapIslandGroups,
  MapIslandActiveGroup,
  MapIslandSync,
  MapIslandLabelBackground,
  MapIslandColorCount
};

// The density thresholds of the map layers, points per land square.
enum MapDensityKind : int32_t {
  MapPtsSea,
  MapPtsTxt,
  MapPtsCLn,
  MapPtsExp,
  MapPtsCost,
  MapPtsFor,
  MapPtsForEdge,
  MapPtsRoad,
  MapPtsObj,
  MapDensityCount
};

class CStaticMap : public CStatic {
public:
  // A key of the map's zoom animation: the interface clock time (ms) it is
  // reached at, the scale and the world point (x, z) in the map's centre.
  struct AnimStep {
    int32_t time = 0;
    float zoom = 0, x = 0, y = 0;
  };
  // The map sign record of what lies under a screen point: its kind
  // (MapMouseOverKind), the unit's brain or the object, and for waypoints,
  // triggers and markers the indices into their lists (which may have
  // changed since: readers check them).
  struct MouseOver {
    int32_t kind = MapOverNone;
    LLink<AIBrain> unit;
    SoftLink<Object> object;
    int32_t group = -1, index = -1;
  };
  // A symbol of the map's objects: its icon, colour, size in reference
  // pixels and the limits of its zoom factor.
  struct Symbol {
    Ref<Texture> icon;
    PackedColor color{0xFFFFFFFFu};
    float size = 0, coefMin = 0, coefMax = 0, importance = 0;
  };
  struct MapFont {
    Ref<Font> font;
    float size = 0;
  };
  // The contour legend box of the class's "Legend".
  struct Legend {
    float x = 0, y = 0, w = 0, h = 0;
    MapFont font;
    PackedColor colorBackground{0xFFFFFFFFu}, color{0xFFFFFFFFu};
  };

  // From the control class (read in the order the map reads its keys,
  // each missing key reported by the configuration), with the scale
  // limits and the default scale the creation read. type is CTMap for a
  // plain map.
  CStaticMap(ControlsContainer *parent, int32_t idc, const ParamEntry &cls, float scaleMin, float scaleMax,
             float scaleDefault, int32_t type = CTMap);
  // A map made in code, without a class: white colours, no fonts or
  // symbols, scales 0.001 .. 1 with the default 0.16.
  CStaticMap(int32_t type, int32_t idc);
  // The same with the scale limits and the default scale given.
  CStaticMap(int32_t type, int32_t idc, float scaleMin, float scaleMax, float scaleDefault);
  ~CStaticMap() override;

  // The factory's form for type 100: "scaleDefault", "scaleMax" and
  // "scaleMin" (all required), the control built, its position applied and
  // the view centred.
  static CStaticMap *Create(ControlsContainer *parent, int32_t idc, const ParamEntry &cls);

  // ---- the map's own slots ----
  // The debug request code (Glob().debugRequest) that asks for the map's
  // export.
  static constexpr int32_t DebugRequestExportMap = 2;
  virtual void ProcessPendingExport();
  // The export file of the world: the world name made file-name safe (path
  // separators, ".." and control characters become "_") with ".emf", in
  // the user's documents folder; empty when there is no such folder.
  static std::string ExportFileName(const RString &worldName);
  // Writes the whole current world as a vector drawing into the enhanced
  // metafile (one unit per metre, north up): sea and land, forests and
  // rocks, contour lines, roads, buildings, trees, power lines and, with
  // the grid, 100 x 100 grid lines. The file is written under a temporary
  // name in the same folder and renamed when complete; a failure is
  // reported ("Export of map failed - 0x%x") and leaves no file.
  static void ExportMap(const RString &fileName, bool withGrid);
  // Drops the lock that keeps the map objects of the view loaded.
  virtual void ReleaseObjectRegion();
  // What a derived map draws over the base layers; nothing here.
  virtual void DrawExt(float alpha) {}
  // Centres the view where a derived map wants it; nothing here.
  virtual void Center(bool soft) {}
  // Writes the label of the sign in the colour; nothing here.
  virtual void ProcessSign(const MouseOver &sign, PackedColor color) {}
  // The sign under the screen point; nothing here.
  virtual MouseOver FindSign(float x, float y) { return MouseOver(); }

  // ---- the control ----
  // The view update of the frame, then the "Draw" event; a map without a
  // world draws nothing.
  void Draw(UIViewport *viewport, float alpha) override;
  // The font and size of the place names.
  void SetFont(Font *font) override { _fonts[MapFontNames].font = font; }
  void SetFontHeight(float height) override { _fonts[MapFontNames].size = height; }
  bool OnKeyDown(int32_t key) override;
  bool OnKeyUp(int32_t key) override;
  void OnRButtonDown(float x, float y) override;
  void OnRButtonUp(float x, float y) override;
  void OnMouseMove(float x, float y, bool active = true) override;
  void OnMouseHold(float x, float y, bool active = true) override;
  void OnMouseZChanged(float dz) override;
  void MarkAsMiniMap() override { _miniMap = true; }

  // ---- coordinates ----
  // The world's side in metres (land range × land grid); 0 without a
  // world, and then every conversion answers the origin.
  static float WorldSize();
  Point2DFloat WorldToScreen(const Vector3P &position) const;
  Point2DFloat WorldToScreenV(const Vector3P &vector) const { return WorldToScreen(vector); }
  // A direction on the screen (no offset).
  Point2DFloat DWorldToScreen(const Vector3P &direction) const;
  // The world point (y 0) under the screen point.
  Vector3P ScreenToWorld(Point2DFloat point) const;
  // The world point in the control's centre.
  Vector3P GetCenter() const;
  // The object of the sign under the cursor: the unit's person or the
  // object of an object sign; null for other signs.
  Object *GetObjectUnderCursor() const;
  // The object the map is linked to (the one it follows or points at);
  // null for none or once it is gone.
  Object *GetLinkedObject() const { return _linkedObject.GetLink(); }
  void SetLinkedObject(Object *object);
  // The colour multiplied channel by channel with "colorInactive".
  PackedColor ModulateInactive(PackedColor color) const;

  // ---- the view ----
  float GetScale() const override { return _scale; }
  // A negative scale means the default; clamped to the limits; the world
  // point under the mouse cursor (clamped into the control) stays in
  // place. A scale that is not finite and positive after that keeps the
  // current one.
  void SetScale(float scale) override;
  float GetScaleMin() const { return _scaleMin; }
  float GetScaleMax() const { return _scaleMax; }
  float GetScaleDefault() const { return _scaleDefault; }
  // Reads the engine's 2D size and recomputes the derived view values.
  void UpdateMetrics();
  // The control's centre and half sizes from its new position.
  void OnPositionChanged(float x, float y, float w, float h);
  // The area the map fills (UI units): the last one OnPositionChanged gave.
  Rect GetMapArea() const {
    const Rect &at = GetPosition();
    return Rect{at.x + _centerX - _halfW, at.y + _centerY - _halfH, 2 * _halfW, 2 * _halfH};
  }
  void SetPos(float x, float y, float w, float h) override;
  float ClampOffsetX(float value) const;
  float ClampOffsetY(float value) const;
  void ScrollX(float dx) { _offsetX = ClampOffsetX(_offsetX + dx); }
  void ScrollY(float dy) { _offsetY = ClampOffsetY(_offsetY + dy); }
  // Puts the point in the control's centre; soft moves the view only as
  // far as to bring the point into the inner half of the control.
  void CenterOn(const Vector3P &position, bool soft);
  // Dragging off, animation cleared, no key held, the sign records empty.
  void Reset();
  float GetOffsetX() const { return _offsetX; }
  float GetOffsetY() const { return _offsetY; }
  float GetWorldWidth() const { return _wWorld; }
  float GetWorldHeight() const { return _hWorld; }
  const Rect2D &GetClipRect() const { return _clipRect; }
  // The view update at the start of a frame: keyboard scrolling and
  // zooming while a keypad key is held, else the zoom animation.
  void UpdateView();
  // Asks the landscape to preload the map objects of the squares the view
  // covers.
  void PreloadVisibleObjects();
  // Keeps the map objects of the squares the view covers loaded (the
  // region lock, made on first use).
  void UseVisibleObjects();
  const MapObjectListRect *GetObjectRegion() const { return _objectRegion.get(); }
  // Whether keyboard scrolling may move this map now: it is visible, and
  // when it is the world's in-game map, that map is shown.
  bool CanScrollByKeys() const;

  // ---- the zoom animation ----
  // Queues the phase seconds (rounded to ms; NaN or negative as 0) after
  // the last queued one, or after the interface clock when none is queued,
  // which also starts the animation now. The sum is kept within the
  // clock's 32-bit range.
  void AddAnimationPhase(float seconds, float zoom, const Vector3P &position);
  // A key as it stands (the first one also starts the animation now).
  void AnimAdd(const AnimStep &step);
  // The interpolator over the current view and the keys; it replaces any
  // previous one.
  void AnimCommit();
  // Drops the keys and the interpolator.
  void AnimClear();
  // No animation runs (none committed, or it ended).
  bool IsAnimEmpty() const { return !_animation; }
  int32_t GetAnimStartTime() const { return _animStart; }
  const AutoArray<AnimStep> &GetAnimationKeys() const { return _animKeys; }
  // The held keypad key (0 for none).
  int32_t GetHeldKey() const { return _key; }
  bool IsDragging() const { return _dragging; }

  // ---- settings ----
  PackedColor GetColor(MapColorKind kind) const { return _colors[kind]; }
  const Color &GetColorSea() const { return _colorSea; }
  PackedColor GetColorInactive() const { return _colorInactive; }
  PackedColor GetIslandColor(MapIslandColorKind kind) const { return _islandColors[kind]; }
  float GetDensity(MapDensityKind kind) const { return _density[kind]; }
  const MapFont &GetMapFont(MapFontKind kind) const { return _fonts[kind]; }
  const Symbol &GetSymbol(MapSymbolKind kind) const { return _symbols[kind]; }
  const Legend *GetLegend() const { return _legend.get(); }
  bool ShowsContourInterval() const { return _showContourInterval; }
  const Vector3P &GetDefaultCenter() const { return _defaultCenter; }
  void SetDefaultCenter(const Vector3P &position) { _defaultCenter = position; }
  bool GridNumbersOverLines() const { return _gridNumbersOverLines; }
  float GetCursorLineWidth() const { return _cursorLineWidth; }
  // The blink frequency of the player's own mark (1 / "blinkingPeriodMe").
  float GetMeBlinkFrequency() const { return _meBlinkFrequency; }
  // "iconPlayer", "iconSelect", "iconCamera", "iconSensor".
  Texture *GetIslandIcon(int index) const { return _islandIcons[index].GetRef(); }
  bool IsMiniMap() const { return _miniMap; }
  bool ShowsIds() const { return _showIds; }
  void SetShowIds(bool on) { _showIds = on; }
  bool ShowsTerrain() const { return _showTerrain; }
  void SetShowTerrain(bool on) { _showTerrain = on; }

  MouseOver &GetMouseOver() { return _infoMove; }
  const MouseOver &GetMouseOver() const { return _infoMove; }

  // The mouse cursor types of a map, in the order of their slots.
  static constexpr int CursorTypeCount = 10;
  static const char *const CursorTypeNames[CursorTypeCount];
  // Stores the cursor name in the slot of the type, matched exactly (an
  // unknown type stores nothing). A name that is no class of "CfgWrapperUI"
  // >> "Cursors" (an empty one too) stores the type's own name, the map's
  // default. When the map shows the type now, its display takes the cursor
  // at once.
  void SetCursor(const char *type, const char *name);
  // The slot of the type named exactly; -1 for another name.
  static int GetCursorKind(const char *type);
  // The map shows the type now: the cursor name stored for it, or the
  // type's own name for a type without a slot.
  RString SelectCursor(const char *type);
  // The cursor name of the type's slot (0 .. 9); the type's own name until
  // set.
  const RString &GetCursor(int type) const { return _cursors[type]; }
  // The type of the cursor the map shows now ("Arrow" at first).
  const RString &GetCurrentCursorType() const { return _currentCursorType; }
  void SetCurrentCursorType(const RString &type) { _currentCursorType = type; }

  // ---- the layers of the frame ----
  // Pixels per land square of the view: the world's width in reference
  // points (800 to the screen width) over the land range; 0 without a world.
  float PixelsPerSquare() const;
  // The contour interval in metres for the scale (at least 1 m); the main
  // interval is 5 times it.
  static float ContourInterval(float scale);
  // The segments where the plane of the triangle (points with heights)
  // crosses the level: 0 or 1, or its 3 edges when it lies on the level.
  static int ContourSegments(const Point2DFloat (&points)[3], const float (&heights)[3], float level,
                             Point2DFloat (&segments)[3][2]);
  // The base layers (background to place names) under the scope "mapDr".
  void DrawLayers(float alpha);
  // The control's picture tiled in tiles of half the world's screen width
  // and height from the world's top-left corner, modulated by the
  // background colour; without terrain outside the map only the tiles over
  // the world.
  void DrawBackground();
  // The satellite pictures of the terrain while the terrain view is off and
  // the scale is below the fade's end.
  void DrawSatellite();
  // The step in land squares of the satellite segments for the step the
  // density gives: a step above 1 becomes the satellite segment size when it
  // is less than twice that. The land range must lie on the segments'
  // alignment (reported as an assertion when it does not); a segment size
  // of 0 or less is reported the same way and gives 0: no satellite layer.
  static int SatelliteStep(int step, int landRange, int segmentSize, int segmentAlign);
  // The alpha (0 .. 1) of the satellite layer at the current scale:
  // maxSatelliteAlpha, faded to 0 between the fade's start and end scales.
  float SatelliteAlpha() const;
  // One segment of step x step land squares from square (x, z), textured
  // with the satellite stage of the material when the material has a
  // terrain shader, else untextured (with a message).
  void DrawSatelliteSegment(int x, int z, int step, TexMaterial *material);
  // The runway and taxiway of every airport of the world, outlined.
  void DrawAirports();
  // The forest (rocks: rock) areas of the land squares [x0, x1) x [z0, z1):
  // pass 0 fills them, pass 1 draws their borders.
  void DrawForests(int x0, int z0, int x1, int z1, int pass, bool rocks);
  // The names of places: the landscape's locations in the control's world
  // rectangle, list by list of their drawing priority, each drawn when its
  // size value reaches the names threshold.
  void DrawLocations();
  // The size value a location needs to be drawn: land range x land grid x
  // scale x 0.08 metres.
  float LocationSizeLimit() const;
  // The sea and coast, faded from full sea at -5 m to nothing at +5 m.
  void DrawSea();
  // The contour lines of the interval of the scale.
  void DrawContours();
  // The map objects (roads; the other objects by map type) of the land
  // squares [x0, x1) x [z0, z1), clamped to the land range.
  void DrawRoads(int x0, int z0, int x1, int z1);
  void DrawObjects(int x0, int z0, int x1, int z1);
  // The parts of the control outside the world's screen rectangle.
  void DrawOutside();
  // The grid of the world's grid level for the scale, with its labels.
  void DrawGrid();
  // The four cursor bars from the cursor to the control's edges.
  void DrawCursorLines();
  // The legend box: the contour interval, the legend's text and the scale
  // bar (the main map draws it as the last thing of its own layer).
  void DrawLegend();
  // The cursor clamped into the control as a world position on the ground.
  bool GetCursorWorldPosition(Vector3P &position) const;
  // The lines collected for the layer being drawn.
  void AddBatchLine(float x0, float y0, float x1, float y1, PackedColor color);
  // Draws the collected lines clipped to the control and empties the batch.
  void FlushBatchLines();

  // ---- shapes, icons and labels (world positions in metres, y up; sizes
  // of icons in pixels of a 640 × 480 screen; angles in radians, turning
  // clockwise on the screen). Everything is clipped to the control and a
  // shape whose bounding circle lies outside it is not drawn. The
  // operations that scripts and locations call are virtual, so a
  // derived map may draw them its own way. ----
  // One line between two screen points.
  void DrawLineScreen(float x0, float y0, float x1, float y1, PackedColor color);
  virtual void DrawLine(const Vector3P &from, const Vector3P &to, PackedColor color);
  // The line with a head of two lines 12 pixels back from the tip and 6
  // to each side.
  virtual void DrawArrow(const Vector3P &from, const Vector3P &to, PackedColor color);
  // Outlines: a is the half size across, b along the direction the angle
  // turns; dash draws every other segment of the ellipse.
  virtual void DrawEllipse(const Vector3P &position, float a, float b, float angle, PackedColor color, bool dash);
  virtual void DrawRectangle(const Vector3P &position, float a, float b, float angle, PackedColor color);
  // Filled shapes: a texture repeats one texel per pixel, anchored at the
  // world's corner; without one the colour's alpha is halved.
  virtual void FillEllipse(const Vector3P &position, float a, float b, float angle, PackedColor color,
                           Texture *texture);
  virtual void FillRectangle(const Vector3P &position, float a, float b, float angle, PackedColor color,
                             Texture *texture);
  // The icon centred on the screen point, turned by the angle, with the
  // text to its right. A null font means the names font, a negative text
  // size the names size.
  void DrawIcon(Texture *texture, PackedColor color, float x, float y, float w, float h, float angle,
                const RString &text, bool shadow, Font *font, float textSize);
  // DrawIcon at the world position (the sign of a location).
  virtual void DrawIconAt(Texture *texture, PackedColor color, const Vector3P &position, float w, float h,
                          float angle, const RString &text, bool shadow, Font *font, float textSize);
  // The symbol's icon at a size that grows with the zoom within its limits.
  void DrawSymbol(const Symbol &symbol, const Vector3P &position);
  // A place name.
  virtual void DrawName(const Vector3P &position, const RString &text, Font *font, float textSize,
                        PackedColor color);
  // A spot height: the value ("%.0f") beside a small square.
  virtual void DrawHeightMark(const Vector3P &position, float value);

protected:
  // The mipmap to draw: the bank is asked with levels 0, 0 and priority 100.
  static MipInfo PictureMip(Texture *texture);
  // The text attributes of a map text of the font and size.
  static TextDrawAttr LabelAttr(Font *font, float size);
  void SetKeyHeld(int32_t key);
  // The cursor position of the input as a screen point.
  static Point2DFloat MouseScreenPoint();
  // Whether the circle (pixels) meets the control's rectangle.
  bool CircleVisible(float x, float y, float radius) const;
  // The world position in pixels of the 2D area.
  Point2DFloat WorldToPixels(const Vector3P &position) const;
  // The pixel size of metres along x and along y.
  float MetresToPixelsX(float metres) const;
  float MetresToPixelsY(float metres) const;
  // The ellipse's rim points in pixels: N points from the top point on.
  int EllipseRim(const Vector3P &position, float a, float b, float angle, AutoArray<Point2DFloat> &rim,
                 bool evenCount) const;
  // The rotated rectangle's corners in pixels, clockwise from the top
  // left; false when it lies outside the control (or cannot be drawn).
  bool RectangleCorners(const Vector3P &position, float a, float b, float angle, Point2DFloat (&corners)[4]) const;
  // A fan of triangles from the centre to the rim points, or without a
  // centre one polygon of the points.
  void DrawFilled(const Point2DFloat *points, int n, const Point2DFloat *center, PackedColor color, Texture *texture);

  float _scale = 0.16f, _scaleMin = 0.001f, _scaleMax = 1, _scaleDefault = 0.16f;
  float _invScaleY = 0, _wWorld = 0, _hWorld = 0, _wScreen = 0, _hScreen = 0;
  Rect2D _clipRect;
  float _offsetX = 0, _offsetY = 0;
  float _centerX = 0, _centerY = 0, _halfW = 0, _halfH = 0;
  Vector3P _defaultCenter{0, 0, 0};
  bool _gridNumbersOverLines = false;

  bool _dragging = false;
  Vector3P _dragPos{0, 0, 0};
  bool _draggingWaypoint = false, _selecting = false;
  MouseOver _infoMove, _infoClick, _infoClickCandidate;
  SoftLink<Object> _linkedObject;
  bool _miniMap = false;

  int32_t _key = 0, _keyDownTime = 0, _lastKeyTime = 0;

  AutoArray<AnimStep> _animKeys;
  AutoArray<float> _animTimes;
  AutoArray<Matrix4P> _animValues;
  std::unique_ptr<InterpolatorLinear> _animation;
  int32_t _animStart = 0, _animLastTime = 0;

  std::unique_ptr<MapObjectListRect> _objectRegion;
  AutoArray<Line2DItem> _batchLines;
  // The locations of the view by drawing priority, filled every frame.
  static constexpr int LocationListCount = 4;
  RefArray<Location> _locationLists[LocationListCount];

  float _density[MapDensityCount] = {};
  PackedColor _colors[MapColorCount];
  Color _colorSea{1, 1, 1, 1};
  PackedColor _colorInactive{0xFFFFFFFFu};
  float _maxSatelliteAlpha = 0, _alphaFadeStartScale = 0, _alphaFadeEndScale = 0;
  MapFont _fonts[MapFontCount];
  bool _showContourInterval = false;
  std::unique_ptr<Legend> _legend;
  Symbol _symbols[MapSymbolCount];

  Ref<Texture> _islandIcons[4];
  float _iconSize = 0, _iconSizeLeader = 0, _iconSizePlayer = 0;
  PackedColor _islandColors[MapIslandColorCount];
  Ref<Texture> _texturePath, _texturePathDone;
  float _sizePath = 0, _sizePathDone = 0;
  float _meBlinkFrequency = 0;
  float _cursorLineWidth = 0.5f;

  bool _showIds = false, _showTerrain = true;

  RString _cursors[CursorTypeCount];
  RString _currentCursorType;

private:
  void ReadClass(const ParamEntry &cls);
  void ReadIslandMap();
  void Construct();
};

