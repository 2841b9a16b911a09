// Saved state of a man: archive text with any keys, values and sub-classes
// (the man's scalars, enumeration names, "pipeBombs" and other reference
// arrays with any "items", "zoom", "cover", "directSpeaking", the motion
// keys and the person's), behind a version of 0 to 0x20000 taken from the
// input, loaded in both passes into a man of a fixed type with and without
// a brain, then saved again.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "El/ParamArchive/paramArchive.hpp"
#include "El/QStream/qstream.hpp"
#include "Es/Framework/appFrame.hpp"
#include "lib/Engine/engDummy.hpp"
#include "lib/Engine/paramFileExt.hpp"
#include "lib/Soldiers/man.hpp"
#include "lib/World/glob.hpp"
#include "tests/lib/Engine/quietFrame.hpp"
#include "tests/lib/Entities/aiTypeKeys.hpp"
#include "tests/lib/Soldiers/manCollisionFixture.hpp"
#include "tests/lib/Soldiers/manTypeKeys.hpp"
#include "fuzz/saveFuzzWorld.hpp"

namespace {

// The man type, read once from a fixed configuration (moves without
// animation files, no model).
ManType *FuzzManType() {
  static Ref<ManType> type = [] {
    const std::string text = typetest::WithAITypeKeys(std::string(mancolltest::MovesClasses()) +
                                            "class RadioChannels { class DirectSpeakingChannel { level = 1; }; };"
                                            "class CfgVehicles { class Man { AI_TYPE_KEYS; " +
                                            std::string(mantypetest::ManTypeKeys) + " }; };");
    std::string config = text;
    const std::string from = "moves = \"ManMoves\";";
    config.replace(config.find(from), from.size(), "moves = \"CollMoves\";");
    if (Pars().ParseText(config.c_str(), config.size(), "config.cpp") != LSOK) std::abort();
    ParamEntryPtr cls = Pars() >> "CfgVehicles" >> "Man";
    Ref<ManType> made = new ManType(cls);
    made->Load(cls, "");
    return made;
  }();
  return type;
}

void ManSaveFuzzRun(ParamArchiveLoad &ar, bool withBrain) {
  savefuzz::SaveFuzzWorld world;
  World *previousWorld = GWorld;
  GWorld = &world;
  {
    Ref<Man> man = new Man(FuzzManType(), true);
    if (withBrain) man->CreateUnit();
    for (int pass = 1; pass <= 2; ++pass) {
      ar.SetPass(pass);
      if (man->Serialize(ar) != LSOK) break;
      if (ar.GetPass() != pass) std::abort();
    }
    // What loading leaves must be within the ranges the later steps index.
    if (man->_ladderIndex < -1 || !(man->_ladderPosition >= -1.0f && man->_ladderPosition <= 1.0f)) std::abort();
    if (int32_t(man->_coverState) < 0 || int32_t(man->_coverState) > 3) std::abort();
    if (int32_t(man->GetUnitPosition()) < 0 || int32_t(man->GetUnitPosition()) > 3) std::abort();
    ParamArchiveSave save(15);
    (void)man->Serialize(save);
    man->CleanUp();
  }
  GWorld = previousWorld;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  if (size < 3) return 0;
  static EngineDummy engine;
  if (!GEngine) GEngine = &engine;
  QuietFrame frame;
  AppFrameFunctions *previousFrame = GFrameFunctions;
  GFrameFunctions = &frame;
  Glob().time = 200000;
  FuzzManType();
  const uint32_t version = ((uint32_t(data[0]) << 16) | (uint32_t(data[1]) << 8) | data[2]) % 0x20001;
  char head[32];
  std::snprintf(head, sizeof head, "version=%u;\n", unsigned(version));
  const std::string text = std::string(head) + std::string(reinterpret_cast<const char *>(data + 3), size - 3);
  for (bool withBrain : {false, true}) {
    QIStrStream in(text.data(), static_cast<uint32_t>(text.size()));
    ParamArchiveLoad ar(in);
    if (ar.IsLoaded()) ManSaveFuzzRun(ar, withBrain);
  }
  GFrameFunctions = previousFrame;
  return 0;
}
