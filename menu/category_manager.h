#pragma once
// The filter bar of the menu: shows the filters that match something in the content, keeps
// one selected, has the row redisplayed for it and tints the camera background with its
// colour. Also the ordering of workshop types offered to content authors.
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "engine/gameobject.h"
#include "engine/math.h"
#include "engine/routine.h"
#include "engine/ui/scroll_rect.h"
#include "persistence/guid.h"
#include "services/mono_singleton.h"
#include "toolkit/controllers/button_repeatable.h"
#include "toolkit/property/enum_flags.h"
#include "toolkit/property/serializable_type.h"
#include "workshop/workshop_data.h"

namespace Moonfern::Wispwood::Workshop {

class FilterButton : public engine::Component {
    WW_TYPE(FilterButton)
public:
    void visit(engine::Visitor& v) override;
    bool wantsUpdate() const override { return false; }

    Moonfern::Tools::Property::EnumFlags tags;
    bool filterWorkshop = false;
    Moonfern::Tools::SerializableType workshopType;
};

class CategoryManager : public Moonfern::Tools::MonoSingleton<CategoryManager> {
    WW_TYPE(CategoryManager)
public:
    struct Filters {
        engine::Ref<FilterButton> filter;
        engine::Ref<Moonfern::Tools::ButtonRepeatable> button;
    };

    void visit(engine::Visitor& v) override;
    // As for the menu: on the first frame, or at the first ContentChanged before it.
    void start() override;
    bool wantsUpdate() const override { return false; }

    // Shows the filters that match the categories or workshop types present.
    void ContentChanged(std::uint64_t tags, const std::vector<const engine::TypeInfo*>& type);
    // Selects a filter (none: everything); the selected one again does nothing.
    void OnButtonClick(Filters* clicked);
    Filters* Selected() const { return _lastSelected; }

    bool transitionCameraColor = true;
    float transitionTime = 0.1f;
    Moonfern::Tools::GUIDSelect onButtonSelected;
    Moonfern::Tools::GUIDSelect onButtonNormal;
    std::vector<Filters> _buttons;
    Filters* _lastSelected = nullptr;
    engine::Color _defaultCameraColor{};
    engine::Ref<engine::ui::ScrollRect> _rect;
    bool _init = false;
    float _timer = 0;
    engine::Color _toColor{};
    engine::Color _fromColor{};

private:
    void Create();
    static engine::Routine Fade(engine::Ref<CategoryManager> self, float totalTime);
};

// The workshop record types content authors may pick, in order, with their display names.
class SortWorkshopsPlayable : public Moonfern::Tools::ITypeSorting {
public:
    std::vector<const engine::TypeInfo*> SortTypes(const std::vector<const engine::TypeInfo*>& types) override;
    std::vector<std::string> GetNames(const std::vector<const engine::TypeInfo*>& types) override;

    std::map<const engine::TypeInfo*, Workshop_Data_Attribute> workshopDatas;

private:
    bool _init = false;
};

}  // namespace Moonfern::Wispwood::Workshop

namespace Moonfern::Tools::Attribute {

// Annotations of a type; here the descriptor a workshop record type was registered with.
struct AttributeHelper {
    template <class T>
    static std::optional<T> GetAttribute(const engine::TypeInfo* fromType);
};

template <>
std::optional<Wispwood::Workshop::Workshop_Data_Attribute> AttributeHelper::GetAttribute(const engine::TypeInfo* fromType);

}  // namespace Moonfern::Tools::Attribute
