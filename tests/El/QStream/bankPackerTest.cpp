/*
 * Writes small source folders into a temporary directory, packs them with BankPacker, and checks
 * the result by reading it back through QFBank and by looking at the raw bytes. The fixture holds
 * the paths and the shared helpers: sources get a fixed old write time, so file times decide
 * whether CreateBank packs or skips. RefuseOne and XorEncryption stand in for a file that cannot
 * be opened and for a cipher. The packer, the bank list, the frame functions and the file
 * functions meet through globals, so a test that changes one of them has to put it back before the
 * next test runs.
 */
#include "El/QStream/bankPacker.hpp"

#include <gmp.h>
#include <nettle/sha1.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "El/QStream/fileFunctions.hpp"
#include "El/QStream/qbankList.hpp"
#include "Es/Platform/clocks.hpp"
#include "Es/Platform/crypto.hpp"
#include "Es/Platform/errors.hpp"
#include "Es/Platform/files.hpp"
#include "bankTestSupport.hpp"
#include "tests/support/tempDir.hpp"

namespace {

using namespace banktest;

// Lies well in the past, so a bank written while a test runs is newer than sources with this time.
// Tests that compare times set the bank to OldTime plus a few seconds instead of relying on the
// clock.
constexpr uint32_t OldTime = 1500000000; // seconds since 1970

// Computes the digest with nettle, apart from the packer's own hashing, to give the tests an
// independent reference. The result is the 20 raw bytes as they stand in a bank, not hex text.
std::string Sha1(const std::string &bytes) {
  sha1_ctx context;
  sha1_init(&context);
  sha1_update(&context, bytes.size(), reinterpret_cast<const uint8_t *>(bytes.data()));
  std::string digest(SHA1_DIGEST_SIZE, '\0');
  sha1_digest(&context, SHA1_DIGEST_SIZE, reinterpret_cast<uint8_t *>(digest.data()));
  return digest;
}

std::string Repeat(const std::string &text, size_t times) {
  std::string out;
  for (size_t i = 0; i < times; ++i) out += text;
  return out;
}

// Keeps the list order and also returns the terminator record, which shows up as an empty last
// name.
std::vector<std::string> Names(const AutoArray<BankFileRecord> &files) {
  std::vector<std::string> names;
  for (const BankFileRecord &record : files) names.push_back(record.name.Data());
  return names;
}

// Global file functions that refuse to open one name and forward the rest.
class RefuseOne : public QIFileServerFunctions {
public:
  // The member initializer saves the current functions before the body replaces them. Objects that
  // overlap must therefore end in reverse order of construction, or an ended one would be
  // installed again.
  explicit RefuseOne(std::string part) : _part(std::move(part)), _previous(GFileFunctions) {
    GFileFunctions = this;
  }
  ~RefuseOne() override { GFileFunctions = _previous; }
  RefuseOne(const RefuseOne &) = delete;
  RefuseOne &operator=(const RefuseOne &) = delete;

