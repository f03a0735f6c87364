#pragma once
// Drawing order that follows position: every renderer (sprite, particle system, line) under a
// LayerSorting object gets an order in layer offset by the object's position along one axis. Also the records that
// name a sorting layer or a physics layer in content, and a replaceable layer-name table.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/gameobject.h"
#include "engine/reflect.h"
#include "services/coroutine_holder.h"


namespace Moonfern::Tools {

struct SortingLayerEnum {
    int index = 0;
    int id = 0;
    void visit(engine::Visitor& v);
};

struct LayerMaskEnum {
    int index = 0;
    int id = 0;
    int BitMask() const { return 1 << (((id % 32) + 32) % 32); }
    void visit(engine::Visitor& v);
};

class LayerSorting : public engine::Component {
    WW_TYPE(LayerSorting)
public:
    enum class Direction { LeftToRight = 0, RightToLeft = 1, UpToDown = 2, DownToUp = 3, FrontToBack = 4, BackToFront = 5 };
    // A renderer: a SpriteRenderer, ParticleSystem or LineRenderer.
    struct SpriteOrderChild {
        engine::Ref<engine::Component> renderer;
        int order = 0;
        void visit(engine::Visitor& v);
    };

    void visit(engine::Visitor& v) override;
    bool wantsUpdate() const override { return false; }
    void onEnable() override;
    void onDisable() override;
    void onDestroy() override;

    void SetNewSortingLayer(int layer) { newLayer = layer; }
    // The per-frame update; true to stay registered.
    bool Compute();
    // sign × round(coordinate × 100), halves to even, in single precision.
    static int Offset(Direction direction, engine::Vec3 worldPosition);

    // The fields a frame reads come first, side by side with the sorter's own below, so that
    // a moving sorter's frame touches few cache lines.
    int newLayer = 0;
    SortingLayerEnum sortingLayer;
    Direction direction = Direction::LeftToRight;
    int lastPosition = 0;
    bool selfDestructAfterInit = false;
    std::vector<SpriteOrderChild> sprites;

private:
    bool _namesSet = false;            // every slot had the layer name at that time
    bool _someUnstamped = false;       // a slot whose name is compared at each change
    bool _layerNameKnown = false;      // `_layerName` was found (not empty)
    int _layerNameOf = -1;             // the layer id `_layerName` names
    std::uint64_t _seenAt = 0;         // change clock when the position was last read
    engine::Transform* _transform = nullptr;
    // engine::objectsFreed() when the transform and the renderers' life tokens were last
    // looked at: until an object is freed, neither can have gone.
    std::uint64_t _freedSeen = ~std::uint64_t{0};
    // What Apply walks each change, side by side: where each renderer keeps its sorting
    // fields. Rebuilt when `sprites` changes.
    struct Slot {
        int* order;
        int own;
        std::int16_t layerAt;  // the layer name's place in bytes from `order`, in the same renderer
        bool stamped;          // a sprite renderer: its name writes stamp SpriteRenderer::layerNamesChanged
        std::string* layer() const { return reinterpret_cast<std::string*>(reinterpret_cast<char*>(order) + layerAt); }
    };
    std::vector<Slot> _slots;
    std::uint64_t _namesSeen = 0;  // the sprite renderers' name stamp after the last Apply
    const SpriteOrderChild* _slotsFor = nullptr;  // the `sprites` the slots were made from
    const SpriteOrderChild* _slotsForEnd = nullptr;
    // The hot fields end here.
    std::string _layerName;  // name of the layer last applied, looked up once per change

public:
    std::vector<engine::Ref<engine::Component>> ignore;

private:
    void Apply();
    void applyNames(bool allNames);  // sets the layer name back where it differs
    bool computeFrame();  // Compute, inline for the walk
    // The enabled sorters registered one after another, with no other holder function between
    // them, share one holder function that walks them in that order: the same calls in the
    // same order as one function each, without a holder call per sorter.
    struct Walk;
    std::shared_ptr<Walk> _walk;
    static inline std::weak_ptr<Walk> _lastWalk;  // the walk made last, joined while it ends the holder's list
    void join();
    void leave();
    std::vector<std::shared_ptr<engine::LifeToken>> _slotTokens;  // each slot's renderer's life token
    void buildSlots();
    void dropDeadSlots();
    void noteUnstamped();  // sets _someUnstamped from the slots
    // The object's transform and the slots still standing, looked at again only after some
    // object was freed (a rect transform taking the plain one's place frees the plain one).
    void lookAgainAfterFrees();
};

// The physics-layer name table; without one the engine's names are used.
class LayerMaskShared {
public:
    static void SetMask(std::optional<std::vector<std::string>> masks);
    // Throws std::runtime_error("ERREUR DE TES MORTS") when a table is set and lacks the name.
    static int NameToLayer(const std::string& layerName);
    static std::string LayerToName(int layer);
    static int GetMask(const std::vector<std::string>& layerNames);

private:
    static inline std::optional<std::vector<std::string>> _masks;
};

}  // namespace Moonfern::Tools

WW_ENUM(Moonfern::Tools::LayerSorting::Direction, {"LeftToRight", 0}, {"RightToLeft", 1}, {"UpToDown", 2}, {"DownToUp", 3},
        {"FrontToBack", 4}, {"BackToFront", 5})
