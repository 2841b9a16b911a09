#include "Es/Platform/liveTemporaries.hpp"

#include <atomic>
#include <cerrno>
#include <cstring>
#include <pthread.h>
#include <signal.h>
#include <unistd.h>

namespace Platform {

namespace {

// A slot is free, being filled, or holds the path of a live temporary. The
// handler reads only slots that hold a path: it allocates nothing and calls
// only unlink, which is safe in a signal handler.
enum SlotState : int { Free, Filling, Live };

constexpr int SlotCount = 64;
constexpr size_t PathBytes = 4096;

struct Slot {
  std::atomic<int> state{Free};
  char path[PathBytes];
};

Slot GSlots[SlotCount];

constexpr int InterruptSignals[] = {SIGINT, SIGTERM, SIGHUP};

void RemoveLive() {
  for (Slot &slot : GSlots)
    if (slot.state.load(std::memory_order_acquire) == Live) ::unlink(slot.path);
}

void InterruptHandler(int signal) {
  const int saved = errno;
  RemoveLive();
  // The default action ends the process with the signal, so the parent (a
  // shell, a make tool) sees the interrupt as such.
  struct sigaction action{};
  action.sa_handler = SIG_DFL;
  ::sigemptyset(&action.sa_mask);
  ::sigaction(signal, &action, nullptr);
  errno = saved;
  ::raise(signal);
}

} // namespace

InterruptsDeferred::InterruptsDeferred() {
  sigset_t held;
  ::sigemptyset(&held);
  for (int signal : InterruptSignals) ::sigaddset(&held, signal);
  ::pthread_sigmask(SIG_BLOCK, &held, &_previous);
}

InterruptsDeferred::~InterruptsDeferred() { ::pthread_sigmask(SIG_SETMASK, &_previous, nullptr); }

int NoteLiveTemporary(const char *hostPath) {
  const size_t length = std::strlen(hostPath);
  if (length >= PathBytes) return -1;
  for (int i = 0; i < SlotCount; ++i) {
    int expected = Free;
    if (!GSlots[i].state.compare_exchange_strong(expected, Filling, std::memory_order_acquire)) continue;
    std::memcpy(GSlots[i].path, hostPath, length + 1);
    GSlots[i].state.store(Live, std::memory_order_release);
    return i;
  }
  return -1;
}

void ForgetLiveTemporary(int slot) {
  if (slot < 0 || slot >= SlotCount) return;
  GSlots[slot].state.store(Free, std::memory_order_release);
}

void RemoveTemporariesOnInterrupt() {
  for (int signal : InterruptSignals) {
    struct sigaction previous{};
    if (::sigaction(signal, nullptr, &previous) != 0) continue;
    if ((previous.sa_flags & SA_SIGINFO) || previous.sa_handler != SIG_DFL) continue;
    struct sigaction action{};
    action.sa_handler = InterruptHandler;
    ::sigemptyset(&action.sa_mask);
    for (int other : InterruptSignals) ::sigaddset(&action.sa_mask, other);
    ::sigaction(signal, &action, nullptr);
  }
}

} // namespace Platform
