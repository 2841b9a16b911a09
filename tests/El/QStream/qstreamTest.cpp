/*
 * Checks memory input and output streams, line reading, error texts, line counting and the
 * conversion of marked Unicode text to UTF-8. Input tests wrap a local buffer in a QIStrStream and
 * compare what comes out, often through ReadAll; output tests write to a QOStrStream and look at
 * its bytes and buffer size. Line counting is also compared with a second, simpler stream driven
 * through the same random steps. The Unicode tests build their bytes by hand and mostly go through
 * Decode, which copes with ReadUnicodeText returning either its own input or a new stream.
 */
#include "El/QStream/qstream.hpp"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <random>
#include <limits>
#include <string>
#include <vector>

#include "streamTestSupport.hpp"

using streamtest::LineCapture;

namespace {

// The end is any negative value, so c has to be an int and GetChar must give bytes from 0x80 up as
// positive numbers. Otherwise the UTF-8 results below would stop at their first non-ASCII byte.
std::string ReadAll(QIStream &in) {
  std::string out;
  for (int c; (c = in.GetChar()) >= 0;) out += static_cast<char>(c);
  return out;
}

TEST(QIStrStream, ReadSetsEndAndFailFlagsAsDocumented) {
  // The end flag is set only when a read wants more than is left, and the fail flag only if that
  // read still copied something. In the last case the first read takes "abc" and the second gets
  // just "d": one byte, both flags.
  struct Case {
    int first, second;          // two reads in a row (0: none)
    int copied;                 // bytes copied by the last read
    bool eof, fail;
  } cases[] = {
      {10, 0, 4, true, true},   // partial copy: end and fail
      {4, 0, 4, false, false},  // ends exactly at the end: no flag
      {4, 1, 0, true, false},   // nothing left: end only
      {3, 3, 1, true, true},
  };
  for (const Case &c : cases) {
    const char data[4] = {'a', 'b', 'c', 'd'};
    QIStrStream in(data, 4);
    char out[16];
    int copied = in.Read(out, c.first);
    if (c.second) copied = in.Read(out, c.second);
    SCOPED_TRACE(testing::Message() << c.first << "+" << c.second);
    EXPECT_EQ(copied, c.copied);
    EXPECT_EQ(in.AtEnd(), c.eof);
    EXPECT_EQ(in.Failed(), c.fail);
  }
  const char data[4] = {'a', 'b', 'c', 'd'};
  QIStrStream in(data, 4);
  char out[10] = {};
  in.Read(out, 10);
  EXPECT_EQ(std::string(out, 4), "abcd");
  // After the failed read a further GetChar reports the end and does not repeat old bytes.
  EXPECT_EQ(in.GetChar(), -1);
}

TEST(QIStrStream, SeekClampsAndKeepsFlagsInsideTheBlock) {
  const char data[] = "0123456789";
  QIStrStream in(data, 10);
  // A position past the end is clamped to the data size, 10.
  in.SeekG(100);
  EXPECT_EQ(in.TellG(), 10u);
  EXPECT_EQ(in.GetChar(), -1);
  EXPECT_TRUE(in.AtEnd());
  in.SeekG(3); // inside the one block: the end flag stays
  EXPECT_TRUE(in.AtEnd());
  // The end flag does not block reading: the byte at the new position is delivered while the flag
  // is still set.
  EXPECT_EQ(in.GetChar(), '3');
  EXPECT_EQ(in.TellG(), 4u);
}

TEST(QIStream, ReadLineSplitsOnEveryTerminatorKind) {
  // The expected bool tells whether a line terminator was found, so the last line without one
  // gives false. The size includes the closing zero: with 3 only "ab" fits, and the result is
  // still true because the terminator was reached while skipping the rest.
  struct Case {
    std::string data;
    int size;
    std::vector<std::pair<std::string, bool>> lines;
  } cases[] = {
      {"ab\r\ncd", 16, {{"ab", true}, {"cd", false}}},
      {"ab\rcd\n", 16, {{"ab", true}, {"cd", true}, {"", false}}},
      {"abcdef\nxy", 3, {{"ab", true}, {"xy", false}}}, // long line cut, rest skipped
      {"\n\r\n", 16, {{"", true}, {"", true}, {"", false}}},
      {"ab\r", 16, {{"ab", true}}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.data);
    QIStrStream in(c.data.data(), static_cast<uint32_t>(c.data.size()));
    for (const auto &[text, result] : c.lines) {
      char buffer[16];
      EXPECT_EQ(in.ReadLine(buffer, c.size), result);
      EXPECT_EQ(std::string(buffer), text);
    }
  }
}

TEST(QIStream, SkipLineResults) {
  std::string data = "abc\r\nd\r";
  QIStrStream in(data.data(), static_cast<uint32_t>(data.size()));
  // CR LF is skipped as one line end; otherwise the next byte would be LF and not 'd'.
  EXPECT_TRUE(in.SkipLine());
  EXPECT_EQ(in.GetChar(), 'd');
  EXPECT_TRUE(in.SkipLine()); // CR at the very end
  EXPECT_FALSE(in.SkipLine());
}

TEST(LSErrorTexts, TableAndUnknownCodes) {
  LineCapture capture;
  EXPECT_STREQ(LSErrorText(0), "No error");
  EXPECT_STREQ(LSErrorText(2), "Bad file (CRC, ...)");
  EXPECT_STREQ(LSErrorText(7), "No such file");
  EXPECT_STREQ(LSErrorText(12), "Unknown error");
  EXPECT_TRUE(capture.lines.empty());
  // Gives the same text as code 12, but this code also logs an error, while the lookups before it
  // log nothing.
  EXPECT_STREQ(LSErrorText(11), "Unknown error");
  ASSERT_EQ(capture.lines.size(), 1u);
  EXPECT_EQ(capture.lines[0], "error: El/QStream/qstream(67) : LSError");

  // Several system codes share one result. Code 0 maps to LSUnknownError as well, not to a success
  // value.
  struct { uint32_t system; LSError expected; } map[] = {
      {2, LSNoFile}, {3, LSUnknownError}, {5, LSAccessDenied}, {32, LSAccessDenied},
      {65, LSAccessDenied}, {23, LSDiskError}, {30, LSDiskError}, {39, LSDiskFull}, {0, LSUnknownError}};
  for (auto m : map) EXPECT_EQ(LSErrorFromSystem(m.system), m.expected) << m.system;
}

TEST(QOStrStream, LargeWriteGrowsOnceAndKeepsEveryByte) {
  std::vector<char> data(200000);
  // i * 7 alone repeats every 256 bytes; adding i / 300 breaks that cycle, so a block copied to
  // the wrong multiple of 256 is noticed.
  for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<char>(i * 7 + i / 300);
  QOStrStream out;
  out.WriteText("xy");
  // The large write starts over "xy", so the final size is 200000 and not 200002.
  out.Seek(0, QSeekBeg);
  EXPECT_EQ(out.GetBuffer()->Size(), 65536);
  EXPECT_EQ(out.Write(data.data(), 200000), 200000u);
  // The size doubles until the data fits: 65536, 131072, 262144.
  EXPECT_EQ(out.GetBuffer()->Size(), 262144);
  EXPECT_EQ(out.DataSize(), 200000u);
  EXPECT_TRUE(std::string(out.Data(), 200000) == std::string(data.data(), 200000));
}

TEST(QOStrStream, SeekPastTheBufferAndPutGrowIt) {
  QOStrStream out;
  out.WriteText("head");
  // 70000 lies beyond the first buffer of 65536 bytes, so the Put has to grow it before storing
  // the byte.
  out.Seek(70000, QSeekBeg);
  out.Put('z');
  EXPECT_EQ(out.DataSize(), 70001u);
  EXPECT_EQ(out.Data()[70000], 'z');
  EXPECT_EQ(std::string(out.Data(), 4), "head");
  // One back from the end of 70001 bytes is the last byte, at 70000. Writing there replaces 'z'
  // and leaves the size alone.
  out.Seek(-1, QSeekEnd);
  out.Put('q');
  EXPECT_EQ(out.Data()[70000], 'q');
  EXPECT_EQ(out.DataSize(), 70001u);
  // The position after the Put is 70001, so two back gives 69999.
  out.Seek(-2, QSeekCur);
  EXPECT_EQ(out.TellP(), 69999u);
}

TEST(QIStrStream, InitFromOutputSharesTheWrittenBytes) {
  QOStrStream out;
  out.WriteText("line one\nline two");
  QIStrStream in;
  in.InitFromOutput(out);
  out.ReleaseBuffer(); // the input keeps the buffer alive
  EXPECT_EQ(in.DataSize(), 17u);
  EXPECT_EQ(ReadAll(in), "line one\nline two");
}

TEST(QIStream, CopyToCopiesTheRest) {
  std::string data(10000, 'x');
  // A period of 23 does not divide any power-of-two block size, so swapped or repeated blocks
  // would change the result.
  for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<char>('a' + i % 23);
  QIStrStream in(data.data(), static_cast<uint32_t>(data.size()));
  in.SeekG(5);
  QOStrStream out;
  // Copying starts at the read position, here 5, and not at the beginning of the data.
  in.CopyTo(out);
  EXPECT_TRUE(std::string(out.Data(), out.DataSize()) == data.substr(5));
}

TEST(QIPreprocessedStream, LineGrowsOnceTheByteAfterLfIsFetched) {
  const char text[] = "a\nb\nc";
  auto *inner = new QIStrStream(text, 5);
  QIPreprocessedStream in(inner, "config.cpp");
  EXPECT_EQ(in.DataSize(), 5u);
  EXPECT_EQ(in.GetChar(), 'a');
  EXPECT_EQ(in.SourcePosition().line, 1);
  EXPECT_EQ(in.GetChar(), '\n');
  // An LF still belongs to the line it ends; the number rises only when the byte after it is
  // fetched.
  EXPECT_EQ(in.SourcePosition().line, 1);
  EXPECT_EQ(in.GetChar(), 'b');
  EXPECT_EQ(in.SourcePosition().line, 2);
  EXPECT_EQ(in.GetChar(), '\n');
  EXPECT_EQ(in.GetChar(), 'c');
  EXPECT_EQ(in.SourcePosition().line, 3);
  EXPECT_EQ(in.GetChar(), -1);
  EXPECT_STREQ(in.SourcePosition().fileName, "config.cpp");
  // Takes effect at once, for both name and number, without another byte being read.
  in.SetSourcePosition("other.hpp", 40);
  EXPECT_EQ(in.SourcePosition().line, 40);
  EXPECT_STREQ(in.SourcePosition().fileName, "other.hpp");
}

TEST(QIPreprocessedStream, LineCountStopsAtTheLargestNumber) {
  // A "#line" directive may set the largest line number; the next line end
  // must not overflow the count.
  const char text[] = "a\nb\nc";
  QIPreprocessedStream in(new QIStrStream(text, 5), "config.cpp");
  in.SetSourcePosition("config.cpp", std::numeric_limits<int>::max());
  // Two line ends follow, and both must leave the number at the maximum; going over it would be
  // signed overflow, which is undefined in C++.
  while (in.GetChar() != -1) {
  }
  EXPECT_EQ(in.SourcePosition().line, std::numeric_limits<int>::max());
}

TEST(QIPreprocessedStream, ReadLineAcrossLineBlocks) {
  std::string text = "first\r\nsecond\nthird";
  QIPreprocessedStream in(new QIStrStream(text.data(), static_cast<uint32_t>(text.size())));
  char buffer[32];
  EXPECT_TRUE(in.ReadLine(buffer, 32));
  EXPECT_STREQ(buffer, "first");
  EXPECT_TRUE(in.ReadLine(buffer, 32));
  EXPECT_STREQ(buffer, "second");
  // The last line has no terminator, so the result is false although the text is delivered.
  EXPECT_FALSE(in.ReadLine(buffer, 32));
  EXPECT_STREQ(buffer, "third");
}

// A view of one block per line: reading the byte after an LF fetches the
// next line, and that fetch counts the line. The line view must give the
// same numbers however it is read.
class LinePerBlockView : public QIStream {
public:
  explicit LinePerBlockView(const std::string &text) : _text(text) {}
  // A fetch is served only at the end of the current block. Each block with data starts at 0 and
  // reaches one line further than the one before: for "a\nb" the lengths are 2 and then 3. A
  // position already passed therefore lies within the block and is not counted again.
  void FetchBlock(StreamBlock &out, StreamBlock &current, uint32_t pos) override {
    if (static_cast<int64_t>(pos) != current.start + current.length || pos >= _text.size()) {
      // Reading on after a final LF counts a line too, although no block follows. Count clears the
      // flag, so repeated reads at the end add nothing more.
      if (static_cast<int64_t>(pos) == current.start + current.length && _lineEnded) Count();
      out.Clear();
      out.start = pos;
      return;
    }
    if (_lineEnded) Count();
    size_t lf = _text.find('\n', pos);
    out.buffer = new QIStreamBufferTemp(_text.data(), static_cast<int32_t>(_text.size()));
    out.start = 0;
    out.length = static_cast<uint32_t>(lf == std::string::npos ? _text.size() : lf + 1);
    // Remembers that this block ends with an LF; the line is counted at the next fetch, not now.
    _lineEnded = lf != std::string::npos;
  }
  bool RequestRange(RequestableObject *, RequestContext *, int, uint32_t, uint32_t) override { return true; }
  uint32_t DataSize() const override { return static_cast<uint32_t>(_text.size()); }
  StreamSourcePosition SourcePosition() const override {
    StreamSourcePosition p;
    p.line = _line;
    return p;
  }
  void SetSourcePosition(const RString &, int line) override { _line = line; }
  // What is left of the current block from the read position.
  uint32_t LeftInBlock() const { return _block.length > _readFromBuf ? _block.length - _readFromBuf : 0; }

private:
  // Clears the flag even when the number is at its maximum, so one LF is counted at most once.
  void Count() {
    if (_line < std::numeric_limits<int>::max()) ++_line;
    _lineEnded = false;
  }
  std::string _text;
  int _line = 1;
  bool _lineEnded = false;
};

TEST(QIPreprocessedStream, LinesAsOneBlockPerLineCountsThemWhateverTheReads) {
  // Reads, steps back by both ways, runs inside the line, whole-line and
  // block reads and "#line" numbers, in random order over texts with empty
  // lines, CR LF and no last line end; the number after every step must be
  // the one the view of one block per line gives.
  std::mt19937 random(75);
  const char *pieces[] = {"ab", "\n", "\n\n", "\r\n", "x", " ", "long line of text"};
  for (int round = 0; round < 400; ++round) {
    std::string text;
    // 0 to 11 pieces, so the empty text is covered as well.
    int n = static_cast<int>(random() % 12);
    for (int i = 0; i < n; ++i) text += pieces[random() % 7];
    QIPreprocessedStream view(new QIStrStream(text.data(), static_cast<uint32_t>(text.size())), "a.cpp");
    LinePerBlockView reference(text);
    for (int step = 0; step < 60; ++step) {
      int op = static_cast<int>(random() % 8);
      switch (op) {
      case 0:
      case 1:
      case 2: ASSERT_EQ(view.GetChar(), reference.GetChar()); break;
      case 3: // back over the byte just read, as the text reader does
        // Stepping back is valid only if a byte of the current block has been taken, that is, if
        // less than the whole block is left.
        if (reference.TellG() > 0 && reference.TellG() > static_cast<uint32_t>(reference.CurrentBlock().start) &&
            reference.LeftInBlock() < reference.CurrentBlock().length) {
          view.UngetInBlock();
          reference.UngetInBlock();
        }
        break;
      case 4:
        if (reference.TellG() > 0) {
          // At position 1 with a random 1 the unsigned result wraps below zero; the next line
          // replaces it with 0.
          uint32_t back = reference.TellG() - 1 - static_cast<uint32_t>(random() % 2);
          if (reference.TellG() < 2) back = 0;
          view.SeekG(back);
          reference.SeekG(back);
        }
        break;
      case 5: { // a run inside the line, as far as its block reaches
        uint32_t k = static_cast<uint32_t>(random() % 4);
        // The limit comes from the reference, whose blocks end at each line; a run that suits it
        // stays inside one line for both streams.
        if (reference.CurrentBlock().buffer && k <= reference.LeftInBlock()) {
          const char *at = text.data() + reference.TellG();
          if (std::memchr(at, '\n', k) == nullptr) {
            view.SkipInBlock(k);
            reference.SkipInBlock(k);
          }
        }
        break;
      }
      case 6: {
        char a[8], b[8];
        if (random() % 2) {
          ASSERT_EQ(view.ReadLine(a, 8), reference.ReadLine(b, 8));
          ASSERT_STREQ(a, b);
        } else {
          int k = static_cast<int>(random() % 6);
          ASSERT_EQ(view.Read(a, k), reference.Read(b, k));
          ASSERT_EQ(std::memcmp(a, b, static_cast<size_t>(k)), 0);
        }
        break;
      }
      case 7:
        if (random() % 4 == 0) {
          // One below the maximum lets the first line end reach the limit and the following ones
          // test that the count stays there.
          int line = random() % 8 == 0 ? std::numeric_limits<int>::max() - 1 : static_cast<int>(random() % 100);
          view.SetSourcePosition("b.cpp", line);
          reference.SetSourcePosition("b.cpp", line);
        }
        break;
      }
      ASSERT_EQ(view.TellG(), reference.TellG()) << "round " << round << " step " << step;
      // Asked now and then, so that the count catches up over several steps.
      if (random() % 5 == 0) {
        ASSERT_EQ(view.SourcePosition().line, reference.SourcePosition().line)
            << "round " << round << " step " << step << " op " << op;
      }
    }
    // Steps after the last random query may have left the count behind, so it is compared once
    // more for each text.
    ASSERT_EQ(view.SourcePosition().line, reference.SourcePosition().line) << "round " << round;
  }
}

// ---- UTF-16 text ---------------------------------------------------------------

std::string Utf16(const std::u16string &text, bool bigEndian, bool mark = true) {
  std::string out;
  if (mark) out += bigEndian ? "\xFE\xFF" : "\xFF\xFE";
  for (char16_t u : text) {
    char hi = static_cast<char>(u >> 8), lo = static_cast<char>(u & 0xFF);
    if (bigEndian) out += {hi, lo};
    else out += {lo, hi};
  }
  return out;
}

std::string Decode(const std::string &bytes) {
  QIStrStream in(bytes.data(), static_cast<uint32_t>(bytes.size()));
  QIStream *text = ReadUnicodeText(in);
  std::string result = ReadAll(*text);
  // Without a mark the result is the input itself, which lives on the stack and must not be
  // deleted. Any other result is a new stream that the caller has to delete, after reading it.
  if (text != &in) delete text;
  return result;
}

TEST(ReadUnicodeText, ByteOrderMarks) {
  const std::u16string sample = u"Tank \u00e9\u20ac\r\n";
  const std::string utf8 = "Tank \xC3\xA9\xE2\x82\xAC\r\n";
  EXPECT_EQ(Decode(Utf16(sample, false)), utf8);
  EXPECT_EQ(Decode(Utf16(sample, true)), utf8);
  EXPECT_EQ(Decode("\xEF\xBB\xBFplain"), "plain");
  // Two of the three mark bytes are not a mark, so they stay in the text. The literal is split
  // because "A" would otherwise be read as part of the hex escape.
  EXPECT_EQ(Decode("\xEF\xBB" "A rest"), "\xEF\xBB" "A rest");
  EXPECT_EQ(Decode("plain"), "plain");
  EXPECT_EQ(Decode("x"), "x");
  EXPECT_EQ(Decode(""), "");
  EXPECT_EQ(Decode("\xFF\xFE"), "");
}

TEST(ReadUnicodeText, ShortInputIsDeliveredWholeWithoutEndFlag) {
  QIStrStream in("x", 1);
  QIStream *text = ReadUnicodeText(in);
  EXPECT_EQ(text, &in);
  // Looking for a mark must not use up the only byte or leave the end flag set, since the caller
  // goes on reading from this same stream.
  EXPECT_FALSE(in.AtEnd());
  QOStrStream out;
  in.CopyTo(out);
  EXPECT_EQ(std::string(out.Data(), out.DataSize()), "x");
}

TEST(ReadUnicodeText, SurrogatesWholeAcrossChunksAndLoneOnesReplaced) {
  // A pair whose halves fall into two 4096-byte chunks: after the mark the
  // first chunk holds 2047 units, the pair starts at unit 2047.
  std::u16string text(2047, u'a');
  text += u"\U0001F600";
  text += u"b";
  std::string expected(2047, 'a');
  // U+1F600 takes four bytes in UTF-8; halves converted one by one would give two replacement
  // characters.
  expected += "\xF0\x9F\x98\x80" "b";
  EXPECT_TRUE(Decode(Utf16(text, false)) == expected);

  // The low half has no high half before it, and the high half is the last unit, so it can be
  // judged only at the end of the input. Each becomes U+FFFD, the bytes EF BF BD.
  std::u16string lone = u"x";
  lone += char16_t(0xDC00);
  lone += u"y";
  lone += char16_t(0xD800);
  EXPECT_EQ(Decode(Utf16(lone, true)), "x\xEF\xBF\xBDy\xEF\xBF\xBD");
}

TEST(ReadUnicodeText, WritesIntoTheGivenTarget) {
  std::string bytes = Utf16(u"abc", false);
  QIStrStream in(bytes.data(), static_cast<uint32_t>(bytes.size()));
  QIStrStream target;
  // With a target given, that same object is returned and no new stream has to be deleted.
  EXPECT_EQ(ReadUnicodeText(in, &target), &target);
  EXPECT_EQ(ReadAll(target), "abc");
}

} // namespace
