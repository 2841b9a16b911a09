// Binary serialization stream: compressed arrays in both modes, strings,
// versions, placeholders and wrong-direction calls.

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "El/QStream/serializeBin.hpp"
#include "bankTestSupport.hpp"
#include "codecTestSupport.hpp"

namespace {

using banktest::Lines;

// The length is passed because saved data hold zero bytes, at which a plain C string would end.
std::string Saved(const QOStrStream &out) { return std::string(out.Data(), out.DataSize()); }

// Compressible data of n bytes.
std::vector<uint8_t> Text(size_t n) {
  std::vector<uint8_t> data(n);
  // The text is 26 characters long, so the index wraps before the literal's terminator: byte 26 is
  // again the c of class.
  for (size_t i = 0; i < n; ++i) data[i] = static_cast<uint8_t>("class cfg { scope = 2; };\n"[i % 26]);
  return data;
}

// The writer asks for compression in each case; compressed is the form the size should lead to, so
// 1023 stays raw and 1024 does not.
struct ThresholdCase {
  bool lzo;
  int32_t size;
  bool compressed;
};

TEST(SerializeBin, CompressedArraysBelow1024BytesAreStoredRaw) {
  const ThresholdCase cases[] = {
      {false, 1023, false}, {false, 1024, true}, {true, 1023, false}, {true, 1024, true}};
  for (const ThresholdCase &c : cases) {
    SCOPED_TRACE(std::string(c.lzo ? "LZO " : "LZSS ") + std::to_string(c.size));
    std::vector<uint8_t> data = Text(size_t(c.size));
    int32_t after = 0x12345678;

    QOStrStream out;
    SerializeBinStream save(&out);
    save.UseLZO(c.lzo);
    save.TransferBinary(data.data(), c.size, true);
    save.Transfer(after);
    EXPECT_EQ(save.GetError(), 0);
    std::string bytes = Saved(out);
    size_t blockSize = bytes.size() - 4;
    if (c.compressed) {
      EXPECT_LT(blockSize, size_t(c.size));
    } else {
      ASSERT_EQ(blockSize, size_t(c.size));
      EXPECT_EQ(0, std::memcmp(bytes.data(), data.data(), data.size()));
    }

    QIStrStream in(bytes.data(), uint32_t(bytes.size()));
    SerializeBinStream load(&in);
    // A raw block of 1023 bytes is exactly 1023 bytes long, so it carries no flag, size or mode.
    // The reader has to be given the same size, flag and mode as the writer to choose the same
    // form.
    load.UseLZO(c.lzo);
    std::vector<uint8_t> back(data.size());
    load.TransferBinary(back.data(), c.size, true);
    int32_t afterBack = 0;
    load.Transfer(afterBack);
    EXPECT_EQ(load.GetError(), 0);
    EXPECT_EQ(back, data);
    // The block ends exactly where the next value begins.
    EXPECT_EQ(afterBack, after);
    EXPECT_FALSE(in.Failed());
  }
}

TEST(SerializeBin, OneMegabyteRoundTripsInBothModes) {
  std::vector<uint8_t> data = codectest::MixedData(1 << 20, 7);
  for (bool lzo : {false, true}) {
    SCOPED_TRACE(lzo ? "LZO" : "LZSS");
    QOStrStream out;
    SerializeBinStream save(&out);
    save.UseLZO(lzo);
    int32_t count = int32_t(data.size());
    // The array does not record its own size, so the count goes in front, and the reader sizes its
    // buffer from it.
    save.Transfer(count);
    save.TransferBinary(data.data(), count, true);
    RString tail("end");
    save.Transfer(tail);
    ASSERT_EQ(save.GetError(), 0);
    std::string bytes = Saved(out);
    EXPECT_LT(bytes.size(), data.size());

    QIStrStream in(bytes.data(), uint32_t(bytes.size()));
    SerializeBinStream load(&in);
    load.UseLZO(lzo);
    int32_t countBack = 0;
    load.Transfer(countBack);
    ASSERT_EQ(countBack, count);
    std::vector<uint8_t> back(size_t(countBack), 0);
    load.TransferBinary(back.data(), countBack, true);
    RString tailBack;
    load.Transfer(tailBack);
    EXPECT_EQ(load.GetError(), 0);
    EXPECT_TRUE(back == data);
    EXPECT_STREQ(tailBack, "end");
    EXPECT_EQ(in.TellG(), bytes.size());
  }
}

TEST(SerializeBin, CorruptCompressedArraysSetUnsupportedFormat) {
  std::vector<uint8_t> data = Text(4000);
  for (bool lzo : {false, true}) {
    SCOPED_TRACE(lzo ? "LZO" : "LZSS");
    QOStrStream out;
    SerializeBinStream save(&out);
    save.UseLZO(lzo);
    save.TransferBinary(data.data(), int32_t(data.size()), true);
    std::string bytes = Saved(out);
    // Cut the block short.
    bytes.resize(bytes.size() / 2);

    Lines lines;
    QIStrStream in(bytes.data(), uint32_t(bytes.size()));
    SerializeBinStream load(&in);
    load.UseLZO(lzo);
    std::vector<uint8_t> back(data.size());
    load.TransferBinary(back.data(), int32_t(back.size()), true);
    EXPECT_EQ(load.GetError(), LSUnsupportedFormat);
    // Both modes end in the same error code, but only LZSS is expected to report this line.
    EXPECT_EQ(lines.Has("report: Error in SerializeBinStream decoding"), !lzo);
  }
}

TEST(SerializeBin, LzoStreamProducingFewerBytesThanExpectedFails) {
  // A valid LZO stream of 2000 bytes read as an array of 3000.
  std::vector<uint8_t> data = Text(2000);
  QOStrStream out;
  SerializeBinStream save(&out);
  save.UseLZO(true);
  // Both 2000 and 3000 are above the 1024-byte limit, so the reader does decode; the stream then
  // ends 1000 bytes short of the buffer, which must count as an error even though the stream
  // itself is whole.
  save.TransferBinary(data.data(), 2000, true);
  std::string bytes = Saved(out);

  QIStrStream in(bytes.data(), uint32_t(bytes.size()));
  SerializeBinStream load(&in);
  load.UseLZO(true);
  std::vector<uint8_t> back(3000);
  load.TransferBinary(back.data(), 3000, true);
  EXPECT_EQ(load.GetError(), LSUnsupportedFormat);
}

TEST(SerializeBin, SkipCompressedPassesOverEveryForm) {
  struct Case {
    bool lzo;
    bool compressed;
    int32_t size;
  };
  // The third case is raw because compression is not asked for, the fourth because 100 bytes are
  // too few in spite of the flag.
  const Case cases[] = {{false, true, 5000}, {true, true, 5000}, {false, false, 5000}, {true, true, 100}};
  for (const Case &c : cases) {
    SCOPED_TRACE(std::to_string(c.lzo) + " " + std::to_string(c.compressed) + " " + std::to_string(c.size));
    std::vector<uint8_t> data = Text(size_t(c.size));
    int32_t marker = 77;
    QOStrStream out;
    SerializeBinStream save(&out);
    save.UseLZO(c.lzo);
    save.TransferBinary(data.data(), c.size, c.compressed);
    save.Transfer(marker);
    std::string bytes = Saved(out);

    QIStrStream in(bytes.data(), uint32_t(bytes.size()));
    SerializeBinStream load(&in);
    load.UseLZO(c.lzo);
    // Skipping takes the same size, flag and mode as reading, as the form and so the length in the
    // file follow from them. The marker reads as 77 only if the skip ends exactly behind the
    // array.
    load.SkipCompressed(c.size, c.compressed);
    int32_t back = 0;
    load.Transfer(back);
    EXPECT_EQ(back, 77);
    EXPECT_EQ(load.GetError(), 0);
  }
}

TEST(SerializeBin, StringsAreZeroTerminated) {
  QOStrStream out;
  SerializeBinStream save(&out);
  RString empty;
  RString text("abc");
  RStringB interned("model");
  save.Transfer(empty);
  save.Transfer(text);
  save.Transfer(interned);
  // 1 + 4 + 6 bytes: an empty string is its terminator alone. The explicit length keeps the zeros
  // inside the literal.
  EXPECT_EQ(Saved(out), std::string("\0abc\0model\0", 11));

  // 0xFF is -1 as a signed char, the usual value of EOF, and must be read as text and not as the
  // end.
  const char bytes[] = {'\0', 'A', '\xFF', 'B', '\0', 'm', 'o', 'd', 'e', 'l', '\0'};
  QIStrStream in(bytes, sizeof bytes);
  SerializeBinStream load(&in);
  // The first string starts out non-empty, so that reading an empty one has to replace it.
  RString a("x"), b;
  RStringB c;
  load.Transfer(a);
  load.Transfer(b);
  load.Transfer(c);
  EXPECT_TRUE(a.IsEmpty());
  // The literal is split because B is a hex digit and would otherwise join the escape.
  EXPECT_STREQ(b, "A\xFF" "B");
  EXPECT_EQ(c, RStringB("model"));
  EXPECT_EQ(load.GetError(), 0);
}

TEST(SerializeBin, StringEndingWithoutTerminator) {
  const char bytes[] = {'a', 'b'};
  {
    Lines lines;
    QIStrStream in(bytes, sizeof bytes);
    SerializeBinStream load(&in);
    RString text;
    load.Transfer(text);
    EXPECT_STREQ(text, "ab");
    EXPECT_EQ(load.GetError(), 0);
    EXPECT_TRUE(lines.lines.empty());
  }
  {
    Lines lines;
    QIStrStream in(bytes, sizeof bytes);
    SerializeBinStream load(&in);
    // Unlike the RString above, which takes the end of the data as the end of the text, an
    // RStringB keeps the text but sets the error and logs.
    RStringB text;
    load.Transfer(text);
    EXPECT_STREQ(text, "ab");
    EXPECT_EQ(load.GetError(), LSUnsupportedFormat);
    EXPECT_TRUE(lines.Has("error: El/QStream/serializeBin(230) : EOF in string"));
  }
}

TEST(SerializeBin, VersionChecksRangeAndKeepsTheValue) {
  QOStrStream out;
  SerializeBinStream save(&out);
  EXPECT_TRUE(save.Version(2, 4));
  EXPECT_EQ(save.GetVersion(), 4);
  std::string bytes = Saved(out);
  ASSERT_EQ(bytes, std::string("\4\0\0\0", 4));

  QIStrStream in(bytes.data(), uint32_t(bytes.size()));
  SerializeBinStream load(&in);
  // 4 lies outside 2 to 3, yet the value stays readable afterwards, so a caller can still name the
  // version it refused.
  EXPECT_FALSE(load.Version(2, 3));
  EXPECT_EQ(load.GetVersion(), 4);

  // A four-character magic as both bounds.
  const char magic[] = {'O', 'D', 'O', 'L'};
  int32_t value;
  std::memcpy(&value, magic, 4);
  QIStrStream inMagic(magic, 4);
  SerializeBinStream loadMagic(&inMagic);
  EXPECT_TRUE(loadMagic.Version(value, value));

  QIStrStream inShort(magic, 2);
  SerializeBinStream loadShort(&inShort);
  // The widest range accepts each int32_t, so false can only come from the two missing bytes.
  EXPECT_FALSE(loadShort.Version(INT32_MIN, INT32_MAX));
  EXPECT_TRUE(inShort.AtEnd());
}

TEST(SerializeBin, PlaceholderPatchedWithTheLaterPosition) {
  QOStrStream out;
  SerializeBinStream save(&out);
  int32_t first = 5;
  save.Transfer(first);
  uint32_t placeholder = save.WritePlaceholder();
  EXPECT_EQ(placeholder, 4u);
  RString text("payload");
  save.Transfer(text);
  // Fills the slot at 4 with the current write position: 4 + 4 + 8 = 16, as the text takes 7
  // characters and a zero.
  save.PatchOffset(placeholder);
  save.PatchInt(0, -2);
  int32_t last = 9;
  // Patching must leave the write position at the end, otherwise this value would overwrite
  // earlier bytes instead of landing at 16.
  save.Transfer(last);

  std::string bytes = Saved(out);
  ASSERT_EQ(bytes.size(), 4u + 4u + 8u + 4u);
  int32_t values[2];
  std::memcpy(values, bytes.data(), 8);
  EXPECT_EQ(values[0], -2);
  EXPECT_EQ(values[1], 16); // the write position when patched
  int32_t tail;
  std::memcpy(&tail, bytes.data() + 16, 4);
  EXPECT_EQ(tail, 9);
}

TEST(SerializeBin, WrongDirectionCallsLogAndDoNothing) {
  Lines lines;
  QOStrStream out;
  SerializeBinStream save(&out);
  EXPECT_EQ(save.TellG(), 0u);
  save.SeekG(10);

  const char bytes[8] = {};
  QIStrStream in(bytes, sizeof bytes);
  SerializeBinStream load(&in);
  // An allowed seek comes first: position 4 lets the check below show that SeekP(2) moved nothing.
  load.SeekG(4);
  EXPECT_EQ(load.TellP(), 0u);
  load.SeekP(2);
  EXPECT_EQ(in.TellG(), 4u);

  std::vector<std::string> expected = {
      "error: El/QStream/serializeBin(38) : File is not readable",
      "error: El/QStream/serializeBin(50) : Cannot SeekG on output stream",
      "error: El/QStream/serializeBin(44) : File is not writeable",
      "error: El/QStream/serializeBin(56) : Cannot SeekP on input stream",
  };
  EXPECT_EQ(lines.lines, expected);
  EXPECT_EQ(out.DataSize(), 0u);
}

} // namespace