  FileServerHandle OpenReadHandle(const char *name) override {
    // Matches the text anywhere in the path, so "b.dat" refuses ".../src/sub/b.dat" without the
    // test knowing the full name. The last error is set as well, because the packer's result is
    // expected to be LSAccessDenied.
    if (std::string(name).find(_part) != std::string::npos) {
      Platform::SetLastError(Platform::ErrorAccessDenied);
      return InvalidFileServerHandle;
    }
    return _previous->OpenReadHandle(name);
  }

private:
  std::string _part;
  QIFileServerFunctions *_previous;
};

// Every byte XOR 0x5A, the table included.
class XorEncryption : public IBankEncryption {
public:
  bool Decode(void *dst, uint32_t size, QIStream &in) override {
    char *out = static_cast<char *>(dst);
    for (uint32_t i = 0; i < size; ++i) {
      int c = in.GetChar();
      // A negative value means the stream ended before size bytes were read. That is a failure,
      // even though part of dst is already filled.
      if (c < 0) return false;
      out[i] = char(c ^ 0x5A);
    }
    return true;
  }
  void EncodeStream(QOStream &out, QIStream &in) override {
    // XOR with a constant is its own inverse: 'a' is 0x61, becomes 0x3B here, and Decode turns it
    // back into 0x61.
    for (int c = in.GetChar(); c >= 0; c = in.GetChar()) out.Put(char(c ^ 0x5A));
  }
  void EncodeBlock(QOStream &out, const void *data, uint32_t size) override {
    const char *bytes = static_cast<const char *>(data);
    for (uint32_t i = 0; i < size; ++i) out.Put(char(bytes[i] ^ 0x5A));
  }
};

class BankPackerTest : public ::testing::Test {
protected:
  // Only sets the paths. The source folder appears with the first Source call, so a test without
  // sources has to create it itself.
  void SetUp() override {
    src = dir / "src";
    bank = dir / "out.pbo";
  }
  // The bank list is global and outlives the test. It is emptied here because TearDown runs before
  // the dir member is destroyed with the bank files in it.
  void TearDown() override { GFileBanks.ClearBanks(); }

  // A source file with its last-write time.
  void Source(const std::string &name, const std::string &bytes, uint32_t time = OldTime) {
    std::string path = dir.Write("src/" + name, bytes);
    // The write time must be set after the content, since writing the file updates it.
    ASSERT_TRUE(Platform::SetFileWriteTime(path, Platform::FileTimeFromTimeT(time)));
  }
  void StandardSources() {
    // Three of these four files end up in a bank: the one below the dot folder is left out, while
    // .dotfile at the top is packed. In the bank they are ordered .dotfile, a.txt, sub\b.dat.
    Source("a.txt", "first file\r\n");
    Source("sub/b.dat", Repeat("packable text ", 500));
    Source("sub/.hidden/c.txt", "in a dot folder");
    Source(".dotfile", "a dot file is packed");
  }
  int Create(bool pack, const BankProperty *properties = nullptr, int count = 0,
             const char *const *stored = nullptr) {
    // Each call uses a new packer, so no file list carries over. A result of 0 covers both a bank
    // that was written and one that was skipped as unchanged; tests that need a real write delete
    // the bank or make a source newer first.
    BankPacker packer;
    return packer.CreateBank(bank.c_str(), src.c_str(), pack, true, nullptr, stored, properties, count,
                             nullptr, 0);
  }
  // Loads the written bank into the bank list; its index.
  int LoadBank(const std::string &name = "out", const char *prefixBase = "") {
    RString prefix = GFileBanks.Load((dir.Path().string() + "/").c_str(), prefixBase, name.c_str(), false);
    EXPECT_FALSE(prefix.IsEmpty());
    // The bank just loaded is taken to be the last in the list, so the index holds until the list
    // is cleared.
    return GFileBanks.Size() - 1;
  }
  std::string Entry(QFBank &b, const char *name) { return ReadAll(b.ReadEntry(name)); }
  // Runs a whole hash check of the bank at the index.
  static bool HashCheck(int index) {
    BankHashCheck check(index);
    // Process does one step and returns true when there is nothing left to do. The limit of 1000
    // steps keeps a check that never ends from hanging the test run.
    for (int i = 0; i < 1000 && !check.Process(); ++i) {
    }
    return check.Finish();
  }

