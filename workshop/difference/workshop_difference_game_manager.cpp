/*
 * Plays a find-the-differences board made of two copies of one template, with each chosen
 * difference visible on just one copy. InitializeWorkshop fills _toFind with pairs of colliders,
 * one from each copy. A press goes from update through TouchAt to MarkPair, which moves the pair
 * to _finded, circles it on both copies and plays the sound and the progress display. The board is
 * won when _toFind is empty. Pre_Intro must run before Intro_MoveIn, since it stores the resting
 * places the intro returns to.
 */
#include "workshop/difference/workshop_difference_game_manager.h"

#include <algorithm>
#include <cmath>

#include "engine/content.h"
#include "engine/input/input.h"
#include "engine/log.h"
#include "engine/render/camera.h"
#include "engine/render/sprite_renderer.h"
#include "engine/time.h"
#include "services/extensions.h"
#include "services/random.h"
#include "toolkit/actions/interaction.h"
#include "toolkit/audio/pooled_audio_manager.h"
#include "workshop/utils.h"
#include "workshop/workshop_asset.h"
#include "workshop/workshop_player.h"

namespace Moonfern::Wispwood::Workshop {

WW_REGISTER(WorkshopDifference_GameManager, "Moonfern.Wispwood.Workshop.WorkshopDifference_GameManager", Workshop_GameManager)
WW_REGISTER_WORKSHOP_RECORD(WorkshopDifference_GameManager_Data, Workshop_Data, WorkshopDifference_GameManager,
                            (Workshop_Data_Attribute{"Difference Workshop", true}))

void WorkshopDifference_GameManager_Data::visit(engine::Visitor& v) {
    Workshop_Data::visit(v);
    WW_FIELD(v, board);
    WW_FIELD(v, circle);
    WW_FIELD(v, progressionBar);
    WW_FIELD(v, progressionBarVerticalposition);
    WW_FIELD(v, collidersPath);
    WW_FIELD(v, paddingBetweenAreas);
    WW_FIELD(v, objectsToFindQt);
    WW_FIELD(v, validatePoint_AudioClip);
    WW_FIELD(v, pitchMin);
    WW_FIELD(v, pitchMax);
    WW_FIELD(v, audioBoardIn);
    WW_FIELD(v, audioBoardOut);
}

namespace {
// Wait between the progress display and the left copy setting off.
constexpr double LEFT_COPY_DELAY = 0.2;

// Switches only the renderers and leaves the objects active, so a hidden candidate keeps its
// collider and can still be touched. Finding a difference on the copy that lacks the picture
// depends on this.
void ShowSprites(engine::GameObject* go, bool shown) {
    if (!go) return;
    for (auto* r : go->getComponentsInChildren<engine::SpriteRenderer>(true)) r->setEnabled(shown);
}

void PlayBoardSound(const Moonfern::Tools::DataEnum_AudioClipBank& entry, const Moonfern::Tools::DataEnum_AudioSourceBank& with,
                    engine::GameObject* at) {
    if (!entry.Clip()) return;  // a record without that sound
    // Without an object to play at, the sound is placed at the origin.
    Moonfern::Tools::PooledAudioManager::PlaySound(entry, with, at ? at->transform()->position() : engine::Vec3{}, 1, false);
}

// The default interaction of the controller on `go`, if it has one.
void PlayDefaultInteraction(engine::GameObject* go) {
    if (!go) return;
    if (auto* c = go->getComponent<Moonfern::Tools::InteractionController>()) c->Play();
}

// The screen point of a press that began this frame, touch or mouse.
bool PressBeganThisFrame(engine::Vec3& screen) {
    // Touches are looked at before the mouse, and the first one that began this frame is taken; a
    // second finger landing in the same frame is ignored. When nothing began, the caller's point
    // is left as it was.
    for (int i = 0; i < engine::input::touchCount(); ++i) {
        const engine::input::Touch t = engine::input::getTouch(i);
        if (t.phase == engine::input::TouchPhase::Began) {
            screen = {t.position.x, t.position.y, 0};
            return true;
        }
    }
    if (engine::input::getMouseButtonDown(0)) {
        const engine::Vec2 m = engine::input::mousePosition();
        screen = {m.x, m.y, 0};
        return true;
    }
    return false;
}
}  // namespace

std::string WorkshopDifference_GameManager::Where() const { return AssetLabel("Difference workshop"); }

// Content that breaks the board's rules is played as far as it can be: no "_Mask" child
// leaves every child a candidate; candidates without a collider on both copies are left
// out; more differences than candidates plays them all. A record with no board, no
// candidates object or nothing to find builds an empty board, which counts as won once it
// has moved in, so the playlist goes on.
void WorkshopDifference_GameManager::InitializeWorkshop(std::shared_ptr<Workshop_Data> workshopData) {
    Workshop_GameManager::InitializeWorkshop(std::move(workshopData));
    // No touch counts until the board has moved in (Play's intro opens input).
    LockInput();
    // Cleared before the first early return, so a board that cannot be built has nothing in
    // _toFind and therefore counts as won.
    _toFind.clear();
    _finded.clear();
    _circles.clear();
    _positionAboveScreenToStay = Utils::AreaSize(true);

    const WorkshopDifference_GameManager_Data* d = Datas();
    if (!d) {
        engine::log::error(Where() + ": the record is " + (rawData ? "a " + rawData->RecordType().name : std::string("missing")) +
                           ", not a WorkshopDifference_GameManager_Data; nothing to play");
        return;
    }
    const engine::Vec3 middle = Utils::CameraMiddle();
    auto* root = engine::GameObject::create("root", gameObject());
    root->transform()->setPosition(middle);
    // Stored before anything is built under it, so UnLoad can remove a board whose set-up stopped
    // halfway.
    _rootCollectors = root;

    if (const engine::GameObject* bar = d->progressionBar ? d->progressionBar->root.get() : nullptr) {
        engine::GameObject* copy = engine::instantiate(bar, root);
        // A positive progressionBarVerticalposition places the display below the middle of the
        // view, since it is subtracted.
        copy->transform()->setPosition(middle - engine::Vec3{0, d->progressionBarVerticalposition, 0});
        _progressionBarController = copy->getComponent<Moonfern::Tools::Controller<>>();
        if (!_progressionBarController)
            engine::log::warning(Where() + ": data.progressionBar has no controller; the progress display stays still");
    } else {
        engine::log::warning(Where() + ": data.progressionBar names no template; no progress display");
    }

    const engine::GameObject* tpl = d->board ? d->board->root.get() : nullptr;
    if (!tpl) {
        engine::log::error(Where() + ": data.board names no board template; nothing to play");
        return;
    }
    // Both sides come from the same template, so they have the same children and a candidate on
    // the left can be matched by name on the right.
    engine::GameObject* left = engine::instantiate(tpl, root);
    engine::GameObject* right = engine::instantiate(tpl, root);
    left->setName(tpl->name() + " L");
    right->setName(tpl->name() + " R");
    // The padding is the distance from the middle to each copy, not between them: 4.5 puts the
    // copies at -4.5 and 4.5, 9 apart.
    left->transform()->localPosition = {-d->paddingBetweenAreas, 0, 0};
    right->transform()->localPosition = {d->paddingBetweenAreas, 0, 0};
    _sideL = left;
    _sideR = right;
    // An empty path counts as no object and is not searched for. Both copies are already in place
    // here, so a return below still lets the intro move them in before the empty board is won.
    engine::GameObject* collidersL = d->collidersPath.empty() ? nullptr : left->find(d->collidersPath);
    engine::GameObject* collidersR = d->collidersPath.empty() ? nullptr : right->find(d->collidersPath);
    if (!collidersL || !collidersR) {
        engine::log::error(Where() + ": data.collidersPath \"" + d->collidersPath + "\" is no object of the board \"" +
                           tpl->name() + "\"; nothing to play");
        return;
    }
    // All candidates start hidden on both copies. The chosen ones are shown again on one side
    // further down, and the others stay hidden on both, so the copies agree there.
    ShowSprites(collidersL, false);
    ShowSprites(collidersR, false);

    const int c = int(collidersL->childCount());
    std::vector<int> indices(static_cast<std::size_t>(c));
    for (int i = 0; i < c; ++i) indices[std::size_t(i)] = i;
    // The generator takes a single draw from the shared one and then serves both the shuffle and
    // the choice of side.
    Moonfern::Tools::Random rng(Moonfern::Tools::Random::Shared().Next());
    Moonfern::Tools::Extensions_IList::Shuffle(indices, rng);

    // The mask is looked up by name because the shuffle has moved its index. Taking it out leaves
    // the others in their random order.
    const auto mask = std::find_if(indices.begin(), indices.end(),
                                   [&](int i) { return collidersL->child(std::size_t(i))->name() == MASK_NAME; });
    if (mask != indices.end()) indices.erase(mask);
    else
        engine::log::error(Where() + ": \"" + d->collidersPath + "\" of the board \"" + tpl->name() +
                           "\" has no child \"_Mask\"; every child may be a difference");

    // Candidates that can be touched on both sides, in shuffled order.
    struct Candidate {
        engine::GameObject* left;
        engine::GameObject* right;
        ColliderPair colliders;
    };
    std::vector<Candidate> candidates;
    for (int i : indices) {
        engine::GameObject* l = collidersL->child(std::size_t(i));
        // Partners are matched by name and not by index. The names under collidersPath should
        // differ, as two left children of the same name would be given the same partner.
        engine::GameObject* r = collidersR->findChild(l->name());
        auto* cl = l->getComponentInChildren<engine::Collider2D>(true);
        auto* cr = r ? r->getComponentInChildren<engine::Collider2D>(true) : nullptr;
        // A press may land on either copy, so a candidate needs a collider on both; a missing
        // partner on the right is treated the same way.
        if (!cl || !cr) {
            engine::log::error(Where() + ": the candidate \"" + l->name() + "\" of the board \"" + tpl->name() +
                               "\" has no collider; it is left out");
            continue;
        }
        candidates.push_back({l, r, {cl, cr}});
    }

    // Asking for 7 differences with 5 candidates plays 5. The limit is applied before the test for
    // zero, so a board without candidates ends up there too.
    int wanted = d->objectsToFindQt;
    if (wanted > int(candidates.size())) {
        engine::log::error(Where() + ": data.objectsToFindQt is " + std::to_string(wanted) + " but the board \"" + tpl->name() +
                           "\" has " + std::to_string(candidates.size()) + " candidates; " + std::to_string(candidates.size()) +
                           " differences are played");
        wanted = int(candidates.size());
    }
    if (wanted <= 0) {
        engine::log::error(Where() + ": no difference to find (data.objectsToFindQt " + std::to_string(d->objectsToFindQt) +
                           "); nothing to play");
        return;
    }
    // The candidates are already shuffled, so taking the first ones is a random choice without
    // repeats.
    for (int k = 0; k < wanted; ++k) {
        const Candidate& cand = candidates[std::size_t(k)];
        _toFind.push_back(cand.colliders);
        // Only one of the two copies shows the picture, and that is the difference to find. The
        // side is drawn anew for each candidate.
        ShowSprites(rng.Value() > 0.5f ? cand.left : cand.right, true);
    }

    const engine::GameObject* circleTpl = d->circle ? d->circle->root.get() : nullptr;
    if (!circleTpl) {
        engine::log::warning(Where() + ": data.circle names no template; found differences are not circled");
        return;
    }
    // Two circles are made for each difference, one per copy, so 3 differences need 6. They are
    // made up front and left inactive, which is how TakeCircle knows a free one.
    for (std::size_t k = 0; k < 2 * _toFind.size(); ++k) {
        engine::GameObject* copy = engine::instantiate(circleTpl, root);
        copy->setName(circleTpl->name() + "_" + std::to_string(k));
        copy->setActive(false);
        _circles.emplace_back(copy);
    }
}

// The copies, the progress display and the circles all sit under the root, even the circles that
// MarkPair has moved to a collider, so destroying the root removes them together.
void WorkshopDifference_GameManager::UnLoad() {
    if (_rootCollectors) engine::destroy(_rootCollectors.get());
    _rootCollectors.reset();
    _sideL.reset();
    _sideR.reset();
    _toFind.clear();
    _finded.clear();
    _circles.clear();
    _progressionBarController.reset();
}

// The display is reached through its controller. One without a controller gives null here, so it
// is neither lifted before the intro nor hidden after a win.
engine::GameObject* WorkshopDifference_GameManager::ProgressObject() const {
    return _progressionBarController ? _progressionBarController->gameObject() : nullptr;
}

// Stores where things rest, then lifts them out of view. The copies share one height, so the right
// one's position serves for both, while the progress display has a height of its own and is stored
// separately.
void WorkshopDifference_GameManager::Pre_Intro() {
    const engine::Vec3 up{0, _positionAboveScreenToStay, 0};
    if (_sideR) _boardOldTransform = _sideR->transform()->position();
    if (engine::GameObject* bar = ProgressObject()) {
        _progressOldTransform = bar->transform()->position();
        bar->transform()->setPosition(_progressOldTransform + up);
    }
    for (engine::GameObject* side : {_sideR.get(), _sideL.get()})
        if (side) side->transform()->setPosition(side->transform()->position() + up);
}

// Brings in the progress display, then the left copy, then the right one, timed so that the right
// copy lands at about the end of the intro. With an intro of 3 s and a fall of 1 s, the left copy
// leaves at 0.2 s, the rest is 3 - 1 - 0.2 = 1.8 s, and the right copy leaves at 2 s and lands at
// 3 s.
engine::Routine WorkshopDifference_GameManager::Intro_MoveIn() {
    co_await engine::NextFrame{};
    const WorkshopDifference_GameManager_Data* d = Datas();
    if (!d || !_sideL || !_sideR) {
        Check_Win();  // an empty board: nothing to find, on to the next workshop
        co_return;
    }
    const float speed = d->moveInSpeed;
    const engine::Vec3 leftAt = _sideL->transform()->position();
    // A speed of 0 counts as no travel time, which avoids dividing by zero.
    const double travel = speed > 0 ? std::abs(leftAt.y - _boardOldTransform.y) / speed : 0;
    PlayBoardSound(d->audioBoardIn, {}, _rootCollectors.get());
    if (engine::GameObject* bar = ProgressObject())
        startCoroutine(Utils::MoveToPositionSpecific(bar->transform(), _progressOldTransform, speed));
    co_await engine::WaitSeconds(LEFT_COPY_DELAY);
    // The copies are tested again after each wait, because the board may have been unloaded in the
    // meantime.
    if (!_sideL || !_sideR) co_return;
    PlayBoardSound(d->audioBoardIn, {}, _rootCollectors.get());
    startCoroutine(Utils::MoveToPositionSpecific(_sideL->transform(), {leftAt.x, _boardOldTransform.y, leftAt.z}, speed));
    const double rest = d->transition_workshop_intro - travel - LEFT_COPY_DELAY;
    // When the fall and the delay already use up the intro, the right copy sets off at once.
    if (rest > 0) co_await engine::WaitSeconds(rest);
    if (!_sideR) co_return;
    PlayBoardSound(d->audioBoardIn, {}, _rootCollectors.get());
    const engine::Vec3 rightAt = _sideR->transform()->position();
    // This move is awaited, unlike the two before it, so the intro does not end until the right
    // copy has landed. Only the height changes; x and z are kept.
    co_await Utils::MoveToPositionSpecific(_sideR->transform(), {rightAt.x, _boardOldTransform.y, rightAt.z}, speed);
    if (_toFind.empty()) Check_Win();
}

bool WorkshopDifference_GameManager::IsWorkshopWin() { return _toFind.empty(); }

// The lock is tested before the input is read, and only a press that begins in this frame counts.
// A press made while input is locked is therefore dropped, not acted on later.
void WorkshopDifference_GameManager::update() {
    if (IsInputLocked()) return;
    engine::Vec3 screen;
    if (!PressBeganThisFrame(screen)) return;
    const engine::Camera* cam = engine::Camera::main();
    if (!cam) return;
    TouchAt(cam->screenToWorldPoint(screen));
}

// Takes a point in the scene and tells whether it hit a difference still to be found. A hit on
// either copy counts, and a found pair is no longer in the list, so pressing it again does
// nothing.
bool WorkshopDifference_GameManager::TouchAt(engine::Vec3 scenePoint) {
    if (IsInputLocked()) return false;
    const engine::Vec2 p{scenePoint.x, scenePoint.y};
    for (std::size_t k = 0; k < _toFind.size(); ++k) {
        auto& [l, r] = _toFind[k];
        // Where colliders overlap, the earlier pair in _toFind wins, so one press finds at most
        // one difference.
        if ((l && l->OverlapPoint(p)) || (r && r->OverlapPoint(p))) {
            MarkPair(int(k));
            Check_Win();
            // The loop has to end here: MarkPair erases from _toFind, after which l, r and the
            // index no longer fit.
            return true;
        }
    }
    return false;
}

// Returns a free circle without reserving it. The caller must activate it before asking again, or
// the same circle comes back.
engine::GameObject* WorkshopDifference_GameManager::TakeCircle() {
    for (auto& c : _circles)
        if (c && !c->activeSelf()) return c.get();
    return nullptr;
}

void WorkshopDifference_GameManager::MarkPair(int k) {
    if (k < 0 || k >= int(_toFind.size())) return;
    // A copy and not a reference, because the pair is still needed after it is erased from the
    // list below.
    const ColliderPair pair = _toFind[std::size_t(k)];
    engine::GameObject* first = nullptr;
    for (engine::Collider2D* collider : {pair.first.get(), pair.second.get()}) {
        engine::GameObject* circle = TakeCircle();
        // Without a circle or a collider this side goes unmarked, but the difference still counts
        // as found.
        if (!circle || !collider) continue;
        circle->setActive(true);
        // The circle becomes part of the copy and moves out with it. The position is set after the
        // change of parent, so the circle lands on the collider whatever the offset of its new
        // parent.
        circle->setParent(collider->gameObject());
        circle->transform()->setPosition(collider->transform()->position());
        PlayDefaultInteraction(circle);
        if (!first) first = circle;
    }
    // The pair changes lists before the sound is worked out, so the pitch already counts this
    // find.
    _toFind.erase(_toFind.begin() + k);
    _finded.push_back(pair);
    const WorkshopDifference_GameManager_Data* d = Datas();
    if (!d) return;
    if (d->validatePoint_AudioClip.Clip()) {
        const float found = float(_finded.size());
        // The pitch rises with the share of differences found. With 4 differences and a range from
        // 1 to 1.6, the first find plays at 1 + 1/4 * 0.6 = 1.15 and the last at 1.6. The divisor
        // is at least 1, as the pair has just been added to _finded.
        const float pitch = d->pitchMin + engine::clamp01(found / (found + float(_toFind.size()))) * (d->pitchMax - d->pitchMin);
        // The sound comes from the first circle placed, or from the left collider when there was
        // none.
        engine::GameObject* at = first ? first : (pair.first ? pair.first->gameObject() : nullptr);
        Moonfern::Tools::PooledAudioManager::PlaySound(d->validatePoint_AudioClip, {},
                                                       at ? at->transform()->position() : engine::Vec3{}, pitch, false);
    }
    if (_progressionBarController) _progressionBarController->Play();
}

engine::Routine WorkshopDifference_GameManager::Outro_Win() {
    PlayDefaultInteraction(_sideL.get());
    PlayDefaultInteraction(_sideR.get());
    if (engine::GameObject* bar = ProgressObject()) bar->setActive(false);
    co_return;
}

// Moves the root, and with it the whole board, down by the same distance the intro had lifted it,
// so what came in from above leaves below.
engine::Routine WorkshopDifference_GameManager::Outro_MoveOut() {
    const Workshop_Data& d = *rawData;
    const double start = engine::Time::time;
    // The leaving sound is played through the arriving sound's default source; if that entry has
    // no item, an empty source is passed.
    if (const WorkshopDifference_GameManager_Data* dd = Datas()) {
        const Moonfern::Tools::DataEnum_AudioSourceBank with =
            dd->audioBoardIn.item ? dd->audioBoardIn.item->defaultPrefab : Moonfern::Tools::DataEnum_AudioSourceBank{};
        PlayBoardSound(dd->audioBoardOut, with, _rootCollectors.get());
    }
    if (_rootCollectors) {
        const engine::Vec3 at = _rootCollectors->transform()->position();
        co_await Utils::MoveToPositionSpecific(_rootCollectors->transform(), at - engine::Vec3{0, _positionAboveScreenToStay, 0},
                                               d.moveOutSpeed);
    }
    // Fills up the time set for the outro: a move of 1 s in an outro of 1.5 s is followed by a
    // wait of 0.5 s, and a longer move by none.
    const double left = d.transition_workshop_outro - (engine::Time::time - start);
    if (left > 0) co_await engine::WaitSeconds(left);
}

}  // namespace Moonfern::Wispwood::Workshop
