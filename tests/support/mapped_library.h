#pragma once
// Whether a shared library is loaded in this process, for tests of libraries opened on first use.
#include <fstream>
#include <string>

namespace ww::test {

// True when a mapping of this process names a file containing `library` (a soname or part of one).
inline bool LibraryMapped(const std::string& library) {
    std::ifstream maps("/proc/self/maps");
    std::string line;
    while (std::getline(maps, line))
        if (line.find(library) != std::string::npos) return true;
    return false;
}

}  // namespace ww::test
