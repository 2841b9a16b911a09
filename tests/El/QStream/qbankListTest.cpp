// Bank list and path lookup: prefixes, path queries, plain-file fallback and
// replacement, unloading, the used-file log, range pointers and the hooks.

#include <gtest/gtest.h>

#include <string>

#include "El/QStream/qbankList.hpp"
#include "Es/Platform/files.hpp"
#include "bankTestSupport.hpp"
#include "tests/support/tempDir.hpp"

namespace {

using namespace banktest;

// Built once, before the tests run. Ten lines of 28 bytes and ninety of 29 make 2890 bytes,
// repetitive enough that the packed size and the real size cannot be confused.
const std::string PackedText = [] {
  std::string text;
  for (int i = 0; i < 100; ++i) text += "line " + std::to_string(i) + " of the packed entry\r\n";
  return text;
}();

// Runs in a temporary working folder (plain files and logs are relative to
// it) with the global settings and the bank list restored afterwards.
class BankListTest : public ::testing::Test {
protected:
  void SetUp() override {
    // Read before the folder changes, since TearDown needs the old one to go back to.
    _oldFolder = Platform::CurrentFolder();
    ASSERT_TRUE(Platform::SetCurrentFolder(dir.Path().string()));
    _useBanks = GUseFileBanks;
    _logBanks = GLogFileBanks;
    _usePlain = GUsePlainFiles;
    GUseFileBanks = true;
    // Ends with a slash so that tests can append a name directly.
    folder = dir.Path().string() + "/";
  }
  void TearDown() override {
    // The banks go first, while their files still exist. The folder is changed back before the
    // temporary one is removed, which happens when the fixture is destroyed.
    GFileBanks.ClearBanks();
    GUseFileBanks = _useBanks;
    GLogFileBanks = _logBanks;
    GUsePlainFiles = _usePlain;
    Platform::SetCurrentFolder(_oldFolder);
  }
  // Writes <name>.pbo and loads it into the list; returns its prefix.
  std::string AddBank(const std::string &name, const std::string &bytes, const char *prefixBase = "") {
    dir.Write(name + ".pbo", bytes);
    // An empty prefix means the bank did not get into the list.
    return GFileBanks.Load(folder.c_str(), prefixBase, name.c_str(), false).Data();
  }
  static std::string ReadPath(const char *path, bool *failed = nullptr) {
    QIFStreamB in;
    in.AutoOpen(path);
    if (failed) *failed = in.Failed();
    // Sized from the stream and then cut to what Read delivered, so a short read shows as a
    // shorter string. A path that fails to open gives an empty one.
    std::string out(in.DataSize(), '\0');
    out.resize(size_t(in.Read(out.data(), int(out.size()))));
    return out;
  }

