// The option items on the video settings: list filling and applying, the
// texts of the levels, the display mode and refresh rate lists, gamma,
// the view distance slider, the overall quality, the aspect presets and
// the interface area, the W-buffer toggle and the kept values.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "El/QStream/qstream.hpp"
#include "El/Stringtable/stringtable.hpp"
#include "lib/Ui/listBox.hpp"
#include "lib/Ui/sliders.hpp"
#include "lib/Ui/videoSettings.hpp"
#include "tests/lib/Commands/controlErrorLines.hpp"
#include "tests/lib/Ui/videoSettingsFixture.hpp"

namespace {

using VideoCall = enginetest::RecordingEngine::Call;

// One control per idc of the video items; the selection events recorded.
class VideoItemsDisplay : public ControlsContainer {
public:
  // Builds the whole screen from the item tables, so an item added to the list or slider table
  // gets its control here without a change. A slider item brings two controls, the slider itself
  // and the static text that shows its value.
  VideoItemsDisplay() {
    for (const OptionListItem &item : VideoListItems()) AddControl(new CListBox(CTListBox, item.idc));
    for (const OptionSliderItem &item : VideoSliderItems()) {
      AddControl(new CSlider(item.idc));
      AddControl(new CTextControl(CTStatic, item.textIdc));
    }
    AddControl(new CTextControl(CTButton, VideoIdc::WBuffer));
  }
  // Each selection event is kept as an (idc, row) pair, which lets a test prove both that an event
  // came and that a silent fill raised none.
  void OnLBSelChanged(IControl *control, int32_t index) override { events.push_back({control->GetIDC(), index}); }
  // The idc must belong to a list item of this display: the result of the cast is dereferenced
  // without a check. The same holds for Slider and Text with their own kinds of control.
  CListBoxContainer &List(int32_t idc) {
    return *dynamic_cast<CListBoxContainer *>(GetListBoxContainer(GetCtrl(idc)));
  }
  std::vector<std::string> Rows(int32_t idc) {
    std::vector<std::string> rows;
    for (int i = 0; i < List(idc).GetSize(); ++i) rows.push_back(List(idc).GetText(i).Data());
    return rows;
  }
  CSliderContainer &Slider(int32_t idc) { return *GetSliderContainer(GetCtrl(idc)); }
  // A null string is turned into "", because building a std::string from a null pointer is
  // undefined.
  std::string Text(int32_t idc) {
    RString text = GetTextContainer(GetCtrl(idc))->GetText();
    return text.Data() ? text.Data() : "";
  }
  std::vector<std::pair<int32_t, int32_t>> events;
};

// The display lives as long as one test, so the rows and events of one test do not reach the next.
// The engine and scene doubles come from the base fixtures.
class VideoSettingsTest : public videotest::VideoSettingsFixture {
protected:
  static const OptionListItem &Item(int32_t idc) { return VideoListItem(idc); }
  // Leaves out the calls whose name begins with "List", which only ask the engine what it offers;
  // rfind with position 0 matches at the start of the name alone. What stays is the ordered record
  // of writes from both the engine and the scene, since the scene records into the same calls.
  std::vector<VideoCall> SettingCalls() const {
    std::vector<VideoCall> out;
    for (const VideoCall &c : engine.calls)
      if (c.name.rfind("List", 0) != 0) out.push_back(c);
    return out;
  }

