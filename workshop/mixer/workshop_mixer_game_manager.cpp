/*
 * Cuts each of n pictures into n horizontal bands and stacks n rows, where row i shows band i of
 * the picture its id selects. A press on a row's zone steps the id at once, and after a short
 * delay SwapTexture shows the new band and asks the manager to check for a win. The middle row is
 * fixed and so sets the picture to be built; the board is won when the ids of all rows agree.
 * InitializeWorkshop must come first, then Pre_Intro and Intro_MoveIn bring the rows in, and the
 * outro swaps them for the whole picture and moves the holder out.
 */
#include "workshop/mixer/workshop_mixer_game_manager.h"

#include <algorithm>

#include "engine/content.h"
#include "engine/log.h"
#include "engine/time.h"
#include "services/random.h"
#include "toolkit/audio/pooled_audio_manager.h"
#include "workshop/callback_touchable.h"
#include "workshop/utils.h"
#include "workshop/workshop_asset.h"
#include "workshop/workshop_player.h"

namespace Moonfern::Wispwood::Workshop {

WW_REGISTER(WorkshopMixer_GameManager, "Moonfern.Wispwood.Workshop.WorkshopMixer_GameManager", Workshop_GameManager)
WW_REGISTER(Workshop_MixController, "Moonfern.Wispwood.Workshop.Workshop_MixController", engine::Component)
WW_REGISTER_WORKSHOP_RECORD(WorkshopMixer_GameManager_Data, Workshop_Data, WorkshopMixer_GameManager,
                            (Workshop_Data_Attribute{"Mixer Workshop", true}))

void WorkshopMixer_GameManager_Data::visit(engine::Visitor& v) {
    Workshop_Data::visit(v);
    WW_FIELD(v, prefabRoot);
    WW_FIELD(v, prefab);
    WW_FIELD(v, prefabFrame);
    WW_FIELD(v, imageToCut);
    WW_FIELD(v, cardsQuantity);
    WW_FIELD(v, outlineSize);
    WW_FIELD(v, audioItemIn);
    WW_FIELD(v, pitchAudioItemInMin);
    WW_FIELD(v, pitchAudioItemInMax);
    WW_FIELD(v, audioCollectorOut);
}

// ---------------------------------------------------------------- one row

void Workshop_MixController::visit(engine::Visitor& v) {
    WW_FIELD(v, renderer);
    WW_FIELD(v, colliderNext);
    WW_FIELD(v, colliderPrev);
    WW_FIELD(v, foreground);
    WW_FIELD(v, animationNext);
    WW_FIELD(v, animationPrev);
    WW_FIELD(v, delaySwapTexture);
    WW_FIELD(v, id);
    WW_FIELD(v, positionIndex);
    WW_FIELD(v, manager);
}

// Gives each zone that exists its own touch component, bound to the matching press method. The
// callback tests its Ref to the row before calling, so a touch after the row is gone does nothing.
void Workshop_MixController::awake() {
    engine::Ref<Workshop_MixController> self(this);
    auto hook = [&](engine::BoxCollider2D* zone, void (Workshop_MixController::*press)()) {
        if (!zone) return;
        auto* touch = zone->gameObject()->addComponent<CallbackTouchable>();
        touch->callback.Add([self, press] {
            if (self) (self.get()->*press)();
        });
    };
    hook(colliderNext.get(), &Workshop_MixController::PressNext);
    hook(colliderPrev.get(), &Workshop_MixController::PressPrev);
}

// Refuses presses until InitializeWorkshop has set the manager and while input is locked. The row
// count test also keeps the modulo in PressNext and PressPrev from dividing by zero.
bool Workshop_MixController::Accepts() const {
    const WorkshopMixer_GameManager* m = manager.get();
    return m && !m->IsInputLocked() && m->RowCount() > 0;
}

void Workshop_MixController::PressNext() {
    if (!Accepts()) return;
    animationNext.Fire();
    // Wraps from the last picture to the first: with 3 rows, id 2 becomes 3 % 3 = 0. There are as
    // many pictures as rows, so the row count is the right modulus.
    id = (id + 1) % manager->RowCount();
    RestartSwap();
}

void Workshop_MixController::PressPrev() {
    if (!Accepts()) return;
    const int n = manager->RowCount();
    // Adding n before subtracting keeps the value from going negative, since -1 % 3 is -1 in C++.
    // With 3 rows, id 0 becomes (0 + 3 - 1) % 3 = 2.
    id = (id + n - 1) % n;
    animationPrev.Fire();
    RestartSwap();
}

// A press during the delay cancels the waiting swap and starts the delay afresh. The id has
// already moved on, so three quick presses step three pictures but swap the band and check for a
// win once.
void Workshop_MixController::RestartSwap() {
    if (_swapPending) stopCoroutine(_animationCoroutine);
    _swapPending = true;
    _animationCoroutine = startCoroutine(SwapTexture());
}

engine::Routine Workshop_MixController::SwapTexture() {
    co_await engine::WaitSeconds(delaySwapTexture);
    // Cleared as soon as the wait is over, so that a later press does not try to stop a routine
    // that has done its work.
    _swapPending = false;
    ShowBand();
    if (WorkshopMixer_GameManager* m = manager.get()) m->Check_Win();
}

// The id picks the picture and positionIndex the band within it, so a row keeps its place in the
// image whichever picture it shows.
void Workshop_MixController::ShowBand() {
    const WorkshopMixer_GameManager* m = manager.get();
    if (renderer && m) renderer->sprite = m->Band(id, positionIndex);
}

// ---------------------------------------------------------------- the board

WorkshopMixer_GameManager::~WorkshopMixer_GameManager() = default;

std::string WorkshopMixer_GameManager::Where() const { return AssetLabel("Mixer workshop"); }

Workshop_MixController* WorkshopMixer_GameManager::RowAt(int i) const {
    if (i < 0 || i >= RowCount()) return nullptr;
    return _items[std::size_t(i)].get();
}

// The first index is the picture, the second the band. Out of range values give null, which also
// covers a picture that was cut into fewer bands than expected.
engine::Sprite* WorkshopMixer_GameManager::Band(int picture, int band) const {
    if (picture < 0 || picture >= int(_spritesCuts.size())) return nullptr;
    const auto& bands = _spritesCuts[std::size_t(picture)];
    if (band < 0 || band >= int(bands.size())) return nullptr;
    return bands[std::size_t(band)].get();
}

void WorkshopMixer_GameManager::Clear() {
    if (_root) engine::destroy(_root.get());
    _root.reset();
    _rootRenderer.reset();
    _frame.reset();
    _items.clear();
    _elementsPosition.clear();
    _pictures.clear();
    // The rows' renderers go with _root, at the end of the frame; the bands they show stay
    // alive until the manager goes (the renderers only look at them through references).
}

// A record that asks for more rows than it has usable pictures plays as many rows as it
// has pictures; pictures that are missing, unreadable or too small to cut are left out.
// Fewer than two pictures (or no row template) leaves an empty board, won as soon as it
// has moved in, so the playlist goes on.
void WorkshopMixer_GameManager::InitializeWorkshop(std::shared_ptr<Workshop_Data> workshopData) {
    Workshop_GameManager::InitializeWorkshop(std::move(workshopData));
    // Runs before the checks, so an early return leaves an empty board even when the manager held
    // another one before.
    Clear();
    _board = transform();

    const WorkshopMixer_GameManager_Data* d = Datas();
    if (!d) {
        engine::log::error(Where() + ": the record is " + (rawData ? "a " + rawData->RecordType().name : std::string("missing")) +
                           ", not a WorkshopMixer_GameManager_Data; nothing to play");
        return;
    }
    const engine::GameObject* rowTpl = d->prefab ? d->prefab->root.get() : nullptr;
    if (!rowTpl || !rowTpl->getComponent<Workshop_MixController>()) {
        engine::log::error(Where() + ": data.prefab " + (rowTpl ? "has no Workshop_MixController" : "names no row template") +
                           "; nothing to play");
        return;
    }
    if (d->cardsQuantity < 2) {
        engine::log::error(Where() + ": data.cardsQuantity is " + std::to_string(d->cardsQuantity) +
                           "; a mixer needs at least 2 rows; nothing to play");
        return;
    }
    // Pictures are measured against the number of rows asked for, because the number played is
    // known only after they are counted. That number can only shrink, so a picture that passes has
    // at least one pixel row per band.
    const int asked = d->cardsQuantity;
    std::vector<engine::Sprite*> usable;
    for (std::size_t k = 0; k < d->imageToCut.size(); ++k) {
        engine::Sprite* s = d->imageToCut[k].get();
        const std::string at = Where() + ": data.imageToCut[" + std::to_string(k) + "]";
        if (!s) engine::log::error(at + " names no picture; left out");
        else if (!s->texture()) engine::log::error(at + " \"" + s->name() + "\" has no pixels; left out");
        else if (!s->texture()->isReadable()) engine::log::error(at + " \"" + s->name() + "\" is not readable; left out");
        else if (s->height() < asked) engine::log::error(at + " \"" + s->name() + "\" is " + std::to_string(s->height()) +
                                                          " pixels high, too few for " + std::to_string(asked) + " bands; left out");
        else usable.push_back(s);
    }
    int n = asked;
    if (int(usable.size()) < n) {
        engine::log::error(Where() + ": data.imageToCut holds " + std::to_string(usable.size()) + " usable pictures for " +
                           std::to_string(asked) + " rows; " +
                           (usable.size() >= 2 ? "only " + std::to_string(usable.size()) + " rows are played"
                                               : std::string("a mixer needs at least 2; nothing to play")));
        n = int(usable.size());
    }
    if (n < 2) return;
    // The first n usable pictures in record order are played; extra ones are ignored. From here on
    // n is the number of pictures, of rows and of bands per picture.
    _pictures.assign(usable.begin(), usable.begin() + n);

    // Cut once per board: every band is a rectangle of its picture's own texture.
    _spritesCuts.clear();
    for (int k = 0; k < n; ++k) {
        _spritesCuts.push_back(Utils::CutImage_2(_pictures[std::size_t(k)], n, false));
        if (int(_spritesCuts.back().size()) != n)
            engine::log::error(Where() + ": picture \"" + _pictures[std::size_t(k)]->name() + "\" gave " +
                               std::to_string(_spritesCuts.back().size()) + " bands of " + std::to_string(n));
    }

    // The holder, its whole-picture sprite and the frame around it.
    engine::GameObject* root = nullptr;
    if (d->prefabRoot && d->prefabRoot->root) root = engine::instantiate(d->prefabRoot->root.get(), gameObject());
    else {
        engine::log::warning(Where() + ": data.prefabRoot names no template; the rows are held by a bare object");
        root = engine::GameObject::create("Root", gameObject());
    }
    if (!root) return;
    _root = root;
    // Shows the uncut picture once the board is won. It sits on the holder itself, so hiding the
    // rows does not hide it.
    _rootRenderer = root->addComponent<engine::SpriteRenderer>();
    if (d->prefabFrame && d->prefabFrame->root) {
        // Made under the holder so that it moves out with it, and kept inactive until Outro_Win.
        engine::GameObject* frame = engine::instantiate(d->prefabFrame->root.get(), Utils::CameraMiddle(), _board->rotation(), root);
        if (frame) {
            frame->setActive(false);
            _frame = frame;
        }
    }

    // Rows drawn from the shared generator, so a seeded run deals the same board.
    Moonfern::Tools::Random rng(Moonfern::Tools::Random::Shared().Next());
    std::vector<int> ids(static_cast<std::size_t>(n));
    for (int& id : ids) id = int(rng.Range(0, std::size_t(n - 1)));
    // Rounds down: row 2 for both 4 and 5 rows. Rows are counted upwards, as the slot heights
    // below grow with i.
    const int middle = int(float(n) * 0.5f);
    // A board dealt solved would have nothing to do: move one other row off the middle's picture.
    if (std::all_of(ids.begin(), ids.end(), [&](int id) { return id == ids[std::size_t(middle)]; })) {
        const int row = middle == 0 ? 1 : 0;
        // The shift lies between 1 and n - 1, so the result can never be the middle's picture
        // again. With 4 rows, middle picture 2 and a draw of 1, it is (2 + 1 + 1) % 4 = 0.
        ids[std::size_t(row)] = (ids[std::size_t(middle)] + 1 + int(rng.Range(0, std::size_t(n - 2)))) % n;
    }

    const engine::Sprite* first = _pictures.front();
    // World height of the first picture, which sets the spacing for the whole board. 600 pixels at
    // 100 per unit are 6 units, so 4 rows sit at 0, 1.5, 3 and 4.5.
    const float h = float(first->height()) / (first->pixelsPerUnit > 0 ? first->pixelsPerUnit : 100.f);
    engine::Ref<WorkshopMixer_GameManager> self(this);
    for (int i = 0; i < n; ++i) {
        const engine::Vec3 slot{0, h / float(n) * float(i), 0};
        _elementsPosition.push_back(slot);
        engine::GameObject* copy = engine::instantiate(rowTpl, root);
        Workshop_MixController* row = copy ? copy->getComponent<Workshop_MixController>() : nullptr;
        if (!row) continue;
        copy->setName("Row_" + std::to_string(i));
        row->id = ids[std::size_t(i)];
        row->positionIndex = i;
        row->manager = self;
        // Reads id, positionIndex and manager, so it has to follow the three assignments above.
        row->ShowBand();
        if (engine::SpriteRenderer* outline = row->foreground.get(); outline && d->outlineSize > 0) {
            // Drawn height outlineSize through the scale, the width as the template has it.
            const engine::Sprite* s = outline->sprite.get();
            const float drawn = s ? s->worldSize().y : 0;
            if (drawn > 0) {
                engine::Vec3 s = outline->transform()->localScale;
                // For an outlineSize of 0.1 and a sprite 0.5 units high the vertical scale becomes
                // 0.2.
                s.y = d->outlineSize / drawn;
                outline->transform()->localScale = s;
            }
        }
        _items.emplace_back(row);
    }
    // A skipped row would shift the ones after it in _items, so that index, slot and band no
    // longer agree, and the picture could not be completed. The whole board is dropped instead.
    if (int(_items.size()) != n) {
        engine::log::error(Where() + ": only " + std::to_string(_items.size()) + " of " + std::to_string(n) +
                           " rows could be made; nothing to play");
        Clear();
        return;
    }

    // The middle row never changes: its zones off, its outline hidden.
    Workshop_MixController* fixed = RowAt(middle);
    // The fixed row's id is the solution, so the picture for the win can be chosen now; it stays
    // hidden until Outro_Win.
    _rootRenderer->sprite = _pictures[std::size_t(fixed->id)];
    _rootRenderer->setEnabled(false);
    if (fixed->colliderNext) fixed->colliderNext->gameObject()->setActive(false);
    if (fixed->colliderPrev) fixed->colliderPrev->gameObject()->setActive(false);
    if (fixed->foreground) fixed->foreground->gameObject()->setActive(false);
    AlignCamera();
}

// Works on the list of slots, not on the rows, which get their places from it in Pre_Intro and
// Intro_MoveIn. It therefore needs the complete list and the holder. The distance stored last is
// used upwards before the intro and downwards in the outro.
void WorkshopMixer_GameManager::AlignCamera() {
    Utils::AlignPosition(_elementsPosition, Utils::CameraMiddle());
    if (_root) _root->transform()->setPosition(Utils::CameraMiddle());
    if (_frame) _frame->transform()->setPosition(Utils::CameraMiddle());
    _positionAboveScreenToStay = Utils::AreaSize(true);
}

void WorkshopMixer_GameManager::UnLoad() {
    Clear();
    _spritesCuts.clear();
}

// Lifts each row by the same distance from its slot, so the stack keeps its spacing while it
// waits.
void WorkshopMixer_GameManager::Pre_Intro() {
    for (int i = 0; i < RowCount(); ++i)
        if (Workshop_MixController* row = RowAt(i))
            row->transform()->setPosition(_elementsPosition[std::size_t(i)] + engine::Vec3{0, _positionAboveScreenToStay, 0});
}

engine::Routine WorkshopMixer_GameManager::Intro_MoveIn() {
    co_await engine::NextFrame{};
    const int n = RowCount();
    if (n == 0) {
        Check_Win();  // an empty board: nothing to mix, on to the next workshop
        co_return;
    }
    const WorkshopMixer_GameManager_Data* d = Datas();
    const float total = d->transition_workshop_intro;
    const double interval = double(total) / n;
    const double start = engine::Time::time;
    for (int i = 0; i < n; ++i) {
        const double at = start + interval * i;
        // With 4 rows in 2 s the first three start about 0, 0.5 and 1 s in. The last does not wait
        // for 1.5 s but follows one frame after the third, which leaves it the rest of the intro
        // to arrive.
        if (i == n - 1 || at <= engine::Time::time) co_await engine::NextFrame{};
        else co_await engine::WaitSeconds(at - engine::Time::time);
        Workshop_MixController* row = RowAt(i);
        if (!row) continue;
        if (d->audioItemIn.Clip()) {
            // The pitch rises from row to row but stays short of the maximum, as i / n ends below
            // 1: between 1.0 and 1.4, the last of 4 rows plays at 1.3.
            const float pitch = d->pitchAudioItemInMin +
                                (d->pitchAudioItemInMax - d->pitchAudioItemInMin) * engine::clamp01(float(i) / float(n));
            Moonfern::Tools::PooledAudioManager::PlaySound(d->audioItemIn, {}, row->transform()->position(), pitch, false);
        }
        // Started without waiting for it to finish, so several rows can be on the move at the same
        // time.
        startCoroutine(Utils::MoveToPositionSpecific(row->transform(), _elementsPosition[std::size_t(i)], d->moveInSpeed));
    }
    const double left = total - (engine::Time::time - start);
    if (left > 0) co_await engine::WaitSeconds(left);
}

// Comparing with row 0 is enough: if all ids agree, they also agree with the fixed middle row.
// With no rows the loop does not run and the board counts as won.
bool WorkshopMixer_GameManager::IsWorkshopWin() {
    for (int i = 1; i < RowCount(); ++i)
        if (!RowAt(i) || !RowAt(0) || RowAt(i)->id != RowAt(0)->id) return false;
    return true;
}

// Replaces the bands by the uncut picture in one step and shows the frame. If the holder's
// template carries an InteractionController, it is played as well.
engine::Routine WorkshopMixer_GameManager::Outro_Win() {
    for (auto& row : _items)
        if (row) row->gameObject()->setActive(false);
    if (_rootRenderer) _rootRenderer->setEnabled(true);
    if (_root) _root->setActive(true);
    if (_frame) _frame->setActive(true);
    if (_root)
        if (auto* c = _root->getComponent<Moonfern::Tools::InteractionController>()) c->Play();
    co_return;
}

engine::Routine WorkshopMixer_GameManager::Outro_MoveOut() {
    const Workshop_Data& d = *rawData;
    const double start = engine::Time::time;
    if (engine::GameObject* root = _root.get()) {
        const WorkshopMixer_GameManager_Data* md = Datas();
        if (md && md->audioCollectorOut.Clip())
            Moonfern::Tools::PooledAudioManager::PlaySound(md->audioCollectorOut, {}, root->transform()->position(), 1, false);
        const engine::Vec3 to = root->transform()->position() - engine::Vec3{0, _positionAboveScreenToStay, 0};
        // Moving the holder takes the picture and the frame along. The move is awaited, so its
        // time counts towards the outro: after a move of 0.9 s in an outro of 1.5 s, 0.6 s are
        // left to wait.
        co_await Utils::MoveToPositionSpecific(root->transform(), to, d.moveOutSpeed);
    }
    const double left = d.transition_workshop_outro - (engine::Time::time - start);
    if (left > 0) co_await engine::WaitSeconds(left);
}

}  // namespace Moonfern::Wispwood::Workshop
