/*
 * Turns animation clips into values on live objects, in steps that share the Pose type. sampleClip
 * fills a Pose at a time that clipTime has wrapped or clamped, blend mixes a second Pose into it,
 * and apply groups the result by object path and writes it through a Binder, which caches path
 * lookups. read goes the other way and captures current object values for a given set of keys.
 * Poses hold pointers to the path strings inside the clips, so a clip must outlive the poses
 * sampled from it.
 */
#include "engine/anim/pose.h"

#include <algorithm>
#include <cmath>

#include "engine/gameobject.h"
#include "engine/log.h"
#include "engine/render/sprite_renderer.h"
#include "engine/ui/canvas.h"
#include "engine/ui/graphic.h"
#include "engine/ui/image.h"

namespace engine::anim {

using P = AnimatedProperty;

// Linear search; the integer is compared first so that most mismatches skip the string comparison.
// The pointer is good only until values grows, which set() may cause.
PoseValue* Pose::find(const std::string& path, int property) {
    for (auto& v : values)
        if (v.property == property && *v.path == path) return &v;
    return nullptr;
}

void Pose::set(const PoseValue& v) {
    if (PoseValue* old = find(*v.path, v.property)) *old = v;
    else values.push_back(v);
}

// For a length of 2, time 5 gives 1 when looping and 2 when clamped. A looping time of exactly 2
// gives 0, the start of the next pass.
double clipTime(double time, float length, bool loop) {
    if (length <= 0) return 0;
    if (loop) {
        double t = std::fmod(time, double(length));
        // fmod keeps the sign of time, so -0.5 with length 2 gives -0.5 and is moved up to 1.5.
        return t < 0 ? t + length : t;
    }
    return std::clamp(time, 0.0, double(length));
}

// Adds to `out` without clearing it, so a key already there is replaced.
void sampleClip(const AnimationClip& clip, double time, Pose& out) {
    float t = float(time);
    for (auto& c : clip.curves) {
        // A curve without keys yields no pose value at all, so apply() leaves that property as the
        // object has it.
        if (c.curve.keys.empty()) continue;
        out.set({&c.path, int(c.property), c.curve.evaluate(t), nullptr});
    }
    for (auto& s : clip.sprites) {
        if (s.keys.empty()) continue;
        int prop = s.target == SpriteTarget::Image ? kImageSprite : kSpriteRendererSprite;
        out.set({&s.path, prop, 0, AnimationClip::spriteAt(s, t)});
    }
}

// Walks only the keys of `to`; a key found only in `from` keeps its full value whatever `w` is.
// With 2 in `from`, 10 in `to` and w = 0.25 the result is 4.
void blend(Pose& from, const Pose& to, const Pose& base, float w) {
    for (auto& v : to.values) {
        PoseValue* a = from.find(*v.path, v.property);
        if (v.discrete()) {
            // On and off, and pictures, cannot be halfway: the coming state decides.
            from.set(v);
            continue;
        }
        // Order of preference for the start: the value in `from`, then the one in `base`. With
        // neither, start equals the target and the blend yields the target at once.
        float start = v.value;
        if (a) start = a->value;
        else if (auto* b = const_cast<Pose&>(base).find(*v.path, v.property)) start = b->value;
        PoseValue out = v;
        out.value = lerp(start, v.value, w);
        from.set(out);
    }
}

// Entries are keyed by path alone, so one Binder serves one root until clear() is called. The
// empty path means the root itself and is not cached.
GameObject* Binder::resolve(GameObject& root, const std::string& path) {
    if (path.empty()) return &root;
    for (auto& e : cache_) {
        if (e.path != path) continue;
        // Misses are remembered too, which keeps the warning below to one per path; a child added
        // later is not found until clear().
        if (!e.found) return nullptr;
        if (GameObject* g = e.object.get()) return g;
        // The child went away; look again below.
        cache_.erase(cache_.begin() + (&e - cache_.data()));
        // The erase has invalidated `e` and the loop's iterators, so the loop must not go on.
        break;
    }
    GameObject* g = root.find(path);
    if (!g) log::warning("animation of '" + root.path() + "': no child at '" + path + "'");
    cache_.push_back({path, Ref<GameObject>(g), g != nullptr});
    return g;
}

namespace {

// The values of one object, gathered so that rotations are written once.
struct Writes {
    // Indexed by the number of the AnimatedProperty. A false flag means the pose has no value for
    // it and the object's own stays.
    bool has[23] = {};
    float v[23] = {};
    // Slot 0 is for the SpriteRenderer and slot 1 for the Image. A null sprite is a real value,
    // hence the separate flags.
    Sprite* sprite[2] = {};
    bool hasSprite[2] = {};
};

// Writes only what is flagged; values for a component the object lacks are dropped silently. The
// ranges and offsets rely on related properties being numbered consecutively in AnimatedProperty.
void write(GameObject& go, const Writes& w) {
    auto any = [&](int a, int b) {
        for (int i = a; i <= b; ++i)
            if (w.has[i]) return true;
        return false;
    };
    Transform* t = go.transform();
    if (t) {
        // Whole values are written back, so the transform sees the change.
        if (any(int(P::LocalPositionX), int(P::LocalPositionZ))) {
            Vec3 p = t->localPosition;
            // Indexing from &p.x relies on x, y and z lying next to each other as floats. An axis
            // that is not animated keeps the value just read.
            for (int i = 0; i < 3; ++i)
                if (w.has[int(P::LocalPositionX) + i]) (&p.x)[i] = w.v[int(P::LocalPositionX) + i];
            t->localPosition = p;
        }
        if (any(int(P::LocalScaleX), int(P::LocalScaleZ))) {
            Vec3 s = t->localScale;
            for (int i = 0; i < 3; ++i)
                if (w.has[int(P::LocalScaleX) + i]) (&s.x)[i] = w.v[int(P::LocalScaleX) + i];
            t->localScale = s;
        }
        if (any(int(P::LocalEulerX), int(P::LocalEulerZ))) {
            // All three angles are read, patched and set in one call, so the rotation is converted
            // once and not once per axis.
            Vec3 e = t->localEulerAngles();
            for (int i = 0; i < 3; ++i)
                if (w.has[int(P::LocalEulerX) + i]) (&e.x)[i] = w.v[int(P::LocalEulerX) + i];
            t->setLocalEulerAngles(e);
        }
    }
    if (any(int(P::SpriteColorR), int(P::SpriteColorA)) || w.hasSprite[0]) {
        if (auto* sr = go.getComponent<SpriteRenderer>()) {
            for (int i = 0; i < 4; ++i)
                if (w.has[int(P::SpriteColorR) + i]) (&sr->color.r)[i] = w.v[int(P::SpriteColorR) + i];
            if (w.hasSprite[0]) sr->sprite = Ref<Sprite>(w.sprite[0]);
        }
    }
    if (any(int(P::GraphicColorR), int(P::GraphicColorA))) {
        if (auto* g = go.getComponent<ui::Graphic>())
            for (int i = 0; i < 4; ++i)
                if (w.has[int(P::GraphicColorR) + i]) (&g->color.r)[i] = w.v[int(P::GraphicColorR) + i];
    }
    if (w.hasSprite[1])
        if (auto* img = go.getComponent<ui::Image>()) img->sprite = Ref<Sprite>(w.sprite[1]);
    if (w.has[int(P::CanvasGroupAlpha)])
        if (auto* cg = go.getComponent<ui::CanvasGroup>()) cg->alpha = w.v[int(P::CanvasGroupAlpha)];
    if (any(int(P::AnchoredPositionX), int(P::SizeDeltaY))) {
        if (RectTransform* rt = go.rectTransform()) {
            if (w.has[int(P::AnchoredPositionX)]) rt->anchoredPosition.x = w.v[int(P::AnchoredPositionX)];
            if (w.has[int(P::AnchoredPositionY)]) rt->anchoredPosition.y = w.v[int(P::AnchoredPositionY)];
            if (w.has[int(P::SizeDeltaX)]) rt->sizeDelta.x = w.v[int(P::SizeDeltaX)];
            if (w.has[int(P::SizeDeltaY)]) rt->sizeDelta.y = w.v[int(P::SizeDeltaY)];
        }
    }
    // Last: switching an object off may stop the very animator that writes it.
    if (w.has[int(P::Active)]) {
        bool on = w.v[int(P::Active)] > 0.5f;
        // setActive is called only on a real change, so an object held on by a clip does not get
        // the call on each apply.
        if (go.activeSelf() != on) go.setActive(on);
    }
}

// `out` comes in as a copy of the key, and only its value or sprite is overwritten. False means
// that the object lacks the needed component or the property is unknown.
bool readOne(GameObject& go, int prop, PoseValue& out) {
    if (prop == kSpriteRendererSprite) {
        auto* sr = go.getComponent<SpriteRenderer>();
        if (!sr) return false;
        out.sprite = sr->sprite.get();
        return true;
    }
    if (prop == kImageSprite) {
        auto* img = go.getComponent<ui::Image>();
        if (!img) return false;
        out.sprite = img->sprite.get();
        return true;
    }
    Transform* t = go.transform();
    auto p = P(prop);
    switch (p) {
        case P::LocalPositionX: case P::LocalPositionY: case P::LocalPositionZ:
            if (!t) return false;
            out.value = (&t->localPosition.x)[prop - int(P::LocalPositionX)];
            return true;
        case P::LocalEulerX: case P::LocalEulerY: case P::LocalEulerZ:
            if (!t) return false;
            {
                Vec3 e = t->localEulerAngles();
                out.value = (&e.x)[prop - int(P::LocalEulerX)];
            }
            return true;
        case P::LocalScaleX: case P::LocalScaleY: case P::LocalScaleZ:
            if (!t) return false;
            out.value = (&t->localScale.x)[prop - int(P::LocalScaleX)];
            return true;
        case P::SpriteColorR: case P::SpriteColorG: case P::SpriteColorB: case P::SpriteColorA:
            if (auto* sr = go.getComponent<SpriteRenderer>()) { out.value = (&sr->color.r)[prop - int(P::SpriteColorR)]; return true; }
            return false;
        case P::GraphicColorR: case P::GraphicColorG: case P::GraphicColorB: case P::GraphicColorA:
            if (auto* g = go.getComponent<ui::Graphic>()) { out.value = (&g->color.r)[prop - int(P::GraphicColorR)]; return true; }
            return false;
        case P::CanvasGroupAlpha:
            if (auto* cg = go.getComponent<ui::CanvasGroup>()) { out.value = cg->alpha; return true; }
            return false;
        case P::AnchoredPositionX: case P::AnchoredPositionY: case P::SizeDeltaX: case P::SizeDeltaY: {
            RectTransform* rt = go.rectTransform();
            if (!rt) return false;
            // The order here must match the enum from AnchoredPositionX to SizeDeltaY, since the
            // property's offset picks the element.
            float vals[4] = {rt->anchoredPosition.x, rt->anchoredPosition.y, rt->sizeDelta.x, rt->sizeDelta.y};
            out.value = vals[prop - int(P::AnchoredPositionX)];
            return true;
        }
        case P::Active:
            // 1 and 0 fall on either side of the 0.5 threshold that write() uses for Active.
            out.value = go.activeSelf() ? 1.f : 0.f;
            return true;
    }
    return false;
}

}  // namespace

// Reorders the caller's pose. Sorting brings the values of one object together so each object is
// resolved and written once; a parent's path, being a prefix, comes before those of its children.
void apply(GameObject& root, Binder& binder, Pose& pose) {
    auto& vals = pose.values;
    std::stable_sort(vals.begin(), vals.end(), [](const PoseValue& a, const PoseValue& b) { return *a.path < *b.path; });
    // Taken before the first write, because switching objects on or off can run code that destroys
    // the root. The token can still be asked afterwards, when `root` itself may not be touched.
    auto token = root.token();
    for (std::size_t i = 0; i < vals.size();) {
        std::size_t j = i;
        Writes w;
        while (j < vals.size() && *vals[j].path == *vals[i].path) {
            int p = vals[j].property;
            if (p >= kSpriteRendererSprite) {
                // Subtracting the first sprite key turns 100 into slot 0 and 101 into slot 1.
                w.hasSprite[p - kSpriteRendererSprite] = true;
                w.sprite[p - kSpriteRendererSprite] = vals[j].sprite;
            } else if (p >= 0 && p < 23) {
                w.has[p] = true;
                w.v[p] = vals[j].value;
            }
            ++j;
        }
        if (!token->object) return;
        if (GameObject* go = binder.resolve(root, *vals[i].path)) write(*go, w);
        i = j;
    }
}

// Keys whose object or component is absent are left out of `out`, so a blend() using it as base
// falls back to the target value for them.
void read(GameObject& root, Binder& binder, const Pose& keys, Pose& out) {
    for (auto& k : keys.values) {
        GameObject* go = binder.resolve(root, *k.path);
        if (!go) continue;
        PoseValue v = k;
        if (readOne(*go, k.property, v)) out.set(v);
    }
}

// Appends to `out` in order of running time, not in the clip's order. Times are running times, not
// wrapped, so `to` may lie several passes after `from`.
void collectEvents(const AnimationClip& clip, double from, double to, bool loop, std::vector<const AnimationClipEvent*>& out) {
    if (clip.events.empty() || from == to) return;
    // After the swap the interval is still open at its lower end and closed at its upper end.
    if (to < from) std::swap(from, to);  // played backwards
    double len = clip.duration();
    std::vector<std::pair<double, const AnimationClipEvent*>> found;
    for (auto& e : clip.events) {
        if (e.function.empty()) continue;
        if (!loop) {
            if (e.time > from && e.time <= to) found.push_back({e.time, &e});
            continue;
        }
        // Once for each pass whose event time falls in the interval; a huge step is capped.
        double k = std::max(0.0, std::floor((from - e.time) / len) + 1);
        for (int n = 0; n < 64; ++n, ++k) {
            double at = e.time + k * len;
            // Rounding in the division can leave the first candidate on or before `from`; it was
            // reported by the step before.
            if (at <= from) continue;
            if (at > to) break;
            found.push_back({at, &e});
        }
    }
    // Stable, so events at the same time keep the order they have in the clip.
    std::stable_sort(found.begin(), found.end(), [](auto& a, auto& b) { return a.first < b.first; });
    for (auto& f : found) out.push_back(f.second);
}

}  // namespace engine::anim
