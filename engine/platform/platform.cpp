#include "engine/platform/platform.h"

#include <SDL.h>

#include "engine/log.h"

namespace engine::platform {

namespace {
// Never freed: components and assets in other static stores may still ask it at exit.
std::unique_ptr<Platform>& slot() {
    static auto* p = new std::unique_ptr<Platform>(std::make_unique<HeadlessPlatform>());
    return *p;
}
std::uint64_t installCount = 0;
}  // namespace

bool Platform::readPixels(const SDL_Rect* r, void* pixels, int pitch) const {
    SDL_Renderer* ren = renderer();
    return ren && SDL_RenderReadPixels(ren, r, SDL_PIXELFORMAT_ARGB8888, pixels, pitch) == 0;
}

Platform& current() { return *slot(); }

void install(std::unique_ptr<Platform> p) {
    if (!p) p = std::make_unique<HeadlessPlatform>();
    slot() = std::move(p);
    ++installCount;
}

std::uint64_t installs() { return installCount; }

Platform& choose(const EngineOptions& options) {
    // The only place that tells a window from a headless run.
    const std::string wanted = options.headless ? "headless" : "window";
    if (wanted == current().name()) {
        current().configure(options);
    } else if (options.headless) {
        install(std::make_unique<HeadlessPlatform>(options.fixedDt));
    } else {
        install(makeWindowPlatform(options.fixedDt));
    }
    return current();
}

}  // namespace engine::platform