  VideoItemsDisplay display;
};

// A value between two levels goes to the row at the smaller distance: 250000 gives row 1 and
// 320000 row 2. Values beyond the ends take the end rows, so 150000 gives row 0 and 5e6 row 4.
TEST_F(VideoSettingsTest, FillListSelectsTheNearestLevelTheEarlierOnATie) {
  struct Case {
    float complexity;
    int row;
  };
  for (const Case c : {Case{250000, 1}, Case{320000, 2}, Case{150000, 0}, Case{5e6f, 4}}) {
    scene.complexity = c.complexity;
    FillList(display, Item(VideoIdc::SceneComplexity), true);
    EXPECT_EQ(display.List(VideoIdc::SceneComplexity).GetCurSel(), c.row) << c.complexity;
  }
  EXPECT_EQ(display.Rows(VideoIdc::SceneComplexity),
            (std::vector<std::string>{"STR_TERRAIN_50", "STR_TERRAIN_25", "STR_TERRAIN_12_5", "STR_TERRAIN_6_25",
                                      "STR_TERRAIN_3_125"}));
}

// The first fill already selects row 2 for the scene's starting complexity, but silently. The
// second fill selects the same row and still reports it, so the event depends on the silent flag
// and not on a change of row.
TEST_F(VideoSettingsTest, TheSelectionEventFiresOnlyWhenNotSilent) {
  FillList(display, Item(VideoIdc::SceneComplexity), true);
  EXPECT_TRUE(display.events.empty());
  FillList(display, Item(VideoIdc::SceneComplexity), false);
  EXPECT_EQ(display.events, (std::vector<std::pair<int32_t, int32_t>>{{VideoIdc::SceneComplexity, 2}}));
}

// The engine and scene limits decide which levels become rows. A current value above the last
// offered level still selects the nearest row, and a list left without rows selects nothing.
TEST_F(VideoSettingsTest, UnsupportedLevelsAreLeftOutAndRowsKeepTheLevelIndex) {
  scene.shadowQuality = 4;
  FillList(display, Item(VideoIdc::ShadowQuality), true);
  CListBoxContainer &shadow = display.List(VideoIdc::ShadowQuality);
  ASSERT_EQ(shadow.GetSize(), 3);
  EXPECT_EQ(shadow.GetCurSel(), 2);
  // Row 2 writes shadow quality 3, so here the value written is the row's level index plus one.
  // The scene must get the new quality before the engine applies its shadow settings, and the
  // recorded order holds this.
  ApplySelection(display, Item(VideoIdc::ShadowQuality), 2);
  EXPECT_EQ(scene.shadowQuality, 3);
  EXPECT_EQ(SettingCalls(), (std::vector<VideoCall>{{"SetShadowQuality", {3}}, {"ApplyShadowSettings", {}}}));

  // The reference to the shadow list stays good over the refill, because FillList changes the rows
  // of the same control. The extra level turns three rows into four.
  engine.topShadowLevel = true;
  FillList(display, Item(VideoIdc::ShadowQuality), true);
  EXPECT_EQ(shadow.GetSize(), 4);

  // The necessary grid is the finest one offered: with 12.5 the rows for 6.25 and 3.125 drop out,
  // leaving 50, 25 and 12.5.
  scene.minGrid = 12.5f;
  FillList(display, Item(VideoIdc::TerrainGrid), true);
  EXPECT_EQ(display.Rows(VideoIdc::TerrainGrid),
            (std::vector<std::string>{"STR_TERRAIN_50", "STR_TERRAIN_25", "STR_TERRAIN_12_5"}));

  // A maximum of 1 gives the levels 0 and 1. The current level 3 has no row, so the nearest one,
  // row 1, is selected.
  engine.maxLevelA = 1, engine.levelA = 3;
  FillList(display, Item(VideoIdc::QualityLevelA), true);
  EXPECT_EQ(display.List(VideoIdc::QualityLevelA).GetSize(), 2);
  EXPECT_EQ(display.List(VideoIdc::QualityLevelA).GetCurSel(), 1);

  // A maximum of -1 means no level at all, not even level 0. This fill is not silent, yet no event
  // may come, since there is no row to report.
  engine.maxLevelA = -1;
  FillList(display, Item(VideoIdc::QualityLevelA), false);
  EXPECT_EQ(display.List(VideoIdc::QualityLevelA).GetSize(), 0);
  EXPECT_EQ(display.List(VideoIdc::QualityLevelA).GetCurSel(), -1);
  EXPECT_TRUE(display.events.empty());
}

TEST_F(VideoSettingsTest, ARowValueOutsideTheLevelsWritesNothing) {
  engine.maxLevelB = 4;
  FillList(display, Item(VideoIdc::QualityLevelB), true);
  CListBoxContainer &list = display.List(VideoIdc::QualityLevelB);
  // The row's stored value, not its position, names the level to apply. Giving row 0 the value 9
  // puts it above the maximum of 4.
  list.SetValue(0, 9);
  ApplySelection(display, Item(VideoIdc::QualityLevelB), 0);
  ApplySelection(display, Item(VideoIdc::QualityLevelB), -1);
  // The engine sees one write in all from the two applies above, and its value is 0. Neither the
  // level 9 nor the row -1 may reach it as a quality level.
  EXPECT_EQ(engine.CallsOf("SetQualityLevelB"), (std::vector<VideoCall>{{"SetQualityLevelB", {0}}}));
  ApplySelection(display, Item(VideoIdc::QualityLevelB), 2);
  EXPECT_EQ(engine.levelB, 2);
}

// The texts come from the level functions directly, without a list. The engine's modes, rates and
// limits are set first because the texts of several items are built from them.
TEST_F(VideoSettingsTest, LevelTexts) {
  engine.displayModes = {{0, 0, 0}, {1280, 1024, 32}};
  engine.refreshRates = {0, 75};
  engine.levelKMask = 0b110;
  engine.maxLevelD = 6;
  struct Case {
    int32_t idc;
    int level;
    const char *text;
  };
  const Case cases[] = {
      {VideoIdc::DisplayModeList, 0, "STR_WINDOWED"},     {VideoIdc::DisplayModeList, 1, "1280 x 1024 x 32"},
      {VideoIdc::RefreshRate, 0, "STR_DISP_DEFAULT"},     {VideoIdc::RefreshRate, 1, "75 Hz"},
      {VideoIdc::QualityLevelK, 0, "STR_TERRAIN_12_5"},   {VideoIdc::QualityLevelK, 2, "STR_TERRAIN_3_125"},
      {VideoIdc::QualityLevelD, 0, "STR_DISP_OPT_DISABLED"}, {VideoIdc::QualityLevelD, 4, "STR_TERRAIN_3_125"},
      {VideoIdc::QualityLevelD, 6, "6"},                  {VideoIdc::Postprocess, 1, "STR_TERRAIN_25"},
      {VideoIdc::InterfaceScale, 0, "STR_VERY_SMALL"},    {VideoIdc::OverallQuality, 0, "STR_TERRAIN_50"},
  };
  // A mode of 0 x 0 x 0 reads as windowed and a rate of 0 as the default. Levels of QualityLevelD
  // beyond the named texts show as their number, so level 6 gives "6".
  for (const Case &c : cases) EXPECT_STREQ(Item(c.idc).text(c.level).Data(), c.text) << c.idc << " " << c.level;
  // The mask 0b110 adds the values 2 and 4 for its two set bits, while 1 is in the list although
  // bit 0 is clear. This is why level 2 of QualityLevelK above has the text for the value 4.
  EXPECT_EQ(LevelKValues(), (std::vector<int32_t>{1, 2, 4}));
}

TEST_F(VideoSettingsTest, UnknownLevelsReportAndShowLevelZero) {
  // The capture has to be in place before the list is filled, because the error is reported while
  // the row texts are being made.
  controltest::ErrorLines capture;
  engine.maxAnisotropy = 5;
  FillList(display, Item(VideoIdc::Anisotropy), true);
  // Levels 0 to 5 give six rows. The last has no text of its own, so it borrows the text of level
  // 0 and the error line tells of it; the row is not dropped, which would shift later rows.
  ASSERT_EQ(display.List(VideoIdc::Anisotropy).GetSize(), 6);
  EXPECT_STREQ(display.List(VideoIdc::Anisotropy).GetText(5).Data(), "STR_DISP_OPT_DISABLED");
  EXPECT_TRUE(capture.Has("Unsupported anisotropy level"));
  EXPECT_STREQ(Item(VideoIdc::Postprocess).text(4).Data(), "STR_DISABLED");
  EXPECT_TRUE(capture.Has("Unsupported postprocess effects level"));
}

// A translated format is used only if its conversions fit the numbers to be printed. Handing
// integers to %s or %n, or one rate to four %d, would be undefined behaviour in a printf-style
// call, so such a format is shown as plain text.
TEST_F(VideoSettingsTest, AFormatFromTheStringTableWithOtherConversionsIsShownAsItIs) {
  LoadStrings("LANGUAGE,English\nSTR_RESOLUTION_FORMAT,%s x %n\nSTR_REFRESH_RATE_FORMAT,%d %d %d %d\n");
  engine.displayModes = {{800, 600, 16}};
  engine.refreshRates = {60};
  EXPECT_STREQ(Item(VideoIdc::DisplayModeList).text(0).Data(), "%s x %n");
  EXPECT_STREQ(Item(VideoIdc::RefreshRate).text(0).Data(), "%d %d %d %d");
}

// The share compares the render size with the current screen size: 640 of 1280 and 512 of 1024
// both make 50%.
TEST_F(VideoSettingsTest, RenderResolutionTextsShowTheShareOfTheScreen) {
  engine.renderResolutions = {{1280, 1024, 32}, {640, 512, 32}};
  engine.width = 1280, engine.height = 1024;
  FillList(display, Item(VideoIdc::RenderResolution), true);
  EXPECT_EQ(display.Rows(VideoIdc::RenderResolution),
            (std::vector<std::string>{"1280x1024 (100%)", "640x512 (50%)"}));
  // With a screen size of zero the share is 0%, not the result of a division by zero.
  engine.width = engine.height = 0;
  FillList(display, Item(VideoIdc::RenderResolution), true);
  EXPECT_EQ(display.Rows(VideoIdc::RenderResolution), (std::vector<std::string>{"1280x1024 (0%)", "640x512 (0%)"}));
  // Two fills give two queries: the render resolutions are asked afresh for each fill, unlike the
  // display modes, and making the row texts adds no query.
  EXPECT_EQ(engine.counts["ListRenderResolutions"], 2);
}

TEST_F(VideoSettingsTest, DisplayModesSwitchTheWindowAndTheResolution) {
  engine.displayModes = {{0, 0, 0}, {1024, 768, 32}};
  FillList(display, Item(VideoIdc::DisplayModeList), true);
  // Row 0 is the windowed entry and only switches the window on. Row 1 first leaves windowed mode
  // and then switches the resolution, in that order.
  ApplySelection(display, Item(VideoIdc::DisplayModeList), 0);
  ApplySelection(display, Item(VideoIdc::DisplayModeList), 1);
  EXPECT_EQ(SettingCalls(), (std::vector<VideoCall>{{"SetWindowed", {1}},
                                               {"SetWindowed", {0}},
                                               {"SwitchResolution", {1024, 768, 32}}}));
  // The distance adds the differences of width, height and depth: 224 + 168 + 16 = 408. FillList
  // uses it to find the mode nearest to the current one.
  EXPECT_EQ(Item(VideoIdc::DisplayModeList)
                .Distance(OptionValue::Mode({1024, 768, 32}), OptionValue::Mode({800, 600, 16})),
            408.0f);
  // Fullscreen at 1024 x 768 selects that mode.
  engine.windowed = false, engine.width = 1024, engine.height = 768;
  FillList(display, Item(VideoIdc::DisplayModeList), true);
  EXPECT_EQ(display.List(VideoIdc::DisplayModeList).GetCurSel(), 1);
  // Two fills and two applies share one query, so the mode list is cached until
  // ResetVideoSettingsCaches, which the fixture calls around each test.
  EXPECT_EQ(engine.counts["ListResolutions"], 1);
}

// The engine's new rate 85 stays unseen in the second fill, which works from the cached list. Code
// that changes what the engine can offer must call MarkRefreshRatesStale before the next fill.
TEST_F(VideoSettingsTest, TheRefreshRatesAreAskedAgainOnlyAfterTheStaleMark) {
  engine.refreshRates = {60};
  FillList(display, Item(VideoIdc::RefreshRate), true);
  engine.refreshRates = {60, 85};
  FillList(display, Item(VideoIdc::RefreshRate), true);
  EXPECT_EQ(display.List(VideoIdc::RefreshRate).GetSize(), 1);
  MarkRefreshRatesStale();
  FillList(display, Item(VideoIdc::RefreshRate), true);
  EXPECT_EQ(display.List(VideoIdc::RefreshRate).GetSize(), 2);
  EXPECT_EQ(engine.counts["ListRefreshRates"], 2);
}

// Even the windowed entry comes from the engine's list, so an empty list leaves no row and a
// selection of -1.
TEST_F(VideoSettingsTest, AnEngineWithoutModesGivesAnEmptyList) {
  FillList(display, Item(VideoIdc::DisplayModeList), false);
  EXPECT_EQ(display.List(VideoIdc::DisplayModeList).GetSize(), 0);
  EXPECT_EQ(display.List(VideoIdc::DisplayModeList).GetCurSel(), -1);
}

TEST_F(VideoSettingsTest, LevelKOffersTheMaskedValuesAndWritesTheValue) {
  engine.levelKMask = 0b010;
  EXPECT_EQ(LevelKValues(), (std::vector<int32_t>{1, 2}));
  // The values are cached at their first use. Without this reset the new mask would not be read
  // and the list would still offer 1 and 2.
  ResetVideoSettingsCaches();
  engine.levelKMask = 0b110;
  FillList(display, Item(VideoIdc::QualityLevelK), true);
  // Row 2 stands for the value 4, and the engine gets that value and not the row number.
  ApplySelection(display, Item(VideoIdc::QualityLevelK), 2);
  EXPECT_EQ(engine.CallsOf("SetQualityLevelK"), (std::vector<VideoCall>{{"SetQualityLevelK", {4}}}));
}

// The slider runs from 0 to 2 with gamma 1 in its middle, and each half is linear with a slope of
// its own. In the wide range 0.75 lies at 0.5 and 1.65 at 1.5; gammas outside the range stop at
// the ends, so 0.3 gives 0 and 3.0 gives 2.
TEST_F(VideoSettingsTest, GammaPositions) {
  struct Case {
    float in, out;
  };
  for (const Case c : {Case{0.75f, 0.5f}, Case{1.65f, 1.5f}, Case{0.3f, 0}, Case{3.0f, 2}})
    EXPECT_NEAR(GammaToPosition(c.in), c.out, 1e-6) << c.in;
  for (const Case c : {Case{0.5f, 0.75f}, Case{1.5f, 1.65f}}) EXPECT_NEAR(PositionToGamma(c.in), c.out, 1e-6) << c.in;
  // The narrow range changes the way back from position to gamma. With 0.7 .. 2.0 the position 0.5
  // gives 0.7 + 0.3 * 0.5 = 0.85, and 1.5 gives 1 + 1.0 * 0.5 = 1.5.
  engine.narrowGamma = true, engine.gammaMin = 0.7f, engine.gammaMax = 2.0f;
  for (const Case c : {Case{0.5f, 0.85f}, Case{1.5f, 1.5f}}) EXPECT_NEAR(PositionToGamma(c.in), c.out, 1e-6) << c.in;

  OptionItems items(display, VideoListItems(), VideoSliderItems(), VideoToggleItems());
  engine.defaultGamma = 2.2f;
  items.SetDefault(VideoIdc::Gamma);
  EXPECT_FLOAT_EQ(engine.gamma, PositionToGamma(GammaToPosition(2.2f)));
  // The default passes through the slider position, and the two directions use different ranges
  // here. In the wide range 2.2 lies at 1 + 1.2 / 1.3 = 1.9230769, and in the narrow range that
  // position gives a gamma of the same number, not 2.2.
  EXPECT_NEAR(engine.gamma, 1.9230769f, 1e-6);
  items.OnSliderPosChanged(VideoIdc::Gamma, 1.5f);
  EXPECT_FLOAT_EQ(engine.gamma, 1.5f);
  EXPECT_EQ(display.Text(VideoIdc::GammaText), "1.5");
}

TEST_F(VideoSettingsTest, TheViewDistanceSliderRunsOnALogarithmicScale) {
  const OptionSliderItem &item = VideoSliderItem(VideoIdc::ViewDistance);
  InitSlider(display, item);
  CSliderContainer &slider = display.Slider(VideoIdc::ViewDistance);
  // The ends are the natural logarithms of 500 and 10000. The line step is a hundredth of the span
  // of 2.9957323 and the page step a tenth, so one step changes the distance by a constant factor.
  EXPECT_NEAR(slider.GetMinimum(), 6.2146081f, 1e-6);
  EXPECT_NEAR(slider.GetMaximum(), 9.2103404f, 1e-6);
  EXPECT_NEAR(slider.GetLineStep(), 0.0299573f, 1e-6);
  EXPECT_NEAR(slider.GetPageStep(), 0.299573f, 1e-6);
  EXPECT_EQ(slider.GetStepGrid(), 0);
  EXPECT_NEAR(slider.GetThumbPos(), std::log(900.0f), 1e-5);

  OptionItems items(display, VideoListItems(), VideoSliderItems(), VideoToggleItems());
  EXPECT_TRUE(items.OnSliderPosChanged(VideoIdc::ViewDistance, std::log(1000.0f)));
  EXPECT_NEAR(scene.GetViewDistance(), 1000.0f, 1e-3);
  EXPECT_EQ(display.Text(VideoIdc::ViewDistanceText), "1000");

  // The scene may accept less than the slider asks for. The text is read back from the scene and
  // shows 5000, while the thumb stays where the user put it, at the logarithm of 10000.
  scene.maxViewDistance = 5000;
  slider.SetThumbPos(std::log(10000.0f));
  items.OnSliderPosChanged(VideoIdc::ViewDistance, std::log(10000.0f));
  EXPECT_EQ(display.Text(VideoIdc::ViewDistanceText), "5000");
  EXPECT_NEAR(slider.GetThumbPos(), std::log(10000.0f), 1e-6);
}

TEST_F(VideoSettingsTest, OverallQualityIsTheHigherOfSceneAndEngine) {
  struct Case {
    int scene, engine, level;
  };
  // The higher of the two numbers is brought to a level of 256 units each and kept within 0 .. 4.
  // 600 lies between 512 and 768 and gives level 2, 1100 is held at 4, and negative numbers give
  // 0.
  for (const Case c : {Case{600, 300, 2}, Case{1100, 0, 4}, Case{-5, -5, 0}}) {
    scene.overall = c.scene, engine.overallQuality = c.engine;
    EXPECT_EQ(Item(VideoIdc::OverallQuality).get().i, c.level) << c.scene << " " << c.engine;
  }
  FillList(display, Item(VideoIdc::OverallQuality), true);
  ApplySelection(display, Item(VideoIdc::OverallQuality), 3);
  // Level 3 is written as 3 * 256 = 768, to the scene first and then to the engine.
  EXPECT_EQ(SettingCalls(), (std::vector<VideoCall>{{"ApplyQualityPreset", {768}}, {"ApplyOverallQuality", {768}}}));
}

TEST_F(VideoSettingsTest, AspectPresetsAndTheirMatching) {
  const EngineViewSettings *presets = AspectPresets();
  struct Case {
    int preset;
    float fovLeft, topLeftX, topLeftY;
    bool triple;
  };
  // For presets 1, 2 and 4 the horizontal inset is (1 - 1 / fovLeft) / 2, which centres the
  // interface: a fovLeft of 1.2 gives 0.0833333 and 3.0 gives 0.3333333. The right edge mirrors
  // the left one.
  const Case cases[] = {{0, 1.0f, 0.075f, 0.075f, false},
                        {1, 1.3333334f, 0.125f, 0, false},
                        {2, 1.2f, 0.0833333f, 0, false},
                        {3, 0.9375f, 0, 0.0333333f, false},
                        {4, 3.0f, 0.3333333f, 0, true}};
  for (const Case &c : cases) {
    EXPECT_NEAR(presets[c.preset].fovLeft, c.fovLeft, 1e-6) << c.preset;
    EXPECT_NEAR(presets[c.preset].uiTopLeftX, c.topLeftX, 1e-6) << c.preset;
    EXPECT_NEAR(presets[c.preset].uiTopLeftY, c.topLeftY, 1e-6) << c.preset;
    EXPECT_NEAR(presets[c.preset].uiBottomRightX, 1 - c.topLeftX, 1e-6) << c.preset;
    EXPECT_EQ(presets[c.preset].tripleHead, c.triple) << c.preset;
  }

  // Triple head is not compared.
  EngineViewSettings record;
  record.tripleHead = true;
  engine.SetViewSettings(record);
  // The presets have to be cleared after each change made directly on the engine, so that the
  // comparison is made with the record just set.
  ClearAspectPresets();
  EXPECT_FALSE(IsCustomAspect());
  EXPECT_EQ(Item(VideoIdc::Aspect).get().i, 0);
  FillList(display, Item(VideoIdc::Aspect), true);
  EXPECT_EQ(display.List(VideoIdc::Aspect).GetSize(), 5);

  // No preset has a fovLeft of 1.1, so the current record becomes a sixth entry with index 5,
  // present only while the aspect is custom.
  record.fovLeft = 1.1f;
  engine.SetViewSettings(record);
  ClearAspectPresets();
  EXPECT_TRUE(IsCustomAspect());
  EXPECT_EQ(Item(VideoIdc::Aspect).get().i, 5);
  FillList(display, Item(VideoIdc::Aspect), true);
  EXPECT_EQ(display.List(VideoIdc::Aspect).GetSize(), 6);

  // Index 6 lies past the custom entry and must leave the engine's view as it is.
  Item(VideoIdc::Aspect).set(OptionValue::Int(6));
  EXPECT_FLOAT_EQ(engine.FovLeft(), 1.1f);
  Item(VideoIdc::Aspect).set(OptionValue::Int(1));
  EXPECT_NEAR(engine.FovLeft(), 1.3333334f, 1e-6);
}

TEST_F(VideoSettingsTest, ApplyAspectFitsTheInterfaceAreaToTheFieldOfView) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  struct Case {
    float fovLeft, fovTop, scale;
    float left, top;
  };
  // The area keeps its shape by shrinking in one direction. At 0.9375 by 0.75 the width is 0.85
  // and the height 0.85 * 0.9375 = 0.796875, hence a top of 0.1015625; at 1.3333334 with scale 1
  // the width shrinks to 0.75, hence a left of 0.125.
  const Case cases[] = {
      {0.9375f, 0.75f, 0.85f, 0.075f, 0.1015625f},
      {1.3333334f, 0.75f, 1.0f, 0.125f, 0},
      // A field of view from the profile that cannot be divided by divides
      // as the default record.
      {1.0f, 0, 0.85f, 0.075f, 0.075f},
      {-1.0f, 0.75f, 0.85f, 0.075f, 0.075f},
      {nan, nan, 0.85f, 0.075f, 0.075f},
      {1.0f, std::numeric_limits<float>::infinity(), 0.85f, 0.075f, 0.075f},
  };
  for (const Case &c : cases) {
    // ApplyAspect reads the global scale, so it must be set before the call. The fixture puts the
    // old scale back afterwards.
    IGUIScale = c.scale;
    EngineViewSettings record;
    record.fovLeft = c.fovLeft, record.fovTop = c.fovTop, record.tripleHead = true;
    ApplyAspect(record);
    const EngineViewSettings got = engine.GetViewSettings();
    EXPECT_NEAR(got.uiTopLeftX, c.left, 1e-6) << c.fovLeft << " " << c.fovTop;
    EXPECT_NEAR(got.uiTopLeftY, c.top, 1e-6) << c.fovLeft << " " << c.fovTop;
    EXPECT_NEAR(got.uiBottomRightX, 1 - c.left, 1e-6) << c.fovLeft << " " << c.fovTop;
    EXPECT_NEAR(got.uiBottomRightY, 1 - c.top, 1e-6) << c.fovLeft << " " << c.fovTop;
    EXPECT_TRUE(got.tripleHead);
    // The record's own field of view is kept as given.
    EXPECT_EQ(std::isnan(got.fovTop), std::isnan(c.fovTop));
    // NaN is not equal to itself, so the exact comparison is made only for the other values.
    if (!std::isnan(c.fovTop)) {
      EXPECT_EQ(got.fovTop, c.fovTop);
    }
  }
}

