/*
 * Lays out ice creams for up to two characters and judges the one handed over. At start the
 * creator hides its slots, then fills slots 0 and 1 for the first character and 2 and 3 for the
 * second, each pair sharing out the liked flavour and a different one. SetFlavor writes the
 * flavour into the copy's info, which Pleases later compares with the wish. On handover DoWinObj
 * stores that info in `data`, and WinCallback reads it to place the ice cream and choose the
 * reaction.
 */
#include "story/ice_cream.h"

#include "engine/content.h"
#include "engine/log.h"
#include "services/random.h"
#include "story/interractable.h"

using namespace engine;
using Moonfern::Tools::Random;

WW_REGISTER(IceCreamSelector, "IceCreamSelector", WinScript)
WW_REGISTER(IceCreamInfo, "IceCreamInfo", engine::Component)
WW_REGISTER(IceCreamCreator, "IceCreamCreator", engine::Component)

using Flavor = IceCreamSelector::Flavor;

// ---------------------------------------------------------------- IceCreamSelector

void IceCreamSelector::IceCreamData::visit(Visitor& v) {
    WW_FIELD(v, sup);
    WW_FIELD(v, flav);
    WW_FIELD(v, garn);
}

// `animator` and `data` are left out because start() and DoWinObj() set them at run time.
void IceCreamSelector::visit(Visitor& v) {
    WinScript::visit(v);
    WW_FIELD(v, randomList);
    WW_FIELD(v, likedIce);
    WW_FIELD(v, iceCreamDestination);
    WW_FIELD(v, pleased);
    WW_FIELD(v, pleasedI);
    WW_FIELD(v, displeased);
    WW_FIELD(v, displeasedI);
    WW_FIELD(v, selected);
}

void IceCreamSelector::start() {
    WinScript::start();
    onlyOne = true;
    animator = getComponent<Animator>();
    if (!animator) log::warning("Can't find animator on the gameobject for iceCream animation.");
}

void IceCreamSelector::DoWinObj(Interractable* obj) {
    // An object already won is ignored, so a repeat cannot replace the info held in `data`.
    if (!obj || obj->win) return;
    GameObject* go = obj->gameObject();
    IceCreamInfo* info = go->getComponent<IceCreamInfo>();
    // The info may sit on the object handed over, below it or above it, and is looked for in that
    // order.
    if (!info) info = go->getComponentInChildren<IceCreamInfo>(true);
    if (!info) info = go->getComponentInParent<IceCreamInfo>();
    // Stored even when null, so the info of an earlier ice cream is not judged in place of this
    // one. It has to be set before the base class counts the object, since WinCallback reads it.
    data = info;
    WinScript::DoWinObj(obj);
}

// None is a wildcard only on the liked side. A wish for Red on a Cone with garnish None accepts a
// Red Cone with a Cherry, but refuses a Red Cup. The flavour has no wildcard.
bool IceCreamSelector::Pleases(const IceCreamData& liked, const IceCreamData& given) {
    if (given.flav != liked.flav) return false;
    if (liked.garn != Garnish::None && given.garn != liked.garn) return false;
    if (liked.sup != Support::None && given.sup != liked.sup) return false;
    return true;
}

void IceCreamSelector::WinCallback() {
    if (IceCreamInfo* info = data.get()) {
        GameObject* ice = info->gameObject();
        if (Transform* dest = iceCreamDestination.get()) {
            ice->transform()->setPosition(dest->position());
            ice->setParent(dest->gameObject(), true);
        }
        PlayAnimation(Pleases(likedIce, info->info) ? pleased : displeased);
    } else {
        log::warning("IceCreamSelector on " + gameObject()->path() + ": the ice cream handed over has no IceCreamInfo");
    }
    // Reached from both branches: without an IceCreamInfo the placing and the reaction are
    // skipped, but the win still goes through.
    WinScript::WinCallback();
}

// Same steps as PlayReaction, but on the character's own animator, and an empty trigger stops
// after showing instead of reaching SetTrigger.
void IceCreamSelector::PlayAnimation(const std::string& trigger) {
    Animator* a = animator.get();
    if (!a) return;
    GameObject* go = a->gameObject();
    if (trigger == "Disable") {
        go->setActive(false);
        return;
    }
    go->setActive(true);
    // No reaction set for this outcome: the character only shows.
    if (trigger == "Enable" || trigger.empty()) return;
    a->SetTrigger(trigger);
}

// The event's text is used as the trigger, so an event carrying "Disable" hides the animator's
// object. Other function names go to the base class.
bool IceCreamSelector::OnAnimationEvent(const std::string& function, const AnimationEventArg& arg) {
    if (function == "PlayAnimation") {
        PlayAnimation(arg.stringParameter);
        return true;
    }
    return WinScript::OnAnimationEvent(function, arg);
}

// ---------------------------------------------------------------- IceCreamInfo

void IceCreamInfo::visit(Visitor& v) {
    WW_FIELD(v, info);
    WW_FIELD(v, flavorSprite);
}

