// Bank reader: properties, entry table, stored, packed and encrypted entries,
// truncated and corrupt banks.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "El/QStream/qbank.hpp"
#include "bankTestSupport.hpp"
#include "tests/support/tempDir.hpp"

namespace {

using namespace banktest;

// The lambda captures nothing and gets the vector through the context pointer. Sorting the result
// keeps the expectations free of the order in which the table is visited.
std::vector<std::string> Names(QFBank &bank) {
  std::vector<std::string> names;
  bank.ForEachEntry(
      [](const BankEntryInfo &entry, const QFBank::EntryTable &, void *context) {
        static_cast<std::vector<std::string> *>(context)->push_back(entry.name.Data());
      },
      &names);
  std::sort(names.begin(), names.end());
  return names;
}

// Builds highly repetitive text for packing. It must stand above PackedText, which calls it while
// the file's constants are being initialized.
std::string Repeat(const std::string &text, size_t times) {
  std::string out;
  for (size_t i = 0; i < times; ++i) out += text;
  return out;
}

// gtest creates a new fixture object for each test, so every test gets its own dir. Banks declared
// inside a test body are destroyed before dir, because it is a member of the fixture.
class BankTest : public ::testing::Test {
protected:
  // Writes the bank as <name>.pbo and returns the name without extension.
  std::string WriteBank(const std::string &name, const std::string &bytes) {
    dir.Write(name + ".pbo", bytes);
    return dir / name;
  }
  testsupport::TempDir dir;
};

// 20 bytes long, counting CR and LF; the truncation tests below depend on this length only through
// size().
const std::string StoredText = "stored entry bytes\r\n";
// One line is 37 bytes with its CR LF, so the text is 7400 bytes.
const std::string PackedText = Repeat("class CfgPatches { units[] = {}; };\r\n", 200);

TEST_F(BankTest, ListsLowerCaseNamesAndReadsExactBytes) {
  std::string bytes = BuildBank({{"prefix", "Data\\Sub"}, {"Version", "1.0"}},
                                {Stored("Textures/Grass.PAA", StoredText), Packed("Config\\Main.CPP", PackedText)});
  // Checks the built bytes before the reader sees them, so that a mistake in the builder is not
  // taken for one in the reader. The tag starts at offset 1, after a single byte.
  ASSERT_EQ(bytes.compare(1, 4, "sreV"), 0);
  std::string name = WriteBank("test", bytes);

  Lines lines;
  QFBank bank;
  ASSERT_TRUE(bank.Open(name.c_str()));
  // The prefix keeps its letter case and gains a closing backslash.
  EXPECT_STREQ(bank.GetPrefix(), "Data\\Sub\\");
  // Property names are matched without regard to case: stored as "Version", asked for as
  // "VERSION".
  EXPECT_STREQ(bank.GetProperty("VERSION"), "1.0");
  // The prefix is taken out of the property list and served by GetPrefix alone, which leaves
  // Version as the one property counted below.
  EXPECT_TRUE(bank.GetProperty("prefix").IsEmpty());
  EXPECT_EQ(bank.GetProperties().Size(), 1);

  // Names are stored in lower case with backslashes, whatever the bank holds: "Textures/Grass.PAA"
  // becomes "textures\grass.paa".
  EXPECT_EQ(Names(bank), (std::vector<std::string>{"config\\main.cpp", "textures\\grass.paa"}));
  EXPECT_EQ(ReadAll(bank.ReadEntry("textures\\grass.paa")), StoredText);
  // A lookup folds the case of the name it is given, so mixed case finds the entry.
  EXPECT_EQ(ReadAll(bank.ReadEntry("Config\\MAIN.cpp")), PackedText);
  // Windows of either kind.
  EXPECT_EQ(ReadAll(bank.ReadEntry("textures\\grass.paa", 7, 5)), StoredText.substr(7, 5));
  // For a packed entry, offset and length count unpacked bytes: this asks for bytes 100 to 149 of
  // the 7400.
  EXPECT_EQ(ReadAll(bank.ReadEntry("config\\main.cpp", 100, 50)), PackedText.substr(100, 50));
  // Lookups take backslashes only.
  EXPECT_TRUE(bank.ReadEntry("textures/grass.paa").IsNull());
  EXPECT_TRUE(bank.FindEntry("textures/grass.paa").IsNull());

  const BankEntryInfo &packed = bank.FindEntry("config\\main.cpp");
  EXPECT_EQ(packed.compressedMagic, BankMethodCompressed);
  EXPECT_EQ(packed.uncompressedSize, PackedText.size());
  // rfind with position 0 can match only at the start of the line, so the result is 0 exactly for
  // lines that begin with "message:".
  for (const std::string &line : lines.lines) EXPECT_NE(line.rfind("message:", 0), 0u) << line;
}

TEST_F(BankTest, StreamReadsAnEntryAndFailsOnAMissingOne) {
  std::string name = WriteBank("s", BuildBank({}, {Packed("a.txt", PackedText)}));
  QFBank bank;
  ASSERT_TRUE(bank.Open(name.c_str()));

  QIFStreamB in;
  in.OpenFromBank(&bank, "a.txt");
  // Has to be asked before the read below, which requests more than the entry holds; a partial
  // read sets the fail flag.
  EXPECT_FALSE(in.Failed());
  // Ten spare bytes let a read that runs past the entry show up: the string is then cut to the
  // count Read returns, which must be the entry's own size.
  std::string back(PackedText.size() + 10, '\0');
  back.resize(size_t(in.Read(back.data(), int(back.size()))));
  EXPECT_EQ(back, PackedText);
  EXPECT_EQ(in.GetBank(), &bank);

  QIFStreamB missing;
  // A missing entry leaves the stream failed, without a bank, and reading from it gives the end
  // value instead of data.
  missing.OpenFromBank(&bank, "b.txt");
  EXPECT_TRUE(missing.Failed());
  EXPECT_EQ(missing.GetError(), LSUnknownError);
  EXPECT_EQ(missing.GetBank(), nullptr);
  EXPECT_EQ(missing.GetChar(), -1);
}

TEST_F(BankTest, FileOneByteShortIsReportedAndStillListed) {
  std::string bytes = BuildBank({{"prefix", "x"}}, {Packed("p.bin", PackedText), Stored("s.bin", StoredText)});
  // Entry data lies at the end of the bank in table order, so the missing byte belongs to s.bin:
  // it reads 19 of its 20 bytes, while p.bin before it is whole and still decodes.
  std::string name = WriteBank("short", bytes.substr(0, bytes.size() - 1));

  Lines lines;
  QFBank bank;
  ASSERT_TRUE(bank.Open(name.c_str()));
  EXPECT_EQ(Names(bank), (std::vector<std::string>{"p.bin", "s.bin"}));
  std::string expected = "message: Data file too short '" + name + ".pbo'. Expected " +
                         std::to_string(bytes.size()) + " B, got " + std::to_string(bytes.size() - 1) + " B";
  EXPECT_TRUE(lines.Has(expected)) << expected;
  EXPECT_EQ(ReadAll(bank.ReadEntry("s.bin")), StoredText.substr(0, StoredText.size() - 1));
  EXPECT_EQ(ReadAll(bank.ReadEntry("p.bin")), PackedText);
}

TEST_F(BankTest, StoredEntryStartingBeyondTheDataReadsEmpty) {
  // Two entries of 20 bytes make 40 bytes of data. The cut takes 25 and leaves 15: a.bin keeps its
  // first 15 bytes, and b.bin would start at offset 20, past the end of the file.
  std::string bytes = BuildBank({}, {Stored("a.bin", StoredText), Stored("b.bin", StoredText)});
  // Cut inside the first entry's data.
  std::string name = WriteBank("cut", bytes.substr(0, bytes.size() - StoredText.size() - 5));
  Lines lines;
  QFBank bank;
  ASSERT_TRUE(bank.Open(name.c_str()));
  Ref<IFileBuffer> second = bank.ReadEntry("b.bin");
  // The entry is in the table, so the caller gets a buffer of size 0 and not a null one; null is
  // what a name that is not found gives.
  ASSERT_TRUE(second.NotNull());
  EXPECT_EQ(second->DataSize(), 0u);
  EXPECT_EQ(ReadAll(bank.ReadEntry("a.bin")), StoredText.substr(0, StoredText.size() - 5));
  // A window starting past the entry's end is empty too.
  EXPECT_EQ(ReadAll(bank.ReadEntry("a.bin", 1000, 10)), "");
}

TEST_F(BankTest, PackedEntriesWithImpossibleSizesOrBadDataFailToDecode) {
  Entry huge = Packed("huge.bin", PackedText);
  // The packed bytes stay valid; only the announced unpacked size is changed, to the largest
  // signed 32-bit value.
  huge.unpacked = 0x7fffffff;
  Entry tooLarge = Packed("large.bin", "tiny");
  tooLarge.unpacked = 1000; // more than LZSS can expand 9 bytes to
  Entry damaged = Packed("damaged.bin", PackedText);
  // Flipping bits in the last byte leaves the packed data and the announced size as they were, so
  // only the checksum comparison can reject this entry.
  damaged.stored[damaged.stored.size() - 1] ^= 0x55; // checksum
  std::string name = WriteBank("bad", BuildBank({{"prefix", "pre"}}, {huge, tooLarge, damaged}));

  Lines lines;
  QFBank bank;
  ASSERT_TRUE(bank.Open(name.c_str()));
  for (const char *entry : {"huge.bin", "large.bin", "damaged.bin"}) {
    SCOPED_TRACE(entry);
    EXPECT_TRUE(bank.ReadEntry(entry).IsNull());
    // The report names the bank by its prefix with the closing backslash, not by its file name.
    EXPECT_TRUE(lines.Has(std::string("report: Error decoding ") + entry + " from pre\\"));
  }
}

TEST_F(BankTest, UnknownMethodIsReported) {
  Entry odd = Stored("odd.bin", "abc");
  // Open still accepts the bank; the unknown value comes to light when the entry is asked for.
  odd.method = 0x12345678;
  std::string name = WriteBank("odd", BuildBank({}, {odd}));
  Lines lines;
  QFBank bank;
  ASSERT_TRUE(bank.Open(name.c_str()));
  EXPECT_TRUE(bank.ReadEntry("odd.bin").IsNull());
  EXPECT_TRUE(lines.Has("error: qbstream(1004) : Unknown compression manager"));
}

TEST_F(BankTest, NameLengthLimit) {
  // The two names sit on either side of the limit: a name of exactly BankMaxNameLength characters
  // must load, one character more must not.
  std::string longest(BankMaxNameLength, 'n');
  std::string tooLong(BankMaxNameLength + 1, 'n');
  {
    std::string name = WriteBank("fits", BuildBank({}, {Stored("a", "1"), Stored(longest, "22")}));
    QFBank bank;
    ASSERT_TRUE(bank.Open(name.c_str()));
    EXPECT_EQ(ReadAll(bank.ReadEntry(longest.c_str())), "22");
  }
  {
    // The long name after a good one: the table is corrupt, nothing loads.
    std::string name = WriteBank("long", BuildBank({}, {Stored("a", "1"), Stored(tooLong, "22")}));
    Lines lines;
    QFBank bank;
    // Open succeeds because the first header is good. Load then meets the long name and gives up
    // the whole table, so even the good entry "a" cannot be read.
    ASSERT_TRUE(bank.Open(name.c_str()));
    EXPECT_FALSE(bank.Load());
    EXPECT_TRUE(bank.IsError());
    EXPECT_EQ(bank.GetTable().NItems(), 0);
    EXPECT_TRUE(bank.ReadEntry("a").IsNull());
  }
  {
    // As the first header, the bank cannot even be opened.
    std::string name = WriteBank("first", BuildBank({}, {Stored(tooLong, "22")}));
    Lines lines;
    QFBank bank;
    // Here the bad name stands where Open itself reads, so the failure comes before any Load.
    EXPECT_FALSE(bank.Open(name.c_str()));
    EXPECT_TRUE(bank.IsError());
  }
}

TEST_F(BankTest, SameNameInOtherCaseAndSlashKeepsTheLaterRecord) {
  // Both names fold to "a\b.txt". The times 5 and 9 tell which record was kept, and the contents
  // show that its data offset is right too: "second" starts 3 bytes into the data, after the bytes
  // of the dropped record.
  std::string name = WriteBank("dup", BuildBank({}, {Stored("A/B.txt", "one", 5), Stored("a\\b.TXT", "second", 9)}));
  QFBank bank;
  ASSERT_TRUE(bank.Open(name.c_str()));
  EXPECT_EQ(Names(bank), std::vector<std::string>{"a\\b.txt"});
  EXPECT_EQ(ReadAll(bank.ReadEntry("a\\b.txt")), "second");
  EXPECT_EQ(bank.FindEntry("A\\B.TXT").time, 9u);
}

TEST_F(BankTest, HeaderAndTerminatorOnlyLoadsAnEmptyTable) {
  std::string name = WriteBank("empty", BuildBank({{"prefix", "e"}}, {}));
  Lines lines;
  QFBank bank;
  ASSERT_TRUE(bank.Open(name.c_str()));
  EXPECT_TRUE(bank.Load());
  EXPECT_EQ(bank.GetTable().NItems(), 0);
  // With no entries the expected file size ends at the table, so a bank without data must not be
  // taken for a truncated one.
  EXPECT_FALSE(lines.HasPrefix("message: Data file too short"));
}

TEST_F(BankTest, PrefixMustBeARelativePathInsideTheWorkingFolder) {
  struct Case {
    const char *value;
    const char *prefix;
  };
  // A ".." component is refused wherever it stands and with either slash, even in "a/../b", which
  // would stay inside the folder. Rooted paths and drive letters are refused as well. A component
  // that merely begins with dots, as in "dta\..x", is an ordinary name.
  const Case cases[] = {
      {"a\\b", "a\\b\\"},   {"dta\\..x", "dta\\..x\\"}, {"..\\up", ""},  {"a\\..\\..\\x", ""},
      {"a/../b", ""},       {"/etc", ""},               {"\\root", ""}, {"c:\\windows", ""},
      {"..", ""},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.value);
    // Every round rewrites the same file; the bank of the round before has been destroyed by then.
    std::string name = WriteBank("prefix", BuildBank({{"prefix", c.value}}, {Stored("f", "x")}));
    Lines lines;
    QFBank bank;
    ASSERT_TRUE(bank.Open(name.c_str()));
    EXPECT_STREQ(bank.GetPrefix(), c.prefix);
    // A refused prefix only becomes empty; the bank itself still loads.
    EXPECT_TRUE(bank.Load());
  }
}

