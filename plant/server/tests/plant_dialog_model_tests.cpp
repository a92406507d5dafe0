#include "plant/server/plant_dialog_model.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>

namespace {

std::unique_ptr<PlantHeader> header() {
    auto h = std::make_unique<PlantHeader>();
    std::memset(h.get(), 0, sizeof *h);
    h->water = 0.5;
    h->fertilizer = 0.4;
    h->light = 0.3;
    h->temperature = 21.0;
    h->idealWater = 0.6;
    h->idealFertilizer = 0.7;
    h->idealLight = 0.8;
    h->idealTemperature = 19.0;
    h->potColour = ColourKey{9, 10, 20, 30};
    h->saucerColour = ColourKey{8, 40, 50, 60};
    h->defaultPotColour = ColourKey{1, 10, 20, 30};
    h->defaultSaucerColour = ColourKey{2, 70, 80, 90};
    h->flags = PF_HAS_IMAGE | PF_WELCOMED;
    return h;
}

// What the dialog sees of the plant: the worker's snapshot of it.
PlantSnapshot shown(const PlantHeader& h) {
    return takePlantSnapshot(h, -1.0);
}

// OK as it reaches the plant: the change level the dialog posts, and the
// request the worker stores.
int store(const WorkingCopies& working, PlantHeader& h) {
    const int level = careChangeLevel(working, shown(h));
    applyCareRequest(careRequest(working), h);
    return level;
}

TEST(PlantAgeText, ShowsTheTwoLargestUnitsWithTheirPlurals) {
    constexpr std::uint32_t hour = 3600, day = 24 * hour;
    const struct {
        std::uint32_t steps, stepSeconds;
        const char* text;
    } cases[] = {
        {0, hour, "0 hours"},
        {1, hour, "1 hour"},
        {2, hour, "2 hours"},
        {59, 60, "0 hours"},
        {25, hour, "1 day, 1 hour"},
        {48, hour, "2 days, 0 hours"},
        {30, day, "1 month, 0 days"},
        {31, day, "1 month, 1 day"},
        {400, day, "1 year, 1 month"},
        {800, day, "2 years, 2 months"},
        // 136 years of one-second steps: the product needs more than 32 bits.
        {4000000000u, 60, "7716 years, 0 months"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(plantAgeText(c.steps, c.stepSeconds), c.text) << c.steps << " steps of " << c.stepSeconds << " s";
}

TEST(PlantDialogTexts, HealthTemperatureAndBars) {
    EXPECT_EQ(healthText(0.873), "87 %");
    EXPECT_EQ(healthText(1.0), "100 %");
    EXPECT_EQ(healthText(0.0), "Dead");
    EXPECT_EQ(healthText(-1.0), "Unknown");
    EXPECT_EQ(healthPercent(-1.0), 0) << "unknown counts as 0";

    const struct {
        int percent;
        Rgb colour;
    } bars[] = {{100, {0, 230, 0}},  {71, {0, 230, 0}}, {70, {230, 230, 0}},
                {31, {230, 230, 0}}, {30, {230, 0, 0}}, {0, {230, 0, 0}}};
    for (const auto& b : bars) EXPECT_EQ(healthBarColour(b.percent), b.colour) << b.percent;

    EXPECT_EQ(temperatureText(20.0, 0),
              "20 \xB0"
              "C");
    EXPECT_EQ(temperatureText(20.0, 1),
              "68 \xB0"
              "F");
    EXPECT_EQ(temperatureText(0.0, 7),
              "32 \xB0"
              "F")
        << "any unit but 0 is Fahrenheit";

    EXPECT_EQ(lightSwatchGrey(1.0), 255);
    EXPECT_EQ(lightSwatchGrey(0.0), 0);
    EXPECT_EQ(lightSwatchGrey(0.0625), 127) << "the fourth root of 1/16 is one half";

    EXPECT_EQ(barFillWidth(200, 0.5), 100);
    EXPECT_EQ(barFillWidth(200, 1.7), 200);
    EXPECT_EQ(barFillWidth(200, -0.1), 0);
}

TEST(BrightnessPercent, TypedTextIsReadFromItsFirstFourCharactersAndKeptIn80To120) {
    const struct {
        const char* text;
        int old, percent;
    } cases[] = {
        {"110", 100, 110},  {"80", 100, 80},    {"120", 100, 120}, {"150", 110, 100}, {"79", 110, 100},
        {"-90", 110, 100},  {"abc", 90, 90},    {"", 95, 95},      {"1000", 90, 100}, {"0110", 90, 110},
        {"11055", 90, 100}, {"110 5", 90, 110}, {"95%", 90, 95},
    };
    for (const auto& c : cases) EXPECT_EQ(brightnessPercentFromText(c.text, c.old), c.percent) << '"' << c.text << '"';
}

TEST(BrightnessPercent, EveryPercentComesBackAsStored) {
    auto h = header();
    for (int percent = kMinBrightnessPercent; percent <= kMaxBrightnessPercent; ++percent) {
        WorkingCopies working = loadWorkingCopies(shown(*h), ScreenRect{});
        working.brightnessPercent = percent;
        store(working, *h);
        EXPECT_EQ(loadWorkingCopies(shown(*h), ScreenRect{}).brightnessPercent, percent);
    }
}

TEST(WorkingCopies, HeldButtonsStopAtOneAndConsumptionIsNotUndone) {
    double water = 0.5;
    for (int press = 0; press < 20; ++press) water = addCare(water);
    EXPECT_NEAR(water, 0.7, 1e-9);
    for (int press = 0; press < 200; ++press) water = addCare(water);
    EXPECT_EQ(water, 1.0);

    auto h = header();
    WorkingCopies working = loadWorkingCopies(shown(*h), ScreenRect{});
    working.water = 0.8;  // the user watered
    h->water = 0.45;      // and the worker consumed 0.05 meanwhile
    h->fertilizer = 0.3;
    synchronise(working, shown(*h));
    EXPECT_NEAR(working.water, 0.75, 1e-12);
    EXPECT_NEAR(working.fertilizer, 0.3, 1e-12);
    synchronise(working, shown(*h));
    EXPECT_NEAR(working.water, 0.75, 1e-12) << "what was taken off once is not taken again";

    store(working, *h);
    EXPECT_NEAR(h->water, 0.75, 1e-12);
    EXPECT_NEAR(h->fertilizer, 0.3, 1e-12);

    // The worker takes the request a pass later: what that pass consumed
    // comes off too, and the levels stay within 0 .. 1.
    working = loadWorkingCopies(shown(*h), ScreenRect{});
    working.water = 0.95;
    working.fertilizer = 0.02;
    const CareRequest care = careRequest(working);
    h->water = 0.70;
    h->fertilizer = 0.25;
    applyCareRequest(care, *h);
    EXPECT_NEAR(h->water, 0.90, 1e-12);
    EXPECT_EQ(h->fertilizer, 0.0);
}

// The user presses OK, and opens the dialog again before the worker has
// taken the values: they show as left, and the water added is counted once,
// whether the worker takes them before the next refresh or after it.
TEST(WorkingCopies, AnOkTheWorkerTakesLaterIsCountedOnce) {
    for (bool takenAtOnce : {true, false}) {
        SCOPED_TRACE(takenAtOnce);
        auto h = header();  // water 0.5
        WorkingCopies first = loadWorkingCopies(shown(*h), ScreenRect{});
        first.water = 0.7;
        CareRequest care = careRequest(first);
        care.serial = 1;
        WorkingCopies reopened = loadWorkingCopies(care, ScreenRect{1, 2, 3, 4});
        EXPECT_EQ(reopened.water, 0.7);
        EXPECT_EQ(reopened.rectAtOpening.right, 3);
        if (!takenAtOnce) {
            h->water = 0.45;  // a pass consumed 0.05 before taking the OK
            synchronise(reopened, shown(*h));
            EXPECT_NEAR(reopened.water, 0.65, 1e-12);
        }
        // The worker takes the OK: what it consumed since the first dialog
        // looked comes off; the snapshot says the OK is in.
        applyCareRequest(care, *h);
        PlantSnapshot plant = shown(*h);
        plant.appliedCareSerial = 1;
        synchronise(reopened, plant);
        EXPECT_NEAR(reopened.water, h->water, 1e-12) << "the addition is not counted twice";
        h->water -= 0.1;  // and later consumption shows as before
        plant = shown(*h);
        plant.appliedCareSerial = 1;
        synchronise(reopened, plant);
        EXPECT_NEAR(reopened.water, h->water, 1e-12);
        // OK again: nothing more is added.
        applyCareRequest(careRequest(reopened), *h);
        EXPECT_NEAR(h->water, takenAtOnce ? 0.6 : 0.55, 1e-12);
    }
}

TEST(WorkingCopies, OkStoresTheValuesAndSaysWhetherTheDrawingChanged) {
    auto h = header();
    WorkingCopies working = loadWorkingCopies(shown(*h), ScreenRect{});
    working.water = 0.9;
    working.temperature = 30.0;
    working.growWhileOff = true;
    EXPECT_EQ(store(working, *h), 0) << "care values alone need no new drawing";
    EXPECT_EQ(h->water, 0.9);
    EXPECT_EQ(h->temperature, 30.0);
    EXPECT_EQ(h->flags, PF_HAS_IMAGE | PF_WELCOMED | PF_GROW_WHILE_OFF) << "other flags unchanged";

    working = loadWorkingCopies(shown(*h), ScreenRect{});
    working.brightnessPercent = 110;
    EXPECT_EQ(store(working, *h), kChangeBrightness);
    EXPECT_NEAR(h->brightness, 0.1, 1e-12);

    working = loadWorkingCopies(shown(*h), ScreenRect{});
    setDefaultColours(working, shown(*h));
    EXPECT_EQ(working.changeLevel, kChangeColours);
    EXPECT_EQ(store(working, *h), kChangeColours);
    EXPECT_EQ(h->saucerColour.red, 90);
    EXPECT_EQ(h->saucerColour.blue, 70);
    EXPECT_EQ(h->saucerColour.weight, 8) << "the weight stays the species'";
    EXPECT_EQ(h->potColour.weight, 9);

    working = loadWorkingCopies(shown(*h), ScreenRect{});
    setDefaultColours(working, shown(*h));
    EXPECT_EQ(working.changeLevel, 0) << "colours already at their defaults";
}

TEST(WorkingCopies, TheAutomaticCareSystemSetsTheIdealValues) {
    auto h = header();
    WorkingCopies working = loadWorkingCopies(shown(*h), ScreenRect{});
    working.automaticCare = true;
    working.water = 0.1;
    EXPECT_EQ(store(working, *h), 0);
    EXPECT_EQ(h->water, 0.6);
    EXPECT_EQ(h->fertilizer, 0.7);
    EXPECT_EQ(h->light, 0.8);
    EXPECT_EQ(h->temperature, 19.0);
    EXPECT_TRUE(h->flags & PF_ACS);

    working = loadWorkingCopies(shown(*h), ScreenRect{});
    EXPECT_TRUE(working.automaticCare);
    working.automaticCare = false;
    store(working, *h);
    EXPECT_FALSE(h->flags & PF_ACS);
    EXPECT_TRUE(h->flags & PF_WELCOMED);
}

}  // namespace

TEST(PlantDialogPosition, OpensBesideThePlantAndInsideTheClientArea) {
    const ScreenRect screen{0, 0, 1280, 1024};
    const struct {
        ScreenRect plant;
        DialogPoint expected;
        const char* where;
    } cases[] = {
        // Room to the right and below the centre: the dialog starts there.
        {{100, 100, 300, 400}, {200, 250}, "right of and below the centre"},
        // Near the right and bottom edges: left of and above the centre.
        {{1000, 700, 1200, 1000}, {1100 - 350, 850 - 300}, "left of and above the centre"},
        // The centre beyond the right edge: left of the plant's left edge.
        {{1200, 100, 1500, 300}, {1200 - 350, 200}, "left of a plant leaving the screen"},
        // The centre left of the screen: right of the plant.
        {{-300, 100, -100, 300}, {0, 200}, "at the screen's edge, never outside"},
        {{-600, 100, 40, 300}, {40, 200}, "beyond the plant's right edge"},
    };
    for (const auto& c : cases) {
        const DialogPoint at = plantDialogPosition(350, 300, screen, c.plant, DialogPoint{7, 9});
        EXPECT_EQ(at.x, c.expected.x) << c.where;
        EXPECT_EQ(at.y, c.expected.y) << c.where;
    }
}
