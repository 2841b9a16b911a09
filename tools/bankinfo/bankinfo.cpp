// bankinfo: a probe of the bank reader.
//   bankinfo BANK              prints the prefix, the properties and every
//                              entry (in data order) with its method, sizes,
//                              position and time; an installer payload is
//                              listed volume by volume
//   bankinfo BANK ENTRY [OUT]  writes the bytes of one entry to OUT, or to
//                              standard output
// BANK is the bank file's path as given (".pbo" included). Exit code 0 on
// success; 1 on a usage error, or when the file is missing, not a bank or a
// truncated one; 2 when the entry is not there or cannot be read or written
// whole.

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "El/QStream/fileBuffer.hpp"
#include "El/QStream/qbank.hpp"
#include "El/QStream/qbankList.hpp"
#include "Es/Framework/appFrame.hpp"
#include "Es/Platform/console.hpp"
#include "Es/Platform/files.hpp"
#include "Es/Platform/process.hpp"
#include "Setup/payload.hpp"

namespace {

// Errors and reports of the libraries go to standard error.
// An error message while the bank loads (its data area ends past the end of
// the file, say) means the file is no whole bank.
class ConsoleFrame final : public AppFrameFunctions {
public:
  void LogLine(const char *, va_list) override {}
  void ReportLine(const char *format, va_list argptr) override { Print(format, argptr); }
  void ErrorLine(const char *format, va_list argptr) override { Print(format, argptr); }
  void ErrorMessage(const char *format, va_list argptr) override {
    errors = true;
    Print(format, argptr);
  }
  void WarningMessage(const char *format, va_list argptr) override { Print(format, argptr); }

