#include "lib/Mission/locations.hpp"

#include <algorithm>
#include <cmath>
#include <utility>

#include "El/Math/fastScalar.hpp"
#include "El/Math/scalarHelpers.hpp"
#include "El/ParamArchive/paramArchiveMath.hpp"
#include "El/ParamFile/paramFile.hpp"
#include "El/QStream/dataFileNames.hpp"
#include "El/Stringtable/stringtable.hpp"
#include "Es/Framework/appFrame.hpp"
#include "Es/Strings/crt.hpp"
#include "lib/Engine/engine.hpp"
#include "lib/Engine/font.hpp"
#include "lib/Engine/paramFileExt.hpp"
#include "lib/Engine/txtBank.hpp"
#include "lib/Landscape/landscape.hpp"
#include "lib/Ui/uiDisplays.hpp"
#include "lib/World/world.hpp"

namespace {

// Cells are kept below this bound, so that the tree's depth stays within
// 31 bits and positions round exactly.
constexpr int LocationCellLimit = 1 << 22;

// The source positions of the tree's check and of the variables' assertion.
constexpr const char *LocationTreeSourceFile = "Es/Containers/quadtreeCont";
constexpr const char *LocationSourceFile = "lib/location";
constexpr int LocationVarsAssertLine = 298;

// Squares at or below this are taken as zero before a square root.
constexpr float LocationTinySquare = 1.1754944e-38f;

// The distance whose square is given: 0 for a tiny square.
float LocationDistanceOfSquare(float square) { return square <= LocationTinySquare ? 0.0f : square * InvSqrt(square); }

float LocationDistanceXZ2(const Vector3P &a, const Vector3P &b) {
  const float dx = a.X() - b.X(), dz = a.Z() - b.Z();
  return dz * dz + dx * dx;
}

// Whether the type is one of the non-null entries of the list.
bool LocationTypeListed(const RefArray<LocationType> &types, const LocationType *type) {
  for (int i = 0; i < types.Size(); ++i)
    if (types[i] && types[i].GetRef() == type) return true;
  return false;
}

// The sort of the nearest-locations search: a non-recursive quicksort that
// finishes short ranges by selection. Equal keys end up where this order of
// swaps leaves them. The cursors never leave the range they scan, so keys
// that compare equal to everything (not a number) cannot run them off it.
template <class T, class Compare> void LocationQuickSort(T *data, int count, Compare compare) {
  constexpr int ShortRange = 8;
  struct Range {
    int first, count;
  };
  AutoArray<Range> pending;
  int first = 0;
  while (true) {
    if (count <= ShortRange) {
      for (; count > 1; --count) {
        int greatest = first;
        for (int i = first + 1; i < first + count; ++i)
          if (compare(data[i], data[greatest]) > 0) greatest = i;
        std::swap(data[greatest], data[first + count - 1]);
      }
    } else {
      const int last = first + count - 1;
      std::swap(data[first + count / 2], data[first]);
      int lower = first, upper = last + 1;
      while (true) {
        do ++lower;
        while (lower <= last && compare(data[lower], data[first]) <= 0);
        do --upper;
        while (upper > first && compare(data[upper], data[first]) >= 0);
        if (upper < lower) break;
        std::swap(data[lower], data[upper]);
      }
      std::swap(data[first], data[upper]);
      const Range left{first, upper - first}, right{upper + 1, last - upper};
      const bool leftLonger = left.count >= right.count;
      const Range &longer = leftLonger ? left : right, &shorter = leftLonger ? right : left;
      if (longer.count >= 2) pending.Add(longer);
      if (shorter.count >= 2) {
        first = shorter.first;
        count = shorter.count;
        continue;
      }
    }
    if (pending.Size() == 0) return;
    first = pending[pending.Size() - 1].first;
    count = pending[pending.Size() - 1].count;
    pending.Resize(pending.Size() - 1);
  }
}

} // namespace

// ---- types ----

const EnumNameEntry *LocationStyleNames() {
  static const EnumNameEntry names[] = {{int32_t(LocationStyle::Icon), "Icon"},
                                        {int32_t(LocationStyle::Area), "Area"},
                                        {int32_t(LocationStyle::Mount), "Mount"},
                                        {int32_t(LocationStyle::Name), "Name"},
                                        {-1, ""}};
  return names;
}

