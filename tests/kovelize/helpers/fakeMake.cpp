// A make tool for the tests: appends "start <ms> <pid> <args...>" and
// "end <ms> <pid>" to the file named by FAKE_MAKE_LOG, waits a little in
// between, and writes the destination (relative to the -C folder). Exits with
// FAKE_MAKE_EXIT when it is set.
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

namespace {

long long NowMs() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

void Log(const std::string &line) {
  const char *log = getenv("FAKE_MAKE_LOG");
  if (!log) return;
  std::ofstream out(log, std::ios::app);
  out << line << "\n";
}

std::string HostName(std::string name) {
  for (char &c : name)
    if (c == '\\') c = '/';
  return name;
}

} // namespace

int main(int argc, char **argv) {
  std::string line = "start " + std::to_string(NowMs()) + " " + std::to_string(getpid());
  for (int i = 1; i < argc; ++i) line += std::string(" [") + argv[i] + "]";
  Log(line);
  std::this_thread::sleep_for(std::chrono::milliseconds(250));
  if (argc == 5) {
    std::filesystem::path target = std::filesystem::path(argv[2]) / HostName(argv[4]);
    std::filesystem::create_directories(target.parent_path());
    std::ofstream(target) << "made from " << argv[3] << "\n";
  }
  Log("end " + std::to_string(NowMs()) + " " + std::to_string(getpid()));
  const char *code = getenv("FAKE_MAKE_EXIT");
  return code ? atoi(code) : 0;
}
