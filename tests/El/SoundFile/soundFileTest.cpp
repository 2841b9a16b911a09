/*
 * Builds small sound files in memory, writes them to a temporary folder, opens them through
 * OpenSound and compares the bytes read back with the samples that went in. The helpers nest: Fmt
 * makes a format record, Chunk wraps it, Riff joins chunks into a WAVE file, and PackedFile puts a
 * record in front of packed or raw data. OpenSound returning true means only that the work is
 * done, so the tests look at the Ref to learn whether there is a sound. Where outside tools are
 * installed, their decoded output serves as a second reference.
 */
#include "El/SoundFile/soundFile.hpp"

#include <gtest/gtest.h>

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "Es/Framework/appFrame.hpp"
#include "tests/support/runProgram.hpp"
#include "tests/support/tempDir.hpp"

namespace {

// Records the frame's lines as "kind: text".
class Lines final : public AppFrameFunctions {
public:
  // Installs itself as the global frame and puts the former one back at its end, so these objects
  // must end in the reverse order of their creation.
  Lines() : _previous(GFrameFunctions) { GFrameFunctions = this; }
  ~Lines() override { GFrameFunctions = _previous; }
  Lines(const Lines &) = delete;
  Lines &operator=(const Lines &) = delete;

  void LogLine(const char *f, va_list a) override { Add("debug", f, a); }
  void ReportLine(const char *f, va_list a) override { Add("report", f, a); }
  void ErrorLine(const char *f, va_list a) override { Add("error", f, a); }

