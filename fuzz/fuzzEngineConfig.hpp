#pragma once
// The set-up shared by the fuzz targets of the engine, all of it put back
// after the run:
//  - FuzzWithQuietFrame: a quiet frame and the game clock at a fixed time;
//    FuzzWithEngine adds the engine double.
//  - FuzzWithEngineConfigText: a configuration text parsed as "config.cpp"
//    before the run and cleared after it (the run does not run when the text
//    does not parse); FuzzWithEngineConfig hands the run the input as fuzz
//    bytes, FuzzWithEngineConfigArchive as a loaded archive.
//  - FuzzWithConfigInput: the input itself is the configuration, with the
//    vehicle types made for it.
//  - FuzzLoadArchiveAtTime: the save-load targets' archive, with the game
//    time as the archives' clock; WithFuzzWorld a world of the run's own;
//    FuzzLoadBothPasses, FuzzSaveText, FuzzRewriteSavedValues and
//    FuzzReplaceSavedValues load, save and rewrite archives.
//  - GFuzzRefuseFiles: the data-name hooks of a target that opens no file;
//    FuzzWorkingFolder: how a target works in a folder of its own.
#include <cstddef>
#include <cstdint>
#include <string>

#include "El/Evaluator/coreCommands.hpp"
#include "El/Math/math3dP.hpp"
#include "El/ParamArchive/paramArchive.hpp"
#include "El/ParamFile/paramFile.hpp"
#include "El/QStream/qstream.hpp"
#include "El/SimpleExpression/simpleExpression.hpp"
#include "Es/Framework/appFrame.hpp"
#include "Es/Platform/files.hpp"
#include "fuzz/fuzzBytes.hpp"
#include "lib/Engine/dataNameHooks.hpp"
#include "lib/Engine/engDummy.hpp"
#include "lib/Engine/paramFileExt.hpp"
#include "lib/Entities/vehicleTypes.hpp"
#include "lib/Entities/weaponTypes.hpp"
#include "lib/Objects/shapeBank.hpp"
#include "lib/World/glob.hpp"
#include "lib/World/world.hpp"
#include "tests/lib/Engine/quietFrame.hpp"

// The data-name hooks of a target that opens no material or surface file:
// every name is refused (SetDataNameFunctions(&GFuzzRefuseFiles)).
class FuzzRefuseFiles : public DataNameFunctions {
public:
  bool AcceptFileName(const char *) override { return false; }
};
inline FuzzRefuseFiles GFuzzRefuseFiles;

// While it lives, the working folder is folder; the folder the fuzzer was
// started in comes back before the input ends, so that a relative corpus
// path and the units the fuzzer writes stay where they are (the fuzz
// program stops at the first input that leaves the folder changed).
class FuzzWorkingFolder {
public:
  explicit FuzzWorkingFolder(const std::string &folder) : _previous(Platform::CurrentFolder()) {
    if (!Platform::SetCurrentFolder(folder)) __builtin_trap();
  }
  ~FuzzWorkingFolder() {
    if (!Platform::SetCurrentFolder(_previous)) __builtin_trap();
  }
  FuzzWorkingFolder(const FuzzWorkingFolder &) = delete;
  FuzzWorkingFolder &operator=(const FuzzWorkingFolder &) = delete;

private:
  std::string _previous;
};

// Runs run() with the quiet frame and the game clock at time.
template <class Run>
int FuzzWithQuietFrame(int32_t time, Run run) {
  QuietFrame frame;
  AppFrameFunctions *previousFrame = GFrameFunctions;
  GFrameFunctions = &frame;
  const int32_t previousTime = Glob().time;
  Glob().time = time;
  run();
  Glob().time = previousTime;
  GFrameFunctions = previousFrame;
  return 0;
}

// Runs run() with the quiet frame, the engine double and the game clock at
// time. The engine is made once per target and kept: the textures of every
// run stay in its bank.
template <class Run>
int FuzzWithEngine(int32_t time, Run run) {
  return FuzzWithQuietFrame(time, [&] {
    static EngineDummy *engine = new EngineDummy();
    Engine *previousEngine = GEngine;
    GEngine = engine;
    run();
    GEngine = previousEngine;
  });
}

