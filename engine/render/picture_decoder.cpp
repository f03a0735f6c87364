#include "engine/render/picture_decoder.h"

#include <SDL.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>

#include <pugixml.hpp>

#include "engine/engine.h"
#include "engine/frame_need.h"
#include "engine/log.h"
#include "engine/render/media_libraries.h"
#include "engine/render/sprite.h"

namespace engine::pictures {

namespace fs = std::filesystem;

namespace {

struct Job {
    Sprite* sprite = nullptr;  // null once the sprite is gone
    fs::path file;
    float scale = 1;
    float pixelsPerUnit = 100;
    bool readable = true;
    enum State { Queued, Running, Done } state = Queued;
    Decoded result;
};

struct State {
    Options options;
    DecodeFn decoder;
    float drawnPixelsPerUnit = 0;
    float displayScale = 1;
    std::mutex mutex;
    std::condition_variable wake;  // workers: a job is queued, or stop
    std::condition_variable done;  // main thread: a job is done
    std::deque<std::shared_ptr<Job>> jobs;  // in the order they were asked for
    std::vector<std::thread> workers;
    bool stop = false;
    std::uint64_t frame = 0;
};
State& st() {
    static State s;
    return s;
}

// Plain numbers or pixels; other units (mm, %) leave the size to the full decode.
float svgLength(const char* text) {
    if (!text || !*text) return 0;
    char* end = nullptr;
    float v = std::strtof(text, &end);
    if (end == text || !std::isfinite(v) || v <= 0) return 0;
    std::string unit(end);
    return unit.empty() || unit == "px" ? v : 0;
}

// An SVG's own size from its root element: width and height, else the view box.
// `problem` says why a file that is no XML at all cannot be read.
bool svgSize(const fs::path& file, float& w, float& h, std::string* problem = nullptr) {
    pugi::xml_document doc;
    if (auto r = doc.load_file(file.c_str(), pugi::parse_minimal); !r) {
        if (problem) *problem = std::string("not an SVG picture: ") + r.description() + " at byte " + std::to_string(r.offset);
        return false;
    }
    pugi::xml_node svg = doc.document_element();
    w = svgLength(svg.attribute("width").value());
    h = svgLength(svg.attribute("height").value());
    if (w > 0 && h > 0) return true;
    float x = 0, y = 0, vw = 0, vh = 0;
    if (std::sscanf(svg.attribute("viewBox").value(), "%f%*[ ,]%f%*[ ,]%f%*[ ,]%f", &x, &y, &vw, &vh) == 4 && vw > 0 && vh > 0) {
        w = vw, h = vh;
        return true;
    }
    return false;
}

bool isSvg(const fs::path& file) {
    std::string e = file.extension().string();
    std::transform(e.begin(), e.end(), e.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    return e == ".svg";
}

Decoded runDecoder(const fs::path& file, float scale) {
    DecodeFn fn;
    {
        std::lock_guard lock(st().mutex);
        fn = st().decoder;
    }
    return fn ? fn(file, scale) : decodeFile(file, scale);
}

// Decodes a queued job, the lock let go meanwhile; held on entry and on return.
void decodeJob(std::unique_lock<std::mutex>& lock, Job& job) {
    job.state = Job::Running;
    DecodeFn fn = st().decoder;
    lock.unlock();
    Decoded d = fn ? fn(job.file, job.scale) : decodeFile(job.file, job.scale);
    lock.lock();
    job.result = d;
    job.state = Job::Done;
}

void workerLoop() {
    State& s = st();
    std::unique_lock lock(s.mutex);
    for (;;) {
        s.wake.wait(lock, [&] {
            if (s.stop) return true;
            return std::any_of(s.jobs.begin(), s.jobs.end(), [](auto& j) { return j->state == Job::Queued; });
        });
        if (s.stop) {
            // SDL keeps error texts per thread; a thread it did not start frees them itself.
            lock.unlock();
            SDL_TLSCleanup();
            return;
        }
        auto it = std::find_if(s.jobs.begin(), s.jobs.end(), [](auto& j) { return j->state == Job::Queued; });
        decodeJob(lock, **it);
        s.done.notify_all();
    }
}

void stopWorkers() {
    State& s = st();
    {
        std::lock_guard lock(s.mutex);
        s.stop = true;
    }
    s.wake.notify_all();
    for (auto& t : s.workers) t.join();
    s.workers.clear();
    std::lock_guard lock(s.mutex);
    s.stop = false;
}

// The upload drops a picture's CPU copy; code that wants the pixels later has them decoded
// again, at the size of the first decode.
void keepSource(Sprite* sprite, const fs::path& file, float scale) {
    Texture* t = sprite->texture();
    if (!t) return;
    t->setPixelSource([file, scale]() -> SDL_Surface* {
        Decoded d = runDecoder(file, scale);
        if (!d.surface) log::error(file.string() + ": cannot load picture: " + d.error);
        return d.surface;
    });
}

// Puts a finished job's pixels into its sprite (main thread, job out of the queue).
void install(Job& job) {
    Sprite* sprite = job.sprite;
    SDL_Surface* surface = job.result.surface;
    job.result.surface = nullptr;
    if (!sprite) {
        if (surface) SDL_FreeSurface(surface);
        return;
    }
    if (!surface) {
        // A picture library that failed to open on a worker has its warning said here.
        (void)media::images();
        log::error(job.file.string() + ": cannot load picture: " + job.result.error);
    }
    // Pixels of a smaller raster stand for the same world size.
    float ppuScale = 1;
    if (surface && job.result.intrinsicWidth > 0 && surface->w != job.result.intrinsicWidth)
        ppuScale = float(surface->w) / float(job.result.intrinsicWidth);
    sprite->takePixels(surface, job.pixelsPerUnit * ppuScale, job.readable, st().frame);
    if (surface) keepSource(sprite, job.file, job.scale);
}

// Waits for (or does) the job at `it` and takes it out of the queue. Lock held on entry.
void finish(std::unique_lock<std::mutex>& lock, std::deque<std::shared_ptr<Job>>::iterator it) {
    State& s = st();
    std::shared_ptr<Job> job = *it;
    // Nobody has begun it: quicker here than behind the workers' queue.
    if (job->state == Job::Queued) decodeJob(lock, *job);
    s.done.wait(lock, [&] { return job->state == Job::Done; });
    s.jobs.erase(std::find(s.jobs.begin(), s.jobs.end(), job));
    lock.unlock();
    install(*job);
    lock.lock();
}

}  // namespace

Decoded decodeFile(const fs::path& file, float scale) {
    Decoded d;
    const media::ImageLibrary* img = media::images();
    if (!img) {
        d.error = "no picture library: " + media::imageProblem();
        return d;
    }
    SDL_Surface* raw = nullptr;
    if (isSvg(file)) {
        float w = 0, h = 0;
        std::string problem;
        bool sized = svgSize(file, w, h, &problem);
        // The picture library leaks on text that is no XML: it never sees such a file.
        if (!problem.empty()) {
            d.error = problem;
            return d;
        }
        if (sized) d.intrinsicWidth = int(std::ceil(w)), d.intrinsicHeight = int(std::ceil(h));
        if (sized && scale > 0 && std::abs(scale - 1) > 1e-4f) {
            SDL_RWops* rw = SDL_RWFromFile(file.c_str(), "rb");
            if (rw) {
                int tw = std::max(1, int(std::lround(w * scale))), th = std::max(1, int(std::lround(h * scale)));
                raw = img->LoadSizedSVG_RW(rw, tw, th);
                SDL_RWclose(rw);
            }
        } else {
            raw = img->Load(file.c_str());
        }
    } else {
        raw = img->Load(file.c_str());
    }
    if (!raw) {
        d.error = SDL_GetError();
        return d;
    }
    if (raw->w <= 0 || raw->h <= 0) {
        SDL_FreeSurface(raw);
        d.error = "the picture has no pixels";
        return d;
    }
    if (d.intrinsicWidth <= 0 || !isSvg(file)) d.intrinsicWidth = raw->w, d.intrinsicHeight = raw->h;
    if (raw->format->format != SDL_PIXELFORMAT_ARGB8888) {
        SDL_Surface* argb = SDL_ConvertSurfaceFormat(raw, SDL_PIXELFORMAT_ARGB8888, 0);
        SDL_FreeSurface(raw);
        if (!argb) {
            d.error = std::string("cannot convert picture: ") + SDL_GetError();
            return d;
        }
        raw = argb;
    }
    d.surface = raw;
    return d;
}

void configure(const Options& options) {
    joinAll();
    stopWorkers();
    State& s = st();
    s.options = options;
    if (options.pace != Pace::Immediate)
        for (int i = 0; i < std::max(1, options.workers); ++i) s.workers.emplace_back(workerLoop);
    // Pictures on their way keep frames coming: each frame takes its share of them.
    static const int needSource = app::addFrameNeed([] { return pendingWork() ? FrameNeed::now() : FrameNeed::onEvent(); });
    (void)needSource;
}

const Options& options() { return st().options; }

void setDecoder(DecodeFn fn) {
    std::lock_guard lock(st().mutex);
    st().decoder = std::move(fn);
}

void setDrawnPixelsPerUnit(float pixelsPerUnit, float displayScale) {
    st().drawnPixelsPerUnit = pixelsPerUnit > 0 && std::isfinite(pixelsPerUnit) ? pixelsPerUnit : 0;
    st().displayScale = displayScale > 0 && std::isfinite(displayScale) ? displayScale : 1;
}

float rasterScale(float pixelsPerUnit) {
    const State& s = st();
    if (s.drawnPixelsPerUnit <= 0 || pixelsPerUnit <= 0) return 1;
    // Screen pixels one picture pixel covers, capped at its own size times the display scale.
    return std::min(s.displayScale, s.drawnPixelsPerUnit / pixelsPerUnit);
}

std::unique_ptr<Sprite> load(const fs::path& file, float pixelsPerUnit, bool readable) {
    State& s = st();
    float scale = rasterScale(pixelsPerUnit);
    if (s.options.pace == Pace::Immediate) {
        Decoded d = runDecoder(file, scale);
        if (!d.surface) {
            log::error(file.string() + ": cannot load picture: " + d.error);
            return nullptr;
        }
        float ppuScale = d.intrinsicWidth > 0 && d.surface->w != d.intrinsicWidth ? float(d.surface->w) / float(d.intrinsicWidth) : 1;
        auto sprite = Sprite::fromSurface(d.surface);
        if (!sprite) {
            log::error(file.string() + ": cannot convert picture: " + SDL_GetError());
            return nullptr;
        }
        sprite->pixelsPerUnit = pixelsPerUnit * ppuScale;
        if (Texture* t = sprite->texture()) t->setReadable(readable);
        sprite->setSource({file, pixelsPerUnit, readable});
        keepSource(sprite.get(), file, scale);
        return sprite;
    }
    auto sprite = std::make_unique<Sprite>();
    sprite->markPending();
    sprite->pixelsPerUnit = pixelsPerUnit;
    sprite->setSource({file, pixelsPerUnit, readable});
    // A window decodes what a scene asks for (the pictures it opens with, a story's next act)
    // or what is read; headless asks for everything at once and takes it at fixed frames.
    if (s.options.pace != Pace::Budget) request(sprite.get());
    return sprite;
}

void request(Sprite* sprite) {
    State& s = st();
    if (!sprite || sprite->source().file.empty() || !sprite->pending()) return;
    auto job = std::make_shared<Job>();
    job->sprite = sprite;
    job->file = sprite->source().file;
    job->scale = rasterScale(sprite->source().pixelsPerUnit);
    job->pixelsPerUnit = sprite->source().pixelsPerUnit;
    job->readable = sprite->source().readable;
    {
        std::lock_guard lock(s.mutex);
        if (std::any_of(s.jobs.begin(), s.jobs.end(), [sprite](auto& j) { return j->sprite == sprite; })) return;
        s.jobs.push_back(std::move(job));
    }
    s.wake.notify_one();
}

void pump() {
    State& s = st();
    s.frame += 1;
    std::unique_lock lock(s.mutex);
    if (s.jobs.empty()) return;
    if (s.options.pace == Pace::Frames) {
        for (int n = 0; n < s.options.perFrame && !s.jobs.empty(); ++n) finish(lock, s.jobs.begin());
        return;
    }
    // Budget: what is decoded, oldest first, until the frame's share of time is spent.
    const auto start = std::chrono::steady_clock::now();
    const auto budget = std::chrono::duration<double, std::milli>(s.options.budgetMs);
    for (auto it = s.jobs.begin(); it != s.jobs.end();) {
        if ((*it)->state != Job::Done) {
            ++it;
            continue;
        }
        finish(lock, it);
        if (std::chrono::steady_clock::now() - start >= budget) return;
        it = s.jobs.begin();
    }
}

void join(Sprite* sprite) {
    State& s = st();
    std::unique_lock lock(s.mutex);
    auto it = std::find_if(s.jobs.begin(), s.jobs.end(), [sprite](auto& j) { return j->sprite == sprite; });
    if (it != s.jobs.end()) finish(lock, it);
}

void joinAll() {
    State& s = st();
    std::unique_lock lock(s.mutex);
    while (!s.jobs.empty()) finish(lock, s.jobs.begin());
}

bool isPending(const Sprite* sprite) {
    State& s = st();
    std::lock_guard lock(s.mutex);
    return std::any_of(s.jobs.begin(), s.jobs.end(), [sprite](auto& j) { return j->sprite == sprite; });
}

bool pendingWork() { return pendingCount() > 0; }

std::size_t pendingCount() {
    std::lock_guard lock(st().mutex);
    return st().jobs.size();
}

void forget(Sprite* sprite) {
    State& s = st();
    std::lock_guard lock(s.mutex);
    for (auto it = s.jobs.begin(); it != s.jobs.end();) {
        auto& j = *it;
        if (j->sprite != sprite) {
            ++it;
            continue;
        }
        j->sprite = nullptr;
        // A queued one is not worth decoding; a running one is freed when it is taken.
        if (j->state == Job::Queued) it = s.jobs.erase(it);
        else if (j->state == Job::Done) {
            if (j->result.surface) SDL_FreeSurface(j->result.surface);
            it = s.jobs.erase(it);
        } else
            ++it;
    }
}

std::uint64_t frame() { return st().frame; }
std::uint64_t arrivedAt(const Sprite* sprite) { return sprite ? sprite->arrivedFrame() : 0; }

void reset() {
    State& s = st();
    {
        std::lock_guard lock(s.mutex);
        for (auto& j : s.jobs) j->sprite = nullptr;
    }
    joinAll();
    stopWorkers();
    s.options = Options{};
    s.frame = 0;
}

}  // namespace engine::pictures
