// The folders along a path that hold an entry of a name, found in one walk from the root folder down.
#pragma once

#include <cstddef>
#include <string_view>
#include <vector>

// The folders of an absolute path, written with "/" alone and without "." or ".." parts (what follows its last "/"
// is not looked at), that hold an entry of the name, its ASCII letter case aside as QmFileName::MatchExistingCase
// finds it: each as the length of the beginning of the path that names it, its trailing "/" included, the root's
// first. The walk opens each folder once, from the folder above it, so that it costs what the folders hold rather than
// the square of the path's depth; it ends at the first folder that does not open. A stop of the process (the library's
// stop descriptor) before a folder raises "The walk up the folders of the path was stopped".
std::vector<size_t> FoldersHolding(std::string_view path, const char* name);