// A first pass records the arrays and a second one writes what was made
// ahead: the bytes of a serial save, also where the second pass's arrays
// differ from the recorded ones (from there on they are compressed anew).
TEST(SerializeBin, ArraysRecordedAheadGiveTheBytesOfASerialSave) {
  // The setting is static and so shared by the streams of later tests too, which is why it is put
  // back to 0 at the end.
  SerializeBinStream::SetCompressAheadProcessors(4);
  const std::vector<uint8_t> a = Text(5000), b = Text(3000), c = Text(1500);
  std::vector<uint8_t> changed = b;
  // The size stays 3000, so a match by size alone would write the old contents.
  changed[100] = 'x';
  struct Case {
    const char *what;
    std::vector<const std::vector<uint8_t> *> first, second;
  } cases[] = {
      {"the same arrays", {&a, &b, &c}, {&a, &b, &c}},
      {"an array changed", {&a, &b, &c}, {&a, &changed, &c}},
      {"an array more", {&a, &b}, {&a, &b, &c}},
      {"an array fewer", {&a, &b, &c}, {&a, &c}},
  };
  for (bool lzo : {true, false})
    for (const Case &k : cases) {
      SCOPED_TRACE(std::string(k.what) + (lzo ? " LZO" : " LZSS"));
      auto save = [lzo](SerializeBinStream &f, const std::vector<const std::vector<uint8_t> *> &arrays) {
        f.UseLZO(lzo);
        for (const std::vector<uint8_t> *array : arrays) {
          // The copy is gone after each round, so the recording cannot rely on the caller's
          // pointer when the second pass runs.
          std::vector<uint8_t> copy = *array; // a temporary, as savers make them
          int32_t n = int32_t(copy.size());
          f.Transfer(n);
          f.SaveCompressed(copy.data(), n);
        }
      };
      QOStrStream serial;
      {
        SerializeBinStream f(&serial);
        save(f, k.second);
      }
      QOStrStream scratch, out;
      {
        SerializeBinStream first(&scratch);
        first.RecordCompressionAhead();
        ASSERT_TRUE(first.CompressesAhead());
        save(first, k.first);
        SerializeBinStream f(&out);
        // Has to precede the saving, since the arrays are matched in order from the first one. In
        // the case with b missing, c meets the recording of b and is compressed anew.
        f.TakeCompressionAhead(first);
        save(f, k.second);
        EXPECT_EQ(f.GetError(), LSOK);
      }
      // The counts still are written: three arrays leave 3 x 4 = 12 bytes in scratch.
      EXPECT_LT(scratch.DataSize(), 100u); // the recorded arrays are not written
      EXPECT_EQ(Saved(out), Saved(serial));
    }
  SerializeBinStream::SetCompressAheadProcessors(0);
}
