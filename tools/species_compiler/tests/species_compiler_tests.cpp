/*
 * Compiles one tiny species description, first as it stands and then with one change per case, and
 * checks what comes out. Each changed case parses a fresh copy of the base text, applies its
 * change and passes the JSON to the compiler. Refused cases must give an exact reason and empty
 * the output, while cases at a limit must compile into bytes that the plant loader also takes. The
 * base text has to compile by itself, or no refusal could be put down to the change made.
 */
#include "tools/species_compiler/species_compiler.h"

#include <gtest/gtest.h>

#include <cstring>
#include <ostream>
#include <string>
#include <vector>

#include "plant/engine/plant_file.h"

namespace {

using nlohmann::json;

// The cases reach into this text by key, so renaming "leaf", "stem" or "tip" here means changing
// them too. On a mutable JSON object, operator[] adds a missing key instead of failing, so a stale
// path would build a stray entry and test something else.
const char* const kBaseSpecies = R"json({
  // The smallest species the compiler accepts that still has each part the
  // refusal cases change: a curve, a mesh, an organ class, a rule, an icon.
  "name": "Test Plant",
  "careTips": "",
  "header": {
    "stepSeconds": 3600,
    "startTime": 946684800,
    "unitHeight": 0.01,
    "anchor": [0.5, 0.9],
    "width": [0.1, 0.2],
    "height": [0.1, 0.2],
    "rectangle": [0.4, 0.7, 0.6, 0.9],
    "ideal": {"water": 1, "fertilizer": 1, "temperature": 20, "light": 1},
    "start": {"water": 1, "fertilizer": 1, "temperature": 20, "light": 1}
  },
  "pot": {"label": "Pot", "colour": "#a05030"},
  "saucer": {"label": "Saucer", "colour": "#a05030"},
  "environment": {
    "waterUseByCount": 0, "waterUseByTemperature": 0, "fertilizerUseByCount": 0,
    "seasonCurve": [[0, 1], [364, 1]],
    "growthByTemperature": 1, "growthByLight": 1, "moistureByWater": 0.5, "nutrientByFertilizer": 0.5
  },
  "colours": {"green": {"keys": ["#30a040"]}},
  "materials": {"leaf": {"fill": {"front": "green"}, "moisturePosition": 0, "nutrientPosition": 0}},
  "meshes": {"leaf": {"shape": "blade", "segments": 2, "material": "leaf"}},
  "appearances": {"unseen": {}},
  "organClasses": {
    "stem": {
      "appearance": "unseen", "widthFactor": 1, "lengthFactor": 1,
      "bendByDevelopment": 0, "sizeByMoisture": 1, "droopByMoisture": 1, "declineChanceByDay": 0,
      "declineChanceByMoisture": 0, "nutrientDeclineChance": 0, "declineChanceByDevelopment": 0,
      "creationBySeason": 1, "vitalityByAge": 1, "creationByParentMoisture": 1, "creationByGrowth": 1,
      "budgetByGrowth": 1, "growthByMoisture": 1, "growthByNutrient": 1, "trackingByDevelopment": 0,
      "growthBySeason": 1,
      "moistureRates": [-0.01, 0.01, 0], "nutrientRates": [-0.01, 0.01, 0], "declineFactors": [1, 1],
      "moisture": [0, 0.2, 0.8, 1], "nutrient": [0, 0.2, 0.8, 1]
    }
  },
  "placements": {"tip": {"direction": 0, "turn": 0}},
  "nodeTypes": {
    "stem": {
      "organClass": "stem", "sizeX": 1, "sizeY": 1, "sizeZ": 1,
      "rules": [{"child": "stem", "maxChildren": 1, "chance": 0, "placement": "tip"}]
    }
  },
  "body": [{"type": "stem"}],
  "icon": {
    "palette": {},
    "rows": [
      "................................", "................................",
      "................................", "................................",
      "................................", "................................",
      "................................", "................................",
      "................................", "................................",
      "................................", "................................",
      "................................", "................................",
      "................................", "................................",
      "................................", "................................",
      "................................", "................................",
      "................................", "................................",
      "................................", "................................",
      "................................", "................................",
      "................................", "................................",
      "................................", "................................",
      "................................", "................................"
    ]
  }
})json";

