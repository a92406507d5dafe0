// leafkeeper-sim FILE.PLT [--steps N] [--seed S] [--water W] [--fertilizer F]
//                [--light L] [--temperature T] [--acs] [--save]
//                [--no-acs] [--refill DAYS] [--date YYYY-MM-DD] [--types] [--every N]
//                [--output OTHER.PLT]
// Advances a plant as the server would and prints, every N steps (a day of
// steps by default), its age, node count, water, fertilizer and health. The
// care options are set once before the first step, as the care dialog does.
// The last line is always "steps=N nodes=N water=X fertilizer=X health=X".

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <map>
#include <string>

#include "cli/leafkeeper-sim/render_options.h"
#include "plant/engine/plant_file.h"
#include "plant/engine/simulation.h"

namespace {

struct Options {
    const char* file = nullptr;
    unsigned long steps = 1;
    unsigned long seed = 1;
    unsigned long every = 0;
    unsigned long refillDays = 0;
    bool setDate = false;
    std::int32_t startTime = 0;
    bool setWater = false, setFertilizer = false, setLight = false, setTemperature = false;
    double water = 0, fertilizer = 0, light = 0, temperature = 0;
    bool acs = false, noAcs = false, save = false, types = false;
    const char* output = nullptr;
    RenderOptions render;
};

int usage() {
    std::fprintf(stderr,
                 "usage: leafkeeper-sim FILE.PLT [--steps N] [--seed S] [--water W] [--fertilizer F] [--light L]\n"
                 "                      [--temperature T] [--acs] [--no-acs] [--save] [--refill DAYS] [--types]\n"
                 "                      [--date YYYY-MM-DD] [--every N] [--output OTHER.PLT]\n"
                 "water, fertilizer and light lie within 0..1, the temperature within 0..50 (degrees C),\n"
                 "as the plant dialog sets them\n");
    return 2;
}

bool parseUnsigned(const char* text, unsigned long& value) {
    char* end = nullptr;
    errno = 0;
    value = std::strtoul(text, &end, 10);
    return errno == 0 && end != text && *end == 0 && text[0] != '-';
}
// A number within [low, high]: what the plant dialog lets a user set. A
// NaN, an infinity or a value far outside would make the steps compute
// infinities, and a saved file the program itself then refuses.
bool parseReal(const char* text, double low, double high, double& value) {
    char* end = nullptr;
    value = std::strtod(text, &end);
    return end != text && *end == 0 && std::isfinite(value) && value >= low && value <= high;
}

// YYYY-MM-DD: the plant's last step at local noon of that day.
bool parseDate(const char* text, std::int32_t& time) {
    int year, month, day;
    char extra;
    if (std::sscanf(text, "%d-%d-%d%c", &year, &month, &day, &extra) != 3) return false;
    std::tm t{};
    t.tm_year = year - 1900;
    t.tm_mon = month - 1;
    t.tm_mday = day;
    t.tm_hour = 12;
    t.tm_isdst = -1;
    std::time_t value = std::mktime(&t);
    if (value == static_cast<std::time_t>(-1) || value < 0 || value > INT32_MAX) return false;
    time = static_cast<std::int32_t>(value);
    return true;
}

bool parse(int argc, char** argv, Options& o) {
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        auto next = [&]() -> const char* { return i + 1 < argc ? argv[++i] : nullptr; };
        const char* value = nullptr;
        if (arg == "--acs")
            o.acs = true;
        else if (arg == "--no-acs")
            o.noAcs = true;
        else if (arg == "--types")
            o.types = true;
        else if (arg == "--date") {
            if (!(value = next()) || !parseDate(value, o.startTime)) return false;
            o.setDate = true;
        } else if (arg == "--refill") {
            if (!(value = next()) || !parseUnsigned(value, o.refillDays) || !o.refillDays) return false;
        } else if (arg == "--save")
            o.save = true;
        else if (arg == "--steps") {
            if (!(value = next()) || !parseUnsigned(value, o.steps)) return false;
        } else if (arg == "--seed") {
            if (!(value = next()) || !parseUnsigned(value, o.seed)) return false;
        } else if (arg == "--every") {
            if (!(value = next()) || !parseUnsigned(value, o.every)) return false;
        } else if (arg == "--water") {
            if (!(value = next()) || !parseReal(value, 0, 1, o.water)) return false;
            o.setWater = true;
        } else if (arg == "--fertilizer") {
            if (!(value = next()) || !parseReal(value, 0, 1, o.fertilizer)) return false;
            o.setFertilizer = true;
        } else if (arg == "--light") {
            if (!(value = next()) || !parseReal(value, 0, 1, o.light)) return false;
            o.setLight = true;
        } else if (arg == "--temperature") {
            if (!(value = next()) || !parseReal(value, 0, 50, o.temperature)) return false;
            o.setTemperature = true;
        } else if (arg == "--output") {
            if (!(o.output = next())) return false;
            o.save = true;
        } else if (int taken = parseRenderOption(argc, argv, i, o.render)) {
            if (taken < 0) return false;
        } else if (!arg.empty() && arg[0] != '-' && !o.file)
            o.file = argv[i];
        else
            return false;
    }
    return o.file != nullptr && o.steps <= 0xFFFFFFFFul;
}

