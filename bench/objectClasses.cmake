# The landscape's object classes: NewLandscapeObject for 100,000 objects of
# mixed classes (plain, forest, road, trees and bushes, houses with a type)
# beside constructing ObjectPlain on the same models; houses without a type,
# whose lookup walks every live type, on their own.
ct_bench(lib_object_classes_bench SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/libObjectClassesBench.cpp DEPS Lib)
