#pragma once
// Named places of the map: location types read from "CfgLocationTypes" and
// shared by name, the locations themselves (the landscape's static ones and
// the world's script-made ones), the landscape's tree of its static
// locations keyed by whole-metre map cells, and the searches over both.
#include <cstdint>
#include <functional>

#include "El/Enum/enumNames.hpp"
#include "El/Evaluator/gameState.hpp"
#include "El/Math/color.hpp"
#include "El/Math/math3dP.hpp"
#include "El/ParamArchive/paramArchive.hpp"
#include "Es/Containers/array.hpp"
#include "Es/Containers/refArray.hpp"
#include "Es/Strings/rString.hpp"
#include "Es/Types/lLinks.hpp"
#include "Es/Types/refCount.hpp"
#include "Es/Types/softLinks.hpp"
#include "lib/Objects/object.hpp"

class CStaticMap;
class Font;
class Texture;

// How locations of a type are drawn on the map.
enum class LocationStyle : int32_t {
  Icon = 0,
  Area = 1,
  Mount = 2,
  Name = 3,
  // A configured name that is none of the above: never drawn.
  Unknown = INT32_MIN,
};

// The draw-style names, ending with the row of value -1.
const EnumNameEntry *LocationStyleNames();

// A kind of location ("CfgLocationTypes" >> name): how its locations are
// drawn and the importance they start with.
class LocationType : public RemoveLLinks {
public:
  // Loads the class of that name; a missing class or key is reported by the
  // configuration and leaves its error value.
  explicit LocationType(RString name);
  ~LocationType() override;

  const RString &GetName() const { return _name; }
  LocationStyle GetDrawStyle() const { return _drawStyle; }
  Texture *GetTexture() const { return _texture.GetRef(); }
  PackedColor GetColor() const { return _color; }
  float GetSize() const { return _size; }
  Font *GetFont() const { return _font.GetRef(); }
  float GetTextSize() const { return _textSize; }
  float GetImportance() const { return _importance; }
  bool HasShadow() const { return _shadow; }
  // The list (0 .. 3) the map draws this type's locations in, list 0
  // first: the draw style; -1 for a style the map does not draw.
  int GetDrawPriority() const {
    const int32_t style = int32_t(_drawStyle);
    return style >= 0 && style <= 3 ? int(style) : -1;
  }

private:
  RString _name;
  LocationStyle _drawStyle = LocationStyle::Unknown;
  Ref<Texture> _texture;
  PackedColor _color;
  float _size = 0;
  Ref<Font> _font;
  float _textSize = 0;
  float _importance = 0;
  bool _shadow = false;
};

// The types in use, one per class name (names compare ignoring ASCII case).
// A type made here lives as long as someone references it; the bank holds
// only weak links, and the slot of a type that died is reused.
class LocationTypeBank {
public:
  LocationTypeBank() = default;
  LocationTypeBank(const LocationTypeBank &) = delete;
  LocationTypeBank &operator=(const LocationTypeBank &) = delete;

  // The live type of the name, or null.
  LocationType *Find(const char *name) const;
  // Stores a weak link to the type in the first free slot, else in a new
  // one; answers the slot.
  int Add(LocationType *type);
  // The live type of the name, made from the configuration on first use.
  // A caller that keeps it takes a counted reference at once.
  LocationType *New(const char *name);
  void Clear() { _types.Clear(); }
  // Slots, free ones included.
  int Size() const { return _types.Size(); }

private:
  LLinkArray<LocationType> _types;
};

// The one location-type bank.
LocationTypeBank &GLocationTypes();

// One named place: a point with a type and an oriented ellipse or rectangle
// around it. A negative _id marks a location made by a script.
class Location : public RemoveLLinks, public SerializeClass {
public:
  // The state every location holds after a mission's objects are reset.
  static constexpr int32_t StateReset = 4;
  // The side of a location no side was given.
  static constexpr int32_t SideUnknown = 4;

  Location();
  Location(LocationType *type, const Vector3P &position, float a, float b);
  Location(LocationType *type, const Vector3P &position, float a, float b, float angle);
  ~Location() override;

  // The attached object's position while it lives, else the stored one.
  Vector3P GetPosition() const;
  // The value the map compares with its names threshold: the distance to
  // the nearest more important location of the same draw style (0 until
  // the distances are built), so that at a coarse scale only the places
  // that stand apart are named.
  float GetSizeValue() const { return _nearestMoreImportant; }
  // Whether the point lies in the location's area, in the horizontal plane.
  bool IsInside(const Vector3P &point) const;
  // Draws the location in the map by its type's style; the flag selects the
  // stored position over GetPosition.
  void Draw(CStaticMap &map, bool storedPosition) const;
  // The location's script variables; none for a map location.
  virtual GameVarSpace *GetVars() { return nullptr; }

  [[nodiscard]] LSError Serialize(ParamArchive &ar) override;
  // A reference: "id" alone for a script-made location, else "x", "y" (the
  // stored x and z) and "id".
  [[nodiscard]] virtual LSError SaveRef(ParamArchive &ar);
  // The location a reference names: a negative id indexes the world's list,
  // another the landscape's cell at (x, y); null when it names none.
  static Location *LoadRef(ParamArchive &ar);

