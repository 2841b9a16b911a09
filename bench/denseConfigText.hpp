#pragma once
// A configuration text dense in entries and strings, as large studio
// configurations are: blocks of 40 classes, each inheriting from the one
// before it, each with a number made by a macro, a text with doubled quotes,
// a float, an unquoted path, a nested array of texts and numbers, and a
// subclass with a stringified macro and an array of one hexadecimal number.
// Every class has texts of its own, so most strings of the file are unique.
#include <cstddef>
#include <string>

namespace benchsupport {

inline constexpr int DenseBlockClasses = 40;

// The text of classes 0 to classes - 1 (the last block may be shorter).
inline std::string DenseConfigText(int classes) {
  std::string text = "#define NUM(a, b) a##b\n"
                     "#define TEXT(name) text = #name;\n";
  text.reserve(size_t(classes) * 330 + 64);
  for (int c = 0; c < classes; ++c) {
    const std::string id = std::to_string(c);
    const int inBlock = c % DenseBlockClasses;
    if (inBlock == 0) text += "class Block" + std::to_string(c / DenseBlockClasses) + "\n{\n";
    text += "\tclass Item" + id + (inBlock > 0 ? ": Item" + std::to_string(c - 1) : std::string()) + "\n\t{\n";
    text += "\t\tarmor = NUM(" + std::to_string(c % 90 + 10) + ", " + std::to_string(c % 7) + ");\n";
    text += "\t\tdisplayName = \"Item \"\"" + id + "\"\" of the set\";\n";
    text += "\t\tmass = " + std::to_string(c % 1000) + "." + std::to_string(c % 4 * 25) + ";\n";
    text += "\t\tmodel = \\data\\models\\item" + id + ";\n";
    text += "\t\tsounds[] = {{\"sound\\step" + id + "\", 0.5, " + std::to_string(c % 5) + "}, {\"sound\\hit\", 2}};\n";
    text += "\t\tclass Info\n\t\t{\n\t\t\tTEXT(Item" + id + ")\n";
    text += "\t\t\tflags[] = {0x" + std::to_string(c % 9000 + 1000) + "};\n\t\t};\n";
    text += "\t};\n";
    if (inBlock == DenseBlockClasses - 1 || c == classes - 1) text += "};\n";
  }
  return text;
}

} // namespace benchsupport
