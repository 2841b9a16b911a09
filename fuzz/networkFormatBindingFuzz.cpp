// Item lists from the input (names of the probe class's members or other
// names, data types 0 to 30, any compression) bound to the probe class's
// members, then the bound items' defaults copied into a data object as a
// client does before it decodes. No member may be bound to an item of
// another data type.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "fuzz/fuzzBytes.hpp"
#include "fuzz/fuzzEngineConfig.hpp"
#include "lib/Network/networkMessage.hpp"

namespace {

class BindingProbeMessage : public NetworkMessageNetworkObject {
public:
  size_t GetSize() const override { return sizeof(*this); }
  int32_t count = 0;
  float ratio = 0.0f;
  RString label;
  NetworkId ref;
  AutoArray<int> list;
  NetworkNestedMessage inner;
};

const char *const BindingProbeNames[] = {"objectCreator", "objectId", "OBJECTPOSITION", "guaranteed", "count",
                                         "ratio", "label", "ref", "list", "inner", "other", ""};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  return FuzzWithQuietFrame(0, [&] {
    FuzzBytes in(data, size);
    NetworkMessageFormat format;
    for (int i = 0; i < 24 && in.More(); ++i) {
      const char *name = BindingProbeNames[in.Byte() % (sizeof BindingProbeNames / sizeof *BindingProbeNames)];
      const auto type = NetworkDataType(in.Byte() % 31);
      const auto compression = NetworkCompressionType(in.Byte() % 14);
      format.Add(name, type, compression, int32_t(in.Int()));
    }
    NetworkMessageNetworkObject::BindMembers(format);
    format.SetItemOffset("count", &BindingProbeMessage::count);
    format.SetItemOffset("ratio", &BindingProbeMessage::ratio);
    format.SetItemOffset("label", &BindingProbeMessage::label);
    format.SetItemOffset("ref", &BindingProbeMessage::ref);
    format.SetItemOffset("list", &BindingProbeMessage::list);
    format.SetItemOffset("inner", &BindingProbeMessage::inner);
    BindingProbeMessage message;
    for (int i = 0; i < format.Size(); ++i) {
      const NetworkFormatItem &item = format[i];
      if (item.IsBound() && item.defaultValue.index() != NetworkValueIndex(item.type)) std::abort();
    }
    format.ApplyDefaults(message);
  });
}
