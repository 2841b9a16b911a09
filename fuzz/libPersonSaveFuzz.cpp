// Saved state of a person: archive text with any keys, values and
// sub-classes ("Brain" with any "agentType", "Info", "skill",
// "sensorRowID"), behind a version of 0 to 0x20000 taken from the input,
// loaded in both passes into a person with and without a brain, then saved
// again in a full, an old and a reduced archive.
#include <cstdint>
#include <cstdio>
#include <string>

#include "El/ParamArchive/paramArchive.hpp"
#include "El/QStream/qstream.hpp"
#include "Es/Framework/appFrame.hpp"
#include "lib/AI/aiUnit.hpp"
#include "lib/Entities/entityAI.hpp"
#include "lib/World/glob.hpp"
#include "lib/World/world.hpp"
#include "tests/lib/Engine/quietFrame.hpp"

namespace {

class PersonSaveFuzzType : public EntityAIType {
public:
  PersonSaveFuzzType() : EntityAIType(ParamEntryPtr()) {
    _shapeRef = 1;
    _scope = 1;
  }
  bool IsAbstract() const override { return false; }
};

void PersonSaveFuzzRun(ParamArchiveLoad &ar, bool withBrain) {
  World world;
  World *previousWorld = GWorld;
  GWorld = &world;
  {
    static Ref<PersonSaveFuzzType> type = new PersonSaveFuzzType();
    Ref<Person> person = new Person(nullptr, type, CreateObjectId{});
    if (withBrain) person->CreateUnit();
    for (int pass = 1; pass <= 2; ++pass) {
      ar.SetPass(pass);
      if (person->Serialize(ar) != LSOK) break;
      if (ar.GetPass() != pass) std::abort();
    }
    for (int32_t version : {15, 14, 0x10005}) {
      ParamArchiveSave save(version);
      (void)person->Serialize(save);
    }
    person->CleanUp();
  }
  GWorld = previousWorld;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  if (size < 3) return 0;
  QuietFrame frame;
  AppFrameFunctions *previousFrame = GFrameFunctions;
  GFrameFunctions = &frame;
  Glob().time = 200000;
  const uint32_t version = ((uint32_t(data[0]) << 16) | (uint32_t(data[1]) << 8) | data[2]) % 0x20001;
  char head[32];
  std::snprintf(head, sizeof head, "version=%u;\n", unsigned(version));
  const std::string text = std::string(head) + std::string(reinterpret_cast<const char *>(data + 3), size - 3);
  for (bool withBrain : {false, true}) {
    QIStrStream in(text.data(), static_cast<uint32_t>(text.size()));
    ParamArchiveLoad ar(in);
    if (ar.IsLoaded()) PersonSaveFuzzRun(ar, withBrain);
  }
  GFrameFunctions = previousFrame;
  return 0;
}
