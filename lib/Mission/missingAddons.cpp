#include "lib/Mission/missingAddons.hpp"

RString MissingAddonsText() { return RString(); }