  Ref<LocationType> _type;
  Vector3P _position;
  // Locked from construction to destruction.
  SoftLink<Object> _attached;
  float _a = 0, _b = 0;
  float _angle = 0; // radians
  bool _rectangular = false;
  float _importance = 0;
  RString _text;
  // The spoken words of the place name.
  AutoArray<RString> _speech;
  int32_t _side = SideUnknown;
  // The global script variable that holds the location.
  RString _varName;
  // The distance to the nearest location of the same draw style that is
  // more important; filled when the distances are rebuilt.
  float _nearestMoreImportant = 0;
  int32_t _state = 0;
  // Static locations: the index in their cell's list, -1 when not filed;
  // script-made ones: -1, or -(index + 1) in the world's list once the
  // world numbered them for a save.
  int32_t _id = -1;
};

// A location made by a script, with its own space of variables.
class DynamicLocation : public Location {
public:
  DynamicLocation();
  DynamicLocation(const char *typeName, const Vector3P &position, float a, float b);
  ~DynamicLocation() override;

  GameVarSpace *GetVars() override { return &_vars; }
  // The location, then its variables as "Variables" (read by the global
  // evaluator).
  [[nodiscard]] LSError Serialize(ParamArchive &ar) override;

  GameVarSpace _vars{nullptr, true};
};

// The locations whose stored position rounds to one cell, in the order they
// were added; a location's _id is its index here.
class LocationsItem : public RefCount {
public:
  LocationsItem(int x, int z) : _x(x), _z(z) {}

  int X() const { return _x; }
  int Z() const { return _z; }
  int Size() const { return _list.Size(); }
  Location *operator[](int i) const { return _list[i]; }
  // Appends the location unless it is there; answers its index, -1 when it
  // was there already.
  int Add(Location *location);
  // Drops the location (when listed) and renumbers the rest.
  void Remove(Location *location);

private:
  int32_t _x, _z;
  RefArray<Location> _list;
};

// A region quad tree of cells: every slot is -1 (empty), an index >= 0 of a
// node (four consecutive slots, quadrants (low x, low z), (low x, high z),
// (high x, low z), (high x, high z)), or the complement of an item index.
// Item 0 is a null placeholder, so item slots are -2 and below. Cells are
// non-negative: a location west or south of the map's origin by more than
// half a metre is not filed (its _id stays -1) and the landscape drops it.
class LocationQuadTree {
public:
  // Rejects a block (x, z, size) before the walk enters it.
  using BlockFilter = std::function<bool(int x, int z, int size)>;
  // Answers true to stop the walk.
  using ItemVisitor = std::function<bool(LocationsItem &item)>;

  LocationQuadTree() { Clear(); }

  void Clear();
  // Files the location under the cell of its position (coordinates rounded
  // to the nearest whole metre) and sets its _id.
  void AddLocation(Location *location);
  // Drops the location from its cell's item and renumbers the rest; an item
  // left empty stays in the tree.
  void RemoveLocation(Location *location);
  // The location with the id in cell (round x, round z), or null.
  Location *FindLocation(float x, float z, int id) const;
  // The nearest location of the type (any for null) whose squared
  // horizontal distance is below the limit, or null.
  Location *NearestLocation(const Vector3P &position, const LocationType *type, float limit2) const;
  // The same among the locations with spoken words.
  Location *NearestLocationWithSpeech(const Vector3P &position, float limit2) const;
  // The first location of each cell near the position whose type is one of
  // the types and whose squared horizontal distance is below the limit.
  RefArray<Location> CollectLocations(const Vector3P &position, const RefArray<LocationType> &types,
                                      float limit2) const;

  // The cell a location at the position is filed under; false for a
  // position the tree files under no cell.
  static bool CellOf(const Vector3P &position, int &x, int &z);
  // The index of the item of cell (x, z) among the items in the order they
  // were added (1 for the first), 0 when no location is filed there.
  int ItemIndex(int x, int z) const;
  // Offers the visitor (bool (LocationsItem &), true to stop) the item on
  // the path of the cell, if any; the visitor checks the item's own cell.
  // Answers whether the visitor stopped.
  template <class Visitor> bool ForCell(int x, int z, Visitor &&visitor) const;
  // Offers the visitor every item in the quadrants the box test around the
  // circle admits, depth first in quadrant order; answers whether the
  // visitor stopped.
  template <class Visitor> bool ForCircle(float x, float z, float radius, Visitor &&visitor) const;
  // The same with the radius read again at every square, so that a visitor
  // may narrow it as it goes (a nearest search, once it found a candidate).
  template <class Visitor> bool ForNarrowingCircle(float x, float z, const float &radius, Visitor &&visitor) const;
  // Walks the blocks the filter accepts, children in quadrant order; answers
  // true when the visitor stopped the walk.
  bool Walk(const BlockFilter &filter, const ItemVisitor &visitor) const;
  // Every location, item by item.
  bool ForEachLocation(const std::function<bool(Location &location)> &visitor) const;

