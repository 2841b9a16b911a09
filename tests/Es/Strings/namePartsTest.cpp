#include "Es/Strings/nameParts.hpp"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(NameParts, FileNameAndExtensionOfDataNamesAndHostPaths) {
  struct Case {
    const char *name, *fileName, *extension;
  } cases[] = {
      {"data\\wall.paa", "wall.paa", ".paa"},
      {"data/sub\\Wall.PAA", "Wall.PAA", ".PAA"},
      {"/tmp/Some Folder/x.tar.gz", "x.tar.gz", ".gz"},   // the last '.' begins the extension
      {"data.old\\readme", "readme", ""},                 // a '.' in a folder is no extension
      {"data\\", "", ""},
      {"plain", "plain", ""},
      {".hidden", ".hidden", ".hidden"},
      {"name.", "name.", "."},
      {"", "", ""},
  };
  for (const Case &c : cases) {
    EXPECT_EQ(FileNamePart(std::string_view(c.name)), c.fileName) << c.name;
    EXPECT_STREQ(FileNamePart(c.name), c.fileName) << c.name;
    EXPECT_EQ(FileExtension(std::string_view(c.name)), c.extension) << c.name;
    // The pointer form points into the name, so a caller can cut it there.
    const char *ext = FileExtension(c.name);
    EXPECT_STREQ(ext, c.extension) << c.name;
    EXPECT_EQ(static_cast<size_t>(ext - c.name), ExtensionStart(c.name)) << c.name;
    EXPECT_EQ(FileNameStart(c.name) + std::string(c.fileName).size(), std::string(c.name).size()) << c.name;
  }
}

} // namespace