  testsupport::TempDir dir;
  std::string folder;

private:
  std::string _oldFolder;
  bool _useBanks = false, _logBanks = false, _usePlain = true;
};

TEST_F(BankListTest, LongestMatchingPrefixWins) {
  EXPECT_EQ(AddBank("one", BuildBank({{"prefix", "a"}}, {Stored("x", "from one")})), "a\\");
  EXPECT_EQ(AddBank("two", BuildBank({{"prefix", "a\\b"}}, {Stored("x", "from two")})), "a\\b\\");
  QFBank *second = &GFileBanks[1];
  // Both prefixes fit this path, and the longer one wins whatever the case of the letters. For a\x
  // only the shorter fits.
  EXPECT_EQ(FindBankByPrefix("A\\B\\x"), second);
  EXPECT_EQ(FindBankByPrefix("a\\b\\x"), second);
  EXPECT_EQ(FindBankByPrefix("a\\x"), &GFileBanks[0]);
  // Prefixes are compared with backslashes only and from the very start of the path, so forward
  // slashes or a drive in front find no bank.
  EXPECT_EQ(FindBankByPrefix("a/b/x"), nullptr);
  EXPECT_EQ(FindBankByPrefix("c:\\a\\b\\x"), nullptr);
  EXPECT_EQ(FindBankByPrefix(""), nullptr);
  EXPECT_EQ(ReadPath("A\\B\\x"), "from two");
  EXPECT_EQ(ReadPath("A\\x"), "from one");
  // Paths sort by the place of their bank in the list, and a path outside the banks comes before
  // those inside.
  EXPECT_LT(CompareBankPosition("a\\x", "a\\b\\x"), 0);
  EXPECT_LT(CompareBankPosition("plain.txt", "a\\x"), 0);
}

TEST_F(BankListTest, FirstOfEqualPrefixesServes) {
  AddBank("first", BuildBank({{"prefix", "same"}}, {Stored("x", "first")}));
  // Differs from the first prefix only in case, which counts as equal, so the earlier bank in the
  // list answers.
  AddBank("second", BuildBank({{"prefix", "SAME"}}, {Stored("x", "second")}));
  EXPECT_EQ(ReadPath("same\\x"), "first");
}

TEST_F(BankListTest, PrefixFromTheNameAndRefusedBanks) {
  // Without a prefix property the prefix is made from the base, the bank's name and a backslash.
  // With the last argument true, as below, the base is left out.
  std::string bytes = BuildBank({}, {Stored("x", "1")});
  EXPECT_EQ(AddBank("data", bytes, "mods\\"), "mods\\data\\");
  dir.Write("named.pbo", bytes);
  EXPECT_STREQ(GFileBanks.Load(folder.c_str(), "ignored\\", "named", true), "named\\");
  EXPECT_EQ(GFileBanks.Size(), 2);

  Lines lines;
  dir.Write("refused.pbo", bytes);
  // The callback sees the bank before it joins the list. Returning false keeps it out, and the
  // caller gets an empty prefix, the same as for a missing file.
  RString refused = GFileBanks.Load(folder.c_str(), "", "refused", false, nullptr,
                                    [](QFBank &, RefCount *) { return false; });
  EXPECT_TRUE(refused.IsEmpty());
  EXPECT_TRUE(GFileBanks.Load(folder.c_str(), "", "missing", false).IsEmpty());
  EXPECT_EQ(GFileBanks.Size(), 2);

  GFileBanks.Remove("mods\\", "data", false);
  // Removing closes the gap, so the second bank is now at index 0.
  ASSERT_EQ(GFileBanks.Size(), 1);
  EXPECT_STREQ(GFileBanks[0].GetPrefix(), "named\\");
  GFileBanks.Lock("nothing\\");
  EXPECT_TRUE(lines.Has("debug: Lock: Bank nothing\\ not found"));
}

TEST_F(BankListTest, PathQueriesOfEntries) {
  AddBank("q", BuildBank({{"prefix", "q"}}, {Stored("s.txt", "stored", 1234), Packed("p.txt", PackedText, 99)}));
  // Lies in a folder named like the prefix, so one path can mean either a bank entry or this file.
  dir.Write("q/plain.txt", "plain file");

  EXPECT_TRUE(QIFStreamB::FileExist("Q\\S.TXT"));
  EXPECT_EQ(QIFStreamB::FileSize("q\\s.txt"), 6u);
  // The size is that of the unpacked text, not of the bytes stored in the bank.
  EXPECT_EQ(QIFStreamB::FileSize("q\\p.txt"), PackedText.size());
  EXPECT_EQ(QIFStreamB::TimeStamp("q\\s.txt"), 1234u);
  EXPECT_EQ(QIFStreamB::TimeStamp("q\\p.txt"), 99u);
  EXPECT_EQ(ReadPath("q\\p.txt"), PackedText);

  // Missing from the bank: the plain file, when plain files may stand in.
  Lines lines;
  EXPECT_TRUE(QIFStreamB::FileExist("q\\plain.txt"));
  EXPECT_EQ(QIFStreamB::FileSize("q\\plain.txt"), 10u);
  EXPECT_EQ(ReadPath("q\\plain.txt"), "plain file");
  EXPECT_TRUE(lines.Has("debug: File q\\plain.txt not in bank"));

  // Now a path under a bank's prefix is answered by the bank alone: what it lacks has size and
  // time 0, and opening it fails.
  GUsePlainFiles = false;
  bool failed = false;
  EXPECT_FALSE(QIFStreamB::FileExist("q\\plain.txt"));
  EXPECT_EQ(QIFStreamB::FileSize("q\\plain.txt"), 0u);
  EXPECT_EQ(QIFStreamB::TimeStamp("q\\plain.txt"), 0u);
  EXPECT_EQ(ReadPath("q\\plain.txt", &failed), "");
  EXPECT_TRUE(failed);

  // Without bank lookups every path is a plain file.
  GUseFileBanks = false;
  // The entry exists only in the bank, so it is no longer found. The plain file is read again even
  // though GUsePlainFiles is still false, because that setting matters only for paths that belong
  // to a bank.
  EXPECT_FALSE(QIFStreamB::FileExist("q\\s.txt"));
  EXPECT_EQ(ReadPath("q\\plain.txt"), "plain file");
}

class RefuseAll : public BankFilter {
public:
  bool Allowed(const QFBank *) const override { return false; }
};

TEST_F(BankListTest, FilterRefusesAccess) {
  AddBank("f", BuildBank({{"prefix", "f"}}, {Stored("a", "1")}));
  RefuseAll filter;
  Lines lines;
  // A refused entry that exists is reported as absent without a message. Only the missing one
  // below leaves a line in the log.
  EXPECT_FALSE(QIFStreamB::FileExist("f\\a", &filter));
  EXPECT_FALSE(lines.HasPrefix("debug: FileExist"));
  EXPECT_FALSE(QIFStreamB::FileExist("f\\b", &filter));
  EXPECT_TRUE(lines.Has("debug: FileExist f\\b: access denied"));

  QIFStreamB in;
  // AutoOpen itself takes no filter, so access is a separate question asked after opening. A null
  // filter allows everything.
  in.AutoOpen("f\\a");
  EXPECT_FALSE(in.CheckAccess(&filter));
  EXPECT_TRUE(lines.Has("report: AutoOpen f\\: access denied"));
  EXPECT_TRUE(in.CheckAccess(nullptr));
}

TEST_F(BankListTest, PlainFilesReplaceEntries) {
  // Matches prefix plus entry name, mod\cfg\a.txt, apart from case. It is written before the bank
  // is loaded because the load looks for such files.
  dir.Write("Mod/Cfg/A.txt", "replacement");
  AddBank("m", BuildBank({{"prefix", "mod"}}, {Stored("cfg\\a.txt", "original"), Stored("cfg\\b.txt", "kept")}));
  Lines lines;
  QFBank &bank = GFileBanks[0];
  // AddBank only lists the bank. Its entries are read here, which is why the message about the
  // replacement is captured from this call.
  ASSERT_TRUE(bank.Load());
  EXPECT_TRUE(bank.IsPatched());
  EXPECT_TRUE(bank.FindEntry("cfg\\a.txt").replaced);
  EXPECT_TRUE(lines.Has("debug: Plain file version of cfg\\a.txt used"));
  EXPECT_EQ(ReadPath("mod\\cfg\\a.txt"), "replacement");
  EXPECT_EQ(ReadPath("mod\\cfg\\b.txt"), "kept");
}

TEST_F(BankListTest, UnloadOnePrefersUnlockedBanks) {
  AddBank("l1", BuildBank({{"prefix", "l1"}}, {Stored("a", "1")}));
  AddBank("l2", BuildBank({{"prefix", "l2"}}, {Stored("a", "2")}));
  ASSERT_TRUE(GFileBanks[0].Load());
  ASSERT_TRUE(GFileBanks[1].Load());
  Lines lines;
  {
    // An open entry keeps the second bank loaded while it is unlocked.
    Ref<IFileBuffer> held = GFileBanks[1].ReadEntry("a");
    GFileBanks.Unlock("l2\\");
  }
  // Closing the entry does not unload the bank by itself. It stays loaded until UnloadOne picks
  // it.
  ASSERT_TRUE(GFileBanks[1].IsLoaded());
  EXPECT_TRUE(GFileBanks.UnloadOne());
  EXPECT_TRUE(lines.Has("debug: Unloading bank l2\\"));
  EXPECT_FALSE(GFileBanks[1].IsLoaded());
  // With no unlocked bank left, the locked one is given up too. After that nothing is loaded, and
  // the next call returns false.
  EXPECT_TRUE(GFileBanks.UnloadOne());
  EXPECT_TRUE(lines.Has("debug: Unloading locked bank l1\\"));
  EXPECT_FALSE(GFileBanks.UnloadOne());
}

TEST_F(BankListTest, ReleaseBankFileUnloadsUnheldBanks) {
  std::string prefix = AddBank("r", BuildBank({{"prefix", "r"}}, {Stored("a", "1")}));
  QFBank &bank = GFileBanks[0];
  ASSERT_TRUE(bank.Load());
  EXPECT_EQ(GBankFunctions, BankListFunctions());
  // Differs from the written name in case, and must still be recognised as this bank's file.
  std::string file = folder + "R.PBO";
  {
    Ref<IFileBuffer> held = bank.ReadEntry("a");
    // An open entry still reads from the bank file, so the file cannot be released yet.
    EXPECT_FALSE(GBankFunctions->ReleaseBankFile(file.c_str()));
  }
  EXPECT_TRUE(GBankFunctions->ReleaseBankFile(file.c_str()));
  EXPECT_FALSE(bank.IsLoaded());
  // No bank in the list uses this file, so there is nothing to release and the answer is true.
  EXPECT_TRUE(GBankFunctions->ReleaseBankFile("other.pbo"));
}

TEST_F(BankListTest, UsedFilesAreLoggedOnceAlsoAcrossRuns) {
  // Switched on before the bank is added, so that its log covers all the reads below.
  GLogFileBanks = true;
  std::string bytes = BuildBank({{"prefix", "Logs\\Main"}}, {Stored("a", "1"), Stored("b", "2")});
  AddBank("log", bytes);
  ReadPath("logs\\main\\a");
  ReadPath("logs\\main\\a");
  ReadPath("logs\\main\\missing");
  // The second read of a adds no line, while a missing name is logged like any other. The prefix
  // Logs\Main becomes the folder and file name under FilesUsed, and the lines are on disk while
  // the bank is still listed.
  EXPECT_EQ(testsupport::TempDir::Read(dir / "FilesUsed/Logs/Main.log"), "a\r\nmissing\r\n");

  // A new run reads the file back first.
  GFileBanks.ClearBanks();
  // The new bank object remembers nothing itself, so a can be left out only because the earlier
  // log is read back.
  AddBank("log", bytes);
  ReadPath("logs\\main\\a");
  ReadPath("logs\\main\\b");
  EXPECT_EQ(testsupport::TempDir::Read(dir / "FilesUsed/Logs/Main.log"), "a\r\nmissing\r\nb\r\n");

  // An unsafe prefix never becomes a log path.
  EXPECT_EQ(QFBankLog::LogPath("..\\x\\"), "");
  QFBankLog log;
  log.Open("..\\escape\\");
  EXPECT_FALSE(log.IsOpen());
}

TEST_F(BankListTest, PointersNameRangesOfAnyFile) {
  AddBank("p", BuildBank({{"prefix", "p"}}, {Packed("data.bin", PackedText)}));
  Ref<QFBankPointer> pointer = CreateBankPointer("p\\data.bin", 10, 100);
  QIFStreamB in;
  // Offsets are relative to the pointer's own start: 10 + 5 = 15 in the unpacked text.
  pointer->OpenPart(in, 5, 20);
  std::string part(20, '\0');
  EXPECT_EQ(in.Read(part.data(), 20), 20);
  EXPECT_EQ(part, PackedText.substr(15, 20));

  // Asks for a start beyond the range, which covers 10 to 110. The start is held at 110 and the
  // size becomes 0, so a part can never reach outside its parent.
  Ref<QFBankPointer> sub = pointer->SubPointer(200, 10);
  auto *any = static_cast<QFBankPointerToAny *>(sub.GetRef());
  EXPECT_EQ(any->GetStart(), 110u);
  EXPECT_EQ(any->GetSize(), 0u);
  EXPECT_STREQ(sub->GetName(), "p\\data.bin");
}

TEST_F(BankListTest, FinderListsBankFiles) {
  dir.Write("banks/b.pbo", "");
  dir.Write("banks/A.pbo", "");
  dir.Write("banks/c.txt", "");
  BankFileFinder finder;
  EXPECT_STREQ(finder.Name(), "");
  ASSERT_TRUE(finder.First((folder + "banks").c_str()));
  // First already stands on a file, so its name is taken before Next is called. Names come in
  // order although b.pbo was written first, and c.txt is left out.
  std::vector<std::string> names{finder.Name()};
  while (finder.Next()) names.push_back(finder.Name());
  EXPECT_EQ(names, (std::vector<std::string>{"A.pbo", "b.pbo"}));
  EXPECT_FALSE(finder.First((folder + "none").c_str()));
}

} // namespace
