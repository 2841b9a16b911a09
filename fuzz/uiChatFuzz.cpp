// Chat text from peers and scripts: the input's rest as the text of a row
// and of a script row (the first byte picks the channel, the flags and the
// scroll), then the list drawn with wrapping on an engine that measures
// every byte.
#include <cstddef>
#include <cstdint>
#include <string>

#include "El/ParamFile/paramFile.hpp"
#include "fuzz/fuzzEngineConfig.hpp"
#include "lib/Engine/font.hpp"
#include "lib/Ui/chat.hpp"

namespace {

constexpr char ChatFuzzConfig[] =
    "class RscChatFuzz { x = 0.1; y = 0.5; w = 0.4; h = 0.03; rows = 6; font = \"fuzzFont\"; size = 0.02; };";

class ChatFuzzEngine : public EngineDummy {
public:
  float GetTextWidth(const TextDrawAttr &, const char *text) override {
    return 0.01f * float(text ? std::char_traits<char>::length(text) : 0);
  }
  Ref<Font> LoadFont(const RString &, int32_t) override { return font; }
  Ref<Font> font = new Font;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  if (size < 1) return 0;
  return FuzzWithEngineConfigText(ChatFuzzConfig, 0, [&] {
    static ChatFuzzEngine *engine = new ChatFuzzEngine();
    Engine *previous = GEngine;
    GEngine = engine;
    ChatList list;
    list.LoadLayout(*Pars().FindEntry("RscChatFuzz"));
    const uint8_t control = data[0];
    const std::string text(reinterpret_cast<const char *>(data + 1), size - 1);
    const ChatChannel channel = ChatChannel(control % 8);
    list.AddRow(channel, RString(), RString(text.c_str()), (control & 8) != 0, true);
    list.AddScriptRow(channel, RString(text.c_str()), RString(text.c_str()), false, (control & 16) != 0);
    if (control & 32) list.ScrollUp();
    list.Draw();
    GEngine = previous;
  });
}