// Yellow is 16776960, or 0xFFFF00, which gives red 255, green 255 and blue 0. The flavour is
// recorded even when there is no sprite to tint, so judging does not depend on the sprite.
void IceCreamInfo::SetFlavor(Flavor flavor) {
    info.flav = flavor;
    const int code = int(flavor);
    if (SpriteRenderer* s = flavorSprite.get())
        s->color = Color{float((code >> 16) & 0xFF), float((code >> 8) & 0xFF), float(code & 0xFF), 1};
}

// ---------------------------------------------------------------- IceCreamCreator

IceCreamCreator::IceCreamCreator() : instancedIceCream(4) {}

// `str` and `flavorString` are left out because FillFlavors rebuilds them from the enum.
void IceCreamCreator::visit(Visitor& v) {
    WW_FIELD(v, destination);
    WW_FIELD(v, additionalDestination);
    WW_FIELD(v, prefabsIceCreams);
    WW_FIELD(v, instancedIceCream);
}

namespace {
// The list allows a flavour to be drawn by index and the map turns its name back into a value.
// Both are cleared first, so a second call adds no duplicate names.
void FillFlavors(std::vector<std::string>& str, std::map<std::string, Flavor>& flavorString) {
    str.clear();
    flavorString.clear();
    for (const auto& [name, value] : EnumTraits<Flavor>::names()) {
        str.push_back(name);
        flavorString[name] = Flavor(value);
    }
}
}  // namespace

void IceCreamCreator::start() {
    const IceCreamSelector* extra = additionalDestination.get();
    log::info(extra ? extra->gameObject()->name() + " (" + extra->type().fullName + ")" : std::string("Null"));
    FillFlavors(str, flavorString);
    // Must come before the calls below, which show again just the slots they fill; the others stay
    // hidden.
    for (auto& slot : instancedIceCream)
        if (slot) slot->setActive(false);
    if (destination) InitiateIceCreams(0, destination.get());
    if (additionalDestination) InitiateIceCreams(2, additionalDestination.get());
}

// The checks that would give up on the whole pair come before any slot is touched, so a failure
// there leaves both slots as they were.
void IceCreamCreator::InitiateIceCreams(int offset, IceCreamSelector* selec) {
    const std::string where = "IceCreamCreator on " + gameObject()->path();
    if (!selec) return;
    // Two different templates are drawn: with fewer the draw would never end.
    const std::size_t n = prefabsIceCreams.size();
    if (n < 2) {
        log::error(where + ": needs at least two ice-cream templates, has " + std::to_string(n));
        return;
    }
    // With four slots, offset 2 passes (2 + 2 = 4) and offset 3 fails (5 > 4). The sign is tested
    // first because -1 cast to size_t and increased by 2 wraps round to 1, which would pass.
    if (offset < 0 || std::size_t(offset) + 2 > instancedIceCream.size()) {
        log::error(where + ": no slots " + std::to_string(offset) + " and " + std::to_string(offset + 1) + " among " +
                   std::to_string(instancedIceCream.size()));
        return;
    }
    // start() has already filled the names; this serves a call made before it.
    if (str.empty()) FillFlavors(str, flavorString);

    Random& rand = Random::Shared();
    const std::size_t first = rand.Range(0, n - 1);
    std::size_t second = rand.Range(0, n - 1);
    while (second == first) second = rand.Range(0, n - 1);

    const Flavor liked = selec->likedIce.flav;
    bool other = false;
    // Guards the redraw loop below, which would never end if every name stood for the liked
    // flavour. A liked value outside the enum, such as the default Flavor(0), passes since every
    // name differs from it.
    for (const auto& name : str) other = other || flavorString[name] != liked;
    if (!other) {
        log::error(where + ": no flavour other than the liked one");
        return;
    }
    Flavor second_flavor = flavorString[str[rand.Range(0, str.size() - 1)]];
    while (second_flavor == liked) second_flavor = flavorString[str[rand.Range(0, str.size() - 1)]];

    const std::size_t templates[2] = {first, second};
    const Flavor flavors[2] = {liked, second_flavor};
    for (int k = 0; k < 2; ++k) {
        GameObject* slot = instancedIceCream[std::size_t(offset + k)].get();
        Prefab* prefab = prefabsIceCreams[templates[k]].get();
        // A missing slot or template skips this position only; the other ice cream of the pair is
        // still made.
        if (!slot || !prefab || !prefab->root) {
            log::error(where + ": slot " + std::to_string(offset + k) + " or template " + std::to_string(templates[k]) +
                       " is missing");
            continue;
        }
        slot->setActive(true);
        GameObject* copy = instantiate(prefab->root.get(), slot->transform()->position(), Quat::identity(), slot);
        if (!copy) continue;
        IceCreamInfo* info = copy->getComponent<IceCreamInfo>();
        if (!info) {
            // No exception and stack here: the copy and the call stand in for them.
            log::error("IceCream Object don't have IceCreamInfo !\n\n\n" + std::string("no IceCreamInfo on ") + copy->path() +
                       "\n" + "at IceCreamCreator.InitiateIceCreams(" + std::to_string(offset) + ") on " + gameObject()->path());
            continue;
        }
        // Only the copy's flavour is overwritten. Support and garnish stay as the template has
        // them, and Pleases compares those too when the wish names them.
        info->SetFlavor(flavors[k]);
    }
}