LocationType::LocationType(RString name) : _name(std::move(name)) {
  ParamEntryPtr cls = Pars() >> "CfgLocationTypes" >> _name.Data();
  const int32_t style = GetEnumValue(LocationStyleNames(), (cls >> "drawStyle")->GetValue().Data());
  _drawStyle = style == EnumValueNotFound ? LocationStyle::Unknown : LocationStyle(style);
  _texture = GlobLoadTexture(NormalizeTextureName((cls >> "texture")->GetValue()).Data());
  _color = GetPackedColor(*(cls >> "color"));
  _size = _drawStyle == LocationStyle::Area ? 1.0f : (cls >> "size")->GetFloat();
  _shadow = RoundToInt((cls >> "shadow")->GetFloat()) != 0;
  const FontID font = GetFontID((cls >> "font")->GetValue().Data());
  if (GEngine) _font = GEngine->LoadFont(font.name, font.languageId);
  _textSize = (cls >> "textSize")->GetFloat();
  ParamEntryPtr importance = cls->FindEntry("importance");
  _importance = importance ? importance->GetFloat() : 0.0f;
}

LocationType::~LocationType() = default;

LocationType *LocationTypeBank::Find(const char *name) const {
  for (int i = 0; i < _types.Size(); ++i) {
    LocationType *type = _types[i].GetLink();
    if (type && stricmp(type->GetName().Data(), name) == 0) return type;
  }
  return nullptr;
}

int LocationTypeBank::Add(LocationType *type) {
  for (int i = 0; i < _types.Size(); ++i)
    if (_types[i].IsNull()) {
      _types[i] = type;
      return i;
    }
  return _types.Add(LLink<LocationType>(type));
}

LocationType *LocationTypeBank::New(const char *name) {
  if (LocationType *found = Find(name)) return found;
  auto *type = new LocationType(RString(name));
  Add(type);
  return type;
}

LocationTypeBank &GLocationTypes() {
  static LocationTypeBank bank;
  return bank;
}

// ---- locations ----

Location::Location() : _position(0, 0, 0) {}

Location::Location(LocationType *type, const Vector3P &position, float a, float b)
    : Location(type, position, a, b, 0.0f) {}

Location::Location(LocationType *type, const Vector3P &position, float a, float b, float angle)
    : _type(type), _position(position), _a(a), _b(b), _angle(angle), _importance(type ? type->GetImportance() : 0.0f) {}

Location::~Location() = default;

Vector3P Location::GetPosition() const {
  if (const Object *object = _attached.GetLockedLink()) return object->GetPosition();
  return _position;
}

bool Location::IsInside(const Vector3P &point) const {
  const Vector3P centre = GetPosition();
  const float major = std::max(_a, _b), minor = std::min(_a, _b);
  float angle = _angle;
  if (_a < _b) angle += 1.5707963705062866f;
  const float c = std::cos(angle), s = std::sin(angle);
  if (_rectangular) {
    // Half axes U (the major one) and V; inside when the point's
    // coordinates along both lie within -1..1 of them.
    const Vector3P u(c * major, 0, -s * major), v(s * minor, 0, c * minor);
    const float u2 = u.SquareSize(), v2 = v.SquareSize();
    if (u2 == 0 || v2 == 0) return false;
    const Vector3P q(point.X() - centre.X(), point.Y() - centre.Y(), point.Z() - centre.Z());
    const float t1 = q.DotProduct(u) / u2, t2 = q.DotProduct(v) / v2;
    return t1 >= -1 && t1 <= 1 && t2 >= -1 && t2 <= 1;
  }
  // The foci lie on the major axis at sqrt(M^2 - m^2) from the centre.
  const float focus = std::sqrt(major * major - minor * minor);
  auto distanceTo = [&](float fx, float fz) {
    const float dx = point.X() - fx, dz = point.Z() - fz;
    return LocationDistanceOfSquare(dx * dx + dz * dz);
  };
  const float d1 = distanceTo(centre.X() + c * focus, centre.Z() - s * focus);
  const float d2 = distanceTo(centre.X() - c * focus, centre.Z() + s * focus);
  return d1 + d2 <= 2.0f * major;
}

