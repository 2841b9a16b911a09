// Script files whose #include lines name any mix of "..", ':', '\', '/',
// drive letters, long and raw names (and #define, #ifdef and nested
// includes), in a mission folder below a game folder, through both
// preprocessing commands; every file opened meanwhile must lie in the game
// folder and be named without "..", or the run traps. Files outside it sit
// beside the game folder for a name that escapes to find.
#include <cstdint>
#include <string>

#include "Es/Platform/paths.hpp"
#include "fuzz/fuzzBytes.hpp"
#include "fuzz/fuzzEngineConfig.hpp"
#include "lib/Commands/preprocessFileCommands.hpp"
#include "lib/Ui/menuGlobals.hpp"
#include "lib/Ui/missionResources.hpp"
#include "tests/support/tempDir.hpp"

namespace {

// The temporary root: "game\" (the working folder, with "mission\sub\")
// and, beside it, the files no run may open.
testsupport::TempDir &IncludeFuzzRoot() {
  static testsupport::TempDir root;
  static const bool written = [] {
    root.Write("game/mission/sub/a.h", "a = 1;\n#include \"b.h\"\n");
    root.Write("game/mission/sub/b.h", "b = 1;\n");
    root.Write("game/mission/a.h", "up = 1;\n");
    root.Write("game/inc/x.h", "inc = 1;\n");
    root.Write("outside.h", "outside = 1;\n");
    root.Write("other/x.h", "other = 1;\n");
    return true;
  }();
  (void)written;
  return root;
}

const char *const IncludeFuzzPieces[] = {"..", ".", ":", "\\", "/", "\\\\", "c:", "a.h", "b.h", "x.h", "sub",
                                         "inc", "mission", "outside.h", "other", "game", "..\\", "../", " ", "~"};

std::string IncludeFuzzName(FuzzBytes &in) {
  std::string name;
  const int pieces = in.Byte() % 8;
  for (int i = 0; i < pieces && in.More(); ++i) {
    const uint8_t pick = in.Byte();
    if (pick < 200) name += IncludeFuzzPieces[pick % (sizeof IncludeFuzzPieces / sizeof *IncludeFuzzPieces)];
    else if (pick < 240) name += char(in.Byte() | 1); // a raw byte, never NUL
    else name.append(size_t(in.Byte()) * 8, 'n');
  }
  return name;
}

std::string IncludeFuzzScript(FuzzBytes &in) {
  std::string text;
  for (int line = 0; line < 6 && in.More(); ++line) {
    switch (in.Byte() % 5) {
    case 0: text += "x = 1;\n"; break;
    case 1: text += "#define X " + IncludeFuzzName(in) + "\n"; break;
    case 2: text += "#ifdef X\n#include \"" + IncludeFuzzName(in) + "\"\n#endif\n"; break;
    default: text += "#include \"" + IncludeFuzzName(in) + "\"\n"; break;
    }
  }
  return text;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  testsupport::TempDir &root = IncludeFuzzRoot();
  return FuzzWithQuietFrame(0, [&] {
    FuzzWorkingFolder folder((root.Path() / "game").string());
    FuzzBytes in(data, size);
    root.Write("game/mission/sub/x.zxf", IncludeFuzzScript(in));
    const std::string game = Platform::CanonicalHostPath(".");
    // Every name opened lies in the game folder, and none climbs out of the
    // folder it is joined to: the file the search found and the includes
    // resolved against it name no "..".
    auto check = [&](const char *name) {
      const std::string text = name ? name : "";
      const std::string path = Platform::CanonicalHostPath(Platform::ToHostPath(text));
      if (!Platform::IsInsideHostFolder(path, game) || Platform::HasParentComponent(text)) __builtin_trap();
    };
    ScriptFolders() = ScriptFolderSettings{RString("mission\\"), RString(), RString("scripts\\")};
    {
      TrackFiles<decltype(check)> track(check);
      (void)StringPreprocess(nullptr, GameValue("sub\\x.zxf"));
      (void)StringPreprocessLineNumbers(nullptr, GameValue("sub\\x.zxf"));
    }
    ScriptFolders() = ScriptFolderSettings();
  });
}
