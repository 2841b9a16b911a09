// The converter with a stand-in model loader. A ".p3d" source is a text of
// lines:
//   fail            the load fails
//   open <name>     the load opens <name> through the file functions
//   texture <name>  the load uses the texture <name> (made from its picture)
//   hold            the save writes a part of the output and then waits to
//                   be ended by a signal
// The "binary model" written is one line naming the source.
#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <thread>

#include "El/QStream/fileFunctions.hpp"
#include "Es/Framework/appInfo.hpp"
#include "Es/Framework/vrnFrame.hpp"
#include "Es/Platform/files.hpp"
#include "Es/Platform/liveTemporaries.hpp"
#include "Es/Platform/paths.hpp"
#include "Es/Platform/process.hpp"
#include "kovelize/converter.hpp"
#include "kovelize/makeFunctions.hpp"

namespace {

void OpenThrough(const char *name) {
  FileServerHandle handle = GFileFunctions->OpenReadHandle(name);
  if (GFileFunctions->CheckReadHandle(handle)) GFileFunctions->CloseReadHandle(name, handle);
}

class StandInContent : public ConverterContent {
public:
  bool LoadModel(const char *source, const ConvertOptions &) override {
    OpenThrough(source);
    FILE *in = fopen(Platform::ResolvePath(source).c_str(), "r");
    if (!in) return false;
    bool ok = true;
    char line[1024];
    while (fgets(line, sizeof(line), in)) {
      std::string text(line);
      while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
      if (text == "fail") ok = false;
      else if (text == "hold") _hold = true;
      else if (text.rfind("open ", 0) == 0) OpenThrough(text.c_str() + 5);
      else if (text.rfind("texture ", 0) == 0) {
        RString name = MakeTextureFromSource(text.c_str() + 8);
        if (!name.IsEmpty()) LoadTexture(name.Data());
      }
    }
    fclose(in);
    _source = source;
    return ok;
  }
  bool SaveModel(const char *destination) override {
    std::string text = "binary model of " + _source + "\n";
    if (_hold) {
      Platform::AtomicFileWriter out;
      if (!out.Open(destination) || !out.Write(text.data(), text.size() / 2)) return false;
      for (;;) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return Platform::WriteFileAtomic(destination, text.data(), text.size());
  }

private:
  std::string _source;
  bool _hold = false;
};

StandInContent GStandIn;

} // namespace

int main(int argc, char **argv) {
  InstallConverterFrame();
  InstallConverterAppInfo();
  ConverterFrame()->SetCommandLine(argc, argv);
  Platform::SetCommandLine(argc, argv);
  SetConverterContent(&GStandIn);
  Platform::RemoveTemporariesOnInterrupt();
  return RunConverter(argc, argv);
}
