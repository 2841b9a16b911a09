// Ogg Vorbis sounds, decoded by libvorbisfile reading the system's own
// stream through callbacks.
#include <vorbis/vorbisfile.h>

#include <algorithm>
#include <cstring>

#include "El/Common/perfLog.hpp"
#include "El/QStream/qbank.hpp"
#include "El/SoundFile/soundFile.hpp"
#include "Es/Framework/appFrame.hpp"

namespace {

constexpr uint32_t OggOpenProbe = 32768; // bytes made ready at each end before opening
constexpr int OggOpenPriority = 1;
constexpr int64_t OggLongSamples = 65536;
constexpr uint32_t OggRequestUnit = 32768;
constexpr uint32_t OggRequestSlack = 49151;

// The decoder state in _file keeps the address of _in, so an object must stay where it was built;
// copying it would leave the copy reading through the other object's stream.
class WaveStreamOGG : public WaveStream {
public:
  explicit WaveStreamOGG(const QIStreamDataSource &in);
  ~WaveStreamOGG() override;
  WaveStreamOGG(const WaveStreamOGG &) = delete;
  WaveStreamOGG &operator=(const WaveStreamOGG &) = delete;

  bool IsOpened() const { return _opened; }

  uint32_t GetSize() const override;
  void GetFormat(WaveFormat &format) const override;
  int GetData(void *dst, int offset, int size) override;
  bool RequestData(int priority, int offset, int size) override;
  bool FromArchive(const QFBank *bank) const override;
  bool IsLong(bool flag) const override;

private:
  static size_t ReadCallback(void *ptr, size_t size, size_t count, void *source);
  static int SeekCallback(void *source, ogg_int64_t offset, int origin);
  static int CloseCallback(void *source) { return 0; }
  static long TellCallback(void *source);
  void MoveTo(int offset);

