#pragma once
// Names parameterised test instances after their cases, so names stay readable and the
// same from build to build (the default is the case's index).
#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <type_traits>

namespace ww::test {

// Test names take only [A-Za-z0-9_]; anything else becomes '_'.
inline std::string SanitisedName(std::string_view text) {
    std::string out(text);
    for (char& ch : out) {
        const bool ok = (ch >= 'A' && ch <= 'Z') || (ch >= 'a' && ch <= 'z') || (ch >= '0' && ch <= '9') || ch == '_';
        if (!ok) ch = '_';
    }
    return out;
}

// Name generator: a case's `name` member, or the parameter itself when it is text.
// Usage: INSTANTIATE_TEST_SUITE_P(Cases, Suite, ::testing::ValuesIn(kCases), ww::test::CaseName);
struct CaseNameFn {
    template <class P>
    std::string operator()(const ::testing::TestParamInfo<P>& info) const {
        if constexpr (requires { std::string_view(info.param.name); }) {
            return SanitisedName(info.param.name);
        } else {
            static_assert(std::is_convertible_v<const P&, std::string_view>,
                          "a case needs a `name` member, or must be text itself");
            return SanitisedName(info.param);
        }
    }
};
inline constexpr CaseNameFn CaseName{};

}  // namespace ww::test