TEST_F(BankTest, MissingFileIsReported) {
  Lines lines;
  QFBank bank;
  // The name carries no extension; the expected message shows that Open adds ".pbo".
  std::string name = dir / "none";
  EXPECT_FALSE(bank.Open(name.c_str()));
  EXPECT_TRUE(lines.Has("message: Cannot open file '" + name + ".pbo'"));
  EXPECT_TRUE(bank.IsError());
}

TEST_F(BankTest, TrailerIsTheBytesAfterTheModeByte) {
  std::string bank = BuildBank({}, {Stored("a", "12345"), Packed("b", PackedText)});
  std::string hash(20, '\0');
  for (int i = 0; i < 20; ++i) hash[size_t(i)] = char(i + 1);
  // The byte '\1' is the mode byte. The hash bytes run from 1 to 20, so a result that is shifted
  // or includes the mode byte would differ.
  std::string name = WriteBank("signed", bank + '\1' + hash);
  QFBank withTrailer;
  ASSERT_TRUE(withTrailer.Open(name.c_str()));
  ASSERT_TRUE(withTrailer.Load());
  AutoArray<char> bytes;
  ASSERT_TRUE(withTrailer.ReadTrailer(bytes));
  EXPECT_EQ(std::string(bytes.Data(), size_t(bytes.Size())), hash);

  QFBank plain;
  ASSERT_TRUE(plain.Open(WriteBank("plain", bank).c_str()));
  ASSERT_TRUE(plain.Load());
  // The array still holds the hash from the first bank, so only the return value tells that there
  // is no trailer.
  EXPECT_FALSE(plain.ReadTrailer(bytes));
}

