/*
 * Holds the audio state shared by the program: the current backend, the registered sources, the
 * play log and the warnings already given. Once a frame the hook added by ensureHook steps each
 * source, and the source passes its voices to the backend, which moves their clocks on. The
 * backend can change while voices sound: init, openDevice and shutdown swap it through
 * switchBackend, which carries each voice over at its position. A null backend is made on first
 * use, so sources work before init.
 */
#include "engine/audio/audio.h"

#include <algorithm>
#include <cmath>
#include <set>

#include <nlohmann/json.hpp>

#include "engine/audio/audio_source.h"
#include "engine/audio/backend.h"
#include "engine/engine.h"
#include "engine/log.h"
#include "engine/platform/platform.h"
#include "engine/time.h"

namespace engine::audio {

namespace {
struct State {
    std::unique_ptr<Backend> backend;
    std::vector<AudioSource*> sources;
    std::vector<PlayRecord> log;
    std::set<std::string> warned;
    std::weak_ptr<int> hookAlive;  // expires when app::shutdown drops the hook
    bool hookEverAdded = false;
};
// Never freed: clips and sources owned by other static stores may go after it at exit.
State& st() {
    static State* s = new State;
    return *s;
}

void frame() {
    // Voices on the clock went on sounding while the loop slept.
    double dt = Time::deltaTime + app::sleptSeconds() * Time::timeScale;
    auto& list = st().sources;
    // Indexed, with the size read again on each pass, so the loop stays valid if the list grows
    // while a source is stepped.
    for (std::size_t i = 0; i < list.size(); ++i) list[i]->stepAudio(dt);
}

// Moves every voice from the current backend to `next`, keeping where each one is.
void switchBackend(std::unique_ptr<Backend> next) {
    auto& b = detail::backend();
    for (AudioSource* s : st().sources)
        s->forEachVoice([&](Voice& v) {
            // Read before stop: once the handle is gone, the backend can no longer ask the device
            // where the voice was.
            v.time = b.position(v);
            b.stop(v);
        });
    // This destroys the old backend, after its voices gave their handles back. `b` dangles from
    // here on, so the loop below goes through st().backend.
    st().backend = std::move(next);
    for (AudioSource* s : st().sources)
        s->forEachVoice([&](Voice& v) {
            st().backend->start(v);
            if (v.paused) st().backend->pause(v);
        });
}
}  // namespace

// With a clip of 2 s, a voice at 1.9 s stepped by 0.1 s at pitch 2 reaches 2.1 s: a looping one
// goes on from 0.1 s, another is set to 2 s and finished.
void advanceOnClock(Voice& v, double dt) {
    if (v.paused || v.finished) return;
    double len = v.clip ? double(v.clip->length()) : 0.0;
    // A voice with no clip or an empty one finishes at once, even a looping one; this also keeps a
    // zero length out of fmod below.
    if (len <= 0) {
        v.finished = true;
        return;
    }
    v.time += dt * double(v.pitch);
    if (v.time < len) return;
    if (v.loop) {
        // The remainder, not one subtraction, because a long step can pass the end several times:
        // 7.5 s in a 2 s clip gives 1.5 s.
        v.time = std::fmod(v.time, len);
    } else {
        v.time = len;
        v.finished = true;
    }
}

namespace {
// Most calls are empty because a voice on the clock keeps its whole state in Voice: advanceOnClock
// reads paused there, and a seek has already written v.time.
class NullBackend final : public Backend {
public:
    const char* name() const override { return "null"; }
    bool hasDevice() const override { return false; }
    void start(Voice&) override {}
    void pause(Voice&) override {}
    void resume(Voice&) override {}
    void stop(Voice&) override {}
    void seek(Voice&) override {}
    void update(Voice& v, double dt) override { advanceOnClock(v, dt); }
    double position(const Voice& v) const override { return v.time; }
    void forgetClip(const AudioClip&) override {}
};
}  // namespace

std::unique_ptr<Backend> makeNullBackend() { return std::make_unique<NullBackend>(); }

namespace detail {
Backend& backend() {
    if (!st().backend) st().backend = makeNullBackend();
    return *st().backend;
}

void addSource(AudioSource* s) { st().sources.push_back(s); }
void removeSource(AudioSource* s) {
    auto& v = st().sources;
    v.erase(std::remove(v.begin(), v.end(), s), v.end());
}

void clipDestroyed(const AudioClip* clip) {
    // The sources end their voices first, since OpenAL refuses to delete a buffer that is still
    // attached to a source.
    for (AudioSource* s : st().sources) s->dropClip(clip);
    backend().forgetClip(*clip);
}

// The loop may sleep through sounds; it wakes when a voice that ends is due to, so that
// isPlaying turns false on time.
FrameNeed nextVoiceEnd() {
    FrameNeed need = FrameNeed::onEvent();
    for (AudioSource* s : st().sources)
        s->forEachVoice([&](const Voice& v) {
            // These voices have no end to wake for; the test is written as !(pitch > 0) so that
            // NaN is left out too.
            if (v.loop || v.paused || v.finished || !v.clip || !(v.pitch > 0)) return;
            // A 3 s clip at 1 s with pitch 2 ends after (3 - 1) / 2 = 1 s of scaled time.
            need |= FrameNeed::afterScaled((double(v.clip->length()) - v.time) / v.pitch, Time::timeScale);
        });
    return need;
}

void ensureHook() {
    if (!st().hookAlive.expired()) return;
    // The loop was shut down and started again: a new run, a new log.
    if (st().hookEverAdded) st().log.clear();
    // The hook's lambda keeps the last strong reference once this function returns. When the loop
    // drops the hook, hookAlive expires, and the next ensureHook knows it must add a new one.
    auto alive = std::make_shared<int>(0);
    st().hookAlive = alive;
    st().hookEverAdded = true;
    // A static, so the wake-up source is added once per process, while the hook may be added again
    // for each run of the loop.
    static const int needSource = app::addFrameNeed(nextVoiceEnd);
    (void)needSource;
    // At the start of the frame, before the updates read isPlaying and time.
    app::addHook(Phase::Input, [alive] { frame(); });
}

void record(PlayRecord r) { st().log.push_back(std::move(r)); }

void warnOnce(const char* key, const std::string& text) {
    // insert reports true only for a key not yet in the set, so later warnings under the same key
    // are dropped until initWith clears it.
    if (st().warned.insert(key).second) log::warning(text);
}
}  // namespace detail

void init() {
    initWith([] { return platform::current().openAudio(); });
}

void initWith(const std::function<std::unique_ptr<Backend>()>& open) {
    // The old device closes before a new one opens; voices wait on the null clock meanwhile.
    switchBackend(makeNullBackend());
    st().log.clear();
    // Cleared before the device opens, so that a warning given while voices move to the new device
    // counts for the new run.
    st().warned.clear();
    openDeviceWith(open);
}

void initWithoutDevice() {
    initWith([] { return nullptr; });
}

void openDevice() {
    openDeviceWith([] { return platform::current().openAudio(); });
}

void openDeviceWith(const std::function<std::unique_ptr<Backend>()>& open) {
    // A device that is already open is kept and `open` is not called, so calling this twice does
    // no harm to what plays.
    if (!detail::backend().hasDevice()) {
        if (auto device = open()) switchBackend(std::move(device));
    }
    detail::ensureHook();
    if (detail::backend().hasDevice()) log::info("Audio: playing on the output device");
}

void shutdown() {
    // Looks at the pointer itself, since detail::backend() would create a backend merely to shut
    // it down.
    if (st().backend && st().backend->hasDevice()) switchBackend(makeNullBackend());
}

namespace {
float g_master = 1;
}
// NaN is caught first because clamp would let it through; it counts as full volume.
void setMasterVolume(float volume) { g_master = std::isnan(volume) ? 1.f : std::clamp(volume, 0.f, 1.f); }
float masterVolume() { return g_master; }

const char* backendName() { return detail::backend().name(); }
bool hasDevice() { return detail::backend().hasDevice(); }

const std::vector<PlayRecord>& playLog() { return st().log; }
void clearPlayLog() { st().log.clear(); }

nlohmann::json playLogJson() {
    auto out = nlohmann::json::array();
    for (auto& r : st().log)
        out.push_back({{"clip", r.clip},
                       {"object", r.object},
                       {"pitch", r.pitch},
                       {"volume", r.volume},
                       {"time", r.time},
                       {"oneShot", r.oneShot},
                       {"loop", r.loop},
                       {"mute", r.mute}});
    return out;
}

nlohmann::json stateJson() {
    auto playing = nlohmann::json::array();
    for (AudioSource* s : st().sources) {
        int voices = 0;
        s->forEachVoice([&](Voice&) { ++voices; });
        // Sources without a voice are left out; paused ones still have theirs and are listed.
        if (!voices) continue;
        playing.push_back({{"object", s->gameObject() ? s->gameObject()->path() : std::string()},
                           {"clip", s->clip ? s->clip->name() : std::string()},
                           {"time", s->time()},
                           {"loop", s->loop},
                           {"paused", !s->isPlaying()},
                           {"voices", voices}});
    }
    return {{"backend", backendName()}, {"masterVolume", g_master}, {"playing", playing}, {"played", playLogJson()}};
}

}  // namespace engine::audio
