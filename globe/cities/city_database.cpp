/*
 * Looks up cities and countries in the text tables and turns them into labels and dialog list
 * entries. Each lookup loads its table anew and walks the lines from the first, passing over those
 * the isUsable checks refuse. findCity does this for one number and follows the city's country
 * number to the country's line; formatCityLabelAt, fillSelectedCities and unreadableCities build
 * on it, while fillCountryList and fillCityList walk a whole table themselves. A reading code of 0
 * means that a line was read, and any other code ends the walk.
 */
#include "globe/cities/city_database.h"

#include <climits>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "base/numeric_limits.h"
#include "globe/cities/dst_rules.h"
#include "globe/engine/utc_time.h"
#include "globe/engine/view_settings.h"

namespace {

// Folds A to Z only; other bytes compare by their unsigned value. For "Niger" and "Nigeria" the
// result is 0 - 'i' = -105, so "Niger" sorts first.
int compareNoCase(const char* a, const char* b) {
    for (;; ++a, ++b) {
        int ca = static_cast<unsigned char>(*a), cb = static_cast<unsigned char>(*b);
        if (ca >= 'A' && ca <= 'Z') ca += 'a' - 'A';
        if (cb >= 'A' && cb <= 'Z') cb += 'a' - 'A';
        if (ca != cb || ca == 0) return ca - cb;
    }
}

constexpr std::int64_t kLargestNumber = 0xFFFF;
constexpr double kLargestOffsetHours = 24.0;

// A line's field as a 16-bit number, or false when the field is missing or
// does not fit 16 bits (it is not cut to them).
bool field16(const char* line, int k, std::uint16_t& value) {
    std::int64_t v = 0;
    if (!fieldIntInRange(line, k, 0, kLargestNumber, v)) return false;
    value = static_cast<std::uint16_t>(v);
    return true;
}

// A missing field passes; one that is present has to be a number within low..high.
bool optionalInt(const char* line, int k, std::int64_t low, std::int64_t high) {
    std::int64_t value = 0;
    return !fieldText(line, k) || fieldIntInRange(line, k, low, high, value);
}

bool optionalReal(const char* line, int k, double low, double high) {
    double value = 0;
    return !fieldText(line, k) || fieldRealInRange(line, k, low, high, value);
}

}  // namespace

bool isUsableCityLine(const char* line) {
    std::uint16_t number = 0;
    return field16(line, 0, number) && optionalInt(line, 2, 0, kLargestNumber) && optionalReal(line, 3, -180, 180) &&
           optionalReal(line, 4, -90, 90);
}

bool isUsableCountryLine(const char* line) {
    std::uint16_t number = 0;
    return field16(line, 0, number) && optionalReal(line, 2, -kLargestOffsetHours, kLargestOffsetHours) &&
           optionalInt(line, 3, 0, INT32_MAX);
}

CityTableFiles cityTablesIn(const std::string& programFolder) {
    // The names are appended as they are, so the folder has to end with its separator.
    return CityTableFiles{programFolder + "Countries.txt", programFolder + "Cities.txt", programFolder + "Cities.dat"};
}

// The first usable line with the number wins. Both buffers need kLineCapacity characters, as no
// size is passed, and they are overwritten line by line, so their content counts only when the
// result is 0.
int findCity(const CityTableFiles& tables, std::uint16_t number, char* cityLine, char* countryLine) {
    TextTable cities;
    int result = loadTextTable(cities, tables.cities.c_str(), tables.cityData.c_str(), cityLine);
    std::uint16_t value = 0;
    // Lines without a number are never a match, whatever their missing value reads as.
    while (result == 0 && !(isUsableCityLine(cityLine) && field16(cityLine, 0, value) && value == number))
        result = nextRecordLine(cities, cityLine);
    if (result != 0 || !countryLine) return result;

    std::uint16_t country = 0;
    // A city without a country number is reported as not found here, though a call without
    // countryLine returns it.
    if (!field16(cityLine, 2, country)) return -1;
    TextTable countries;
    result = loadTextTable(countries, tables.countries.c_str(), nullptr, countryLine);
    while (result == 0 && !(isUsableCountryLine(countryLine) && field16(countryLine, 0, value) && value == country))
        result = nextRecordLine(countries, countryLine);
    return result;
}

