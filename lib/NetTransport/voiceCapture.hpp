#pragma once
// The microphone for speech recognition: a capture ring of its own at 16000
// Hz mono 16-bit (independent of the voice-over-network capture ring) of 16
// blocks of 40 ms, whose device sets one automatic-reset event each time a
// block is full. Poll hands over the whole blocks captured since the last
// poll without waiting.
#include <cstdint>

#include "Es/Containers/array.hpp"
#include "Es/Platform/sysSync.hpp"
#include "lib/NetTransport/audioDevice.hpp"

class VoiceCapture {
public:
  static constexpr int32_t SampleRate = 16000;
  static constexpr uint32_t BlockBytes = 1280;
  static constexpr uint32_t RingBytes = 20480;

  // Makes the capture ring with a notification at the last byte of each
  // block; when any of it fails nothing is kept and the capture is inert.
  explicit VoiceCapture(AudioDevice *device);
  ~VoiceCapture();
  VoiceCapture(const VoiceCapture &) = delete;
  VoiceCapture &operator=(const VoiceCapture &) = delete;

  void Start();
  void Stop();
  // The blocks captured since the last poll, when the event was signalled;
  // false (out untouched) otherwise.
  bool Poll(AutoArray<uint8_t> &out);

  bool IsCapturing() const { return _capturing; }
  bool HasRing() const { return _ring != nullptr; }
  uint32_t GetReadOffset() const { return _readOffset; }

private:
  void Release();

  Ref<AudioRing> _ring;
  Platform::Handle _event = nullptr;
  uint32_t _readOffset = 0;
  bool _capturing = false;
};
