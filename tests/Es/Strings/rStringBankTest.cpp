#include "Es/Strings/rString.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/debugCapture.hpp"
#include "Es/Strings/gccRestrictWarning.hpp"

TEST(RStringBank, GrowsFrom15To31AtThe241stText) {
  RStringBank bank;
  EXPECT_EQ(bank.BucketCount(), 15);
  for (int i = 0; i < 240; ++i) bank.Add(("name" + std::to_string(i)).c_str());
  EXPECT_EQ(bank.EntryCount(), 240);
  EXPECT_EQ(bank.BucketCount(), 15);
  bank.Add("name240");
  EXPECT_EQ(bank.BucketCount(), 31);
  EXPECT_EQ(bank.EntryCount(), 241);
  // Every entry is still found after the redistribution.
  for (int i = 0; i <= 240; ++i) {
    std::string text = "name" + std::to_string(i);
    const RString &slot = bank.Find(text.c_str());
    ASSERT_FALSE(bank.IsAbsent(slot)) << text;
    EXPECT_STREQ(slot.Data(), text.c_str());
  }
  for (int i = 241; i < 497; ++i) bank.Add(("name" + std::to_string(i)).c_str());
  EXPECT_EQ(bank.BucketCount(), 63);
}

TEST(RStringBank, AddFindRemoveAndEmptying) {
  RStringBank bank;
  EXPECT_TRUE(bank.IsAbsent(bank.Find("x")));
  const RString &slot = bank.Add("alpha");
  EXPECT_EQ(slot.RefCounter(), 1);
  EXPECT_EQ(&bank.Add("alpha"), &bank.Find("alpha"));
  EXPECT_EQ(bank.EntryCount(), 1);
  EXPECT_TRUE(bank.IsAbsent(bank.Find("Alpha")));
  EXPECT_FALSE(bank.Remove("beta"));
  bank.Rehash(40);
  EXPECT_EQ(bank.BucketCount(), 40);
  EXPECT_FALSE(bank.IsAbsent(bank.Find("alpha")));
  EXPECT_TRUE(bank.Remove("alpha"));
  // Removing the last entry frees the table and restores 15 buckets.
  EXPECT_EQ(bank.EntryCount(), 0);
  EXPECT_EQ(bank.BucketCount(), 15);
  EXPECT_TRUE(bank.IsAbsent(bank.Find("alpha")));
}

TEST(RStringBank, RemovalsInsideLongRunsKeepEveryOtherTextReachable) {
  // Texts that differ in one character make runs of neighbouring slots;
  // removing from the middle of runs (and across the table's end) must leave
  // every remaining text findable and every removed one absent.
  RStringBank bank;
  std::vector<std::string> texts;
  CT_GCC12_RESTRICT_OFF
  for (int i = 0; i < 3000; ++i) texts.push_back("t" + std::to_string(i * 7919 % 3001));
  CT_GCC12_RESTRICT_ON
  for (const std::string &t : texts) bank.Add(t.c_str());
  ASSERT_EQ(bank.EntryCount(), 3000);
  for (size_t i = 0; i < texts.size(); i += 3) ASSERT_TRUE(bank.Remove(texts[i].c_str())) << texts[i];
  for (size_t i = 0; i < texts.size(); ++i) {
    ASSERT_EQ(bank.IsAbsent(bank.Find(texts[i].c_str())), i % 3 == 0) << texts[i];
  }
  EXPECT_EQ(bank.EntryCount(), 2000);
  // Added again, each text is stored once.
  for (const std::string &t : texts) bank.Add(t.c_str());
  EXPECT_EQ(bank.EntryCount(), 3000);
  for (const std::string &t : texts) ASSERT_STREQ(bank.Find(t.c_str()).Data(), t.c_str());
}

TEST(RStringBank, AddBlockReplacesTheStoredOne) {
  RStringBank bank;
  RString first("same");
  RString second("same");
  EXPECT_GE(bank.Add(first.GetRef()), 0);
  EXPECT_EQ(first.RefCounter(), 2);
  bank.Add(second.GetRef());
  EXPECT_EQ(bank.EntryCount(), 1);
  EXPECT_EQ(first.RefCounter(), 1);
  EXPECT_EQ(bank.Find("same").GetRef(), second.GetRef());
}

