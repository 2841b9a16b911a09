// Class owners, the entry index, banks and visibility-checked access.
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

#include "El/ParamFile/paramBin.hpp"
#include "El/ParamFile/paramClassSources.hpp"
#include "El/ParamFile/paramEntryCtx.hpp"
#include "El/PreprocC/preprocC.hpp"
#include "El/QStream/qbank.hpp"
#include "Es/Strings/crt.hpp"
#include "tests/El/QStream/bankTestSupport.hpp"
#include "tests/support/debugCapture.hpp"
#include "tests/support/tempDir.hpp"
#include "Es/Strings/gccRestrictWarning.hpp"

namespace {

using testsupport::DebugCapture;

TEST(ParamEntryIndex, GrowsShrinksAndMovesNames) {
  ParamFile file;
  // The index is built while the file is still empty, so each Add and Delete below has to keep it
  // in step with the entries; nothing rebuilds it from scratch.
  file.OptimizeFind();
  ASSERT_NE(file.GetEntryIndex(), nullptr);
  CT_GCC12_RESTRICT_OFF
  for (int i = 0; i < 240; ++i) file.Add(RStringB(("n" + std::to_string(i)).c_str()), int32_t(i));
  CT_GCC12_RESTRICT_ON
  EXPECT_EQ(file.GetEntryIndex()->GetBucketCount(), 15);
  // 240 entries in 15 buckets are 16 to a bucket, which still fits. The 241st goes over that, and
  // the table grows to 2 * 15 + 1 = 31.
  file.Add(RStringB("n240"), int32_t(240));
  EXPECT_EQ(file.GetEntryIndex()->GetBucketCount(), 31);
  // Deleting keeps the later positions in step.
  file.Delete("n0");
  // With n0 gone, n1 moves from position 1 to 0 and n240 from 240 to 239. An index that kept the
  // old positions would hand out the neighbouring entry. The upper-case "N1" also shows that the
  // lookup ignores case.
  EXPECT_EQ(file.FindIndex("N1"), 0);
  EXPECT_EQ(file.FindIndex("n240"), 239);
  EXPECT_EQ((file >> "n240")->GetInt(), 240);
  // Deleting from the front is the hardest order for the index, since each step moves the
  // positions of all entries left. Once empty, the table is back at its starting 15 buckets.
  CT_GCC12_RESTRICT_OFF
  for (int i = 1; i <= 240; ++i) file.Delete(("n" + std::to_string(i)).c_str());
  CT_GCC12_RESTRICT_ON
  EXPECT_EQ(file.GetEntryIndex()->GetCount(), 0);
  EXPECT_EQ(file.GetEntryIndex()->GetBucketCount(), 15);

  ParamEntryIndex index;
  index.Add(RStringB("Name"), 1);
  // A name that differs in case only is the same key: the second Add replaces position 1 by 7
  // instead of making a second item. That is why one Remove empties the index and the next one
  // finds nothing.
  index.Add(RStringB("NAME"), 7);
  EXPECT_EQ(index.Find("name"), 7);
  EXPECT_EQ(index.GetCount(), 1);
  EXPECT_TRUE(index.Remove("nAme"));
  EXPECT_FALSE(index.Remove("name"));
}

TEST(ParamEntryIndex, LookupsAgreeWithAndWithoutTheIndex) {
  std::string text;
  // Odd numbers get the prefix "Entry_" and even ones "eNTRY_", while the searches below use
  // "ENTRY_". No lookup can succeed by comparing bytes alone.
  for (int i = 0; i < 5000; ++i) text += (i % 2 ? "Entry_" : "eNTRY_") + std::to_string(i) + "=" + std::to_string(i) + ";\n";
  ParamFile plain, indexed;
  ASSERT_EQ(plain.ParseText(text.data(), text.size()), LSOK);
  ASSERT_EQ(indexed.ParseText(text.data(), text.size()), LSOK);
  indexed.OptimizeFind();
  // A step of 7 is odd, so the samples alternate between the two spellings.
  for (int i = 0; i < 5000; i += 7) {
    std::string name = "ENTRY_" + std::to_string(i);
    ASSERT_EQ(plain.FindIndex(name.c_str()), indexed.FindIndex(name.c_str())) << name;
    ASSERT_EQ((indexed >> name.c_str())->GetInt(), i);
  }
  // The text stops at 4999, so 5000 is the first number that is missing, and both ways of
  // searching must report -1 for it.
  EXPECT_EQ(indexed.FindIndex("entry_5000"), -1);
  EXPECT_EQ(plain.FindIndex("entry_5000"), -1);
}

// Classes of every size around the point where a class starts finding its
// entries by hash, with names that differ in case only, duplicates (the
// first is found) and deletions: every lookup agrees with a linear search.
TEST(ParamEntryIndex, HashedLookupsOfGrowingClassesAgreeWithALinearSearch) {
  // The reference answer: the first entry in order whose name matches without case, or -1. Where a
  // name is there twice, this fixes which of the two must be found.
  auto linear = [](const ParamClass &cls, const char *name) {
    for (int i = 0; i < cls.GetEntryCount(); ++i)
      if (stricmp(cls.EntryAt(i)->GetName().Data(), name) == 0) return i;
    return -1;
  };
  // The sizes count the rounds of the filling loop, not the entries. From 5 rounds on there are
  // repeated names as well: 7 rounds give 8 entries, 8 give 9 and 10 give 12.
  for (int size : {1, 7, 8, 9, 10, 31, 32, 33, 300}) {
    ParamClass cls(RStringB("Sized"));
    for (int i = 0; i < size; ++i) {
      cls.AddEntry(new ParamValueInt(RStringB(("Name" + std::to_string(i)).c_str()), i));
      // A second entry of a name already there (as a file that allows them).
      if (i % 5 == 4) cls.AddEntry(new ParamValueInt(RStringB(("NAME" + std::to_string(i / 2)).c_str()), -i));
    }
    auto agree = [&](const char *stage) {
      // The loop runs up to and including size. That last name was never added, so each stage also
      // checks a miss.
      for (int i = 0; i <= size; ++i) {
        std::string name = "nAmE" + std::to_string(i);
        ASSERT_EQ(cls.FindIndex(name.c_str()), linear(cls, name.c_str())) << size << " " << stage << " " << name;
      }
    };
    agree("filled");
    // Each search has to see the result of the removal before it. Where a name is there twice,
    // only the first goes and the later one must be found from then on: with 31 rounds, removing
    // Name9 uncovers the NAME9 added in round 19.
    for (int i = 0; i < size; i += 3) cls.RemoveEntryAt(cls.FindIndex(("name" + std::to_string(i)).c_str()));
    agree("after deletions");
    // name0 was removed in the first step of the loop above. It comes back as the last entry and
    // must be found there, not at its old position 0.
    cls.AddEntry(new ParamValueInt(RStringB("name0"), 0));
    agree("added again");
    // From 10 rounds on, Name2 = 2 is followed by a NAME2 = -4 from round 4. Two is no multiple of
    // 3, so the first one was not deleted and its value is the one read.
    if (size >= 10) {
      EXPECT_EQ((cls >> "name2")->GetInt(), 2) << size;
    }
  }
}

// A small class is searched linearly with a first-byte filter. Names whose
// first bytes differ only in the bit of ASCII case are equal for letters
// alone ("@" and "`", "[" and "{", bytes above 127 are not): for every
// first byte, each lookup agrees with stricmp over the entries.
TEST(ParamEntryIndex, LinearLookupsOfSmallClassesAgreeWithStricmpForEveryFirstByte) {
  auto linear = [](const ParamClass &cls, const char *name) {
    for (int i = 0; i < cls.GetEntryCount(); ++i)
      if (stricmp(cls.EntryAt(i)->GetName().Data(), name) == 0) return i;
    return -1;
  };
  for (int c = 1; c < 256; ++c) {
    // Flipping bit 0x20 gives the partner byte: 'A' (0x41) and 'a' (0x61) are one letter, but '@'
    // (0x40) and '`' (0x60) are two different characters.
    const char byte = static_cast<char>(c), other = static_cast<char>(c ^ 0x20);
    // The partner of a blank (0x20) is the zero byte, which would end the name at once.
    if (other == 0) continue;
    ParamClass cls(RStringB("Small"));
    // The byte's partner first, so that a filter that lets it through
    // wrongly is caught by the search for the byte itself.
    const std::vector<std::string> names = {std::string(1, other) + "k", std::string(1, other), "mid", std::string(1, byte) + "K"};
    // For '@' the names are "`k", "`", "mid" and "@K". A search for "@k" must pass over entry 0
    // and return 3, while for 'A' the first entry "ak" is a true match and 0 is right.
    for (size_t i = 0; i < names.size(); ++i) cls.AddEntry(new ParamValueInt(RStringB(names[i].c_str()), int32_t(i)));
    // The class has to stay small enough for the linear search, or the filter under test would not
    // be used at all.
    ASSERT_LE(cls.GetEntryCount(), 8);
    for (const std::string &name : {std::string(1, byte) + "k", std::string(1, byte) + "K", std::string(1, byte),
                                    std::string(1, other) + "K", std::string(1, other), std::string("MID")}) {
      ASSERT_EQ(cls.FindIndex(name.c_str()), linear(cls, name.c_str())) << c << " " << name;
    }
  }
}

// The first searches of a class, from several threads at once, each find
// every entry while the class builds its finder.
TEST(ParamEntryIndex, FirstSearchesFromSeveralThreadsAgree) {
  // Only the first search of a class builds its finder, so each round needs a new class. Twenty
  // rounds give the threads more chances to meet while it is built.
  for (int round = 0; round < 20; ++round) {
    ParamClass cls(RStringB("Shared"));
    for (int i = 0; i < 64; ++i) cls.AddEntry(new ParamValueInt(RStringB(("Key" + std::to_string(i)).c_str()), i));
    // The threads only count their misses. The check itself is made on the main thread after they
    // have ended.
    std::atomic<int> wrong{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
      threads.emplace_back([&cls, &wrong, t] {
        for (int i = 0; i < 64; ++i) {
          // The threads start at keys 0, 16, 32 and 48 and wrap around at 64, so they ask for
          // different names at the same moment, yet each covers all 64.
          int k = (i + 16 * t) % 64;
          if (cls.FindIndex(("key" + std::to_string(k)).c_str()) != k) ++wrong;
        }
      });
    }
    // The threads hold references to cls and wrong, so they must end before the count is read and
    // before either goes out of scope.
    for (std::thread &thread : threads) thread.join();
    EXPECT_EQ(wrong.load(), 0) << round;
  }
}

// A source that can unload, as a file-backed one.
struct UnloadingSource : ParamClassOwner {
  UnloadingSource() : ParamClassOwner(RString("Streamed")) {}
  bool CanUnload() const override { return true; }
  RString GetLocationText() const override { return RString("disk"); }
};

// The owner name is kept in lower case, and the description adds the location after a colon. The
// indirect owner takes its name and location from the source it wraps but answers CanUnload with
// false, although that source says true. Renaming it is refused with a message and leaves the name
// as it was.
TEST(ParamClassOwners, NamesAndLocations) {
  Ref<IParamClassSource> named(new ParamClassOwnerNoUnload(RString("Data\\Config.CPP")));
  EXPECT_STREQ(named->GetOwnerName().Data(), "data\\config.cpp");
  EXPECT_STREQ(named->GetDescription().Data(), "data\\config.cpp:(no unload)");
  EXPECT_FALSE(named->CanUnload());
  Ref<IParamClassSource> indirect(new ParamClassOwnerIndirectNoUnload(new UnloadingSource));
  EXPECT_STREQ(indirect->GetDescription().Data(), "streamed:(disk - no unload)");
  EXPECT_FALSE(indirect->CanUnload());
  DebugCapture log;
  indirect->SetOwnerName(RString("other"));
  EXPECT_TRUE(log.Has("SetOwnerName should never be used on indirect classes"));
  EXPECT_STREQ(indirect->GetOwnerName().Data(), "streamed");
}

TEST(ParamClassOwners, TextWithAnUnloadingSourceNeverUnloads) {
  DebugCapture log;
  const char text[] = "class A { class B {}; };";
  // The length leaves out the terminating zero of the array, which would otherwise be read as part
  // of the text.
  QIStrStream in(text, sizeof text - 1);
  Ref<IParamClassSource> source(new UnloadingSource);
  ParamFile file;
  ASSERT_EQ(file.ParseStream(in, source.GetRef()), LSOK);
  EXPECT_TRUE(log.Has("Strange - source streamed:disk of .cpp file can unload")) << log.Text();
  // The nested class is checked, not only A, because the owner has to reach every level. It keeps
  // the name of the source that was passed in but no longer unloads.
  IParamClassSource *owner = (file >> "A" >> "B")->GetSource();
  ASSERT_NE(owner, nullptr);
  EXPECT_FALSE(owner->CanUnload());
  EXPECT_STREQ(owner->GetOwnerName().Data(), "streamed");
  // A class that can unload gets no index; these cannot.
  log.Clear();
  (file >> "A")->OptimizeFind();
  EXPECT_FALSE(log.Has("Cannot optimize")) << log.Text();
}

TEST(ParamClassOwners, RestorableClassesGetNoIndex) {
  DebugCapture log;
  ParamFile file;
  const char text[] = "class A { x = 1; };";
  ASSERT_EQ(file.ParseText(text, sizeof text - 1), LSOK);
  ParamEntryPtr a = file >> "A";
  // The source is replaced after the read on purpose: a source passed to the read itself would be
  // wrapped in one that cannot unload, and the refusal below would not be reached.
  a->SetSource(new UnloadingSource, false);
  a->OptimizeFind();
  EXPECT_TRUE(log.Has("/A/: Cannot optimize entry find for restorable classes")) << log.Text();
  EXPECT_EQ(a->GetClassInterface()->GetEntryIndex(), nullptr);
}

// Sets the global preprocessor hook for one test and puts the previous one back in the destructor.
// A failed ASSERT returns from the test early, and the destructor still runs then, so later tests
// find the hook they expect.
class PreprocessorScope {
public:
  PreprocessorScope() : _previous(GParamPreprocessorFunctions) { GParamPreprocessorFunctions = CPreprocessorHook(); }
  ~PreprocessorScope() { GParamPreprocessorFunctions = _previous; }

private:
  PreprocessorFunctions *_previous;
};

TEST(ParamFileBanks, TextAndBinaryFromABank) {
  PreprocessorScope preprocessor;
  testsupport::TempDir dir;
  // The size only becomes 4 when the #define is expanded. The second text is the same tree written
  // out, so the binary made from it needs no preprocessor.
  const std::string text = "#define SIZE 4\nclass Box { size = SIZE; class Lid { open = 1; }; };\n";
  const std::string plain = "class Box { size = 4; class Lid { open = 1; }; };\n";
  ParamFile binarySource;
  ASSERT_EQ(binarySource.ParseText(plain.data(), plain.size()), LSOK);
  QOStrStream bin;
  ASSERT_TRUE(ParamFileSaveBin(binarySource, bin));
  const std::string diskText = dir.Write("loose.cpp", text);
  dir.Write("data.pbo",
            banktest::BuildBank({}, {banktest::Stored("cfg\\box.cpp", text),
                                     banktest::Stored("cfg\\box.bin", std::string(bin.Data(), bin.DataSize()))}));
  // The bank is opened by its path without the extension of the file written above.
  QFBank bank;
  ASSERT_TRUE(bank.Open((dir / "data").c_str()));

  ParamFile fromDisk, fromBank;
  ASSERT_EQ(fromDisk.Parse(diskText.c_str()), LSOK);
  ASSERT_EQ(fromBank.ParseFromBank(bank, "cfg\\box.cpp"), LSOK);
  QOStrStream a, b;
  fromDisk.SaveStream(a);
  fromBank.SaveStream(b);
  // Both trees are compared by their saved text, which covers names, order and values at once.
  EXPECT_EQ(std::string(a.Data(), a.DataSize()), std::string(b.Data(), b.DataSize()));
  ParamEntryPtr lid = fromBank >> "Box" >> "Lid";
  ASSERT_NE(lid->GetSource(), nullptr);
  EXPECT_STREQ(lid->GetOwnerName().Data(), "cfg\\box.cpp");
  EXPECT_FALSE(lid->GetSource()->CanUnload());

  // One call must accept both forms. Each gives the same value, and the classes are owned by the
  // name inside the bank that was asked for.
  for (const char *name : {"cfg\\box.bin", "cfg\\box.cpp"}) {
    ParamFile either;
    ASSERT_TRUE(either.ParseBinOrTxtFromBank(bank, name)) << name;
    EXPECT_EQ((either >> "Box" >> "size")->GetInt(), 4) << name;
    EXPECT_STREQ((either >> "Box")->GetOwnerName().Data(), name);
  }
  ParamFile none;
  EXPECT_FALSE(none.ParseBinOrTxtFromBank(bank, "cfg\\none.bin"));
}

// A class named by its owner, for the visibility tests.
ParamClass *OwnedClass(ParamClass &parent, const char *name, const char *owner) {
  ParamClassPtr cls = parent.AddClass(RStringB(name));
  if (owner) cls->SetSource(new ParamClassOwnerNoUnload(RString(owner)), false);
  // The parent's tree holds the class, so the plain pointer stays valid after the local reference
  // is gone, for as long as the class is not deleted.
  return cls.GetPointer();
}

TEST(ParamOwnerList, AdmitsListedEmptyAndParentOwners) {
  ParamFile file;
  file.SetSource(new ParamClassOwnerNoUnload(RString("root")), false);
  OwnedClass(file, "ofA", "a");
  OwnedClass(file, "ofB", "b");
  OwnedClass(file, "unnamed", "");
  // outer (a) holds inner (c), which holds deep (c). inner differs from its parent's owner and
  // deep does not, which is the case checked further down.
  ParamClass *sameAsParent = OwnedClass(*OwnedClass(file, "outer", "a"), "inner", "c");
  OwnedClass(*sameAsParent, "deep", "c");
  file.Add(RStringB("value"), int32_t(3));

  ParamOwnerList list{"a"};
  DebugCapture log;
  // A refused entry comes back null, as a missing one does. Only the message, with its path and
  // owner, tells the two apart.
  EXPECT_FALSE(file.FindEntry("ofB", list));
  EXPECT_TRUE(log.Has("Access denied: /ofB/ (owner b)")) << log.Text();
  EXPECT_TRUE(file.FindEntry("ofA", list));
  EXPECT_TRUE(file.FindEntry("unnamed", list));
  // "deep" has the owner of its parent "inner", though c is not listed.
  EXPECT_TRUE(sameAsParent->FindEntry("deep", list));

  ParamEntryCtx root(list, ParamEntryPtr(&file, &file));
  // ofA, unnamed, outer and the value; ofB hidden.
  EXPECT_EQ(root.GetEntryCount(), 4);
  // Positions count visible entries only: 0 is ofA, 1 unnamed, 2 outer and 3 the value. ofB,
  // second in the file, has no position.
  EXPECT_STREQ(root.GetEntry(1)->GetName().Data(), "unnamed");
  log.Clear();
  ParamEntryCtx missing = root.GetEntry(4);
  EXPECT_TRUE(missing.IsError());
  EXPECT_TRUE(log.Has("Entry not found")) << log.Text();
  EXPECT_TRUE((root >> "ofB").IsError());
  EXPECT_FALSE((root >> "ofA").IsError());
}

TEST(ParamOwnerList, EntryByIndexPastTheVisibleOnes) {
  ParamFile file;
  OwnedClass(file, "x", "a");
  OwnedClass(file, "y", "b");
  file.Add(RStringB("v1"), int32_t(1));
  file.Add(RStringB("v2"), int32_t(2));
  ParamOwnerList list{"a"};
  ParamEntryCtx ctx(list, ParamEntryPtr(&file, &file));
  ASSERT_EQ(ctx.GetEntryCount(), 3);
  DebugCapture log;
  // The file has four entries and y is hidden, so three are visible. Index 3 would be v2 in the
  // file itself, but here it is already past the end and must not reach it.
  EXPECT_TRUE(ctx.GetEntry(3).IsError());
  // The error entry is one shared object, so it is recognised by its address.
  EXPECT_EQ(ctx.GetEntry(3).GetEntry().GetPointer(), &GParamEntryCtxError());
  EXPECT_TRUE(log.Has("Entry not found"));
}

} // namespace
