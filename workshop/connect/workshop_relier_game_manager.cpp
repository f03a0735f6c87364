/*
 * Builds a connect-the-dots board from a record and runs it from move-in to move-out.
 * InitializeWorkshop copies the board, lets LinkNodes settle the loop of points and prepares the
 * lines; Pre_Intro then lifts the board and switches multipleTouch off, and Intro_MoveIn brings
 * the board down and wakes one starting point. Taps, through callBackOnTouch, and slides, through
 * update and FollowFinger, meet in OnNodePress, which validates a point, draws its segment and
 * tests for the win. _lineValidatedCount, lastNode and _wasTouch carry the drawing from one press
 * to the next.
 */
#include "workshop/connect/workshop_relier_game_manager.h"

#include <algorithm>
#include <map>

#include "engine/content.h"
#include "engine/log.h"
#include "engine/render/camera.h"
#include "engine/time.h"
#include "services/random.h"
#include "toolkit/actions/interaction.h"
#include "toolkit/audio/pooled_audio_manager.h"
#include "toolkit/tween/tween.h"
#include "workshop/utils.h"
#include "workshop/workshop_asset.h"
#include "workshop/workshop_player.h"

namespace Moonfern::Wispwood::Workshop {

WW_REGISTER(WorkshopRelier_GameManager, "Moonfern.Wispwood.Workshop.WorkshopRelier_GameManager", Workshop_GameManager)
WW_REGISTER_WORKSHOP_RECORD(WorkshopRelier_GameManager_Data, Workshop_Data, WorkshopRelier_GameManager,
                            (Workshop_Data_Attribute{"Relier Workshop", true}))

using Moonfern::Tools::TouchEventManager;

void WorkshopRelier_GameManager_Data::visit(engine::Visitor& v) {
    Workshop_Data::visit(v);
    WW_FIELD(v, board);
    WW_FIELD(v, lineRenderer);
    WW_FIELD(v, nodePaths);
    WW_FIELD(v, spriteComplet);
    WW_FIELD(v, animationLineRendererTime);
    WW_FIELD(v, validatePoint_AudioClip);
    WW_FIELD(v, pitchMin);
    WW_FIELD(v, pitchMax);
    WW_FIELD(v, audioBoardIn);
    WW_FIELD(v, audioBoardOut);
}

namespace {
// Points of a segment drawn under a sliding finger: one every tenth of the way.
constexpr int SLIDE_STEPS = 10;
}  // namespace

std::string WorkshopRelier_GameManager::Where() const { return AssetLabel("Connect workshop"); }

// An index out of range gives null, as does a point that no longer exists, so callers test the
// result instead of the index.
Workshop_RelierNode* WorkshopRelier_GameManager::NodeAt(int index) const {
    return index >= 0 && index < nodeCount() ? _nodes[std::size_t(index)].get() : nullptr;
}

engine::LineRenderer* WorkshopRelier_GameManager::LineAt(int index) const {
    return index >= 0 && index < int(_lines.size()) ? _lines[std::size_t(index)].get() : nullptr;
}

// Needs _rootLines to be set, as the line becomes its child. Without a usable template a bare
// object is created, and a LineRenderer is added where the object has none, so the result is not
// tested by the callers.
engine::LineRenderer* WorkshopRelier_GameManager::MakeLine(const engine::GameObject* tpl, const std::string& name) {
    engine::GameObject* go = nullptr;
    if (tpl) go = engine::instantiate(tpl, _rootLines.get());
    if (!go) go = engine::GameObject::create(name, _rootLines.get());
    go->setName(name);
    auto* line = go->getComponent<engine::LineRenderer>();
    if (!line) line = go->addComponent<engine::LineRenderer>();
    // Slides append their points to this list, so points brought along by the template would stay
    // in front of the segment.
    line->positions.clear();
    return line;
}

// A record that names no board, or a board with no points (or fewer than two usable ones),
// builds an empty board: it counts as won once it has moved in, so the playlist goes on.
void WorkshopRelier_GameManager::InitializeWorkshop(std::shared_ptr<Workshop_Data> workshopData) {
    Workshop_GameManager::InitializeWorkshop(std::move(workshopData));
    // Clears an earlier board before building, so initializing twice does not leave two boards;
    // the early returns below then leave _nodes empty.
    UnLoad();

    const WorkshopRelier_GameManager_Data* d = Datas();
    if (!d) {
        engine::log::error(Where() + ": the record is " + (rawData ? "a " + rawData->RecordType().name : std::string("missing")) +
                           ", not a WorkshopRelier_GameManager_Data; nothing to play");
        return;
    }
    const engine::GameObject* tpl = d->board ? d->board->root.get() : nullptr;
    if (!tpl) {
        engine::log::error(Where() + ": data.board names no board template; nothing to play");
        return;
    }
    engine::GameObject* board = engine::instantiate(tpl, Utils::CameraMiddle(), engine::Quat::identity(), gameObject());
    if (!board) {
        engine::log::error(Where() + ": the board could not be copied; nothing to play");
        return;
    }
    _rootCollectors = board;

    if (engine::GameObject* picture = d->spriteComplet.empty() ? nullptr : board->find(d->spriteComplet)) {
        _spriteResult = picture->transform();
        _spriteRendererResult = picture->getComponent<engine::SpriteRenderer>();
        if (!_spriteRendererResult)
            engine::log::warning(Where() + ": data.spriteComplet \"" + d->spriteComplet + "\" has no sprite; no picture fades in");
        // The picture stays hidden during play; Outro_Win activates it and fades it in.
        picture->setActive(false);
    } else {
        engine::log::warning(Where() + ": data.spriteComplet \"" + d->spriteComplet +
                             "\" is not in the board; no picture fades in");
    }

    // An empty path makes the board itself the parent of the points. Outro_Win has to tell this
    // case apart when it hides them.
    engine::GameObject* points = d->nodePaths.empty() ? board : board->find(d->nodePaths);
    if (!points) {
        engine::log::error(Where() + ": data.nodePaths \"" + d->nodePaths + "\" is not in the board; nothing to play");
        return;
    }
    _pointsParent = points;
    LinkNodes(points);

    // The callbacks hold a reference that is tested at each press, so a point that outlives the
    // manager calls nothing. They are added after LinkNodes, hence not to the points it left out.
    engine::Ref<WorkshopRelier_GameManager> self(this);
    for (auto& ref : _nodes) {
        Workshop_RelierNode* node = ref.get();
        node->manager = this;
        node->callBackOnTouch.Add([self](Workshop_RelierNode* n) {
            if (self) self->OnNodePress(n);
        });
    }

    auto* lines = engine::GameObject::create("rootLines", gameObject());
    _rootLines = lines;
    const engine::GameObject* lineTpl = d->lineRenderer ? d->lineRenderer->root.get() : nullptr;
    if (!lineTpl) engine::log::error(Where() + ": data.lineRenderer names no line template; plain lines are drawn");
    else if (!lineTpl->getComponent<engine::LineRenderer>())
        engine::log::error(Where() + ": data.lineRenderer has no LineRenderer; plain lines are drawn");
    const int n = nodeCount();
    for (int k = 0; k <= n; ++k) _lines.emplace_back(MakeLine(lineTpl, "line " + std::to_string(k)));
    engine::LineRenderer* finger = MakeLine(lineTpl, "finger line");
    finger->positions.assign(2, engine::Vec3{});
    _lineDrawer = finger;
    ShowFingerLine(false);
    _positionAboveScreenToStay = Utils::AreaSize(true);
}

// Keeps the links made by the points' awake when they form one full loop, and otherwise rebuilds
// them from the numbers. For points numbered 1, 2, 2 and 4, both 2s are left out and the rest is
// joined 1 to 4 to 1. On return _nodes holds either no point or at least two.
void WorkshopRelier_GameManager::LinkNodes(engine::GameObject* pointsParent) {
    std::vector<Workshop_RelierNode*> found = pointsParent->getComponentsInChildren<Workshop_RelierNode>(true);
    std::erase_if(found, [&](Workshop_RelierNode* p) { return p->gameObject() == pointsParent; });
    const int count = int(found.size());

    // Every point must carry a number of its own from 1 to the number of points.
    std::map<int, int> uses;
    for (Workshop_RelierNode* p : found) ++uses[p->Number()];
    bool loopIntact = true;
    for (Workshop_RelierNode* p : found) {
        const int k = p->Number();
        const int wanted = k >= count ? 1 : k + 1;
        // A correct numbering can still fail here: FindNext counts all children of the parent, so
        // with 4 points and one other child, point 4 looks for a 5 and has no _next. The branch
        // below then relinks the four without logging an error.
        if (k < 1 || k > count || uses[k] > 1 || !p->_next || p->_next->Number() != wanted) loopIntact = false;
    }
    if (loopIntact) {
        for (Workshop_RelierNode* p : found) _nodes.emplace_back(p);
    } else {
        std::vector<Workshop_RelierNode*> kept;
        for (Workshop_RelierNode* p : found) {
            const int k = p->Number();
            const std::string name = p->gameObject()->name();
            if (k < 1) {
                engine::log::error(Where() + ": point \"" + name + "\" does not end with \"_\" and its number; left out");
            } else if (uses[k] > 1) {
                engine::log::error(Where() + ": point \"" + name + "\" shares its number " + std::to_string(k) +
                                   " with another point; left out");
            } else {
                kept.push_back(p);
                continue;
            }
            // An inactive point reports Enabled() as false, so it takes no press, and it is not in
            // _nodes for a slide to find.
            p->gameObject()->setActive(false);
        }
        std::stable_sort(kept.begin(), kept.end(),
                         [](Workshop_RelierNode* a, Workshop_RelierNode* b) { return a->Number() < b->Number(); });
        for (std::size_t i = 0; i < kept.size(); ++i)
            if (kept[i]->Number() != int(i) + 1) {
                engine::log::error(Where() + ": the points are not numbered 1 to " + std::to_string(count) +
                                   "; they are joined in the order of their numbers");
                break;
            }
        if (kept.size() < 2) {
            engine::log::error(Where() + ": fewer than two points can be joined; nothing to play");
            for (Workshop_RelierNode* p : kept) p->gameObject()->setActive(false);
            kept.clear();
        }
        for (std::size_t i = 0; i < kept.size(); ++i) {
            // The modulo closes the loop: with 3 kept points, index 2 leads to 3 % 3 = 0. Both
            // directions are rewritten, since awake may have linked a point that is now left out.
            Workshop_RelierNode* next = kept[(i + 1) % kept.size()];
            kept[i]->_next = next;
            next->_prev = kept[i];
        }
        // In the order found, as an intact board keeps them.
        for (Workshop_RelierNode* p : found)
            if (std::find(kept.begin(), kept.end(), p) != kept.end()) _nodes.emplace_back(p);
    }
    if (count == 0) engine::log::error(Where() + ": data.nodePaths \"" + (Datas() ? Datas()->nodePaths : std::string()) +
                                       "\" holds no Workshop_RelierNode; nothing to play");
    // _status is a visited field, so a board can arrive with another state stored in it. OnWaiting
    // acts on Idle points only, and a point left in Validate would count towards the win.
    for (auto& p : _nodes) p->ForceIdle();
}

// Destroys the two roots, and with them the points, picture and lines beneath, before dropping the
// references. It can run with nothing built. The touch mode is not given back here; that is left
// to CleanUp, onDestroy and the outro.
void WorkshopRelier_GameManager::UnLoad() {
    if (_rootCollectors) engine::destroy(_rootCollectors.get());
    if (_rootLines) engine::destroy(_rootLines.get());
    _rootCollectors.reset();
    _rootLines.reset();
    _spriteResult.reset();
    _spriteRendererResult.reset();
    _pointsParent.reset();
    _nodes.clear();
    _lines.clear();
    _lineDrawer.reset();
    _lineValidatedCount = 0;
    _firstNode = 0;
    lastNode.reset();
    _wasTouch = false;
}

void WorkshopRelier_GameManager::CleanUp() {
    RestoreTouchMode();
    Workshop_GameManager::CleanUp();
}

void WorkshopRelier_GameManager::onDestroy() { RestoreTouchMode(); }

// Several ways out of the game lead here, and the flag lets the first one do the work. Later calls
// return early, so they cannot overwrite a multipleTouch value set by someone else in the
// meantime.
void WorkshopRelier_GameManager::RestoreTouchMode() {
    if (!_holdsTouchMode) return;
    _holdsTouchMode = false;
    if (TouchEventManager* t = _touchManager.get()) t->multipleTouch = _multipleTouchBefore;
    _touchManager.reset();
}

// Comes after InitializeWorkshop, which computes the offset, and before Intro_MoveIn, which moves
// to the position stored here. A second call would take the lifted position for the resting one.
void WorkshopRelier_GameManager::Pre_Intro() {
    if (_rootCollectors) {
        engine::Transform* t = _rootCollectors->transform();
        _boardOldTransform = t->position();
        t->setPosition(_boardOldTransform + engine::Vec3{0, _positionAboveScreenToStay, 0});
    }
    // One press stops at the first object hit for the whole game; the value before it is
    // given back however the game ends.
    if (_holdsTouchMode || Moonfern::Tools::MonoSingletonBase::quit) return;
    if (TouchEventManager* t = TouchEventManager::Instance()) {
        _touchManager = t;
        _multipleTouchBefore = t->multipleTouch;
        _holdsTouchMode = true;
        t->multipleTouch = false;
    }
}

// The audio source comes from the audioBoardIn entry for both the move-in and the move-out sound;
// without that item an empty source is passed on.
void WorkshopRelier_GameManager::PlayBoardSound(const Moonfern::Tools::DataEnum_AudioClipBank& entry, engine::Vec3 at) {
    if (!entry.Clip()) return;  // a record without that sound
    const WorkshopRelier_GameManager_Data* d = Datas();
    Moonfern::Tools::DataEnum_AudioSourceBank source;
    if (d && d->audioBoardIn.item) source = d->audioBoardIn.item->defaultPrefab;
    Moonfern::Tools::PooledAudioManager::PlaySound(entry, source, at, 1, false);
}

engine::Routine WorkshopRelier_GameManager::Intro_MoveIn() {
    co_await engine::NextFrame{};
    const Workshop_Data& d = *rawData;
    const double start = engine::Time::time;
    if (const WorkshopRelier_GameManager_Data* data = Datas()) PlayBoardSound(data->audioBoardIn, _boardOldTransform);
    if (_rootCollectors) {
        auto move = Utils::MoveToPositionSpecific(_rootCollectors->transform(), _boardOldTransform, d.moveInSpeed);
        co_await std::move(move);
    }
    // transition_workshop_intro is a minimum length, sound and movement included. With 2 seconds
    // set, a move of 1.5 is followed by a wait of 0.5, and a move of 3 by none.
    const double left = d.transition_workshop_intro - (engine::Time::time - start);
    if (left > 0) co_await engine::WaitSeconds(left);
    const int n = nodeCount();
    // Leaving here also protects the random pick below, where n - 1 is converted to an unsigned
    // type and would become huge for n = 0.
    if (n == 0) {
        Check_Win();  // nothing to join: on to the next workshop
        co_return;
    }
    Moonfern::Tools::Random rng(Moonfern::Tools::Random::Shared().Next());
    _firstNode = int(rng.Range(0, std::size_t(n - 1)));
    if (Workshop_RelierNode* first = NodeAt(_firstNode)) first->OnWaiting();
}

// True for an empty board, which is what lets Intro_MoveIn finish one. Points that no longer exist
// are passed over.
bool WorkshopRelier_GameManager::IsWorkshopWin() {
    for (auto& p : _nodes)
        if (p && p->Status() != Workshop_RelierNode::EStatus::Validate) return false;
    return true;
}

// Grows a segment from its start over duration seconds, or shows it whole at once when duration is
// 0 or less. The line is tested again after each frame because UnLoad may destroy it while the
// routine is suspended.
engine::Routine WorkshopRelier_GameManager::AnimateSegment(engine::Ref<engine::LineRenderer> line, engine::Vec3 from, engine::Vec3 to,
                                                          float duration) {
    if (!line) co_return;
    line->positions = {from, from};
    float elapsed = 0;
    while (duration > 0 && elapsed < duration) {
        co_await engine::NextFrame{};
        if (!line) co_return;
        elapsed += float(engine::Time::deltaTime);
        const float t = Moonfern::Utils::Tween::EasyOut(elapsed / duration);
        line->positions = {from, from + (to - from) * t};
    }
    // Sets the exact end. The last step can overshoot, for example 0.52 / 0.5 = 1.04, and is
    // replaced here before another frame passes.
    line->positions = {from, to};
}

void WorkshopRelier_GameManager::OnNodePress(Workshop_RelierNode* node) {
    // OnValidation comes last because it changes the point and wakes the next one. A point touched
    // out of turn is refused there, before any count, line or sound.
    if (!node || _isAlreadyWin || !node->OnValidation()) return;
    const WorkshopRelier_GameManager_Data* d = Datas();
    ++_lineValidatedCount;
    if (_lineValidatedCount > 1 && lastNode) {
        const engine::Vec3 from = lastNode->transform()->position();
        const engine::Vec3 to = node->transform()->position();
        if (engine::LineRenderer* line = LineAt(_lineValidatedCount - 1)) {
            if (_wasTouch) {
                // Under a sliding finger the segment appears at once: steps 0 to 9 give fractions
                // 0 to 0.9, and the end point is added after them. A tap animates it instead.
                for (int k = 0; k < SLIDE_STEPS; ++k) line->positions.push_back(from + (to - from) * (float(k) / SLIDE_STEPS));
                line->positions.push_back(to);
            } else {
                startCoroutine(AnimateSegment(line, from, to, d ? d->animationLineRendererTime : 0));
            }
        }
    }
    // Must run before the starting point is set back to Idle below, or the closing press would
    // never find all points validated.
    Check_Win();
    lastNode = node;
    if (d) {
        const int n = std::max(1, nodeCount());
        // The pitch rises with progress. With 4 points and a range of 1 to 2, the presses give
        // 1.25, 1.5, 1.75 and 2; the closing fifth is clamped and stays at 2.
        const float pitch = d->pitchMin + (d->pitchMax - d->pitchMin) * engine::clamp01(float(_lineValidatedCount) / float(n));
        if (d->validatePoint_AudioClip.Clip())
            Moonfern::Tools::PooledAudioManager::PlaySound(d->validatePoint_AudioClip, {}, node->transform()->position(), pitch,
                                                           false);
    }
    // The starting point waits again once the point before it is validated; touching it then
    // closes the outline. Once won it stays validated.
    if (node == NodeAt(_firstNode) && !_isAlreadyWin) node->ForceIdle();
}

void WorkshopRelier_GameManager::ShowFingerLine(bool shown) {
    if (engine::LineRenderer* l = _lineDrawer.get())
        if (l->gameObject()->activeSelf() != shown) l->gameObject()->setActive(shown);
}

// A slide begins on a drag or stay that is not the first frame of a press, so a plain tap is left
// to the point's own OnPress. Once begun, it is followed until release or until input is locked.
void WorkshopRelier_GameManager::update() {
    if (nodeCount() == 0) return;
    if (IsInputLocked()) {
        ShowFingerLine(false);
        _wasTouch = false;
        return;
    }
    TouchEventManager* touch = _touchManager.get();
    if (!touch && !Moonfern::Tools::MonoSingletonBase::quit) touch = TouchEventManager::Instance();
    if (!touch) return;
    if (touch->IsInputDragOrStay() && !touch->IsInputDown()) {
        ShowFingerLine(true);
        _wasTouch = true;
    } else {
        if (touch->IsInputUp()) {
            ShowFingerLine(false);
            _wasTouch = false;
            return;
        }
        if (!_wasTouch) return;
    }
    FollowFinger(*touch);
}

void WorkshopRelier_GameManager::FollowFinger(TouchEventManager& touch) {
    (void)touch;
    const engine::Camera* cam = engine::Camera::main();
    Workshop_RelierNode* first = NodeAt(0);
    if (!cam || !first) return;
    engine::Vec3 at = cam->screenToWorldPoint(TouchEventManager::GetInputPosition(0));
    // Takes the depth of the points, so that the finger line lies in their plane and not at the
    // camera's depth.
    at.z = first->transform()->position().z;
    for (auto& ref : _nodes) {
        Workshop_RelierNode* p = ref.get();
        if (!p || !p->_collider || !p->_collider->OverlapPoint({at.x, at.y})) continue;
        OnNodePress(p);
        // Validating a point sets the next one waiting, so without this stop an overlapping
        // neighbour could be validated in the same frame.
        break;
    }
    // Read after the loop, so the finger line already starts from a point reached in this frame.
    // Before the first validated point there is nothing to start from.
    if (_lineValidatedCount > 0 && lastNode)
        if (engine::LineRenderer* l = _lineDrawer.get()) l->positions = {lastNode->transform()->position(), at};
    _wasTouch = true;
}

engine::Routine WorkshopRelier_GameManager::Outro_Win() {
    const Workshop_Data& d = *rawData;
    if (_spriteResult) _spriteResult->gameObject()->setActive(true);
    if (_spriteRendererResult) _spriteRendererResult->color = {1, 1, 1, 0};
    float elapsed = 0;
    for (;;) {
        // The factor 2 completes the fade in half of transition_workshop_win: with 3 seconds set,
        // t reaches 1 after 1.5. A length of 0 gives t = 1 at once and a single pass.
        const float t = d.transition_workshop_win > 0 ? 2 * elapsed / d.transition_workshop_win : 1;
        if (_spriteRendererResult)
            _spriteRendererResult->color = {1, 1, 1, engine::clamp01(Moonfern::Utils::Tween::EasyOut(t))};
        if (t >= 1) break;
        co_await engine::NextFrame{};
        elapsed += float(engine::Time::deltaTime);
    }
    for (auto& l : _lines)
        if (l) l->gameObject()->setActive(false);
    ShowFingerLine(false);
    if (_rootLines) _rootLines->setActive(false);
    // When the points hang directly under the board, hiding their parent would also hide the
    // finished picture.
    if (_pointsParent && _pointsParent != _rootCollectors) _pointsParent->setActive(false);
    if (_rootCollectors)
        if (auto* c = _rootCollectors->getComponent<Moonfern::Tools::InteractionController>()) c->Play();
    // The last game of a playlist has no move-out: the menu comes next.
    if (isLastWorkshopOfPlaylist) RestoreTouchMode();
}

engine::Routine WorkshopRelier_GameManager::Outro_MoveOut() {
    const Workshop_Data& d = *rawData;
    const double start = engine::Time::time;
    RestoreTouchMode();
    if (_rootCollectors) {
        engine::Transform* t = _rootCollectors->transform();
        if (const WorkshopRelier_GameManager_Data* data = Datas()) PlayBoardSound(data->audioBoardOut, t->position());
        // Goes down by the distance Pre_Intro had lifted it, so the board leaves on the side
        // opposite to the one it came from.
        auto move = Utils::MoveToPositionSpecific(t, t->position() - engine::Vec3{0, _positionAboveScreenToStay, 0}, d.moveOutSpeed);
        co_await std::move(move);
    }
    // As in the intro, only the time the movement has not used up is waited for.
    const double left = d.transition_workshop_outro - (engine::Time::time - start);
    if (left > 0) co_await engine::WaitSeconds(left);
}

}  // namespace Moonfern::Wispwood::Workshop
