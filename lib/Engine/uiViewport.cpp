#include "lib/Engine/uiViewport.hpp"

RString FindPicture(RString name) {
  if (name.GetLength() > 0 && name[0] == '@') return RString(name.Data() + 1);
  return name;
}
