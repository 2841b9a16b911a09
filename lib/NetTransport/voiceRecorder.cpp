/*
 * Splits captured samples into frames and packs them as coded or silence chunks into voice
 * packets. Process drives it: per frame it updates the DC offset, asks IsSilent, opens a packet if
 * needed, writes a chunk and closes the packet once it is long, nearly full or its channel byte is
 * outdated. _position is the clock of the sent stream and stamps each packet's start and duration.
 * _writePtr and _room have meaning only between OpenPacket and ClosePacket.
 */
#include "lib/NetTransport/voiceRecorder.hpp"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <mutex>
#include <vector>

#include "lib/NetTransport/netClock.hpp"
#include "lib/NetTransport/netMessagePool.hpp"
#include "lib/NetTransport/netPeer.hpp"
#include "lib/NetTransport/voiceClient.hpp"
#include "lib/NetTransport/voiceForms.hpp"
#include "lib/NetTransport/voiceSystem.hpp"

namespace {

// Frames the DC offset is averaged over before it follows a running mean.
constexpr int32_t RecorderDCFrames = 200;
// Voice detection: an absolute floor and a share of the noise level.
constexpr float RecorderQuietPeak = 0.04f;
constexpr float RecorderQuietShare = 0.08f;
// Counted down before it is tested, so the first three quiet frames after speech are still sent
// and the fourth is silent.
constexpr int32_t RecorderHangover = 4;
// Header and the room kept for a chunk tag and the terminator.
constexpr int32_t RecorderPacketReserve = 21;
// A silence chunk: its tag and its sample count.
constexpr uint32_t RecorderSilenceChunk = 4;
constexpr uint32_t RecorderTagBytes = 2;

} // namespace

VoNRecorder::VoNRecorder(VoNClient *client, uint32_t playerId, VoNCodec *codec)
  : _client(client), _playerId(playerId), _codec(codec) {
  if (_codec) {
    VoNCodecInfo info;
    _codec->GetInfo(info);
    _sampleRate = info.sampleRate;
    _bitsPerSample = info.sampleBits;
    _frameSamples = info.minFrameSamples;
    _maxChunkSamples = info.maxFrameSamples;
    _packetDuration = std::max(_sampleRate / 4, _maxChunkSamples);
    VoNSystem *system = _client ? _client->GetSystem() : nullptr;
    _codec->SetQuality(system ? system->GetCodecQuality() : DefaultQuality);
  }
  // Backdated by a whole interval so the first Process call queues the parameters. If the clock is
  // still below the interval, the unsigned wrap cancels out in the later subtraction.
  _lastParamsTime = NetTimeUs() - ParamsIntervalUs;
}

VoNRecorder::~VoNRecorder() = default;

void VoNRecorder::SetQuality(int32_t quality) {
  if (_codec) _codec->SetQuality(quality);
}

int32_t VoNRecorder::SetPacketDuration(double seconds) {
  const int32_t d = int32_t(seconds * _sampleRate);
  _packetDuration = std::max(d, _maxChunkSamples);
  return d;
}

// Reads a copy, so the caller's position stays put. After 200 means, _dcSum gives up one average
// share for each mean it gains: a sum of 2000 and a mean of 210 make 2000 + 210 - 10 = 2200, and
// the offset goes from 10 to 11.
int32_t VoNRecorder::UpdateDC(const SampleRegion &region) {
  SampleRegion rest = region;
  const int64_t n = rest.Length();
  int64_t sum = 0;
  for (int64_t i = 0; i < n; ++i) sum += rest.Read(_bitsPerSample);
  const int32_t mean = n > 0 ? int32_t(sum / n) : 0;
  if (_dcCount < RecorderDCFrames) {
    _dcSum += mean;
    ++_dcCount;
  } else {
    _dcSum = _dcSum + mean - _dcSum / _dcCount;
  }
  return DC();
}

