// The progressive hash check of a bank over arbitrary (mutated) bank files
// held in memory: the ranges the trailer's mode gives, every step, and the
// comparison with the trailer.
#include <cstdint>
#include <cstring>

#include "El/QStream/dataSignatures.hpp"
#include "El/QStream/qbank.hpp"
#include "El/QStream/qbankList.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  static bool once = [] {
    GUsePlainFiles = false;
    return true;
  }();
  (void)once;

  Ref<FileBufferMemory> buffer = new FileBufferMemory(static_cast<int32_t>(size));
  if (size > 0) std::memcpy(buffer->GetWritableData(), data, size);
  GFileBanks.ClearBanks();
  GFileBanks.Add(QFBank());
  QFBank &bank = GFileBanks[0];
  if (bank.OpenBuffer(buffer)) {
    bank.SetPrefix("fuzz\\");
    BankHashCheck check(0);
    for (int i = 0; i < 100000 && !check.Process(); ++i) {
    }
    (void)check.Finish();
  }
  GFileBanks.ClearBanks();
  return 0;
}
