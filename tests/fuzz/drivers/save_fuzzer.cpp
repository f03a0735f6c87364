// libFuzzer driver: the body is shared with the corpus replay test.
#include <cstdio>
#include <cstdlib>

#include "engine/log.h"
#include "fuzz/fuzz_targets.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    engine::log::setEcho(false);
    std::atexit(fuzz::cleanup);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (auto problem = fuzz::save(data, size); !problem.empty()) {
        std::fprintf(stderr, "invariant broken: %s\n", problem.c_str());
        std::abort();
    }
    return 0;
}
