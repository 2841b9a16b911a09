/*
 * Keeps one playback ring per player and a single capture buffer, all on the same audio device,
 * timer source and callback object. A ring is fed by the replayer the client holds for that
 * player, so the replayer must exist before SetPlayback turns it on. Capture is built on first use
 * and stays until StopDevices, which releases everything.
 */
#include "lib/NetTransport/voiceDeviceSystem.hpp"

#include "Es/Framework/appFrame.hpp"

Ref<VoNRecorder> MakeVoNRecorder(VoNClient *client, uint32_t playerId, VoNCodec *codec) {
  return new VoNRecorder(client, playerId, codec);
}

VoNSystemDS::VoNSystemDS(AudioDevice *device, VoNTimerSource *timers)
  : _device(device), _timers(timers ? timers : &VoNTimerSource::Default()), _callbacks(new EventToCallback) {}

VoNSystemDS::~VoNSystemDS() {
  // Buffers are freed while the device and callbacks are still referenced here.
  StopDevices();
  _capture = nullptr;
  _callbacks = nullptr;
  _device = nullptr;
}

// Half a second, cut to a multiple of four: 11025 Hz gives 1378.125, truncated to 1378, so 5512
// samples.
int32_t VoNSystemDS::RingSamples(int32_t sampleRate) { return int32_t(double(sampleRate) * 0.125) * 4; }

void VoNSystemDS::StopDevices() {
  if (_capture) _capture->FreeBuffer();
  _capture = nullptr;
  _playback.ForEach([](uint32_t, VoNSoundBufferDS *ring) { ring->FreeBuffer(); });
  _playback.Clear();
}

// Returns 0 on success and 1 otherwise; switching on twice leaves the existing ring untouched.
int32_t VoNSystemDS::SetPlayback(uint32_t playerId, bool on) {
  if (!on) {
    Ref<VoNSoundBufferDS> ring = _playback.Get(playerId);
    if (!ring) {
      LogErrorLine("VoNSystemDS: Unknown replayer buffer (%d)!", int32_t(playerId));
      return 1;
    }
    // Freed explicitly, because a caller of GetPlaybackBuffer may still hold a reference after the
    // map drops its own.
    ring->FreeBuffer();
    _playback.Remove(playerId);
    return 0;
  }
  Ref<VoNReplayer> replayer = _client ? _client->GetReplayer(playerId) : Ref<VoNReplayer>();
  if (!replayer) return 1;
  if (_playback.Get(playerId)) {
    LogErrorLine("VoNSystemDS: Existing replayer buffer (%d)!", int32_t(playerId));
    return 1;
  }
  Ref<VoNSoundBufferDS> ring = new VoNSoundBufferDS(_callbacks, replayer, _device, _timers);
  _playback.Insert(playerId, ring);
  // The replayer's own rate sizes the ring, so it is set before CreateBuffer.
  ring->SetSampleRate(replayer->GetSampleRate());
  ring->SetSampleBits(_paramBitsPerSample);
  ring->CreateBuffer(RingSamples(ring->GetSampleRate()));
  ring->StartTimer();
  ring->Play();
  return 0;
}

// A suspended ring stays in the map, so resuming needs only Play.
int32_t VoNSystemDS::SuspendPlayback(uint32_t playerId, bool suspend) {
  Ref<VoNSoundBufferDS> ring = _playback.Get(playerId);
  if (!ring) return 1;
  if (suspend)
    ring->StopAndClear();
  else
    ring->Play();
  return 0;
}

int32_t VoNSystemDS::SetCapture(bool on) {
  // Runs for off as well: a first call with false builds the buffer, then stops it.
  if (!_capture) {
    Ref<VoNRecorder> recorder = _client ? _client->GetRecorder() : Ref<VoNRecorder>();
    if (!recorder && _client) {
      VoNCodecInfo info;
      info.SetName("Speex");
      info.codecClass = VoNCodecClassLPC;
      Ref<VoNCodec> codec = CreateCodec(info);
      if (codec) codec->ApplyCaptureParams(_captureParams[0], _captureParams[1], _captureParams[2], _captureParams[3]);
      recorder = _recorderFactory(_client, _client->GetMyId(), codec);
      _client->SetRecorder(recorder);
    }
    _capture = new VoNCaptureBufferDS(_callbacks, recorder, _device, _timers);
    _capture->SetSampleRate(_sampleRate);
    _capture->SetSampleBits(_bitsPerSample);
    _capture->CreateBuffer(RingSamples(_sampleRate));
    _capture->StartTimer();
  }
  if (on)
    _capture->Play();
  else
    _capture->StopAndClear();
  return 0;
}

Ref<VoNSoundBuffer> VoNSystemDS::GetPlaybackBuffer(uint32_t playerId) {
  return Ref<VoNSoundBuffer>(_playback.Get(playerId).GetRef());
}
