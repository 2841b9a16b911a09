/*
 * Checks a registry kept as a text file, from reading and writing values to deleting keys,
 * skipping bad lines and changing it from several threads. The free functions work on the file
 * that CT_REGISTRY names, and ScopedStore points that variable at a temporary file for one test.
 * The tests of the text format use RegistryData instead, which needs no file: Set fills it,
 * Serialize turns it into text and Parse reads that back.
 */
#include "Es/Platform/registry.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <thread>

#include "tests/support/tempDir.hpp"

using namespace Platform;

namespace {

constexpr const char *ToolsKey = "HKEY_LOCAL_MACHINE\\SOFTWARE\\Maker\\Tools";

// Points the store at a file of a temporary folder for one test.
class ScopedStore {
public:
  // _path is built from _dir, so _dir has to stay declared before it. The config folder is not
  // made here, which leaves that to the first write.
  ScopedStore() : _path(_dir / "config/registry.txt") { setenv("CT_REGISTRY", _path.c_str(), 1); }
  ~ScopedStore() { unsetenv("CT_REGISTRY"); }
  const std::string &Path() const { return _path; }
  // Reads the file directly, past the registry functions, so that tests can check what is really
  // stored.
  std::string Text() const { return testsupport::TempDir::Read(_path); }

private:
  testsupport::TempDir _dir;
  std::string _path;
};

} // namespace

TEST(Registry, StringAndNumberRoundTripUnderKeyComparedWithoutCase) {
  ScopedStore store;
  ASSERT_EQ(RegistryWriteString(ToolsKey, "path", "/opt/My Tools/bin"), RegistryStatus::Ok);
  // Above 2147483647, the largest signed 32-bit number, so a detour through a signed type would
  // show.
  ASSERT_EQ(RegistryWriteNumber(ToolsKey, "Version", 4000000000u), RegistryStatus::Ok);

  std::string text;
  uint32_t number = 0;
  EXPECT_EQ(RegistryReadString("hkey_local_machine\\software\\MAKER\\tools", "PATH", text), RegistryStatus::Ok);
  EXPECT_EQ(text, "/opt/My Tools/bin");
  EXPECT_EQ(RegistryReadNumber("HKEY_LOCAL_MACHINE\\Software\\Maker\\Tools\\", "version", number), RegistryStatus::Ok);
  EXPECT_EQ(number, 4000000000u);

  // Three failures are kept apart: no such value in an existing key, no such key, and a value of
  // another type.
  EXPECT_EQ(RegistryReadString(ToolsKey, "exe", text), RegistryStatus::MissingValue);
  EXPECT_EQ(RegistryReadString("HKEY_LOCAL_MACHINE\\SOFTWARE\\Other", "path", text), RegistryStatus::MissingKey);
  EXPECT_EQ(RegistryReadNumber(ToolsKey, "path", number), RegistryStatus::WrongType);
  // A key above a written key exists, but has no values of its own.
  EXPECT_TRUE(RegistryKeyExists("HKEY_LOCAL_MACHINE\\SOFTWARE\\maker"));
  EXPECT_EQ(RegistryReadString("HKEY_LOCAL_MACHINE\\SOFTWARE\\Maker", "path", text), RegistryStatus::MissingValue);

  // Overwriting through another case keeps one value under its first name.
  ASSERT_EQ(RegistryWriteString(ToolsKey, "PATH", "/usr/local"), RegistryStatus::Ok);
  EXPECT_EQ(RegistryReadString(ToolsKey, "path", text), RegistryStatus::Ok);
  EXPECT_EQ(text, "/usr/local");
  // The value line must follow its key line directly and keep the name "path", though the last
  // write said "PATH".
  EXPECT_NE(store.Text().find("\n[HKEY_LOCAL_MACHINE\\SOFTWARE\\Maker\\Tools]\npath=string:/usr/local\n"),
            std::string::npos)
      << store.Text();
}

TEST(Registry, MissingStoreReadsAsEmpty) {
  ScopedStore store;
  std::string text;
  EXPECT_EQ(RegistryReadString(ToolsKey, "path", text), RegistryStatus::MissingKey);
  EXPECT_FALSE(RegistryKeyExists(ToolsKey));
}

