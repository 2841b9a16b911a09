/*
 * Delays or drops outgoing datagrams under settings read again and again from a small text file.
 * Reload turns the file's numbers into microseconds and a loss probability; Enqueue uses them to
 * drop a datagram or put a copy into a list sorted by due time, which a caller empties with
 * PeekDue followed by Release. One lock guards settings, list and counters, and because Tick calls
 * Reload while holding it, the same thread must be able to enter it twice.
 */
#include "lib/NetTransport/netStress.hpp"

#include <cstring>
#include <mutex>

#include "Es/Framework/appFrame.hpp"
#include "Es/Platform/files.hpp"
#include "Es/Strings/crt.hpp"
#include "lib/NetTransport/netTransportSettings.hpp"

namespace {

const char *const NetStressSource = "El/Network/netstress";
constexpr int NetStressLengthLine = 118;
constexpr int32_t NetStressMaxDelayMs = 10000;
constexpr double NetStressMaxLoss = 0.99;
// The numbers stand at the file's beginning: a longer file is read no
// further than this.
constexpr size_t NetStressReadLimit = 4096;

bool NetStressReadFile(std::string &text) {
  const std::string folder = GetNetTransportSettings().stressFolder;
  const std::string name = folder.empty() ? std::string(NetStress::FileName) : folder + "/" + NetStress::FileName;
  Platform::FileHandle file = Platform::OpenRead(name);
  if (file == Platform::InvalidFile) return false;
  text.resize(NetStressReadLimit);
  const int64_t n = Platform::ReadFile(file, text.data(), text.size());
  Platform::CloseFile(file);
  text.resize(n > 0 ? size_t(n) : 0);
  return true;
}

} // namespace

DeferredMessage::~DeferredMessage() {
  // Each turn takes the next link out of an entry before that entry is destroyed, so its own
  // destructor has nothing to unwind and the stack stays flat. The walk stops at an entry with
  // another holder, who still needs the tail.
  Ref<DeferredMessage> rest = std::move(next);
  while (rest && rest->RefCounter() == 1) rest = std::move(rest->next);
}

bool ParseNetStressText(const std::string &text, NetStressFileValues &values) {
  // The numbers as "%d %d %lf" reads them.
  const std::string bounded(text.c_str());
  const char *p = bounded.c_str();
  char *end = nullptr;
  const int32_t least = CrtStrtol(p, &end, 10);
  // An end that has not moved means no number was found. The caller's values stay untouched then,
  // as they are written only after all three numbers are read.
  if (end == p) return false;
  p = end;
  const int32_t largest = CrtStrtol(p, &end, 10);
  if (end == p) return false;
  p = end;
  const double loss = CrtStrtod(p, &end);
  if (end == p) return false;
  // The least is clamped first, so raising the largest to it cannot pass 10000: "300 100 0.1"
  // gives 300 and 300, "-5 20000 1.5" gives 0, 10000 and 0.99.
  values.minDelayMs = least < 0 ? 0 : least > NetStressMaxDelayMs ? NetStressMaxDelayMs : least;
  values.maxDelayMs = largest > NetStressMaxDelayMs ? NetStressMaxDelayMs : largest;
  if (values.maxDelayMs < values.minDelayMs) values.maxDelayMs = values.minDelayMs;
  values.loss = loss < 0 ? 0 : loss > NetStressMaxLoss ? NetStressMaxLoss : loss;
  return true;
}

NetStress::NetStress(uint64_t reloadPeriod, uint32_t ownerValue, uint64_t now)
    : _ownerValue(ownerValue), _reloadPeriod(reloadPeriod), _nextReload(now + reloadPeriod) {
  Reload();
}

NetStress::~NetStress() { _queue.Free(); }

void NetStress::Tick(uint64_t now) {
  std::lock_guard<CriticalSection> guard(_lock);
  if (now <= _nextReload) return;
  _nextReload = now + _reloadPeriod;
  Reload();
  // One period was added above and eight follow here: with a period of 1000000 the next look comes
  // 9000000 after now.
  if (!_enabled) _nextReload += 8 * _reloadPeriod;
}

