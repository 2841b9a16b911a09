#pragma once
// The payload packer: from the `setup` program, a tree of files, a setup
// script, a text table and a data folder it writes a payload file: the
// program with its resource bank in the section ".setupres", the volumes (or
// separate "setupNN.bin" files) and the "BANK" trailer.
#include <cstdint>
#include <string>
#include <vector>

namespace SetupPack {

struct PackOptions {
  std::string program;    // the `setup` program image
  std::string filesRoot;  // the tree of files to install
  std::string script;     // setup.dat (the project's default when empty)
  std::string table;      // setup.csv (the project's default when empty)
  std::string dataFolder; // pictures, information text, optional setup.crc; may be empty
  std::string output;     // the payload file
  std::vector<std::string> gzipPatterns; // files stored as gzip members ("name.gz")
  uint64_t volumeLimit = 0;              // start a new volume past this many bytes; 0: one volume
  bool separateVolumes = false;          // volumes as setupNN.bin beside the output
  std::string objcopy = "objcopy";
};

// 0 on success; otherwise 1 with the reason on standard error (through the
// frame's error line). Entry names that could leave the install folder are
// refused.
int Pack(const PackOptions &options);

} // namespace SetupPack