  bool errors = false;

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

constexpr const char *UsageText =
    "usage: bankinfo BANK [ENTRY [OUT]]\n"
    "  lists the bank, or writes the bytes of ENTRY to OUT (standard output without OUT);\n"
    "  an installer payload is listed volume by volume, and ENTRY is looked for in\n"
    "  each of its volumes\n"
    "  exit code: 0 success, 1 usage error or a file that is missing or no whole bank,\n"
    "  2 an entry that is not there or cannot be read or written whole\n";

int NotABank(const char *path) {
  std::fprintf(stderr, "bankinfo: %s is not a bank or is truncated\n", path);
  return 1;
}

// The bank reader takes the end of the data for the end of the header table,
// so an empty or cut file would read as a bank without entries. A whole bank
// ends its table with a complete terminator record, and its data area ends
// inside the file.
bool IsWholeBank(QFBank &bank) {
  IFileBuffer *file = bank.GetFileBuffer();
  if (!file) return false;
  if (!bank.GetProperty("encryption").IsEmpty()) return true; // its table was checked while it loaded
  QIStreamDataSource in;
  in.AttachSource(file);
  uint64_t dataSize = 0;
  bool first = true;
  for (;;) {
    uint32_t before = in.TellG();
    BankEntryInfo entry;
    BankHeaderRead kind = ReadBankEntryHeader(in, entry);
    if (kind == BankHeaderRead::TooLong) return false;
    // A record is its name, the name's terminator and five 32-bit fields.
    if (uint64_t(in.TellG()) - before != entry.name.GetLength() + 1u + 20u) return false;
    if (first && kind == BankHeaderRead::Version && entry.name.IsEmpty()) {
      // The properties: texts ending with an empty one.
      for (bool empty = false; !empty;) {
        int c, length = 0;
        while ((c = in.GetChar()) > 0) ++length;
        if (c < 0) return false;
        empty = length == 0;
      }
      first = false;
      continue;
    }
    first = false;
    if (entry.name.IsEmpty()) break;
    dataSize += entry.length;
  }
  return uint64_t(in.TellG()) + dataSize <= file->DataSize();
}

int List(QFBank &bank, const ConsoleFrame &frame) {
  if (!bank.Load() || frame.errors || !IsWholeBank(bank)) return NotABank(bank.GetOpenName().Data());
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

int Extract(QFBank &bank, const ConsoleFrame &frame, const char *name, const char *outPath) {
  if (!bank.Load()) return NotABank(bank.GetOpenName().Data());
  bool truncated = frame.errors || !IsWholeBank(bank);
  const BankEntryInfo &entry = bank.FindEntry(name);
  Ref<IFileBuffer> data = entry.IsNull() ? Ref<IFileBuffer>() : bank.ReadEntry(name);
  if (!data) {
    std::fprintf(stderr, "bankinfo: no readable entry '%s'\n", name);
    return 2;
  }
  // The entry's stored bytes must lie inside the bank file (a wrapped offset
  // or a size past the end reads short), and every byte must arrive.
  uint64_t fileSize = bank.GetFileBuffer() ? bank.GetFileBuffer()->DataSize() : 0;
  uint32_t expected = entry.compressedMagic == BankMethodStored ? entry.length : entry.uncompressedSize;
  std::vector<char> bytes(data->DataSize());
  uint32_t got = bytes.empty() ? 0 : data->ReadAt(bytes.data(), 0, static_cast<uint32_t>(bytes.size()));
  if (uint64_t(entry.startOffset) + entry.length > fileSize || bytes.size() != expected || got != expected) {
    std::fprintf(stderr, "bankinfo: entry '%s' reads short\n", name);
    return 2;
  }
  if (truncated) return NotABank(bank.GetOpenName().Data());
  if (!outPath) {
    if (got > 0) std::fwrite(bytes.data(), 1, got, stdout);
    return std::fflush(stdout) == 0 ? 0 : 2;
  }
  QOFStream out;
  out.SetTargetLinks(Platform::TargetLinks::Follow);
  out.Open(outPath);
  if (got > 0) out.Write(bytes.data(), got);
  out.Close();
  if (out.Failed()) {
    std::fprintf(stderr, "bankinfo: cannot write '%s'\n", outPath);
    return 2;
  }
  return 0;
}

// An installer payload (a program followed by its volumes and the "BANK"
// trailer) is listed volume by volume. False when the file has no such
// trailer.
bool ListPayload(const char *path, const ConsoleFrame &frame, int &result) {
  // A payload whose volumes are separate files ends with an empty trailer.
  bool trailer = false;
  const std::vector<Setup::PayloadVolume> volumes = Setup::ReadPayloadTrailer(path, &trailer);
  if (!trailer) return false;
  std::printf("%s: an installer payload with %zu volume%s%s\n", path, volumes.size(), volumes.size() == 1 ? "" : "s",
              volumes.empty() ? " (its volumes are setupNN.bin files beside it)" : "");
  result = 0;
  for (size_t i = 0; i < volumes.size(); ++i) {
    std::printf("volume %zu: start %u, size %u\n", i + 1, volumes[i].start, volumes[i].size);
    QFBank bank;
    const int listed = bank.OpenSub(path, nullptr, nullptr, volumes[i].start, volumes[i].size) ? List(bank, frame)
                                                                                              : NotABank(path);
    if (listed != 0) result = listed;
  }
  return true;
}

// An entry of an installer payload: the first volume (inside the payload)
// that holds it writes it. False when the file has no payload trailer.
bool ExtractFromPayload(const char *path, const ConsoleFrame &frame, const char *name, const char *outPath,
                        int &result) {
  bool trailer = false;
  const std::vector<Setup::PayloadVolume> volumes = Setup::ReadPayloadTrailer(path, &trailer);
  if (!trailer) return false;
  for (const Setup::PayloadVolume &volume : volumes) {
    QFBank bank;
    if (!bank.OpenSub(path, nullptr, nullptr, volume.start, volume.size) || !bank.Load()) continue;
    if (bank.FindEntry(name).IsNull()) continue;
    result = Extract(bank, frame, name, outPath);
    return true;
  }
  std::fprintf(stderr, "bankinfo: no entry '%s' in the volumes of the payload %s%s\n", name, path,
               volumes.empty() ? " (its volumes are setupNN.bin files beside it)" : "");
  result = 2;
  return true;
}

} // namespace

int main(int argc, char **argv) {
  Platform::SetCommandLine(argc, argv);
  Platform::CheckStandardOutputAtExit();
  if (argc >= 2 && (std::strcmp(argv[1], "-h") == 0 || std::strcmp(argv[1], "--help") == 0)) {
    std::fputs(UsageText, stdout);
    return 0;
  }
  if (argc < 2 || argc > 4) {
    std::fputs(UsageText, stderr);
    return 1;
  }
  ConsoleFrame frame;
  AppFrameFunctions *previous = GFrameFunctions;
  GFrameFunctions = &frame;
  // Entries come from the bank only.
  GUsePlainFiles = false;

  QFBank bank;
  int result = 2;
  const char *outPath = argc == 4 ? argv[3] : nullptr;
  if (!QIFStream::FileExists(argv[1])) {
    std::fprintf(stderr, "bankinfo: cannot open %s: %s\n", argv[1],
                 Platform::FolderExists(argv[1]) ? "it is a folder" : "not found");
    result = 1;
  } else if (argc == 2 && ListPayload(argv[1], frame, result)) {
    // listed volume by volume
  } else if (argc > 2 && ExtractFromPayload(argv[1], frame, argv[2], outPath, result)) {
    // written from the volume that holds it
  } else if (bank.OpenSub(argv[1], nullptr, nullptr, 0, 0)) {
    result = argc == 2 ? List(bank, frame) : Extract(bank, frame, argv[2], outPath);
  } else {
    result = NotABank(argv[1]); // there, but its header is no bank's
  }
  GFrameFunctions = previous;
  return result;
}
