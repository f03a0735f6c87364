/*
 * Keeps the input state that the engine's queries read (touches, mouse, wheel and keys) and feeds
 * it from two sources, SDL events and a timed JSON script. Both sources end in the same small
 * functions, such as touchDown, mouseMove and keyDown, which change one shared State and, while
 * recording is on, also log the change as a script event. The init function hooks update into the
 * input phase. Each update first ages last frame's state, then runs deferred releases and drags,
 * polls SDL, and fires the script events that are due. Edge flags such as "down this frame"
 * therefore last from one update to the next.
 */
#include "engine/input/input.h"

#include <SDL.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cctype>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/files.h"
#include "engine/json_file.h"
#include "engine/log.h"
#include "engine/platform/platform.h"
#include "engine/render/camera.h"
#include "engine/render/renderer.h"
#include "engine/scene.h"
#include "engine/time.h"
#include "engine/ui/layout.h"

namespace engine::input {

using nlohmann::json;

namespace {

// Where a touch comes from: SDL's 64-bit finger ids and script finger numbers never mix.
enum class Source { Device, Script };
using RawFinger = std::pair<Source, std::int64_t>;

struct TouchState {
    RawFinger raw;
    Touch touch;
    bool endNextFrame = false;  // ended in the frame it began: Began must be seen first
    // Read only together with endNextFrame: it picks Canceled over Ended when the delayed end is
    // applied.
    bool cancel = false;
};

enum class Kind { Down, Move, Up, Key, Tap, Drag, Wheel, Resize };

// An event that passed parseEvent, so fire can read its fields without checking them again.
struct ScriptEvent {
    // Position in the script's array, kept through sorting so that error messages point at the
    // right entry.
    int index;
    double t;
    Kind kind;
    json fields;  // the kind's own fields, or its value (a key name, an object path)
    json event;   // the whole event
};

// A pointer the script drives: the mouse (button 0) or a numbered finger.
struct Pointer {
    // Empty means the mouse.
    std::optional<std::int64_t> finger;
};

// A drag in progress. Its ends are resolved to screen points when it starts, so an object that
// moves later does not bend the path.
struct Drag {
    Pointer pointer;
    Vec2 from, to;
    double start;
    double seconds;
    // Set in the frame the pointer reaches the end; the following step releases it and drops the
    // drag.
    bool arrived = false;
};

// One instance holds everything. The down, up, scroll, keysDown and keysUp members describe the
// current frame alone and are cleared at the start of update; held and keysHeld last until a
// release.
struct State {
    int hook = 0;
    std::vector<TouchState> touches;
    Vec2 mouse;
    Vec2 scroll;  // wheel steps this frame: x right, y up
    // Index 0 is left, 1 right and 2 middle, as mouseButtonIndex maps them.
    std::array<bool, 3> held{}, down{}, up{};
    std::set<std::string> keysHeld, keysDown, keysUp;
    // Script
    std::string file;
    std::vector<ScriptEvent> events;  // by time, then index
    // Index of the first event not fired yet; it reaches events.size() when the script has run
    // out.
    std::size_t next = 0;
    // Releases put off by one update, so that a scripted press is seen as held for a frame before
    // it ends.
    std::vector<std::function<void()>> nextFrame;
    std::vector<Drag> drags;
    // Recording: what reached the input state, as script events.
    bool recording = false;
    std::filesystem::path recordFile;
    json recorded = json::array();
    // Size last written to the recording; update compares against it to notice a resize.
    std::pair<int, int> recordedSize{0, 0};
};
State& st() {
    static State s;
    return s;
}

// The cast to unsigned char matters because std::tolower is undefined for negative values, which a
// plain char can hold.
std::string lower(std::string s) {
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    return s;
}

// --- recording ---

// A window coordinate that converts back to exactly `target` through `toScreen`: the
// inverse is taken first, then nudged by a few ulps, so that a replay lands on the same point.
float exactWindowCoord(float guess, float target, const std::function<float(float)>& toScreen) {
    float best = guess;
    float bestErr = std::fabs(toScreen(guess) - target);
    float up = guess, down = guess;
    // Walks up to 8 representable floats away on both sides and stops early on an exact hit. If
    // none is exact, the closest candidate wins, and on a tie the earlier one, nearer the guess,
    // stays.
    for (int i = 0; i < 8 && bestErr > 0; ++i) {
        up = std::nextafter(up, INFINITY);
        down = std::nextafter(down, -INFINITY);
        for (float c : {up, down}) {
            float err = std::fabs(toScreen(c) - target);
            if (err < bestErr) best = c, bestErr = err;
        }
    }
    return best;
}

// The inverse of fromWindow, solved one axis at a time with the other coordinate held at 0.
// Widening the floats to double loses nothing, so reading them back as float gives the same
// values.
json windowPoint(Vec2 screen) {
    const Vec2 w = render::screenToWindow(screen);
    const float x = exactWindowCoord(w.x, screen.x, [](float c) { return render::windowToScreen({c, 0}).x; });
    const float y = exactWindowCoord(w.y, screen.y, [](float c) { return render::windowToScreen({0, c}).y; });
    return json{{"x", double(x)}, {"y", double(y)}};
}

// Falls back to the render output size when the platform reports no window size.
std::pair<int, int> currentSize() {
    if (auto size = platform::current().windowSize()) return {size->w, size->h};
    return {render::outputWidth(), render::outputHeight()};
}

// Stamps the event with the current frame time. Since scripted input passes through here too,
// playing a script while recording writes it out again, with taps and drags broken down into their
// downs, moves and ups.
void record(json event) {
    auto& s = st();
    if (!s.recording) return;
    event["t"] = Time::time;
    s.recorded.push_back(std::move(event));
}

// A pointer event; moves of one pointer within one frame keep only the last point.
void recordPointer(const char* kind, std::optional<int> finger, Vec2 screen) {
    auto& s = st();
    if (!s.recording) return;
    json fields = windowPoint(screen);
    if (finger) fields["finger"] = *finger;
    // Only the last recorded event is a candidate for merging. Moves at x 10 and then 12 in one
    // frame become a single move to 12, but an event of another pointer between them keeps both. A
    // missing finger reads as -1, so the mouse matches only itself.
    if (std::string(kind) == "move" && !s.recorded.empty()) {
        json& last = s.recorded.back();
        if (last.contains("move") && last["t"] == Time::time && last["move"].value("finger", -1) == fields.value("finger", -1)) {
            last["move"] = std::move(fields);
            return;
        }
    }
    record(json{{kind, std::move(fields)}});
}

// --- touches ---

int freeFingerId() {
    // Returns the lowest id no listed touch uses. With 0, 1 and 2 down, once touch 1 has ended and
    // been erased the next finger gets 1. An ended touch still occupies its id until update
    // removes it, so two touches in the list never share one.
    for (int id = 0;; ++id) {
        bool used = std::any_of(st().touches.begin(), st().touches.end(), [id](auto& t) { return t.touch.fingerId == id; });
        if (!used) return id;
    }
}

// Skips finished touches, so a finger that lifts and lands again in one frame gets a new entry
// beside its ended one. The pointer goes into the vector and is only good until touches is added
// to or erased from.
TouchState* findTouch(const RawFinger& raw) {
    for (auto& t : st().touches)
        if (t.raw == raw && t.touch.phase != TouchPhase::Ended && t.touch.phase != TouchPhase::Canceled) return &t;
    return nullptr;
}

void touchDown(const RawFinger& raw, Vec2 p) {
    if (TouchState* t = findTouch(raw)) {  // a repeated down: treat as a move
        recordPointer("down", t->touch.fingerId, p);
        // Deltas add up within a frame, since update zeroes them: moves from x 0 to 3 and then to
        // 5 give a delta of 5.
        t->touch.deltaPosition = t->touch.deltaPosition + (p - t->touch.position);
        t->touch.position = p;
        // Began is kept even when the finger moves in its first frame; otherwise a caller polling
        // once a frame would miss the start of the touch.
        if (t->touch.phase != TouchPhase::Began) t->touch.phase = TouchPhase::Moved;
        return;
    }
    TouchState t;
    t.raw = raw;
    t.touch.fingerId = freeFingerId();
    t.touch.position = p;
    t.touch.phase = TouchPhase::Began;
    // Records the public finger id, not the raw one, so a replay can use it as a script finger
    // number.
    recordPointer("down", t.touch.fingerId, p);
    st().touches.push_back(t);
}

// Returns false when this finger has no live touch. Scripts report that as an error, while device
// events ignore it.
bool touchMove(const RawFinger& raw, Vec2 p) {
    TouchState* t = findTouch(raw);
    if (!t) return false;
    recordPointer("move", t->touch.fingerId, p);
    t->touch.deltaPosition = t->touch.deltaPosition + (p - t->touch.position);
    t->touch.position = p;
    if (t->touch.phase != TouchPhase::Began) t->touch.phase = TouchPhase::Moved;
    return true;
}

bool touchUp(const RawFinger& raw, Vec2 p, bool cancel) {
    TouchState* t = findTouch(raw);
    if (!t) return false;
    recordPointer("up", t->touch.fingerId, p);
    t->touch.deltaPosition = t->touch.deltaPosition + (p - t->touch.position);
    t->touch.position = p;
    // Down and up in the same frame: the phase stays Began now, the next update turns it into
    // Ended or Canceled, and the one after that erases it.
    if (t->touch.phase == TouchPhase::Began) {
        t->endNextFrame = true;
        t->cancel = cancel;
    } else {
        t->touch.phase = cancel ? TouchPhase::Canceled : TouchPhase::Ended;
    }
    return true;
}

// --- mouse and keys ---

// Only the left button has a script form, so only it is recorded.
void mouseDown(int b, Vec2 p) {
    if (b == 0) recordPointer("down", std::nullopt, p);
    st().mouse = p;
    // Other buttons arrive as -1. They still move the pointer but must not index the three-element
    // arrays.
    if (b < 0 || b > 2) return;
    st().held[b] = true;
    st().down[b] = true;
}
void mouseUp(int b, Vec2 p) {
    if (b == 0) recordPointer("up", std::nullopt, p);
    st().mouse = p;
    if (b < 0 || b > 2) return;
    st().held[b] = false;
    st().up[b] = true;
}
void mouseMove(Vec2 p) {
    recordPointer("move", std::nullopt, p);
    st().mouse = p;
}
// A recorded key replays as a press released the next frame: how long it was held is lost.
void keyDown(const std::string& k) {
    // A key already held changes nothing, so it neither raises a second down edge nor adds a
    // second recorded event.
    if (!st().keysHeld.insert(k).second) return;
    st().keysDown.insert(k);
    record(json{{"key", k}});
}
// The point is optional: a device wheel event passes none and leaves the mouse where it is. Steps
// add up, so several wheel events in one frame are summed.
void wheel(Vec2 steps, std::optional<Vec2> at) {
    json e{{"wheel", {steps.x, steps.y}}};
    if (at) {
        json p = windowPoint(*at);
        e["x"] = p["x"], e["y"] = p["y"];
        st().mouse = *at;
    }
    record(std::move(e));
    st().scroll = st().scroll + steps;
}
void resizeTo(int w, int h) {
    // Resizing to the current output size is skipped.
    if (w != render::outputWidth() || h != render::outputHeight()) render::resize(w, h);
}
void keyUp(const std::string& k) {
    // Without a matching keyDown no up edge is raised.
    if (st().keysHeld.erase(k)) st().keysUp.insert(k);
}

// --- script pointers ---

void press(const Pointer& p, Vec2 at) {
    if (p.finger) touchDown({Source::Script, *p.finger}, at);
    else mouseDown(0, at);
}
// False only for a finger that is not down; the mouse can move at any time.
bool moveTo(const Pointer& p, Vec2 at) {
    if (p.finger) return touchMove({Source::Script, *p.finger}, at);
    mouseMove(at);
    return true;
}
bool release(const Pointer& p, Vec2 at) {
    if (p.finger) return touchUp({Source::Script, *p.finger}, at, false);
    mouseUp(0, at);
    return true;
}

// Window points from the top-left to screen points from the play area's bottom-left.
Vec2 fromWindow(float x, float y) { return render::windowToScreen({x, y}); }

// The first object, in hierarchy order, whose path is `parts` from `from` on. Siblings may share
// a name (two grids both called "[CONTAINER]"), so every same-named sibling is tried in turn.
GameObject* matchPath(GameObject* g, const std::vector<std::string>& parts, std::size_t i) {
    while (i < parts.size() && parts[i].empty()) ++i;
    // All parts matched, so this object is the target. Empty parts were skipped just before, which
    // makes "a//b" and "a/b/" name the same objects as "a/b".
    if (i == parts.size()) return g;
    for (GameObject* c : g->children())
        if (c->name() == parts[i])
            if (GameObject* found = matchPath(c, parts, i + 1)) return found;
    // Sends the search back to the caller's next same-named sibling. With two objects "A" of which
    // only the second has a child "B", "A/B" is still found.
    return nullptr;
}

// A leading slash is optional: "/Canvas/Button" splits into an empty part, "Canvas" and "Button",
// and the search starts at "Canvas". A path with no named part finds nothing.
GameObject* findObjectPath(const std::string& path) {
    std::vector<std::string> parts;
    for (std::size_t at = 0;;) {
        std::size_t slash = path.find('/', at);
        parts.push_back(path.substr(at, slash == std::string::npos ? std::string::npos : slash - at));
        if (slash == std::string::npos) break;
        at = slash + 1;
    }
    std::size_t first = 0;
    while (first < parts.size() && parts[first].empty()) ++first;
    if (first == parts.size()) return nullptr;
    std::vector<Scene*> list = scenes::loaded();
    // Added last, so on equal paths an object in an ordinary loaded scene wins.
    if (Scene* d = scenes::dontDestroyScene()) list.push_back(d);
    for (Scene* s : list) {
        if (!s->isLoaded()) continue;
        for (GameObject* r : s->rootObjects())
            if (r->name() == parts[first])
                if (GameObject* g = matchPath(r, parts, first + 1)) return g;
    }
    return nullptr;
}

// Returns the centre of the object's UI rectangle, so x 100 with width 50 gives 125. Objects
// without a rectangle are projected through the main camera from their position. On failure err
// says why.
std::optional<Vec2> objectScreenPoint(const std::string& path, std::string& err) {
    GameObject* go = findObjectPath(path);
    if (!go) {
        err = "no object at '" + path + "'";
        return std::nullopt;
    }
    if (go->rectTransform()) {
        if (auto r = ui::screenRect(go)) return Vec2{r->x + r->w * 0.5f, r->y + r->h * 0.5f};
    }
    Camera* cam = Camera::main();
    if (!cam) {
        err = "'" + path + "' is not on a canvas and there is no camera";
        return std::nullopt;
    }
    return cam->worldToScreenPoint(go->transform()->position()).xy();
}

// A drag end: an object path or a window point [x, y].
std::optional<Vec2> endPoint(const json& j, std::string& err) {
    if (j.is_string()) return objectScreenPoint(j.get<std::string>(), err);
    if (j.is_array() && j.size() == 2 && j[0].is_number() && j[1].is_number())
        return fromWindow(j[0].get<float>(), j[1].get<float>());
    err = "expected an object path or [x, y]";
    return std::nullopt;
}

// Reads the script name from the state, so loadScript must set it before it parses events.
void scriptError(int index, const std::string& text) {
    log::error(st().file + ": event " + std::to_string(index) + ": " + text);
}

// "finger" may sit with the kind's fields or beside the kind.
Pointer pointerOf(const ScriptEvent& e) {
    Pointer p;
    for (const json* f : {&e.fields, &e.event})
        if (f->is_object())
            if (auto it = f->find("finger"); it != f->end() && it->is_number_integer()) {
                p.finger = it->get<std::int64_t>();
                break;
            }
    return p;
}

void fire(const ScriptEvent& e) {
    const json& f = e.fields;
    std::string err;
    switch (e.kind) {
        case Kind::Down:
        case Kind::Move:
        case Kind::Up: {
            Pointer p = pointerOf(e);
            // Reading x and y unchecked relies on parseEvent having accepted the event; indexing a
            // missing key of a const json object is undefined.
            Vec2 at = fromWindow(f["x"].get<float>(), f["y"].get<float>());
            if (e.kind == Kind::Down) press(p, at);
            else if (!(e.kind == Kind::Move ? moveTo(p, at) : release(p, at)))
                scriptError(e.index, "finger " + std::to_string(*p.finger) + " is not down");
            // The finger is dereferenced in the error text above because only a finger pointer can
            // make moveTo or release return false.
            break;
        }
        case Kind::Key: {
            std::string k = lower(f.get<std::string>());
            keyDown(k);
            // Captures the name by value, since the release runs in the next update, when this
            // call's locals are gone.
            st().nextFrame.push_back([k] { keyUp(k); });
            break;
        }
        case Kind::Tap: {
            auto at = objectScreenPoint(f.get<std::string>(), err);
            if (!at) return scriptError(e.index, err);
            Pointer p = pointerOf(e);
            press(p, *at);
            Vec2 pt = *at;
            // Keeps the point found now, so the release lands where the press did even if the
            // object has moved by then.
            st().nextFrame.push_back([p, pt] { release(p, pt); });
            break;
        }
        case Kind::Drag: {
            auto from = endPoint(f["from"], err);
            if (!from) return scriptError(e.index, "from: " + err);
            auto to = endPoint(f["to"], err);
            if (!to) return scriptError(e.index, "to: " + err);
            // Half a second is the default length. The press happens at once, and the first step
            // follows in the next update because stepDrags runs before script events are fired.
            Drag d{pointerOf(e), *from, *to, Time::time, f.value("seconds", 0.5), false};
            press(d.pointer, d.from);
            st().drags.push_back(d);
            break;
        }
        case Kind::Wheel: {
            // The mouse goes to the point first, as a hand on a wheel mouse would.
            std::optional<Vec2> at;
            // Testing x alone is enough, as parseEvent rejects a wheel event that has just one of
            // x and y.
            if (f.contains("x")) at = fromWindow(f["x"].get<float>(), f["y"].get<float>());
            const json& steps = f["wheel"];
            wheel({steps[0].get<float>(), steps[1].get<float>()}, at);
            break;
        }
        case Kind::Resize:
            resizeTo(f[0].get<int>(), f[1].get<int>());
            break;
    }
}

// The fields of an event sit inside its kind's value when that is an object.
std::optional<ScriptEvent> parseEvent(const json& j, int index) {
    if (!j.is_object()) {
        scriptError(index, "expected an object");
        return std::nullopt;
    }
    auto t = j.find("t");
    if (t == j.end() || !t->is_number()) {
        scriptError(index, "needs a time \"t\" in seconds");
        return std::nullopt;
    }
    static const std::vector<std::pair<std::string, Kind>> kinds{{"down", Kind::Down}, {"move", Kind::Move}, {"up", Kind::Up},
                                                                 {"key", Kind::Key},   {"tap", Kind::Tap},   {"drag", Kind::Drag},
                                                                 {"wheel", Kind::Wheel}, {"resize", Kind::Resize}};
    std::vector<std::pair<std::string, Kind>> found;
    for (auto& k : kinds)
        if (j.contains(k.first)) found.push_back(k);
    // Exactly one kind key must be present, because the kind decides how the rest of the entry is
    // read.
    if (found.size() != 1) {
        scriptError(index, found.empty() ? "unknown kind: expected one of down, move, up, key, tap, drag, wheel, resize"
                                         : "more than one kind in one event");
        return std::nullopt;
    }
    const std::string name = found.front().first;
    const Kind kind = found.front().second;
    const json& v = j[name];
    ScriptEvent e{index, t->get<double>(), kind, {}, j};
    // Logs the text under the kind's name and gives the empty result, so each check can fail with
    // a single return.
    auto bad = [&](const std::string& text) {
        scriptError(index, name + ": " + text);
        return std::nullopt;
    };
    if (j.contains("finger") && !j["finger"].is_number_integer()) return bad("finger must be a whole number");
    switch (kind) {
        case Kind::Down:
        case Kind::Move:
        case Kind::Up: {
            // Accepts both {"down": {"x": 1, "y": 2}} and the flat form with x and y beside the
            // kind; in the flat form the value of "down" itself is not looked at.
            const json& f = v.is_object() ? v : j;
            if (!f.contains("x") || !f.contains("y") || !f["x"].is_number() || !f["y"].is_number()) return bad("needs numbers x and y");
            if (f.contains("finger") && !f["finger"].is_number_integer()) return bad("finger must be a whole number");
            e.fields = f;
            break;
        }
        case Kind::Key:
            if (!v.is_string() || v.get<std::string>().empty()) return bad("expected a key name");
            e.fields = v;
            break;
        case Kind::Tap:
            if (!v.is_string() || v.get<std::string>().empty()) return bad("expected an object path");
            e.fields = v;
            break;
        case Kind::Drag: {
            const json& f = v.is_object() ? v : j;
            if (!f.contains("from") || !f.contains("to")) return bad("needs \"from\" and \"to\"");
            for (const char* end : {"from", "to"}) {
                const json& p = f[end];
                // Only the form is checked here. Whether a path names an object is decided when
                // the drag starts, since the object may not exist while the script loads.
                bool ok = p.is_string() || (p.is_array() && p.size() == 2 && p[0].is_number() && p[1].is_number());
                if (!ok) return bad(std::string(end) + ": expected an object path or [x, y]");
            }
            if (f.contains("seconds") && (!f["seconds"].is_number() || f["seconds"].get<double>() < 0))
                return bad("seconds must be a number of at least 0");
            if (f.contains("finger") && !f["finger"].is_number_integer()) return bad("finger must be a whole number");
            e.fields = f;
            break;
        }
        case Kind::Wheel: {
            if (!v.is_array() || v.size() != 2 || !v[0].is_number() || !v[1].is_number()) return bad("expected [x, y] wheel steps");
            const bool hasX = j.contains("x"), hasY = j.contains("y");
            if (hasX != hasY || (hasX && (!j["x"].is_number() || !j["y"].is_number())))
                return bad("a point needs numbers x and y");
            // Keeps the whole event, because the optional point sits beside "wheel" and not inside
            // it.
            e.fields = j;
            break;
        }
        case Kind::Resize: {
            // The integer test comes first, so that a fraction such as 1.5 is refused and not cut
            // down to 1.
            auto whole = [](const json& n) { return n.is_number_integer() && n.get<long long>() >= 1 && n.get<long long>() <= 16384; };
            if (!v.is_array() || v.size() != 2 || !whole(v[0]) || !whole(v[1]))
                return bad("expected [width, height] in whole pixels from 1 to 16384");
            e.fields = v;
            break;
        }
    }
    return e;
}

void stepDrags() {
    auto& drags = st().drags;
    for (auto it = drags.begin(); it != drags.end();) {
        Drag& d = *it;
        // A length of 0 counts as complete, which also avoids dividing by zero: press in one
        // frame, move to the end in the next, release in the one after.
        double k = d.seconds > 0 ? (Time::time - d.start) / d.seconds : 1.0;
        if (d.arrived) {
            release(d.pointer, d.to);
            // Carries on from the iterator erase returns, as the old one is no longer valid.
            it = drags.erase(it);
            continue;
        }
        if (k >= 1) {
            moveTo(d.pointer, d.to);
            d.arrived = true;  // one frame held at the end, then the release
        } else {
            // Keeps the pointer from going back past its start if the clock reads earlier than the
            // drag's start.
            float f = float(std::max(0.0, k));
            moveTo(d.pointer, {lerp(d.from.x, d.to.x, f), lerp(d.from.y, d.to.y, f)});
        }
        ++it;
    }
}

int mouseButtonIndex(Uint8 b) {
    switch (b) {
        case SDL_BUTTON_LEFT: return 0;
        case SDL_BUTTON_RIGHT: return 1;
        case SDL_BUTTON_MIDDLE: return 2;
        default: return -1;
    }
}

}  // namespace

// Calling it again replaces the update hook instead of adding a second one.
void init(const EngineOptions&) {
    auto& s = st();
    if (s.hook) app::removeHook(s.hook);
    s.hook = app::addHook(Phase::Input, [] { update(); });
    // A finger, button or key held (a drag, a press) or a script still playing keeps frames
    // coming; a release is an event.
    static const int needSource = app::addFrameNeed([] {
        auto& s = st();
        const bool held = !s.touches.empty() || s.held[0] || s.held[1] || s.held[2] || !s.keysHeld.empty();
        return held || !scriptFinished() ? FrameNeed::now() : FrameNeed::onEvent();
    });
    (void)needSource;
}

void shutdown() {
    if (st().hook) app::removeHook(st().hook);
    st().hook = 0;
}

// The order matters. Old touches are aged before deferred releases run, so a tapped finger is
// already Stationary when its release comes and ends in that same frame. Script events fire last,
// with a tolerance of 1e-9 seconds, so an event due exactly now is not put off by rounding.
// Several overdue events fire in one frame, in order of time.
void update() {
    auto& s = st();
    // Last frame's ends are over: their finger ids become free.
    s.touches.erase(std::remove_if(s.touches.begin(), s.touches.end(), [](const TouchState& t) {
        return t.touch.phase == TouchPhase::Ended || t.touch.phase == TouchPhase::Canceled;
    }), s.touches.end());
    for (auto& t : s.touches) {
        t.touch.deltaPosition = {0, 0};
        if (t.endNextFrame) {
            t.touch.phase = t.cancel ? TouchPhase::Canceled : TouchPhase::Ended;
            t.endNextFrame = false;
        } else {
            t.touch.phase = TouchPhase::Stationary;
        }
    }
    // Clears last frame's edges before this frame's input can set new ones.
    s.down.fill(false);
    s.up.fill(false);
    s.scroll = {0, 0};
    s.keysDown.clear();
    s.keysUp.clear();

    // A resize is taken when the frame starts: the frame's pointer events are already in the
    // new size, so the replay must resize before them.
    if (s.recording && currentSize() != s.recordedSize) {
        s.recordedSize = currentSize();
        record(json{{"resize", {s.recordedSize.first, s.recordedSize.second}}});
    }

    // The list is moved out first, so anything queued while these run would wait for the next
    // update and could not disturb the loop.
    auto later = std::move(s.nextFrame);
    s.nextFrame.clear();
    for (auto& fn : later) fn();
    stepDrags();

    platform::current().pollEvents([](const SDL_Event& e) { handleEvent(e); });

    while (s.next < s.events.size() && s.events[s.next].t <= Time::time + 1e-9) fire(s.events[s.next++]);
}

// Turns SDL events into calls on the shared input functions, converting positions to screen points
// first. SDL gives finger positions as fractions of the window and mouse positions as window
// coordinates, hence the two conversions.
void handleEvent(const SDL_Event& e) {
    switch (e.type) {
        case SDL_QUIT:
            app::requestQuit();
            break;
        case SDL_WINDOWEVENT:
            // A window shown again may have lost its picture: the next frame draws it whole.
            if (e.window.event == SDL_WINDOWEVENT_EXPOSED) render::detail::invalidateFrame();
            break;
        case SDL_FINGERDOWN:
        case SDL_FINGERMOTION:
        case SDL_FINGERUP: {
            Vec2 p = render::normalizedWindowToScreen({e.tfinger.x, e.tfinger.y});
            RawFinger raw{Source::Device, std::int64_t(e.tfinger.fingerId)};
            if (e.type == SDL_FINGERDOWN) touchDown(raw, p);
            else if (e.type == SDL_FINGERMOTION) touchMove(raw, p);
            else touchUp(raw, p, false);
            break;
        }
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP: {
            // SDL can also send a mouse event for a touch; without this test one finger would
            // count as both a touch and a left click.
            if (e.button.which == SDL_TOUCH_MOUSEID) break;  // touches are reported as touches
            Vec2 p = fromWindow(float(e.button.x), float(e.button.y));
            int b = mouseButtonIndex(e.button.button);
            if (e.type == SDL_MOUSEBUTTONDOWN) mouseDown(b, p);
            else mouseUp(b, p);
            break;
        }
        case SDL_MOUSEMOTION:
            if (e.motion.which != SDL_TOUCH_MOUSEID) mouseMove(fromWindow(float(e.motion.x), float(e.motion.y)));
            break;
        case SDL_MOUSEWHEEL: {
            if (e.wheel.which == SDL_TOUCH_MOUSEID) break;
            // Undoes a reversed scroll direction, so one step reported as -1 with the flipped flag
            // counts as +1.
            const float flip = e.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -1.f : 1.f;
            wheel(Vec2{float(e.wheel.x), float(e.wheel.y)} * flip, std::nullopt);
            break;
        }
        case SDL_KEYDOWN:
        case SDL_KEYUP: {
            // Repeats from a held key are dropped here, before any name lookup.
            if (e.key.repeat) break;
            SDL_Keycode k = e.key.keysym.sym;
            // The Android back button is named "escape", so backPressed and the "Cancel" button
            // answer to both. Names are lowercased to match the lookups in getKey and its
            // siblings.
            std::string name = k == SDLK_AC_BACK ? "escape" : lower(SDL_GetKeyName(k));
            if (name.empty()) break;
            if (e.type == SDL_KEYDOWN) keyDown(name);
            else keyUp(name);
            break;
        }
        default:
            break;
    }
}

// Returns input to its empty state and drops the loaded script, pending releases and drags. A
// running recording is discarded without being written. The update hook stays in place.
void reset() {
    auto& s = st();
    s.touches.clear();
    s.mouse = {};
    s.scroll = {};
    s.held.fill(false);
    s.down.fill(false);
    s.up.fill(false);
    s.keysHeld.clear();
    s.keysDown.clear();
    s.keysUp.clear();
    s.file.clear();
    s.events.clear();
    s.next = 0;
    s.nextFrame.clear();
    s.drags.clear();
    s.recording = false;
    s.recorded = json::array();
    s.recordFile.clear();
}

int touchCount() { return int(st().touches.size()); }
// An index out of range gives a default Touch.
Touch getTouch(int i) { return i >= 0 && i < touchCount() ? st().touches[std::size_t(i)].touch : Touch{}; }

Vec2 mouseScrollDelta() { return st().scroll; }

Vec2 mousePosition() { return st().mouse; }
bool getMouseButton(int b) { return b >= 0 && b < 3 && st().held[std::size_t(b)]; }
bool getMouseButtonDown(int b) { return b >= 0 && b < 3 && st().down[std::size_t(b)]; }
bool getMouseButtonUp(int b) { return b >= 0 && b < 3 && st().up[std::size_t(b)]; }

// Key names are lowercased on lookup too, so "Space" and "space" ask for the same key.
bool getKey(const std::string& n) { return st().keysHeld.count(lower(n)) > 0; }
bool getKeyDown(const std::string& n) { return st().keysDown.count(lower(n)) > 0; }
bool getKeyUp(const std::string& n) { return st().keysUp.count(lower(n)) > 0; }

namespace {
// Maps a named button to its keys; an empty list marks the name as unknown.
std::vector<std::string> buttonKeys(const std::string& name) {
    if (name == "Cancel") return {"escape"};
    return {};
}
template <class F>
bool anyKey(const std::string& button, F test) {
    auto keys = buttonKeys(button);
    if (keys.empty()) {
        static std::set<std::string> warned;
        // Warns once per name, as callers may ask every frame. The answer for an unknown button is
        // false, because any_of over no keys is false.
        if (warned.insert(button).second) log::warning("Unknown input button '" + button + "'");
    }
    return std::any_of(keys.begin(), keys.end(), test);
}
}  // namespace

bool getButton(const std::string& b) { return anyKey(b, [](auto& k) { return getKey(k); }); }
bool getButtonDown(const std::string& b) { return anyKey(b, [](auto& k) { return getKeyDown(k); }); }
bool getButtonUp(const std::string& b) { return anyKey(b, [](auto& k) { return getKeyUp(k); }); }
bool backPressed() { return getKeyDown("escape"); }

void vibrate() { log::info("Vibrate"); }

// Replaces the events of the script loaded before. It returns false if the file cannot be read or
// is not an array, which leaves no events to play; single bad entries are logged and left out, and
// the rest still loads.
bool loadScript(const std::filesystem::path& file) {
    auto& s = st();
    s.file = file.string();
    s.events.clear();
    s.next = 0;
    auto parsed = json_file::read(file, "cannot read the input script");
    if (!parsed) return false;
    const json& j = *parsed;
    if (!j.is_array()) {
        log::error(s.file + ": an input script must be an array of events");
        return false;
    }
    for (std::size_t i = 0; i < j.size(); ++i)
        if (auto e = parseEvent(j[i], int(i))) s.events.push_back(std::move(*e));
    // The sort is stable, so events with equal times keep their order in the file: a down and an
    // up both at 1.0 still fire as down, then up.
    std::stable_sort(s.events.begin(), s.events.end(), [](auto& a, auto& b) { return a.t < b.t; });
    return true;
}

// Starting again while recording throws away what was recorded so far.
void startRecording(const std::filesystem::path& file) {
    auto& s = st();
    s.recording = true;
    s.recordFile = file;
    s.recorded = json::array();
    // The size first, so that a replay plays in the same picture.
    s.recordedSize = currentSize();
    record(json{{"resize", {s.recordedSize.first, s.recordedSize.second}}});
}

bool recording() { return st().recording; }

// Does nothing and reports success when no recording is running. The recorded events are dropped
// before the write, so a failed write cannot be retried by calling this again.
bool stopRecording(std::string* error) {
    auto& s = st();
    if (!s.recording) return true;
    s.recording = false;
    // One event a line, like the scripts written by hand.
    std::string text = "[\n";
    for (std::size_t i = 0; i < s.recorded.size(); ++i) {
        const json& e = s.recorded[i];
        // Writes the time first by hand and skips it among the other keys, giving lines such as
        // {"t": 1.5, "key": "a"}.
        text += "  {\"t\": " + json(e["t"]).dump();
        for (auto& [k, v] : e.items())
            if (k != "t") text += ", " + json(k).dump() + ": " + v.dump();
        text += i + 1 < s.recorded.size() ? "},\n" : "}\n";
    }
    text += "]\n";
    s.recorded = json::array();
    std::string err;
    if (!files::writeAtomic(s.recordFile, text, &err)) {
        log::error(s.recordFile.string() + ": cannot write the recorded input: " + err);
        if (error) *error = err;
        return false;
    }
    return true;
}

// Done only when the pending releases and drags are over too, not merely when the last event has
// fired. With no script loaded this is normally true at once.
bool scriptFinished() {
    auto& s = st();
    return s.next >= s.events.size() && s.nextFrame.empty() && s.drags.empty();
}

}  // namespace engine::input
