#pragma once
// Compiles a readable species description (data/plants/README.md) into a
// plant file: header defaults, species data and the plant's first body.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

// The plant file's bytes, or false with the reason the description was
// refused, prefixed by the part it concerns ("node type stem: ..."). A
// refused description leaves plantFile empty.
bool compileSpecies(const nlohmann::json& description, std::vector<std::uint8_t>& plantFile, std::string& error);
// The same from the text of a description file, where // comments are allowed.
bool compileSpeciesText(std::string_view text, std::vector<std::uint8_t>& plantFile, std::string& error);
