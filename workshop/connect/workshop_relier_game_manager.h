#pragma once
// Connect the dots: numbered points around a hidden picture. One point, chosen at random,
// blinks; the child touches it, then touches or slides through the points in their order,
// a line joining each to the one before, and closes the outline on the starting point; the
// finished picture then fades in.
#include <memory>
#include <string>
#include <vector>

#include "engine/asset.h"
#include "engine/render/line_renderer.h"
#include "engine/render/sprite_renderer.h"
#include "toolkit/audio/audio_banks.h"
#include "toolkit/touch/touch_event_manager.h"
#include "workshop/connect/workshop_relier_node.h"
#include "workshop/workshop_game_manager.h"

namespace Moonfern::Wispwood::Workshop {

class WorkshopRelier_GameManager_Data : public Workshop_Data {
    WW_WORKSHOP_RECORD(WorkshopRelier_GameManager_Data)
public:
    void visit(engine::Visitor& v) override;

    engine::Ref<engine::Prefab> board;         // the points, the finished picture, the win interactions
    engine::Ref<engine::Prefab> lineRenderer;  // copied for every segment and for the finger line
    std::string nodePaths;                     // inside the board: the object whose descendants are the points
    std::string spriteComplet;                 // inside the board: the finished picture
    float animationLineRendererTime = 0.5f;
    Moonfern::Tools::DataEnum_AudioClipBank validatePoint_AudioClip;
    float pitchMin = 0;
    float pitchMax = 0;
    Moonfern::Tools::DataEnum_AudioClipBank audioBoardIn;
    Moonfern::Tools::DataEnum_AudioClipBank audioBoardOut;
};

class WorkshopRelier_GameManager : public Workshop_GameManager {
    WW_TYPE(WorkshopRelier_GameManager)
public:
    WorkshopRelier_GameManager_Data* Datas() const { return DatasAs<WorkshopRelier_GameManager_Data>(); }

    bool wantsUpdate() const override { return true; }
    // Follows the finger over the points.
    void update() override;
    // Follows the finger, which is held (frames come) or comes with device events.
    engine::FrameNeed frameNeed() const override { return engine::FrameNeed::onEvent(); }
    void onDestroy() override;

    void InitializeWorkshop(std::shared_ptr<Workshop_Data> workshopData) override;
    void UnLoad() override;
    void CleanUp() override;
    void Pre_Intro() override;
    engine::Routine Intro_MoveIn() override;
    bool IsWorkshopWin() override;
    engine::Routine Outro_Win() override;
    engine::Routine Outro_MoveOut() override;

    // A point reached by a tap or by the sliding finger.
    void OnNodePress(Workshop_RelierNode* node);

    int nodeCount() const { return int(_nodes.size()); }
    Workshop_RelierNode* NodeAt(int index) const;
    // The segment line k (0 ... N); null when there is none.
    engine::LineRenderer* LineAt(int index) const;
    engine::LineRenderer* FingerLine() const { return _lineDrawer.get(); }
    // Whether this manager has set the touch manager's multipleTouch aside and still owes it back.
    bool HoldsTouchMode() const { return _holdsTouchMode; }

    engine::Ref<engine::GameObject> _rootCollectors;
    engine::Ref<engine::Transform> _spriteResult;
    engine::Ref<engine::SpriteRenderer> _spriteRendererResult;
    std::vector<engine::Ref<Workshop_RelierNode>> _nodes;
    float _positionAboveScreenToStay = 0;
    std::vector<engine::Ref<engine::LineRenderer>> _lines;
    engine::Ref<engine::LineRenderer> _lineDrawer;
    engine::Ref<engine::GameObject> _rootLines;
    int _lineValidatedCount = 0;
    int _firstNode = 0;
    engine::Ref<Workshop_RelierNode> lastNode;
    bool _wasTouch = false;

private:
    std::string Where() const;
    // Checks the points' loop and, when their numbering is broken, drops the points without a
    // usable number and links the others in number order.
    void LinkNodes(engine::GameObject* pointsParent);
    engine::LineRenderer* MakeLine(const engine::GameObject* tpl, const std::string& name);
    void FollowFinger(Moonfern::Tools::TouchEventManager& touch);
    void ShowFingerLine(bool shown);
    engine::Routine AnimateSegment(engine::Ref<engine::LineRenderer> line, engine::Vec3 from, engine::Vec3 to, float duration);
    void PlayBoardSound(const Moonfern::Tools::DataEnum_AudioClipBank& entry, engine::Vec3 at);
    // Gives the touch manager its multipleTouch back, once.
    void RestoreTouchMode();

    engine::Ref<engine::GameObject> _pointsParent;
    engine::Ref<Moonfern::Tools::TouchEventManager> _touchManager;
    bool _multipleTouchBefore = true;
    bool _holdsTouchMode = false;
};

}  // namespace Moonfern::Wispwood::Workshop