bool VoNRecorder::IsSilent(const SampleRegion &region, int32_t samples, bool update) {
  if (samples <= 0 || region.Length() == 0) return true;
  SampleRegion frame = region;
  const int32_t dc = DC();
  int32_t largest = 0;
  for (int32_t i = 0; i < samples; ++i) largest = std::max(largest, std::abs(frame.Read(_bitsPerSample) - dc));
  const float peak = float(largest) * SampleScale();
  // Compared with the noise level before this frame changes it. The share exceeds the floor once
  // the level passes 0.5; at a level of 1.0 the limit is 0.08, about 2621 in 16-bit samples.
  const bool quiet = peak < RecorderQuietPeak || peak < RecorderQuietShare * _noiseLevel;
  if (update) {
    if (peak > _noiseLevel)
      _noiseLevel = peak;
    else if (quiet)
      _noiseLevel = _noiseLevel * 0.995f + peak * 0.005f;
    else
      _noiseLevel = _noiseLevel * 0.98f + peak * 0.02f;
  }
  // Also runs when update is false: a look-ahead that finds sound reloads the hang-over, so quiet
  // frames just before the sound are encoded rather than marked as silence.
  if (quiet) {
    if (_hangover > 0) --_hangover;
  } else {
    _hangover = RecorderHangover;
  }
  // A codec that handles silence itself is given quiet frames too; for it only an empty request
  // counts as silent.
  return !_codec->HandlesSilence() && _hangover == 0;
}

float VoNRecorder::Gain(const SampleRegion &region, int32_t samples) {
  SampleRegion stretch = region;
  double squares = 0;
  int32_t largest = 0;
  for (int32_t i = 0; i < samples; ++i) {
    const int32_t s = stretch.Read(_bitsPerSample);
    squares += double(s) * double(s);
    largest = std::max(largest, std::abs(s));
  }
  const double dc = DC();
  const float powerScale = _bitsPerSample <= 8 ? 1.0f / 16384.0f : 1.0f / 1073741824.0f;
  const float power = float(std::max(squares / samples - dc * dc, 1.0)) * powerScale;
  // Weighted by sample counts: the first call has weight 0 and takes its own power as the average.
  _powerAvg = (float(_powerWeight) * _powerAvg + power * float(samples)) / float(samples + _powerWeight);
  if (_powerWeight < _sampleRate * 80)
    _powerWeight += samples;
  else
    _powerWeight = _sampleRate * 80;
  // An average power of 0.08 gives sqrt(0.25) = 0.5; one of 0.0002 reaches the upper limit of 10.
  const float gainFactor = std::clamp(std::sqrt(0.02f / _powerAvg), 0.1f, 10.0f);
  const float x = float(largest) * SampleScale() * gainFactor;
  float g;
  // Without clipping the limiter drifts towards 1, weighted by half the samples. A peak that would
  // clip pulls it towards 1 / x with the weight of half a second, so short loud stretches count
  // far more.
  if (x <= 1) {
    g = (float(samples) * 0.5f + float(_limiterWeight) * _limiterGain) / (float(_limiterWeight) + float(samples) * 0.5f);
  } else {
    const float h = float(_sampleRate / 2);
    g = ((1 / x) * h + float(_limiterWeight) * _limiterGain) / (h + float(_limiterWeight));
  }
  _limiterGain = std::clamp(g, 0.75f, 1.0f);
  if (_limiterWeight < _sampleRate * 5)
    _limiterWeight += samples;
  else
    _limiterWeight = _sampleRate * 5;
  return _limiterGain * gainFactor;
}

void VoNRecorder::QueueParams(uint64_t now) {
  // Stamped before the early returns, so a failed attempt waits a full interval instead of
  // repeating on the next call.
  _lastParamsTime = now;
  if (!_client || !_codec) return;
  std::vector<uint8_t> params(_codec->WriteParams(nullptr));
  _codec->WriteParams(params.data());
  std::vector<uint8_t> bytes(VoNControlHeaderSize + params.size());
  if (!WriteVoNControlMessage(bytes, _playerId, VoNControlCodecParams, params)) return;
  _client->QueueVoice(bytes.data(), int32_t(bytes.size()), 0, nullptr, 0, true);
}

