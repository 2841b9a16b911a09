# Fuzz targets of the named map locations (lib/Mission/locations) and their
# script commands (lib/Commands/locationCommands).
# A saved map location, a saved script-made location and a location
# reference loaded from a text archive in both passes, against a landscape
# whose tree holds a few locations and a world with two script-made ones.
ct_fuzz(lib_location_archive SOURCE ${CMAKE_CURRENT_SOURCE_DIR}/libLocationArchiveFuzz.cpp DEPS Lib ct_test_support)
# Every location command run with operands made from the input: numbers
# (not-a-number and infinities among them), short and long arrays, strings,
# locations, objects, sides and controls; the only errors are DIM and TYPE.
ct_fuzz(lib_location_commands SOURCE ${CMAKE_CURRENT_SOURCE_DIR}/libLocationCommandsFuzz.cpp DEPS Lib ct_test_support)
