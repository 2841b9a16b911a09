/*
 * Checks how error records move between nested capture scopes. A new ErrorCapture becomes the
 * current scope in GErrorCapture and its end brings the enclosing one back; records keep their
 * order of arrival, and an inner scope built with true appends them to the enclosing scope as it
 * ends, while one built with false deletes them. The fixture requires a null scope pointer before
 * and after its tests and counts live records, so a leak fails the test. The ReportStack tests
 * cover a separate stack of context texts joined into one string.
 */
#include "Es/Framework/errorCapture.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

int gLive = 0;

// A record that knows its name and counts live instances, so tests can see
// which records were deleted and in what order they come back.
struct Named : ErrorInfoText
{
  explicit Named(const char *name) : ErrorInfoText(name) { ++gLive; }
  ~Named() override { --gLive; }
};

// Walks from the oldest record to the newest without removing any. The cast holds because these
// tests add only Named records.
std::vector<std::string> Texts(const ErrorCapture &scope)
{
  std::vector<std::string> texts;
  for (const ErrorInfo *info = scope.Records().First(); info; info = scope.Records().Next(info))
    texts.push_back(static_cast<const ErrorInfoText *>(info)->GetText());
  return texts;
}

std::string TakeText(ErrorCapture &scope)
{
  ErrorInfo *info = scope.TakeNewest();
  if (!info) return "<none>";
  // Taking a record hands over its ownership, so the text is copied out before the delete.
  std::string text = static_cast<ErrorInfoText *>(info)->GetText();
  delete info;
  return text;
}

class ErrorCaptureTest : public ::testing::Test
{
protected:
  void SetUp() override
  {
    ASSERT_EQ(GErrorCapture, nullptr);
    gLive = 0;
  }
  void TearDown() override
  {
    // The locals of the test body are gone by now, so its scopes have ended and released what they
    // held.
    EXPECT_EQ(GErrorCapture, nullptr);
    EXPECT_EQ(gLive, 0) << "records leaked";
  }
};

TEST_F(ErrorCaptureTest, NestedPassUpScopesHandRecordsToTheOuterEnd)
{
  ErrorCapture outer;
  GErrorCapture->Add(new Named("o1"));
  GErrorCapture->Add(new Named("o2"));
  {
    ErrorCapture inner(true);
    EXPECT_EQ(GErrorCapture, &inner);
    GErrorCapture->Add(new Named("i1"));
    GErrorCapture->Add(new Named("i2"));
    // Records of the inner scope stay invisible to the outer one until the inner scope ends.
    EXPECT_EQ(Texts(outer), (std::vector<std::string>{"o1", "o2"}));
  }
  EXPECT_EQ(GErrorCapture, &outer);
  EXPECT_EQ(Texts(outer), (std::vector<std::string>{"o1", "o2", "i1", "i2"}));
  EXPECT_EQ(TakeText(outer), "i2");
  EXPECT_EQ(TakeText(outer), "i1");
  EXPECT_EQ(TakeText(outer), "o2");
  EXPECT_EQ(TakeText(outer), "o1");
  EXPECT_EQ(TakeText(outer), "<none>");
}

TEST_F(ErrorCaptureTest, ThreeLevelsOfPassUpReachTheOutermost)
{
  ErrorCapture outer;
  {
    ErrorCapture middle(true);
    GErrorCapture->Add(new Named("m"));
    {
      // This scope ends between "m" and "m2", so its record lands between them in the middle scope
      // and keeps that place on the way out.
      ErrorCapture inner(true);
      GErrorCapture->Add(new Named("i"));
    }
    GErrorCapture->Add(new Named("m2"));
  }
  EXPECT_EQ(Texts(outer), (std::vector<std::string>{"m", "i", "m2"}));
}

TEST_F(ErrorCaptureTest, ScopeWithoutPassUpDeletesItsRecords)
{
  ErrorCapture outer;
  GErrorCapture->Add(new Named("o"));
  {
    ErrorCapture inner(false);
    GErrorCapture->Add(new Named("i1"));
    GErrorCapture->Add(new Named("i2"));
    EXPECT_EQ(gLive, 3);
  }
  EXPECT_EQ(gLive, 1);
  EXPECT_EQ(Texts(outer), (std::vector<std::string>{"o"}));
}

TEST_F(ErrorCaptureTest, PassUpWithoutEnclosingScopeKeepsNothing)
{
  {
    ErrorCapture lone(true);
    // Asking for pass-up has no effect without an enclosing scope; the record is then deleted with
    // this one.
    EXPECT_FALSE(lone.PassesUp());
    GErrorCapture->Add(new Named("x"));
  }
  EXPECT_EQ(gLive, 0);
}

TEST_F(ErrorCaptureTest, EmptyPassUpScopeAndNullRecordChangeNothing)
{
  ErrorCapture outer;
  GErrorCapture->Add(new Named("o"));
  {
    ErrorCapture inner(true);
    // A null record is ignored, so this scope ends with an empty list to hand up.
    inner.Add(nullptr);
  }
  EXPECT_EQ(Texts(outer), (std::vector<std::string>{"o"}));
  // The scope still works after an empty hand-up.
  GErrorCapture->Add(new Named("after"));
  EXPECT_EQ(Texts(outer), (std::vector<std::string>{"o", "after"}));
}

TEST_F(ErrorCaptureTest, DeletingATakenOrLinkedRecordKeepsTheListSound)
{
  ErrorCapture scope;
  auto *a = new Named("a");
  auto *b = new Named("b");
  auto *c = new Named("c");
  scope.Add(a);
  scope.Add(b);
  scope.Add(c);
  delete b; // a record deleted while in the list leaves it
  EXPECT_EQ(Texts(scope), (std::vector<std::string>{"a", "c"}));
  ErrorInfo *taken = scope.TakeNewest();
  EXPECT_EQ(taken, c);
  EXPECT_FALSE(taken->IsLinked());
  delete taken;
  // Only "a" is still owned by the scope, which deletes it at its end.
  EXPECT_EQ(Texts(scope), (std::vector<std::string>{"a"}));
}

TEST(ReportStack, JoinsContextsOldestFirst)
{
  // Join replaces the old content, even when there is nothing to join.
  RString joined("stale");
  ReportStack().Join(joined);
  EXPECT_TRUE(joined.IsEmpty());
  {
    ReportStackItem a("a");
    ReportStack().Join(joined);
    EXPECT_STREQ(joined, "a");
    EXPECT_EQ(joined.GetRef(), a.GetText().GetRef()); // shares the text
    {
      ReportStackItem b("b");
      ReportStackItem c("c");
      ReportStack().Join(joined);
      EXPECT_STREQ(joined, "a///b///c");
    }
    ReportStack().Join(joined);
    EXPECT_STREQ(joined, "a");
  }
  EXPECT_TRUE(ReportStack().Empty());
}

TEST(ReportStack, EmptyLeadingTextsAddNoSeparator)
{
  RString joined;
  // An empty first text adds no separator either: the result is "a///b", not "///a///b".
  ReportStackItem empty("");
  ReportStackItem a("a");
  ReportStackItem b("b");
  ReportStack().Join(joined);
  EXPECT_STREQ(joined, "a///b");
}

} // namespace
