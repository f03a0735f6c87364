// The headless back end: nothing leaves the process. It owns an off-screen picture drawn by
// SDL's software renderer (no video subsystem), a clock that moves by the fixed step once a
// frame, the events posted to it and the null audio device, so a run is the same every time.
#include <SDL.h>

#include <algorithm>
#include <vector>

#include "engine/audio/backend.h"
#include "engine/log.h"
#include "engine/platform/platform.h"

namespace engine::platform {

struct HeadlessPlatform::Queue {
    struct Posted {
        long long due;  // poll number
        SDL_Event event;
    };
    std::vector<Posted> events;
    long long polls = 0;
};

HeadlessPlatform::HeadlessPlatform(double fixedDt) : fixedDt_(fixedDt), queue_(std::make_unique<Queue>()) {}

HeadlessPlatform::~HeadlessPlatform() { closeTarget(); }

void HeadlessPlatform::configure(const EngineOptions& options) { fixedDt_ = options.fixedDt; }

void HeadlessPlatform::resetClock() { now_ = 0; }

double HeadlessPlatform::frameDelta() {
    now_ += fixedDt_;
    return fixedDt_;
}

bool HeadlessPlatform::waitForEvent(double) {
    // Nothing arrives from outside: only what was posted can be waiting, and waiting on
    // the clock would only slow a run down.
    auto& q = *queue_;
    return std::any_of(q.events.begin(), q.events.end(), [&](const Queue::Posted& p) { return p.due <= q.polls; });
}

void HeadlessPlatform::pollEvents(const std::function<void(const SDL_Event&)>& sink) {
    auto& q = *queue_;
    std::vector<SDL_Event> due;
    auto kept = std::stable_partition(q.events.begin(), q.events.end(), [&](const Queue::Posted& p) { return p.due > q.polls; });
    for (auto it = kept; it != q.events.end(); ++it) due.push_back(it->event);
    q.events.erase(kept, q.events.end());
    ++q.polls;
    for (const SDL_Event& e : due) sink(e);
}

void HeadlessPlatform::post(const SDL_Event& event, int frames) {
    queue_->events.push_back({queue_->polls + std::max(0, frames), event});
}

bool HeadlessPlatform::openTarget(int width, int height, const std::string&) {
    closeTarget();
    surface_ = SDL_CreateRGBSurfaceWithFormat(0, width, height, 32, SDL_PIXELFORMAT_ARGB8888);
    if (surface_) renderer_ = SDL_CreateSoftwareRenderer(surface_);
    if (!renderer_) {
        log::error(std::string("Cannot make the off-screen renderer: ") + SDL_GetError());
        closeTarget();
        return false;
    }
    return true;
}

bool HeadlessPlatform::resizeTarget(int width, int height) {
    if (!surface_) return false;
    if (surface_->w == width && surface_->h == height) return true;
    return openTarget(width, height, "");
}

void HeadlessPlatform::closeTarget() {
    if (renderer_) SDL_DestroyRenderer(renderer_);
    if (surface_) SDL_FreeSurface(surface_);
    renderer_ = nullptr;
    surface_ = nullptr;
}

std::optional<Size> HeadlessPlatform::outputSize() const {
    if (!surface_) return std::nullopt;
    return Size{surface_->w, surface_->h};
}

std::unique_ptr<audio::Backend> HeadlessPlatform::openAudio() { return audio::makeNullBackend(); }

}  // namespace engine::platform
