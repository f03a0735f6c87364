#pragma once
// Display settings of one workshop type on the menu.
#include "engine/math.h"
#include "engine/reflect.h"
#include "toolkit/property/serializable_type.h"

namespace Moonfern::Wispwood::Workshop {

struct WorkshopInfo {
    Moonfern::Tools::SerializableType type;  // a record type
    engine::Color backgroundColor{1, 1, 1, 1};
    int transitionNumber = 0;

    // `type` is limited to the workshop record types.
    static const Moonfern::Tools::Attribute::SerializableTypeAttribute& TypeAttribute();
    void visit(engine::Visitor& v);
};

}  // namespace Moonfern::Wispwood::Workshop
