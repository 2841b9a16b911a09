// A single-line and a multi-line edit with a small maximum length, driven by
// a sequence of key downs, typed characters (any code up to 0x10FFFF),
// pastes of clipboard text from the input and clicks. The caret and the
// anchor stay within the text and the line starts ascend.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "El/Common/clipboard.hpp"
#include "fuzz/fuzzEngineConfig.hpp"
#include "lib/Engine/uiViewport.hpp"
#include "lib/Ui/editControl.hpp"
#include "lib/Ui/input.hpp"

namespace {
constexpr char EditFuzzConfig[] = "class E { idc = 1; };";

void EditFuzzCheck(const CEdit &edit) {
  const int length = edit.GetWideText().GetLength();
  if (length > edit.GetMaxLength()) std::abort();
  if (edit.GetCaret() < 0 || edit.GetCaret() > length || edit.GetAnchor() < 0 || edit.GetAnchor() > length)
    std::abort();
  const AutoArray<int> &lines = edit.GetLineStarts();
  for (int i = 1; i < lines.Size(); ++i)
    if (lines[i] <= lines[i - 1] || lines[i] > length) std::abort();
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  return FuzzWithEngineConfig(EditFuzzConfig, 0, data, size, [&](FuzzBytes &in) {
    Ref<CEdit> edits[2] = {new CEdit(nullptr, 1, 0, 0.1f, 0.1f, 0.1f, 0.05f, 0.02f),
                           new CEdit(nullptr, 2, 0x10, 0.1f, 0.1f, 0.1f, 0.12f, 0.02f)};
    for (Ref<CEdit> &edit : edits) edit->SetMaxLength(24);
    static const int32_t keys[] = {14, 211, 15, 45, 46, 47, 210, 199, 207, 203, 205, 200, 208, 1, 28, 59, 30};
    for (int step = 0; step < 256 && in.More(); ++step) {
      CEdit &edit = *edits[in.Byte() & 1];
      const uint8_t op = in.Byte();
      switch (op % 5) {
      case 0: {
        const bool shift = op & 8, ctrl = op & 16;
        GInput().FeedKey(42, shift ? 1.0f : 0.0f);
        GInput().FeedKey(29, ctrl ? 1.0f : 0.0f);
        (void)edit.OnKeyDown(keys[in.Byte() % (sizeof keys / sizeof keys[0])]);
        break;
      }
      case 1: (void)edit.OnChar(uint32_t(in.Int()) % 0x110000u, 1, 0); break;
      case 2: {
        std::u16string text;
        for (int n = in.Byte() % 40; n > 0; --n) text += char16_t((in.Byte() << 8) | in.Byte());
        (void)CopyToClipboardW(text.data(), int(text.size()));
        GInput().FeedKey(29, 1.0f);
        (void)edit.OnKeyDown(47);
        break;
      }
      case 3: edit.OnLButtonDown(in.SmallOrAnyFloat(0.002f), in.SmallOrAnyFloat(0.002f)); break;
      default: edit.SetText(RString(std::string(size_t(in.Byte() % 32), char(in.Byte())).c_str())); break;
      }
      EditFuzzCheck(edit);
    }
    GInput().FeedKey(42, 0);
    GInput().FeedKey(29, 0);
    for (Ref<CEdit> &edit : edits) edit->Draw(GetUIViewport2D(), 1);
  });
}
