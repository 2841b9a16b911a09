#pragma once
// A writer of enhanced metafiles: a vector drawing of records in the
// order they are made (background mode, text colour, pens, solid brushes,
// fonts, stock objects, selecting and deleting objects, polygons, lines
// and ellipses), between the header record (type 1, " EMF", with the
// description) and the end-of-file record (type 14). The records are kept
// in memory and written at Close, which fills in the header's record count
// and file size. Coordinates are logical units (32-bit integers); colours
// are 0x00BBGGRR.
#include <cstdint>
#include <string>
#include <vector>

namespace Platform {

class EnhancedMetafile {
public:
  struct Point {
    int32_t x = 0, y = 0;
  };
  // The record types written.
  enum RecordType : uint32_t {
    RecordHeader = 1,
    RecordPolygon = 3,
    RecordEndOfFile = 14,
    RecordSetBkMode = 18,
    RecordSetTextColor = 24,
    RecordMoveTo = 27,
    RecordSelectObject = 37,
    RecordCreatePen = 38,
    RecordCreateBrush = 39,
    RecordDeleteObject = 40,
    RecordEllipse = 42,
    RecordLineTo = 54,
    RecordCreateFont = 82,
  };
  static constexpr uint32_t Signature = 0x464D4520u; // " EMF"
  static constexpr int BackgroundTransparent = 1;
  static constexpr int PenSolid = 0;
  static constexpr int WeightNormal = 400, WeightBold = 700;
  // The stock objects used: the null brush and the null pen.
  static constexpr int StockNullBrush = 5, StockNullPen = 8;

  static uint32_t Rgb(int r, int g, int b) { return uint32_t(r & 255) | uint32_t(g & 255) << 8 | uint32_t(b & 255) << 16; }
  // The handle of a stock object.
  static uint32_t StockObject(int index) { return 0x80000000u | uint32_t(index); }

  // A drawing that Close will write to the file, with the description.
  EnhancedMetafile(std::string fileName, const std::string &description);

  void SetBkMode(int mode);
  void SetTextColor(uint32_t color);
  // The handle of the new object (a slot of the object table, from 1).
  uint32_t CreatePen(int style, int width, uint32_t color);
  uint32_t CreateSolidBrush(uint32_t color);
  uint32_t CreateFont(const char *face, int height, int weight, bool fixedPitch);
  void SelectObject(uint32_t handle);
  // Frees the object's slot; a stock or unknown handle is ignored.
  void DeleteObject(uint32_t handle);
  void Polygon(const Point *points, int count);
  void MoveTo(int32_t x, int32_t y);
  void LineTo(int32_t x, int32_t y);
  void Ellipse(int32_t left, int32_t top, int32_t right, int32_t bottom);

  // Objects created and not yet deleted.
  int LiveObjects() const;
  // Writes the file; false with the errno of the failed open, write or
  // close in error. Only the first call writes.
  bool Close(int &error);

private:
  void Begin(uint32_t type, uint32_t size);
  void Put(uint32_t value);
  void PutInt(int32_t value) { Put(uint32_t(value)); }
  uint32_t NewHandle();
  void Extend(int32_t x, int32_t y);

  std::string _fileName;
  std::vector<uint8_t> _data;
  std::vector<bool> _handles; // slot 0 is the metafile itself
  uint32_t _records = 0;
  int32_t _minX = 0, _minY = 0, _maxX = -1, _maxY = -1;
  bool _closed = false;
};

} // namespace Platform
