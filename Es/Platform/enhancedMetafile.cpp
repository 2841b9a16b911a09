/*
 * Builds a vector drawing as a byte buffer of consecutive records and writes it to disk in one go.
 * The constructor lays down the header with zeros where totals are not known yet; drawing calls
 * then append records through Begin and Put, and shapes also widen a shared bounding box. Object
 * handles are slots of a table that creation fills and deletion frees. Close appends the end
 * record, goes back to the header with the box and the totals, and only then opens the file.
 */
#include "Es/Platform/enhancedMetafile.hpp"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

namespace Platform {

namespace {
constexpr uint32_t MetafileHeaderSize = 88;
constexpr uint32_t MetafileVersion = 0x10000;
constexpr int MetafileFaceLength = 32;

void MetafileStore(std::vector<uint8_t> &data, size_t at, uint32_t value) {
  for (int i = 0; i < 4; ++i) data[at + i] = uint8_t(value >> (8 * i));
}
} // namespace

EnhancedMetafile::EnhancedMetafile(std::string fileName, const std::string &description)
    : _fileName(std::move(fileName)), _handles(1, true) {
  // The description as UTF-16 with two terminating zeros, padded to 4 bytes.
  std::vector<uint16_t> text(description.begin(), description.end());
  text.push_back(0), text.push_back(0);
  // Rounds up to a multiple of 4: "abc" is 5 units with its zeros, 10 bytes, stored as 12, which
  // makes the header record 88 + 12 = 100 bytes.
  const uint32_t textBytes = uint32_t(text.size() * 2 + 3) & ~3u;
  Begin(RecordHeader, MetafileHeaderSize + textBytes);
  for (int i = 0; i < 8; ++i) Put(0); // bounds and frame, filled in at Close
  Put(Signature);
  Put(MetafileVersion);
  Put(0); // bytes
  Put(0); // records
  Put(0); // handles (16 bits) and reserved (16 bits)
  Put(uint32_t(text.size()));
  Put(MetafileHeaderSize);
  Put(0); // palette entries
  PutInt(1024), PutInt(768); // reference device in pixels
  PutInt(320), PutInt(240);  // and in millimetres
  const size_t at = _data.size();
  _data.resize(at + textBytes, 0);
  for (size_t i = 0; i < text.size(); ++i) _data[at + 2 * i] = uint8_t(text[i]), _data[at + 2 * i + 1] = uint8_t(text[i] >> 8);
}

// The size covers the 8 bytes written here plus everything the caller Puts afterwards. Nothing
// checks it, and a reader steps from record to record by it, so a changed field list needs a
// changed size.
void EnhancedMetafile::Begin(uint32_t type, uint32_t size) {
  Put(type);
  Put(size);
  ++_records;
}

void EnhancedMetafile::Put(uint32_t value) {
  for (int i = 0; i < 4; ++i) _data.push_back(uint8_t(value >> (8 * i)));
}

// The box starts empty, with its maximum (-1) below its minimum (0), so the first point replaces
// it instead of being merged with the origin.
void EnhancedMetafile::Extend(int32_t x, int32_t y) {
  if (_maxX < _minX) {
    _minX = _maxX = x, _minY = _maxY = y;
    return;
  }
  _minX = std::min(_minX, x), _maxX = std::max(_maxX, x);
  _minY = std::min(_minY, y), _maxY = std::max(_maxY, y);
}

// Takes the lowest free slot, and the table never shrinks: with 1 and 2 in use, deleting 1 makes
// the next object 1 again while the size stays 3. Close puts that peak size in the header.
uint32_t EnhancedMetafile::NewHandle() {
  for (size_t i = 1; i < _handles.size(); ++i)
    if (!_handles[i]) {
      _handles[i] = true;
      return uint32_t(i);
    }
  _handles.push_back(true);
  return uint32_t(_handles.size() - 1);
}

int EnhancedMetafile::LiveObjects() const { return int(std::count(_handles.begin() + 1, _handles.end(), true)); }

void EnhancedMetafile::SetBkMode(int mode) {
  Begin(RecordSetBkMode, 12);
  PutInt(mode);
}

void EnhancedMetafile::SetTextColor(uint32_t color) {
  Begin(RecordSetTextColor, 12);
  Put(color);
}

uint32_t EnhancedMetafile::CreatePen(int style, int width, uint32_t color) {
  const uint32_t handle = NewHandle();
  Begin(RecordCreatePen, 28);
  Put(handle);
  PutInt(style);
  PutInt(width), PutInt(0);
  Put(color);
  return handle;
}

uint32_t EnhancedMetafile::CreateSolidBrush(uint32_t color) {
  const uint32_t handle = NewHandle();
  Begin(RecordCreateBrush, 24);
  Put(handle);
  Put(0); // solid
  Put(color);
  Put(0);
  return handle;
}

uint32_t EnhancedMetafile::CreateFont(const char *face, int height, int weight, bool fixedPitch) {
  const uint32_t handle = NewHandle();
  Begin(RecordCreateFont, 12 + 28 + MetafileFaceLength * 2);
  Put(handle);
  PutInt(height), PutInt(0), PutInt(0), PutInt(0), PutInt(weight);
  // Italic, underline, strike-out, character set; precisions, quality and
  // the pitch (1 fixed, 2 variable).
  Put(0x00000000u);
  Put(uint32_t(fixedPitch ? 1 : 2) << 24);
  const size_t length = face ? std::min(std::strlen(face), size_t(MetafileFaceLength - 1)) : 0;
  for (int i = 0; i < MetafileFaceLength; i += 2) {
    // Two UTF-16 units go into one value, the first in the low half: 'A' and 'r' give 0x00720041.
    // The cast to uint8_t keeps a char above 127 from spreading its sign bits into the other unit.
    const uint32_t a = size_t(i) < length ? uint8_t(face[i]) : 0, b = size_t(i + 1) < length ? uint8_t(face[i + 1]) : 0;
    Put(a | b << 16);
  }
  return handle;
}

void EnhancedMetafile::SelectObject(uint32_t handle) {
  Begin(RecordSelectObject, 12);
  Put(handle);
}

void EnhancedMetafile::DeleteObject(uint32_t handle) {
  // Stock handles such as 0x80000005 lie beyond the table and stop here, as does a second deletion
  // of the same slot.
  if (handle == 0 || handle >= _handles.size() || !_handles[handle]) return;
  _handles[handle] = false;
  Begin(RecordDeleteObject, 12);
  Put(handle);
}

void EnhancedMetafile::Polygon(const Point *points, int count) {
  if (!points || count < 2) return;
  int32_t minX = points[0].x, minY = points[0].y, maxX = minX, maxY = minY;
  for (int i = 1; i < count; ++i) {
    minX = std::min(minX, points[i].x), maxX = std::max(maxX, points[i].x);
    minY = std::min(minY, points[i].y), maxY = std::max(maxY, points[i].y);
  }
  Begin(RecordPolygon, 28 + 8 * uint32_t(count));
  PutInt(minX), PutInt(minY), PutInt(maxX), PutInt(maxY);
  Put(uint32_t(count));
  for (int i = 0; i < count; ++i) PutInt(points[i].x), PutInt(points[i].y);
  Extend(minX, minY), Extend(maxX, maxY);
}

void EnhancedMetafile::MoveTo(int32_t x, int32_t y) {
  Begin(RecordMoveTo, 16);
  PutInt(x), PutInt(y);
}

void EnhancedMetafile::LineTo(int32_t x, int32_t y) {
  Begin(RecordLineTo, 16);
  PutInt(x), PutInt(y);
  Extend(x, y);
}

void EnhancedMetafile::Ellipse(int32_t left, int32_t top, int32_t right, int32_t bottom) {
  Begin(RecordEllipse, 24);
  PutInt(left), PutInt(top), PutInt(right), PutInt(bottom);
  Extend(left, top), Extend(right, bottom);
}

bool EnhancedMetafile::Close(int &error) {
  error = 0;
  if (_closed) return true;
  _closed = true;
  // Must come before the totals below, which count this record and its bytes.
  Begin(RecordEndOfFile, 20);
  Put(0), Put(16), Put(20);
  // With nothing drawn the box is still empty and the header keeps its zeros.
  if (_maxX >= _minX) {
    MetafileStore(_data, 8, uint32_t(_minX)), MetafileStore(_data, 12, uint32_t(_minY));
    MetafileStore(_data, 16, uint32_t(_maxX)), MetafileStore(_data, 20, uint32_t(_maxY));
  }
  MetafileStore(_data, 48, uint32_t(_data.size()));
  MetafileStore(_data, 52, _records);
  // The count has only the low 16 bits; the cap keeps a larger one out of the reserved half.
  MetafileStore(_data, 56, uint32_t(std::min<size_t>(_handles.size(), 0xFFFF)));
  FILE *file = std::fopen(_fileName.c_str(), "wb");
  if (!file) {
    error = errno ? errno : EIO;
    return false;
  }
  const size_t written = std::fwrite(_data.data(), 1, _data.size(), file);
  // Taken before fclose, which can change errno. EIO stands in for an errno of 0, so a failure
  // never returns with error 0.
  const int writeError = written == _data.size() ? 0 : (errno ? errno : EIO);
  const int closed = std::fclose(file);
  if (writeError || closed != 0) {
    error = writeError ? writeError : (errno ? errno : EIO);
    return false;
  }
  return true;
}

} // namespace Platform
