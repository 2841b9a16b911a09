#include "lib/Mission/locations.hpp"

#include <algorithm>
#include <cmath>

#include "El/Math/scalarHelpers.hpp"
#include "El/ParamFile/paramFile.hpp"
#include "Es/Framework/appFrame.hpp"
#include "Es/Strings/crt.hpp"
#include "lib/Engine/paramFileExt.hpp"

namespace {

struct LocationStyleName {
  const char *name;
  LocationStyle style;
};
constexpr LocationStyleName LocationStyleNames[] = {
    {"Icon", LocationStyle::Icon},
    {"Area", LocationStyle::Area},
    {"Mount", LocationStyle::Mount},
    {"Name", LocationStyle::Name},
};

LocationStyle LocationStyleOfName(const char *name) {
  for (const LocationStyleName &entry : LocationStyleNames)
    if (stricmp(entry.name, name) == 0) return entry.style;
  return LocationStyle::Unknown;
}

// Cells are kept below this bound, so that the tree's depth stays within
// 31 bits and positions round exactly.
constexpr int LocationCellLimit = 1 << 22;

// The source position of the tree's check.
constexpr const char *LocationTreeSourceFile = "Es/Containers/quadtreeCont";

} // namespace

// ---- types ----

LocationType::LocationType(RString name) : _name(std::move(name)) {
  ParamEntryPtr cls = Pars() >> "CfgLocationTypes" >> _name.Data();
  _drawStyle = LocationStyleOfName((cls >> "drawStyle")->GetValue().Data());
  ParamEntryPtr importance = cls->FindEntry("importance");
  _importance = importance ? importance->GetFloat() : 0.0f;
}

LocationType *LocationTypeBank::Find(const char *name) const {
  for (int i = 0; i < _types.Size(); ++i) {
    LocationType *type = _types[i].GetLink();
    if (type && stricmp(type->GetName().Data(), name) == 0) return type;
  }
  return nullptr;
}

LocationType *LocationTypeBank::New(const char *name) {
  if (LocationType *found = Find(name)) return found;
  auto *type = new LocationType(RString(name));
  for (int i = 0; i < _types.Size(); ++i)
    if (_types[i].IsNull()) {
      _types[i] = type;
      return type;
    }
  _types.Add(LLink<LocationType>(type));
  return type;
}

LocationTypeBank &GLocationTypes() {
  static LocationTypeBank bank;
  return bank;
}

// ---- locations ----

Location::Location(LocationType *type, const Vector3P &position, float a, float b, float angle)
    : _type(type), _position(position), _a(a), _b(b), _angle(angle), _importance(type ? type->GetImportance() : 0.0f) {}

bool Location::IsInside(const Vector3P &point) const {
  // The major half axis M lies along (cos t, -sin t) in (x, z); the foci
  // sit on it at sqrt(M^2 - m^2) from the centre.
  const float major = std::max(_a, _b), minor = std::min(_a, _b);
  float angle = _angle;
  if (_a < _b) angle += 1.5707963705062866f;
  const float c = std::cos(angle), s = std::sin(angle);
  const float focus = std::sqrt(std::max(0.0f, major * major - minor * minor));
  auto distanceTo = [&](float fx, float fz) {
    const float dx = point.X() - fx, dz = point.Z() - fz;
    const float square = dx * dx + dz * dz;
    return square <= 1.1754944e-38f ? 0.0f : std::sqrt(square);
  };
  const float d1 = distanceTo(_position.X() + c * focus, _position.Z() - s * focus);
  const float d2 = distanceTo(_position.X() - c * focus, _position.Z() + s * focus);
  return d1 + d2 <= 2.0f * major;
}

int LocationsItem::Add(Location *location) {
  for (int i = 0; i < _list.Size(); ++i)
    if (_list[i] == location) return -1;
  int index = _list.Add(Ref<Location>(location));
  _list.Realloc(_list.Size());
  return index;
}

// ---- the tree ----

void LocationQuadTree::Clear() {
  _items.Clear();
  _items.Add(Ref<LocationsItem>());
  _nodes.Clear();
  _nodes.Add(Empty);
  _freeNodes.Clear();
  _depth = 0;
}

int LocationQuadTree::AllocNode() {
  if (_freeNodes.Size() > 0) {
    int node = _freeNodes[_freeNodes.Size() - 1];
    _freeNodes.Resize(_freeNodes.Size() - 1);
    return node;
  }
  int node = _nodes.Size();
  _nodes.Resize(node + 4);
  return node;
}

int LocationQuadTree::LeafSlot(int x, int z, int &ox, int &oz, int &side) const {
  int slot = 0;
  ox = oz = 0;
  side = 1 << _depth;
  while (_nodes[slot] >= 0) {
    int half = side >> 1;
    int quadrant = 0;
    if (x >= ox + half) {
      quadrant += 2;
      ox += half;
    }
    if (z >= oz + half) {
      quadrant += 1;
      oz += half;
    }
    slot = _nodes[slot] + quadrant;
    side = half;
  }
  return slot;
}

