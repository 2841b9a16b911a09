#pragma once
// A record of two fields that transfers itself by member (an integer without
// default, a string with one), the element of record arrays in the archive's
// tests and fuzz target.
#include <cstdint>

#include "El/ParamArchive/paramArchive.hpp"

struct ArchiveTestRecord {
  int32_t a = 5;
  RString b = "none";
  LSError Serialize(ParamArchive &ar) {
    PAR_CHECK(ar.Serialize("a", a, 1));
    PAR_CHECK(ar.Serialize("b", b, 1, RString("none")));
    return LSOK;
  }
};