// FuzzWithEngine with config parsed into the global configuration; run()
// runs only when it parses.
template <size_t N, class Run>
int FuzzWithEngineConfigText(const char (&config)[N], int32_t time, Run run) {
  return FuzzWithEngine(time, [&] {
    Pars().Clear();
    if (Pars().ParseText(config, N - 1, "config.cpp") == LSOK) run();
    Pars().Clear();
  });
}

// The configuration and the types made of it: vehicle, weapon and
// magazine types.
inline void ClearFuzzConfigAndTypes() {
  WeaponTypes().Clear();
  MagazineTypes().Clear();
  VehicleTypes().Clear();
  Pars().Clear();
}

// FuzzWithEngine at game time 0 with the input parsed as "config.cpp" into
// the global configuration, the vehicle types set up for it and the script
// commands and expressions its entries may hold registered; run() runs only
// when the input parses. The configuration and its types are cleared before
// and after, and what they loaded goes with them: the cached model levels
// and the textures no longer used.
template <class Run>
int FuzzWithConfigInput(const uint8_t *data, size_t size, Run run) {
  static const bool registered = [] {
    if (!GRegisterCoreTables) GRegisterCoreTables = RegisterCoreCommands;
    RegisterSimpleExpressions();
    return true;
  }();
  (void)registered;
  return FuzzWithEngine(0, [&] {
    ClearFuzzConfigAndTypes();
    if (Pars().ParseText(reinterpret_cast<const char *>(data), size, "config.cpp") == LSOK) {
      VehicleTypes().Init();
      run();
    }
    ClearFuzzConfigAndTypes();
    GShapes().ClearCache();
    GEngine->TextBank()->FlushUnused();
  });
}

// The first entry of the configuration class name that is a class; null
// when there is none.
inline ParamEntryPtr FirstFuzzConfigClass(const char *name) {
  ParamEntryPtr root = Pars().FindEntry(name);
  for (int i = 0; root && root->IsClass() && i < root->GetEntryCount(); ++i) {
    ParamEntryPtr cls = root->GetEntry(i);
    if (cls && cls->IsClass()) return cls;
  }
  return ParamEntryPtr();
}

// Calls each(cls) for the classes among the first entries (at most
// entries) of the configuration class name.
template <class Each>
void ForFuzzConfigClasses(const char *name, int entries, Each each) {
  ParamEntryPtr root = Pars().FindEntry(name);
  for (int i = 0; root && root->IsClass() && i < root->GetEntryCount() && i < entries; ++i) {
    ParamEntryPtr cls = root->GetEntry(i);
    if (cls && cls->IsClass()) each(cls);
  }
}

// The last bytes of the input, at most count of them.
inline FuzzBytes FuzzLastBytes(const uint8_t *data, size_t size, size_t count) {
  return size > count ? FuzzBytes(data + size - count, count) : FuzzBytes(data, size);
}

// Runs run(archive) when the input loads as an archive text.
template <class Run>
void FuzzLoadArchive(const uint8_t *data, size_t size, Run run) {
  QIStrStream in(reinterpret_cast<const char *>(data), static_cast<uint32_t>(size));
  ParamArchiveLoad ar(in);
  if (ar.IsLoaded()) run(ar);
}

// Loads object from the archive in passes 1 and 2 -- from its subclass name,
// or from the archive itself when name is null -- and stops at the first
// pass that fails (or finds no such subclass); whether both passes loaded.
inline bool FuzzLoadBothPasses(ParamArchiveLoad &root, SerializeClass &object, const char *name = nullptr) {
  for (int pass = 1; pass <= 2; ++pass) {
    root.SetPass(pass);
    if (!name) {
      if (object.Serialize(root) != LSOK) return false;
      continue;
    }
    ParamArchive sub;
    if (!root.OpenSubclass(name, sub)) return false;
    const LSError result = object.Serialize(sub);
    root.CloseSubclass(sub);
    if (result != LSOK) return false;
  }
  return true;
}

