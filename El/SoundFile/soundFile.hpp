#pragma once
// Sounds read as decoded 16-bit PCM through one counted interface,
// WaveStream, whatever their file format: RIFF/WAVE, Ogg Vorbis, and the
// packed sound format, which stores PCM raw or delta-packed at 8 or 4 bits
// per sample. Sounds are opened by name through the archive-aware file
// stream, so sounds inside banks and plain files are read alike.
//
// Packed sound file (any name not ending in ".wav" or ".ogg"): an optional
// 8-byte header "WSS\0", the packing (0, 4 or 8), 3 unused bytes; then an
// 18-byte WaveFormat and the samples to the end of the file.

#include <cstdint>

#include "El/QStream/fileBuffer.hpp"
#include "Es/Types/refCount.hpp"

#pragma pack(push, 2)
struct WaveFormat {
  uint16_t formatTag = 0; // 1 = PCM
  uint16_t channels = 0;
  uint32_t samplesPerSec = 0;
  uint32_t avgBytesPerSec = 0;
  uint16_t blockAlign = 0;
  uint16_t bitsPerSample = 0;
  uint16_t extraSize = 0; // always 0 from these readers
};
#pragma pack(pop)
static_assert(sizeof(WaveFormat) == 18, "WaveFormat is the 18-byte file record");

constexpr uint16_t WaveFormatPcm = 1;

class QFBank;

class WaveStream : public RefCount {
public:
  // Bytes of decoded PCM.
  virtual uint32_t GetSize() const = 0;
  virtual void GetFormat(WaveFormat &format) const = 0;
  // Reads decoded PCM at a byte offset; returns the bytes delivered.
  virtual int GetData(void *dst, int offset, int size) = 0;
  // Asks for a range to be made ready; true when it can be read now.
  virtual bool RequestData(int priority, int offset, int size) { return true; }
  // Whether the sound is read from that bank.
  virtual bool FromArchive(const QFBank *bank) const { return false; }
  // Long enough to be streamed rather than loaded whole.
  virtual bool IsLong(bool flag) const = 0;

  // Silence before 0 (counted) and after the data (not counted).
  virtual int GetDataClipped(void *dst, int offset, int size);
  // Offsets past the end wrap; after the end the data is read once more
  // from 0; the rest is silence.
  virtual int GetDataLooped(void *dst, int offset, int size);
  virtual bool RequestDataClipped(int priority, int offset, int size);
  virtual bool RequestDataLooped(int priority, int offset, int size);
};

// The data of a plain or delta-packed sound.
struct SoundFile {
  Ref<IFileBuffer> buffer;
  uint32_t dataOffset = 0;
  uint32_t storedSize = 0;
  int32_t deltaPack = 0; // 0, 8 (one byte per sample) or 4 (one nibble)
  uint32_t lastEnd = 0;  // decoded offset where the last decode ended
  int32_t lastValue = 0; // running sample value there
  WaveFormat format;

  uint32_t DecodedSize() const;
};

class WaveStreamPlain : public WaveStream {
public:
  explicit WaveStreamPlain(const SoundFile &file) : _file(file) {}

  uint32_t GetSize() const override { return _file.DecodedSize(); }
  void GetFormat(WaveFormat &format) const override { format = _file.format; }
  int GetData(void *dst, int offset, int size) override;
  bool RequestData(int priority, int offset, int size) override;
  bool FromArchive(const QFBank *bank) const override;
  bool IsLong(bool flag) const override;

private:
  int Decode(char *dst, uint32_t offset, uint32_t size);
  int32_t RunningValueAt(uint32_t storedBytes, bool nibbles);

  SoundFile _file;
};

// Delta steps of the packed formats. DeltaTable8()[b] for the packed byte b
// taken as signed (-128 decodes as 0); DeltaTable4()[n] for a nibble (15
// decodes as 0). Built on first use.
const int32_t *DeltaTable8();
const int32_t *DeltaTable4();

// Reads the name as the text from its last '.' says (".wav", ".ogg", exact
// case; anything else is a packed sound). False: not ready yet, call again
// (only without wait). True: done, with sound set when one was opened.
bool OpenSound(const char *name, Ref<WaveStream> &sound, bool wait);
Ref<WaveStream> OpenWaveFile(const char *name);
bool OpenOggFile(const char *name, Ref<WaveStream> &sound, bool wait);
bool OpenPackedSound(const char *name, Ref<WaveStream> &sound, bool wait);

// The readers over an opened stream (a file, a bank entry or memory); name
// is for messages.
Ref<WaveStream> ReadWaveFile(QIStreamDataSource &in, const char *name);
Ref<WaveStream> ReadPackedSound(QIStreamDataSource &in);
Ref<WaveStream> ReadOggFile(QIStreamDataSource &in);