  // Number of cells holding locations.
  int ItemCount() const { return _items.Size() - 1; }
  int Depth() const { return _depth; }
  // The raw slots and the item of a leaf slot, for checks of the layout.
  const AutoArray<int32_t> &Slots() const { return _nodes; }
  const LocationsItem *ItemOfSlot(int32_t slot) const { return slot <= -2 ? _items[~slot].GetRef() : nullptr; }

private:
  static constexpr int32_t Empty = -1;
  static constexpr int QuadTreeLine = 415;

  // The start of a node group: the last free one, else four new slots.
  int AllocNode();
  // Whether the cell lies in the square the root covers.
  bool Covers(int x, int z) const { return x >= 0 && z >= 0 && ((x | z) & ~((1 << _depth) - 1)) == 0; }
  // The leaf slot that holds cell (x, z), with the corner and side of its block.
  int LeafSlot(int x, int z, int &ox, int &oz, int &side) const;
  void Insert(int x, int z, LocationsItem *item);
  LocationsItem *FindItem(int x, int z) const;
  // The box test of the circle walk for the square (x0, z0, side).
  static bool CircleAdmits(int x0, int z0, int side, float x, float z, float radius);
  // The walk below a node group whose square is (x0, z0, side): each child
  // is tested here, and only an admitted node group costs a call.
  template <class Visitor>
  bool CircleNode(int32_t node, int x0, int z0, int side, float x, float z, const float &radius,
                  Visitor &visitor) const;
  template <class Visitor>
  bool CircleSlot(int32_t slot, int x0, int z0, int side, float x, float z, const float &radius,
                  Visitor &visitor) const;
  bool WalkSlot(int32_t slot, int x, int z, int size, const BlockFilter &filter, const ItemVisitor &visitor) const;

  RefArray<LocationsItem> _items;
  AutoArray<int32_t> _nodes;
  AutoArray<int32_t> _freeNodes;
  int32_t _depth = 0;
};

template <class Visitor> bool LocationQuadTree::ForCell(int x, int z, Visitor &&visitor) const {
  if (!Covers(x, z)) return false;
  int ox, oz, side;
  const int32_t value = _nodes[LeafSlot(x, z, ox, oz, side)];
  return value < Empty && visitor(*_items[~value]);
}

template <class Visitor> bool LocationQuadTree::ForCircle(float x, float z, float radius, Visitor &&visitor) const {
  return CircleSlot(0, 0, 0, 1 << _depth, x, z, radius, visitor);
}

template <class Visitor>
bool LocationQuadTree::ForNarrowingCircle(float x, float z, const float &radius, Visitor &&visitor) const {
  return CircleSlot(0, 0, 0, 1 << _depth, x, z, radius, visitor);
}

inline bool LocationQuadTree::CircleAdmits(int x0, int z0, int side, float x, float z, float radius) {
  // A loose box around the square: it admits every square that can hold a
  // cell within the circle; the visitors test exact distances.
  const float fx = float(x0), fz = float(z0), fs = float(side);
  return x + radius >= fx - fs - 1 && x - radius <= fx + fs + 1 && z + radius >= fz - fs - 1 &&
         z - radius <= fz + fs + 1;
}

template <class Visitor>
bool LocationQuadTree::CircleNode(int32_t node, int x0, int z0, int side, float x, float z, const float &radius,
                                  Visitor &visitor) const {
  const int half = side >> 1;
  for (int quadrant = 0; quadrant < 4; ++quadrant) {
    const int32_t child = _nodes[node + quadrant];
    if (child == Empty) continue;
    const int cx = x0 + (quadrant & 2 ? half : 0), cz = z0 + (quadrant & 1 ? half : 0);
    if (!CircleAdmits(cx, cz, half, x, z, radius)) continue;
    if (child < Empty ? visitor(*_items[~child]) : CircleNode(child, cx, cz, half, x, z, radius, visitor))
      return true;
  }
  return false;
}

template <class Visitor>
bool LocationQuadTree::CircleSlot(int32_t slot, int x0, int z0, int side, float x, float z, const float &radius,
                                  Visitor &visitor) const {
  if (!CircleAdmits(x0, z0, side, x, z, radius)) return false;
  const int32_t value = _nodes[slot];
  if (value == Empty) return false;
  if (value < Empty) return visitor(*_items[~value]);
  return CircleNode(value, x0, z0, side, x, z, radius, visitor);
}

// ---- searches over the world's and the landscape's locations ----

// The nearest location of the type (any type for null): the world's first,
// then a static one only when strictly nearer; null when there is none.
Location *FindNearestLocation(const Vector3P &position, const LocationType *type);
// The same among locations with spoken words, within the squared limit.
Location *FindNearestLocationWithSpeech(const Vector3P &position, float limit2);
// The locations of the types within the distance of the position, nearest
// first from the sort position.
RefArray<Location> FindLocations(const Vector3P &position, const RefArray<LocationType> &types, float distance,
                                 const Vector3P &sortPosition);
