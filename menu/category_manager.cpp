/*
 * Makes the filter buttons below this object a single selection that drives the menu row and the
 * camera colour. Create gathers the filters once, hooks their clicks and makes the first
 * selection; every selection passes through OnButtonClick, which restyles the buttons, tells
 * MenuDisplay and sets or fades the background. The sorter at the end keeps the playable workshop
 * types and caches their attributes, so SortTypes has to run before GetNames can give display
 * names.
 */
#include "menu/category_manager.h"

#include <algorithm>

#include "engine/log.h"
#include "engine/reflect.h"
#include "engine/render/camera.h"
#include "engine/time.h"
#include "engine/ui/image.h"
#include "menu/menu_display.h"
#include "toolkit/actions/interaction.h"
#include "workshop/playlist_tags.h"

namespace Moonfern::Wispwood::Workshop {

WW_REGISTER(FilterButton, "Moonfern.Wispwood.Workshop.FilterButton", engine::Component)
WW_REGISTER(CategoryManager, "Moonfern.Wispwood.Workshop.CategoryManager", Moonfern::Tools::MonoSingletonBase)

namespace {

engine::Color Mix(const engine::Color& from, const engine::Color& to, float t) {
    return {engine::lerp(from.r, to.r, t), engine::lerp(from.g, to.g, t), engine::lerp(from.b, to.b, t),
            engine::lerp(from.a, to.a, t)};
}

// What the row is redisplayed with for a filter, as MenuDisplay keeps it.
void Effective(const FilterButton* f, std::uint64_t& tags, const engine::TypeInfo*& type) {
    tags = f ? f->tags.raw() : 0;
    type = f && f->filterWorkshop ? f->workshopType.Type() : nullptr;
    // No tags and no type means everything: 0 becomes all 64 bits set. Tags 4 stay 4, and tags 0
    // with a type stay 0.
    if (tags == 0 && !type) tags = ~std::uint64_t(0);
}

}  // namespace

void FilterButton::visit(engine::Visitor& v) {
    WW_ENUM_FLAGS(v, tags, PlaylistTags);
    WW_FIELD(v, filterWorkshop);
    WW_FIELD(v, workshopType);
}

void CategoryManager::visit(engine::Visitor& v) {
    WW_FIELD(v, transitionCameraColor);
    WW_FIELD(v, transitionTime);
    WW_FIELD(v, onButtonSelected);
    WW_FIELD(v, onButtonNormal);
}

void CategoryManager::start() {
    MonoSingleton<CategoryManager>::start();
    Create();
}

void CategoryManager::Create() {
    // Both start and ContentChanged come here, in either order. The flag is set before the work,
    // so a call that leads back here returns at once.
    if (_init) return;
    _init = true;
    _timer = 0;
    if (engine::Camera* cam = engine::Camera::main()) _defaultCameraColor = cam->backgroundColor;
    _rect = getComponent<engine::ui::ScrollRect>();

    _buttons.clear();
    for (FilterButton* f : gameObject()->getComponentsInChildren<FilterButton>(true)) {
        Filters record{f, f->getComponent<Moonfern::Tools::ButtonRepeatable>()};
        // Such a filter stays in the list: it can be shown or preselected, but gets no click
        // listener.
        if (!record.button) engine::log::warning("CategoryManager: filter " + f->gameObject()->name() + " has no ButtonRepeatable");
        _buttons.push_back(record);
    }
    engine::Ref<CategoryManager> self(this);
    for (std::size_t i = 0; i < _buttons.size(); ++i) {
        Moonfern::Tools::ButtonRepeatable* b = _buttons[i].button.get();
        if (!b) continue;
        b->delay = -1;
        b->transition = engine::ui::Selectable::Transition::None;
        // The index is captured and the record looked up at click time, after both the manager and
        // the range are checked.
        b->onClick.addListener([self, i] {
            if (self && i < self->_buttons.size()) self->OnButtonClick(&self->_buttons[i]);
        });
    }

    // Back from a story or a workshop: the filter of the previous visit, when it still exists.
    Filters* first = _buttons.empty() ? nullptr : &_buttons.front();
    std::uint64_t tags = 0;
    const engine::TypeInfo* type = nullptr;
    if (MenuDisplay::RememberedFilter(tags, type)) {
        for (Filters& f : _buttons) {
            std::uint64_t t = 0;
            const engine::TypeInfo* ty = nullptr;
            Effective(f.filter.get(), t, ty);
            // Tags and type must both match; of two equal filters the earlier one wins.
            if (t == tags && ty == type) {
                first = &f;
                break;
            }
        }
    }
    // With no filters this passes null, which still sends the menu tags 0 and selects the default
    // colour.
    OnButtonClick(first);
}

void CategoryManager::ContentChanged(std::uint64_t tags, const std::vector<const engine::TypeInfo*>& type) {
    Create();
    for (Filters& f : _buttons) {
        FilterButton* filter = f.filter.get();
        if (!filter) continue;
        const engine::TypeInfo* t = filter->workshopType.Type();
        // One shared tag bit is enough: filter 6 against content 2 gives 2 and shows, filter 4
        // gives 0 and needs its type among the content's.
        bool show = (filter->tags.raw() & tags) != 0 || (t && std::find(type.begin(), type.end(), t) != type.end());
        // The filter without any restriction stays visible even when there is no content.
        if (!show) show = filter->tags.raw() == 0 && !filter->filterWorkshop;
        filter->gameObject()->setActive(show);
    }
}

void CategoryManager::OnButtonClick(Filters* clicked) {
    // A repeated click on the selected filter is ignored; a null selection always goes through.
    if (clicked && clicked == _lastSelected) return;
    for (Filters& f : _buttons) {
        if (!f.filter) continue;
        auto* controller = f.filter->getComponent<Moonfern::Tools::InteractionController>();
        if (!controller) continue;
        controller->Play(&f == clicked ? onButtonSelected.value : onButtonNormal.value);
    }
    // This points into _buttons, so the vector must not grow or be rebuilt while a selection is
    // held.
    _lastSelected = clicked;
    const engine::ui::Image* image = clicked && clicked->filter ? clicked->filter->getComponent<engine::ui::Image>() : nullptr;
    // The camera takes on the colour of the button's own image, or its initial colour when there
    // is none.
    _toColor = image ? image->color : _defaultCameraColor;

    if (auto* menu = MenuDisplay::Instance()) {
        FilterButton* f = clicked ? clicked->filter.get() : nullptr;
        menu->TagChanged(f ? f->tags.raw() : 0, f && f->filterWorkshop ? f->workshopType.Type() : nullptr);
    }

    engine::Camera* cam = engine::Camera::main();
    if (!transitionCameraColor) {
        if (cam) cam->backgroundColor = _toColor;
    } else if (_timer <= 0) {
        startCoroutine(Fade(this, transitionTime));
    } else {
        // A fade is already running, so it is redirected instead of starting a second one: it sets
        // out from the present colour with the full time ahead and reads the new _toColor on its
        // next step.
        if (cam) _fromColor = cam->backgroundColor;
        _timer = transitionTime;
    }
}

engine::Routine CategoryManager::Fade(engine::Ref<CategoryManager> self, float totalTime) {
    if (!self) co_return;
    self->_timer = totalTime;
    if (engine::Camera* cam = engine::Camera::main()) self->_fromColor = cam->backgroundColor;
    while (self && self->_timer >= 0) {
        // With a transitionTime of 0.5, a timer of 0.5 gives 0 and 0.125 gives 0.75. A time of
        // zero or less gives 1, the target at once.
        const float t = self->transitionTime > 0 ? std::clamp(1 - self->_timer / self->transitionTime, 0.f, 1.f) : 1.f;
        if (engine::Camera* cam = engine::Camera::main()) cam->backgroundColor = Mix(self->_fromColor, self->_toColor, t);
        co_await engine::NextFrame{};
        // The manager may be destroyed during the wait, so self is tested after it, here and in
        // the loop condition.
        if (self) self->_timer -= engine::Time::deltaTime;
    }
    if (!self) co_return;
    // The last step in the loop usually falls short of 1, so the exact target is written here.
    if (engine::Camera* cam = engine::Camera::main()) cam->backgroundColor = self->_toColor;
    co_await engine::NextFrame{};
}

// ---------------------------------------------------------------- SortWorkshopsPlayable

std::vector<const engine::TypeInfo*> SortWorkshopsPlayable::SortTypes(const std::vector<const engine::TypeInfo*>& types) {
    // Only the first call clears the cache; later calls add to it, so names from earlier sorts
    // stay available.
    if (!_init) {
        workshopDatas.clear();
        _init = true;
    }
    std::vector<const engine::TypeInfo*> out;
    for (const engine::TypeInfo* t : types) {
        auto a = Moonfern::Tools::Attribute::AttributeHelper::GetAttribute<Workshop_Data_Attribute>(t);
        if (!a || !a->playable) continue;
        workshopDatas[t] = *a;
        out.push_back(t);
    }
    return out;
}

std::vector<std::string> SortWorkshopsPlayable::GetNames(const std::vector<const engine::TypeInfo*>& types) {
    std::vector<std::string> out;
    for (const engine::TypeInfo* t : types) {
        auto it = workshopDatas.find(t);
        // Names keep the order and length of the input: a type not in the cache gives its own type
        // name, and null an empty string.
        out.push_back(it != workshopDatas.end() ? it->second.displayType : (t ? t->name : ""));
    }
    return out;
}

}  // namespace Moonfern::Wispwood::Workshop

namespace Moonfern::Tools::Attribute {

// A type without a workshop record yields no attribute, which SortTypes treats as not playable.
template <>
std::optional<Wispwood::Workshop::Workshop_Data_Attribute> AttributeHelper::GetAttribute(const engine::TypeInfo* fromType) {
    const auto* record = Wispwood::Workshop::WorkshopRecords::FromType(fromType);
    if (!record) return std::nullopt;
    return record->attribute;
}

}  // namespace Moonfern::Tools::Attribute
