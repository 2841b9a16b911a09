// The outside-terrain material in the converter: its satellite picture is
// made into a texture through the converter's texture-name hook.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "El/ParamFile/paramFile.hpp"
#include "kovelize/makeFunctions.hpp"
#include "lib/Shape/material.hpp"
#include "lib/Engine/dataNameHooks.hpp"
#include "lib/Landscape/landscape.hpp"
#include "tests/lib/Landscape/landscapeFixtures.hpp"

namespace {

namespace fs = std::filesystem;

// Records each request as "source -> destination" and returns 0 without writing a file, so a test
// can see which conversions were asked for.
class SatelliteMake : public FileMakeFunctions {
public:
  int32_t Make(const char *source, const char *destination, const char *, Platform::Process *) override {
    makes.push_back(std::string(source) + " -> " + destination);
    return 0;
  }
  std::vector<std::string> makes;
};

// The converter's hooks with a recording make, undone on leaving.
class ConverterHooks {
public:
  // The previous pointer is saved in the initialiser, before InstallMakeFunctions can change it,
  // and the recorder goes in last so that it takes the requests.
  ConverterHooks() : _previous(GFileMakeFunctions) {
    InstallMakeFunctions();
    GFileMakeFunctions = &make;
  }
  // The old make pointer goes back here, before the member make is destroyed, so the global is not
  // left pointing at a dead object.
  ~ConverterHooks() {
    SetDataNameFunctions(nullptr);
    GFileMakeFunctions = _previous;
  }
  ConverterHooks(const ConverterHooks &) = delete;
  ConverterHooks &operator=(const ConverterHooks &) = delete;
  SatelliteMake make;

private:
  FileMakeFunctions *_previous;
};

TEST(KovelizeOutsideTerrain, AnOlderSatelliteTextureIsMadeAgainFromItsPicture) {
  landtest::LandscapeScope<> scope;
  ConverterHooks hooks;
  scope.Write("data/sat.png", "picture");
  scope.Write("data/sat.paa", "texture");
  // Dated an hour back, the texture is clearly older than the picture just written, even where
  // file times are coarse.
  fs::last_write_time(scope.dir.Path() / "data/sat.paa", fs::file_time_type::clock::now() - std::chrono::hours(1));

  ParamFile world;
  const std::string text = "class World { class OutsideTerrain { satellite=\"Data\\Sat.png\"; }; };\n";
  ASSERT_EQ(world.ParseText(text.c_str(), text.size(), "world.cpp"), LSOK);
  bool synth = false;
  Ref<TexMaterial> material = scope.landscape->CreateOutsideTerrainMaterial(*(world >> "World"), nullptr, synth);
  ASSERT_NE(material.GetRef(), nullptr);
  // The whole list is compared, so a second request fails too; the names are expected in lower
  // case though the configuration spells Data\Sat.png.
  EXPECT_EQ(hooks.make.makes, std::vector<std::string>{"data\\sat.png -> data\\sat.paa"});
  Texture *satellite = material->GetStageTexture(0);
  ASSERT_NE(satellite, nullptr);
  EXPECT_STREQ(satellite->GetName().Data(), "data\\sat.paa");
}

} // namespace
