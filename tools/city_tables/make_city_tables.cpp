// Writes the city tables the globe program ships ("Countries.txt",
// "Cities.txt", "Cities.dat") from the system's time-zone database and the
// city list of the npm package city-timezones.
//
//   make_city_tables --zoneinfo /usr/share/zoneinfo --cities cityMap.json --out DIR [--year Y] [--plain N]
//                    [--zones-out FILE]

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "globe/cities/text_table.h"
#include "tools/city_tables/city_source.h"
#include "tools/city_tables/text_encoding.h"
#include "tools/city_tables/time_zone.h"
#include "tools/city_tables/zone_rule.h"

namespace {

// The limit is inclusive. Smaller cities get in only as the largest of their country.
constexpr double kMinimumPopulation = 250000;

// Binary mode keeps the bytes exact, which the compiled zone files read through here need. When
// the file cannot be opened, bytes is left as it was.
bool readFile(const std::string& path, std::string& bytes) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    std::ostringstream buffer;
    buffer << in.rdbuf();
    bytes = buffer.str();
    return true;
}

// A failed open also leaves the stream in a failed state, so the one check at the end covers
// opening as well as writing.
bool writeFile(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return static_cast<bool>(out);
}

// Tab-separated lines of the database's tables, comments skipped.
std::vector<std::vector<std::string>> readTab(const std::string& text) {
    std::vector<std::vector<std::string>> rows;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#') continue;
        std::vector<std::string> fields;
        std::size_t start = 0;
        // Empty fields are kept, so column numbers stay right: "a", two tabs and "b" give three
        // fields. The last field runs to the end of the line.
        for (;;) {
            std::size_t tab = line.find('\t', start);
            fields.push_back(line.substr(start, tab == std::string::npos ? std::string::npos : tab - start));
            if (tab == std::string::npos) break;
            start = tab + 1;
        }
        rows.push_back(fields);
    }
    return rows;
}

// Trims trailing zeros, and then a bare point: with four decimals 5.75 goes from "5.7500" to
// "5.75" and 1 from "1.0000" to "1". Text without a point is left alone, or 100 would shrink to 1.
// A tiny negative value rounds to "-0" and comes out as "0".
std::string formatNumber(double value, int decimals) {
    char text[32];
    std::snprintf(text, sizeof text, "%.*f", decimals, value);
    std::string s = text;
    if (s.find('.') != std::string::npos) {
        while (s.back() == '0') s.pop_back();
        if (s.back() == '.') s.pop_back();
    }
    return s == "-0" ? "0" : s;
}

struct Options {
    std::string zoneinfo = "/usr/share/zoneinfo";
    std::string cities;
    std::string out;
    int year = 0;
    // This many cities, counted from the most populous, go into Cities.txt; the rest go into
    // Cities.dat.
    std::size_t plainCount = 300;
    std::string zonesOut;  // optional: "city number;zone" for checking the tables
};

// Arguments come in pairs of key and value, and an unknown key is refused. Year 0, also the
// default, stands for the current year in UTC; the accepted range is 1971 to 2999.
bool parseOptions(int argc, char** argv, Options& options) {
    for (int i = 1; i + 1 < argc; i += 2) {
        std::string key = argv[i], value = argv[i + 1];
        if (key == "--zoneinfo")
            options.zoneinfo = value;
        else if (key == "--cities")
            options.cities = value;
        else if (key == "--out")
            options.out = value;
        else if (key == "--year")
            options.year = std::atoi(value.c_str());
        else if (key == "--plain")
            options.plainCount = static_cast<std::size_t>(std::atoi(value.c_str()));
        else if (key == "--zones-out")
            options.zonesOut = value;
        else
            return false;
    }
    // With the program name counted, complete pairs make argc odd; an even count means a key
    // without its value.
    if (argc % 2 == 0 || options.cities.empty() || options.out.empty()) return false;
    if (options.year == 0) {
        std::time_t now = std::time(nullptr);
        std::tm utc{};
        gmtime_r(&now, &utc);
        options.year = utc.tm_year + 1900;
    }
    return options.year > 1970 && options.year < 3000;
}

// A zone whose file could not be read or parsed stays in the map with loaded false, and its rule
// must not be used.
struct Zone {
    bool loaded = false;
    ZoneRule rule;
};

// Identifies one line of Countries.txt. All five fields take part in the order, so cities share a
// line only if both country name and time rule match; the name comes first, which puts the lines
// of one country next to each other.
struct CountryKey {
    std::string name;
    double offset;
    bool daylight;
    std::string start, end;
    bool operator<(const CountryKey& o) const {
        return std::tie(name, offset, daylight, start, end) < std::tie(o.name, o.offset, o.daylight, o.start, o.end);
    }
};

}  // namespace

