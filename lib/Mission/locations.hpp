#pragma once
// Named places of the map: location types read from "CfgLocationTypes" and
// shared by name, the locations themselves, and the landscape's tree of its
// static locations keyed by whole-metre map cells.
#include <cstdint>
#include <functional>

#include "El/Math/math3dP.hpp"
#include "Es/Containers/array.hpp"
#include "Es/Containers/refArray.hpp"
#include "Es/Strings/rString.hpp"
#include "Es/Types/lLinks.hpp"
#include "Es/Types/refCount.hpp"

// How locations of a type are drawn on the map.
enum class LocationStyle : int32_t {
  Icon = 0,
  Area = 1,
  Mount = 2,
  Name = 3,
  // A configured name that is none of the above: never drawn.
  Unknown = INT32_MIN,
};

// A kind of location ("CfgLocationTypes" >> name): its draw style and the
// importance its locations start with.
class LocationType : public RemoveLLinks {
public:
  // Loads the class of that name; a missing class or key is reported by the
  // configuration and leaves its error value.
  explicit LocationType(RString name);

  const RString &GetName() const { return _name; }
  LocationStyle GetDrawStyle() const { return _drawStyle; }
  float GetImportance() const { return _importance; }

private:
  RString _name;
  LocationStyle _drawStyle = LocationStyle::Unknown;
  float _importance = 0.0f;
};

// The types in use, one per class name (names compare ignoring ASCII case).
// A type made here lives as long as someone references it; the bank holds
// none of them.
class LocationTypeBank {
public:
  LocationTypeBank() = default;
  LocationTypeBank(const LocationTypeBank &) = delete;
  LocationTypeBank &operator=(const LocationTypeBank &) = delete;

  // The live type of the name, or null.
  LocationType *Find(const char *name) const;
  // The live type of the name, made from the configuration on first use.
  // A caller that keeps it takes a counted reference at once.
  LocationType *New(const char *name);
  void Clear() { _types.Clear(); }

private:
  LLinkArray<LocationType> _types;
};

// The one location-type bank.
LocationTypeBank &GLocationTypes();

// One named place: a point with a type and an oriented area around it.
class Location : public RemoveLLinks {
public:
  // The state every location holds after a mission's objects are reset.
  static constexpr int32_t StateReset = 4;

  Location(LocationType *type, const Vector3P &position, float a, float b, float angle);

  // Whether the point lies in the location's elliptic area (a circle when
  // the half sizes are equal), in the horizontal plane.
  bool IsInside(const Vector3P &point) const;

  Ref<LocationType> _type;
  Vector3P _position;
  float _a = 0, _b = 0;
  float _angle = 0; // radians
  RString _text;
  float _importance = 0;
  // The distance to the nearest location of the same draw style that is
  // more important; filled when the distances are rebuilt.
  float _nearestMoreImportant = 0;
  int32_t _state = 0;
  // The index of the location in its cell's list; -1 when not filed.
  int32_t _id = -1;
};

// The locations whose stored position rounds to one cell, in the order they
// were added.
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

private:
  int32_t _x, _z;
  RefArray<Location> _list;
};

// A region quad tree of cells: every slot is -1 (empty), an index >= 0 of a
// node (four consecutive slots, quadrants (low x, low z), (low x, high z),
// (high x, low z), (high x, high z)), or the complement of an item index.
// Item 0 is a null placeholder, so item slots are -2 and below.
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
  // The cell a location at the position is filed under; false for a
  // position the tree files under no cell.
  static bool CellOf(const Vector3P &position, int &x, int &z);
  // The index of the item of cell (x, z) among the items in the order they
  // were added (1 for the first), 0 when no location is filed there.
  int ItemIndex(int x, int z) const;
  // Walks the blocks the filter accepts, children in quadrant order; answers
  // true when the visitor stopped the walk.
  bool Walk(const BlockFilter &filter, const ItemVisitor &visitor) const;
  // Every location, item by item.
  bool ForEachLocation(const std::function<bool(Location &location)> &visitor) const;

  // Number of cells holding locations.
  int ItemCount() const { return _items.Size() - 1; }
  int Depth() const { return _depth; }

private:
  static constexpr int32_t Empty = -1;
  static constexpr int QuadTreeLine = 415;

  int AllocNode();
  // The leaf slot that holds cell (x, z), with the corner and side of its block.
  int LeafSlot(int x, int z, int &ox, int &oz, int &side) const;
  void Insert(int x, int z, LocationsItem *item);
  LocationsItem *FindItem(int x, int z) const;
  bool WalkSlot(int32_t slot, int x, int z, int size, const BlockFilter &filter, const ItemVisitor &visitor) const;

  RefArray<LocationsItem> _items;
  AutoArray<int32_t> _nodes;
  AutoArray<int32_t> _freeNodes;
  int32_t _depth = 0;
};
