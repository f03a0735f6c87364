/*
 * Sizes a layout group's object from its children. Both components gather gaps and padding through
 * StartSizing, add the children's lengths in their own Size, and write the truncated sum to the
 * rect transform. Their Watch routines sleep until childCount differs from the stored count, so a
 * child that merely changes size or is switched on or off does not trigger a new sizing. The
 * started flag keeps a second Watch from running beside the first, and onDisable clears it
 * together with the routine.
 */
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
    // Without a layout node for the parent, the child is resolved against a default Rect.
    if (auto n = engine::ui::nodeOf(const_cast<GameObject*>(parent))) parentRect = n->rect;
    Rect r = rt->rectIn(parentRect);
    return vertical ? r.h : r.w;
}
}  // namespace

// --- shared ---

void LayoutExpandBase::onDisable() {
    // The routine stops too, so that the next enable starts exactly one.
    if (watch_.valid()) stopCoroutine(watch_);
    watch_ = {};
    started = false;
    abort = false;
}

bool LayoutExpandBase::StartSizing(const engine::ui::HorizontalOrVerticalLayoutGroup* l, bool vertical, Sizing& out) {
    RectTransform* rt = gameObject()->rectTransform();
    if (!l || !rt) return false;
    out.object = gameObject();
    out.rect = rt;
    out.children = out.object->childCount();
    // n children have n - 1 gaps: 4 children at spacing 10 give 30. The test for zero matters
    // because children is unsigned and 0 - 1 would wrap to a huge number.
    out.spacing = out.children > 0 ? l->spacing * float(out.children - 1) : 0;
    out.padding = vertical ? float(l->padding.top + l->padding.bottom) : float(l->padding.left + l->padding.right);
    return true;
}

// --- LayoutExpander ---

void LayoutExpander::visit(engine::Visitor& v) {
    WW_FIELD(v, itemSize);
    WW_FIELD(v, autoUpdate);
}

void LayoutExpander::onEnable() {
    layout = getComponent<engine::ui::HorizontalOrVerticalLayoutGroup>();
    // The group's type picks the axis, and fixedSize then follows the child control flag of that
    // same axis.
    vertical = dynamic_cast<engine::ui::VerticalLayoutGroup*>(layout.get()) != nullptr;
    if (auto* l = layout.get()) fixedSize = vertical ? l->childControlHeight : l->childControlWidth;
    count = int(gameObject()->childCount());
    if (autoUpdate) watch_ = startCoroutine(Watch());
    else Size();
}

void LayoutExpander::Size() {
    Sizing s;
    if (!StartSizing(layout.get(), vertical, s)) return;
    float total = s.spacing + s.padding;
    for (std::size_t i = 0; i < s.children; ++i) {
        GameObject* c = s.object->child(i);
        // With itemSize 50, spacing 10, padding 20 and three children of which one is inactive,
        // the total is 20 + 20 + 100 = 140. The gap beside the inactive child is still counted.
        if (fixedSize) total += c->activeSelf() ? itemSize : 0;
        else total += childSize(s.object, c, vertical);
    }
    engine::ui::setSizeWithCurrentAnchors(s.rect, vertical ? 1 : 0, std::trunc(total));
}

engine::Routine LayoutExpander::Watch() {
    if (started) co_return;
    started = true;
    co_await NextFrame{};
    while (true) {
        // Read only at the top of the loop, so an abort set during the wait takes effect after the
        // child count next changes.
        if (abort) {
            started = false;
            abort = false;
            co_return;
        }
        // Sizing comes before the wait because onEnable has already stored the current count;
        // waiting first would leave the panel unsized until a child is added or removed.
        Size();
        co_await WaitUntil([this] { return int(gameObject()->childCount()) != count; });
        count = int(gameObject()->childCount());
    }
}

// --- VerticalLayoutExpand ---

void VerticalLayoutExpand::onEnable() {
    layout = getComponent<engine::ui::VerticalLayoutGroup>();
    // No child count equals -1, so the first wait in Watch ends without a change and the panel
    // gets its initial size.
    count = -1;
    watch_ = startCoroutine(Watch());
}

void VerticalLayoutExpand::Size() {
    Sizing s;
    if (!StartSizing(layout.get(), true, s)) return;
    size = 0;
    // An empty panel collapses to 0, padding included, whereas LayoutExpander keeps its padding
    // when it has no children.
    if (s.children > 0) {
        size = s.padding + s.spacing;
        for (std::size_t i = 0; i < s.children; ++i) size += childSize(s.object, s.object->child(i), true);
    }
    s.rect->sizeDelta = {0, std::trunc(size)};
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
