// Compares the local time of every city label with the C library's own
// reading of the system's time-zone database at the start of each month of a
// year, and prints the share that agrees and the zones that do not.
//
//   check_city_times --tables DIR --zones FILE [--year Y] [--minimum PERCENT]
//
// The zones file ("city number;zone") comes from make_city_tables --zones-out.
// Exits 1 when fewer labels than the minimum agree.

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "globe/cities/city_database.h"
#include "globe/cities/dst_rules.h"
#include "globe/engine/program_folder.h"

namespace {

long long utcSeconds(int year, int month) {
    std::tm t{};
    t.tm_year = year - 1900;
    t.tm_mon = month - 1;
    t.tm_mday = 1;
    return static_cast<long long>(timegm(&t));
}

void useZone(const char* zone) {
    setenv("TZ", zone, 1);
    tzset();
}

}  // namespace

int main(int argc, char** argv) {
    std::string tables, zonesPath;
    std::time_t clock = std::time(nullptr);
    std::tm today{};
    gmtime_r(&clock, &today);
    int year = today.tm_year + 1900;
    double minimum = 0;
    for (int i = 1; i + 1 < argc; i += 2) {
        std::string key = argv[i];
        if (key == "--tables")
            tables = argv[i + 1];
        else if (key == "--zones")
            zonesPath = argv[i + 1];
        else if (key == "--year")
            year = std::atoi(argv[i + 1]);
        else if (key == "--minimum")
            minimum = std::atof(argv[i + 1]);
    }
    std::ifstream zonesFile(zonesPath);
    std::string folder;
    if (tables.empty() || !zonesFile || !programFolderFrom(tables.c_str(), folder)) {
        std::fprintf(stderr, "usage: check_city_times --tables DIR --zones FILE [--year Y] [--minimum PERCENT]\n");
        return 2;
    }
    std::vector<std::pair<int, std::string>> cities;
    std::string line;
    while (std::getline(zonesFile, line)) {
        std::size_t sep = line.find(';');
        if (sep != std::string::npos) cities.emplace_back(std::atoi(line.c_str()), line.substr(sep + 1));
    }
    useZone("UTC0");  // daylight saving of the labels changes at midnight of the computer's zone: UTC here
    const CityTableFiles files = cityTablesIn(folder);
    decideFebruaryLength(static_cast<std::int64_t>(clock));

    long long checked = 0, agreed = 0, labelsAgreeing = 0;
    std::map<std::string, std::vector<std::string>> differences;
    for (const auto& [number, zone] : cities) {
        bool allMonths = true;
        for (int month = 1; month <= 12; ++month) {
            const long long now = utcSeconds(year, month);
            char label[kCityLabelCapacity];
            useZone("UTC0");
            if (formatCityLabelAt(files, static_cast<std::uint16_t>(number), label, CITY_LABEL_WITH_TIME, now) != 0) {
                differences[zone].push_back("city " + std::to_string(number) + " not found");
                allMonths = false;
                continue;
            }
            useZone((":" + zone).c_str());
            std::time_t t = static_cast<std::time_t>(now);
            std::tm local{};
            localtime_r(&t, &local);
            char expected[8];
            std::snprintf(expected, sizeof expected, "%02d:%02d", local.tm_hour, local.tm_min);
            ++checked;
            if (std::string(label) == expected) {
                ++agreed;
            } else {
                allMonths = false;
                char note[kCityLabelCapacity + 64];
                std::snprintf(note, sizeof note, "%d-%02d-01 %s, database %s", year, month, label, expected);
                differences[zone].push_back(note);
            }
        }
        labelsAgreeing += allMonths;
    }
    const double share = checked ? 100.0 * agreed / checked : 0;
    std::printf("%lld of %lld label times agree (%.2f %%); %lld of %zu cities agree in every month of %d\n", agreed,
                checked, share, labelsAgreeing, cities.size(), year);
    for (const auto& [zone, notes] : differences) {
        std::printf("  %s: %zu differences, e.g. %s\n", zone.c_str(), notes.size(), notes.front().c_str());
    }
    return share >= minimum ? 0 : 1;
}