  testsupport::TempDir dir;
  std::string src;
  std::string bank;
};

TEST_F(BankPackerTest, RepacksOnlyWhenASourceIsNewerOrTheBankIsGone) {
  StandardSources();
  {
    Lines lines;
    ASSERT_EQ(Create(false), 0);
    // The sizes of a.txt, sub/b.dat (14 characters times 500) and .dotfile. The sum 7032 is
    // rounded up: (7032 + 1023) / 1024 gives 7 KB. The message says 4 files because the terminator
    // record is counted with the three sources.
    uint32_t total = 12 + 7000 + 20;
    EXPECT_TRUE(lines.Has("debug: " + src + ": Repacking 4 files (" + std::to_string((total + 1023) / 1024) +
                          " KB)."));
  }
  // Give the bank a known time after every source.
  ASSERT_TRUE(Platform::SetFileWriteTime(bank, Platform::FileTimeFromTimeT(OldTime + 10)));
  std::string first = testsupport::TempDir::Read(bank);
  {
    Lines lines;
    ASSERT_EQ(Create(false), 0);
    EXPECT_TRUE(lines.Has("debug: " + src + " skipped - no changes detected."));
    // The unchanged time shows that the bank was not written again, which the log line alone would
    // not prove.
    EXPECT_EQ(FileTimeByName(bank.c_str()), OldTime + 10);
  }
  // Ten seconds newer than the bank, which is enough to force a repack.
  Source("a.txt", "first file, changed\r\n", OldTime + 20);
  {
    Lines lines;
    ASSERT_EQ(Create(false), 0);
    EXPECT_TRUE(lines.HasPrefix("debug: " + src + ": Repacking"));
    EXPECT_NE(testsupport::TempDir::Read(bank), first);
  }
  // Makes the bank newer than every source again, so the repack below can only come from the
  // deletion.
  ASSERT_TRUE(Platform::SetFileWriteTime(bank, Platform::FileTimeFromTimeT(OldTime + 30)));
  ASSERT_TRUE(Platform::DeleteFile(bank));
  Lines lines;
  ASSERT_EQ(Create(false), 0);
  EXPECT_TRUE(lines.HasPrefix("debug: " + src + ": Repacking"));
}

TEST_F(BankPackerTest, UnreadableSourceFailsAndKeepsTheEarlierBank) {
  StandardSources();
  ASSERT_EQ(Create(true), 0);
  std::string earlier = testsupport::TempDir::Read(bank);
  ASSERT_TRUE(Platform::SetFileWriteTime(bank, Platform::FileTimeFromTimeT(OldTime + 10)));
  // Without a source newer than the bank, Create would skip the work and return 0 before trying to
  // open anything.
  Source("sub/b.dat", "newer bytes", OldTime + 20);
  for (bool pack : {false, true}) {
    SCOPED_TRACE(pack);
    // Lives for one pass of the loop, so the normal file functions are back before the next object
    // saves them.
    RefuseOne refuse("b.dat");
    EXPECT_EQ(Create(pack), LSAccessDenied);
    EXPECT_EQ(testsupport::TempDir::Read(bank), earlier);
  }
  // Into any stream: the stream is left failed.
  RefuseOne refuse("a.txt");
  BankPacker packer;
  QOStrStream out;
  EXPECT_NE(packer.WriteBankTo(out, src.c_str(), false, true, nullptr, nullptr, nullptr, 0, nullptr, 0), LSOK);
  EXPECT_TRUE(out.Failed());
  // A stream that failed before gets nothing more written.
  QOStrStream failed;
  failed.SetFailed(LSDiskFull);
  BankPacker again;
  // The folder src/sub has no a.txt, so the refusal still in force does not matter here.
  // LSDiskFull can only be the error the stream already carried, and it must come back unchanged.
  EXPECT_EQ(again.WriteBankTo(failed, (dir / "src/sub").c_str(), false, true, nullptr, nullptr, nullptr, 0,
                              nullptr, 0),
            LSDiskFull);
  EXPECT_EQ(failed.DataSize(), 0u);
}

TEST_F(BankPackerTest, OutputThatCannotBeOpenedFailsCreateBank) {
  StandardSources();
  // The parent folder does not exist, so the output file cannot be created.
  bank = dir / "no such folder/out.pbo";
  EXPECT_NE(Create(false), 0);
  EXPECT_FALSE(Platform::FileExists(bank));
}

TEST_F(BankPackerTest, SourceChangedAfterTheScanFailsTheWrite) {
  for (bool pack : {false, true}) {
    for (const char *bytes : {"short", "first file, now longer\r\n"}) {
      SCOPED_TRACE(std::string(pack ? "packed, " : "stored, ") + bytes);
      // Restores a.txt to its 12 bytes, since the previous pass left it changed.
      StandardSources();
      BankPacker packer;
      packer.Collect(src.c_str(), nullptr, nullptr, 0);
      // The scan recorded 12 bytes; the file now has 5 or 24. The write time stays the same, so
      // the size is what gives the change away, in both directions and in both forms.
      Source("a.txt", bytes);
      QOStrStream out;
      EXPECT_FALSE(packer.WriteBank(out, src.c_str(), pack, nullptr, nullptr, 0, nullptr));
      EXPECT_TRUE(out.Failed());
      EXPECT_EQ(out.GetError(), LSBadFile);
    }
  }
}

TEST_F(BankPackerTest, HashFailureGivesTwelveAndABankWithoutHashBytes) {
  StandardSources();
  using Platform::CryptCall;
  struct Case {
    CryptCall call;
    const char *line;
  };
  const Case cases[] = {
      {CryptCall::AcquireContext, "debug: AcquireContext failed"},
      {CryptCall::CreateHash, "debug: CryptCreateHash failed"},
      {CryptCall::HashData, "debug: CryptHashData failed"},
      {CryptCall::GetHashParam, "debug: CryptGetHashParam failed"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.line);
    // A bank left by the previous case would be newer than the sources, and Create would skip it
    // without reaching the hash code.
    Platform::DeleteFile(bank);
    Lines lines;
    Platform::SetCryptFailure(c.call);
    int result = Create(false);
    // The failure setting is global, so it is switched off before any check can leave the test.
    Platform::SetCryptFailure(CryptCall::None);
    EXPECT_EQ(result, LSUnknownError);
    EXPECT_TRUE(lines.Has(c.line));
    std::string bytes = testsupport::TempDir::Read(bank);
    ASSERT_FALSE(bytes.empty());
    EXPECT_EQ(bytes.back(), '\0'); // the mode byte, and no hash after it
    QFBank reader;
    ASSERT_TRUE(reader.Open((dir / "out").c_str()));
    ASSERT_TRUE(reader.Load());
    EXPECT_EQ(Entry(reader, "a.txt"), "first file\r\n");
    uint32_t first, last;
    ASSERT_TRUE(reader.GetDataRange(first, last));
    // The last position of the data range is the mode byte itself. The file ending right there
    // means that no hash bytes follow.
    EXPECT_EQ(bytes.size(), last + 1u);
  }
}

TEST_F(BankPackerTest, EmptyFolderGivesTheAssertionAndOnlyTheTerminator) {
  Platform::CreateFolders(src);
  Lines lines;
  BankPacker packer;
  QOStrStream out;
  ASSERT_EQ(packer.WriteBankTo(out, src.c_str(), false, true, nullptr, nullptr, nullptr, 0, nullptr, 0), LSOK);
  EXPECT_TRUE(lines.Has("error: packFiles(171) : Assertion failed '_files.Size()>0'"));
  // The terminator is an entry header made of zeros: 1 byte for the empty name and 5 fields of 4
  // bytes, 21 in all. WriteBankTo adds neither a mode byte nor a hash.
  EXPECT_EQ(std::string(out.Data(), out.DataSize()), std::string(21, '\0'));
  // Nothing is newer than a missing bank (time 0): CreateBank writes nothing.
  EXPECT_EQ(Create(false), 0);
  EXPECT_TRUE(lines.Has("debug: " + src + " skipped - no changes detected."));
  EXPECT_FALSE(Platform::FileExists(bank));
}

TEST_F(BankPackerTest, StoredFormEndsWithZeroAndTheHashOfWhatPrecedes) {
  StandardSources();
  ASSERT_EQ(Create(false), 0);
  std::string bytes = testsupport::TempDir::Read(bank);
  ASSERT_GT(bytes.size(), 21u);
  // Compares 9 bytes, the 8 characters of the name and its closing zero. With properties the bank
  // would start with an empty name instead.
  EXPECT_EQ(bytes.compare(0, 9, ".dotfile", 9), 0) << "no header entry without properties";
  // The trailer is 21 bytes, the mode byte and 20 hash bytes. The hash covers what comes before
  // the mode byte, not the mode byte itself.
  std::string head = bytes.substr(0, bytes.size() - 21);
  EXPECT_EQ(bytes[bytes.size() - 21], '\0');
  EXPECT_EQ(bytes.substr(bytes.size() - 20), Sha1(head));

  QFBank reader;
  ASSERT_TRUE(reader.Open((dir / "out").c_str()));
  ASSERT_TRUE(reader.Load());
  EXPECT_EQ(Entry(reader, "a.txt"), "first file\r\n");
  EXPECT_EQ(Entry(reader, "sub\\b.dat"), Repeat("packable text ", 500));
  EXPECT_EQ(Entry(reader, ".dotfile"), "a dot file is packed");
  EXPECT_TRUE(reader.FindEntry("sub\\.hidden\\c.txt").IsNull());
  EXPECT_EQ(reader.FindEntry("a.txt").time, OldTime);
}

TEST_F(BankPackerTest, PackedFormAndStoredExtensions) {
  StandardSources();
  ASSERT_EQ(Create(true), 0);
  {
    // The reader lives in this block so that it is gone before the bank file is deleted below.
    QFBank reader;
    ASSERT_TRUE(reader.Open((dir / "out").c_str()));
    ASSERT_TRUE(reader.Load());
    const BankEntryInfo &b = reader.FindEntry("sub\\b.dat");
    EXPECT_EQ(b.compressedMagic, BankMethodCompressed);
    EXPECT_EQ(b.uncompressedSize, 7000u);
    // The length is the size in the data area. The repeated text must really have shrunk, while
    // uncompressedSize keeps the original 7000.
    EXPECT_LT(b.length, 7000u);
    EXPECT_EQ(Entry(reader, "sub\\b.dat"), Repeat("packable text ", 500));
    EXPECT_EQ(Entry(reader, "a.txt"), "first file\r\n");
    uint32_t first, last;
    ASSERT_TRUE(reader.GetDataRange(first, last));
    EXPECT_EQ(testsupport::TempDir::Read(bank)[last], '\1');
  }
  ASSERT_TRUE(Platform::DeleteFile(bank));
  // The list ends with a null pointer. ".TXT" has to match a.txt, so case is ignored, and
  // ".dotfile" shows that a name starting with its only dot counts as an extension as a whole.
  const char *stored[] = {".TXT", ".dat", ".dotfile", nullptr};
  ASSERT_EQ(Create(true, nullptr, 0, stored), 0);
  QFBank reader;
  ASSERT_TRUE(reader.Open((dir / "out").c_str()));
  ASSERT_TRUE(reader.Load());
  for (const char *name : {"a.txt", "sub\\b.dat", ".dotfile"}) {
    SCOPED_TRACE(name);
    EXPECT_EQ(reader.FindEntry(name).compressedMagic, BankMethodStored);
  }
  EXPECT_EQ(Entry(reader, "sub\\b.dat"), Repeat("packable text ", 500));
  uint32_t first, last;
  ASSERT_TRUE(reader.GetDataRange(first, last));
  // The mode byte is 1 although no entry was compressed: it follows the pack argument, not what
  // happened to the files.
  EXPECT_EQ(testsupport::TempDir::Read(bank)[last], '\1');
}

TEST_F(BankPackerTest, BanksWithAPrefixPropertyReadBackInBothForms) {
  StandardSources();
  BankProperty properties[] = {{RString("prefix"), RString("some\\place")}, {RString("note"), RString("x")}};
  for (bool pack : {false, true}) {
    SCOPED_TRACE(pack);
    // On the first pass there is no bank to delete, which the second condition allows. On the
    // second pass the deletion is needed, or the fresh bank would count as unchanged.
    ASSERT_TRUE(Platform::DeleteFile(bank) || !Platform::FileExists(bank));
    ASSERT_EQ(Create(pack, properties, 2), 0);
    QFBank reader;
    ASSERT_TRUE(reader.Open((dir / "out").c_str()));
    ASSERT_TRUE(reader.Load());
    // The property was written without a closing backslash; the reader adds it to the prefix.
    EXPECT_STREQ(reader.GetPrefix(), "some\\place\\");
    EXPECT_STREQ(reader.GetProperty("note"), "x");
    EXPECT_EQ(Entry(reader, "a.txt"), "first file\r\n");
    EXPECT_EQ(Entry(reader, "sub\\b.dat"), Repeat("packable text ", 500));
    EXPECT_EQ(Entry(reader, ".dotfile"), "a dot file is packed");
  }
}

TEST_F(BankPackerTest, EncryptedBankReadsBack) {
  StandardSources();
  // The name must equal the value of the encryption property below. The reader is given nothing
  // else that connects this bank with its decoder.
  RegisterBankEncryption("xorpack", [](int32_t) -> IBankEncryption * { return new XorEncryption(); });
  XorEncryption encryption;
  // The object is on the stack. The test takes a reference of its own and never gives it up, so
  // balanced AddRef and Release calls elsewhere cannot bring the count to zero.
  encryption.AddRef();
  BankProperty properties[] = {{RString("encryption"), RString("xorpack")}};
  {
    Lines lines;
    QOFStream out(bank.c_str());
    BankPacker packer;
    ASSERT_EQ(packer.WriteEncryptedBank(out, src.c_str(), &encryption, properties, 1, nullptr, 0, nullptr), LSOK);
    // Closed before the bank is read back below, so that the whole output is in the file.
    out.Close();
    EXPECT_TRUE(lines.Has("debug: Encrypting a.txt"));
    EXPECT_TRUE(lines.Has("debug: Encrypting sub\\b.dat"));
    EXPECT_TRUE(lines.Has("debug: Encrypting .dotfile"));
  }
  std::string bytes = testsupport::TempDir::Read(bank);
  EXPECT_EQ(bytes.find("first file"), std::string::npos);
  QFBank reader;
  ASSERT_TRUE(reader.Open((dir / "out").c_str()));
  ASSERT_TRUE(reader.Load());
  EXPECT_EQ(reader.FindEntry("a.txt").compressedMagic, BankMethodEncrypted);
  EXPECT_EQ(Entry(reader, "a.txt"), "first file\r\n");
  EXPECT_EQ(Entry(reader, "sub\\b.dat"), Repeat("packable text ", 500));
  EXPECT_EQ(Entry(reader, ".dotfile"), "a dot file is packed");
  // The registry is global, so the entry is removed again for the tests that follow.
  ClearBankEncryptions();
}

TEST_F(BankPackerTest, OrderFileAndExcludePatterns) {
  Source("A.txt", "a");
  Source("b.TXT", "b");
  Source("c.dat", "c");
  Source("keep.txt", "k");
  struct Case {
    const char *what;
    const char *order; // order file text, or null for none
    std::vector<const char *> exclude;
    std::vector<std::string> names;
  };
  // Matching ignores case, so *.txt takes b.TXT too. With an order file, a name that no line
  // assigns is dropped. In "later lines override", A.txt matches both lines and takes the later
  // place, after b.TXT and keep.txt. For exclusion the first match counts: keep.txt meets
  // ~keep.txt before * and stays, while A.txt meets *.txt before ~a.txt and goes.
  const Case cases[] = {
      {"no order", nullptr, {}, {"A.txt", "b.TXT", "c.dat", "keep.txt", ""}},
      {"only *.txt", "*.txt", {}, {"A.txt", "b.TXT", "keep.txt", ""}},
      {"later lines override", "*.txt\r\nA.txt\n", {}, {"b.TXT", "keep.txt", "A.txt", ""}},
      {"negated order line assigns nothing", "c.dat\n~*.txt\n", {}, {"c.dat", ""}},
      {"keep one, drop the rest", nullptr, {"~keep.txt", "*"}, {"keep.txt", ""}},
      {"first matching pattern decides", nullptr, {"*.txt", "~a.txt"}, {"c.dat", ""}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    std::string order;
    // Written beside the source folder, not into it, so that it is not collected as a source.
    if (c.order) order = dir.Write("order.lst", c.order);
    BankPacker packer;
    packer.Collect(src.c_str(), c.order ? order.c_str() : nullptr, c.exclude.data(),
                   static_cast<int>(c.exclude.size()));
    EXPECT_EQ(Names(packer.GetFiles()), c.names);
  }
}

TEST_F(BankPackerTest, HashCheckPassesForWrittenBanksAndFailsForAnyChangedByte) {
  StandardSources();
  struct Case {
    const char *what;
    bool pack;
    const char *flip; // text whose first byte is changed ("" the last data byte), or null
  };
  const Case cases[] = {
      {"stored", false, nullptr},
      {"packed", true, nullptr},
      {"stored, table", false, "a.txt"},
      {"stored, data", false, "first file"},
      {"stored, last data byte", false, ""},
      {"packed, table", true, "a.txt"},
      {"packed, last data byte", true, ""},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    Platform::DeleteFile(bank);
    ASSERT_EQ(Create(c.pack), 0);
    if (c.flip) {
      std::string bytes = testsupport::TempDir::Read(bank);
      // The trailer takes the last 21 bytes, so size - 22 is the last data byte. For "a.txt" the
      // first hit is the name in the table, and for "first file" it is the content in the data
      // area.
      size_t at = *c.flip ? bytes.find(c.flip) : bytes.size() - 22;
      ASSERT_NE(at, std::string::npos);
      // Flipping one bit keeps the file size and the layout: 'a' becomes 'q', so the bank still
      // loads and only the hash can tell.
      bytes[at] ^= 0x10;
      dir.Write("out.pbo", bytes);
    }
    int index = LoadBank();
    EXPECT_EQ(HashCheck(index), c.flip == nullptr);
    GFileBanks.ClearBanks();
  }
}

TEST_F(BankPackerTest, HashCheckOfABankWithoutTrailerFails) {
  StandardSources();
  {
    QOFStream out(bank.c_str());
    BankPacker packer;
    // WriteBankTo leaves out the trailer that CreateBank appends, so the check finds no hash to
    // compare with and must fail.
    ASSERT_EQ(packer.WriteBankTo(out, src.c_str(), false, true, nullptr, nullptr, nullptr, 0, nullptr, 0), LSOK);
    out.Close();
  }
  EXPECT_FALSE(HashCheck(LoadBank()));
  EXPECT_TRUE(HashCheck(GFileBanks.Size())); // no such bank: nothing to check
}

TEST_F(BankPackerTest, BankReplacedDuringTheCheckEndsAsSuccess) {
  StandardSources();
  ASSERT_EQ(Create(false), 0);
  std::string bytes = testsupport::TempDir::Read(bank);
  bytes[bytes.find("first file")] = 'F';
  dir.Write("out.pbo", bytes); // would fail the check
  // Both files hold the changed byte, so checking either one to the end would fail. Success can
  // only come from noticing that the bank was replaced.
  dir.Write("other.pbo", bytes);
  int index = LoadBank();
  BankHashCheck check(index);
  GFileBanks.ClearBanks();
  // After the list was cleared, the other bank gets the same index. The check must therefore
  // recognise its bank by more than the index.
  ASSERT_EQ(LoadBank("other", "elsewhere\\"), index);
  while (!check.Process()) {
  }
  EXPECT_TRUE(check.Finish());
}

} // namespace
