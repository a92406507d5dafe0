// Fuzz target: the city tables from anywhere ("Countries.txt", "Cities.txt"
// and the scrambled "Cities.dat") are searched, listed and turned into city
// labels with local times as the dialogs and the overlay do, with every
// number read within its range: no overflow in the city clock, no read
// outside a line buffer.
//
// Input: the country table, a NUL byte, the city table, a NUL byte, and the
// unscrambled city data (missing parts are empty files).

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "base/ensure.h"
#include "fuzz/scratch_folder.h"
#include "globe/cities/city_database.h"
#include "globe/cities/text_table.h"

namespace {

std::string takePart(const std::uint8_t*& at, const std::uint8_t* end) {
    const std::uint8_t* stop = static_cast<const std::uint8_t*>(std::memchr(at, 0, static_cast<std::size_t>(end - at)));
    if (!stop) stop = end;
    std::string part(reinterpret_cast<const char*>(at), static_cast<std::size_t>(stop - at));
    at = stop < end ? stop + 1 : end;
    return part;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string& folder = fuzz_support::scratchFolder("city_tables_fuzz");
    const std::uint8_t* at = data;
    const std::uint8_t* end = data + size;
    std::string countries = takePart(at, end);
    std::string cities = takePart(at, end);
    std::string cityData = takePart(at, end);
    scrambleCityData(reinterpret_cast<std::uint8_t*>(cityData.data()), cityData.size());
    const CityTableFiles tables = cityTablesIn(folder);
    fuzz_support::writeFile(tables.countries, countries);
    fuzz_support::writeFile(tables.cities, cities);
    fuzz_support::writeFile(tables.cityData, cityData);

    // The numbers the tables name, and a few others.
    std::vector<std::uint16_t> numbers = {0, 1, 65535};
    TextTable table;
    char line[kLineCapacity];
    for (int result = loadTextTable(table, tables.cities.c_str(), tables.cityData.c_str(), line);
         result == 0 && numbers.size() < 64; result = nextRecordLine(table, line)) {
        std::int64_t number = 0;
        if (fieldIntInRange(line, 0, 0, 0xFFFF, number)) numbers.push_back(static_cast<std::uint16_t>(number));
    }

    const std::int64_t clocks[] = {0, 1800000000, 4102444800};
    for (std::uint16_t number : numbers) {
        char city[kLineCapacity], country[kLineCapacity];
        if (findCity(tables, number, city, country) == 0) {
            ENSURE(isUsableCityLine(city));
            ENSURE(isUsableCountryLine(country));
        }
        for (std::int64_t now : clocks) {
            char label[kCityLabelCapacity];
            if (formatCityLabelAt(tables, number, label, CITY_LABEL_WITH_NAME | CITY_LABEL_WITH_TIME, now) == 0)
                ENSURE(std::memchr(label, 0, sizeof label) != nullptr);
        }
    }
    CityList countryList, cityList;
    countryList.sorted = true;
    fillCountryList(tables, countryList);
    for (const CityListEntry& entry : countryList.entries)
        fillCityList(tables, cityList, static_cast<std::uint16_t>(entry.itemData & 0xFFFF),
                     static_cast<std::uint16_t>(entry.itemData >> 16));
    fillSelectedCities(tables, cityList, numbers.data(), static_cast<int>(numbers.size()));
    return 0;
}
