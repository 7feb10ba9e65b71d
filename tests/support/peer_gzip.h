// Gzip data as the test server peer sends its files (results, cache bundles), made with zlib alone.
#pragma once

#include <string>
#include <string_view>

namespace server_peer {

// The data as the bytes of a gzip file.
std::string GzipOf(std::string_view data);

}  // namespace server_peer