bool VoNRecorder::OpenPacket(NetChannel *channel) {
  NetMessagePool *pool = GlobalMessagePool();
  if (!pool) return false;
  const int32_t maxData = int32_t(channel ? channel->GetMaxMessageData() : NetPeer::DefaultMaxMessageData);
  if (maxData < RecorderPacketReserve + int32_t(RecorderSilenceChunk)) return false;
  // Each packet starts from a reset codec, matching the replayer's reset at the end of a packet.
  _codec->Reset();
  Ref<NetMessage> message = pool->NewMessage(maxData, channel);
  if (!message || message->GetDataCapacity() < maxData) return false;
  message->ChangeFlags(0xFFFF, MSG_VOICE);
  const uint8_t channelByte = _client ? _client->GetChannelByte() : 0;
  WriteVoicePacketHeader(std::span<uint8_t>(message->GetData(), size_t(maxData)),
                         VoicePacketHeader{_playerId, channelByte, _position, 0, 0});
  _message = message;
  _packetStart = _position;
  _writePtr = message->GetData() + VoicePacketHeaderSize;
  // Coded bytes may fill all of _room, because the reserve keeps the chunk's tag and the
  // terminator outside it.
  _room = uint32_t(maxData - RecorderPacketReserve);
  return true;
}

bool VoNRecorder::WriteSilence(int32_t samples) {
  // The room already keeps the terminator's two bytes beyond it.
  if (_room < RecorderSilenceChunk || samples < 0 || samples > 0xFFFF) return false;
  NetDatagram::WriteU16(_writePtr, VoiceChunkSilenceTag);
  NetDatagram::WriteU16(_writePtr + 2, uint16_t(samples));
  _writePtr += RecorderSilenceChunk;
  _room -= RecorderSilenceChunk;
  return true;
}

void VoNRecorder::ClosePacket() {
  Ref<NetMessage> message = _message;
  _message = nullptr;
  if (!message) return;
  uint8_t *data = message->GetData();
  NetDatagram::WriteU16(_writePtr, VoiceChunkEndTag);
  const size_t payload = size_t(_writePtr + RecorderTagBytes - (data + VoicePacketHeaderSize));
  NetDatagram::WriteU16(data + VoiceDurationOffset, uint16_t(_position - _packetStart));
  NetDatagram::WriteU16(data + VoicePayloadLengthOffset, uint16_t(payload));
  const int32_t length = int32_t(VoicePacketHeaderSize + payload);
  message->SetDataLength(length);
  _writePtr = nullptr;
  _room = 0;
  if (!_client) return;
  if (_client->GetPeerChannel()) {
    // The lock covers both reading the target list and the queueing that uses it.
    std::lock_guard<CriticalSection> guard(_client->PeerLock());
    const std::vector<VoNTarget> targets = _client->GetTargets();
    _client->QueueVoice(data, length, int32_t(VoicePacketHeaderSize), targets.data(), int32_t(targets.size()),
                        false);
    return;
  }
  _client->CountVoiceSent(uint32_t(length) + VoNClient::MessageOverhead - VoNClient::DatagramOverhead);
  message->Send(false);
}