int main(int argc, char** argv) {
    Options options;
    if (!parseOptions(argc, argv, options)) {
        std::fprintf(
            stderr,
            "usage: make_city_tables --cities cityMap.json --out DIR [--zoneinfo DIR] [--year Y] [--plain N]\n");
        return 2;
    }
    std::string json, iso3166, zoneTab, version;
    if (!readFile(options.cities, json) || !readFile(options.zoneinfo + "/iso3166.tab", iso3166) ||
        !readFile(options.zoneinfo + "/zone.tab", zoneTab)) {
        std::fprintf(stderr, "make_city_tables: cannot read the city list or the zone tables\n");
        return 1;
    }
    std::string tzdataZi;
    // This file is optional: without it, or without the expected first line, version stays empty
    // and the table header says so. The 10 is the length of the "# version " prefix.
    if (readFile(options.zoneinfo + "/tzdata.zi", tzdataZi) && tzdataZi.rfind("# version ", 0) == 0)
        version = tzdataZi.substr(10, tzdataZi.find('\n') - 10);

    std::map<std::string, std::string> countryNames, countryZone;
    for (const auto& row : readTab(iso3166))
        if (row.size() >= 2) countryNames[row[0]] = row[1];
    // The first row of a country wins. Its zone is the fallback for cities whose own zone cannot
    // be loaded.
    for (const auto& row : readTab(zoneTab))
        if (row.size() >= 3 && !countryZone.count(row[0])) countryZone[row[0]] = row[2];

    std::vector<SourceCity> source;
    std::string error;
    if (!parseCitySource(json, source, error)) {
        std::fprintf(stderr, "make_city_tables: %s\n", error.c_str());
        return 1;
    }

    // Every city of 250 000 or more and the largest city of every country,
    // each name once per country.
    std::map<std::string, std::size_t> largest;
    for (std::size_t i = 0; i < source.size(); ++i) {
        const std::string key = source[i].iso2.empty() ? source[i].country : source[i].iso2;
        auto it = largest.find(key);
        // The strict comparison keeps the earlier city when populations are equal.
        if (it == largest.end() || source[it->second].population < source[i].population) largest[key] = i;
    }
    // A set of indices, so a city that is both large and the largest of its country enters once.
    std::set<std::size_t> chosenSet;
    for (std::size_t i = 0; i < source.size(); ++i)
        if (source[i].population >= kMinimumPopulation) chosenSet.insert(i);
    for (const auto& entry : largest) chosenSet.insert(entry.second);
    std::map<std::pair<std::string, std::string>, std::size_t> byName;
    for (std::size_t i : chosenSet) {
        auto key = std::make_pair(source[i].iso2, source[i].name);
        auto it = byName.find(key);
        if (it == byName.end() || source[it->second].population < source[i].population) byName[key] = i;
    }
    std::vector<std::size_t> chosen;
    for (const auto& entry : byName) chosen.push_back(entry.second);
    // The order decides the city numbers and which cities land in Cities.txt, so the most populous
    // come first and the name separates equal populations.
    std::sort(chosen.begin(), chosen.end(), [&](std::size_t a, std::size_t b) {
        if (source[a].population != source[b].population) return source[a].population > source[b].population;
        return source[a].name < source[b].name;
    });

    std::map<std::string, Zone> zones;
    // Loads a zone on first use and keeps it for later cities. The returned reference stays valid
    // while other zones are added, because std::map does not move its elements.
    auto zoneFor = [&](const std::string& name) -> Zone& {
        Zone& zone = zones[name];
        // The name comes from the input and is appended to the zoneinfo path, so one containing
        // ".." is not opened and counts as not loaded.
        if (!zone.loaded && name.find("..") == std::string::npos) {
            std::string bytes, zoneError;
            TimeZone tz;
            if (readFile(options.zoneinfo + "/" + name, bytes) && tz.loadTzif(bytes, zoneError)) {
                zone.loaded = true;
                zone.rule = deriveZoneRule(tz, options.year);
            }
        }
        return zone;
    };

    struct Row {
        // An index into source, which must therefore keep its order until the tables are written.
        std::size_t city;
        CountryKey country;
        std::string zoneName;
    };
    std::vector<Row> rows;
    std::vector<std::string> skipped;
    for (std::size_t i : chosen) {
        const SourceCity& city = source[i];
        std::string zoneName = city.timeZone;
        // zoneName is replaced, not just the rule, so that the zone list and the closing report
        // name the zone really used.
        if (!zoneFor(zoneName).loaded && countryZone.count(city.iso2)) zoneName = countryZone[city.iso2];
        const Zone& zone = zoneFor(zoneName);
        if (!zone.loaded) {
            skipped.push_back(city.name + " (" + city.timeZone + ")");
            continue;
        }
        // The name from iso3166.tab is preferred, so cities with the same code get the same
        // spelling; the city list's own name serves when the code is unknown.
        std::string name = countryNames.count(city.iso2) ? countryNames[city.iso2] : city.country;
        std::string countryName;
        if (!toWindows1252(name, countryName)) countryName = name;
        countryName = cleanTableText(countryName);
        rows.push_back(Row{
            i,
            CountryKey{countryName, zone.rule.offsetHours, zone.rule.daylight, zone.rule.startRule, zone.rule.endRule},
            zoneName});
    }

    // Country lines: consecutive numbers for the zones of one country.
    std::map<CountryKey, int> countryNumbers;
    // Collects the distinct keys first with a placeholder 0. The numbers can be given only once
    // all keys are known, because they follow the sorted order.
    for (const Row& row : rows) countryNumbers[row.country] = 0;
    int nextCountry = 1;
    std::string countries = "# Countries and time zones: number;name;UTC offset in hours;daylight saving;start;end\r\n";
    countries += "# tzdata " + (version.empty() ? std::string("(unknown version)") : version) + ", rules of " +
                 std::to_string(options.year) + "\r\n";
    // A country with two time rules gets two neighbouring numbers. Number 7 with offset 5.75 and
    // no daylight saving becomes "7;name;5.75;0"; with daylight saving the line ends in 1 and the
    // two rules.
    for (auto& entry : countryNumbers) {
        entry.second = nextCountry++;
        const CountryKey& k = entry.first;
        countries += std::to_string(entry.second) + ";" + k.name + ";" + formatNumber(k.offset, 4) + ";" +
                     (k.daylight ? "1;" + k.start + ";" + k.end : std::string("0")) + "\r\n";
    }

    std::string plain = "# Cities: number;name;country number;longitude;latitude\r\n", scrambled, zoneList;
    std::size_t written = 0;
    for (const Row& row : rows) {
        const SourceCity& city = source[row.city];
        std::string name;
        if (!toWindows1252(city.name, name)) name = city.asciiName;
        name = cleanTableText(name);
        // Skipped before the count goes up, so the city numbers have no gaps.
        if (name.empty()) continue;
        ++written;
        // Numbering runs on across both files: with the default of 300, city 300 ends Cities.txt
        // and city 301 opens Cities.dat.
        std::string line = std::to_string(written) + ";" + name + ";" + std::to_string(countryNumbers[row.country]) +
                           ";" + formatNumber(city.longitude, 4) + ";" + formatNumber(city.latitude, 4) + "\r\n";
        (written <= options.plainCount ? plain : scrambled) += line;
        // Uses the same number as the table line. The line ends in a bare "\n" because
        // check_city_times takes all that follows the semicolon as the zone name, and a "\r" would
        // become part of it.
        zoneList += std::to_string(written) + ";" + row.zoneName + "\n";
    }
    // Runs once over the joined lines, in place, so it has to come after the last line is added
    // and before the file is written.
    scrambleCityData(reinterpret_cast<std::uint8_t*>(scrambled.data()), scrambled.size());

    const std::string folder = options.out + "/";
    // Stops at the first file that fails; those written before it stay in the folder. The zone
    // list is written only if a path was given.
    if (!writeFile(folder + "Countries.txt", countries) || !writeFile(folder + "Cities.txt", plain) ||
        !writeFile(folder + "Cities.dat", scrambled) ||
        (!options.zonesOut.empty() && !writeFile(options.zonesOut, zoneList))) {
        std::fprintf(stderr, "make_city_tables: cannot write into %s\n", options.out.c_str());
        return 1;
    }

    std::printf("make_city_tables: %zu cities (%zu in Cities.txt), %zu country lines, rules of %d\n", written,
                std::min(written, options.plainCount), countryNumbers.size(), options.year);
    // Reports the zones the rows refer to, once each. They are all loaded, since cities without a
    // loaded zone got no row.
    std::set<std::string> usedZones;
    for (const Row& row : rows) usedZones.insert(row.zoneName);
    for (const std::string& name : usedZones) {
        const ZoneRule& rule = zones[name].rule;
        if (!rule.approximation.empty())
            std::printf("  approximated %s: %s -> %s %s %s\n", name.c_str(), rule.approximation.c_str(),
                        formatNumber(rule.offsetHours, 4).c_str(), rule.startRule.c_str(), rule.endRule.c_str());
    }
    // Skipped cities are listed but do not make the run fail.
    for (const std::string& s : skipped) std::printf("  skipped %s: no such zone\n", s.c_str());
    return 0;
}
