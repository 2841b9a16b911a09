// setup-pack: writes an installer payload (see packer.hpp).
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "Es/Platform/console.hpp"
#include "Es/Platform/process.hpp"
#include "Setup/pack/packer.hpp"

namespace {

constexpr const char *UsageText =
    "usage: setup-pack -program <setup> -files <folder> -out <payload>\n"
    "                  [-script <setup.dat>] [-table <setup.csv>] [-data <folder>]\n"
    "                  [-gz <wildcard>]... [-volume-size <bytes>] [-separate]\n"
    "Writes an installer payload: the setup program with its built-in data, then\n"
    "the files to install.\n"
    "  -program <setup>      the setup program the payload is made from\n"
    "  -files <folder>       the tree of files to install (it must hold every file\n"
    "                        the script installs)\n"
    "  -out <payload>        the payload file to write (its program's map file is\n"
    "                        written beside it as <payload>.map)\n"
    "  -script <setup.dat>   the setup script (default: the project's own)\n"
    "  -table <setup.csv>    the installer's text table (default: the project's own)\n"
    "  -data <folder>        the wizard's data files (pictures, info.txt, licence.txt)\n"
    "  -gz <wildcard>        store the files matching it gzipped, as \"name.gz\"\n"
    "  -volume-size <bytes>  start a new volume past this many bytes\n"
    "  -separate             write the volumes as setupNN.bin beside the payload\n"
    "  -objcopy <program>    the objcopy program to use (default: objcopy)\n"
    "  -h, --help            print this text\n";

// A faulty command line: the reason, then the usage, on standard error.
int Usage(const std::string &reason) {
  std::fprintf(stderr, "setup-pack: %s\n", reason.c_str());
  std::fputs(UsageText, stderr);
  return 1;
}

} // namespace

int main(int argc, char **argv) {
  Platform::SetCommandLine(argc, argv);
  Platform::CheckStandardOutputAtExit();
  SetupPack::PackOptions options;
  for (int i = 1; i < argc; ++i) {
    std::string option = argv[i];
    if (Platform::IsHelpArgument(option)) {
      std::fputs(UsageText, stdout);
      return 0;
    }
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
      return Usage("the option " + option + " needs a value");
    if (option == "-gz") {
      if (!value(number)) return Usage("the option -gz needs a value");
      options.gzipPatterns.push_back(number);
    } else if (option == "-volume-size") {
      char *end = nullptr;
      if (!value(number)) return Usage("the option -volume-size needs a value");
      options.volumeLimit = std::strtoull(number.c_str(), &end, 10);
      if (*end || number.empty() || number[0] == '-') return Usage("-volume-size " + number + " is no number of bytes");
    } else if (option == "-separate") {
      options.separateVolumes = true;
    } else if (option != "-program" && option != "-files" && option != "-script" && option != "-table" &&
               option != "-data" && option != "-out" && option != "-objcopy") {
      return Usage("unknown option " + option);
    }
  }
  if (options.program.empty() || options.filesRoot.empty() || options.output.empty())
    return Usage(argc < 2 ? "no options" : "-program, -files and -out are needed");
  return SetupPack::Pack(options);
}
