#include "Es/Types/softLinks.hpp"

#include <cinttypes>

RString SoftLinkAddressName(const void *object)
{
  // Upper-case, zero-padded to the width of a pointer.
  return FormatString("%0*" PRIXPTR, int(2 * sizeof(void *)), reinterpret_cast<uintptr_t>(object));
}
