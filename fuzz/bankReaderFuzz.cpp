// The bank reader over arbitrary bank files held in memory: properties, the
// entry table (plain or encrypted with a trivial test encryption), every
// entry read whole and through a window, the data range and the trailer.
#include <cstdint>
#include <cstring>
#include <vector>

#include "El/QStream/qbank.hpp"
#include "El/QStream/qbankList.hpp"

namespace {

// Encoded bytes are the decoded ones with every bit flipped.
class FlipEncryption : public IBankEncryption {
public:
  bool Decode(void *dst, uint32_t size, QIStream &in) override {
    char *out = static_cast<char *>(dst);
    for (uint32_t i = 0; i < size; ++i) {
      int c = in.GetChar();
      if (c < 0) return false;
      out[i] = static_cast<char>(~c);
    }
    return true;
  }
  void EncodeStream(QOStream &, QIStream &) override {}
  void EncodeBlock(QOStream &, const void *, uint32_t) override {}
};

struct Names {
  std::vector<RString> names;
};

void ReadEverything(QFBank &bank, const RString &name) {
  Ref<IFileBuffer> whole = bank.ReadEntry(name);
  if (whole) {
    std::vector<char> bytes(whole->DataSize());
    if (!bytes.empty()) whole->ReadAt(bytes.data(), 0, static_cast<uint32_t>(bytes.size()));
  }
  Ref<IFileBuffer> part = bank.ReadEntry(name, 3, 17);
  if (part) {
    char bytes[17];
    part->ReadAt(bytes, 0, part->DataSize() < 17 ? part->DataSize() : 17);
  }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  static bool once = [] {
    // Plain files must not stand in for entries: the prefix comes from data.
    GUsePlainFiles = false;
    RegisterBankEncryption("flip", [](int32_t) -> IBankEncryption * { return new FlipEncryption; });
    return true;
  }();
  (void)once;

  Ref<FileBufferMemory> buffer = new FileBufferMemory(static_cast<int32_t>(size));
  if (size > 0) std::memcpy(buffer->GetWritableData(), data, size);

  QFBank bank;
  if (!bank.OpenBuffer(buffer)) return 0;
  if (!bank.Load()) return 0;
  Names names;
  bank.ForEachEntry(
      [](const BankEntryInfo &entry, const QFBank::EntryTable &, void *context) {
        static_cast<Names *>(context)->names.push_back(entry.name);
      },
      &names);
  for (const RString &name : names.names) ReadEverything(bank, name);
  uint32_t first = 0, last = 0;
  if (bank.GetDataRange(first, last)) bank.ListEntriesInRange(first, last);
  AutoArray<char> trailer;
  bank.ReadTrailer(trailer);
  return 0;
}
