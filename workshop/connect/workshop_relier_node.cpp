/*
 * Holds the state of one point and its place in the loop, which awake derives from the object
 * names. A point goes from Idle to Waiting to Validate, and validating it sets its _next waiting,
 * so the turn passes around the loop. OnPress only reports the touch; the manager decides and
 * calls OnValidation back.
 */
#include "workshop/connect/workshop_relier_node.h"

#include <limits>

#include "workshop/connect/workshop_relier_game_manager.h"

namespace Moonfern::Wispwood::Workshop {

WW_REGISTER(Workshop_RelierNode, "Moonfern.Wispwood.Workshop.Workshop_RelierNode", engine::Component)

void Workshop_RelierNode::visit(engine::Visitor& v) {
    WW_FIELD(v, sortingLayerOnDrag);
    WW_FIELD(v, selector_Idle);
    WW_FIELD(v, selector_Waiting);
    WW_FIELD(v, selector_Validate);
    WW_FIELD(v, selector_Last);
    WW_FIELD(v, _collider);
    WW_FIELD(v, _status);
}

// "dot_a_12" gives 12 and "dot_007" gives 7, while "dot_" and "dot_1b" give -1.
int Workshop_RelierNode::NodeNumber(const std::string& name) {
    const std::size_t cut = name.rfind('_');
    if (cut == std::string::npos || cut + 1 >= name.size()) return -1;
    long long n = 0;
    for (std::size_t i = cut + 1; i < name.size(); ++i) {
        const char c = name[i];
        if (c < '0' || c > '9') return -1;
        n = n * 10 + (c - '0');
        // Tested at each digit, so n stays far below the limit of long long however long the name
        // is.
        if (n > std::numeric_limits<int>::max()) return -1;
    }
    return int(n);
}

int Workshop_RelierNode::Number() const { return gameObject() ? NodeNumber(gameObject()->name()) : -1; }

// Each point sets its own _next and that point's _prev, so both directions are complete once all
// have awoken. A collider already assigned is kept.
void Workshop_RelierNode::awake() {
    if (!_collider) _collider = getComponent<engine::BoxCollider2D>();
    if (Workshop_RelierNode* next = FindNext()) {
        _next = next;
        next->_prev = this;
    }
}

Workshop_RelierNode* Workshop_RelierNode::FindNext() const {
    const engine::GameObject* parent = gameObject() ? gameObject()->parent() : nullptr;
    const int own = Number();
    if (!parent || own < 1) return nullptr;
    // Counts every child, points or not; LinkNodes relinks the loop when this makes the last point
    // miss number 1.
    const int count = int(parent->childCount());
    const int wanted = own >= count ? 1 : own + 1;
    for (engine::GameObject* sibling : parent->children()) {
        if (sibling == gameObject() || NodeNumber(sibling->name()) != wanted) continue;
        if (auto* n = sibling->getComponent<Workshop_RelierNode>()) return n;
    }
    return nullptr;
}

void Workshop_RelierNode::OnWaiting() {
    if (_status != EStatus::Idle) return;
    _status = EStatus::Waiting;
    selector_Waiting.Fire();
}

bool Workshop_RelierNode::OnValidation() {
    if (_status != EStatus::Waiting) return false;
    _status = EStatus::Validate;
    selector_Validate.Fire();
    // Has an effect only if the next point is Idle, which is why the manager resets the starting
    // point after its first press.
    if (Workshop_RelierNode* n = _next.get()) n->OnWaiting();
    return true;
}

bool Workshop_RelierNode::Enabled() const {
    if (!gameObject() || !gameObject()->activeInHierarchy() || _isMatch) return false;
    if (WorkshopRelier_GameManager* m = manager.get()) return !m->IsInputLocked();
    return Workshop_GameManager::InputAllowed(this);
}

void Workshop_RelierNode::SetEnabled(bool enabled) {
    if (gameObject()) gameObject()->setActive(enabled);
}

void Workshop_RelierNode::OnPress(Moonfern::Tools::PointerData& pointer) {
    if (!Enabled()) return;
    _idInterraction = pointer.IdPointer();
    callBackOnTouch.Invoke(this);
}

}  // namespace Moonfern::Wispwood::Workshop
