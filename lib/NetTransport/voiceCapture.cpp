/*
 * Captures microphone sound into a ring and hands it out in whole blocks. The constructor ties the
 * ring to an event, Start and Stop switch the device, and Poll copies what lies between its own
 * read offset and the device's cursor. If the setup fails the ring stays null, and Start and Poll
 * then do nothing.
 */
#include "lib/NetTransport/voiceCapture.hpp"

#include <cstring>
#include <vector>

#include "Es/Framework/appFrame.hpp"

VoiceCapture::VoiceCapture(AudioDevice *device) {
  if (!device) return;
  AudioFormat format;
  format.sampleRate = SampleRate;
  format.bitsPerSample = 16;
  if (device->CreateCaptureRing(format, RingBytes, _ring) != AudioResult::Ok || !_ring) {
    Release();
    return;
  }
  _event = Platform::CreateEvent(false, false);
  std::vector<uint32_t> positions;
  // The positions are 1279, 2559 and so on up to 20479, the last byte of each of the 16 blocks.
  for (uint32_t end = BlockBytes; end <= RingBytes; end += BlockBytes) positions.push_back(end - 1);
  if (!_event || !_ring->SetNotifications(positions, _event)) Release();
}

VoiceCapture::~VoiceCapture() {
  if (_ring && _capturing) _ring->Stop();
  Release();
}

void VoiceCapture::Release() {
  if (_event) Platform::CloseHandle(_event);
  _event = nullptr;
  _ring = nullptr;
}

void VoiceCapture::Start() {
  if (!_ring || _capturing) return;
  _ring->Start();
  _capturing = true;
  LogDebugLine("Voice capturing started.");
}

void VoiceCapture::Stop() {
  if (!_ring) {
    _capturing = false;
    return;
  }
  if (!_capturing) return;
  _ring->Stop();
  _capturing = false;
  LogDebugLine("Voice capturing stopped.");
}

bool VoiceCapture::Poll(AutoArray<uint8_t> &out) {
  if (!_ring || !_event || Platform::WaitForSingle(_event, 0) != Platform::WaitObject0) return false;
  uint32_t captured = 0, read = 0;
  _ring->GetCursors(captured, read);
  captured %= RingBytes;
  // Adding the ring size keeps the difference from going below zero: a cursor at 1280 and an
  // offset of 19200 give 2560, two blocks across the wrap.
  const uint32_t waiting = (captured + RingBytes - _readOffset) % RingBytes;
  const uint32_t bytes = waiting - waiting % BlockBytes;
  if (bytes == 0) return false;
  void *part1 = nullptr, *part2 = nullptr;
  uint32_t bytes1 = 0, bytes2 = 0;
  if (!_ring->Lock(_readOffset, bytes, part1, bytes1, part2, bytes2)) return false;
  const uint32_t length = (part1 ? bytes1 : 0) + (part2 ? bytes2 : 0);
  out.Realloc(int(length));
  out.Resize(int(length));
  if (part1 && bytes1 > 0) std::memcpy(out.Data(), part1, bytes1);
  if (part2 && bytes2 > 0) std::memcpy(out.Data() + (part1 ? bytes1 : 0), part2, bytes2);
  _ring->Unlock(part1, bytes1, part2, bytes2);
  _readOffset = (_readOffset + length) % RingBytes;
  return true;
}
