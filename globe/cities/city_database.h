#pragma once
// The country and city tables next to the program ("Countries.txt",
// "Cities.txt" and the scrambled "Cities.dat"), read afresh by every lookup so
// that what is shown is always what is on disk.

#include <cstdint>
#include <string>
#include <vector>

#include "globe/cities/text_table.h"

// The three table files of a program folder: "Countries.txt", "Cities.txt"
// and the scrambled "Cities.dat".
struct CityTableFiles {
    std::string countries;
    std::string cities;
    std::string cityData;
};
CityTableFiles cityTablesIn(const std::string& programFolder);

// 0 when found: the city's line and, when countryLine is given, its
// country's line. Otherwise the last reading code (-1 when not found).
// A line of a table is used only when every number it holds lies in its
// range: numbers 0..65535, a UTC offset of -24..24 hours, a daylight-saving
// flag 0..2147483647, a longitude of -180..180 and a latitude of -90..90
// degrees. Fields after the first are checked when present. Any other line
// is skipped as if it were not there.
bool isUsableCityLine(const char* line);
bool isUsableCountryLine(const char* line);

int findCity(const CityTableFiles& tables, std::uint16_t number, char* cityLine, char* countryLine = nullptr);

enum CityLabelFlags : unsigned { CITY_LABEL_WITH_NAME = 1, CITY_LABEL_WITH_TIME = 2 };
// A name (259 characters at most), a line break and "hh:mm".
inline constexpr int kCityLabelCapacity = kLineCapacity + 8;

// The label of a city: its name, its local time at `now` (seconds since
// 1970, UTC, with the program's "TimeBias" already added) or both, separated
// by "\n". 0 or the findCity code. out holds kCityLabelCapacity characters.
int formatCityLabelAt(const CityTableFiles& tables, std::uint16_t number, char* out, unsigned flags, std::int64_t now);

// The entries of the cities dialog's list boxes: the text and the 32-bit item
// data, kept in the order the list box would show them.
struct CityListEntry {
    std::string text;
    std::uint32_t itemData;
};
struct CityList {
    bool sorted = false;
    std::vector<CityListEntry> entries;

    // Index of the entry whose text equals text ignoring case, or -1.
    int findExact(const char* text) const;
    // Inserts in sorted position (case-insensitive) or appends; the index.
    int add(const char* text, std::uint32_t itemData);
};

// One entry per country name; item data = lowest number | highest << 16.
void fillCountryList(const CityTableFiles& tables, CityList& list);
// The cities whose country number lies in lo..hi, one per name, item data = city number.
void fillCityList(const CityTableFiles& tables, CityList& list, std::uint16_t lo, std::uint16_t hi);
// "city, country" for each number that resolves, item data = city number.
void fillSelectedCities(const CityTableFiles& tables, CityList& list, const std::uint16_t* numbers, int count);
// The numbers that cannot be looked up because the tables cannot be read (a
// file missing, unreadable or with an overlong line), in their order. They
// are the user's choice all the same; a number a readable table lacks is not.
std::vector<std::uint16_t> unreadableCities(const CityTableFiles& tables, const std::uint16_t* numbers, int count);
