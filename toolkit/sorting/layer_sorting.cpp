#include "toolkit/sorting/layer_sorting.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>
#include <stdexcept>
#include <type_traits>
#include <typeinfo>
#if defined(__SSE__)
#include <xmmintrin.h>
#endif

#include "engine/log.h"
#include "engine/physics/physics.h"
#include "engine/render/line_renderer.h"
#include "engine/render/particles.h"
#include "engine/render/sorting.h"
#include "engine/render/sprite_renderer.h"
#include "services/extensions.h"

namespace Moonfern::Tools {

WW_REGISTER(LayerSorting, "Moonfern.Tools.LayerSorting", engine::Component)

namespace {
// The sorting fields of the renderers that have them; none for any other component.
struct SortingFields {
    int* order = nullptr;
    std::string* layer = nullptr;
    bool stamped = false;
};
// The renderers are final classes, so comparing the exact type is enough, and cheaper than
// a cast search: this runs for every renderer of every moving object each frame.
template <class R>
bool take(engine::Component* c, SortingFields& f) {
    static_assert(std::is_final_v<R>);
    static_assert(sizeof(R) < 32768, "a slot keeps the name's place in 16 bits");
    if (typeid(*c) != typeid(R)) return false;
    auto* r = static_cast<R*>(c);
    f = {&r->sortingOrder, &r->sortingLayerName, std::is_same_v<R, engine::SpriteRenderer>};
    return true;
}
// Equal text of n bytes, for names of a few letters: two overlapping word compares instead
// of a library call or a byte loop.
bool sameText(const char* a, const char* b, std::size_t n) {
    auto word = [](const char* p, auto w) {
        std::memcpy(&w, p, sizeof w);
        return w;
    };
    if (n >= 8 && n <= 16)
        return word(a, std::uint64_t{}) == word(b, std::uint64_t{}) &&
               word(a + n - 8, std::uint64_t{}) == word(b + n - 8, std::uint64_t{});
    if (n >= 4 && n < 8)
        return word(a, std::uint32_t{}) == word(b, std::uint32_t{}) &&
               word(a + n - 4, std::uint32_t{}) == word(b + n - 4, std::uint32_t{});
    return std::memcmp(a, b, n) == 0;
}
SortingFields SortingFieldsOf(engine::Component* c) {
    SortingFields f;
    if (c) take<engine::SpriteRenderer>(c, f) || take<engine::ParticleSystem>(c, f) || take<engine::LineRenderer>(c, f);
    return f;
}
}  // namespace

void SortingLayerEnum::visit(engine::Visitor& v) {
    WW_FIELD(v, index);
    WW_FIELD(v, id);
    // Content may name the layer ("name": "Drag") instead of giving its hashed id.
    engine::EnumNames layers;
    for (const std::string& layer : engine::render::sortingLayers()) layers.emplace_back(layer, engine::render::sortingLayerId(layer));
    const int before = id;
    v.enumValue("name", id, layers);
    if (id != before) index = engine::render::sortingLayerIndex(engine::render::sortingLayerName(id));
}
void LayerMaskEnum::visit(engine::Visitor& v) {
    WW_FIELD(v, index);
    WW_FIELD(v, id);
}
void LayerSorting::SpriteOrderChild::visit(engine::Visitor& v) {
    WW_FIELD(v, renderer);
    WW_FIELD(v, order);
}

void LayerSorting::visit(engine::Visitor& v) {
    WW_FIELD(v, sortingLayer);
    WW_FIELD(v, direction);
    WW_FIELD(v, selfDestructAfterInit);
    WW_FIELD(v, ignore);
    WW_FIELD(v, lastPosition);
    WW_FIELD(v, sprites);
    WW_FIELD(v, newLayer);
}

namespace {
// The offset along one axis; inline for the per-frame path.
inline int offsetOf(LayerSorting::Direction d, const engine::Vec3& p) {
    using Direction = LayerSorting::Direction;
    float coordinate = 0;
    int sign = 1;
    switch (d) {
        case Direction::LeftToRight: coordinate = p.x; break;
        case Direction::RightToLeft: coordinate = p.x; sign = -1; break;
        case Direction::UpToDown: coordinate = p.y; break;
        case Direction::DownToUp: coordinate = p.y; sign = -1; break;
        case Direction::FrontToBack: coordinate = -p.z; break;
        case Direction::BackToFront: coordinate = -p.z; sign = -1; break;
    }
    // Halves to even, as nearbyint in the default rounding mode; the SSE conversion rounds
    // the same way without a library call.
    float scaled = coordinate * 100.0f;
#if defined(__SSE__)
    return sign * _mm_cvtss_si32(_mm_set_ss(scaled));
#else
    return sign * int(std::nearbyint(scaled));
#endif
}
}  // namespace

int LayerSorting::Offset(Direction d, engine::Vec3 p) { return offsetOf(d, p); }

void LayerSorting::buildSlots() {
    _slots.clear();
    _slotTokens.clear();
    for (auto& s : sprites) {
        engine::Component* c = s.renderer.get();
        SortingFields f = SortingFieldsOf(c);
        if (!f.order) continue;
        const auto layerAt = std::int16_t(reinterpret_cast<char*>(f.layer) - reinterpret_cast<char*>(f.order));
        _slots.push_back({f.order, s.order, layerAt, f.stamped});
        _slotTokens.push_back(c->token());
    }
    _slotsFor = sprites.data();
    _slotsForEnd = std::to_address(sprites.end());
    noteUnstamped();
    _namesSet = false;
}

void LayerSorting::dropDeadSlots() {
    std::size_t kept = 0;
    for (std::size_t i = 0; i < _slots.size(); ++i) {
        if (!_slotTokens[i]->object) continue;  // the renderer is gone
        _slots[kept] = _slots[i];
        _slotTokens[kept] = std::move(_slotTokens[i]);
        ++kept;
    }
    _slots.resize(kept);
    _slotTokens.resize(kept);
    noteUnstamped();
}

void LayerSorting::noteUnstamped() {
    _someUnstamped = std::any_of(_slots.begin(), _slots.end(), [](const Slot& s) { return !s.stamped; });
}

void LayerSorting::lookAgainAfterFrees() {
    _transform = transform();
    dropDeadSlots();
    _freedSeen = engine::objectsFreed();
}

// Inline in the per-frame walk; the layer names' pass is out of line, as it is rare.
__attribute__((always_inline)) inline void LayerSorting::Apply() {
    if (_layerNameOf != sortingLayer.id || !_layerNameKnown) {
        _layerName = engine::render::sortingLayerName(sortingLayer.id);
        _layerNameOf = sortingLayer.id;
        _layerNameKnown = !_layerName.empty();
        _namesSet = false;
    }
    if (_slotsFor != sprites.data() || _slotsForEnd != std::to_address(sprites.end())) buildSlots();
    // No object was freed since the frame's or onEnable's look at the tokens: they all stand.
    // Names are set back only where other code changed them. A sprite renderer's write
    // stamps the shared stamp, so while it stands still their names need no look; the other
    // renderers' names are compared each time.
    const bool allNames = !_namesSet || engine::SpriteRenderer::layerNamesChanged.at != _namesSeen;
    const int offset = lastPosition;
#pragma GCC unroll 4
    for (const Slot& s : _slots) *s.order = s.own + offset;
    if (allNames || _someUnstamped) applyNames(allNames);
    _namesSeen = engine::SpriteRenderer::layerNamesChanged.at;
    _namesSet = true;
}

void LayerSorting::applyNames(bool allNames) {
    const std::size_t n = _layerName.size();
    const char* name = _layerName.data();
    for (const Slot& s : _slots) {
        if (!allNames && s.stamped) continue;
        std::string* layer = s.layer();
        if (layer->size() != n || !sameText(layer->data(), name, n)) {
            if (s.stamped) *static_cast<engine::Tracked<std::string>*>(layer) = _layerName;  // stamps, for other sorters
            else *layer = _layerName;
        }
    }
}

void LayerSorting::onEnable() {
    sprites.clear();
    newLayer = sortingLayer.id;
    _transform = transform();
    _freedSeen = engine::objectsFreed();
    lastPosition = Offset(direction, _transform->position());
    _seenAt = engine::changeClock();
    // Every renderer of the object and its hierarchy, parents before children.
    for (engine::Component* c : GetComponentsHierarchy<engine::Component>(gameObject())) {
        SortingFields r = SortingFieldsOf(c);
        if (!r.order) continue;
        bool ignored = std::any_of(ignore.begin(), ignore.end(), [c](auto& i) { return i.get() == c; });
        if (!ignored) sprites.push_back({engine::Ref<engine::Component>(c), *r.order});
    }
    buildSlots();
    Apply();
    if (selfDestructAfterInit) {
        engine::destroy(this);
        return;
    }
    join();
}

__attribute__((always_inline)) inline bool LayerSorting::computeFrame() {
    // Unmoved (itself and its parents) with the same layer: the orders already stand.
    const std::uint64_t now = engine::changeClock();
    if (_freedSeen != engine::objectsFreed()) lookAgainAfterFrees();
    const engine::Transform* t = _transform;
    if (newLayer == sortingLayer.id && !t->changedSince(_seenAt)) return true;
    _seenAt = now;
    // A root's own position, read in place.
    int offset = t->underParent() ? offsetOf(direction, t->position()) : offsetOf(direction, t->localPosition.get());
    if (offset == lastPosition && newLayer == sortingLayer.id) return true;
    sortingLayer.id = newLayer;
    lastPosition = offset;
    Apply();
    return true;
}

struct LayerSorting::Walk {
    std::vector<LayerSorting*> sorters;  // in the order they joined
    PoolableFunction::Weak poolable;
    // Where a walk stands; leave() keeps it pointing at the right sorter.
    bool active = false;
    std::size_t index = 0;
    bool currentGone = false;

