#pragma once
// The index that speeds up name lookups in large classes: a hash map from
// entry names (without ASCII case) to positions in the class's entry array.

#include <cstdint>
#include <vector>

#include "Es/Strings/rString.hpp"

class IParamEntryIndex {
public:
  // The position of the name, or -1.
  virtual int Find(const char *name) const = 0;
  // False when the name was not there.
  virtual bool Remove(const char *name) = 0;
  // A name already present moves to the new position.
  virtual void Add(const RStringB &name, int position) = 0;
  virtual ~IParamEntryIndex() = default;
};

class ParamEntryIndex : public IParamEntryIndex {
public:
  static constexpr int InitialBuckets = 15;

  int Find(const char *name) const override;
  bool Remove(const char *name) override;
  void Add(const RStringB &name, int position) override;

  // Makes room for n items: more buckets when they would hold more than 16
  // on average.
  void Reserve(int n);
  // Lets every bucket's storage shrink to its content.
  void Compact();
  int GetBucketCount() const { return _bucketCount; }
  int GetCount() const { return _count; }

  // h = h * 33 + c over the bytes, 'A'..'Z' folded to lower case.
  static uint32_t Hash(const char *name);

private:
  struct Item {
    RStringB name;
    int32_t position;
  };
  std::vector<Item> &BucketOf(const char *name);
  const std::vector<Item> *BucketOfConst(const char *name) const;
  void Rebuild(int bucketCount);

  std::vector<std::vector<Item>> _buckets; // empty while no item is held
  int _bucketCount = InitialBuckets;
  int _count = 0;
};
