// setup-pack: writes an installer payload (see packer.hpp).
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "Es/Platform/process.hpp"
#include "Setup/pack/packer.hpp"

namespace {

int Usage() {
  std::fprintf(stderr,
               "usage: setup-pack -program <setup> -files <folder> -out <payload>\n"
               "                  [-script <setup.dat>] [-table <setup.csv>] [-data <folder>]\n"
               "                  [-gz <wildcard>]... [-volume-size <bytes>] [-separate]\n");
  return 1;
}

} // namespace

int main(int argc, char **argv) {
  Platform::SetCommandLine(argc, argv);
  SetupPack::PackOptions options;
  for (int i = 1; i < argc; ++i) {
    std::string option = argv[i];
    auto value = [&](std::string &target) {
      if (i + 1 >= argc) return false;
      target = argv[++i];
      return true;
    };
    std::string number;
    if (option == "-program" ? !value(options.program)
        : option == "-files" ? !value(options.filesRoot)
        : option == "-script" ? !value(options.script)
        : option == "-table"  ? !value(options.table)
        : option == "-data"   ? !value(options.dataFolder)
        : option == "-out"    ? !value(options.output)
        : option == "-objcopy" ? !value(options.objcopy)
                              : false)
      return Usage();
    if (option == "-gz") {
      if (!value(number)) return Usage();
      options.gzipPatterns.push_back(number);
    } else if (option == "-volume-size") {
      char *end = nullptr;
      if (!value(number)) return Usage();
      options.volumeLimit = std::strtoull(number.c_str(), &end, 10);
      if (*end || number.empty()) return Usage();
    } else if (option == "-separate") {
      options.separateVolumes = true;
    } else if (option != "-program" && option != "-files" && option != "-script" && option != "-table" &&
               option != "-data" && option != "-out" && option != "-objcopy") {
      return Usage();
    }
  }
  if (options.program.empty() || options.filesRoot.empty() || options.output.empty()) return Usage();
  return SetupPack::Pack(options);
}
