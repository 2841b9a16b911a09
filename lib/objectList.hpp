#pragma once
// The object lists of land squares: the static objects of one square, and
// its map objects. The landscape's object grids own them; a square without
// objects has no list.
#include <memory>
#include <vector>

#include "Es/Containers/refArray.hpp"
#include "lib/mapObject.hpp"
#include "lib/object.hpp"

class ObjectListFull {
public:
  ObjectListFull(int x, int z) : _x(x), _z(z) {}
  ObjectListFull(const ObjectListFull &) = delete;
  ObjectListFull &operator=(const ObjectListFull &) = delete;

  int X() const { return _x; }
  int Z() const { return _z; }
  int Size() const { return _objects.Size(); }
  Object *operator[](int i) const { return _objects[i]; }
  // Appends a counted reference; answers its index.
  int Add(Object *object) { return _objects.Add(Ref<Object>(object)); }
  // Releases every object.
  void Clear() { _objects.Clear(); }

private:
  int _x, _z;
  RefArray<Object> _objects;
};

class MapObjectListFull {
public:
  MapObjectListFull() = default;
  MapObjectListFull(const MapObjectListFull &) = delete;
  MapObjectListFull &operator=(const MapObjectListFull &) = delete;

  int Size() const { return int(_objects.size()); }
  MapObject *operator[](int i) const { return _objects[i].get(); }
  void Add(std::unique_ptr<MapObject> object) { _objects.push_back(std::move(object)); }
  void Clear() { _objects.clear(); }

private:
  std::vector<std::unique_ptr<MapObject>> _objects;
};
