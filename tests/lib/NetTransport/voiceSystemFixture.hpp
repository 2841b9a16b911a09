#pragma once
// Stand-ins around the voice system over the memory audio device: timers the
// test fires itself, a replayer and a recorder that note the stretches they
// are offered, and a client whose replayers the test enters.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <vector>

#include "Es/Platform/sysSync.hpp"
#include "lib/NetTransport/netMessagePool.hpp"
#include "lib/NetTransport/voiceDeviceSystem.hpp"

namespace voicetest {

// Timers as automatic-reset events: Fire signals one, as its period would.
class ManualTimers : public VoNTimerSource {
public:
  ~ManualTimers() override = default;
  Platform::Handle Create() override
  {
    std::lock_guard<std::mutex> guard(lock);
    Platform::Handle handle = Platform::CreateEvent(false, false);
    made.push_back(handle);
    live.push_back(handle);
    return handle;
  }
  void Set(Platform::Handle, uint32_t dueMs, uint32_t periodMs) override
  {
    std::lock_guard<std::mutex> guard(lock);
    sets.push_back({dueMs, periodMs});
  }
  void Cancel(Platform::Handle) override
  {
    std::lock_guard<std::mutex> guard(lock);
    ++cancels;
  }
  void Close(Platform::Handle timer) override
  {
    {
      std::lock_guard<std::mutex> guard(lock);
      live.erase(std::remove(live.begin(), live.end(), timer), live.end());
    }
    Platform::CloseHandle(timer);
  }
  // Signals the most recent timer still open; false when none is.
  bool Fire()
  {
    std::lock_guard<std::mutex> guard(lock);
    return !live.empty() && Platform::SetEvent(live.back());
  }
  size_t Live()
  {
    std::lock_guard<std::mutex> guard(lock);
    return live.size();
  }

  std::mutex lock;
  std::vector<Platform::Handle> made, live;
  std::vector<std::pair<uint32_t, uint32_t>> sets;
  int cancels = 0;
};

// The stretches offered to a service call, and a way to wait for them.
struct ServiceCalls {
  struct Call {
    int32_t position, minimum, maximum;
  };
  std::mutex lock;
  std::condition_variable changed;
  std::vector<Call> calls;
  // Samples each call answers.
  int32_t answer = 0;

