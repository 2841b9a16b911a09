#pragma once
// The voice system over an audio device: one playback ring per heard
// player, made when the player's playback is switched on, and one capture
// ring that feeds the local recorder, all serviced by one event-to-callback
// thread.
#include <cstdint>

#include "lib/NetTransport/audioDevice.hpp"
#include "lib/NetTransport/eventToCallback.hpp"
#include "lib/NetTransport/playerRefMap.hpp"
#include "lib/NetTransport/voiceRings.hpp"
#include "lib/NetTransport/voiceSystem.hpp"

using PlaybackBufferMap = PlayerRefMap<VoNSoundBufferDS>;

// Makes the local recorder for the capture ring.
using VoNRecorderFactory = Ref<VoNRecorder> (*)(VoNClient *client, uint32_t playerId, VoNCodec *codec);
Ref<VoNRecorder> MakeVoNRecorder(VoNClient *client, uint32_t playerId, VoNCodec *codec);

class VoNSystemDS : public VoNSystem {
public:
  // Without a device (null) every playback ring fails to be made.
  explicit VoNSystemDS(AudioDevice *device, VoNTimerSource *timers = &VoNTimerSource::Default());
  ~VoNSystemDS() override;

  // Releases the capture ring and every playback ring.
  void StopDevices() override;
  // Off: frees and forgets the player's ring (1 with an error line when it
  // has none). On: makes, sizes, starts and plays a ring for the player's
  // replayer (1 without a replayer, or with an error line when the player
  // already has a ring).
  int32_t SetPlayback(uint32_t playerId, bool on) override;
  // Stops and silences, or plays again, the player's ring; 1 without one.
  int32_t SuspendPlayback(uint32_t playerId, bool suspend) override;
  // The first call makes the recorder (with a Speex codec, when the client
  // has none) and the capture ring; then capture starts or stops.
  int32_t SetCapture(bool on) override;
  Ref<VoNSoundBuffer> GetPlaybackBuffer(uint32_t playerId) override;

  void SetRecorderFactory(VoNRecorderFactory factory) { _recorderFactory = factory; }
  Ref<VoNCaptureBufferDS> GetCaptureBuffer() { return _capture; }
  EventToCallback *GetCallbacks() const { return _callbacks.GetRef(); }

private:
  // Samples of a ring at the rate: half a second, a whole number of quarters.
  static int32_t RingSamples(int32_t sampleRate);

  Ref<AudioDevice> _device;
  VoNTimerSource *_timers;
  Ref<EventToCallback> _callbacks;
  PlaybackBufferMap _playback;
  Ref<VoNCaptureBufferDS> _capture;
  VoNRecorderFactory _recorderFactory = &MakeVoNRecorder;
};
