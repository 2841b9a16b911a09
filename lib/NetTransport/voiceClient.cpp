/*
 * Moves voice and voice control messages between the voice system, the server channel and the
 * peer-to-peer channel. Senders put work into queues, and the peer channel's idle callback sends
 * it through FlushQueues. Incoming server messages enter at OnControlMessage, and HandleControl
 * sorts them by their magic word into replayer changes, stored clique messages, peer state or
 * voice packets for a talker's replayer. Separate locks guard the channel, the peer data, the
 * queues, the replayers and the traffic counts. Where they nest here, the channel lock is taken
 * last.
 */
#include "lib/NetTransport/voiceClient.hpp"

#include <cmath>
#include <cstring>
#include <mutex>

#include "Es/Framework/appFrame.hpp"
#include "lib/NetTransport/netMessagePool.hpp"
#include "lib/NetTransport/netPeer.hpp"
#include "lib/NetTransport/speexCodec.hpp"
#include "lib/NetTransport/voiceSystem.hpp"

namespace {

const char *const VoiceClientSource = "El/Speech/vonApp";
constexpr int VoiceClientReferencedLine = 1267;
constexpr int32_t VoiceBeepRate = 8000;
// At 8000 samples a second one step is half a second of beep, carried by one message.
constexpr int32_t VoiceBeepStep = 4000;
constexpr int32_t VoiceBeepRoom = 8192;
// Header and terminator around a beep's coded bytes.
constexpr int32_t VoiceBeepFrame = 21;
// The bytes a message adds before the datagram overhead in the statistics.
constexpr uint32_t VoiceMessageHeader = VoNClient::MessageOverhead - VoNClient::DatagramOverhead;

// Room of a message on channel (the peer's default without one).
int32_t VoiceMaxData(NetChannel *channel) {
  return int32_t(channel ? channel->GetMaxMessageData() : NetPeer::DefaultMaxMessageData);
}

} // namespace

bool SendVoNBytes(NetChannel *channel, const uint8_t *data, int32_t length, uint16_t flags) {
  NetMessagePool *pool = GlobalMessagePool();
  if (!channel || !pool || length < 0) return false;
  Ref<NetMessage> message = pool->NewMessage(length, channel);
  // The capacity is checked before the copy, so a message shorter than asked for is never written
  // past its end.
  if (!message || message->GetDataCapacity() < length) return false;
  message->ChangeFlags(0xFFFF, flags);
  message->SetDataLength(length);
  if (length > 0) std::memcpy(message->GetData(), data, size_t(length));
  message->Send(false);
  return true;
}

VoNClient::VoNClient(VoNSystem *system, bool isHost) : _system(system), _isHost(isHost) {
  _voiceQueues[0].reserve(16);
  _voiceQueues[1].reserve(16);
  _controlQueue.reserve(16);
}

VoNClient::~VoNClient() {
  // A count above 1 means that something besides this client still holds the channel. It is only
  // logged; the teardown goes on.
  if (_peerChannel && _peerChannel->RefCounter() > 1) {
    char text[128];
    std::snprintf(text, sizeof text, "NetPeerToPeerChannel referenced %d times", int(_peerChannel->RefCounter()));
    LogErrorLine("%s(%d) : %s", VoiceClientSource, VoiceClientReferencedLine, text);
  }
  if (_peerChannel) {
    // The channel holds this client as a plain number, so its callbacks must be gone before the
    // object is, above all when others keep the channel alive.
    _peerChannel->SetReceiveCallback(nullptr, 0);
    _peerChannel->SetIdleCallback(nullptr);
  }
  _peerChannel = nullptr;
  // Takes the receive handler, which also carries this client's pointer, off the server channel.
  SetChannel(nullptr);
  _recorder = nullptr;
  _replayers.Clear();
}

void VoNClient::SetChannel(NetChannel *channel) {
  // One record serves both calls below, so the handler removed from the old channel has the same
  // values as the one that was added.
  const NetReceiveCallbackRecord record{VoiceHandlerMask, VoiceHandlerValue, &VoNClient::OnControlMessage, this};
  Ref<NetChannel> old;
  {
    // The lock covers only the exchange. The local reference keeps the old channel alive until its
    // handler is removed, and the channel's own calls run without the lock, which GetChannel needs
    // too.
    std::lock_guard<CriticalSection> guard(_channelLock);
    old = _serverChannel;
    _serverChannel = channel;
  }
  if (old) old->RemoveReceiveCallback(record);
  if (channel) channel->AddReceiveCallback(record);
}