void Location::Draw(CStaticMap &map, bool storedPosition) const {
  if (!_type) return;
  const LocationType &type = *_type;
  const Vector3P position = storedPosition ? _position : GetPosition();
  switch (type.GetDrawStyle()) {
  case LocationStyle::Icon:
    map.DrawIconAt(type.GetTexture(), type.GetColor(), position, type.GetSize(), type.GetSize(), _angle,
                 LocalizeReference(_text.Data() ? _text.Data() : ""), type.HasShadow(), type.GetFont(),
                 type.GetTextSize());
    break;
  case LocationStyle::Area: {
    if (_rectangular)
      map.FillRectangle(position, _a, _b, _angle, type.GetColor(), type.GetTexture());
    else
      map.FillEllipse(position, _a, _b, _angle, type.GetColor(), type.GetTexture());
    if (_text.IsEmpty()) break;
    const float offset = std::fabs(std::cos(_angle) * _a) + std::fabs(std::sin(_angle) * _b);
    const Vector3P beside(position.X() + offset, position.Y(), position.Z());
    map.DrawIconAt(nullptr, type.GetColor(), beside, 0, 0, 0, LocalizeReference(_text.Data()), type.HasShadow(),
                 type.GetFont(), type.GetTextSize());
    break;
  }
  case LocationStyle::Mount:
    // A hill top shows its spot height: the surface there.
    map.DrawHeightMark(position, GLandscape ? GLandscape->SurfaceYAboveWaterExt(position.X(), position.Z())
                                            : position.Y());
    break;
  case LocationStyle::Name:
    map.DrawName(position, _text, type.GetFont(), type.GetTextSize(), type.GetColor());
    break;
  default:
    break;
  }
}

LSError Location::Serialize(ParamArchive &ar) {
  RString name = _type ? _type->GetName() : RString();
  PAR_CHECK(ar.Serialize("type", name, 1));
  if (ar.IsLoading() && ar.GetPass() == 1 && !name.IsEmpty()) _type = GLocationTypes().New(name.Data());
  PAR_CHECK(::Serialize(ar, "position", _position, 1));
  PAR_CHECK(ar.SerializeRef("attached", _attached, 1));
  PAR_CHECK(ar.Serialize("a", _a, 1));
  PAR_CHECK(ar.Serialize("b", _b, 1));
  PAR_CHECK(ar.Serialize("angle", _angle, 1));
  PAR_CHECK(ar.Serialize("rectangular", _rectangular, 1));
  PAR_CHECK(ar.Serialize("importance", _importance, 1));
  PAR_CHECK(ar.Serialize("text", _text, 1));
  PAR_CHECK(ar.SerializeEnum("side", _side, 1, SideNames, SideUnknown));
  PAR_CHECK(ar.Serialize("varName", _varName, 1));
  PAR_CHECK(ar.Serialize("id", _id, 1));
  return LSOK;
}

LSError Location::SaveRef(ParamArchive &ar) {
  if (_id >= 0) {
    float x = _position.X(), y = _position.Z();
    PAR_CHECK_AS(ar.Serialize("x", x, 1), "ar.Serialize(\"x\", _position[0], 1)");
    PAR_CHECK_AS(ar.Serialize("y", y, 1), "ar.Serialize(\"y\", _position[2], 1)");
  }
  PAR_CHECK(ar.Serialize("id", _id, 1));
  return LSOK;
}

Location *Location::LoadRef(ParamArchive &ar) {
  // The members are plain values, which the archive reads in pass 1 only;
  // references are resolved in later passes, so they are read as there.
  const int32_t pass = ar.GetPass();
  ar.SetPass(1);
  int32_t id = 0;
  float x = 0, y = 0;
  const bool readId = ar.Serialize("id", id, 1) == LSOK;
  const bool readCell = readId && id >= 0 && ar.Serialize("x", x, 1) == LSOK && ar.Serialize("y", y, 1) == LSOK;
  ar.SetPass(pass);
  if (!readId) return nullptr;
  if (id < 0) {
    // The index comes from a save: formed in 64 bits, so the lowest id
    // cannot overflow, and checked against the list.
    const int64_t index = -int64_t(id) - 1;
    if (!GWorld || index >= GWorld->Locations().Size()) return nullptr;
    return GWorld->Locations()[int(index)];
  }
  if (!readCell || !GLandscape) return nullptr;
  return GLandscape->GetLocations().FindLocation(x, y, id);
}

DynamicLocation::DynamicLocation() = default;

DynamicLocation::DynamicLocation(const char *typeName, const Vector3P &position, float a, float b)
    : Location(GLocationTypes().New(typeName), position, a, b) {}

DynamicLocation::~DynamicLocation() { _vars.Clear(); }

LSError DynamicLocation::Serialize(ParamArchive &ar) {
  PAR_CHECK_AS(Location::Serialize(ar), "Location::Serialize(ar)");
  // The variables' values are read by the global evaluator; the archive's
  // own parameters come back on every path.
  void *params = ar.GetParams();
  ar.SetParams(&GlobalGameState());
  if (!_vars._enabledSerialization)
    FailedAssertion(LocationSourceFile, LocationVarsAssertLine, "_vars.IsSerializationEnabled()");
  const LSError result = ar.SerializeVariables("Variables", _vars._vars, 1);
  ar.SetParams(params);
  return result;
}