TEST_F(VideoSettingsTest, DefaultInterfaceScaleByScreenHeight) {
  struct Case {
    int32_t height;
    float scale;
  };
  // Each limit belongs to the larger height: 768, 1024 and 1050 already take the smaller scale,
  // while 767, 1023 and 1049 keep the larger one. The function returns an index into
  // InterfaceScaleLevels, not the scale.
  for (const Case c : {Case{767, 1.0f}, Case{768, 0.85f}, Case{1023, 0.85f}, Case{1024, 0.7f}, Case{1049, 0.7f},
                       Case{1050, 0.55f}})
    EXPECT_EQ(InterfaceScaleLevels[DefaultInterfaceScaleLevel(c.height)], c.scale) << c.height;
}

TEST_F(VideoSettingsTest, TheWBufferToggleChangesOnlyWhenAvailable) {
  OptionItems items(display, VideoListItems(), VideoSliderItems(), VideoToggleItems());
  engine.isWBuffer = true;
  EXPECT_TRUE(items.OnCreateCtrl(VideoIdc::WBuffer));
  Control *button = dynamic_cast<Control *>(display.GetCtrl(VideoIdc::WBuffer));
  EXPECT_FALSE(button->IsEnabled());
  EXPECT_TRUE(button->IsVisible());
  EXPECT_EQ(display.Text(VideoIdc::WBuffer), "STR_ENABLED");
  // The click on the unavailable toggle still counts as handled, so it returns true, but neither
  // the state nor the engine's calls may change.
  EXPECT_TRUE(items.OnButtonClicked(VideoIdc::WBuffer));
  EXPECT_TRUE(engine.isWBuffer);
  EXPECT_TRUE(engine.CallsOf("SetWBuffer").empty());

  engine.canWBuffer = true;
  // The enabled state is set when the control is created, so a change in availability shows only
  // after OnCreateCtrl runs again.
  items.OnCreateCtrl(VideoIdc::WBuffer);
  EXPECT_TRUE(button->IsEnabled());
  items.OnButtonClicked(VideoIdc::WBuffer);
  EXPECT_FALSE(engine.isWBuffer);
  EXPECT_EQ(display.Text(VideoIdc::WBuffer), "STR_DISABLED");
}