  QIStreamDataSource _in;
  mutable OggVorbis_File _file;
  bool _opened = false;
  int _stream = 0;
  uint64_t _position = 0; // decoded bytes from the start
  WaveFormat _format;
};

// Plays the part of fread. The request is cut to the bytes left, and 0 tells libvorbisfile that
// the data has ended. The library reads with item size 1, so the byte count returned is also the
// item count.
size_t WaveStreamOGG::ReadCallback(void *ptr, size_t size, size_t count, void *source) {
  auto *in = static_cast<QIStreamDataSource *>(source);
  uint64_t want = uint64_t(size) * count;
  uint32_t position = in->TellG();
  uint32_t left = in->DataSize() > position ? in->DataSize() - position : 0;
  want = std::min<uint64_t>(want, left);
  if (want == 0) return 0;
  int got = in->Read(ptr, static_cast<int>(want));
  return got > 0 ? static_cast<size_t>(got) : 0;
}

// The target is clamped to the data, both ends included: SEEK_END with offset 0 lands on DataSize,
// which is how the library learns the length. Returning 0 rather than -1 marks the stream as
// seekable, which ov_pcm_total and ov_pcm_seek depend on.
int WaveStreamOGG::SeekCallback(void *source, ogg_int64_t offset, int origin) {
  auto *in = static_cast<QIStreamDataSource *>(source);
  int64_t base;
  switch (origin) {
  case SEEK_SET:
    base = 0;
    break;
  case SEEK_CUR:
    base = in->TellG();
    break;
  case SEEK_END:
    base = in->DataSize();
    break;
  default:
    return 0;
  }
  int64_t target = std::clamp<int64_t>(base + offset, 0, in->DataSize());
  in->SeekG(static_cast<uint32_t>(target));
  return 0;
}

long WaveStreamOGG::TellCallback(void *source) {
  return static_cast<long>(static_cast<QIStreamDataSource *>(source)->TellG());
}

WaveStreamOGG::WaveStreamOGG(const QIStreamDataSource &in) : _in(in) {
  PROFILE_SCOPE(oggOP, "other");
  std::memset(&_file, 0, sizeof(_file));
  ov_callbacks callbacks{&ReadCallback, &SeekCallback, &CloseCallback, &TellCallback};
  _in.SeekG(0);
  // On failure the library has already released its state, so _opened stays false and the
  // destructor makes no ov_clear call.
  if (ov_open_callbacks(&_in, &_file, nullptr, 0, callbacks) < 0) return;
  _opened = true;
  _stream = 0;
  vorbis_info *info = ov_info(&_file, -1);
  _format.formatTag = WaveFormatPcm;
  _format.bitsPerSample = 16;
  if (info) {
    _format.channels = static_cast<uint16_t>(info->channels);
    _format.samplesPerSec = static_cast<uint32_t>(info->rate);
  }
  _format.blockAlign = static_cast<uint16_t>(_format.channels * 2);
  _format.avgBytesPerSec = _format.samplesPerSec * _format.channels * 2;
  // A stream without channels cannot be decoded into frames.
  if (_format.channels == 0) {
    // MoveTo divides by the channel count. Dropping _opened along with the decoder state also
    // keeps the destructor from clearing it a second time.
    ov_clear(&_file);
    _opened = false;
  }
}

WaveStreamOGG::~WaveStreamOGG() {
  if (_opened) ov_clear(&_file);
}

uint32_t WaveStreamOGG::GetSize() const {
  if (!_opened) return 0;
  // Counts frames over all logical bitstreams (-1), not samples of single channels: 100000 stereo
  // frames give 400000 bytes. Errors are negative and count as an empty sound.
  ogg_int64_t samples = ov_pcm_total(&_file, -1);
  if (samples <= 0) return 0;
  uint64_t bytes = uint64_t(samples) * _format.channels * 2;
  return static_cast<uint32_t>(std::min<uint64_t>(bytes, 0xFFFFFFFFu));
}

void WaveStreamOGG::GetFormat(WaveFormat &format) const {
  PROFILE_SCOPE(oggGF, "other");
  if (_opened) {
    format = _format;
    return;
  }
  format = WaveFormat();
  format.formatTag = WaveFormatPcm;
  format.channels = 1;
  format.samplesPerSec = 22000;
  format.avgBytesPerSec = 44000;
  format.blockAlign = 2;
  format.bitsPerSample = 16;
}

// Compares frames, whatever the flag: 65536 of them last about 1.5 seconds at 44100 Hz.
bool WaveStreamOGG::IsLong(bool flag) const {
  return _opened && ov_pcm_total(&_file, -1) > OggLongSamples;
}

bool WaveStreamOGG::FromArchive(const QFBank *bank) const {
  return _in.GetSource() && _in.GetSource()->BelongsTo(bank);
}

// Seeks only when the offset is not where the last read ended, so sequential reads spare the
// decoder a restart. ov_pcm_seek takes a frame index: byte 4000 of a stereo sound is frame 1000.
void WaveStreamOGG::MoveTo(int offset) {
  if (offset < 0 || uint64_t(offset) == _position) return;
  int result = ov_pcm_seek(&_file, offset / (_format.channels * 2));
  if (result != 0) LogDebugLine("Error %d while seeking", result);
  _position = static_cast<uint64_t>(offset);
}

int WaveStreamOGG::GetData(void *dst, int offset, int size) {
  PROFILE_SCOPE(oggGD, "other");
  if (!_opened || size <= 0) return 0;
  MoveTo(offset);
  char *out = static_cast<char *>(dst);
  int produced = 0;
  while (produced < size) {
    int stream = 0;
    // One call may deliver far less than asked, hence the loop. The arguments 0, 2, 1 ask for
    // little-endian, 16-bit, signed samples. A result of 0 is the normal end of the sound.
    long got = ov_read(&_file, out + produced, size - produced, 0, 2, 1, &stream);
    if (stream != _stream) {
      LogDebugLine("Stream %d", stream);
      _stream = stream;
    }
    if (got <= 0) {
      LogDebugLine("Stream read error");
      break;
    }
    produced += static_cast<int>(got);
  }
  _position += static_cast<uint64_t>(produced);
  return produced;
}

bool WaveStreamOGG::RequestData(int priority, int offset, int size) {
  if (!_opened) return true;
  // The decoder moves first, so that TellG gives the place in the compressed data where decoding
  // will go on; a GetData at the same offset then needs no seek.
  MoveTo(offset);
  uint32_t p = _in.TellG();
  // Takes a quarter of the decoded size as the compressed size; the slack keeps the end at least
  // 16384 bytes beyond that even after rounding down. With p = 100000 and size = 8192 the sum is
  // 151199, rounded to 131072, so 31072 bytes are requested.
  uint64_t end = uint64_t(p) + static_cast<uint32_t>(std::max(size / 4, 1)) + OggRequestSlack;
  end = end / OggRequestUnit * OggRequestUnit;
  if (end <= p) return true;
  return _in.RequestRange(nullptr, nullptr, priority, p, static_cast<uint32_t>(end - p));
}

} // namespace

Ref<WaveStream> ReadOggFile(QIStreamDataSource &in) {
  Ref<WaveStreamOGG> sound = new WaveStreamOGG(in);
  if (!sound->IsOpened()) return nullptr;
  return sound.GetRef();
}

bool OpenOggFile(const char *name, Ref<WaveStream> &sound, bool wait) {
  sound.Free();
  QIFStreamB in;
  in.AutoOpen(name);
  if (in.Failed() || in.DataSize() == 0) return true;
  if (!wait) {
    // Opening a seekable stream reads the headers at the start and the last pages for the length,
    // so both ends must be ready or the open would block.
    if (!in.RequestRange(nullptr, nullptr, OggOpenPriority, 0, OggOpenProbe)) return false;
    uint32_t size = in.DataSize();
    if (size > OggOpenProbe) {
      uint32_t rest = size - OggOpenProbe;
      // The second range never overlaps the first: 100000 bytes ask for 67232 to the end, 40000
      // bytes only for the 7232 after the first 32768.
      bool ready = rest >= OggOpenProbe
                       ? in.RequestRange(nullptr, nullptr, OggOpenPriority, rest, OggOpenProbe)
                       : in.RequestRange(nullptr, nullptr, OggOpenPriority, OggOpenProbe, rest);
      if (!ready) return false;
    }
  }
  sound = ReadOggFile(in);
  return true;
}
