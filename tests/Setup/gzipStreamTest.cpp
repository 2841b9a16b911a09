// The gzip member stream: members, pass-through of other bytes, and the
// error state of damaged data; files of the system's gzip tools.
#include <filesystem>

#include <gtest/gtest.h>

#include "Setup/gzipStream.hpp"
#include "tests/Setup/gzipTestSupport.hpp"
#include "tests/support/runProgram.hpp"
#include "tests/support/tempDir.hpp"

using namespace Setup;

namespace {

// Sends gzip data held in memory through QIGzStream and checks both the bytes that come out and
// the error state left at the end. The two are checked apart because damage does not take back
// what was already read: a member with a bad CRC still gives its data, then reports the error.
// UnpackGzipToFile is held to a stricter rule, all of the data or no change to the target.
struct Inflated {
  std::string bytes;
  bool error;
};

Inflated Inflate(const std::string &data) {
  auto source = std::make_unique<QIStrStream>(data.data(), uint32_t(data.size()));
  QIGzStream in(std::move(source));
  Inflated result;
  char block[1000];
  for (int got; (got = in.Read(block, sizeof block)) > 0;) result.bytes.append(block, size_t(got));
  // Asked after the last Read, since a bad trailer shows up when the member's data is already out.
  result.error = in.DataError();
  return result;
}

// fromEnd counts from 1 for the last byte and must not exceed the size. A gzip trailer is four CRC
// bytes and four length bytes, so 8 hits the first CRC byte.
std::string WithByteFlipped(std::string data, size_t fromEnd) {
  data[data.size() - fromEnd] ^= 0x55;
  return data;
}

} // namespace

TEST(SetupGzipStream, MembersPassThroughAndDamage) {
  const std::string abc = setuptest::GzipMember("abc");
  const std::string big = setuptest::GzipMember(std::string(200000, 'q') + "end", 1);
  // Flag 0x10 announces a comment, the six zeros complete the ten-byte header, and the comment
  // text then runs to the end of the data.
  std::string commentWithoutEnd = std::string("\x1f\x8b\x08\x10", 4) + std::string(6, '\0') + "no end";
  struct Case {
    const char *name;
    std::string input;
    std::string output;
    bool error;
  } cases[] = {
      {"empty source", "", "", false},
      {"one plain byte", "x", "x", false},
      {"a lone 0x1F", "\x1f", "", true},
      {"two members", abc + setuptest::GzipMember("def"), "abcdef", false},
      {"bad member CRC", WithByteFlipped(abc, 8), "abc", true},
      {"comment without its zero byte", commentWithoutEnd, "", true},
      {"plain bytes after the last member", abc + "tail", "abctail", false},
      {"plain data from the start", "plain text\n", "plain text\n", false},
      {"member cut inside its data", big.substr(0, big.size() / 2), "", true},
      {"member cut inside its trailer", abc.substr(0, abc.size() - 2), "abc", true},
      {"reserved flag bits", std::string("\x1f\x8b\x08\x20", 4) + std::string(6, '\0'), "", true},
  };
  for (const Case &c : cases) {
    const Inflated got = Inflate(c.input);
    // This row is picked by its name, so the two strings must stay alike; its output column is not
    // compared.
    if (std::string(c.name) == "member cut inside its data") {
      // Some of the data comes out; never all of it, and never quietly.
      EXPECT_LT(got.bytes.size(), 200003u) << c.name;
    } else {
      EXPECT_EQ(got.bytes, c.output) << c.name;
    }
    EXPECT_EQ(got.error, c.error) << c.name;
  }
}

TEST(SetupGzipStream, LargeMemberComesOutWhole) {
  std::string data;
  // 7919 is 15 modulo 26, so the letters go a, p, e and on through all 26 before repeating; the
  // product stays below 2^32.
  for (uint32_t i = 0; i < 300000; ++i) data += char('a' + (i * 7919u) % 26);
  const Inflated got = Inflate(setuptest::GzipMember(data, 6) + setuptest::GzipMember("!"));
  EXPECT_FALSE(got.error);
  EXPECT_EQ(got.bytes, data + "!");
}

// Files of the system's gzip tools (test-only tools, see INSTALL_TEST_TOOLS).
TEST(SetupGzipStream, FilesOfTheGzipToolsReadBackAsZcatGivesThem) {
  testsupport::TempDir dir;
  std::string data;
  for (int i = 0; i < 400000; ++i) data += char((i % 251) ^ (i / 1000));
  for (const char *tool : {"gzip", "pigz"}) {
    const std::string file = dir.Write(std::string("input-") + tool, data);
    const std::string program = std::string("/usr/bin/") + tool;
    // Skipping leaves the whole test: without gzip, pigz is not tried either.
    if (!std::filesystem::exists(program)) GTEST_SKIP() << tool << " is not installed";
    auto packed = testsupport::RunProgram(program, {"-9", "-n", file}, dir.Path().string());
    ASSERT_EQ(packed.exitCode, 0) << tool << packed.err;
    auto unpacked = testsupport::RunProgram("/usr/bin/zcat", {file + ".gz"}, dir.Path().string());
    ASSERT_EQ(unpacked.exitCode, 0) << unpacked.err;
    const Inflated got = Inflate(testsupport::TempDir::Read(file + ".gz"));
    EXPECT_FALSE(got.error) << tool;
    // Compared with == so that a mismatch does not print 400000 bytes.
    EXPECT_TRUE(got.bytes == unpacked.out) << tool;
  }
}

TEST(SetupGzipStream, UnpackToFileWritesWholeDataOrNothing) {
  testsupport::TempDir dir;
  const std::string member = setuptest::GzipMember(std::string(10000, 'w') + "end");
  EXPECT_EQ(UnpackGzipToFile(member.data(), member.size(), dir / "out.txt"), 10003u);
  EXPECT_EQ(testsupport::TempDir::Read(dir / "out.txt"), std::string(10000, 'w') + "end");
  // Damaged data leaves the target as it was; a null pointer writes nothing.
  const std::string cut = member.substr(0, member.size() - 3);
  // The cut falls in the length field at the very end, so the damage shows after all 10003 bytes
  // have been unpacked.
  EXPECT_EQ(UnpackGzipToFile(cut.data(), cut.size(), dir / "out.txt"), 0u);
  EXPECT_EQ(testsupport::TempDir::Read(dir / "out.txt"), std::string(10000, 'w') + "end");
  EXPECT_EQ(UnpackGzipToFile(nullptr, 5, dir / "null.txt"), 0u);
  EXPECT_FALSE(std::filesystem::exists(dir / "null.txt"));
  EXPECT_EQ(UnpackGzipToFile(member.data(), member.size(), dir / "no/folder/out.txt"), 0u);
}