Ref<NetChannel> VoNClient::GetChannel() {
  std::lock_guard<CriticalSection> guard(_channelLock);
  return _serverChannel;
}

void VoNClient::SetPeerChannel(NetPeerToPeerChannel *channel, RawHook hook) {
  Ref<NetPeerToPeerChannel> old;
  {
    std::lock_guard<CriticalSection> guard(_peerLock);
    old = _peerChannel;
    _peerChannel = channel;
    _rawHook = hook;
  }
  // Setting the same channel again must not strip its callbacks; they are simply set once more
  // below.
  if (old && old.GetRef() != channel) {
    old->SetReceiveCallback(nullptr, 0);
    old->SetIdleCallback(nullptr);
  }
  if (channel) {
    channel->SetReceiveCallback(&VoNClient::PeerReceiveTrampoline, reinterpret_cast<uintptr_t>(this));
    channel->SetIdleCallback(&VoNClient::PeerIdleTrampoline);
  }
}

Ref<NetPeerToPeerChannel> VoNClient::GetPeerChannel() {
  std::lock_guard<CriticalSection> guard(_peerLock);
  return _peerChannel;
}

void VoNClient::PeerReceiveTrampoline(const uint8_t *data, int length, const uint8_t sender[NetAddressSize],
                                      uintptr_t client) {
  reinterpret_cast<VoNClient *>(client)->PeerToPeerReceive(data, length, sender);
}

void VoNClient::PeerIdleTrampoline(uintptr_t client) {
  VoNClient *self = reinterpret_cast<VoNClient *>(client);
  // The queues go out before the peer upkeep of the same idle call.
  self->FlushQueues();
  self->PeerTick();
}

void VoNClient::SetRecorder(VoNRecorder *recorder) {
  std::lock_guard<CriticalSection> guard(_mainLock);
  _recorder = recorder;
}

Ref<VoNRecorder> VoNClient::GetRecorder() {
  std::lock_guard<CriticalSection> guard(_mainLock);
  return _recorder;
}

void VoNClient::SetChannelByte(uint8_t channel) {
  std::lock_guard<CriticalSection> guard(_byteLock);
  _channelByte = channel;
}

void VoNClient::SetTargets(const VoNTarget *targets, int32_t count) {
  std::lock_guard<CriticalSection> guard(_peerLock);
  // Targets are accepted only while transmitting; at other times, or with a null or empty list,
  // the old ones are dropped.
  if (_transmitting && targets && count > 0)
    _targets.assign(targets, targets + count);
  else
    _targets.clear();
}

std::vector<VoNTarget> VoNClient::GetTargets() {
  std::lock_guard<CriticalSection> guard(_peerLock);
  return _targets;
}

void VoNClient::SetRecording(bool on) {
  std::lock_guard<CriticalSection> guard(_mainLock);
  if (_system) _system->SetCapture(on);
  if (_recorder) _recorder->SetRecording(on);
}

bool VoNClient::IsSpeaking() {
  std::lock_guard<CriticalSection> guard(_mainLock);
  return _recorder && _recorder->IsSpeaking();
}

Ref<VoNReplayer> VoNClient::GetReplayer(uint32_t playerId) {
  // The reference returned keeps the replayer alive for the caller even if RemoveReplayer drops it
  // from the table right after the lock is released.
  std::lock_guard<CriticalSection> guard(_mainLock);
  return _replayers.Get(playerId);
}

void VoNClient::MutePlayer(uint32_t playerId) {
  std::lock_guard<CriticalSection> guard(_mainLock);
  Ref<VoNReplayer> replayer = _replayers.Get(playerId);
  if (!replayer) return;
  // Playback is suspended before the replayer is stopped. UnmutePlayer works in the opposite
  // order, so playback resumes only when the replayer runs again.
  if (_system) _system->SuspendPlayback(playerId, true);
  replayer->SetStopped(true);
}

void VoNClient::UnmutePlayer(uint32_t playerId) {
  std::lock_guard<CriticalSection> guard(_mainLock);
  Ref<VoNReplayer> replayer = _replayers.Get(playerId);
  if (!replayer) return;
  replayer->SetStopped(false);
  if (_system) _system->SuspendPlayback(playerId, false);
}

