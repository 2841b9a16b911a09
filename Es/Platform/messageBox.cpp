/*
 * Hands a title and text to the installed capture function, or writes them as one line to standard
 * error.
 */
#include "Es/Platform/messageBox.hpp"

#include <atomic>
#include <cstdio>
#include <string>

namespace Platform {

namespace {
std::atomic<MessageBoxCapture> GCapture{nullptr};
}

MessageBoxCapture SetMessageBoxCapture(MessageBoxCapture capture) { return GCapture.exchange(capture); }

void ShowMessageBox(const char *title, const char *text) {
  if (!title) title = "";
  if (!text) text = "";
  // The pointer is loaded once, so a capture removed by another thread between the test and the
  // call can't turn it into a null call.
  if (MessageBoxCapture capture = GCapture.load()) {
    capture(title, text);
    return;
  }
  // One write keeps the line whole between threads.
  std::string line = std::string(title) + ": " + text + "\n";
  std::fwrite(line.data(), 1, line.size(), stderr);
  std::fflush(stderr);
}

} // namespace Platform