  int32_t Add(int32_t position, int32_t minimum, int32_t maximum)
  {
    std::lock_guard<std::mutex> guard(lock);
    calls.push_back({position, minimum, maximum});
    changed.notify_all();
    return answer;
  }
  bool WaitFor(size_t count, int ms = 5000)
  {
    std::unique_lock<std::mutex> guard(lock);
    return changed.wait_for(guard, std::chrono::milliseconds(ms), [&] { return calls.size() >= count; });
  }
  size_t Count()
  {
    std::lock_guard<std::mutex> guard(lock);
    return calls.size();
  }
  Call Last()
  {
    std::lock_guard<std::mutex> guard(lock);
    return calls.back();
  }
};

// A replayer over a PCM codec whose Fill notes its arguments.
class NotingReplayer : public VoNReplayer {
public:
  NotingReplayer(uint32_t playerId, int32_t sampleRate = 8000)
    : VoNReplayer(nullptr, playerId, new PCMCodec(sampleRate, 16, 100))
  {
  }
  int32_t Fill(VoNSoundBuffer &, int32_t position, int32_t minimum, int32_t maximum) override
  {
    return calls.Add(position, minimum, maximum);
  }
  ServiceCalls calls;
};

// A recorder whose Process notes its arguments.
class NotingRecorder : public VoNRecorder {
public:
  NotingRecorder(VoNClient *client, uint32_t playerId, VoNCodec *codec) : VoNRecorder(client, playerId, codec) {}
  int32_t Process(VoNSoundBuffer &, int32_t position, int32_t required, int32_t available) override
  {
    return calls.Add(position, required, available);
  }
  ServiceCalls calls;
};

// A client whose replayers the test enters.
class ReplayerClient : public VoNClient {
public:
  using VoNClient::VoNClient;
  void AddReplayer(uint32_t playerId, VoNReplayer *replayer) { _replayers.Insert(playerId, replayer); }
};

// A channel that keeps every message sent on it (its data and flags).
class RecordingChannel : public DirectChannel {
public:
  struct Sent {
    std::vector<uint8_t> data;
    uint16_t flags;
  };
  uint32_t GetMaxMessageData() override { return maxData ? maxData : DirectChannel::GetMaxMessageData(); }
  void Send(NetMessage *message, bool) override
  {
    std::lock_guard<std::mutex> guard(lock);
    sent.push_back({std::vector<uint8_t>(message->GetData(), message->GetData() + message->GetDataLength()),
                    message->GetFlags()});
    if (onSend) onSend();
  }
  // The receive callback a delivered message of these flags would get.
  void Choose(uint16_t flags, NetMessageCallback &callback, void *&context)
  {
    Lock();
    ChooseCallback(flags, callback, context);
    Unlock();
  }
  std::vector<Sent> Taken()
  {
    std::lock_guard<std::mutex> guard(lock);
    std::vector<Sent> out;
    out.swap(sent);
    return out;
  }
  std::mutex lock;
  std::vector<Sent> sent;
  std::function<void()> onSend;
  // The message room it answers (0: the usual one).
  uint32_t maxData = 0;
};

// Notes every packet offered to the queue.
class QueueNotingClient : public VoNClient {
public:
  using VoNClient::VoNClient;
  bool QueueVoice(const uint8_t *data, int32_t length, int32_t headerLength, const VoNTarget *targets, int32_t count,
                  bool throughServer) override
  {
    Queued q{std::vector<uint8_t>(data, data + std::max(length, 0)), headerLength,
             std::vector<VoNTarget>(targets, targets + std::max(count, 0)), throughServer};
    queued.push_back(q);
    return VoNClient::QueueVoice(data, length, headerLength, targets, count, throughServer);
  }
  struct Queued {
    std::vector<uint8_t> data;
    int32_t headerLength;
    std::vector<VoNTarget> targets;
    bool throughServer;
  };
  std::vector<Queued> queued;
};

// A peer-to-peer channel that only keeps the functions it is given.
class StubPeerChannel : public NetPeerToPeerChannel {
public:
  bool Open(uint16_t) override { return true; }
  void SetReceiveCallback(ReceiveFunction function, uintptr_t userValue) override
  {
    receive = function;
    user = userValue;
  }
  void SetIdleCallback(IdleFunction function) override { idle = function; }
  uint16_t GetPort() override { return 0; }
  int GetSocket() override { return -1; }
  void SendMessage(const uint8_t *, const void *, int, uint32_t) override {}
  ReceiveFunction receive = nullptr;
  IdleFunction idle = nullptr;
  uintptr_t user = 0;
};

// A ring of 16-bit samples that keeps, in order, every sample committed.
class ReplayerTestBuffer : public VoNSoundBuffer {
public:
  explicit ReplayerTestBuffer(int32_t size) : _ring(size_t(size), 0) {}
  int32_t GetSize() const override { return int32_t(_ring.size()); }
  void GetRegion(int32_t at, int32_t count, SampleRegion &region) override
  {
    int32_t size = GetSize();
    count = std::min(count, size);
    region = SampleRegion();
    region.data1 = _ring.data() + at;
    region.count1 = std::min(count, size - at);
    region.data2 = _ring.data();
    region.count2 = count - region.count1;
  }
  void CommitRegion(int32_t count, SampleRegion &) override
  {
    for (int32_t i = 0; i < count; ++i) {
      played.push_back(_ring[size_t(position)]);
      position = (position + 1) % GetSize();
    }
  }
  void SetOutputFlags(int32_t value) override { flags = value; }

  int32_t Fill(VoNReplayer &replayer, int32_t minimum, int32_t maximum)
  {
    // Old samples in the ring must not pass for new ones.
    std::fill(_ring.begin(), _ring.end(), int16_t(0x5A5A));
    size_t before = played.size();
    int32_t n = replayer.Fill(*this, position, minimum, maximum);
    EXPECT_EQ(played.size() - before, size_t(n));
    return n;
  }
  std::vector<int16_t> Last(size_t n) const { return std::vector<int16_t>(played.end() - ptrdiff_t(n), played.end()); }

  std::vector<int16_t> played;
  int32_t position = 0;
  int32_t flags = -1;

private:
  std::vector<int16_t> _ring;
};

// A message of the given data as the channel would deliver it.
inline Ref<NetMessage> VoiceMessageOf(const std::vector<uint8_t> &data, uint16_t flags = MSG_VOICE | MSG_GUARANTEED)
{
  Ref<NetMessage> message = new NetMessage(int(NetDatagram::HeaderSize + data.size()));
  message->SetData(data.data(), int(data.size()));
  message->ChangeFlags(0xFFFF, flags);
  return message;
}

// A control message's bytes.
inline std::vector<uint8_t> VoiceControlBytes(uint32_t subject, uint8_t type, const std::vector<uint8_t> &payload)
{
  std::vector<uint8_t> bytes(VoNControlHeaderSize + payload.size());
  WriteVoNControlMessage(bytes, subject, type, payload);
  return bytes;
}

} // namespace voicetest
