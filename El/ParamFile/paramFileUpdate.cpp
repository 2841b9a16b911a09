// Merging one configuration tree into another, and linking a base by name.

#include "El/ParamFile/paramFile.hpp"
#include "El/ParamFile/paramFileInternal.hpp"
#include "Es/Framework/appFrame.hpp"
