#include "Setup/setupFrame.hpp"
#include "Es/Platform/debugOutput.hpp"
#include "Setup/setupText.hpp"
#include <cstdio>
#include <string_view>

namespace Setup {

void SetupFrameFunctions::LogLine(const char *format, va_list argptr) {
  char buffer[FrameMessageBufferSize + 1];
  int length = std::vsnprintf(buffer, FrameMessageBufferSize, format, argptr);
  if (length < 0) return;
  size_t size = size_t(length);
  if (size > FrameMessageBufferSize - 1) {
    size = WholeUtf8Length(std::string_view(buffer, FrameMessageBufferSize - 1));
    buffer[size] = 0;
  } else if (size <= FrameMessageBufferSize - 2) {
    buffer[size++] = '\n';
    buffer[size] = 0;
  }
  Platform::DebugOutput(buffer);
}

void InstallSetupFrame() {
  static SetupFrameFunctions frame;
  GFrameFunctions = &frame;
}

} // namespace Setup
