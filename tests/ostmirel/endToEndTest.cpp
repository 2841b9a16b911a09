// Several hundred generated configuration files through every form.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "El/ParamFile/paramFile.hpp"
#include "ostmirel/configConverter.hpp"
#include "tests/support/runProgram.hpp"
#include "tests/support/tempDir.hpp"
#include "treeText.hpp"

namespace {

using testsupport::RunProgram;
using ostmirel_test::TreeText;
using testsupport::TempDir;

// 20 folders of 15 files make 300 files.
constexpr int FolderCount = 20;
constexpr int FilesPerFolder = 15;

std::string Generate(std::mt19937 &rng, int file) {
  // Gives 0 to n - 1; n must be above zero. The output of mt19937 is fixed by the standard, while
  // that of the library's distributions is not, so the remainder gives the same files everywhere.
  auto pick = [&](int n) { return static_cast<int>(rng() % static_cast<unsigned>(n)); };
  std::string text = "// generated file " + std::to_string(file) + "\n";
  text += "_lead_value = " + std::to_string(pick(1000)) + ";\n";
  int classes = 1 + pick(4);
  for (int c = 0; c < classes; ++c) {
    std::string name = "Cfg_" + std::to_string(file) + "_class_" + std::to_string(c);
    text += "class " + name;
    // The base is the class written just before, so it is already defined when it is named, and
    // the classes form one chain of inheritance.
    if (c > 0) text += ": Cfg_" + std::to_string(file) + "_class_" + std::to_string(c - 1);
    text += "\n{\n";
    int entries = 1 + pick(8);
    for (int e = 0; e < entries; ++e) {
      // The number of the entry goes into its name, so no two entries of a class share one.
      std::string en = std::to_string(e);
      switch (pick(5)) {
      case 0: text += "  max_speed_" + en + " = " + std::to_string(pick(100000) - 50000) + ";\n"; break;
      // Quarters are exact in binary and to_string writes six decimals, so cutting to six
      // characters loses only zeros: 99.750000 becomes 99.750.
      case 1: text += "  scale_" + en + " = " + std::to_string(pick(400) / 4.0).substr(0, 6) + ";\n"; break;
      case 2:
        // The characters <, > and & have a meaning in XML and must survive being escaped and read
        // back.
        text += "  display_name_" + en + " = \"Item <" + std::to_string(pick(99)) + "> & more_" + en + "\";\n";
        break;
      case 3: {
        text += "  list_" + en + "[] = {";
        int items = pick(9);
        // Mixes numbers, strings and, from four items on, an array nested two deep. Zero items
        // give an empty array.
        for (int i = 0; i < items; ++i) {
          if (i) text += ", ";
          if (i == 3) text += "{1, \"in_ner\", {2}}";
          else if (i % 2) text += "\"s_" + std::to_string(i) + "\"";
          else text += std::to_string(i * 7);
        }
        text += "};\n";
        break;
      }
      default:
        text += "  class Sub_" + en + " { inner_value = " + std::to_string(pick(10)) +
                "; long_text = \"" + std::string(30 + pick(30), 'w') + "\"; };\n";
        break;
      }
    }
    text += "};\n";
  }
  return text;
}

TEST(OstmirelEndToEnd, GeneratedTreeThroughEveryForm) {
  TempDir dir;
  // The fixed seed makes each run test the same files.
  std::mt19937 rng(20240611);
  std::vector<std::string> names;
  std::vector<std::string> sources;
  for (int f = 0; f < FolderCount; ++f) {
    for (int i = 0; i < FilesPerFolder; ++i) {
      // Numbers the files across folders, so class names differ between files: folder 2, file 4 is
      // 34.
      int n = f * FilesPerFolder + i;
      std::string name = "Folder_" + std::to_string(f) + "/config_file_" + std::to_string(i);
      sources.push_back(Generate(rng, n));
      dir.Write(name + ".cpp", sources.back());
      names.push_back(name);
    }
  }
  auto stage = [&](const char *form, const char *from, const char *to) {
    // One run of the program converts all the files, with "-dst", the output and the input for
    // each.
    std::vector<std::string> args{form};
    for (const std::string &n : names) {
      args.push_back("-dst");
      args.push_back(n + to);
      args.push_back(n + from);
    }
    auto r = RunProgram(OSTMIREL_PATH, args, dir.Path().string());
    ASSERT_EQ(r.exitCode, 0) << form << " " << from << " -> " << to << "\n" << r.err;
  };
  // The order matters: the third stage reads the .bin files of the second, and the last reads the
  // .xml files of the fourth. Each stage has its own ending, so none overwrites another's output.
  stage("-txt", ".cpp", ".tt.cpp");
  stage("-bin", ".cpp", ".bin");
  stage("-txt", ".bin", ".bt.cpp");
  stage("-xml", ".cpp", ".xml");
  stage("-txt", ".xml", ".xt.cpp");

  InitConfigConverter();
  for (size_t i = 0; i < names.size(); ++i) {
    const std::string &n = names[i];
    std::string tt = TempDir::Read(dir / (n + ".tt.cpp"));
    ASSERT_FALSE(tt.empty()) << n;
    // Going through the binary form must give the same text byte for byte; the XML route is held
    // only to the same tree.
    ASSERT_EQ(TempDir::Read(dir / (n + ".bt.cpp")), tt) << n;

    ParamFile original, viaXml;
    // The text-to-text result stands for the source after preprocessing.
    ASSERT_EQ(original.ParseText(tt.data(), tt.size(), "tt"), 0) << n;
    std::string xt = TempDir::Read(dir / (n + ".xt.cpp"));
    ASSERT_EQ(viaXml.ParseText(xt.data(), xt.size(), "xt"), 0) << n;
    std::string tree = TreeText(original);
    // Two empty trees would also be equal, so this first makes sure that the tree holds the value
    // each file starts with.
    ASSERT_NE(tree.find("/_lead_value = "), std::string::npos) << n;
    ASSERT_EQ(TreeText(viaXml), tree) << n;
  }
}

} // namespace