float VoNClient::GetPlayerLevel(uint32_t playerId) {
  std::lock_guard<CriticalSection> guard(_mainLock);
  Ref<VoNReplayer> replayer = _replayers.Get(playerId);
  return replayer ? replayer->GetLevel() : 0.0f;
}

void VoNClient::OnCodecParams(uint32_t talker, std::span<const uint8_t> params) {
  std::lock_guard<CriticalSection> guard(_mainLock);
  // A talker already known keeps his replayer and codec, and the new parameters are not read. The
  // message only makes him audible again, with the same two calls as UnmutePlayer.
  if (Ref<VoNReplayer> replayer = _replayers.Get(talker)) {
    replayer->SetStopped(false);
    if (_system) _system->SuspendPlayback(talker, false);
    return;
  }
  if (!_system) return;
  Ref<VoNCodec> codec = _system->CreateCodecFromParams(int32_t(params.size()), params.data());
  if (!codec) return;
  // The replayer goes into the table before playback is switched on, and RemoveReplayer switches
  // playback off before taking it out, so playback is never on for a talker without an entry.
  _replayers.Insert(talker, new VoNReplayer(this, talker, codec));
  _system->SetPlayback(talker, true);
}

void VoNClient::RemoveReplayer(uint32_t playerId) {
  std::lock_guard<CriticalSection> guard(_mainLock);
  if (!_replayers.Get(playerId)) return;
  if (_system) _system->SetPlayback(playerId, false);
  _replayers.Remove(playerId);
}

Ref<NetChannel> VoNClient::ControlChannel(uint32_t target) {
  Ref<VoNServer> server = _system ? _system->GetServer() : Ref<VoNServer>();
  // Where the voice server runs in the same system, a player is reached directly over the server's
  // channel to him. Without one, or for ServerTarget, the message takes this client's own server
  // channel.
  if (server && target != ServerTarget) return server->GetChannel(target);
  return GetChannel();
}

bool VoNClient::SendBytes(NetChannel *channel, const uint8_t *data, int32_t length, uint16_t flags) {
  return SendVoNBytes(channel, data, length, flags);
}

void VoNClient::SendControl(uint32_t target, uint8_t type, const void *data, int32_t length, bool guaranteed) {
  if (length < 0) return;
  Ref<NetChannel> channel = ControlChannel(target);
  std::vector<uint8_t> bytes(VoNControlHeaderSize + size_t(length));
  const std::span<const uint8_t> payload(static_cast<const uint8_t *>(data), data ? size_t(length) : 0);
  if (!WriteVoNControlMessage(bytes, _myId, type, payload)) return;
  const uint16_t flags = uint16_t(MSG_VOICE | (guaranteed ? MSG_GUARANTEED : 0));
  if (!SendBytes(channel, bytes.data(), int32_t(bytes.size()), flags)) return;
  // Counted only after a successful send. The header added here and the datagram overhead added in
  // Count together make MessageOverhead.
  CountControlSent(uint32_t(bytes.size()) + VoiceMessageHeader);
}

void VoNClient::SendConnectivity(std::span<const int32_t> peers) {
  const std::vector<uint8_t> payload = WriteVoNConnectivity(peers);
  std::vector<uint8_t> bytes(VoNControlHeaderSize + payload.size());
  if (!WriteVoNControlMessage(bytes, _myId, VoNControlConnectivity, payload)) return;
  if (!SendBytes(GetChannel(), bytes.data(), int32_t(bytes.size()), MSG_VOICE | MSG_GUARANTEED)) return;
  CountControlSent(uint32_t(bytes.size()) + VoiceMessageHeader);
}

bool VoNClient::QueueVoice(const uint8_t *data, int32_t length, int32_t headerLength, const VoNTarget *targets,
                           int32_t count, bool throughServer) {
  // Oversized packets and target lists are refused whole, never cut short.
  if (!data || length < 0 || size_t(length) > MaxQueuedPacket) return false;
  if (count < 0 || size_t(count) > MaxQueuedTargets) return false;
  // The element is built, with its copies, before the lock is taken, so the lock is held only for
  // the append.
  VoNSendQueueElement element;
  element.data.assign(data, data + length);
  element.throughServer = throughServer;
  // FlushQueues sends a packet for the server as it stands and looks at no targets, so those
  // fields stay at their defaults.
  if (!throughServer) {
    element.headerLength = headerLength;
    if (targets) element.targets.assign(targets, targets + count);
  }
  std::lock_guard<CriticalSection> guard(_queueLock);
  _voiceQueues[_queueIndex].push_back(std::move(element));
  return true;
}