  // Compares whole lines, including the kind in front.
  bool Has(const std::string &line) const {
    for (const std::string &l : lines) {
      if (l == line) return true;
    }
    return false;
  }
  std::vector<std::string> lines;

private:
  void Add(const char *kind, const char *format, va_list argptr) {
    char buffer[1024];
    // Text beyond 1023 characters is cut off and not written past the buffer.
    vsnprintf(buffer, sizeof buffer, format, argptr);
    lines.push_back(std::string(kind) + ": " + buffer);
  }
  AppFrameFunctions *_previous;
};

// Copies the value as it lies in memory, which gives the low-byte-first order of RIFF on a
// little-endian machine.
void PutU16(std::string &out, uint16_t v) { out.append(reinterpret_cast<const char *>(&v), 2); }
void PutU32(std::string &out, uint32_t v) { out.append(reinterpret_cast<const char *>(&v), 4); }

std::string Chunk(const char *id, const std::string &body) {
  std::string out(id, 4);
  // The size field leaves out the pad byte: a body "abc" is stored with size 3, while the chunk
  // takes 4 + 4 + 3 + 1 = 12 bytes.
  PutU32(out, static_cast<uint32_t>(body.size()));
  out += body;
  if (body.size() % 2) out.push_back('\0'); // the pad byte of an odd-sized chunk
  return out;
}

// A format record: tag, channels, rate, bytes per second, block align, bits,
// then size - 16 more bytes (the extra size and what follows).
std::string Fmt(size_t size, uint16_t tag, uint16_t channels, uint16_t blockAlign, uint16_t bits) {
  std::string out;
  PutU16(out, tag);
  PutU16(out, channels);
  PutU32(out, 8000);
  PutU32(out, 8000u * blockAlign);
  PutU16(out, blockAlign);
  PutU16(out, bits);
  // The fields above fill 16 bytes. A smaller size cuts the last of them off, a larger one adds
  // 0x7f bytes, so in an 18-byte record the extra size reads 0x7f7f and not zero.
  out.resize(size, '\x7f');
  return out;
}

std::string Riff(const std::string &chunks) {
  std::string out("RIFF");
  // The RIFF size counts the four letters "WAVE" as well as the chunks, but not the eight bytes
  // before them.
  PutU32(out, static_cast<uint32_t>(chunks.size() + 4));
  return out + "WAVE" + chunks;
}

std::string Samples(std::initializer_list<int16_t> values) {
  std::string out;
  for (int16_t v : values) PutU16(out, static_cast<uint16_t>(v));
  return out;
}

std::string PackedFile(int pack, const std::string &data, bool magic = true) {
  std::string out;
  if (magic) {
    // The explicit length keeps the terminating zero as part of the magic. With the pack byte and
    // three zeros the header is 8 bytes long.
    out.append("WSS\0", 4);
    out.push_back(static_cast<char>(pack));
    out.append(3, '\0');
  }
  // The record describes mono 16-bit sound with a block align of 2. Without the magic there is no
  // place for pack, so the argument has no effect.
  return out + Fmt(18, 1, 1, 2, 16) + data;
}

class SoundFileTest : public ::testing::Test {
protected:
  Ref<WaveStream> Open(const std::string &name, const std::string &bytes) {
    std::string path = dir.Write(name, bytes);
    Ref<WaveStream> sound;
    // True is expected even for files that yield no sound; callers have to check the returned Ref.
    EXPECT_TRUE(OpenSound(path.c_str(), sound, true));
    return sound;
  }
  static std::string All(WaveStream &sound) {
    std::string out(sound.GetSize(), '\0');
    int got = sound.GetData(out.data(), 0, static_cast<int>(out.size()));
    // Shortens the string to what was really delivered, so a short read shows up as a difference.
    // A negative return counts as nothing.
    out.resize(static_cast<size_t>(std::max(got, 0)));
    return out;
  }
  testsupport::TempDir dir;
};

TEST_F(SoundFileTest, WaveFormatChunks) {
  const std::string data = Samples({1, -2, 300, -32768});
  struct Case {
    const char *what;
    std::string file;
    const char *line; // expected log line, or null
    bool opens;
    uint16_t bits;
  };
  // The 16-byte format claims 8 bits, but its block align of 4 over 2 channels means 2 bytes a
  // sample, hence the expected 16. The extensible tag 0xFFFE is the 65534 of its error line. The
  // format chunk past the end announces 65535 bytes where none follow. The odd-sized chunks can be
  // stepped over only if their pad byte is counted.
  const Case cases[] = {
      {"18-byte format", Riff(Chunk("fmt ", Fmt(18, 1, 2, 4, 16)) + Chunk("data", data)), nullptr, true, 16},
      {"16-byte format: bits from block align", Riff(Chunk("fmt ", Fmt(16, 1, 2, 4, 8)) + Chunk("data", data)),
       nullptr, true, 16},
      {"20-byte PCM format", Riff(Chunk("fmt ", Fmt(20, 1, 1, 2, 16)) + Chunk("data", data)),
       "error: Extra data in fmt chunk (PCM wave)", true, 16},
      {"odd-sized chunk before the format and the data",
       Riff(Chunk("LIST", "abc") + Chunk("fmt ", Fmt(18, 1, 1, 2, 16)) + Chunk("junk", "x") + Chunk("data", data)),
       nullptr, true, 16},
      {"fact chunk", Riff(Chunk("fmt ", Fmt(18, 1, 1, 2, 16)) + Chunk("fact", std::string("\4\0\0\0", 4)) +
                          Chunk("data", data)),
       nullptr, true, 16},
      {"extensible format", Riff(Chunk("fmt ", Fmt(40, 0xFFFE, 4, 12, 24)) + Chunk("data", data)),
       "error: non-PCM format 65534 in '*'", false, 0},
      {"12-byte format", Riff(Chunk("fmt ", Fmt(12, 1, 1, 2, 16)) + Chunk("data", data)),
       "error: Too short fmt chunk in PCM wave file", false, 0},
      {"short non-PCM format", Riff(Chunk("fmt ", Fmt(16, 2, 1, 2, 16)) + Chunk("data", data)),
       "error: Old fmt chunk in PCM wave file", false, 0},
      {"no channels", Riff(Chunk("fmt ", Fmt(16, 1, 0, 2, 16)) + Chunk("data", data)), nullptr, false, 0},
      {"no data chunk", Riff(Chunk("fmt ", Fmt(18, 1, 1, 2, 16))), nullptr, false, 0},
      {"format chunk past the end", Riff(std::string("fmt \xff\xff\0\0", 8)), nullptr, false, 0},
      {"not a RIFF file", "RIFX" + Riff("").substr(4), nullptr, false, 0},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    Lines lines;
    // Written here to learn the path for the expected line; Open then writes the same bytes to the
    // same name.
    std::string path = dir.Write("s.wav", c.file);
    Ref<WaveStream> sound = Open("s.wav", c.file);
    if (c.line) {
      std::string line = c.line;
      size_t star = line.find('*');
      // A '*' in the expected line stands for the file's path, which is known only at run time.
      if (star != std::string::npos) line.replace(star, 1, path);
      EXPECT_TRUE(lines.Has(line));
    }
    ASSERT_EQ(sound.NotNull(), c.opens);
    if (!c.opens) continue;
    WaveFormat format;
    sound->GetFormat(format);
    EXPECT_EQ(format.bitsPerSample, c.bits);
    // Must be 0 although the longer format records carry 0x7f filler in that place.
    EXPECT_EQ(format.extraSize, 0);
    EXPECT_EQ(All(*sound), data);
  }
}

TEST_F(SoundFileTest, PackedSoundsAndTheChoiceOfReader) {
  std::string raw = Samples({10, 20, 30});
  // Without the magic bytes: a format and raw PCM.
  Ref<WaveStream> plain = Open("plain.wss", PackedFile(0, raw, false));
  ASSERT_TRUE(plain.NotNull());
  EXPECT_EQ(All(*plain), raw);
  Ref<WaveStream> noExtension = Open("noext", PackedFile(0, raw, true));
  ASSERT_TRUE(noExtension.NotNull());
  // A name without an extension is accepted by the packed reader, and pack 0 means plain samples.
  EXPECT_EQ(All(*noExtension), raw);
  // Only the format, no samples: no sound.
  EXPECT_TRUE(Open("empty.wss", PackedFile(0, "", true)).IsNull());

  // ".WAV" in upper case goes to the packed reader, which takes the RIFF
  // header for a format.
  std::string wave = Riff(Chunk("fmt ", Fmt(18, 1, 1, 2, 16)) + Chunk("data", raw));
  Ref<WaveStream> upper = Open("loud.WAV", wave);
  ASSERT_TRUE(upper.NotNull());
  WaveFormat format;
  upper->GetFormat(format);
  // The first two bytes of "RIFF" read low byte first: 'R' is 0x52 and 'I' is 0x49.
  EXPECT_EQ(format.formatTag, 0x4952); // "RI"
  Ref<WaveStream> lower = Open("loud.wav", wave);
  ASSERT_TRUE(lower.NotNull());
  lower->GetFormat(format);
  EXPECT_EQ(format.formatTag, 1);
  EXPECT_EQ(All(*lower), raw);

  // Missing files: done, without a sound; only the WAVE reader says so.
  Lines lines;
  for (const char *name : {"gone.wav", "gone.ogg", "gone.wss"}) {
    Ref<WaveStream> missing;
    // A missing file is finished work, not something to try again, so the call returns true and
    // leaves the Ref null.
    EXPECT_TRUE(OpenSound((dir / name).c_str(), missing, false));
    EXPECT_TRUE(missing.IsNull());
  }
  EXPECT_TRUE(lines.Has("report: Error: Failed to open file " + (dir / "gone.wav")));
  // Three files are missing, but only one line is written.
  EXPECT_EQ(lines.lines.size(), 1u);
}

TEST_F(SoundFileTest, ClippedAndLoopedReads) {
  std::string data = "abcdefghijkl"; // 12 bytes of PCM
  Ref<WaveStream> sound = Open("twelve.wss", PackedFile(0, data, false));
  ASSERT_TRUE(sound.NotNull());
  std::string out(30, '?');
  // Bytes before the start are delivered as zeros and counted: 10 zeros and 12 bytes of data make
  // 22. The 8 bytes after the end are zeroed too, but not counted.
  EXPECT_EQ(sound->GetDataClipped(out.data(), -10, 30), 22);
  EXPECT_EQ(out, std::string(10, '\0') + data + std::string(8, '\0'));

  std::string looped(8, '?');
  // Offset 20 wraps to 20 - 12 = 8, which is 'i'. Four bytes remain to the end and four more come
  // from the start.
  EXPECT_EQ(sound->GetDataLooped(looped.data(), 20, 8), 8);
  EXPECT_EQ(looped, "ijklabcd");
  std::string longer(30, '?');
  // The read wraps once and no more: 8 bytes up to the end and the 12 of one full pass make 20.
  // The remaining 10 are zeroed and left out of the return value.
  EXPECT_EQ(sound->GetDataLooped(longer.data(), 4, 30), 20);
  EXPECT_EQ(longer, "efghijklabcdefghijkl" + std::string(10, '\0'));

  Lines lines;
  // A negative size delivers nothing and is logged, for both kinds of read.
  EXPECT_EQ(sound->GetDataClipped(out.data(), 0, -1), 0);
  EXPECT_EQ(sound->GetDataLooped(out.data(), 0, -1), 0);
  EXPECT_TRUE(lines.Has("error: El/SoundFile/soundFile(118) : GetDataClipped: Negative size"));
  EXPECT_TRUE(lines.Has("error: El/SoundFile/soundFile(145) : GetDataLooped: Negative size"));
  // Requests for ranges that lie partly or wholly outside the sound are still answered with true.
  EXPECT_TRUE(sound->RequestDataClipped(0, -100, 50));
  EXPECT_TRUE(sound->RequestDataLooped(0, 30, 100));
}

TEST(DeltaTables, Values) {
  // The pointer refers to the middle of the table, so indices from -128 to 127 are valid. Steps
  // mirror around 0, as 189 and -189 at 64 and -64 show; -128 has no counterpart and steps by 0.
  const int32_t *t8 = DeltaTable8();
  EXPECT_EQ(t8[0], 0);
  EXPECT_EQ(t8[1], 1);
  EXPECT_EQ(t8[4], 1);
  EXPECT_EQ(t8[5], 2);
  EXPECT_EQ(t8[64], 189);
  EXPECT_EQ(t8[125], 27819);
  EXPECT_EQ(t8[126], 30192);
  EXPECT_EQ(t8[127], 32768);
  EXPECT_EQ(t8[-64], -189);
  EXPECT_EQ(t8[-127], -32768);
  EXPECT_EQ(t8[-128], 0);
  // Indexed by a nibble from 0 to 15. Index 7 is the zero step between the negative and positive
  // halves, and 15 also steps by 0.
  const int32_t *t4 = DeltaTable4();
  EXPECT_EQ(t4[0], -8192);
  EXPECT_EQ(t4[7], 0);
  EXPECT_EQ(t4[14], 8192);
  EXPECT_EQ(t4[15], 0);
}

// Decodes packed bytes the long way: one running value, clamped samples.
std::vector<int16_t> Expected(const std::string &packed, bool nibbles) {
  std::vector<int16_t> out;
  int32_t value = 0;
  auto put = [&](int32_t step) {
    // The running value itself is not clamped, only the sample that is stored. Two steps of 32768
    // from 0 lead to 65536 with both samples at 32767, and the next step continues from 65536.
    value += step;
    out.push_back(static_cast<int16_t>(std::clamp(value, -32768, 32767)));
  };
  for (char c : packed) {
    uint8_t b = static_cast<uint8_t>(c);
    if (nibbles) {
      // The high nibble comes first, so one byte yields two samples in this order.
      put(DeltaTable4()[b >> 4]);
      put(DeltaTable4()[b & 15]);
    } else {
      // The byte has to be read as signed to fit the centred table: 0xFF means index -1, not 255.
      put(DeltaTable8()[static_cast<int8_t>(b)]);
    }
  }
  return out;
}

TEST_F(SoundFileTest, DeltaPackedReadsContinueAndRestart) {
  std::string packed;
  // Spreads the bytes between -125 and 125, so both directions of the table are used.
  for (int i = 0; i < 400; ++i) packed.push_back(static_cast<char>((i * 37) % 251 - 125));
  packed[10] = 127; // steps that drive the value past the 16-bit range
  packed[11] = 127;
  for (int pack : {8, 4}) {
    SCOPED_TRACE(pack);
    Ref<WaveStream> sound = Open("d.wss", PackedFile(pack, packed));
    ASSERT_TRUE(sound.NotNull());
    // With 8-bit packing one byte becomes one 16-bit sample, so 2 bytes; with 4-bit packing it
    // becomes two samples, so 4 bytes. The 400 packed bytes therefore count as 800 or 1600.
    uint32_t perByte = pack == 8 ? 2 : 4;
    ASSERT_EQ(sound->GetSize(), packed.size() * perByte);
    std::vector<int16_t> expected = Expected(packed, pack == 4);

    std::vector<int16_t> whole(100), parts(100);
    EXPECT_EQ(sound->GetData(whole.data(), 0, 200), 200);
    EXPECT_EQ(sound->GetData(parts.data(), 0, 100), 100);
    // Picks up where the previous read ended. Offsets are in bytes, so offset 100 is sample 50,
    // and the running value has to carry over between the calls.
    EXPECT_EQ(sound->GetData(parts.data() + 50, 100, 100), 100);
    EXPECT_EQ(whole, parts);
    EXPECT_EQ(whole, std::vector<int16_t>(expected.begin(), expected.begin() + 100));

    std::vector<int16_t> later(50), again(50);
    // Jumps ahead from byte 200 to 300. The steps in between must still be added up, because each
    // sample depends on all those before it.
    sound->GetData(later.data(), 300, 100);
    // Goes backwards, which a running value cannot do, so decoding has to restart from the
    // beginning to arrive at the right sample.
    sound->GetData(again.data(), 100, 100);
    EXPECT_EQ(std::vector<int16_t>(again), std::vector<int16_t>(expected.begin() + 50, expected.begin() + 100));
    EXPECT_EQ(later, std::vector<int16_t>(expected.begin() + 150, expected.begin() + 200));
  }
  Lines lines;
  Ref<WaveStream> bad = Open("bad.wss", PackedFile(3, "abcd"));
  ASSERT_TRUE(bad.NotNull());
  std::string out(4, '?');
  // An unknown pack value does not prevent opening. The read reports the full count, fills the
  // buffer with zeros and logs the error.
  EXPECT_EQ(bad->GetData(out.data(), 0, 4), 4);
  EXPECT_EQ(out, std::string(4, '\0'));
  EXPECT_TRUE(lines.Has("error: El/SoundFile/soundFile(412) : Invalid deltaPack value"));
}

// ---- files made by other programs ---------------------------------------------------

bool RunTool(const std::string &program, const std::vector<std::string> &args, const std::string &folder) {
  testsupport::RunResult result = testsupport::RunProgram(program, args, folder);
  EXPECT_EQ(result.exitCode, 0) << program << ": " << result.err;
  // The result goes back to the caller so that its ASSERT_TRUE can end the test; the check above
  // has already printed the tool's error output.
  return result.exitCode == 0;
}

TEST_F(SoundFileTest, WaveFilesFromAnOutsideTool) {
  if (!std::filesystem::exists("/usr/bin/sox")) GTEST_SKIP() << "sox is not installed";
  std::string folder = dir.Path().string();
  for (int channels : {1, 2}) {
    SCOPED_TRACE(channels);
    std::string n = std::to_string(channels);
    ASSERT_TRUE(RunTool("/usr/bin/sox", {"-n", "-r", "11025", "-c", n, "-b", "16", "t" + n + ".wav", "synth", "0.2",
                                     "sine", "440", "sine", "660"},
                    folder));
    // The same file stripped of its header by the tool gives the reference samples.
    ASSERT_TRUE(RunTool("/usr/bin/sox", {"t" + n + ".wav", "-t", "raw", "t" + n + ".raw"}, folder));
    Ref<WaveStream> sound;
    ASSERT_TRUE(OpenSound((dir / ("t" + n + ".wav")).c_str(), sound, true));
    ASSERT_TRUE(sound.NotNull());
    WaveFormat format;
    sound->GetFormat(format);
    EXPECT_EQ(format.channels, channels);
    EXPECT_EQ(format.samplesPerSec, 11025u);
    EXPECT_EQ(format.bitsPerSample, 16);
    EXPECT_EQ(All(*sound), testsupport::TempDir::Read(dir / ("t" + n + ".raw")));
  }

  // Four channels of 24 bits make the tool write the extensible format tag, which the reader
  // rejects with the line expected below.
  Lines lines;
  ASSERT_TRUE(RunTool("/usr/bin/sox", {"-n", "-r", "8000", "-c", "4", "-b", "24", "quad.wav", "synth", "0.05", "sine",
                                   "440"},
                  folder));
  Ref<WaveStream> quad;
  ASSERT_TRUE(OpenSound((dir / "quad.wav").c_str(), quad, true));
  EXPECT_TRUE(quad.IsNull());
  EXPECT_TRUE(lines.Has("error: non-PCM format 65534 in '" + (dir / "quad.wav") + "'"));
}

TEST_F(SoundFileTest, OggVorbisFromAnOutsideEncoder) {
  if (!std::filesystem::exists("/usr/bin/sox") || !std::filesystem::exists("/usr/bin/oggenc") ||
      !std::filesystem::exists("/usr/bin/oggdec"))
    GTEST_SKIP() << "sox or vorbis-tools are not installed";
  std::string folder = dir.Path().string();
  struct Case {
    const char *seconds;
    const char *channels;
    bool isLong;
  };
  // At 22050 samples a second, 4 seconds of stereo are about 352800 bytes and 1 second of mono
  // about 44100, which puts the two cases on different sides of the IsLong limit.
  for (const Case &c : {Case{"4", "2", true}, Case{"1", "1", false}}) {
    SCOPED_TRACE(c.seconds);
    ASSERT_TRUE(RunTool("/usr/bin/sox", {"-n", "-r", "22050", "-c", c.channels, "-b", "16", "tone.wav", "synth",
                                     c.seconds, "sine", "300-900"},
                    folder));
    ASSERT_TRUE(RunTool("/usr/bin/oggenc", {"-Q", "-o", "tone.ogg", "tone.wav"}, folder));
    // Decodes to bare samples without a header; the reader has to match them byte for byte.
    ASSERT_TRUE(RunTool("/usr/bin/oggdec", {"-Q", "-R", "-o", "tone.raw", "tone.ogg"}, folder));
    std::string raw = testsupport::TempDir::Read(dir / "tone.raw");

    Ref<WaveStream> sound;
    ASSERT_TRUE(OpenSound((dir / "tone.ogg").c_str(), sound, false));
    ASSERT_TRUE(sound.NotNull());
    WaveFormat format;
    sound->GetFormat(format);
    EXPECT_EQ(format.channels, std::stoi(c.channels));
    EXPECT_EQ(format.samplesPerSec, 22050u);
    // The decoded samples have 16 bits, so 2 bytes for each channel.
    EXPECT_EQ(format.blockAlign, format.channels * 2);
    EXPECT_EQ(sound->GetSize(), raw.size());
    EXPECT_EQ(sound->IsLong(false), c.isLong);
    EXPECT_EQ(All(*sound), raw);
    // A read elsewhere seeks.
    uint32_t offset = static_cast<uint32_t>(raw.size() / 2 / format.blockAlign * format.blockAlign);
    std::string part(4000, '\0');
    EXPECT_EQ(sound->GetData(part.data(), static_cast<int>(offset), 4000), 4000);
    // The offset was rounded down to a whole block, as otherwise a stereo read could begin in the
    // middle of a frame.
    EXPECT_EQ(part, raw.substr(offset, 4000));
    EXPECT_TRUE(sound->RequestDataLooped(0, 0, 10000));
  }
  // Not an Ogg stream: no sound, and done.
  Ref<WaveStream> none;
  // Content that cannot be decoded is treated like a missing file: the call returns true and the
  // Ref stays null.
  EXPECT_TRUE(OpenSound(dir.Write("bad.ogg", "not an ogg stream").c_str(), none, false));
  EXPECT_TRUE(none.IsNull());
}

} // namespace
