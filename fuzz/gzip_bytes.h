// Gzip files for the targets whose readers take them, made and read with zlib alone.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace orbalux_fuzz {

// The data as a gzip file: compressed, unless it begins with the gzip ID bytes already (then as it is, so that
// damaged gzip files are met too).
std::string GzipFileOf(std::string_view data);

// The data of a gzip file as zlib decompresses it; nothing when zlib reports damage.
std::optional<std::string> GzipData(const std::filesystem::path& path);

}  // namespace orbalux_fuzz