TEST(RStringBank, CaseInsensitiveBankFoldsAsciiOnly) {
  RStringBank bank(true);
  bank.Add("Body");
  EXPECT_FALSE(bank.IsAbsent(bank.Find("bODY")));
  bank.Add("\xC4x");
  EXPECT_TRUE(bank.IsAbsent(bank.Find("\xE4x")));
  EXPECT_EQ(bank.EntryCount(), 2);
}

TEST(RStringBank, ForEachVisitsEveryEntryAndSurvivesRemoval) {
  RStringBank bank;
  CT_GCC12_RESTRICT_OFF
  for (int i = 0; i < 50; ++i) bank.Add(("e" + std::to_string(i)).c_str());
  CT_GCC12_RESTRICT_ON
  std::vector<std::string> seen;
  bank.ForEach([](const RString &slot, RStringBank &, void *ctx) {
    static_cast<std::vector<std::string> *>(ctx)->push_back(slot.Data());
  }, &seen);
  EXPECT_EQ(seen.size(), 50u);

  // A function that removes every entry it sees: the walk continues with the
  // next bucket and ends with the bank empty after repeated walks.
  for (int round = 0; round < 20 && bank.EntryCount() > 0; ++round) {
    bank.ForEach([](const RString &slot, RStringBank &b, void *) { b.Remove(slot.Data()); }, nullptr);
  }
  EXPECT_EQ(bank.EntryCount(), 0);
}

TEST(RStringBank, DestructionReportsLateReleases) {
  RString keep;
  testsupport::DebugCapture capture;
  {
    RStringBank bank;
    keep = bank.Add("late");
    bank.Add("onTime");
  }
  EXPECT_EQ(capture.Text(), "RStringBank destruct\nError: String late late release (2)\n");
  EXPECT_EQ(keep.RefCounter(), 1);
}

TEST(RStringB, EqualTextsShareOneBlockUntilBothAreFreed) {
  RStringBank &bank = GlobalStringBank();
  int before = bank.EntryCount();
  {
    RStringB a("Body_test1");
    RStringB b(RString("Body_test1"));
    EXPECT_EQ(a.GetRef(), b.GetRef());
    EXPECT_TRUE(a == b);
    EXPECT_EQ(a.RefCounter(), 3);
    EXPECT_EQ(bank.EntryCount(), before + 1);
    RStringB c = a;
    c = b;
    EXPECT_EQ(a.RefCounter(), 4);
  }
  EXPECT_EQ(bank.EntryCount(), before);
  EXPECT_TRUE(bank.IsAbsent(bank.Find("Body_test1")));
}

TEST(RStringB, NeverAdoptsTheArgumentsBlock) {
  RString plain("adopt_test");
  RStringB interned(plain);
  EXPECT_NE(interned.GetRef(), plain.GetRef());
  EXPECT_EQ(plain.RefCounter(), 1);
}

TEST(RStringB, PlainCopyKeepsTheEntryInTheBank) {
  RStringBank &bank = GlobalStringBank();
  RString copy;
  {
    RStringB b("copy_test");
    copy = b;
    EXPECT_EQ(copy.RefCounter(), 3);
  }
  // The last RStringB was freed with a count of 3: the entry stays.
  EXPECT_FALSE(bank.IsAbsent(bank.Find("copy_test")));
  EXPECT_EQ(copy.RefCounter(), 2);
  copy.Free();
  EXPECT_EQ(bank.Find("copy_test").RefCounter(), 1);
  // The next RStringB of that text, once freed, takes it out.
  { RStringB again("copy_test"); }
  EXPECT_TRUE(bank.IsAbsent(bank.Find("copy_test")));
}

TEST(RStringB, NullAndEmptyTexts) {
  RStringB none(static_cast<const char *>(nullptr));
  EXPECT_EQ(none.GetRef(), nullptr);
  RStringB empty("");
  EXPECT_EQ(empty.GetRef(), nullptr);
  EXPECT_STREQ(empty.Data(), "");
  // The empty text stays in the bank as an entry holding null.
  const RString &slot = GlobalStringBank().Find("");
  EXPECT_FALSE(GlobalStringBank().IsAbsent(slot));
  EXPECT_EQ(slot.GetRef(), nullptr);
}

TEST(RStringIB, CaseInsensitiveInterning) {
  RStringIB a("MixedCase_ib");
  RStringIB b("mixedcase_IB");
  EXPECT_EQ(a.GetRef(), b.GetRef());
  EXPECT_STREQ(b.Data(), "MixedCase_ib");
}