    bool run();
    // Only a move (of a sorter or a parent) or a new layer gives Compute work to do.
    bool needsFrame() const {
        for (LayerSorting* s : sorters) {
            if (s->newLayer != s->sortingLayer.id) return true;
            if (s->_freedSeen != engine::objectsFreed()) s->lookAgainAfterFrees();
            if (s->_transform->changedSince(s->_seenAt)) return true;
        }
        return false;
    }
};

bool LayerSorting::Walk::run() {
    active = true;
    index = 0;
    // Sorters joining during the walk are appended and reached in this same frame, as
    // functions added to the holder during its walk are.
    while (index < sorters.size()) {
        currentGone = false;
        LayerSorting* s = sorters[index];
        bool keep = false;
        try {
            keep = s->computeFrame();
        } catch (const std::exception& e) {
            engine::log::info(std::string("Coroutine Catcher :\n") + e.what());
        } catch (...) {
            engine::log::info("Coroutine Catcher :\nunknown exception");
        }
        if (currentGone) continue;  // the next one has slid into its place
        if (keep) {
            ++index;
        } else {  // dropped as the holder drops a function that fails or ends
            sorters.erase(sorters.begin() + std::ptrdiff_t(index));
            s->_walk.reset();
        }
    }
    active = false;
    return !sorters.empty();
}

void LayerSorting::join() {
    // Joining the last walk keeps the order of one function each only while that walk is
    // still the holder's last function.
    std::shared_ptr<Walk> walk = _lastWalk.lock();
    PoolableFunction held = walk ? walk->poolable.lock() : PoolableFunction{};
    const auto& list = CoroutineHolder::enumerators;
    if (held && !list.empty() && list.back() == held) {
        walk->sorters.push_back(this);
        _walk = std::move(walk);
        return;
    }
    walk = std::make_shared<Walk>();
    walk->sorters.push_back(this);
    held = PoolableFunction([walk] { return walk->run(); }, [walk] { return walk->needsFrame(); });
    walk->poolable = held;
    _lastWalk = walk;
    _walk = walk;
    CoroutineHolder::HoldPoolable(held);
}

void LayerSorting::leave() {
    std::shared_ptr<Walk> walk = std::move(_walk);
    _walk.reset();
    if (!walk) return;
    auto it = std::find(walk->sorters.begin(), walk->sorters.end(), this);
    if (it == walk->sorters.end()) return;
    const std::size_t at = std::size_t(it - walk->sorters.begin());
    walk->sorters.erase(it);
    if (walk->active) {
        if (at < walk->index) --walk->index;
        else if (at == walk->index) walk->currentGone = true;
    }
    if (walk->sorters.empty())
        if (PoolableFunction held = walk->poolable.lock()) CoroutineHolder::ReleasePoolable(held);
}

void LayerSorting::onDisable() { leave(); }

void LayerSorting::onDestroy() { onDisable(); }


bool LayerSorting::Compute() { return computeFrame(); }

// ---------------------------------------------------------------- LayerMaskShared

void LayerMaskShared::SetMask(std::optional<std::vector<std::string>> masks) { _masks = std::move(masks); }

int LayerMaskShared::NameToLayer(const std::string& layerName) {
    if (!_masks) return engine::physics::nameToLayer(layerName);
    auto it = std::find(_masks->begin(), _masks->end(), layerName);
    if (it == _masks->end()) throw std::runtime_error("ERREUR DE TES MORTS");
    return int(it - _masks->begin());
}

std::string LayerMaskShared::LayerToName(int layer) {
    if (!_masks) return engine::physics::layerToName(layer);
    if (layer > 32) engine::log::error("Layer index out of bounds");
    if (layer < 0 || layer >= int(_masks->size())) return "";
    return (*_masks)[std::size_t(layer)];
}

int LayerMaskShared::GetMask(const std::vector<std::string>& layerNames) {
    if (!_masks) return engine::physics::getMask(layerNames);
    long long sum = 0;
    for (auto& n : layerNames) sum += 1LL << NameToLayer(n);
    return int(sum);
}

}  // namespace Moonfern::Tools