std::uint32_t decliningNodes(const Plant& plant) {
    std::uint32_t count = 0;
    for (std::uint32_t i = 1; i < plant.header().nodeCount; ++i)
        if (plant.node(i).moistureState != 0 || plant.node(i).nutrientState != 0) ++count;
    return count;
}

// Height of the highest node tip above the root, in model units.
double plantHeight(const Plant& plant) {
    double top = 0.0;
    for (std::uint32_t i = 1; i < plant.header().nodeCount; ++i) {
        const PlantNode& n = plant.node(i);
        top = std::max(top, n.position.z + n.sizeZ * n.axis2.z);
    }
    return top;
}

void report(const Plant& plant) {
    const PlantHeader& h = plant.header();
    double days = static_cast<double>(h.ageSteps) * h.stepSeconds / 86400.0;
    std::printf("age=%u (%.1f days) day=%d nodes=%u declining=%u height=%.2f water=%.3f fertilizer=%.3f health=%.3f\n",
                h.ageSteps, days, h.dayOfYear, h.nodeCount, decliningNodes(plant), plantHeight(plant), h.water,
                h.fertilizer, plantHealth(plant));
}

}  // namespace

int main(int argc, char** argv) {
    Options o;
    if (!parse(argc, argv, o)) return printRenderUsage(usage());
    Plant plant;
    int result = loadPlantFile(plant, o.file);
    if (result != PLANT_OK) {
        std::fprintf(stderr, "Corrupt or missing plant file: %s\nError Code: %d\n", o.file, result);
        return 1;
    }
    plant.random.seed(static_cast<std::uint32_t>(o.seed));
    PlantHeader& h = plant.header();
    if (o.setWater) h.water = o.water;
    if (o.setFertilizer) h.fertilizer = o.fertilizer;
    if (o.setLight) h.light = o.light;
    if (o.setTemperature) h.temperature = o.temperature;
    if (o.setDate) {
        h.lastStepTime = o.startTime;
        h.dayOfYear = std::max(0, plantDayOfYear(o.startTime));
    }
    if (o.acs) h.flags |= PF_ACS;
    if (o.noAcs) h.flags &= ~PF_ACS;
    unsigned long every = o.every ? o.every : std::max<unsigned long>(1, 86400ul / h.stepSeconds);

    // A user who fills the pot every few days, leaving light and temperature
    // as set (the Automatic Care System would reset them too).
    unsigned long refillSteps = o.refillDays * std::max<unsigned long>(1, 86400ul / h.stepSeconds);

    report(plant);
    if (renderProgress(plant, o.render, 0)) result = 1;
    for (unsigned long done = 0; done < o.steps;) {
        if (refillSteps && done % refillSteps == 0) h.water = 1.0;
        unsigned long chunk = std::min(every - done % every, o.steps - done);
        if (refillSteps) chunk = std::min(chunk, refillSteps - done % refillSteps);
        if (o.render.every) chunk = std::min(chunk, o.render.every - done % o.render.every);
        simulateSteps(plant, static_cast<std::uint32_t>(chunk));
        done += chunk;
        if (done % every == 0 || done == o.steps) report(plant);
        if (renderProgress(plant, o.render, done)) result = 1;
    }
    if (o.types) {
        // Node types are known by their offsets in the species data.
        std::map<std::int32_t, std::uint32_t> counts;
        for (std::uint32_t i = 1; i < h.nodeCount; ++i) ++counts[plant.node(i).nodeType];
        std::printf("node types:");
        for (const auto& [type, count] : counts) std::printf(" @%d=%u", type, count);
        std::printf("\n");
    }
    if (o.save) {
        if (o.output) plant.fileName = o.output;
        if (savePlantFile(plant, nullptr) != PLANT_SAVE_OK) {
            std::fprintf(stderr, "leafkeeper-sim: cannot save %s\n", plant.fileName.c_str());
            result = 1;
        }
    }
    if (renderFinal(plant, o.render)) result = 1;
    std::printf("steps=%lu nodes=%u water=%.4f fertilizer=%.4f health=%.4f\n", o.steps, h.nodeCount, h.water,
                h.fertilizer, plantHealth(plant));
    return result;
}
