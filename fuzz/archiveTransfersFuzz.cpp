// Arrays of records in numbered subclasses ("Records") and a space of
// script variables ("Variables") loaded from mutated archive text in both
// passes, with the evaluator as the archive's params.
#include <cstddef>
#include <cstdint>

#include "El/Evaluator/gameState.hpp"
#include "fuzz/fuzzEngineConfig.hpp"
#include "tests/El/ParamArchive/archiveTestRecord.hpp"

namespace {

struct FuzzTransfers : SerializeClass {
  AutoArray<ArchiveTestRecord> records;
  GameVarSpace vars;
  LSError Serialize(ParamArchive &ar) override {
    const LSError recordsResult = ar.SerializeArrayOfClasses("Records", records, 1);
    const LSError varsResult = vars.Serialize(ar);
    return recordsResult != LSOK ? recordsResult : varsResult;
  }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  static GameState *state = [] {
    if (!GRegisterCoreTables) GRegisterCoreTables = RegisterCoreCommands;
    return new GameState;
  }();
  return FuzzLoadArchiveAtTime(0, data, size, [&](ParamArchiveLoad &ar) {
    ar.SetParams(state);
    FuzzTransfers transfers;
    FuzzLoadBothPasses(ar, transfers);
    // Whatever loaded is consistent with itself.
    int counted = 0;
    for (int b = 0; b < transfers.vars._vars.NTables(); ++b) {
      if (const auto *bucket = transfers.vars._vars.GetTable(b)) counted += bucket->Size();
    }
    if (transfers.vars._vars.GetTable(0) && counted != transfers.vars._vars.NItems()) __builtin_trap();
    if (transfers.records.Size() > transfers.records.MaxSize()) __builtin_trap();
  });
}
