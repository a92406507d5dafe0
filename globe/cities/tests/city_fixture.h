#pragma once
// A program folder holding small city tables; "Cities.dat" is written
// scrambled, as the program reads it.

#include <cstdint>
#include <string>

#include "globe/cities/city_database.h"
#include "globe/cities/text_table.h"
#include "testing/temp_folder.h"

namespace testing_support {

inline std::string scrambled(std::string bytes) {
    scrambleCityData(reinterpret_cast<std::uint8_t*>(bytes.data()), bytes.size());
    return bytes;
}

class CityTables {
public:
    CityTables(const std::string& countries, const std::string& cities, const std::string& cityData) {
        if (!countries.empty()) folder_.write("Countries.txt", countries);
        if (!cities.empty()) folder_.write("Cities.txt", cities);
        if (!cityData.empty()) folder_.write("Cities.dat", scrambled(cityData));
    }
    const TempFolder& folder() const { return folder_; }
    CityTableFiles files() const { return cityTablesIn(folder_.dir()); }

private:
    TempFolder folder_;
};

}  // namespace testing_support