LocationsItem *LocationQuadTree::FindItem(int x, int z) const {
  int ox, oz, side;
  const int slot = LeafSlot(x, z, ox, oz, side);
  if (_nodes[slot] == Empty) return nullptr;
  LocationsItem *item = _items[~_nodes[slot]];
  return item->X() == x && item->Z() == z ? item : nullptr;
}

void LocationQuadTree::Insert(int x, int z, LocationsItem *item) {
  while ((x | z) & ~((1 << _depth) - 1)) {
    int node = AllocNode();
    _nodes[node] = _nodes[0];
    _nodes[node + 1] = _nodes[node + 2] = _nodes[node + 3] = Empty;
    _nodes[0] = node;
    ++_depth;
  }
  int ox, oz, side;
  int slot = LeafSlot(x, z, ox, oz, side);
  const int32_t added = ~_items.Add(Ref<LocationsItem>(item));
  const int32_t old = _nodes[slot];
  if (old == Empty || (_items[~old]->X() == x && _items[~old]->Z() == z)) {
    _nodes[slot] = added;
    return;
  }
  const LocationsItem *oldItem = _items[~old];
  while (side > 1) {
    int node = AllocNode();
    _nodes[node] = _nodes[node + 1] = _nodes[node + 2] = _nodes[node + 3] = Empty;
    _nodes[slot] = node;
    int half = side >> 1;
    int quadrantOld = (oldItem->X() >= ox + half ? 2 : 0) + (oldItem->Z() >= oz + half ? 1 : 0);
    int quadrantNew = (x >= ox + half ? 2 : 0) + (z >= oz + half ? 1 : 0);
    if (quadrantOld != quadrantNew) {
      _nodes[node + quadrantOld] = old;
      _nodes[node + quadrantNew] = added;
      return;
    }
    if (quadrantNew & 2) ox += half;
    if (quadrantNew & 1) oz += half;
    slot = node + quadrantNew;
    side = half;
  }
  FailedCheck(LocationTreeSourceFile, QuadTreeLine, "Not reached");
  _nodes[slot] = Empty;
}

bool LocationQuadTree::CellOf(const Vector3P &position, int &x, int &z) {
  x = RoundToInt(position.X());
  z = RoundToInt(position.Z());
  // Cells are non-negative and bounded; a place outside is not filed.
  return position.X() > -0.5f && position.Z() > -0.5f && x >= 0 && z >= 0 && position.X() < LocationCellLimit &&
         position.Z() < LocationCellLimit;
}

int LocationQuadTree::ItemIndex(int x, int z) const {
  if (ItemCount() == 0 || (x | z) & ~((1 << _depth) - 1)) return 0;
  int ox, oz, side;
  const int slot = LeafSlot(x, z, ox, oz, side);
  if (_nodes[slot] == Empty) return 0;
  const LocationsItem *item = _items[~_nodes[slot]];
  return item->X() == x && item->Z() == z ? ~_nodes[slot] : 0;
}

void LocationQuadTree::AddLocation(Location *location) {
  int x, z;
  if (!CellOf(location->_position, x, z)) {
    location->_id = -1;
    return;
  }
  if (ItemCount() > 0)
    if (LocationsItem *item = FindItem(x, z)) {
      location->_id = item->Add(location);
      return;
    }
  Ref<LocationsItem> item = new LocationsItem(x, z);
  location->_id = item->Add(location);
  Insert(x, z, item);
}

bool LocationQuadTree::WalkSlot(int32_t slot, int x, int z, int size, const BlockFilter &filter,
                                const ItemVisitor &visitor) const {
  if (slot == Empty) return false;
  if (slot < 0) return visitor(*_items[~slot]);
  const int half = size >> 1;
  const int xs[4] = {x, x, x + half, x + half};
  const int zs[4] = {z, z + half, z, z + half};
  for (int quadrant = 0; quadrant < 4; ++quadrant) {
    if (!filter(xs[quadrant], zs[quadrant], half)) continue;
    if (WalkSlot(_nodes[slot + quadrant], xs[quadrant], zs[quadrant], half, filter, visitor)) return true;
  }
  return false;
}

bool LocationQuadTree::Walk(const BlockFilter &filter, const ItemVisitor &visitor) const {
  return WalkSlot(_nodes[0], 0, 0, 1 << _depth, filter, visitor);
}

bool LocationQuadTree::ForEachLocation(const std::function<bool(Location &location)> &visitor) const {
  for (int i = 1; i < _items.Size(); ++i) {
    const LocationsItem &item = *_items[i];
    for (int j = 0; j < item.Size(); ++j)
      if (visitor(*item[j])) return true;
  }
  return false;
}