void VoNClient::QueueControl(uint32_t target, uint8_t type, const void *data, int32_t length, bool guaranteed) {
  if (length < 0) return;
  VoNQueuedControl control;
  control.target = target;
  control.type = type;
  if (data) control.data.assign(static_cast<const uint8_t *>(data), static_cast<const uint8_t *>(data) + length);
  control.guaranteed = guaranteed;
  std::lock_guard<CriticalSection> guard(_queueLock);
  _controlQueue.push_back(std::move(control));
}

// Sends what has gathered since the last call, voice first and control messages after it. Two
// voice queues take turns so that senders can go on queueing during the sends. Calls must not
// overlap: a second flip of the index would lead senders back to the queue still being read.
void VoNClient::FlushQueues() {
  VoNSendQueue *taken;
  {
    std::lock_guard<CriticalSection> guard(_queueLock);
    taken = &_voiceQueues[_queueIndex];
    // With index 0, queue 0 is taken and new packets go to queue 1 from here on, so the taken
    // queue can be read without the queue lock.
    _queueIndex ^= 1;
  }
  {
    // Held over the whole loop because FindPeer hands out pointers into the peer data. GetChannel
    // takes the channel lock inside it, so code holding the channel lock must not ask for this
    // one.
    std::lock_guard<CriticalSection> guard(_peerLock);
    Ref<NetChannel> channel = GetChannel();
    for (const VoNSendQueueElement &element : *taken) {
      if (element.throughServer) {
        if (SendBytes(channel, element.data.data(), int32_t(element.data.size()), MSG_VOICE | MSG_GUARANTEED))
          CountControlSent(uint32_t(element.data.size()) + VoiceMessageHeader);
      } else {
        // Counts each target that has a peer record, before the send and whatever its outcome.
        for (const VoNTarget &target : element.targets)
          if (VoNPeer *peer = FindPeer(target.playerId)) ++peer->voiceSent;
        SendVoice(element);
      }
    }
  }
  std::vector<VoNQueuedControl> controls;
  {
    std::lock_guard<CriticalSection> guard(_queueLock);
    // Emptied before the next flip makes it the filling queue again; otherwise its packets would
    // be sent twice.
    taken->clear();
    // The control messages move to a local list, so SendControl runs with neither the queue lock
    // nor the peer lock held.
    controls.swap(_controlQueue);
  }
  for (const VoNQueuedControl &control : controls)
    SendControl(control.target, control.type, control.data.data(), int32_t(control.data.size()), control.guaranteed);
}

int32_t VoNClient::OnControlMessage(NetMessage *message, int32_t, void *client) {
  // The client pointer is the one SetChannel put into the record. Unsuitable messages get the same
  // answer as handled ones.
  if (!message || !client || !(message->GetFlags() & MSG_VOICE)) return VoiceHandlerAnswer;
  const int length = message->GetDataLength();
  // HandleControl reads the four-byte magic word without a length check of its own and relies on
  // this test.
  if (length < 8) return VoiceHandlerAnswer;
  static_cast<VoNClient *>(client)->HandleControl(message,
                                                  std::span<const uint8_t>(message->GetData(), size_t(length)));
  return VoiceHandlerAnswer;
}

