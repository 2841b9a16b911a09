# The platform layer: the parser of the registry store's file.
ct_fuzz(platform_registry_parser SOURCE ${CMAKE_CURRENT_SOURCE_DIR}/platformRegistryParser.cpp DEPS Es)