// The awkward text serves as value name and as value, since both are escaped in the file. Its
// "%41" must come back as these three characters and not as the letter A.
TEST(Registry, EveryByteSurvivesTheTextFormat) {
  RegistryData data;
  std::string awkward = "line\nbreak\r\n%41 tab\t= [x] ;# \x7f \xc3\xa9";
  // Added on its own, because a zero byte inside the literal would end the text there.
  awkward += '\0';
  awkward += "end";
  ASSERT_TRUE(data.Set("HKEY_CURRENT_USER\\Odd=[Key];", awkward, RegistryValue::String(awkward)));
  // The empty name is a valid one and has to be told from a missing name.
  ASSERT_TRUE(data.Set("HKEY_CURRENT_USER\\Odd=[Key];", "", RegistryValue::Binary({0, 0xff, 0x10})));
  ASSERT_TRUE(data.Set("HKEY_CURRENT_USER\\Odd=[Key];", "#comment-like", RegistryValue::Number(0)));
  std::string text = data.Serialize();
  RegistryData back;
  // Parse returns the number of lines it skipped.
  EXPECT_EQ(back.Parse(text), 0) << text;
  RegistryValue value;
  ASSERT_EQ(back.Get("hkey_current_user\\odd=[key];", awkward, value), RegistryStatus::Ok);
  EXPECT_EQ(value, RegistryValue::String(awkward));
  ASSERT_EQ(back.Get("HKEY_CURRENT_USER\\Odd=[Key];", "", value), RegistryStatus::Ok);
  EXPECT_EQ(value, RegistryValue::Binary({0, 0xff, 0x10}));
  ASSERT_EQ(back.Get("HKEY_CURRENT_USER\\Odd=[Key];", "#COMMENT-LIKE", value), RegistryStatus::Ok);
  EXPECT_EQ(value, RegistryValue::Number(0));
  EXPECT_EQ(back.Serialize(), text);
}

TEST(Registry, MalformedLinesAreSkipped) {
  // Among them are 4294967296, one more than 32 bits hold, an odd count of hex digits, and escapes
  // that are cut short or not hex. Each costs just its own line: the count is 1 and the value
  // after it is still read.
  const char *badValues[] = {
      "novalue",           "n=text:x",      "n=number:",   "n=number:4294967296", "n=number:-1",
      "n=number:12a",      "n=binary:abc",  "n=binary:zz", "n=string:%",          "n=string:%4",
      "n=string:%G0",      "%ZZ=string:x",
  };
  for (const char *line : badValues) {
    RegistryData data;
    EXPECT_EQ(data.Parse(std::string("; header\n[K]\r\n") + line + "\r\nok=number:7\r\n"), 1) << line;
    RegistryValue value;
    EXPECT_EQ(data.Get("k", "OK", value), RegistryStatus::Ok) << line;
    EXPECT_EQ(value.number, 7u);
  }
  // A broken key line, and the values after it, which belong to no key.
  const char *badKeys[] = {"[unterminated", "[]", "[\\\\]", "[%4]", "x=number:1 before any key"};
  for (const char *line : badKeys) {
    RegistryData data;
    // A broken key line also ends key A, so the x line after it is skipped too, which makes 2. The
    // last text is no key line; it stands below [A] and fails for the words after its number. That
    // makes 1, and the next x still goes to A.
    EXPECT_EQ(data.Parse(std::string("[A]\n") + line + "\nx=number:1\n[K]\nok=number:7\n"),
              line[0] == '[' ? 2 : 1)
        << line;
    RegistryValue value;
    EXPECT_EQ(data.Get("A", "x", value), line[0] == '[' ? RegistryStatus::MissingValue : RegistryStatus::Ok) << line;
    EXPECT_EQ(data.Get("K", "ok", value), RegistryStatus::Ok) << line;
  }
}

