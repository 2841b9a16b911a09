#include "Setup/pack/packer.hpp"
#include "El/Common/mapFile.hpp"
#include "El/QStream/bankPacker.hpp"
#include "Es/Framework/appFrame.hpp"
#include "Es/Platform/files.hpp"
#include "Es/Platform/paths.hpp"
#include "Es/Platform/process.hpp"
#include "Setup/builtInData.hpp"
#include "Setup/payload.hpp"
#include "Setup/setupItems.hpp"
#include "Setup/setupText.hpp"
#include <cstdio>
#include <zlib.h>

#ifndef SETUP_DEFAULT_DATA
#define SETUP_DEFAULT_DATA "Setup/data"
#endif

namespace SetupPack {

namespace {

bool Fail(const char *format, const std::string &what) {
  LogErrorLine(format, what.c_str());
  return false;
}

// Files of the staging folders are the packer's own; the payload and what
// goes beside it are named by the user and written through a link.
bool WriteWhole(const std::string &path, const std::string &bytes,
                Platform::TargetLinks links = Platform::TargetLinks::Replace) {
  size_t slash = path.find_last_of('/');
  if (slash != std::string::npos && slash > 0) Platform::CreateFolders(path.substr(0, slash));
  return Platform::WriteFileAtomic(path, bytes.data(), bytes.size(), links);
}

bool Gzip(const std::string &in, std::string &out) {
  z_stream stream{};
  if (deflateInit2(&stream, Z_BEST_COMPRESSION, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY) != Z_OK) return false;
  out.resize(deflateBound(&stream, uLong(in.size())) + 32);
  stream.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(in.data()));
  stream.avail_in = uInt(in.size());
  stream.next_out = reinterpret_cast<Bytef *>(out.data());
  stream.avail_out = uInt(out.size());
  int result = deflate(&stream, Z_FINISH);
  out.resize(stream.total_out);
  deflateEnd(&stream);
  return result == Z_STREAM_END;
}

void RemoveTree(const std::string &folder) {
  std::vector<Platform::FolderEntry> entries;
  if (Platform::ListFolder(folder, "*", entries))
    for (const auto &entry : entries) {
      std::string path = folder + "/" + entry.name;
      if (entry.isFolder) RemoveTree(path);
      else Platform::DeleteFile(path);
    }
  Platform::DeleteFolder(folder);
}

// A stored bank of a folder's files, in memory; the records in bank order.
bool WriteStoredBank(const std::string &folder, std::string &bank, AutoArray<BankFileRecord> *records) {
  BankPacker packer;
  QOStrStream out;
  if (packer.WriteBankTo(out, folder.c_str(), false, false, nullptr, nullptr, nullptr, 0, nullptr, 0) != LSOK)
    return Fail("setup-pack: cannot write a bank of %s", folder);
  bank.assign(out.Data() ? out.Data() : "", out.DataSize());
  if (records) {
    // The writer lets go of its records once written: collect them again,
    // in the same (table) order.
    BankPacker names;
    names.Collect(folder.c_str(), nullptr, nullptr, 0);
    *records = names.GetFiles();
  }
  return true;
}

// The names of a tree's files ('\'-separated), refusing any that could
// leave the install folder.
// Whether a file lies anywhere in the tree (the packer's collection takes
// an empty tree for a fault of its caller and says so as an assertion).
bool HoldsAnyFile(const std::string &folder) {
  std::vector<Platform::FolderEntry> entries;
  if (!Platform::ListFolderNames(folder, "*", entries)) return false;
  for (const Platform::FolderEntry &entry : entries)
    if (!entry.isFolder || HoldsAnyFile(folder + "/" + entry.name)) return true;
  return false;
}

bool CollectTree(const std::string &root, std::vector<std::string> &names) {
  if (!Platform::FolderExists(root)) return Fail("setup-pack: no folder %s", root);
  if (!HoldsAnyFile(root)) return Fail("setup-pack: the folder %s holds no files to install", root);
  BankPacker packer;
  packer.Collect(root.c_str(), nullptr, nullptr, 0);
  bool ok = true;
  for (int i = 0; i < packer.GetFiles().Size(); ++i) {
    std::string name = packer.GetFiles()[i].name.Data();
    if (name.empty()) continue; // the table's terminating record
    if (!Setup::IsSafePayloadName(name)) ok = Fail("setup-pack: refused entry name %s (it leaves the install folder)", name);
    names.push_back(name);
  }
  return ok;
}

bool StoredNameIs(const std::vector<std::string> &stored, std::string_view name) {
  for (const std::string &entry : stored)
    if (Platform::CompareNoCase(entry, name) == 0) return true;
  return false;
}

// Every file the script installs from the payload must be in it: the source
// of each "F" and "X" line and of each "runapp" option (as written, or
// gzipped under "name.gz"), and at least one file of each "D" folder.
// Lines after a disc ("C") name files of that disc and are not checked.
bool ScriptSourcesArePacked(const std::string &script, const std::vector<std::string> &stored) {
  bool ok = true;
  size_t pos = 0;
  while (pos < script.size()) {
    size_t end = script.find("\r\n", pos);
    std::string_view line(script.data() + pos, (end == std::string::npos ? script.size() : end) - pos);
    pos = end == std::string::npos ? script.size() : end + 2;
    const std::vector<std::string> tokens = Setup::SetupDatLine::Split(line).tokens;
    if (tokens[0].empty()) continue;
    const char command = char(tokens[0][0] & ~0x20);
    if (command == 'C') return ok;
    std::string source;
    bool folder = false;
    if ((command == 'F' || command == 'X') && tokens.size() >= 3) source = tokens[1];
    else if (command == 'D' && tokens.size() >= 3) {
      source = tokens[1];
      folder = true;
    } else if (command == 'Q' && tokens.size() >= 3 && Platform::CompareNoCase(tokens[1], "runapp") == 0)
      source = tokens[2];
    // A name from a text reference is known only when setup runs.
    if (source.empty() || source.find('$') != std::string::npos) continue;
    bool found = false;
    if (folder) {
      const std::string prefix = source + "\\";
      for (const std::string &entry : stored)
        if (entry.size() > prefix.size() && Platform::CompareNoCase(entry.substr(0, prefix.size()), prefix) == 0)
          found = true;
    } else {
      found = StoredNameIs(stored, source) || StoredNameIs(stored, source + ".gz");
    }
    if (!found)
      ok = Fail(folder ? "setup-pack: the script installs the folder %s, which holds no file in the tree"
                       : "setup-pack: the script installs %s, which the tree does not hold",
                source);
  }
  return ok;
}

bool Compressed(const PackOptions &options, const std::string &name) {
  for (const std::string &pattern : options.gzipPatterns)
    if (Platform::MatchWildcard(pattern, name) || Platform::MatchWildcard(pattern, std::string(Setup::GetFileNamePart(name))))
      return true;
  return false;
}

std::string DefaultFile(const std::string &given, const char *name) {
  return given.empty() ? std::string(SETUP_DEFAULT_DATA) + "/" + name : given;
}

bool RunObjcopy(const PackOptions &options, const std::string &resources, const std::string &output) {
  Platform::Process process;
  std::vector<std::string> arguments = {"--add-section", std::string(Setup::ResourceSectionName) + "=" + resources,
                                        "--set-section-flags", std::string(Setup::ResourceSectionName) + "=noload,readonly",
                                        options.program, output};
  if (!Platform::SpawnProcess(options.objcopy, arguments, process)) return Fail("setup-pack: cannot start %s", options.objcopy);
  uint32_t code = 1;
  if (Platform::WaitProcess(process, 120000, code) != Platform::WaitResult::Exited || code != 0)
    return Fail("setup-pack: %s failed", options.objcopy);
  return true;
}

bool PackInto(const PackOptions &options, const std::string &staging) {
  std::vector<std::string> names;
  if (!CollectTree(options.filesRoot, names)) return false;
  if (names.empty()) return Fail("setup-pack: the folder %s holds no files to install", options.filesRoot);
  std::string script, table;
  if (!Platform::ReadWholeFile(DefaultFile(options.script, "setup.dat"), script, 0xFFFFFFFFu)) return Fail("setup-pack: cannot read the script %s", DefaultFile(options.script, "setup.dat"));
  if (!Platform::ReadWholeFile(DefaultFile(options.table, "setup.csv"), table, 0xFFFFFFFFu)) return Fail("setup-pack: cannot read the text table %s", DefaultFile(options.table, "setup.csv"));

  // Stage every file into its volume's folder, gzipped where asked, and
  // note its installed size and CRC.
  std::vector<Setup::CrcFile> crcs;
  std::vector<uint32_t> installedSizes;
  std::vector<std::string> volumeFolders;
  std::vector<std::string> stagedNames;
  uint64_t volumeBytes = 0;
  for (const std::string &name : names) {
    std::string bytes;
    std::string source = options.filesRoot + "/" + Platform::ToHostPath(name);
    if (!Platform::ReadWholeFile(source, bytes, 0xFFFFFFFFu)) return Fail("setup-pack: cannot read %s", source);
    crcs.push_back({name, Setup::FileCrc(bytes.data(), bytes.size())});
    installedSizes.push_back(uint32_t(bytes.size()));
    std::string stored = name;
    if (Compressed(options, name)) {
      std::string packed;
      if (!Gzip(bytes, packed)) return Fail("setup-pack: cannot compress %s", name);
      bytes.swap(packed);
      stored += ".gz";
    }
    if (volumeFolders.empty() || (options.volumeLimit && volumeBytes > 0 && volumeBytes + bytes.size() > options.volumeLimit)) {
      char folder[32];
      std::snprintf(folder, sizeof folder, "/volume%02d", int(volumeFolders.size() + 1));
      volumeFolders.push_back(staging + folder);
      Platform::CreateFolders(volumeFolders.back());
      volumeBytes = 0;
    }
    volumeBytes += bytes.size();
    if (!WriteWhole(volumeFolders.back() + "/" + Platform::ToHostPath(stored), bytes))
      return Fail("setup-pack: cannot stage %s", stored);
    stagedNames.push_back(stored);
  }
  if (volumeFolders.size() > 127) return Fail("setup-pack: %s volumes do not fit the file list", std::to_string(volumeFolders.size()));
  if (!ScriptSourcesArePacked(script, stagedNames)) return false;

  // The volumes as banks and the file list in bank order.
  std::vector<std::string> volumes(volumeFolders.size());
  std::vector<Setup::FileListEntry> fileList;
  for (size_t v = 0; v < volumeFolders.size(); ++v) {
    AutoArray<BankFileRecord> records;
    if (!WriteStoredBank(volumeFolders[v], volumes[v], &records)) return false;
    for (int i = 0; i < records.Size(); ++i) {
      Setup::FileListEntry entry;
      entry.name = records[i].name.Data();
      if (entry.name.empty()) continue; // the table's terminating record
      entry.volume = int8_t(v + 1);
      for (size_t k = 0; k < stagedNames.size(); ++k)
        if (Platform::CompareNoCase(stagedNames[k], entry.name) == 0) entry.size = installedSizes[k];
      fileList.push_back(entry);
    }
  }

  // The data bank, with setup.crc unless the data folder brings its own.
  std::string dataStage = staging + "/data";
  Platform::CreateFolders(dataStage);
  if (!options.dataFolder.empty()) {
    std::vector<std::string> dataNames;
    if (!CollectTree(options.dataFolder, dataNames)) return false;
    for (const std::string &name : dataNames) {
      std::string bytes;
      if (!Platform::ReadWholeFile(options.dataFolder + "/" + Platform::ToHostPath(name), bytes, 0xFFFFFFFFu) ||
          !WriteWhole(dataStage + "/" + Platform::ToHostPath(name), bytes))
        return Fail("setup-pack: cannot stage data file %s", name);
    }
  }
  if (!Platform::FileExists(dataStage + "/setup.crc")) {
    std::string text;
    for (const Setup::CrcFile &crc : crcs) {
      char value[16];
      std::snprintf(value, sizeof value, "%08x", crc.crc);
      text += crc.name + " " + value + "\n";
    }
    if (!WriteWhole(dataStage + "/setup.crc", text)) return Fail("setup-pack: cannot write %s", std::string("setup.crc"));
  }
  std::string dataBank;
  if (!WriteStoredBank(dataStage, dataBank, nullptr)) return false;

  // The resource bank.
  std::string resourceStage = staging + "/resources";
  std::string emptyBank(21, '\0'); // only the terminating header
  if (!WriteWhole(resourceStage + "/SETUP.DAT", script) || !WriteWhole(resourceStage + "/SETUP.CSV", table) ||
      !WriteWhole(resourceStage + "/SETUP_FILE_LIST", Setup::MakeFileList(fileList)) ||
      !WriteWhole(resourceStage + "/SETUP_3RD_PARTY_AND_DATA", dataBank) ||
      !WriteWhole(resourceStage + "/DIRECTX_INSTALLER", emptyBank))
    return Fail("setup-pack: cannot stage the resources in %s", resourceStage);
  std::string resourceBank;
  if (!WriteStoredBank(resourceStage, resourceBank, nullptr) || !WriteWhole(staging + "/resources.bin", resourceBank))
    return false;

  // The program with its resources, then the volumes and the trailer.
  std::string image = staging + "/image";
  if (!RunObjcopy(options, staging + "/resources.bin", image)) return false;
  std::string payload;
  if (!Platform::ReadWholeFile(image, payload, 0xFFFFFFFFu)) return Fail("setup-pack: cannot read %s", image);
  std::vector<uint32_t> sizes;
  std::string outputFolder = Platform::HostParentFolder(options.output);
  for (size_t v = 0; v < volumes.size(); ++v) {
    if (options.separateVolumes) {
      char name[32];
      std::snprintf(name, sizeof name, "setup%02d.bin", int(v + 1));
      std::string path = (outputFolder.empty() ? std::string() : outputFolder + "/") + name;
      if (!WriteWhole(path, volumes[v], Platform::TargetLinks::Follow)) return Fail("setup-pack: cannot write %s", path);
    } else {
      payload += volumes[v];
      sizes.push_back(uint32_t(volumes[v].size()));
    }
  }
  payload += Setup::MakePayloadTrailer(sizes);
  if (!WriteWhole(options.output, payload, Platform::TargetLinks::Follow)) return Fail("setup-pack: cannot write %s", options.output);
  // The program's map file goes beside the payload under its name, so the
  // installer's crash reports name functions (the added section moves no
  // code).
  const std::string programMap = MapFileName(options.program);
  std::string symbols;
  if (Platform::FileExists(programMap) && Platform::ReadWholeFile(programMap, symbols, 0xFFFFFFFFu) &&
      !WriteWhole(MapFileName(options.output), symbols, Platform::TargetLinks::Follow))
    return Fail("setup-pack: cannot write %s", MapFileName(options.output));
  return true;
}

} // namespace

int Pack(const PackOptions &options) {
  std::string staging = Platform::AbsoluteHostPath(options.output) + ".staging";
  RemoveTree(staging);
  if (!Platform::CreateFolders(staging)) {
    Fail("setup-pack: cannot create %s", staging);
    return 1;
  }
  bool ok = PackInto(options, staging);
  RemoveTree(staging);
  if (ok) Platform::MakeExecutable(options.output);
  return ok ? 0 : 1;
}

} // namespace SetupPack
