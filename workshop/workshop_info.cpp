/*
 * Hands a workshop type's menu settings to the visitor and ties its type field to the workshop
 * record types.
 */
#include "workshop/workshop_info.h"

#include "workshop/workshop_data.h"

namespace Moonfern::Wispwood::Workshop {

const Moonfern::Tools::Attribute::SerializableTypeAttribute& WorkshopInfo::TypeAttribute() {
    // Built on the first call; later calls return the same object.
    static const Moonfern::Tools::Attribute::SerializableTypeAttribute a(&Workshop_Data::staticRecordType().Type());
    return a;
}

void WorkshopInfo::visit(engine::Visitor& v) {
    WW_FIELD(v, type);
    WW_FIELD(v, backgroundColor);
    WW_FIELD(v, transitionNumber);
}

}  // namespace Moonfern::Wispwood::Workshop
