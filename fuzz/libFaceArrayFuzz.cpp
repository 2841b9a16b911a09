// Face arrays filled raw: the input's bytes given to Resize and copied in
// (at most 1024, so one input stays quick), then the offset of every face
// index from 0 to 70000 and a triangle added after the data.
#include <cstdint>
#include <cstring>

#include "Es/Framework/appFrame.hpp"
#include "lib/Shape/shape.hpp"
#include "tests/lib/Engine/quietFrame.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  QuietFrame frame;
  AppFrameFunctions *previousFrame = GFrameFunctions;
  GFrameFunctions = &frame;
  const int bytes = int(size < 1024 ? size : 1024);
  FaceData faces;
  faces.Resize(bytes);
  if (bytes > 0) std::memcpy(faces.Data(), data, size_t(bytes));
  int last = 0;
  for (int i = 0; i <= 70000; ++i) {
    const int offset = faces.OffsetOfFace(i);
    if (offset < last || offset > faces.Size()) __builtin_trap();
    last = offset;
  }
  faces.Add(Poly{0, 1, 2});
  faces.Compact();
  GFrameFunctions = previousFrame;
  return 0;
}
