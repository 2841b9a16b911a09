// Loads a small tree of archived objects (nested objects, arrays of objects
// and of values, enumerations) from mutated archives, text when the first
// byte is even and binary otherwise, in two passes.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "El/ParamArchive/paramArchive.hpp"
#include "El/QStream/qstream.hpp"
#include "Es/Platform/debugOutput.hpp"

namespace {

// Takes one archive through two loading passes and a save over a Root tree. The same Serialize
// methods serve reading and writing, with the archive passed in deciding the direction. Root calls
// into Node and Node into Leaf, so the depth of the tree is fixed by the types and not by the
// input. Debug output ends in an empty function.
void ParamArchiveQuiet(const char *) {}

const EnumNameEntry *KindNames() {
  static const EnumNameEntry names[] = {{0, "Small"}, {1, "Large"}, {-1, ""}};
  return names;
}

struct Leaf : SerializeClass {
  int32_t id = 0;
  RString label;
  LSError Serialize(ParamArchive &ar) override {
    PAR_CHECK(ar.Serialize("id", id, 1));
    PAR_CHECK(ar.Serialize("label", label, 1, RString()));
    return LSOK;
  }
};

struct Node : SerializeClass {
  int32_t kind = 0;
  uint8_t flags = 0;
  float weight = 0;
  Leaf leaf;
  AutoArray<Leaf> leaves;
  AutoArray<float> values;
  AutoArray<RString> names;
  LSError Serialize(ParamArchive &ar) override {
    PAR_CHECK(ar.SerializeEnum("kind", kind, 1, KindNames(), 0));
    PAR_CHECK(ar.Serialize("flags", flags, 1, uint8_t(0)));
    // The default of 1.0 differs from the member's initial 0, and this is the only call here that
    // passes 2 where the others pass 1.
    PAR_CHECK(ar.Serialize("weight", weight, 2, 1.0f));
    PAR_CHECK(ar.SerializeObject("leaf", leaf, 1));
    PAR_CHECK(ar.SerializeArray("leaves", leaves, 1));
    PAR_CHECK(ar.SerializeArray("values", values, 1));
    PAR_CHECK(ar.SerializeArray("names", names, 1));
    return LSOK;
  }
};

struct Root : SerializeClass {
  Node node;
  AutoArray<Node> children;
  LSError Serialize(ParamArchive &ar) override {
    PAR_CHECK(ar.SerializeObject("node", node, 1));
    PAR_CHECK(ar.SerializeArray("children", children, 1));
    return LSOK;
  }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  Platform::SetDebugOutputCapture(ParamArchiveQuiet);
  if (size == 0) return 0;
  // Only the lowest bit counts: 2 means text, 3 means binary. The byte itself is not part of the
  // archive.
  const bool binary = data[0] & 1;
  std::vector<uint8_t> bytes(data + 1, data + size);
  QIStrStream in(bytes.data(), static_cast<uint32_t>(bytes.size()));
  ParamArchiveLoad ar(in, nullptr, binary);
  if (!ar.IsLoaded()) return 0;
  Root root;
  static_cast<void>(root.Serialize(ar));
  // The same root goes through again even if the first pass failed, so the second may start from a
  // partly filled tree.
  ar.SetPass(2);
  static_cast<void>(root.Serialize(ar));
  // Whatever loaded saves again.
  ParamArchiveSave out(ar.GetArVersion());
  static_cast<void>(root.Serialize(out));
  QOStrStream stream;
  static_cast<void>(out.SaveStream(stream, binary));
  return 0;
}