TEST_F(VideoSettingsTest, KeptValuesComeBackAndDefaultsAreWritten) {
  OptionItems items(display, VideoListItems(), VideoSliderItems(), VideoToggleItems());
  engine.levelA = 2;
  scene.SetViewDistance(1500);
  items.SaveAll();
  // Sliders keep their position and not the setting, so the view distance is held as its
  // logarithm. The way back through the exponential in floats is why the restored distance is
  // compared with a tolerance of 0.01.
  EXPECT_NEAR(items.KeptPosition(VideoIdc::ViewDistance), std::log(1500.0f), 1e-6);
  engine.levelA = 0;
  scene.SetViewDistance(700);
  items.RestoreValue(VideoIdc::QualityLevelA);
  items.RestoreValue(VideoIdc::ViewDistance);
  EXPECT_EQ(engine.levelA, 2);
  EXPECT_NEAR(scene.GetViewDistance(), 1500.0f, 0.01f);

  items.SetDefault(VideoIdc::QualityLevelA);
  EXPECT_EQ(engine.levelA, 1);
  // Without a default, nothing is written.
  engine.calls.clear();
  items.SetDefault(VideoIdc::ViewDistance);
  items.SetDefault(VideoIdc::DisplayModeList);
  items.SetDefault(VideoIdc::RefreshRate);
  EXPECT_TRUE(engine.calls.empty());
  EXPECT_NEAR(scene.GetViewDistance(), 1500.0f, 0.01f);
  // The overall quality's default is the engine's on its 0 .. 1024 scale.
  items.SetDefault(VideoIdc::OverallQuality);
  // 512 is level 2 on the scale of 256 per level, and the default takes the same path as a
  // selection: the scene's preset first, then the engine's.
  EXPECT_EQ(SettingCalls(), (std::vector<VideoCall>{{"ApplyQualityPreset", {512}}, {"ApplyOverallQuality", {512}}}));
}

