#pragma once
// Wound tests: texture files written into the working folder, wound
// definitions read from configuration text, and models whose levels are
// built in memory from a list of {texture, material} per section.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "El/ParamFile/paramFile.hpp"
#include "lib/Engine/txtBank.hpp"
#include "lib/Entities/woundInfo.hpp"
#include "lib/Shape/animationContext.hpp"
#include "lib/Shape/material.hpp"
#include "lib/Shape/shape.hpp"
#include "tests/lib/Engine/bankFixtures.hpp"

namespace woundtest {

// One section of a level: texture and material names ("" for none).
struct SectionSpec {
  std::string texture;
  std::string material;
};

// A named selection of a level and the sections it covers, in order.
struct SelectionSpec {
  std::string name;
  std::vector<int> sections;
  bool listed = true;
};

// The engine without rendering in a working folder with the textures
// "a", "aw", "c", "cw", "x", "r" (".pac").
struct WoundScope {
  WoundScope() {
    for (const char *name : {"a", "aw", "c", "cw", "x", "r"}) scope.WriteTexture(std::string(name) + ".pac");
  }
  Ref<Texture> Tex(const char *name) { return GlobLoadTexture((std::string(name) + ".pac").c_str()); }
  Ref<TexMaterial> Mat(const char *name) { return GTexMaterialBank().New(name); }

  // A wound definition loaded from the entry "Damage" of the text.
  Ref<WoundInfo> Load(const std::string &text) {
    ParamFile file;
    EXPECT_EQ(file.ParseText(text.c_str(), text.size(), "wounds.cpp"), LSOK);
    Ref<WoundInfo> info = new WoundInfo;
    info->Load(*(file >> "Damage"));
    return info;
  }

  // A level with the sections and selections given, added to the model.
  void AddLevel(LODShape &model, const std::vector<SectionSpec> &sections,
                const std::vector<SelectionSpec> &selections = {}, float resolution = -1) {
    Ref<Shape> level = new Shape;
    EXPECT_TRUE(level->Resize(3));
    for (size_t i = 0; i < sections.size(); ++i) level->AddFaceOnly(Poly{0, 1, 2});
    for (size_t i = 0; i < sections.size(); ++i) {
      SectionProperties p;
      if (!sections[i].texture.empty()) p.SetTexture(Tex(sections[i].texture.c_str()));
      if (!sections[i].material.empty()) p.SetMaterial(Mat(sections[i].material.c_str()));
      level->AddSection(ShapeSection(p, int(8 * i), int(8 * (i + 1))));
    }
    for (const SelectionSpec &spec : selections) {
      NamedSelection sel{RString(spec.name.c_str())};
      sel.Sections().Init(spec.sections.data(), int(spec.sections.size()));
      sel.SetNeedsSections(spec.listed);
      level->AddNamedSel(sel);
    }
    model.AddShape(level, resolution >= 0 ? resolution : float(model.NLevels() + 1));
  }

  banktest::DummyEngineScope scope;
};

// The textures of the context's sections by name ("" for none).
inline std::vector<std::string> SectionTextures(const AnimationContext &context, const Shape &level) {
  std::vector<std::string> names;
  for (int i = 0; i < level.NSections(); ++i) {
    const SectionProperties &p =
        context.AreSectionsCopied() ? context.Section(i) : static_cast<const SectionProperties &>(level.GetSection(i));
    names.push_back(p.GetTexture() && p.GetTexture()->GetName().Data() ? p.GetTexture()->GetName().Data() : "");
  }
  return names;
}

} // namespace woundtest
