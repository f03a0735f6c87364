#include "toolkit/layout/layout_expander.h"

#include <cmath>

#include "engine/ui/layout.h"

namespace Moonfern::Tools {

WW_REGISTER(LayoutExpander, "Moonfern.Tools.LayoutExpander", engine::Component)
WW_REGISTER(VerticalLayoutExpand, "Moonfern.Tools.VerticalLayoutExpand", engine::Component)

using engine::GameObject;
using engine::NextFrame;
using engine::Rect;
using engine::RectTransform;
using engine::WaitUntil;

namespace {
// A child's height or width as laid out in `parent`, inactive children included.
float childSize(const GameObject* parent, const GameObject* child, bool vertical) {
    RectTransform* rt = child->rectTransform();
    if (!rt) return 0;
    Rect parentRect;
    if (auto n = engine::ui::nodeOf(const_cast<GameObject*>(parent))) parentRect = n->rect;
    Rect r = rt->rectIn(parentRect);
    return vertical ? r.h : r.w;
}
}  // namespace

// --- LayoutExpander ---

void LayoutExpander::visit(engine::Visitor& v) {
    WW_FIELD(v, itemSize);
    WW_FIELD(v, autoUpdate);
}

void LayoutExpander::onEnable() {
    layout = getComponent<engine::ui::HorizontalOrVerticalLayoutGroup>();
    vertical = dynamic_cast<engine::ui::VerticalLayoutGroup*>(layout.get()) != nullptr;
    if (auto* l = layout.get()) fixedSize = vertical ? l->childControlHeight : l->childControlWidth;
    count = int(gameObject()->childCount());
    if (autoUpdate) watch_ = startCoroutine(Watch());
    else Size();
}

void LayoutExpander::onDisable() {
    // The routine stops too, so that the next enable starts exactly one.
    if (watch_.valid()) stopCoroutine(watch_);
    watch_ = {};
    started = false;
    abort = false;
}

void LayoutExpander::Size() {
    auto* l = layout.get();
    RectTransform* rt = gameObject()->rectTransform();
    if (!l || !rt) return;
    GameObject* go = gameObject();
    std::size_t n = go->childCount();
    float total = n > 0 ? l->spacing * float(n - 1) : 0;
    total += vertical ? float(l->padding.top + l->padding.bottom) : float(l->padding.left + l->padding.right);
    for (std::size_t i = 0; i < n; ++i) {
        GameObject* c = go->child(i);
        if (fixedSize) total += c->activeSelf() ? itemSize : 0;
        else total += childSize(go, c, vertical);
    }
    engine::ui::setSizeWithCurrentAnchors(rt, vertical ? 1 : 0, std::trunc(total));
}

engine::Routine LayoutExpander::Watch() {
    if (started) co_return;
    started = true;
    co_await NextFrame{};
    while (true) {
        if (abort) {
            started = false;
            abort = false;
            co_return;
        }
        Size();
        co_await WaitUntil([this] { return int(gameObject()->childCount()) != count; });
        count = int(gameObject()->childCount());
    }
}

// --- VerticalLayoutExpand ---

void VerticalLayoutExpand::onEnable() {
    layout = getComponent<engine::ui::VerticalLayoutGroup>();
    count = -1;
    watch_ = startCoroutine(Watch());
}

void VerticalLayoutExpand::onDisable() {
    // Deactivation ends the routine: it must be able to start again on the next enable.
    if (watch_.valid()) stopCoroutine(watch_);
    watch_ = {};
    started = false;
    abort = false;
}

void VerticalLayoutExpand::Size() {
    auto* l = layout.get();
    RectTransform* rt = gameObject()->rectTransform();
    if (!l || !rt) return;
    GameObject* go = gameObject();
    std::size_t n = go->childCount();
    size = 0;
    if (n > 0) {
        size = float(l->padding.top + l->padding.bottom) + l->spacing * float(n - 1);
        for (std::size_t i = 0; i < n; ++i) size += childSize(go, go->child(i), true);
    }
    rt->sizeDelta = {0, std::trunc(size)};
}

engine::Routine VerticalLayoutExpand::Watch() {
    if (started) co_return;
    started = true;
    co_await NextFrame{};
    while (true) {
        if (abort) {
            started = false;
            abort = false;
            co_return;
        }
        co_await WaitUntil([this] { return int(gameObject()->childCount()) != count; });
        count = int(gameObject()->childCount());
        Size();
    }
}

}  // namespace Moonfern::Tools
