// The global record, built on first use.
#include "lib/World/glob.hpp"

GlobalRecord &Glob() {
  static GlobalRecord record;
  return record;
}

constinit uint8_t GAppModeFlag = 1;