// The last argument lets the parser skip comments; without it the // lines at the top of the text
// would make it throw. Each call parses anew, so a change made by one case can't reach the next.
json baseSpecies() {
    return json::parse(kBaseSpecies, nullptr, true, true);
}

// Returns a reference into d, so pushing or editing rules through it changes the description
// itself.
json& stemRules(json& d) {
    return d["nodeTypes"]["stem"]["rules"];
}

// Goes in through the text entry point, so comment handling is covered as well. Loading is an
// ASSERT because the checks after it read the loaded plant. The record size of 312 is 304 plus the
// 8 rule counters that the rule count cases rely on.
TEST(SpeciesCompiler, BaseSpeciesCompilesIntoAPlantFileThatLoads) {
    std::vector<std::uint8_t> bytes;
    std::string error;
    ASSERT_TRUE(compileSpeciesText(kBaseSpecies, bytes, error)) << error;
    EXPECT_EQ(error, "");
    Plant plant;
    ASSERT_EQ(loadPlantMemory(plant, bytes.data(), bytes.size()), PLANT_OK);
    const PlantHeader& h = plant.header();
    EXPECT_STREQ(h.plantName, "Test Plant");
    EXPECT_EQ(h.stepSeconds, 3600u);
    EXPECT_EQ(h.nodeRecordSize, 312u);
    EXPECT_EQ(h.nodeCount, 2u);  // the root and the stem of the body
    EXPECT_EQ(plant.node(1).parent, 0);
    EXPECT_EQ(plant.ruleCounts(0)[0], 1);
    EXPECT_GT(h.maxMeshFaces, 0u);
    const std::uint8_t iconDirectory[6] = {0, 0, 1, 0, 1, 0};
    EXPECT_EQ(std::memcmp(h.icon, iconDirectory, sizeof(iconDirectory)), 0);
}

// The closing brace is the tenth character of the text, hence column 10. Only the prefix and the
// position are compared, not the rest of the message. The output starts with three bytes so that
// finding it empty proves it was cleared.
TEST(SpeciesCompiler, TextThatIsNotJsonIsRefusedWithWhereItBroke) {
    std::vector<std::uint8_t> bytes{1, 2, 3};
    std::string error;
    EXPECT_FALSE(compileSpeciesText("{\"name\": }", bytes, error));
    EXPECT_EQ(error.rfind("not valid JSON: ", 0), 0u) << error;
    EXPECT_NE(error.find("line 1, column 10"), std::string::npos) << error;
    EXPECT_TRUE(bytes.empty());
}

// One change to the base species and the reason the compiler gives for
// refusing it, prefixed by the part of the description it concerns.
struct SpeciesCase {
    // Becomes part of the test's name, so keep it to letters, digits and underscores and unique
    // within its table.
    const char* name;
    void (*change)(json& description);
    // Compared whole, prefix included; the accepted cases leave it empty and it isn't read there.
    const char* reason;
};

// Where there is a numeric limit, the value is mostly one step past it: 32 characters for 31, 25
// segments for 24, 9 rules for 8. The misspelt field is added beside the correct "direction", so
// the refusal comes from the unknown name and not from a missing one. The lambdas must not
// capture, since they are stored as plain function pointers.
const SpeciesCase kRefused[] = {
    {"descending_curve", [](json& d) { d["environment"]["seasonCurve"] = json::parse("[[364, 1], [0, 1]]"); },
     "environment: curve x values must ascend"},
    {"long_name", [](json& d) { d["name"] = std::string(32, 'n'); }, "header: name is longer than 31 characters"},
    {"long_care_tips", [](json& d) { d["careTips"] = std::string(516, 't'); },
     "header: careTips is longer than 515 characters"},
    {"mesh_parameter_out_of_range", [](json& d) { d["meshes"]["leaf"]["segments"] = 25; },
     "mesh leaf: segments must lie within 1.000000 .. 24.000000"},
    {"short_icon_row", [](json& d) { d["icon"]["rows"][3] = std::string(20, '.'); },
     "header: icon: icon row 3 must be 32 characters"},
    {"thresholds_out_of_order",
     [](json& d) {
         // Only the middle comparison fails: 0 <= 0.8 and 0.2 <= 1 hold, but 0.8 < 0.2 does not.
         d["organClasses"]["stem"]["moisture"] = {0, 0.8, 0.2, 1};
     },
     "organ class stem: moisture must be in order min <= low < high <= max"},
    // The default node record has 8 rule counters.
    {"too_many_rules",
     [](json& d) {
         while (stemRules(d).size() < 9) stemRules(d).push_back(stemRules(d)[0]);
     },
     "node type stem: more rules than the node records have counters for (nodeRecordSize - 304)"},
    {"max_children_above_127", [](json& d) { stemRules(d)[0]["maxChildren"] = 128; },
     "node type stem: maxChildren is out of range"},
    {"misspelt_field", [](json& d) { d["placements"]["tip"]["drection"] = 0; },
     "placement tip: unknown field \"drection\""},
};

