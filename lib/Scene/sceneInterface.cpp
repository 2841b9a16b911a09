#include "lib/Scene/sceneInterface.hpp"

constinit AbstractScene *GScene = nullptr;
