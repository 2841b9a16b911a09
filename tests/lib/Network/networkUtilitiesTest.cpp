/*
 * Checks small helper functions against fixed inputs: the lookup of chat commands, some
 * conversions and comparisons, the size of a file and the default name of a session. The session
 * name depends on the machine, so its fixture replaces the two platform host name queries with
 * fakes. The fakes answer from variables of this file, and a test steers the result by setting
 * those before it asks for the name. The fixture also loads a small string table, and puts back
 * the earlier queries after each test.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "El/QStream/qstream.hpp"
#include "El/Stringtable/stringtable.hpp"
#include "Es/Platform/files.hpp"
#include "Es/Platform/hostNames.hpp"
#include "lib/Network/networkUtilities.hpp"

namespace {

// The length, not the terminator, decides which word is looked up: "missions" cut at 7 is one
// command and at 8 another. A length beyond the text, zero or negative finds nothing and gives -1.
TEST(NetworkUtilitiesTest, ChatCommandsMatchWholeWordsIgnoringCase) {
  const struct {
    const char *text;
    int length;
    int32_t code;
  } rows[] = {
      {"LOGIN", 5, CCLogin},      {"missions", 7, CCMission}, {"missions", 8, CCMissions},
      {"abc", 3, -1},             {"kick", 8, -1},            {"kick 7", 4, CCKick},
      {"BeClient x", 8, CCBEClient}, {"", 0, -1},             {"vote", -1, -1},
  };
  for (const auto &row : rows) EXPECT_EQ(FindChatCommand(row.text, row.length), row.code) << row.text << row.length;
}

TEST(NetworkUtilitiesTest, ChatCommandLookupReadsNothingAfterTheTerminator) {
  // The text ends right before unreadable room: a length beyond it must
  // stop at the terminator (the sanitizer build catches a read past it).
  char *text = new char[5];
  // Five bytes are the four letters and the terminator, which fills the allocation exactly.
  std::memcpy(text, "kick", 5);
  EXPECT_EQ(FindChatCommand(text, 8), -1);
  EXPECT_EQ(FindChatCommand(text, 4), CCKick);
  delete[] text;
}

TEST(NetworkUtilitiesTest, SmallConversions) {
  // Channels 0 and 5 change places, and 3 stays as it is.
  EXPECT_EQ(SwapVoiceChannel(0), 5);
  EXPECT_EQ(SwapVoiceChannel(5), 0);
  EXPECT_EQ(SwapVoiceChannel(3), 3);
  // The largest float is shown as a word, and other values as whole numbers without their
  // fraction.
  EXPECT_STREQ(FormatLimit(3.4028235e38f).Data(), "MAX");
  EXPECT_STREQ(FormatLimit(1500.4f).Data(), "1500");
  // A value just below the limit is still written out in full, so the text needs room for 39
  // digits. A float cannot hold 3.0e38 exactly, which is why just the length and the leading
  // digits are compared.
  const RString large = FormatLimit(3.0e38f);
  EXPECT_EQ(large.GetLength(), 39);
  EXPECT_EQ(std::string(large.Data()).substr(0, 4), "3000");
  EXPECT_STREQ(GetClientStateName(8).Data(), "GAME LOADED");
  EXPECT_STREQ(GetClientStateName(12).Data(), "DEBRIEFING READ");
  // 13 lies past the last state and gives an empty text.
  EXPECT_EQ(GetClientStateName(13).GetLength(), 0);

  struct Keyed {
    int32_t a, b;
    float key;
  };
  // a and b are equal in both values, so the key alone decides the order.
  const Keyed low{0, 0, 1.0f}, high{0, 0, 2.0f};
  EXPECT_EQ(CompareByKeyAscending(low, high), -1);
  EXPECT_EQ(CompareByKeyAscending(high, low), 1);
  EXPECT_EQ(CompareByKeyAscending(low, low), 0);
  EXPECT_EQ(CompareByKeyDescending(low, high), 1);
}

TEST(NetworkUtilitiesTest, FileSizeOrTheLargestValue) {
  const std::string name = testing::TempDir() + "networkUtilitiesSize.bin";
  {
    QOFStream out(name.c_str());
    out.Write("0123456789", 10);
    // The file is closed before its size is asked, so that the ten bytes have been written out.
    out.Close();
  }
  EXPECT_EQ(QueryFileSize(name.c_str()), 10);
  EXPECT_TRUE(Platform::DeleteFile(name));
  // A file that does not exist answers with the largest int32_t and not with 0 or -1, so a caller
  // cannot tell it from a huge file.
  EXPECT_EQ(QueryFileSize(name.c_str()), 2147483647);
}

// The host name the queries answer while a test runs.
std::string GNutHostName;
bool GNutHostReadable = true;
bool GNutFillWholeRoom = false;

// The parameter is a reference to the whole array, so sizeof gives its full room. Returning false
// plays a machine whose name cannot be read, and the full-room case leaves no terminator in the
// array.
bool NutHostName(char (&name)[Platform::HostNameRoom]) {
  if (!GNutHostReadable) return false;
  if (GNutFillWholeRoom) {
    std::memset(name, 'h', sizeof name);
    return true;
  }
  // strncpy fills the rest of the room with zeros, so a shorter name is terminated.
  std::strncpy(name, GNutHostName.c_str(), sizeof name);
  return true;
}
bool NutNoOfficialName(const char *, std::string &) { return false; }

class SessionNameTest : public testing::Test {
protected:
  void SetUp() override {
    // The setters return the query they replace, which TearDown needs to put it back.
    _previousName = Platform::SetHostNameQuery(NutHostName);
    _previousOfficial = Platform::SetOfficialHostNameQuery(NutNoOfficialName);
    // Set anew for each test, because a test may leave these variables changed.
    GNutHostName = "machine", GNutHostReadable = true, GNutFillWholeRoom = false;
    const std::string csv = "LANGUAGE,English\nSTR_SESSION_NAME_FORMAT,%s on %s\nSTR_SESSION_NAME_INIT,New session\n";
    QIStrStream in(csv.data(), static_cast<uint32_t>(csv.size()));
    LoadIntoStringtable("Global", in, 0, true, false);
  }
  void TearDown() override {
    ClearStringtables();
    Platform::SetOfficialHostNameQuery(_previousOfficial);
    Platform::SetHostNameQuery(_previousName);
  }

private:
  Platform::HostNameQuery _previousName = nullptr;
  Platform::OfficialHostNameQuery _previousOfficial = nullptr;
};

TEST_F(SessionNameTest, ComputerNameAfterThePlayerName) {
  EXPECT_STREQ(GetDefaultSessionName(RString()).Data(), "machine");
  EXPECT_STREQ(GetDefaultSessionName(RString("Bob")).Data(), "Bob on machine");
  // The format comes from a string table: only its "%s" are filled.
  GNutHostName = "%n%x";
  EXPECT_STREQ(GetDefaultSessionName(RString("%d")).Data(), "%d on %n%x");
  // Without a machine name the result is the fixed text, whether or not there is a player name.
  GNutHostReadable = false;
  EXPECT_STREQ(GetDefaultSessionName(RString("Bob")).Data(), "New session");
  EXPECT_STREQ(GetDefaultSessionName(RString()).Data(), "New session");
}

// The queried name has no terminator, so the reader must not search for one past the array. The
// last character gives way to it, which leaves HostNameRoom - 1.
TEST_F(SessionNameTest, NameFillingTheWholeRoomIsCut) {
  GNutFillWholeRoom = true;
  EXPECT_EQ(GetDefaultSessionName(RString()).GetLength(), Platform::HostNameRoom - 1);
}

} // namespace
