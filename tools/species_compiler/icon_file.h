#pragma once
// The plant's icon: a Windows icon file with one 32 x 32 image of 256
// colours (2238 bytes), drawn in the species description as 32 rows of
// characters with a palette.

#include <cstdint>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

inline constexpr std::size_t kIconFileBytes = 2238;

bool buildIcon(const nlohmann::json& description, std::vector<std::uint8_t>& icon, std::string& error);