TEST_F(BankTest, UnloadWaitsForOpenEntries) {
  std::string name = WriteBank("held", BuildBank({}, {Stored("a", "12345")}));
  Lines lines;
  QFBank bank;
  ASSERT_TRUE(bank.Open(name.c_str()));
  // ReadEntry loads the table by itself on first use. The buffer it returns counts as an open file
  // for as long as a reference to it lives.
  Ref<IFileBuffer> entry = bank.ReadEntry("a");
  ASSERT_TRUE(entry.NotNull());
  EXPECT_FALSE(bank.CanUnload());
  // With the buffer still held, Unload logs the number of open files and leaves the table loaded.
  bank.Unload();
  EXPECT_TRUE(lines.Has("debug: Cannot unload bank " + name + ".pbo, 1 files are still open"));
  EXPECT_TRUE(bank.IsLoaded());
  entry.Free();
  EXPECT_TRUE(bank.CanUnload());
  bank.Unload();
  EXPECT_FALSE(bank.IsLoaded());
  // A later use loads the table again.
  EXPECT_EQ(ReadAll(bank.ReadEntry("a")), "12345");
}

TEST_F(BankTest, UnlockedBankDoesNotLoad) {
  std::string name = WriteBank("lock", BuildBank({{"prefix", "lk"}}, {Stored("a", "1")}));
  Lines lines;
  QFBank bank;
  ASSERT_TRUE(bank.Open(name.c_str()));
  // A newly opened bank counts as locked, which is why the other tests can load without calling
  // Lock.
  bank.Unlock();
  EXPECT_FALSE(bank.Load());
  EXPECT_TRUE(lines.Has("report: Cannot open bank lk\\ that is not locked"));
  // Lock loads the table itself: IsLoaded is true with no further call to Load, and the refusal
  // before it leaves no lasting error.
  bank.Lock();
  EXPECT_TRUE(bank.IsLoaded());
}