void NetStress::Reload() {
  std::lock_guard<CriticalSection> guard(_lock);
  std::string text;
  if (!NetStressReadFile(text)) {
    _enabled = false;
    return;
  }
  NetStressFileValues values;
  if (ParseNetStressText(text, values)) {
    _minDelay = uint64_t(values.minDelayMs) * 1000;
    _delayRange = uint64_t(values.maxDelayMs - values.minDelayMs) * 1000;
    _loss = values.loss;
  } else {
    // The last good numbers stay in force, or zeros when none have been read yet.
    LogDebugLine("NetStress file 'netstress.txt' has bad format (expecting 'int int double')");
  }
  _statistics = Statistics();
  // Starts at the largest possible delay, so an accepted datagram can only lower it.
  _statistics.smallestDelay = _minDelay + _delayRange;
  _enabled = true;
}

void NetStress::Enqueue(const uint8_t *data, uint32_t length, const uint8_t address[NetAddressSize], uint64_t now) {
  std::lock_guard<CriticalSection> guard(_lock);
  if (_loss > 0 && _random.Uniform() < _loss) {
    ++_statistics.dropped;
    return;
  }
  if (length > DeferredMessage::DataSize) {
    FailedAssertion(NetStressSource, NetStressLengthLine, "length <= 2048");
    ++_statistics.dropped;
    return;
  }
  ++_statistics.accepted;
  Ref<DeferredMessage> held = new DeferredMessage();
  uint64_t delay = _minDelay;
  if (_delayRange != 0) delay += uint64_t(_random.Uniform() * double(_delayRange));
  _statistics.totalDelay += delay;
  if (delay > _statistics.largestDelay) _statistics.largestDelay = delay;
  if (delay < _statistics.smallestDelay) _statistics.smallestDelay = delay;
  held->due = now + delay;
  held->length = length;
  std::memcpy(held->data, data, length);
  std::memcpy(held->address, address, NetAddressSize);
  // Before the first held datagram due at the same time or later.
  Ref<DeferredMessage> *link = &_queue;
  while (*link && (*link)->due < held->due) link = &(*link)->next;
  // The tail must move behind the new entry before the link is overwritten, or it would be lost.
  held->next = std::move(*link);
  *link = std::move(held);
}

// The list is sorted, so the head alone decides. The returned pointer aims into the held entry and
// must not be used after its Release; length and address are written only when the result is not
// null.
const uint8_t *NetStress::PeekDue(uint64_t now, uint32_t &length, uint8_t address[NetAddressSize]) {
  std::lock_guard<CriticalSection> guard(_lock);
  if (!_queue || _queue->due > now) return nullptr;
  length = _queue->length;
  std::memcpy(address, _queue->address, NetAddressSize);
  return _queue->data;
}

void NetStress::Release(const uint8_t *data) {
  std::lock_guard<CriticalSection> guard(_lock);
  // Compares buffer addresses, not contents. The whole list is searched because an Enqueue since
  // PeekDue may have put an earlier datagram in front.
  for (Ref<DeferredMessage> *link = &_queue; *link; link = &(*link)->next)
    if ((*link)->data == data) {
      Ref<DeferredMessage> taken = std::move(*link);
      *link = std::move(taken->next);
      return;
    }
}

bool NetStress::IsEnabled() {
  std::lock_guard<CriticalSection> guard(_lock);
  return _enabled;
}
uint64_t NetStress::GetMinDelay() {
  std::lock_guard<CriticalSection> guard(_lock);
  return _minDelay;
}
uint64_t NetStress::GetDelayRange() {
  std::lock_guard<CriticalSection> guard(_lock);
  return _delayRange;
}
double NetStress::GetLoss() {
  std::lock_guard<CriticalSection> guard(_lock);
  return _loss;
}
uint64_t NetStress::GetNextReload() {
  std::lock_guard<CriticalSection> guard(_lock);
  return _nextReload;
}
NetStress::Statistics NetStress::GetStatistics() {
  std::lock_guard<CriticalSection> guard(_lock);
  return _statistics;
}