// The archive text of object saved at version 1; whether it saved.
inline bool FuzzSaveText(SerializeClass &object, std::string &text) {
  ParamArchiveSave save(1);
  if (object.Serialize(save) != LSOK) return false;
  QOStrStream out;
  if (!save.SaveStream(out)) return false;
  text.assign(out.Data(), out.DataSize());
  return true;
}

// Every numeric value of a saved text ("=" then characters of "-0123456789.e+",
// then ";"), each kept or rewritten as an edge number from the input as a byte
// of it says. A plain scan: std::regex costs seconds of compile time in every
// target that includes this file.
inline std::string FuzzRewriteSavedValues(const std::string &text, FuzzBytes &in) {
  std::string out;
  size_t at = 0;
  for (size_t sign = text.find('='); sign != std::string::npos; sign = text.find('=', sign + 1)) {
    size_t end = text.find_first_not_of("-0123456789.e+", sign + 1);
    if (end == sign + 1 || end == std::string::npos || text[end] != ';') continue;
    out.append(text, at, sign - at);
    if (in.Byte() & 1)
      out += "=" + in.EdgeNumberText() + ";";
    else
      out.append(text, sign, end + 1 - sign);
    at = end + 1;
    sign = end;
  }
  out.append(text, at, std::string::npos);
  return out;
}

// Every "key=...;" of a saved text (the value running to the next ";", the
// key matched anywhere, also at the end of a longer name) replaced by
// replacement; a key with no ";" after it and what follows stay as they are.
inline std::string FuzzReplaceSavedValues(const std::string &text, const std::string &key,
                                          const std::string &replacement) {
  const std::string head = key + "=";
  std::string out;
  size_t at = 0;
  for (size_t found = text.find(head); found != std::string::npos; found = text.find(head, at)) {
    size_t end = text.find(';', found + head.size());
    if (end == std::string::npos) break;
    out.append(text, at, found - at);
    out += replacement;
    at = end + 1;
  }
  out.append(text, at, std::string::npos);
  return out;
}

// The archives' clock of the save-load targets: the game time.
inline int32_t FuzzGameTimeClock() { return Glob().time; }

// FuzzWithQuietFrame with the game time as the archives' clock; run(archive)
// runs when the input loads as an archive text.
template <class Run>
int FuzzLoadArchiveAtTime(int32_t time, const uint8_t *data, size_t size, Run run) {
  return FuzzWithQuietFrame(time, [&] {
    SetArchiveClock(&FuzzGameTimeClock);
    FuzzLoadArchive(data, size, run);
    SetArchiveClock(nullptr);
  });
}

// Runs body(world) with a world of class WorldType of its own as the
// global world.
template <class WorldType, class Body>
void WithFuzzWorld(Body body) {
  WorldType world;
  World *previousWorld = GWorld;
  GWorld = &world;
  body(world);
  GWorld = previousWorld;
}

template <size_t N, class Run>
int FuzzWithEngineConfig(const char (&config)[N], int32_t time, const uint8_t *data, size_t size, Run run) {
  return FuzzWithEngineConfigText(config, time, [&] {
    FuzzBytes in(data, size);
    run(in);
  });
}

template <size_t N, class Run>
int FuzzWithEngineConfigArchive(const char (&config)[N], int32_t time, const uint8_t *data, size_t size, Run run) {
  return FuzzWithEngineConfigText(config, time, [&] { FuzzLoadArchive(data, size, run); });
}

// A vector of three edge floats (FuzzBytes::EdgeFloat).
inline Vector3P FuzzEdgeVector(FuzzBytes &in) {
  const float x = in.EdgeFloat(), y = in.EdgeFloat();
  return Vector3P(x, y, in.EdgeFloat());
}

// A vector of three fuzz floats: small steps mostly, any bit pattern sometimes.
inline Vector3P FuzzSmallOrAnyVector(FuzzBytes &in, float step) {
  const float x = in.SmallOrAnyFloat(step), y = in.SmallOrAnyFloat(step);
  return Vector3P(x, y, in.SmallOrAnyFloat(step));
}