TEST_F(BankTest, RefusingLoadHookLeavesTheBankInError) {
  std::string name = WriteBank("hook", BuildBank({{"prefix", "h"}}, {Stored("a", "1")}));
  QFBank bank;
  // The hook's refusal does not fail Open. It shows at Load, and from then on the entry "a" is not
  // found although the file holds it.
  ASSERT_TRUE(bank.Open(name.c_str(), [](QFBank &, RefCount *) { return false; }));
  EXPECT_FALSE(bank.Load());
  EXPECT_TRUE(bank.IsError());
  EXPECT_FALSE(bank.FileExists("a"));
}

TEST_F(BankTest, DataRangeAndEntriesInRange) {
  std::string bytes = BuildBank({}, {Stored("a", "1234"), Stored("b", "5678"), Stored("c", "9")});
  std::string name = WriteBank("range", bytes);
  QFBank bank;
  ASSERT_TRUE(bank.Open(name.c_str()));
  ASSERT_TRUE(bank.Load());
  uint32_t first = 0, last = 0;
  ASSERT_TRUE(bank.GetDataRange(first, last));
  EXPECT_EQ(last, bytes.size());
  // The data is 4 + 4 + 1 = 9 bytes and closes the file.
  EXPECT_EQ(first, bytes.size() - 9);
  // Relative to first, a covers bytes 0 to 3, b 4 to 7 and c byte 8. The range from 3 to 5 touches
  // the last byte of a and the start of b, so partly covered entries are listed too.
  RString list = bank.ListEntriesInRange(first + 3, first + 5);
  std::string text(list.Data());
  EXPECT_TRUE(text == "a,b" || text == "b,a") << text;
  // The end of a range is exclusive: one that stops at first does not reach entry a.
  EXPECT_TRUE(bank.ListEntriesInRange(0, first).IsEmpty());
}