TEST(Registry, KeysBelowAKeyAndDeletion) {
  ScopedStore store;
  const char *uninstall = "HKEY_LOCAL_MACHINE\\SOFTWARE\\Maker\\Uninstall";
  // Writing to the deep key also brings the Tools key above it into being, and that spelling stays
  // when "tools" is written later.
  ASSERT_EQ(RegistryWriteString(std::string(uninstall) + "\\Tools\\Deep", "a", "1"), RegistryStatus::Ok);
  ASSERT_EQ(RegistryCreateKey(std::string(uninstall) + "\\Other"), RegistryStatus::Ok);
  ASSERT_EQ(RegistryWriteString(std::string(uninstall) + "\\tools", "DisplayName", "Tools"), RegistryStatus::Ok);
  std::vector<std::string> names;
  ASSERT_TRUE(RegistrySubkeys(uninstall, names));
  // Only direct subkeys are listed, each once and in the order they came up, so Deep is absent and
  // Tools stands before Other.
  EXPECT_EQ(names, (std::vector<std::string>{"Tools", "Other"}));

  EXPECT_EQ(RegistryDeleteValue(std::string(uninstall) + "\\Tools", "none"), RegistryStatus::MissingValue);
  EXPECT_EQ(RegistryDeleteValue(std::string(uninstall) + "\\Tools", "displayname"), RegistryStatus::Ok);
  // Deleting a key takes the keys below it along, here Deep, while its neighbour Other stays.
  EXPECT_EQ(RegistryDeleteKey(std::string(uninstall) + "\\TOOLS"), RegistryStatus::Ok);
  EXPECT_FALSE(RegistryKeyExists(std::string(uninstall) + "\\Tools\\Deep"));
  EXPECT_TRUE(RegistryKeyExists(std::string(uninstall) + "\\Other"));
  EXPECT_EQ(RegistryDeleteKey(std::string(uninstall) + "\\Tools"), RegistryStatus::MissingKey);
  // A failed change leaves the file as it was.
  std::string before = store.Text();
  EXPECT_EQ(RegistryDeleteValue("HKEY_NOWHERE", "x"), RegistryStatus::MissingKey);
  EXPECT_EQ(store.Text(), before);
}

TEST(Registry, ConcurrentWritersLoseNothingAndReadersNeverFail) {
  ScopedStore store;
  // Written before the reader starts, so a failed read can only come from the writers' work on the
  // file.
  ASSERT_EQ(RegistryWriteNumber(ToolsKey, "seed", 1), RegistryStatus::Ok);
  constexpr int PerWriter = 25;
  std::atomic<bool> done{false};
  std::atomic<int> readFailures{0};
  std::thread reader([&] {
    while (!done) {
      uint32_t n;
      if (RegistryReadNumber(ToolsKey, "seed", n) != RegistryStatus::Ok) ++readFailures;
    }
  });
  // Results are not checked here; a lost write is found when the values are read back below.
  auto writer = [&](char tag) {
    for (int i = 0; i < PerWriter; ++i) RegistryWriteNumber(ToolsKey, std::string(1, tag) + std::to_string(i), i);
  };
  // The writers use different names, a0 to a24 and b0 to b24, but the same key and file. Saving
  // over the other's change from an older copy would lose values.
  std::thread a(writer, 'a'), b(writer, 'b');
  a.join();
  b.join();
  // Set after both writers have ended, so the reader keeps reading during all of their writes.
  done = true;
  reader.join();
  EXPECT_EQ(readFailures, 0);
  for (char tag : {'a', 'b'})
    for (int i = 0; i < PerWriter; ++i) {
      // Outside the written range of 0 to 24, so a number that was not filled in is noticed.
      uint32_t n = 99;
      EXPECT_EQ(RegistryReadNumber(ToolsKey, std::string(1, tag) + std::to_string(i), n), RegistryStatus::Ok);
      EXPECT_EQ(n, static_cast<uint32_t>(i));
    }
}

TEST(Registry, LocationFromTheEnvironment) {
  unsetenv("CT_REGISTRY");
  // Copied to a string, because the setenv calls below may invalidate what getenv returned.
  std::string home = std::getenv("HOME") ? std::getenv("HOME") : "";
  const char *xdg = std::getenv("XDG_CONFIG_HOME");
  std::string savedXdg = xdg ? xdg : "";
  setenv("XDG_CONFIG_HOME", "/cfg home", 1);
  EXPECT_EQ(RegistryLocation(), "/cfg home/content-tools/registry.txt");
  unsetenv("XDG_CONFIG_HOME");
  setenv("HOME", "/home/someone", 1);
  EXPECT_EQ(RegistryLocation(), "/home/someone/.config/content-tools/registry.txt");
  // The variable names the file itself, so nothing is appended, and it goes before HOME, which is
  // still set.
  setenv("CT_REGISTRY", "/tmp/x.txt", 1);
  EXPECT_EQ(RegistryLocation(), "/tmp/x.txt");
  unsetenv("CT_REGISTRY");
  if (!home.empty()) setenv("HOME", home.c_str(), 1);
  if (!savedXdg.empty()) setenv("XDG_CONFIG_HOME", savedXdg.c_str(), 1);
}
