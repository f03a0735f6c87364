#pragma once
// The ice-cream scene: a creator lays out two ice creams per character (the one it wants and
// one of another flavour); the character, a win condition met by the first ice cream handed
// over, is pleased or not with what it got.
#include <map>
#include <string>
#include <vector>

#include "engine/anim/animator.h"
#include "engine/asset.h"
#include "engine/gameobject.h"
#include "engine/reflect.h"
#include "engine/render/sprite_renderer.h"
#include "story/win_script.h"

class IceCreamInfo;

class IceCreamSelector : public WinScript {
    WW_TYPE(IceCreamSelector)
public:
    // The value is the flavour's 24-bit RGB code.
    enum class Flavor { Blue = 255, Yellow = 16776960, Red = 16711680 };
    enum class Support { None = 0, Stick = 1, Cone = 2, Cup = 3 };
    enum class Garnish { None = 0, Cherry = 1, Sticks = 2, BrownSweets = 3, ColoredSweets = 4, Orange = 5 };

    struct IceCreamData {
        Support sup = Support::None;
        Flavor flav = Flavor(0);
        Garnish garn = Garnish::None;
        void visit(engine::Visitor& v);
    };

    void visit(engine::Visitor& v) override;
    void start() override;
    // Keeps the ice cream handed over, then counts it.
    void DoWinObj(Interractable* obj) override;
    // Takes the ice cream, reacts to it, then finishes as a win condition.
    void WinCallback() override;
    using WinScript::PlayAnimation;
    // On the character's animator object: "Disable" hides it, otherwise it is shown and,
    // unless the trigger is "Enable", the trigger is set.
    void PlayAnimation(const std::string& trigger);
    bool OnAnimationEvent(const std::string& function, const engine::AnimationEventArg& arg) override;

    // The flavour must match; the garnish and the support only when the wish names one.
    static bool Pleases(const IceCreamData& liked, const IceCreamData& given);

    std::vector<IceCreamData> randomList;
    IceCreamData likedIce;
    engine::Ref<engine::Transform> iceCreamDestination;
    std::string pleased;
    int pleasedI = 0;
    std::string displeased;
    int displeasedI = 0;
    engine::Ref<engine::Animator> animator;
    int selected = -1;
    engine::Ref<IceCreamInfo> data;
};

WW_ENUM(IceCreamSelector::Flavor, {"Blue", 255}, {"Yellow", 16776960}, {"Red", 16711680})
WW_ENUM(IceCreamSelector::Support, {"None", 0}, {"Stick", 1}, {"Cone", 2}, {"Cup", 3})
WW_ENUM(IceCreamSelector::Garnish, {"None", 0}, {"Cherry", 1}, {"Sticks", 2}, {"BrownSweets", 3},
        {"ColoredSweets", 4}, {"Orange", 5})

// On an ice-cream template: what it is, and the scoop that shows its flavour.
class IceCreamInfo : public engine::Component {
    WW_TYPE(IceCreamInfo)
public:
    void visit(engine::Visitor& v) override;
    bool wantsUpdate() const override { return false; }
    // Tints the scoop with the flavour's code, one colour component per byte (0..255; the
    // renderer shows anything above 1 at full intensity).
    void SetFlavor(IceCreamSelector::Flavor flavor);

    IceCreamSelector::IceCreamData info;
    engine::Ref<engine::SpriteRenderer> flavorSprite;
};

class IceCreamCreator : public engine::Component {
    WW_TYPE(IceCreamCreator)
public:
    IceCreamCreator();
    void visit(engine::Visitor& v) override;
    bool wantsUpdate() const override { return false; }
    void start() override;
    // Two ice creams from two different templates into slots `offset` and `offset` + 1: the
    // first of `selec`'s liked flavour, the second of another one.
    void InitiateIceCreams(int offset, IceCreamSelector* selec);

    engine::Ref<IceCreamSelector> destination;
    engine::Ref<IceCreamSelector> additionalDestination;
    std::vector<engine::Ref<engine::Prefab>> prefabsIceCreams;
    std::vector<engine::Ref<engine::GameObject>> instancedIceCream;
    std::map<std::string, IceCreamSelector::Flavor> flavorString;
    std::vector<std::string> str;
};