// ---- encryption ----------------------------------------------------------------

class XorEncryption : public IBankEncryption {
public:
  // With fail set, Decode refuses before reading a byte, which stands in for a decoder that cannot
  // handle its input.
  explicit XorEncryption(bool fail) : _fail(fail) {}
  // Succeeds only if the input supplies all size bytes. GetChar gives a negative value at the end,
  // and storing that as data would hide a short input.
  bool Decode(void *dst, uint32_t size, QIStream &in) override {
    if (_fail) return false;
    char *out = static_cast<char *>(dst);
    for (uint32_t i = 0; i < size; ++i) {
      int c = in.GetChar();
      if (c < 0) return false;
      out[i] = char(c ^ 0x5A);
    }
    return true;
  }
  void EncodeStream(QOStream &, QIStream &) override {}
  void EncodeBlock(QOStream &, const void *, uint32_t) override {}

private:
  bool _fail;
};

// XOR with a constant undoes itself, so this one function encodes what XorEncryption::Decode
// decodes.
std::string Xor(std::string text) {
  for (char &c : text) c = char(c ^ 0x5A);
  return text;
}

// The head stays plain, because the reader needs the encryption property before it can decode the
// table. Only the table is encoded here; an entry's data goes in as the caller prepared it.
std::string EncryptedBank(const std::string &encryption, const std::vector<Entry> &entries) {
  std::string table = BankTable(entries);
  std::string out = BankHead({{"encryption", encryption}, {"prefix", "enc"}});
  // XOR keeps the length, so the same number serves for both sizes.
  PutU32(out, uint32_t(table.size()));
  PutU32(out, uint32_t(table.size()));
  out += Xor(table);
  return out + BankData(entries);
}

