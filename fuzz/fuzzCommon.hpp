#pragma once
// The engine headers most fuzz targets of the engine include, compiled once
// per fuzz program as its precompiled header: a fuzz source's compile is
// mostly parsing them.
#include "El/ParamArchive/paramArchive.hpp"
#include "El/ParamFile/paramFile.hpp"
#include "El/QStream/qstream.hpp"
#include "Es/Framework/appFrame.hpp"
#include "lib/Engine/engDummy.hpp"
#include "lib/Engine/paramFileExt.hpp"
#include "lib/Entities/entityAI.hpp"
#include "lib/Entities/vehicleTypes.hpp"
#include "lib/Landscape/landscape.hpp"
#include "lib/Objects/shapeBank.hpp"
#include "lib/World/glob.hpp"
#include "lib/World/world.hpp"