TEST_F(VideoSettingsTest, EventsOfIdcsWithoutItemsAreNotTaken) {
  OptionItems items(display, VideoListItems(), VideoSliderItems(), VideoToggleItems());
  EXPECT_FALSE(items.OnCreateCtrl(999));
  EXPECT_FALSE(items.OnLBSelChanged(999, 0));
  // An idc is looked up only among the items of the event's own kind: SceneComplexity is a list
  // and no slider, and Gamma is a slider and no toggle. Returning false leaves the event to other
  // handlers.
  EXPECT_FALSE(items.OnSliderPosChanged(VideoIdc::SceneComplexity, 1));
  EXPECT_FALSE(items.OnButtonClicked(VideoIdc::Gamma));
  EXPECT_TRUE(items.OnCreateCtrl(VideoIdc::SceneComplexity));
  EXPECT_EQ(display.List(VideoIdc::SceneComplexity).GetSize(), 5);
  // Creating the control fills the list silently, so opening a screen does not look like a choice
  // by the user.
  EXPECT_TRUE(display.events.empty());
  // A screen without the control is left alone.
  ControlsContainer empty;
  FillList(empty, Item(VideoIdc::SceneComplexity), false);
  ApplySelection(empty, Item(VideoIdc::SceneComplexity), 1);
  ClickToggle(empty, VideoToggleItems()[0]);
  EXPECT_TRUE(SettingCalls().empty());
}

} // namespace