void VoNClient::HandleControl(NetMessage *message, std::span<const uint8_t> bytes) {
  const uint32_t magic = NetDatagram::ReadU32(bytes.data());
  if (magic == VOICE_CONTROL_MAGIC) {
    // Counted before the message is parsed, so malformed control messages appear in the statistics
    // too.
    CountControlReceived(uint32_t(bytes.size()) + VoiceMessageHeader);
    VoNControlMessage control;
    if (!ReadVoNControlMessage(bytes, control)) return;
    switch (control.type) {
    case VoNControlCodecParams:
      // With replay disabled the parameters make no replayer, and relayed voice of a talker
      // without one is dropped further down.
      if (!_system || !_system->IsReplayDisabled()) OnCodecParams(control.subject, control.payload);
      break;
    case VoNControlLeave:
      RemoveReplayer(control.subject);
      break;
    case VoNControlCliques:
      QueueCliques(message);
      break;
    case VoNControlTunnel: {
      uint8_t source[NetAddressSize] = {};
      message->GetAddress(source);
      // The payload is treated like a datagram from the peer-to-peer channel, with the address of
      // the carrying message as its sender.
      PeerToPeerReceive(control.payload.data(), int32_t(control.payload.size()), source);
      break;
    }
    case VoNControlPeerLost: {
      int32_t peer = 0, reporter = 0;
      if (!ReadVoNPeerLost(control.payload, peer, reporter)) break;
      std::lock_guard<CriticalSection> guard(_peerLock);
      if (VoNPeer *record = FindPeer(uint32_t(reporter))) record->reached = false;
      // Set even when the reporter has no peer record, so the report always marks the topology as
      // changed.
      _topologyChanged = true;
      break;
    }
    default:
      LogDebugLine("Old voice control message %d", int(control.type));
      break;
    }
    return;
  }
  if (magic == VOICE_RELAYED_MAGIC) {
    CountVoiceReceived(uint32_t(bytes.size()) + VoiceMessageHeader);
    uint32_t talker = 0;
    if (!AcceptRelayedVoice(bytes, talker)) return;
    Ref<VoNReplayer> replayer = GetReplayer(talker);
    NetMessagePool *pool = GlobalMessagePool();
    if (!replayer || !pool) return;
    // The replayer keeps a copy: a channel hands its message back to the
    // pool once the receive callback returns.
    Ref<NetMessage> kept = pool->NewMessage(int(bytes.size()));
    if (!kept || size_t(kept->GetDataCapacity()) < bytes.size()) return;
    kept->SetData(bytes.data(), int(bytes.size()));
    replayer->AddPacket(kept);
  }
}

void VoNClient::QueueCliques(NetMessage *message) {
  if (!message) return;
  VoNControlMessage control;
  if (!ReadVoNControlMessage(std::span<const uint8_t>(message->GetData(), size_t(message->GetDataLength())), control))
    return;
  // The count word must be there to be read.
  if (control.payload.size() < 4) return;
  const int32_t count = int32_t(NetDatagram::ReadU32(control.payload.data()));
  // A copy: a channel hands its message back to the pool once the receive
  // callback returns.
  Ref<NetMessage> kept = NewVoNControlNetMessage(control.subject, control.type, control.payload);
  if (!kept) return;
  std::lock_guard<CriticalSection> guard(_mainLock);
  // A count of zero or more starts a new set and a negative one adds to it: counts 5 and -3 leave
  // two messages stored, and a following 4 leaves only its own.
  if (count >= 0) _cliqueMessages.clear();
  _cliqueMessages.push_back(kept);
}

size_t VoNClient::QueuedCliqueMessages() {
  std::lock_guard<CriticalSection> guard(_mainLock);
  return _cliqueMessages.size();
}

void VoNClient::VoNSay(uint32_t playerId, uint8_t channel, float frequency, double seconds) {
  // Held through the whole encoding, so the replayer cannot be removed meanwhile. EncodeBeep takes
  // the channel lock inside it.
  std::lock_guard<CriticalSection> guard(_mainLock);
  LogDebugLine("((Enter VoNSay");
  Ref<VoNReplayer> replayer = _replayers.Get(playerId);
  // A player without a replayer gets one with an 8000 Hz Speex codec, so a beep can be heard
  // before any codec parameters arrive. An existing replayer keeps its own codec.
  if (!replayer) {
    Ref<VoNCodec> codec = new SpeexCodec(VoiceBeepRate);
    replayer = new VoNReplayer(this, playerId, codec);
    _replayers.Insert(playerId, replayer);
    if (_system) _system->SetPlayback(playerId, true);
  }
  LogDebugLine(" ... enter EncodeBeep");
  EncodeBeep(playerId, channel, frequency, seconds, replayer);
  LogDebugLine("))Leave VoNSay");
}

