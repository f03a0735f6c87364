#pragma once
// Panels that grow with their children: the size of a layout group's object along its axis
// follows what its children need, once or whenever their number changes.
#include "engine/gameobject.h"
#include "engine/reflect.h"
#include "engine/routine.h"
#include "engine/ui/layout_group.h"

namespace Moonfern::Tools {

// What both expanders share: the routine that watches the child count, stopped on disable so
// the next enable starts exactly one, and the first part of the sizing.
class LayoutExpandBase : public engine::Component {
public:
    void onDisable() override;
    bool wantsUpdate() const override { return false; }

    bool started = false;
    bool abort = false;

protected:
    struct Sizing {
        engine::GameObject* object = nullptr;
        engine::RectTransform* rect = nullptr;
        std::size_t children = 0;
        float spacing = 0;  // between the children along the axis
        float padding = 0;  // on that axis
    };
    // False without a layout or a rect transform: nothing is sized then.
    bool StartSizing(const engine::ui::HorizontalOrVerticalLayoutGroup* layout, bool vertical, Sizing& out);
    engine::RoutineHandle watch_;
};

// Component "Moonfern.Tools.LayoutExpander", beside a horizontal or vertical layout group.
// Size along the axis: spacing between the children, the padding on that axis, and per child
// itemSize when the layout sets the children's size on that axis (0 for an inactive child),
// else the child's own height or width (inactive children too); truncated to a whole number.
class LayoutExpander : public LayoutExpandBase {
    WW_TYPE(LayoutExpander)
public:
    void visit(engine::Visitor& v) override;
    void onEnable() override;

    float itemSize = 0;
    bool autoUpdate = false;
    engine::Ref<engine::ui::HorizontalOrVerticalLayoutGroup> layout;
    bool vertical = false;
    bool fixedSize = false;
    int count = 0;

    void Size();

private:
    engine::Routine Watch();
};

// Component "Moonfern.Tools.VerticalLayoutExpand", beside a vertical layout group: on every
// enable it watches the child count and, each time it changes (the first look counts as a
// change), sets its size to (0, padding + spacing + the children's heights), truncated.
class VerticalLayoutExpand : public LayoutExpandBase {
    WW_TYPE(VerticalLayoutExpand)
public:
    void onEnable() override;

    engine::Ref<engine::ui::VerticalLayoutGroup> layout;
    int count = -1;
    float size = 0;

    void Size();

private:
    engine::Routine Watch();
};

}  // namespace Moonfern::Tools
