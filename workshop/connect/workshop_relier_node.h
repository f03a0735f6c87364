#pragma once
// One numbered point of the connect-the-dots board. Its number is the integer after the last
// "_" of its object's name; the points under one parent form a closed loop, each one's
// `_next` being the point numbered one higher (point 1 after the last).
#include <string>

#include "engine/gameobject.h"
#include "engine/physics/collider2d.h"
#include "toolkit/animation/selector.h"
#include "toolkit/controllers/player.h"
#include "toolkit/touch/pointer_data.h"

namespace Moonfern::Wispwood::Workshop {

class WorkshopRelier_GameManager;

class Workshop_RelierNode : public engine::Component, public Moonfern::Tools::ITouchable {
    WW_TYPE(Workshop_RelierNode)
public:
    enum class EStatus { Idle = 0, Waiting = 1, Last = 2, Validate = 3 };

    void visit(engine::Visitor& v) override;
    bool wantsUpdate() const override { return false; }
    // Finds its collider and its `_next` among its siblings.
    void awake() override;

    // The number after the last "_" of `name`; -1 when there is none (no "_", nothing or
    // something else than digits after it, or a number too large).
    static int NodeNumber(const std::string& name);
    int Number() const;
    // The sibling numbered Number() + 1, or number 1 for the last one; null when the
    // numbering leaves no such point.
    Workshop_RelierNode* FindNext() const;

    // Idle -> Waiting (fires selector_Waiting); nothing in any other state.
    void OnWaiting();
    // Waiting -> Validate (fires selector_Validate) and tells `_next` to wait; false, and
    // nothing done, in any other state.
    bool OnValidation();
    void ForceIdle() { _status = EStatus::Idle; }
    EStatus Status() const { return _status; }

    int IdInterraction() const override { return _idInterraction; }
    // Active in the hierarchy, the manager's input open and not matched.
    bool Enabled() const override;
    void SetEnabled(bool enabled) override;
    // Records the pointer and calls back.
    void OnPress(Moonfern::Tools::PointerData& pointer) override;

    std::string sortingLayerOnDrag;
    Moonfern::Tools::Selector selector_Idle;
    Moonfern::Tools::Selector selector_Waiting;
    Moonfern::Tools::Selector selector_Validate;
    Moonfern::Tools::Selector selector_Last;
    engine::Ref<Workshop_RelierNode> _next;
    engine::Ref<Workshop_RelierNode> _prev;
    engine::Ref<WorkshopRelier_GameManager> manager;
    Moonfern::Tools::Event<Workshop_RelierNode*> callBackOnTouch;
    Moonfern::Tools::Event<Workshop_RelierNode*> callBackOnRealase;
    engine::Ref<engine::BoxCollider2D> _collider;
    bool _isMatch = false;
    EStatus _status = EStatus::Idle;

private:
    int _idInterraction = 0;
};

}  // namespace Moonfern::Wispwood::Workshop

WW_ENUM(Moonfern::Wispwood::Workshop::Workshop_RelierNode::EStatus, {"Idle", 0}, {"Waiting", 1}, {"Last", 2}, {"Validate", 3})