namespace {
std::vector<RStringB> InternMany(const char *prefix, int n) {
  std::vector<RStringB> names;
  for (int i = 0; i < n; ++i) names.emplace_back((prefix + std::to_string(i)).c_str());
  return names;
}
} // namespace

TEST(RStringBReleaseBatch, TextsLeaveWhenTheOutermostBatchCloses) {
  RStringBank &bank = GlobalStringBank();
  const int before = bank.EntryCount();
  // Both forms of the end: one pass over the table for many texts, text by
  // text for a few among many others.
  for (int n : {before + 200, 1}) {
    std::vector<RStringB> others = InternMany("batch_other_", 64);
    std::vector<RStringB> names = InternMany("batch_name_", n);
    RStringB kept("batch_kept");
    RString plainCopy;
    {
      RStringBReleaseBatch outer;
      {
        RStringBReleaseBatch inner;
        names.clear();
        kept = RStringB(); // released and taken again inside the batch
        RStringB taken("batch_kept");
        kept = taken;
      }
      // The inner batch does not end the outer one.
      EXPECT_FALSE(bank.IsAbsent(bank.Find("batch_name_0")));
      RStringB again("batch_name_0");
      plainCopy = again; // a plain string still holds the block
      EXPECT_EQ(bank.EntryCount(), before + 64 + n + 1);
    }
    EXPECT_FALSE(bank.IsAbsent(bank.Find("batch_name_0")));
    EXPECT_EQ(plainCopy.RefCounter(), 2);
    for (int i = 1; i < n; ++i) {
      ASSERT_TRUE(bank.IsAbsent(bank.Find(("batch_name_" + std::to_string(i)).c_str()))) << i;
    }
    EXPECT_FALSE(bank.IsAbsent(bank.Find("batch_kept")));
    EXPECT_EQ(kept.RefCounter(), 2);
    EXPECT_FALSE(bank.IsAbsent(bank.Find("batch_other_63")));
    // Interned strings still share one block per text.
    RStringB other("batch_other_5");
    EXPECT_EQ(other.GetRef(), others[5].GetRef());
    plainCopy.Free();
    { RStringB last("batch_name_0"); }
    kept = RStringB();
    others.clear();
    other = RStringB();
    EXPECT_EQ(bank.EntryCount(), before) << n;
  }
}

TEST(RStringBReleaseBatch, ASmallBatchLeavesTextsHeldOnlyByTheBankAlone) {
  RStringBank &bank = GlobalStringBank();
  std::vector<RStringB> others = InternMany("small_batch_other_", 64);
  RString copy;
  {
    RStringB b("small_batch_orphan");
    copy = b;
  }
  copy.Free(); // only the bank holds it now, as after any plain copy
  {
    RStringBReleaseBatch batch;
    RStringB gone("small_batch_gone");
  }
  EXPECT_TRUE(bank.IsAbsent(bank.Find("small_batch_gone")));
  EXPECT_FALSE(bank.IsAbsent(bank.Find("small_batch_orphan")));
  { RStringB again("small_batch_orphan"); }
  EXPECT_TRUE(bank.IsAbsent(bank.Find("small_batch_orphan")));
}

namespace {
// The hash as the banks define it, one byte a step.
uint32_t HashByBytes(const std::string &text) {
  uint32_t h = 0;
  for (unsigned char c : text) h = h * 33u + c;
  return h;
}
} // namespace

TEST(HashString, FourBytesAStepGiveTheHashOfSingleSteps) {
  // Every length around the steps of four, bytes above 127 (unsigned), and
  // texts long enough for the products to wrap many times.
  std::vector<std::string> texts;
  std::string grown;
  for (int n = 0; n <= 41; ++n) {
    texts.push_back(grown);
    grown += static_cast<char>(n % 3 == 0 ? 0xF0 + n % 16 : 'a' + n % 26);
  }
  texts.push_back(std::string(300, '\xFF'));
  texts.push_back("\\data\\model_Class12345");
  for (const std::string &text : texts) {
    EXPECT_EQ(HashString(text.c_str()), HashByBytes(text)) << text.size();
    EXPECT_EQ(HashStringBytes(text.data(), text.size()), HashByBytes(text)) << text.size();
  }
  // Only the given bytes count, whatever follows them.
  EXPECT_EQ(HashStringBytes("abcdefgh", 5), HashByBytes("abcde"));
  RStringBank bank;
  EXPECT_EQ(bank.HashText("some text", 1000), static_cast<int>(HashByBytes("some text") % 1000));
}

