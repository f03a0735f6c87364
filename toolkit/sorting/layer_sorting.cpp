#include "toolkit/sorting/layer_sorting.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <stdexcept>
#include <type_traits>
#include <typeinfo>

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
inline int offsetOf(LayerSorting::Direction d, engine::Vec3 p) {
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
    // nearbyint rounds halves to even in the default rounding mode.
    float scaled = coordinate * 100.0f;
    return sign * int(std::nearbyint(scaled));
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
        _slots.push_back({c->token().get(), f.order, f.layer, s.order, f.stamped});
        _slotTokens.push_back(c->token());
    }
    _slotsFor = sprites.data();
    _slotsCount = sprites.size();
    _freedSeen = engine::objectsFreed();
    _namesSet = false;
}

void LayerSorting::dropDeadSlots() {
    std::size_t kept = 0;
    for (std::size_t i = 0; i < _slots.size(); ++i) {
        if (!_slots[i].alive->object) continue;  // the renderer is gone
        _slots[kept] = _slots[i];
        _slotTokens[kept] = std::move(_slotTokens[i]);
        ++kept;
    }
    _slots.resize(kept);
    _slotTokens.resize(kept);
    _freedSeen = engine::objectsFreed();
}

void LayerSorting::Apply() {
    if (_layerNameOf != sortingLayer.id || _layerName.empty()) {
        _layerName = engine::render::sortingLayerName(sortingLayer.id);
        _layerNameOf = sortingLayer.id;
        _namesSet = false;
    }
    if (_slotsFor != sprites.data() || _slotsCount != sprites.size()) buildSlots();
    // The tokens matter only when some object was freed since they were last read.
    if (_freedSeen != engine::objectsFreed()) dropDeadSlots();
    // Names are set back only where other code changed them. A sprite renderer's write
    // stamps the shared stamp, so while it stands still their names need no look; the other
    // renderers' names are compared each time.
    const bool allNames = !_namesSet || engine::SpriteRenderer::layerNamesChanged.at != _namesSeen;
    const std::size_t n = _layerName.size();
    const char* name = _layerName.data();
    const int offset = lastPosition;
    for (const Slot& s : _slots) {
        *s.order = s.own + offset;
        if ((allNames || !s.stamped) && (s.layer->size() != n || !sameText(s.layer->data(), name, n))) {
            if (s.stamped) *static_cast<engine::Tracked<std::string>*>(s.layer) = _layerName;  // stamps, for other sorters
            else *s.layer = _layerName;
        }
    }
    _namesSeen = engine::SpriteRenderer::layerNamesChanged.at;
    _namesSet = true;
}

void LayerSorting::onEnable() {
    sprites.clear();
    newLayer = sortingLayer.id;
    lastPosition = Offset(direction, transform()->position());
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
    // Only a move (of itself or a parent) or a new layer gives Compute work to do.
    _compute = CoroutineHolder::Poolable([this] { return Compute(); },
                                         [this] { return newLayer != sortingLayer.id || placement()->changedSince(_seenAt); });
    CoroutineHolder::HoldPoolable(_compute);
}

void LayerSorting::onDisable() {
    if (_compute) CoroutineHolder::ReleasePoolable(_compute);
    _compute = {};
}

void LayerSorting::onDestroy() { onDisable(); }

engine::Transform* LayerSorting::placement() {
    const std::uint64_t freed = engine::objectsFreed();
    if (freed != _transformFreedSeen || !_transform) {
        _transform = transform();
        _transformFreedSeen = freed;
    }
    return _transform;
}

bool LayerSorting::Compute() {
    // Unmoved (itself and its parents) with the same layer: the orders already stand.
    const std::uint64_t now = engine::changeClock();
    const engine::Transform* t = placement();
    if (newLayer == sortingLayer.id && !t->changedSince(_seenAt)) return true;
    _seenAt = now;
    int offset = offsetOf(direction, t->position());
    if (offset == lastPosition && newLayer == sortingLayer.id) return true;
    sortingLayer.id = newLayer;
    lastPosition = offset;
    Apply();
    return true;
}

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
