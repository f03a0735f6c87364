/*
 * Lists the names whose bits are set: raw value 5 gives those at positions 0 and 2.
 */
#include "toolkit/property/enum_flags.h"

namespace Moonfern::Tools::Property {

std::string EnumFlags::Names(const engine::EnumNames& positions) const {
    std::string out;
    for (auto& [name, position] : positions) {
        // The range test comes first because shifting a 64-bit value by 64 is undefined.
        if (position < 0 || position >= 64 || !(flags >> position & 1u)) continue;
        if (!out.empty()) out += ", ";
        out += name;
    }
    return out.empty() ? "( ... )" : out;
}

}  // namespace Moonfern::Tools::Property