void VoNClient::EncodeBeep(uint32_t playerId, uint8_t channel, float frequency, double seconds,
                           VoNReplayer *replayer) {
  // A negative or undefined length makes no beep (and no huge step count).
  if (!replayer || !replayer->GetCodec() || !std::isfinite(seconds) || seconds <= 0) return;
  const double samples = seconds * VoiceBeepRate;
  // The limit keeps the conversion to int32_t defined for very long beeps, which are dropped
  // whole.
  if (!(samples < double(INT32_MAX))) return;
  const int32_t total = int32_t(samples);
  VoNCodec *codec = replayer->GetCodec();
  NetMessagePool *pool = GlobalMessagePool();
  if (!pool) return;
  Ref<NetChannel> serverChannel = GetChannel();
  const int32_t maxData = VoiceMaxData(serverChannel);
  std::vector<uint8_t> work(VoiceBeepRoom);
  // A beep of 1.2 seconds has 9600 samples and goes out in steps of 4000, 4000 and 1600.
  for (int32_t done = 0; done < total; done += VoiceBeepStep) {
    const int32_t step = std::min(VoiceBeepStep, total - done);
    int32_t bytes = VoiceBeepRoom;
    // The samples already done serve as the phase. With 160 samples to a frame a full step is 25
    // whole frames, so the next step carries the wave on without a jump.
    codec->EncodeTone(work.data(), bytes, frequency, step, done);
    codec->Reset();
    Ref<NetMessage> message = pool->NewMessage(maxData, serverChannel);
    // Skips this step only. The beep clock then stays where it is, because it moves on only after
    // a packet was added.
    if (!message || message->GetDataCapacity() < maxData) continue;
    message->ChangeFlags(0xFFFF, MSG_VOICE);
    const std::span<uint8_t> data(message->GetData(), size_t(maxData));
    WriteVoicePacketHeader(data, VoicePacketHeader{playerId, channel, replayer->BeepClock(), 0, 0});
    // Checked before the copy: with room for 1000 bytes, at most 979 coded bytes are taken.
    if (bytes < 0 || bytes > maxData - VoiceBeepFrame) continue;
    std::memcpy(data.data() + VoicePacketHeaderSize, work.data(), size_t(bytes));
    NetDatagram::WriteU16(data.data() + VoicePacketHeaderSize + size_t(bytes), VoiceChunkEndTag);
    // A step is at most 4000 samples, so it fits the 16-bit field.
    NetDatagram::WriteU16(data.data() + VoiceDurationOffset, uint16_t(step));
    // The payload length includes the two bytes of the end tag: 500 coded bytes are entered as
    // 502.
    NetDatagram::WriteU16(data.data() + VoicePayloadLengthOffset, uint16_t(bytes + 2));
    message->SetDataLength(bytes + 19);
    replayer->AddPacket(message);
    // Each packet carries the clock at its start: from 0, two full steps are stamped 0 and 4000,
    // and the next beep for this replayer goes on from 8000.
    replayer->BeepClock() += uint64_t(step);
  }
}

void VoNTrafficCounters::ResetStatistics() {
  // All four totals are cleared under one lock, so no count can slip in between them.
  std::lock_guard<CriticalSection> guard(_statsLock);
  _voiceReceived = _controlReceived = _voiceSent = _controlSent = VoNTraffic();
}

void VoNTrafficCounters::Count(VoNTraffic &traffic, uint32_t bytes) {
  std::lock_guard<CriticalSection> guard(_statsLock);
  ++traffic.count;
  // Callers pass sizes without the datagram overhead; adding it themselves would count it twice.
  traffic.bytes += bytes + VoNClient::DatagramOverhead;
}

VoNTraffic VoNTrafficCounters::Read(const VoNTraffic &traffic) {
  // The copy is made under the lock, so the message count and the byte total belong to the same
  // moment.
  std::lock_guard<CriticalSection> guard(_statsLock);
  return traffic;
}

void VoNTrafficCounters::CountVoiceReceived(uint32_t bytes) { Count(_voiceReceived, bytes); }
void VoNTrafficCounters::CountControlReceived(uint32_t bytes) { Count(_controlReceived, bytes); }
void VoNTrafficCounters::CountVoiceSent(uint32_t bytes) { Count(_voiceSent, bytes); }
void VoNTrafficCounters::CountControlSent(uint32_t bytes) { Count(_controlSent, bytes); }
VoNTraffic VoNTrafficCounters::VoiceReceived() { return Read(_voiceReceived); }
VoNTraffic VoNTrafficCounters::ControlReceived() { return Read(_controlReceived); }
VoNTraffic VoNTrafficCounters::VoiceSent() { return Read(_voiceSent); }
VoNTraffic VoNTrafficCounters::ControlSent() { return Read(_controlSent); }