TEST(RStringBank, AddOfLengthKeepsOneBlockPerTextAndTheBanksGrowthAsAdd) {
  // Two banks fed the same texts, one through Add and one through
  // AddOfLength (alternating with Add), through several growths of the table
  // and of the bucket count: the same counts at every step, every text found
  // by both ways of adding, and one block per text.
  RStringBank plain, known;
  std::vector<std::string> texts;
  CT_GCC12_RESTRICT_OFF
  for (int i = 0; i < 2000; ++i) texts.push_back("k" + std::to_string(i * 7919 % 2003));
  CT_GCC12_RESTRICT_ON
  for (size_t i = 0; i < texts.size(); ++i) {
    const std::string &t = texts[i];
    plain.Add(t.c_str());
    const RString &slot = i % 3 == 2 ? known.Add(t.c_str()) : known.AddOfLength(t.c_str(), t.size());
    ASSERT_STREQ(slot.Data(), t.c_str());
    ASSERT_EQ(known.EntryCount(), plain.EntryCount()) << i;
    ASSERT_EQ(known.BucketCount(), plain.BucketCount()) << i;
  }
  for (const std::string &t : texts) {
    const RString &found = known.Find(t.c_str());
    ASSERT_FALSE(known.IsAbsent(found)) << t;
    EXPECT_EQ(&known.AddOfLength(t.c_str(), t.size()), &found) << t;
    EXPECT_EQ(&known.Add(t.c_str()), &found) << t;
    EXPECT_EQ(found.RefCounter(), 1) << t;
  }
  EXPECT_EQ(known.EntryCount(), 2000);
  // The empty text, and a case-insensitive bank (which folds the case).
  EXPECT_EQ(known.AddOfLength("", 0).GetRef(), nullptr);
  EXPECT_EQ(known.EntryCount(), 2001);
  EXPECT_FALSE(known.IsAbsent(known.Find("")));
  RStringBank folding(true);
  const RString &body = folding.AddOfLength("Body", 4);
  EXPECT_EQ(&folding.AddOfLength("bODY", 4), &body);
  EXPECT_EQ(&folding.Add("BODY"), &body);
  EXPECT_EQ(folding.EntryCount(), 1);
  // Interned strings made either way share the block.
  RStringB made("of_length_shared");
  EXPECT_EQ(RStringB::OfLength("of_length_shared", 16).GetRef(), made.GetRef());
}

TEST(RStringBReleaseBatch, TextsThatStayAfterALargeBatchAreFoundAndTheBankFillsAgain) {
  // Many texts leave in one pass over the table while every seventh stays:
  // the texts that stay must all be found (runs of neighbouring slots lose
  // members around them), the others absent, and the bank must take texts
  // again, each once.
  RStringBank &bank = GlobalStringBank();
  const int before = bank.EntryCount();
  // Every second, third or seventh text stays, so that the texts that stay
  // sit in runs that also held texts that left.
  for (int step : {7, 2, 3, 7}) {
    std::vector<RStringB> kept;
    {
      RStringBReleaseBatch batch;
      std::vector<RStringB> all = InternMany("refill_", 6000);
      for (int i = 0; i < 6000; i += step) kept.push_back(all[i]);
      ASSERT_EQ(bank.EntryCount(), before + 6000);
    }
    ASSERT_EQ(bank.EntryCount(), before + static_cast<int>(kept.size()));
    for (int i = 0; i < 6000; ++i) {
      const std::string text = "refill_" + std::to_string(i);
      const RString &slot = bank.Find(text.c_str());
      if (i % step == 0) {
        ASSERT_FALSE(bank.IsAbsent(slot)) << step << " " << text;
        EXPECT_EQ(slot.GetRef(), kept[static_cast<size_t>(i / step)].GetRef()) << text;
      } else {
        ASSERT_TRUE(bank.IsAbsent(slot)) << step << " " << text;
      }
    }
    // Taken again: the same block for a text that stayed, one new entry for
    // a text that left.
    RStringB stayed(("refill_" + std::to_string(6 * step)).c_str()), left("refill_left");
    EXPECT_EQ(stayed.GetRef(), kept[6].GetRef());
    EXPECT_EQ(bank.EntryCount(), before + static_cast<int>(kept.size()) + 1);
    left = RStringB();
    stayed = RStringB();
    kept.clear();
    EXPECT_EQ(bank.EntryCount(), before) << step;
  }
}
