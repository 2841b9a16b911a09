// A custom file list from the input (destinations with separators, dots,
// drive letters and long names, any lengths and CRCs) through the wanted
// files and the clean-up of a player's folder over a temporary tree: files
// outside the player's folder stay as they were.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "fuzz/fuzzBytes.hpp"
#include "lib/Network/customFiles.hpp"
#include "tests/lib/Network/serverTransportFixture.hpp"
#include "tests/support/tempDir.hpp"

namespace {

void Write(const std::filesystem::path &path, const std::string &content) {
  std::filesystem::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << content;
}

// A file that can't be opened leaves the stream failed, neither good nor at its end, so a deleted
// file counts as changed.
bool Holds(const std::filesystem::path &path, const std::string &content) {
  std::ifstream in(path, std::ios::binary);
  const std::string read((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  return in.good() || in.eof() ? read == content : false;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  servertest::ServerClock clock;
  const std::filesystem::path app = clock.dataHome.Path() / "Yorv 2";
  const std::filesystem::path outside[] = {app / "players" / "secret.txt", app / "players" / "y" / "face.paa",
                                           clock.dataHome.Path() / "outside.txt", app / "MPMissionsCache" / "m.pbo"};
  for (const auto &path : outside) Write(path, "keep");
  // The files under x may be kept or removed by the clean-up; the checks at the end look only at
  // the paths in outside.
  Write(app / "players" / "x" / "face.paa", "face");
  Write(app / "players" / "x" / "sound" / "a.ogg", "a");
  std::error_code error;
  // The link leads from x into y, so a clean-up that followed it would reach y's face.paa, which
  // must survive. With the error argument a failed link doesn't throw, and the run goes on without
  // it.
  std::filesystem::create_directory_symlink(app / "players" / "y", app / "players" / "x" / "link", error);

  FuzzBytes in(data, size);
  static const char *const prefixes[] = {"$\\players\\x\\", "$\\players\\", "$\\", "", "$/players/x/"};
  AutoArray<CustomFileInfo> files;
  while (in.More() && files.Size() < 16) {
    CustomFileInfo file;
    std::string dst = prefixes[in.Byte() % 5];
    // Two bytes are used: 4 then 10 gives 310 characters, 5 then 30 gives 6. The ranges are 300 to
    // 555 and 0 to 23.
    const int length = in.Byte() % 4 == 0 ? 300 + in.Byte() : in.Byte() % 24;
    static const char alphabet[] = "ab.\\/:C$ ";
    // The - 1 leaves out the terminating zero, and More() ends the name with the input instead of
    // padding it with 'a'.
    for (int i = 0; i < length && in.More(); ++i) dst += alphabet[in.Byte() % (sizeof alphabet - 1)];
    file.dst = RString(dst.c_str());
    // Any 32-bit value is possible, negative lengths included.
    file.len = in.Int();
    file.crc = uint32_t(in.Int());
    files.Add(file);
  }
  AutoArray<int> wanted;
  ListWantedCustomFiles(RString("x"), files, wanted);
  for (int index : wanted)
    if (index < 0 || index >= files.Size()) std::abort();
  CleanupCustomFiles(RString("x"), files);
  for (const auto &path : outside)
    if (!Holds(path, "keep")) std::abort();
  return 0;
}