// The limits of the refused cases, just kept: these compile.
const SpeciesCase kAccepted[] = {
    {"name_of_31_characters", [](json& d) { d["name"] = std::string(31, 'n'); }, ""},
    {"care_tips_of_515_characters", [](json& d) { d["careTips"] = std::string(515, 't'); }, ""},
    {"twenty_four_segments", [](json& d) { d["meshes"]["leaf"]["segments"] = 24; }, ""},
    {"thresholds_touching_their_limits",
     [](json& d) {
         // Min may equal low and high may equal max; only low and high must differ, as 0.2 and 0.8
         // do here.
         d["organClasses"]["stem"]["moisture"] = {0.2, 0.2, 0.8, 0.8};
     },
     ""},
    {"eight_rules",
     [](json& d) {
         while (stemRules(d).size() < 8) stemRules(d).push_back(stemRules(d)[0]);
     },
     ""},
    {"up_to_127_children", [](json& d) { stemRules(d)[0]["maxChildren"] = 127; }, ""},
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// SpeciesCase. Otherwise a failure would print the struct's raw bytes.
void PrintTo(const SpeciesCase& c, std::ostream* out) {
    *out << c.name;
}

// Replaces the default numeric suffix, so a failing case can be picked out or filtered by name.
std::string caseName(const ::testing::TestParamInfo<SpeciesCase>& info) {
    return info.param.name;
}

// A TEST_P body runs for every value given to its fixture, so refused and accepted cases need a
// fixture each.
class SpeciesRefused : public ::testing::TestWithParam<SpeciesCase> {};

// The output is filled beforehand, so a compiler that refused without clearing it would fail the
// last check.
TEST_P(SpeciesRefused, WithItsReasonAndNoPlantFile) {
    json description = baseSpecies();
    GetParam().change(description);
    std::vector<std::uint8_t> bytes{1, 2, 3};
    std::string error;
    EXPECT_FALSE(compileSpecies(description, bytes, error));
    EXPECT_EQ(error, GetParam().reason);
    EXPECT_TRUE(bytes.empty());
}

INSTANTIATE_TEST_SUITE_P(Cases, SpeciesRefused, ::testing::ValuesIn(kRefused), caseName);

class SpeciesAtTheLimit : public ::testing::TestWithParam<SpeciesCase> {};

// Compiling must succeed before loading is tried, as a refusal leaves no bytes to load.
TEST_P(SpeciesAtTheLimit, CompilesIntoAPlantFileThatLoads) {
    json description = baseSpecies();
    GetParam().change(description);
    std::vector<std::uint8_t> bytes;
    std::string error;
    ASSERT_TRUE(compileSpecies(description, bytes, error)) << error;
    Plant plant;
    EXPECT_EQ(loadPlantMemory(plant, bytes.data(), bytes.size()), PLANT_OK);
}

// The prefix can be the same as above because the fixture's name is part of the full test name.
INSTANTIATE_TEST_SUITE_P(Cases, SpeciesAtTheLimit, ::testing::ValuesIn(kAccepted), caseName);

}  // namespace
