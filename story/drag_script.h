#pragma once
// The plain drag of a story: the child picks an object up (it grows and stops
// wobbling), moves it with the finger and lets go; it glides back to where it came from,
// and the release wins when it was over one of its target colliders. The variants
// (story/drag_over.h, story/drag_timed.h, story/drag_line.h) and the scratch-off surface
// derive from it and replace the virtual steps below.
//
// Input: the pointer down, drag and up handlers of the UI event system, which reaches
// scene objects through the Physics2DRaycaster on the camera; contacts: 2D trigger
// notifications (the object or its targets must have trigger colliders on layers that
// collide). While dragged the object sits on physics layer 8 and its sprites on the
// sorting layer "Drag".
#include <string>
#include <vector>

#include "engine/math.h"
#include "engine/physics/collider2d.h"
#include "engine/reflect.h"
#include "engine/render/line_renderer.h"
#include "engine/routine.h"
#include "engine/ui/event_data.h"
#include "story/interractable.h"
#include "story/layer_switch.h"
#include "story/rotate.h"

// One "string" drawn from a drag's anchor to the object (a line renderer on a child).
struct Line {
    engine::Ref<engine::LineRenderer> lr;  // created on the first frame
    engine::Vec3 lineBase;                 // the anchor's offset from the object
    engine::Vec3 lb;                       // the anchor point in the scene
    engine::Vec3 lineOffset;               // offset of the free end from the object
    engine::Color color = engine::Color::white();
    // Material name. The engine's line renderer draws flat colour and has no material;
    // the name is kept with the content and not used.
    std::string mat;
    float width = 0.1f;
    void visit(engine::Visitor& v);
};

class DragScript : public Interractable,
                   public engine::ui::IPointerDownHandler,
                   public engine::ui::IPointerUpHandler,
                   public engine::ui::IDragHandler,
                   public engine::ITriggerListener2D {
    WW_TYPE(DragScript)
public:
    static constexpr int kDragLayer = 8;                // physics layer while dragged
    static constexpr const char* kDragSortingLayer = "Drag";

    DragScript();

    void visit(engine::Visitor& v) override;
    void start() override { FirstFrame(); }
    // Strings while idle.
    void update() override;
    // Frames while its idle trail lines are not where the object is.
    engine::FrameNeed frameNeed() const override;
    void onEnable() override;
    void onDisable() override;
    void onDestroy() override;

    // Pick-up, drag and release (UI event system).
    void OnPointerDown(engine::ui::PointerEventData& eventData) override;
    void OnDrag(engine::ui::PointerEventData& eventData) override;
    void OnPointerUp(engine::ui::PointerEventData& eventData) override;
    // Contacts (2D triggers): target colliders of collWin go into and out of `contact`.
    void onTriggerEnter2D(engine::Collider2D* other) override;
    void onTriggerExit2D(engine::Collider2D* other) override;

    // The base win reaction, then dragWin; the object stops wobbling at its next release.
    void WinCallback() override;

    // Whether the win condition judges this drag at its release (WinScript::EndDrag): true
    // for the plain drag and DragLine, false for the over-drag and the timed drag.
    virtual bool JudgedOnRelease() const { return true; }

    // True when `c` is the collider of a collWin entry.
    bool IsWinCollider(const engine::Collider2D* c) const;

    // --- fields, after the base's, in the description's order ---
    int pointerId = 0;
    float lerpTime = 0.2f;
    bool dontChangeLayer = false;
    bool trans = false;
    bool initRot = true;
    bool rotating = false;
    bool rotState = false;
    Rotate::RotateData data;
    bool isTrail = false;
    std::vector<Line> lines;
    std::vector<ColliderWin> collWin;
    std::vector<engine::Ref<engine::Collider2D>> contact;
    std::vector<EventsObjects> dragBegin;
    std::vector<EventsObjects> dragFail;
    std::vector<EventsObjects> dragWin;
    engine::Ref<LayerSwitch> lswitch;
    int oldLayer = 0;
    bool draging = false;
    engine::Vec3 initPos;
    engine::Vec3 initScales{1, 1, 1};
    engine::Vec3 pickScale{2, 2, 0};
    engine::Vec3 initAngles;
    bool pressed = false;
    bool posReset = false;

protected:
    // First frame (start): records the resting pose and layers, arms the target colliders,
    // starts the wobble and creates the strings. Variants call it first.
    virtual void FirstFrame();
    // Whether the object must have a LayerSwitch (one is added when it has none).
    virtual bool NeedsLayerSwitch() const { return !dontChangeLayer; }

    // Pick-up steps 1 to 7 (also stops a glide back where it is).
    void PickUp(const engine::ui::PointerEventData& eventData);
    // Release restores: draging off, wobble as set, scale and rotation of the first frame.
    void PutDown();
    // Plays an array, the sounds (no cut) and the particles of one event.
    void PlayEvent(TypeEvent type, const std::vector<EventsObjects>& reactions);
    // A press of this pointer picked the object up and is still down.
    bool IsDragPointer(const engine::ui::PointerEventData& eventData) const {
        return draging && eventData.pointerId == pointerId;
    }

    // Moves the object to the screen point (world x and y; local z = initPos.z).
    void MoveToScreenPoint(engine::Vec2 screen);
    // The pointer's position now as the input system has it (the touch of that finger or
    // the mouse), else the event's.
    static engine::Vec2 CurrentPointerPosition(const engine::ui::PointerEventData& eventData);
    // z of the main camera's forward direction (the camera looks along +z).
    static float CameraForwardZ();

    // Strings: switched on or off; point 1 while dragged or gliding; both points while idle.
    void SetLinesEnabled(bool on);
    void UpdateDragLines();
    void UpdateIdleLines();

    void AddContact(engine::Collider2D* c);
    void RemoveContact(engine::Collider2D* c);

    // Starts GoToPosition (stopping one that runs).
    void StartGlide(float wait);
    // Stops a running glide where it is (trans off, nothing restored).
    virtual void StopGlide();
    engine::Routine GoToPosition(float wait);
    engine::Routine Rotating();
    // Physics layer back to oldLayer; sprites back to the recorded sorting layer.
    void RestoreLayers(bool sortingToo);
    // A drag or a return home is under way (Settle has something to finish).
    virtual bool Unsettled() const { return draging || trans; }
    // Puts a drag or glide cut short (the object or this component going off) back home
    // at once, so it is not found enlarged, on the drag layers, when shown again.
    virtual void Settle();

    engine::RoutineHandle glide_;
    engine::RoutineHandle rotating_;
};
