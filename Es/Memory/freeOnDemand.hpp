#pragma once
// Caches of reloadable data give memory back through this interface when
// their owner asks: release a number of bytes, release everything, and
// report their size, a weight and a name. Registering a cache keeps no
// record; nothing asks the caches on its own.
#include <cstdint>

#include "Es/Containers/listBidir.hpp"
#include "Es/Strings/rString.hpp"

class IMemoryFreeOnDemand : public TLinkBidir<> {
public:
  IMemoryFreeOnDemand() = default;
  IMemoryFreeOnDemand(const IMemoryFreeOnDemand &) = delete;
  IMemoryFreeOnDemand &operator=(const IMemoryFreeOnDemand &) = delete;

  // Releases at least the given number of bytes when it can; returns the
  // bytes released.
  virtual uint32_t Free(uint32_t amount) = 0;
  // Releases everything; returns the bytes released.
  virtual uint32_t FreeAll() = 0;
  // A weight of the cache.
  virtual float Priority() const = 0;
  // A short name of the cache ("File cache", "Materials", ...).
  virtual RString GetDebugName() const = 0;
  // Bytes the cache holds now.
  virtual uint32_t MemoryControlled() const = 0;
  // A second byte count a cache may keep beside its total; 0 here.
  virtual uint32_t MemoryControlledRecent() const { return 0; }
  // Ages the cache's record of use; nothing here.
  virtual void AgeRecent() {}

  // Leaves whatever list the object is in.
  virtual ~IMemoryFreeOnDemand() { Unlink(); }
};

// Free and FreeAll over one primitive that drops a single item.
class MemoryFreeOnDemandHelper : public IMemoryFreeOnDemand {
public:
  // Drops items until at least amount bytes are released or nothing is left;
  // always drops one item when there is one (even for 0 bytes).
  uint32_t Free(uint32_t amount) override;
  // Free (0xFFFFFFFF): releases until nothing is left.
  uint32_t FreeAll() override;

  // Bytes released by dropping one item of the cache's choice; 0 when
  // nothing can be released.
  virtual uint32_t FreeOneItem() = 0;
};

// Called by every cache after it is built; keeps no record.
void RegisterFreeOnDemandMemory(IMemoryFreeOnDemand *object);
// The registration the configuration files use: it does nothing, so they are
// never asked to free memory.
inline void EmptyInit(IMemoryFreeOnDemand *) {}
