#pragma once
// The network stress simulation: outgoing datagrams handed to it are either
// dropped with a configured probability or held back for a random delay
// between a configured least and largest one, and leave only when their
// due time has come. The settings are read from "netstress.txt" (three
// numbers: least delay in ms, largest delay in ms, loss probability) in the
// working folder, or in the folder the transport settings name, and read
// again every reload period, so a running program can be stressed, relaxed
// or left as it is by editing or deleting the file. All times are the
// caller's microsecond clock.
#include <cstdint>
#include <string>

#include "El/Math/random.hpp"
#include "Es/Threads/multisync.hpp"
#include "Es/Types/refCount.hpp"
#include "lib/NetTransport/netMessage.hpp"

// One held datagram.
class DeferredMessage : public RefCountSafe {
public:
  static constexpr uint32_t DataSize = 2048;

  DeferredMessage() = default;
  // Unlinks the successors one by one (no recursion over a long queue).
  ~DeferredMessage() override;

  uint64_t due = 0;
  uint8_t address[NetAddressSize] = {};
  uint32_t length = 0;
  uint8_t data[DataSize];
  Ref<DeferredMessage> next;
};

// The settings of one reading of the file: fewer than three numbers is a
// bad format. Delays are clamped to 0..10000 ms (the largest raised to the
// least), the loss to 0..0.99.
struct NetStressFileValues {
  int32_t minDelayMs = 0;
  int32_t maxDelayMs = 0;
  double loss = 0;
};
bool ParseNetStressText(const std::string &text, NetStressFileValues &values);

struct NetStressTestAccess;

class NetStress : public RefCountSafe {
public:
  static constexpr const char *FileName = "netstress.txt";

  // Reads the file once; the next reading follows after reloadPeriod.
  NetStress(uint64_t reloadPeriod, uint32_t ownerValue, uint64_t now);
  ~NetStress() override;
  NetStress(const NetStress &) = delete;
  NetStress &operator=(const NetStress &) = delete;

  // Reads the file again once now is past the reload time (a missing file
  // is looked for again only after nine periods).
  void Tick(uint64_t now);
  void Reload();
  // Drops the datagram or holds a copy of it until its due time; a
  // datagram longer than DataSize is not held and counts as dropped.
  void Enqueue(const uint8_t *data, uint32_t length, const uint8_t address[NetAddressSize], uint64_t now);
  // The first held datagram when it is due at now (it stays held until
  // Release), else null.
  const uint8_t *PeekDue(uint64_t now, uint32_t &length, uint8_t address[NetAddressSize]);
  // Takes the held datagram whose data this is out of the queue.
  void Release(const uint8_t *data);
  // The count's release stays reachable beside the datagram's.
  using RefCountSafe::Release;

  bool IsEnabled();
  uint64_t GetMinDelay();
  uint64_t GetDelayRange();
  double GetLoss();
  uint64_t GetNextReload();
  uint32_t GetOwnerValue() const { return _ownerValue; }
  struct Statistics {
    uint32_t accepted = 0;
    uint32_t dropped = 0;
    uint64_t totalDelay = 0;
    uint64_t smallestDelay = 0;
    uint64_t largestDelay = 0;
  };
  Statistics GetStatistics();

private:
  friend struct NetStressTestAccess;

  CriticalSection _lock;
  bool _enabled = false;
  uint32_t _ownerValue;
  RanmarGenerator _random{1802, 9373};
  Ref<DeferredMessage> _queue;
  uint64_t _reloadPeriod;
  uint64_t _nextReload;
  uint64_t _minDelay = 0;
  uint64_t _delayRange = 0;
  double _loss = 0;
  Statistics _statistics;
};