class EncryptedBankTest : public BankTest {
protected:
  void SetUp() override {
    RegisterBankEncryption("xor", [](int32_t) -> IBankEncryption * { return new XorEncryption(false); });
    RegisterBankEncryption("broken", [](int32_t) -> IBankEncryption * { return new XorEncryption(true); });
  }
  // The registry outlives a test, and registering a name twice is an error, so it has to be
  // emptied before the next SetUp.
  void TearDown() override { ClearBankEncryptions(); }
};

TEST_F(EncryptedBankTest, TableAndEntriesAreDecoded) {
  // The stored bytes are already encoded; 11 is the length of "hidden text".
  Entry secret{"Secret.txt", BankMethodEncrypted, Xor("hidden text"), 11, 0};
  // Registered as "xor" but named "XOR" in the bank: encryption names are matched without regard
  // to case.
  std::string name = WriteBank("enc", EncryptedBank("XOR", {Stored("open.txt", "plain"), secret}));
  Lines lines;
  QFBank bank;
  ASSERT_TRUE(bank.Open(name.c_str()));
  EXPECT_EQ(Names(bank), (std::vector<std::string>{"open.txt", "secret.txt"}));
  EXPECT_EQ(ReadAll(bank.ReadEntry("open.txt")), "plain");
  EXPECT_EQ(ReadAll(bank.ReadEntry("secret.txt")), "hidden text");
  EXPECT_FALSE(lines.HasPrefix("message:"));

  RegisterBankEncryption("Xor", nullptr);
  EXPECT_TRUE(lines.Has("error: Ecryption Xor already registered"));
}

TEST_F(EncryptedBankTest, FailedTableDecodingLeavesTheBankEmptyAndInError) {
  // "broken" finds a decoder that refuses, "unknown" finds none. Open passes in both cases, and
  // Load must leave the same empty table and error state.
  const char *const encryptions[] = {"broken", "unknown"};
  for (const char *encryption : encryptions) {
    SCOPED_TRACE(encryption);
    std::string name = WriteBank(encryption, EncryptedBank(encryption, {Stored("open.txt", "plain")}));
    Lines lines;
    QFBank bank;
    ASSERT_TRUE(bank.Open(name.c_str()));
    EXPECT_FALSE(bank.Load());
    EXPECT_TRUE(bank.IsError());
    EXPECT_EQ(bank.GetTable().NItems(), 0);
    if (std::string(encryption) == "unknown") {
      EXPECT_TRUE(lines.Has("error: Unknown encryption unknown"));
    }
  }
}

TEST_F(EncryptedBankTest, TableBlockLongerThanTheFileIsRejected) {
  std::string bytes = EncryptedBank("xor", {Stored("open.txt", "plain")});
  // Five of the 20 bytes cut are the entry's data, so the table block loses its last 15 bytes and
  // its announced size runs past the end of the file.
  std::string name = WriteBank("cutenc", bytes.substr(0, bytes.size() - 20));
  Lines lines;
  QFBank bank;
  ASSERT_TRUE(bank.Open(name.c_str()));
  EXPECT_FALSE(bank.Load());
  EXPECT_TRUE(bank.IsError());
}

} // namespace
