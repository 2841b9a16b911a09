#pragma once
// Walks over the turret types of a vehicle type: the path that names one
// turret type through the nested lists, the one-operation functor the walk
// calls, and the functors the vehicle type runs when it loads.
#include <cstring>
#include <memory>

class EntityAIType;
class TurretType;

// Indices from the top-level turret types down: [i] names top-level turret
// type i, [i, j] its nested type j, and so on. Up to InlineSize indices
// live in the path itself; a deeper path moves to the heap, growing by half
// its capacity.
class TurretPath {
public:
  static constexpr int InlineSize = 8;

  TurretPath() = default;
  TurretPath(const int *indices, int count) {
    for (int i = 0; i < count; ++i) Add(indices[i]);
  }
  TurretPath(const TurretPath &other) : TurretPath(other.Data(), other.Size()) {}
  TurretPath &operator=(const TurretPath &other) {
    if (this != &other) {
      _size = 0;
      for (int i = 0; i < other.Size(); ++i) Add(other[i]);
    }
    return *this;
  }

  int Size() const { return _size; }
  const int *Data() const { return _heap ? _heap.get() : _local; }
  int operator[](int i) const { return Data()[i]; }
  void Add(int index) {
    if (_size == _capacity) Grow();
    (_heap ? _heap.get() : _local)[_size++] = index;
  }
  void RemoveLast() {
    if (_size > 0) --_size;
  }

private:
  void Grow() {
    const int grown = _capacity + (_capacity / 2 > 1 ? _capacity / 2 : 1);
    std::unique_ptr<int[]> items(new int[size_t(grown)]);
    std::memcpy(items.get(), Data(), size_t(_size) * sizeof(int));
    _heap = std::move(items);
    _capacity = grown;
  }

  int _local[InlineSize] = {};
  std::unique_ptr<int[]> _heap;
  int _size = 0;
  int _capacity = InlineSize;
};

// One step of a walk over turret types; true stops the walk. Functors live
// on the caller's stack for one walk.
class ITurretTypeFunc {
public:
  virtual bool operator()(const EntityAIType &vehicleType, const TurretType &turretType, const TurretPath &path) = 0;

protected:
  ~ITurretTypeFunc() = default;
};

// Stops at the first turret type of the primary gunner.
class HasPrimaryGunner : public ITurretTypeFunc {
public:
  bool operator()(const EntityAIType &vehicleType, const TurretType &turretType, const TurretPath &path) override;
};

// Stops at the first turret type of the primary observer.
class HasPrimaryObserver : public ITurretTypeFunc {
public:
  bool operator()(const EntityAIType &vehicleType, const TurretType &turretType, const TurretPath &path) override;
};

// Stops at the first turret type whose position commands (a commanding
// rank above 0).
class GunnerIsCommander : public ITurretTypeFunc {
public:
  bool operator()(const EntityAIType &vehicleType, const TurretType &turretType, const TurretPath &path) override;
};

// Raises the result to the largest range any weapon of a turret type
// reaches; never stops.
class ScanWeaponRange : public ITurretTypeFunc {
public:
  explicit ScanWeaponRange(float *result) : _result(result) {}
  bool operator()(const EntityAIType &vehicleType, const TurretType &turretType, const TurretPath &path) override;

private:
  float *_result;
};

// Adds the damage rate of a turret type's weapons over the distance band
// with the weight (WeaponsThreat); never stops.
class SumEntityTypeThreat : public ITurretTypeFunc {
public:
  SumEntityTypeThreat(float near, float far, float weight, float *sum)
      : _near(near), _far(far), _weight(weight), _sum(sum) {}
  bool operator()(const EntityAIType &vehicleType, const TurretType &turretType, const TurretPath &path) override;

private:
  float _near, _far, _weight;
  float *_sum;
};

// Adds the strategic damage rate of a turret type's weapons, with the
// sensitivities of the vehicle type that owns it; never stops.
class SumEntityTypeStrategicThreat : public ITurretTypeFunc {
public:
  SumEntityTypeStrategicThreat(float distance2, float weight, int selector, float *sum)
      : _distance2(distance2), _weight(weight), _selector(selector), _sum(sum) {}
  bool operator()(const EntityAIType &vehicleType, const TurretType &turretType, const TurretPath &path) override;

private:
  float _distance2, _weight;
  int _selector;
  float *_sum;
};
