#pragma once
// The city list of the npm package city-timezones (data/cityMap.json): one
// JSON array of flat objects. Only the fields the city tables use are kept.

#include <string>
#include <vector>

struct SourceCity {
    std::string name;       // UTF-8
    std::string asciiName;  // the package's plain-letters spelling
    std::string country;    // English country name
    std::string iso2;
    std::string timeZone;  // zone name, e.g. "Europe/Paris"
    double latitude = 0;
    double longitude = 0;
    double population = 0;
};

// False (with a message) when the text is not an array of objects; objects
// lacking a name, zone or position are skipped.
bool parseCitySource(const std::string& json, std::vector<SourceCity>& cities, std::string& error);
