// A land square's run of map-object records, read as the world loader reads
// it: a type (a type outside 0..35 ends the run), the map object of that
// type, its own data. Every record read whole is written again; the written
// record has the size of the one read, and reads back to the same object.
#include <cstdint>
#include <cstdlib>
#include <memory>

#include "El/QStream/qstream.hpp"
#include "El/QStream/serializeBin.hpp"
#include "lib/Landscape/mapObject.hpp"

namespace {

void CheckRewrite(MapObject &object, uint32_t recordSize) {
  QOStrStream out;
  {
    SerializeBinStream save(&out);
    object.SerializeBin(save);
  }
  if (out.DataSize() != recordSize) std::abort();
  QIStrStream in(out.Data(), out.DataSize());
  SerializeBinStream load(&in);
  int32_t type = -1;
  load.Transfer(type);
  std::unique_ptr<MapObject> copy = MapObject::New(uint32_t(type));
  if (!copy) std::abort();
  copy->SerializeBin(load);
  if (load.GetError() != LSOK || in.TellG() != recordSize) std::abort();
  if (copy->GetType() != object.GetType() || copy->GetId() != object.GetId()) std::abort();
  if (copy->GetColor() != object.GetColor() || copy->HasThirdPoint() != object.HasThirdPoint()) std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  QIStrStream in(data, uint32_t(size));
  SerializeBinStream f(&in);
  while (in.TellG() < size) {
    uint32_t start = in.TellG();
    int32_t type = -1;
    f.Transfer(type);
    if (in.Failed() || type < 0 || type >= NMapTypes) break;
    std::unique_ptr<MapObject> object = MapObject::New(uint32_t(type));
    if (!object) std::abort();
    object->SerializeBin(f);
    if (f.GetError() != LSOK) break;
    CheckRewrite(*object, in.TellG() - start);
  }
  return 0;
}