int formatCityLabelAt(const CityTableFiles& tables, std::uint16_t number, char* out, unsigned flags, std::int64_t now) {
    char city[kLineCapacity];
    char country[kLineCapacity];
    int result = findCity(tables, number, city, country);
    if (result != 0) return result;
    out[0] = '\0';
    const char* name = fieldText(city, 1);
    // A city line without a name still gets its time, then without the line break in front.
    bool named = (flags & CITY_LABEL_WITH_NAME) && name;
    if (named) std::snprintf(out, kCityLabelCapacity, "%s", name);
    if (flags & CITY_LABEL_WITH_TIME) {
        // findCity gives only usable lines: the offset is a number of hours
        // in range, or missing (-1.0).
        double offset = fieldReal(country, 2);
        std::uint32_t flag = fieldInt(country, 3);
        const char* start = fieldText(country, 4);
        const char* end = fieldText(country, 5);
        if (flag != kFieldMissing && flag != 0 && start && end && isDstActiveAt(start, end, now)) offset += 1.0;
        // Hours become whole minutes and then seconds: an offset of 5.5 gives 330 minutes or 19800
        // seconds, and with daylight saving 6.5 gives 390 minutes or 23400 seconds.
        std::int64_t local = now + std::int64_t{truncateSaturated(offset * 60.0)} * 60;
        CalendarTime t = utcCalendarTime(local);
        std::size_t length = std::strlen(out);
        std::snprintf(out + length, kCityLabelCapacity - length, "%s%02d:%02d", named ? "\n" : "", t.hour, t.minute);
    }
    return 0;
}

int CityList::findExact(const char* text) const {
    for (std::size_t i = 0; i < entries.size(); ++i)
        if (compareNoCase(entries[i].text.c_str(), text) == 0) return static_cast<int>(i);
    return -1;
}

int CityList::add(const char* text, std::uint32_t itemData) {
    std::size_t at = entries.size();
    if (sorted) {
        // Equal texts are passed over as well, so a new entry lands after those it equals.
        at = 0;
        while (at < entries.size() && compareNoCase(entries[at].text.c_str(), text) <= 0) ++at;
    }
    entries.insert(entries.begin() + static_cast<std::ptrdiff_t>(at), CityListEntry{text, itemData});
    return static_cast<int>(at);
}

void fillCountryList(const CityTableFiles& tables, CityList& list) {
    // The caller's sorted flag stays and decides the order. A read error midway leaves the entries
    // gathered so far.
    list.entries.clear();
    char line[kLineCapacity];
    TextTable countries;
    for (int result = loadTextTable(countries, tables.countries.c_str(), nullptr, line); result == 0;
         result = nextRecordLine(countries, line)) {
        std::uint16_t number = 0;
        const char* name = fieldText(line, 1);
        if (!isUsableCountryLine(line) || !field16(line, 0, number) || number == 0xFFFF || !name) continue;
        // Exact names: a prefix search would fold "Niger" into "Nigeria".
        int index = list.findExact(name);
        // Starts as an empty range, lowest 0xFFFF and highest 0, so that the first number sets
        // both halves. Numbers 7, 12 and 9 give 0x00070007, then 0x000C0007, then no change.
        if (index < 0) index = list.add(name, 0x0000FFFFu);
        std::uint32_t& data = list.entries[static_cast<std::size_t>(index)].itemData;
        std::uint32_t low = data & 0xFFFF, high = data >> 16;
        if (number < low) low = number;
        if (number > high) high = number;
        data = low | (high << 16);
    }
}

void fillCityList(const CityTableFiles& tables, CityList& list, std::uint16_t lo, std::uint16_t hi) {
    list.entries.clear();
    char line[kLineCapacity];
    TextTable cities;
    for (int result = loadTextTable(cities, tables.cities.c_str(), tables.cityData.c_str(), line); result == 0;
         result = nextRecordLine(cities, line)) {
        std::uint16_t number = 0, country = 0;
        const char* name = fieldText(line, 1);
        if (!isUsableCityLine(line) || !field16(line, 0, number) || !name || !field16(line, 2, country)) continue;
        // The first city of a name wins, whatever the case of its letters; later ones in the same
        // range are left out.
        if (country < lo || country > hi || list.findExact(name) >= 0) continue;
        list.add(name, number);
    }
}

std::vector<std::uint16_t> unreadableCities(const CityTableFiles& tables, const std::uint16_t* numbers, int count) {
    std::vector<std::uint16_t> unread;
    char city[kLineCapacity];
    char country[kLineCapacity];
    // findCity answers -1 for a number the tables lack, a positive code when a table cannot be read.
    for (int i = 0; i < count; ++i)
        if (findCity(tables, numbers[i], city, country) > 0) unread.push_back(numbers[i]);
    return unread;
}

void fillSelectedCities(const CityTableFiles& tables, CityList& list, const std::uint16_t* numbers, int count) {
    list.entries.clear();
    char city[kLineCapacity];
    char country[kLineCapacity];
    for (int i = 0; i < count; ++i) {
        // Unknown and unreadable numbers are both left out here; unreadableCities returns the
        // second kind.
        if (findCity(tables, numbers[i], city, country) != 0) continue;
        const char* cityName = fieldText(city, 1);
        const char* countryName = fieldText(country, 1);
        // Room for two full lines, the separator and the terminating zero, so neither name is cut.
        char text[2 * kLineCapacity + 4];
        std::snprintf(text, sizeof text, "%s, %s", cityName ? cityName : "", countryName ? countryName : "");
        list.add(text, numbers[i]);
    }
}