int32_t VoNRecorder::Process(VoNSoundBuffer &buffer, int32_t position, int32_t required, int32_t available) {
  if (!_codec || _frameSamples <= 0) return 0;
  // The channel stays alive for the call.
  Ref<NetChannel> channel = _client ? _client->GetChannel() : Ref<NetChannel>();
  const uint64_t now = NetTimeUs();
  if (now - _lastParamsTime >= ParamsIntervalUs) QueueParams(now);
  if (available < _frameSamples) return 0;

  SampleRegion region;
  buffer.GetRegion(position, available, region);
  int32_t consumed = 0;
  bool stop = false;
  bool firstSilence = true;
  while (!stop && consumed + _frameSamples <= available) {
    const int32_t rest = available - consumed;
    const int32_t dc = UpdateDC(region);
    const bool transmitting = _client && _client->IsTransmitting();
    // Without transmission IsSilent is not called here, so the noise level keeps its value until
    // the player transmits again.
    const bool silent = !transmitting || IsSilent(region, _frameSamples, true);
    if (!_message) {
      // The two are equal at the start and right after speech; then even a silent frame opens a
      // packet, so the beginning of the pause is marked in the stream.
      if (silent && _position != _lastVoicedEnd) {
        // The silence is marked already: only the clock moves, once a call.
        region.Skip(_bitsPerSample, _frameSamples);
        if (firstSilence) {
          _position += uint64_t(_frameSamples);
          firstSilence = false;
        }
        consumed += _frameSamples;
        continue;
      }
      if (!OpenPacket(channel)) break;
    }
    int32_t n = 0;
    if (silent) {
      n = _frameSamples;
      // With frames of 160, a longest chunk of 960 and 500 samples left, one chunk covers all 500.
      // While transmitting, sound found among them cuts it back to 160.
      if (_maxChunkSamples > _frameSamples && rest > _frameSamples) {
        n = std::min(_maxChunkSamples, rest);
        if (transmitting && !IsSilent(region, n, false)) n = _frameSamples;
      }
      if (!WriteSilence(n)) {
        ClosePacket();
        continue;
      }
      region.Skip(_bitsPerSample, n);
    } else {
      firstSilence = true;
      int32_t bytes = int32_t(_room);
      n = _frameSamples;
      const float gain = Gain(region, rest);
      // n and bytes go in as limits and come back as samples taken and bytes written. Nothing
      // skips region on this path, so the codec has to advance it.
      _codec->Encode(region, n, _writePtr + RecorderTagBytes, bytes, dc, gain);
      if (n > 0) {
        bytes = std::clamp(bytes, 0, int32_t(_room));
        if (bytes == int32_t(RecorderTagBytes)) {
          // Two coded bytes read as a silence tag: mark the samples as silence.
          NetDatagram::WriteU16(_writePtr, VoiceChunkSilenceTag);
          NetDatagram::WriteU16(_writePtr + 2, uint16_t(n));
        } else {
          NetDatagram::WriteU16(_writePtr, uint16_t(bytes));
        }
        _writePtr += RecorderTagBytes + uint32_t(bytes);
        // 100 coded bytes in a room of 100 use 102 with the tag; the plain subtraction would wrap,
        // so the room becomes 0.
        _room = _room >= RecorderTagBytes + uint32_t(bytes) ? _room - RecorderTagBytes - uint32_t(bytes) : 0;
      } else {
        // The codec took no samples: the rest of the required amount is marked as silence, and the
        // loop ends rather than offering the same samples again.
        const int32_t owed = std::min(required, available) - consumed;
        if (owed > 0 && WriteSilence(owed)) {
          region.Skip(_bitsPerSample, owed);
          n = owed;
        }
        stop = true;
      }
    }
    _position += uint64_t(n);
    if (!silent) _lastVoicedEnd = _position;
    consumed += n;
    if (_message) {
      const uint8_t headerByte = _message->GetData()[4];
      const uint8_t channelByte = _client ? _client->GetChannelByte() : headerByte;
      // One channel byte holds for the whole packet, so a change ends it. The room test keeps
      // enough space for the codec's largest frame.
      if (channelByte != headerByte || _position > _packetStart + uint64_t(_packetDuration) ||
          _room < uint32_t(std::max(_codec->GetMaxFrameBytes(), 0)))
        ClosePacket();
    }
  }
  buffer.CommitRegion(consumed, region);
  return consumed;
}
