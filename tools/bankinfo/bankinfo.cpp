// bankinfo: a probe of the bank reader.
//   bankinfo BANK              prints the prefix, the properties and every
//                              entry (in data order) with its method, sizes,
//                              position and time
//   bankinfo BANK ENTRY [OUT]  writes the bytes of one entry to OUT, or to
//                              standard output
// BANK is the bank file's path as given (".pbo" included). Exit code 0 on
// success, 1 on a usage error, 2 when the bank or the entry cannot be read.

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <string>
#include <vector>

#include "El/QStream/qbank.hpp"
#include "El/QStream/qbankList.hpp"
#include "Es/Framework/appFrame.hpp"

namespace {

// Errors and reports of the libraries go to standard error.
class ConsoleFrame final : public AppFrameFunctions {
public:
  void LogLine(const char *, va_list) override {}
  void ReportLine(const char *format, va_list argptr) override { Print(format, argptr); }
  void ErrorLine(const char *format, va_list argptr) override { Print(format, argptr); }
  void ErrorMessage(const char *format, va_list argptr) override { Print(format, argptr); }
  void WarningMessage(const char *format, va_list argptr) override { Print(format, argptr); }

private:
  static void Print(const char *format, va_list argptr) {
    std::vfprintf(stderr, format, argptr);
    std::fputc('\n', stderr);
  }
};

const char *MethodName(uint32_t method) {
  switch (method) {
  case BankMethodStored: return "stored";
  case BankMethodCompressed: return "packed";
  case BankMethodEncrypted: return "encrypted";
  default: return "unknown";
  }
}

int List(QFBank &bank) {
  if (!bank.Load()) {
    std::fprintf(stderr, "bankinfo: cannot read the entry table of %s\n", bank.GetOpenName().Data());
    return 2;
  }
  std::printf("prefix: %s\n", bank.GetPrefix().Data());
  for (const BankProperty &property : bank.GetProperties()) {
    std::printf("property: %s = %s\n", property.name.Data(), property.value.Data());
  }
  std::vector<BankEntryInfo> entries;
  bank.ForEachEntry(
      [](const BankEntryInfo &entry, const QFBank::EntryTable &, void *context) {
        static_cast<std::vector<BankEntryInfo> *>(context)->push_back(entry);
      },
      &entries);
  std::sort(entries.begin(), entries.end(), [](const BankEntryInfo &a, const BankEntryInfo &b) {
    return a.startOffset < b.startOffset;
  });
  std::printf("entries: %zu\n", entries.size());
  std::printf("%-9s %10s %10s %10s %10s  %s\n", "method", "size", "stored", "start", "time", "name");
  for (const BankEntryInfo &entry : entries) {
    uint32_t size = entry.compressedMagic == BankMethodStored ? entry.length : entry.uncompressedSize;
    std::printf("%-9s %10u %10u %10u %10u  %s\n", MethodName(entry.compressedMagic), size, entry.length,
                entry.startOffset, entry.time, entry.name.Data());
  }
  return 0;
}

int Extract(QFBank &bank, const char *name, const char *outPath) {
  Ref<IFileBuffer> data = bank.ReadEntry(name);
  if (!data) {
    std::fprintf(stderr, "bankinfo: no readable entry '%s'\n", name);
    return 2;
  }
  std::vector<char> bytes(data->DataSize());
  uint32_t got = bytes.empty() ? 0 : data->ReadAt(bytes.data(), 0, static_cast<uint32_t>(bytes.size()));
  if (!outPath) {
    std::fwrite(bytes.data(), 1, got, stdout);
    return 0;
  }
  QOFStream out;
  out.Open(outPath);
  out.Write(bytes.data(), got);
  out.Close();
  if (out.Failed()) {
    std::fprintf(stderr, "bankinfo: cannot write '%s'\n", outPath);
    return 2;
  }
  return 0;
}

} // namespace

int main(int argc, char **argv) {
  if (argc < 2 || argc > 4) {
    std::fprintf(stderr, "usage: bankinfo BANK [ENTRY [OUT]]\n");
    return 1;
  }
  ConsoleFrame frame;
  AppFrameFunctions *previous = GFrameFunctions;
  GFrameFunctions = &frame;
  // Entries come from the bank only.
  GUsePlainFiles = false;

  QFBank bank;
  int result = 2;
  if (bank.OpenSub(argv[1], nullptr, nullptr, 0, 0)) {
    result = argc == 2 ? List(bank) : Extract(bank, argv[2], argc == 4 ? argv[3] : nullptr);
  }
  GFrameFunctions = previous;
  return result;
}
