/*
 * Checks what callers can rely on from RString and its free functions: which operations share a
 * block, which make a private one, and when a string has no block at all. GetRef() identifies the
 * block, RefCounter() counts the strings on it, and Size() is its size in bytes with the
 * terminator. Sharing cases compare block as well as text, because a needless copy would still
 * read correctly. The later cases fix exact formatted output and hash values.
 */
#include "Es/Strings/rString.hpp"

#include <gtest/gtest.h>

#include <string>

TEST(RString, EmptyFormsAreNullAndReadAsEmptyText) {
  RString a, b(""), c(static_cast<const char *>(nullptr)), d("", "");
  for (const RString *s : {&a, &b, &c, &d}) {
    EXPECT_EQ(s->GetRef(), nullptr);
    EXPECT_EQ(s->GetLength(), 0);
    ASSERT_NE(s->Data(), nullptr);
    EXPECT_STREQ(s->Data(), "");
  }
  EXPECT_TRUE(a == b);
  EXPECT_TRUE(a == "");
}

TEST(RString, CopiesShareAndSelfAssignmentIsSafe) {
  RString a("text");
  RString b = a;
  EXPECT_EQ(a.GetRef(), b.GetRef());
  EXPECT_EQ(a.RefCounter(), 2);
  const RString &self = b;  // self-assignment through a reference
  b = self;
  EXPECT_EQ(a.RefCounter(), 2);
  EXPECT_STREQ(b.Data(), "text");
  b.Free();
  EXPECT_EQ(a.RefCounter(), 1);
  EXPECT_EQ(b.GetRef(), nullptr);
}

TEST(RString, SubstringBoundsAndSharing) {
  RString s("abcdef");
  RString whole = s.Substring(0, s.GetLength());
  EXPECT_EQ(whole.GetRef(), s.GetRef());
  EXPECT_EQ(s.RefCounter(), 2);

  struct Case { int from, to; const char *expected; };
  for (const Case &c : {Case{2, 100, "cdef"}, Case{3, 3, ""}, Case{0, 3, "abc"}, Case{5, 6, "f"},
                        Case{7, 9, ""}}) {
    // A start past the end (7 to 9) gives empty text, and even a plain suffix such as 5 to 6 gets
    // its own block.
    RString part = s.Substring(c.from, c.to);
    EXPECT_STREQ(part.Data(), c.expected) << c.from << ".." << c.to;
    EXPECT_NE(part.GetRef(), s.GetRef());
  }
  EXPECT_EQ(s.Substring(3, 3).GetRef(), nullptr);
  // (0, 100) is lowered to the whole text, so it shares too.
  EXPECT_EQ(s.Substring(0, 100).GetRef(), s.GetRef());
}

TEST(RString, LowerCopiesOnlyWhenNeeded) {
  RString upper("ABC");
  RString other = upper;
  upper.Lower();
  EXPECT_STREQ(upper.Data(), "abc");
  EXPECT_STREQ(other.Data(), "ABC");
  EXPECT_EQ(other.RefCounter(), 1);

  // 0xC4 is not an ASCII letter, so it counts as low case already and Lower has no reason to leave
  // the shared block.
  RString lower("abc\xC4");
  RString shared = lower;
  lower.Lower();
  EXPECT_EQ(lower.GetRef(), shared.GetRef());
  EXPECT_TRUE(lower.IsLowCase());
}

TEST(RString, SetPartForms) {
  RString s;
  s.SetPart("abcdef", 3);
  EXPECT_STREQ(s.Data(), "abc");
  EXPECT_EQ(s.GetRef()->Size(), 4);
  // A terminator within the first n bytes ends the copy.
  s.SetPart("ab\0cd", 4);
  EXPECT_STREQ(s.Data(), "ab");
  // With no source, n still reserves n + 1 bytes: 10 gives a block of 11 that reads as empty. This
  // is an empty string with a block, unlike the forms in the first test.
  s.SetPart(nullptr, 10);
  ASSERT_NE(s.GetRef(), nullptr);
  EXPECT_EQ(s.GetRef()->Size(), 11);
  EXPECT_EQ(s.GetLength(), 0);
  s.SetPart(nullptr, 0);
  EXPECT_EQ(s.GetRef(), nullptr);
  s.SetPart("abc", 0);
  EXPECT_EQ(s.GetRef(), nullptr);
}

TEST(RString, ConcatAndCompare) {
  RString a("ab"), b("cd");
  RString c = a + b;
  EXPECT_STREQ(c.Data(), "abcd");
  EXPECT_EQ(c.GetRef()->Size(), 5);
  EXPECT_TRUE(c == RString("abcd"));
  EXPECT_FALSE(c == RString("ABCD"));
  EXPECT_TRUE("abcd" == c);
  EXPECT_TRUE(c != "abc");
  EXPECT_STREQ((RString() + RString()).Data(), "");
  EXPECT_EQ((RString() + RString()).GetRef(), nullptr);
}

TEST(RString, MakeMutableGivesPrivateBlock) {
  RString a("xyz");
  RString b = a;
  // Without this call the write below would show through a, which shares the block.
  b.MakeMutable();
  EXPECT_NE(a.GetRef(), b.GetRef());
  b.MutableData()[0] = 'Q';
  EXPECT_STREQ(a.Data(), "xyz");
  EXPECT_STREQ(b.Data(), "Qyz");
}

TEST(RStringFormat, FormatStringCutsAt1023) {
  std::string longText(2000, 'x');
  RString s = FormatString("%s", longText.c_str());
  EXPECT_EQ(s.GetLength(), 1023);
  EXPECT_STREQ(FormatString("%d-%s", 5, "a").Data(), "5-a");
  EXPECT_STREQ(IntToString(-42).Data(), "-42");
  EXPECT_STREQ(FormatString("%g", 1e6).Data(), "1e+006");
}

TEST(RStringFormat, FormatByteSize) {
  struct Case { uint32_t bytes; const char *expected; };
  // The values straddle the rounding limits. 9727 / 1024 is 9.499 and keeps its decimal, while
  // 9728 / 1024 is 9.5 and prints as 10. A value that would round to 1000 moves up a unit, so
  // 1023488 bytes (999.5 KB) become 1.0 MB.
  for (const Case &c : {Case{0, "0 B"}, Case{999, "999 B"}, Case{1000, "1.0 KB"}, Case{9727, "9.5 KB"},
                        Case{9728, "10 KB"}, Case{1023487, "999 KB"}, Case{1023488, "1.0 MB"},
                        Case{1048576, "1.0 MB"}, Case{9961472, "10 MB"}, Case{1048051711, "999 MB"},
                        Case{1048051712, "1.0 GB"}, Case{4294967295u, "4.0 GB"}}) {
    EXPECT_STREQ(FormatByteSize(c.bytes).Data(), c.expected) << c.bytes;
  }
}

TEST(RStringHash, HashOverUnsignedBytes) {
  EXPECT_EQ(HashString(""), 0u);
  EXPECT_EQ(HashString("a"), 97u);
  EXPECT_EQ(HashString("ab"), 97u * 33u + 98u);
  // Read as a signed char this byte would be -1 and give a different hash.
  EXPECT_EQ(HashString("\xFF"), 255u);
  EXPECT_EQ(HashStringNoCase("AbC"), HashString("abc"));
  EXPECT_NE(HashStringNoCase("\xC4"), HashString("\xE4"));
}