int LocationsItem::Add(Location *location) {
  for (int i = 0; i < _list.Size(); ++i)
    if (_list[i] == location) return -1;
  int index = _list.Add(Ref<Location>(location));
  _list.Realloc(_list.Size());
  return index;
}

void LocationsItem::Remove(Location *location) {
  for (int i = 0; i < _list.Size(); ++i)
    if (_list[i] == location) {
      _list.Delete(i);
      break;
    }
  for (int i = 0; i < _list.Size(); ++i) _list[i]->_id = i;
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
  LocationsItem *found = nullptr;
  ForCell(x, z, [&](LocationsItem &item) {
    if (item.X() != x || item.Z() != z) return false;
    found = &item;
    return true;
  });
  return found;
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
  // Cells are non-negative and bounded; a place outside (or a coordinate
  // that is not a number) is not filed, and nothing is rounded then.
  x = z = 0;
  if (!(position.X() > -0.5f && position.Z() > -0.5f && position.X() < LocationCellLimit &&
        position.Z() < LocationCellLimit))
    return false;
  x = RoundToInt(position.X());
  z = RoundToInt(position.Z());
  return x >= 0 && z >= 0;
}

int LocationQuadTree::ItemIndex(int x, int z) const {
  if (ItemCount() == 0 || !Covers(x, z)) return 0;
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

void LocationQuadTree::RemoveLocation(Location *location) {
  int x, z;
  if (!CellOf(location->_position, x, z)) return;
  if (LocationsItem *item = FindItem(x, z)) item->Remove(location);
}

Location *LocationQuadTree::FindLocation(float x, float z, int id) const {
  int cx, cz;
  if (!CellOf(Vector3P(x, 0, z), cx, cz) || !Covers(cx, cz)) return nullptr;
  const LocationsItem *item = FindItem(cx, cz);
  if (!item || id < 0 || id >= item->Size()) return nullptr;
  return (*item)[id];
}

namespace {
// The nearest location the filter accepts among those the tree offers
// around the position, strictly within the squared limit, the first met in
// walk order among equally near ones. The circle narrows to every better
// candidate, and before the walk a few small circles look for a first one
// to narrow it to: the squares left out can hold only farther locations
// (the box test admits every square holding a location within or on the
// circle), so the answer is the one the whole circle gives.
template <class Filter>
Location *LocationTreeNearest(const LocationQuadTree &tree, const Vector3P &position, float limit2, Filter filter) {
  float best = limit2;
  float radius = std::sqrt(limit2);
  Location *result = nullptr;
  auto nearest = [&](LocationsItem &item) {
    for (int i = 0; i < item.Size(); ++i) {
      Location *location = item[i];
      if (!filter(*location)) continue;
      const float d = LocationDistanceXZ2(location->_position, position);
      if (d < best) {
        best = d;
        radius = std::min(radius, std::sqrt(d));
        result = location;
      }
    }
    return false;
  };
  constexpr float FirstProbe = 64.0f, ProbeGrowth = 4.0f;
  for (float probe = FirstProbe; probe < radius && !result; probe *= ProbeGrowth) {
    const float limit = radius;
    radius = probe;
    best = probe * probe;
    tree.ForNarrowingCircle(position.X(), position.Z(), radius, nearest);
    if (!result) radius = limit;
  }
  // The walk itself, over the circle found; equally near ones met earlier
  // than the probe's candidate win again.
  best = limit2;
  result = nullptr;
  tree.ForNarrowingCircle(position.X(), position.Z(), radius, nearest);
  return result;
}

bool LocationHasSpeech(const Location &location) { return location._speech.Size() > 0; }
} // namespace

Location *LocationQuadTree::NearestLocation(const Vector3P &position, const LocationType *type, float limit2) const {
  return LocationTreeNearest(*this, position, limit2,
                             [type](const Location &location) { return !type || location._type.GetRef() == type; });
}

Location *LocationQuadTree::NearestLocationWithSpeech(const Vector3P &position, float limit2) const {
  return LocationTreeNearest(*this, position, limit2, LocationHasSpeech);
}

RefArray<Location> LocationQuadTree::CollectLocations(const Vector3P &position, const RefArray<LocationType> &types,
                                                      float limit2) const {
  RefArray<Location> result;
  // The offered items are looked at in blocks, still in the order offered.
  // An item, its list and its first location lie apart in memory, one
  // dependent load after the other; looked at one by one between the steps
  // of the walk, the search spent most of its time waiting for them. A block
  // asks for the items first, then for their first locations, then tests
  // them, so that the loads of one stage overlap.
  constexpr int BlockSize = 32;
  LocationsItem *block[BlockSize];
  Location *first[BlockSize];
  int count = 0;
  const auto lookAtBlock = [&] {
    for (int i = 0; i < count; ++i) {
      const char *item = reinterpret_cast<const char *>(block[i]);
      __builtin_prefetch(item);
      __builtin_prefetch(item + sizeof(LocationsItem) - 1);
    }
    for (int i = 0; i < count; ++i) {
      first[i] = block[i]->Size() > 0 ? (*block[i])[0] : nullptr;
      if (first[i]) {
        __builtin_prefetch(&first[i]->_type);
        __builtin_prefetch(&first[i]->_position);
      }
    }
    for (int i = 0; i < count; ++i) {
      Location *location = first[i];
      if (location && LocationTypeListed(types, location->_type) &&
          LocationDistanceXZ2(location->_position, position) < limit2)
        result.Add(Ref<Location>(location));
    }
    count = 0;
  };
  ForCircle(position.X(), position.Z(), std::sqrt(limit2), [&](LocationsItem &item) {
    block[count++] = &item;
    if (count == BlockSize) lookAtBlock();
    return false;
  });
  lookAtBlock();
  return result;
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

// ---- searches ----

namespace {
// The nearest of the world's locations the filter accepts, strictly within
// best (updated); ties go to the earlier entry.
template <class Filter> Location *LocationWorldNearest(const Vector3P &position, float &best, Filter filter) {
  Location *result = nullptr;
  if (!GWorld) return result;
  const auto &list = GWorld->Locations();
  for (int i = 0; i < list.Size(); ++i) {
    Location *location = list[i];
    if (!location || !filter(*location)) continue;
    const float d = LocationDistanceXZ2(location->GetPosition(), position);
    if (d < best) {
      best = d;
      result = location;
    }
  }
  return result;
}
} // namespace

Location *FindNearestLocation(const Vector3P &position, const LocationType *type) {
  float best = 1e30f;
  Location *result = LocationWorldNearest(
      position, best, [type](const Location &location) { return !type || location._type.GetRef() == type; });
  if (GLandscape)
    if (Location *found = GLandscape->GetLocations().NearestLocation(position, type, best)) result = found;
  return result;
}

Location *FindNearestLocationWithSpeech(const Vector3P &position, float limit2) {
  float best = limit2;
  Location *result = LocationWorldNearest(position, best, LocationHasSpeech);
  if (GLandscape)
    if (Location *found = GLandscape->GetLocations().NearestLocationWithSpeech(position, best)) result = found;
  return result;
}

RefArray<Location> FindLocations(const Vector3P &position, const RefArray<LocationType> &types, float distance,
                                 const Vector3P &sortPosition) {
  const float limit2 = distance * distance;
  RefArray<Location> result;
  if (GWorld) {
    const auto &list = GWorld->Locations();
    for (int i = 0; i < list.Size(); ++i) {
      Location *location = list[i];
      if (location && LocationTypeListed(types, location->_type) &&
          LocationDistanceXZ2(location->GetPosition(), position) < limit2)
        result.Add(Ref<Location>(location));
    }
  }
  if (GLandscape) {
    RefArray<Location> found = GLandscape->GetLocations().CollectLocations(position, types, limit2);
    for (int i = 0; i < found.Size(); ++i) result.Add(found[i]);
  }
  // Each location's key once, then the locations sorted by it.
  struct Keyed {
    float distance2;
    Location *location;
  };
  AutoArray<Keyed> keyed;
  keyed.Realloc(result.Size());
  for (int i = 0; i < result.Size(); ++i)
    keyed.Add({LocationDistanceXZ2(result[i]->GetPosition(), sortPosition), result[i].GetRef()});
  LocationQuickSort(keyed.Data(), keyed.Size(), [](const Keyed &a, const Keyed &b) {
    const float difference = a.distance2 - b.distance2;
    return difference > 0 ? 1 : difference < 0 ? -1 : 0;
  });
  RefArray<Location> sorted;
  sorted.Realloc(keyed.Size());
  for (int i = 0; i < keyed.Size(); ++i) sorted.Add(Ref<Location>(keyed[i].location));
  return sorted;
}
