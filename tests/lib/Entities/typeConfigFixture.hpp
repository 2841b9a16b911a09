#pragma once
// Tests of entity types: the configuration text a test puts in place with
// the type bank bound to its roots, and both cleared when the test ends.
#include <gtest/gtest.h>

#include <string>

#include "El/Evaluator/coreCommands.hpp"
#include "El/Evaluator/gameState.hpp"
#include "El/ParamFile/paramFile.hpp"
#include "El/SimpleExpression/simpleExpression.hpp"
#include "lib/Buildings/fsmEntity.hpp"
#include "lib/Engine/paramFileExt.hpp"
#include "lib/Entities/vehicleTypes.hpp"
#include "tests/lib/Entities/aiTypeKeys.hpp"

namespace typetest {

// The type of a class of CfgVehicles, made and loaded.
template <class Type> Ref<Type> LoadType(const char *name) {
  ParamEntryPtr cls = *(Pars() >> "CfgVehicles") >> name;
  Ref<Type> type = new Type(cls);
  type->Load(cls, "");
  return type;
}

class TypeConfigTest : public ::testing::Test {
protected:
  // Hit points compile "depends" as simple expressions.
  static void SetUpTestSuite() {
    if (!GRegisterCoreTables) GRegisterCoreTables = RegisterCoreCommands;
    RegisterSimpleExpressions();
  }
  // AI_TYPE_KEYS; markers in the text are replaced (see WithAITypeKeys).
  void Use(const std::string &source) {
    VehicleTypes().Clear();
    FSMEntityTypes().Clear();
    Pars().Clear();
    const std::string text = WithAITypeKeys(source);
    ASSERT_EQ(Pars().ParseText(text.c_str(), text.size(), "config.cpp"), LSOK);
    VehicleTypes().Init();
  }
  // The types go before the configuration they were read from.
  static void ClearTypesAndConfig() {
    VehicleTypes().Clear();
    FSMEntityTypes().Clear();
    Pars().Clear();
  }
};

} // namespace typetest
