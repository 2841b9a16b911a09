/*
 * Lines takes over the global frame functions while it exists, so a test creates one, runs the
 * code and then searches the recorded lines. The Put functions append raw fields to a string, and
 * BankHead, BankTable and BankData use them to form the three parts that BuildBank joins. The
 * result is a bank built without the packer, and it ends with the data, with no mode byte or hash
 * after it. ReadAll turns an entry buffer back into a string for comparison.
 */
#pragma once
// Helpers of the serialization and bank tests: a frame object that records
// the lines it is given with their kind, and a builder of bank files.

#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "El/QStream/qbank.hpp"
#include "El/QStream/ssCompress.hpp"
#include "Es/Framework/appFrame.hpp"

namespace banktest {

class Lines final : public AppFrameFunctions {
public:
  // Saves the current functions before replacing them. Nested objects must end in reverse order,
  // and a line goes only to the innermost one, since nothing is forwarded.
  Lines() : _previous(GFrameFunctions) { GFrameFunctions = this; }
  ~Lines() override { GFrameFunctions = _previous; }
  Lines(const Lines &) = delete;
  Lines &operator=(const Lines &) = delete;

  // The kind words are part of the text that tests compare, so renaming one breaks their expected
  // lines.
  void LogLine(const char *f, va_list a) override { Add("debug", f, a); }
  void ReportLine(const char *f, va_list a) override { Add("report", f, a); }
  void ErrorLine(const char *f, va_list a) override { Add("error", f, a); }
  void ErrorMessage(const char *f, va_list a) override { Add("message", f, a); }
  void WarningMessage(const char *f, va_list a) override { Add("warning", f, a); }

  // "kind: text" of each line.
  std::vector<std::string> lines;

  bool Has(const std::string &line) const {
    for (const std::string &l : lines) {
      if (l == line) return true;
    }
    return false;
  }
  bool HasPrefix(const std::string &start) const {
    for (const std::string &l : lines) {
      if (l.compare(0, start.size(), start) == 0) return true;
    }
    return false;
  }

private:
  void Add(const char *kind, const char *format, va_list argptr) {
    char buffer[2100];
    // Text beyond 2099 characters is cut off, and the buffer is still terminated. Trailing
    // newlines are then removed, so "done\n" is recorded as "debug: done" and tests need not know
    // whether the caller ended the line.
    vsnprintf(buffer, sizeof buffer, format, argptr);
    std::string text(buffer);
    while (!text.empty() && text.back() == '\n') text.pop_back();
    lines.push_back(std::string(kind) + ": " + text);
  }
  AppFrameFunctions *_previous;
};

inline void PutU32(std::string &out, uint32_t value) {
  // Copies the value in the byte order of the machine, so the test and the bank reader have to
  // agree on it.
  char bytes[4];
  std::memcpy(bytes, &value, 4);
  out.append(bytes, 4);
}

inline void PutText(std::string &out, const std::string &text) {
  out += text;
  out.push_back('\0');
}

// Stored and Packed fill this by position, so the order of the fields must not change without
// changing them too.
struct Entry {
  std::string name;
  uint32_t method = 0;
  std::string stored;     // the bytes in the data area
  uint32_t unpacked = 0;  // unpacked size field
  uint32_t time = 0;
};

// A stored entry.
inline Entry Stored(const std::string &name, const std::string &data, uint32_t time = 0) {
  return Entry{name, BankMethodStored, data, 0, time};
}

// An LZSS-packed entry.
inline Entry Packed(const std::string &name, const std::string &data, uint32_t time = 0) {
  std::vector<uint8_t> packed = LzssEncodeBlock(data.data(), data.size());
  // The unpacked field keeps the size before compression; the size field written later comes from
  // the packed bytes.
  return Entry{name, BankMethodCompressed, std::string(packed.begin(), packed.end()),
               static_cast<uint32_t>(data.size()), time};
}

inline void PutHeader(std::string &out, const std::string &name, uint32_t method, uint32_t unpacked,
                      uint32_t offset, uint32_t time, uint32_t size) {
  // The order of these calls is the layout in the file: the name with its zero, then five 4-byte
  // fields. "a.txt" takes 6 + 20 = 26 bytes.
  PutText(out, name);
  PutU32(out, method);
  PutU32(out, unpacked);
  PutU32(out, offset);
  PutU32(out, time);
  PutU32(out, size);
}

// The header entry and the properties (nothing without properties).
inline std::string BankHead(const std::vector<std::pair<std::string, std::string>> &properties) {
  std::string out;
  if (properties.empty()) return out;
  // Has an empty name like the terminator; the method is what tells the two apart.
  PutHeader(out, "", BankMethodVersion, 0, 0, 0, 0);
  for (const auto &p : properties) {
    PutText(out, p.first);
    PutText(out, p.second);
  }
  // An empty name ends the property list. With the single property prefix = x the head has 21 + 7
  // + 2 + 1 = 31 bytes.
  out.push_back('\0');
  return out;
}

// The entry headers with their terminator.
inline std::string BankTable(const std::vector<Entry> &entries) {
  std::string out;
  for (const Entry &e : entries) {
    // The offset is written as 0, so an entry's place follows from the sizes of the entries before
    // it.
    PutHeader(out, e.name, e.method, e.unpacked, 0, e.time, static_cast<uint32_t>(e.stored.size()));
  }
  PutHeader(out, "", 0, 0, 0, 0, 0);
  return out;
}

inline std::string BankData(const std::vector<Entry> &entries) {
  std::string out;
  // Must run in the same order as the table, with no gaps, because the table gives sizes but no
  // positions.
  for (const Entry &e : entries) out += e.stored;
  return out;
}

// A whole bank: head, table, data.
inline std::string BuildBank(const std::vector<std::pair<std::string, std::string>> &properties,
                             const std::vector<Entry> &entries) {
  return BankHead(properties) + BankTable(entries) + BankData(entries);
}

// All bytes an entry buffer holds.
inline std::string ReadAll(IFileBuffer *buffer) {
  // A marker instead of an empty string, so that a missing entry is not mistaken for an empty one.
  if (!buffer) return "<null>";
  std::string out(buffer->DataSize(), '\0');
  uint32_t got = out.empty() ? 0 : buffer->ReadAt(out.data(), 0, static_cast<uint32_t>(out.size()));
  // A short read shortens the result, so missing bytes show up as a difference and not as zeros at
  // the end.
  out.resize(got);
  return out;
}

} // namespace banktest
