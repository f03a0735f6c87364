/*
 * Runs a colour-by-symbol game from set-up to exit. InitializeWorkshop shuffles a copy of the
 * colour codes, builds pens, then areas, then places them; the order matters because a pen's id
 * and an area's colorID both index the shuffled list. Pre_Intro lifts pens and board by one shift,
 * and Intro_MoveIn brings them back to their stored places. In play, a pen press changes
 * _currentPenIndex, and an area touch reads it to paint and judge the area, checking for a win
 * when a colour runs out. Outro_MoveOut sends the board away, and UnLoad clears what was built.
 */
#include "workshop/colouring/workshop_colorier_game_manager.h"

#include <algorithm>
#include <cmath>

#include "engine/content.h"
#include "engine/log.h"
#include "engine/render/camera.h"
#include "engine/time.h"
#include "services/extensions.h"
#include "services/random.h"
#include "toolkit/audio/pooled_audio_manager.h"
#include "toolkit/touch/touch_event_manager.h"
#include "workshop/callback_touchable.h"
#include "workshop/utils.h"

namespace Moonfern::Wispwood::Workshop {

WW_REGISTER(WorkshopColorier_GameManager, "Moonfern.Wispwood.Workshop.WorkshopColorier_GameManager", Workshop_GameManager)
WW_REGISTER(WorkshopColorier_AreaToDraw, "Moonfern.Wispwood.Workshop.WorkshopColorier_AreaToDraw", engine::Component)
WW_REGISTER(WorkshopColorier_Pen, "Moonfern.Wispwood.Workshop.WorkshopColorier_Pen", engine::Component)
WW_REGISTER(Workshop_TouchableArea, "Moonfern.Wispwood.Workshop.Workshop_TouchableArea", engine::Component)
WW_REGISTER_WORKSHOP_RECORD(WorkshopColorier_GameManager_Data, WorkshopCollection_Data, WorkshopColorier_GameManager,
                            (Workshop_Data_Attribute{"Colorier Workshop", true}))

void ColorCode::visit(engine::Visitor& v) {
    WW_FIELD(v, color);
    WW_FIELD(v, code);
}

void WorkshopColorier_GameManager_Data::visit(engine::Visitor& v) {
    // The base record visits its own fields first; without this call the shared collection
    // settings, such as the move-in speed and sounds, would be skipped.
    WorkshopCollection_Data::visit(v);
    WW_FIELD(v, colorBoardPrefab);
    WW_FIELD(v, colorpenPrefab);
    WW_FIELD(v, colorCode);
    WW_FIELD(v, toIgnore);
    WW_FIELD(v, boardVerticalOffset);
    WW_FIELD(v, penVerticalOffset);
    WW_FIELD(v, penHorizontalOffset);
    WW_FIELD(v, penPadding);
}

// ---------------------------------------------------------------- area

void WorkshopColorier_AreaToDraw::visit(engine::Visitor& v) {
    WW_FIELD(v, colorID);
    WW_FIELD(v, sprite);
    WW_FIELD(v, code);
    WW_FIELD(v, controller);
    WW_FIELD(v, interactionColorWrong);
    WW_FIELD(v, _isCompleted);
}

// ---------------------------------------------------------------- pen

void WorkshopColorier_Pen::visit(engine::Visitor& v) {
    WW_FIELD(v, shape);
    WW_FIELD(v, spritesToColorSwap);
    WW_FIELD(v, fxColorier);
    WW_FIELD(v, id);
    WW_FIELD(v, controller);
    WW_FIELD(v, interactionSelect);
    WW_FIELD(v, interactionUnselect);
    WW_FIELD(v, interactionColorFinished);
    WW_FIELD(v, interactionBadArea);
    WW_FIELD(v, interactionGoodArea);
    WW_FIELD(v, _isColorCompleted);
}

bool WorkshopColorier_Pen::Enabled() const { return gameObject() && gameObject()->activeInHierarchy(); }

void WorkshopColorier_Pen::OnPress(Moonfern::Tools::PointerData& pointer) {
    // The pointer is recorded before the finished test, so IdInterraction() follows the latest
    // press even on a pen that ignores it.
    _idInterraction = pointer.IdPointer();
    if (_isColorCompleted) return;
    callBackOnSelect.Invoke(id);
}

void WorkshopColorier_Pen::SetColor(const ColorCode& colorCode) {
    // Empty slots in the list are skipped, and the effect and the symbol renderer are optional
    // too, so a pen template may leave them out.
    for (auto& r : spritesToColorSwap)
        if (r) r->color = colorCode.color;
    if (fxColorier) fxColorier->startColor = colorCode.color;
    if (shape) shape->sprite = colorCode.code;
}

void WorkshopColorier_Pen::PlayInteraction(const Moonfern::Tools::GUIDSelect& which) {
    if (controller) controller->Play(which.value);
}

// ---------------------------------------------------------------- stand-alone touchable

void Workshop_TouchableArea::visit(engine::Visitor& v) {
    WW_FIELD(v, selector_Touch);
    WW_FIELD(v, selector_Release);
    WW_FIELD(v, selector_HighLight);
    WW_FIELD(v, id);
    WW_FIELD(v, positionIndex);
    // The visitor gets a local so that the field goes by the name Enabled. Copying it back
    // afterwards takes in a value the visitor may have written.
    bool Enabled = _enabled;
    WW_FIELD(v, Enabled);
    _enabled = Enabled;
}

void Workshop_TouchableArea::OnPress(Moonfern::Tools::PointerData& pointer) {
    _idInterraction = pointer.IdPointer();
    callback.Invoke(this);
}

void Workshop_TouchableArea::UpdatePosition(float speed) {
    WorkshopColorier_GameManager* m = manager.get();
    if (!m || positionIndex < 0 || positionIndex >= m->elementsCount()) return;
    startCoroutine(Utils::MoveToPositionSpecific(transform(), m->GetPosition(positionIndex), speed));
}

// ---------------------------------------------------------------- manager

namespace {
// The horizontal extent of a board is 4/3 of the vertical one.
constexpr float HORIZONTAL_RATIO = 1.3333334f;
// The drawing sets off this long before the first pen.
constexpr double BOARD_LEAD = 0.33;
}  // namespace

std::string WorkshopColorier_GameManager::Where() const { return AssetLabel("Colouring workshop"); }

// Returns null for an index out of range as well as for an emptied Ref. The rest of the class
// relies on this: _currentPenIndex is -1 when no pen is selected, and PenAt(-1) then gives null.
WorkshopColorier_Pen* WorkshopColorier_GameManager::PenAt(int k) const {
    return k >= 0 && k < int(_pens.size()) ? _pens[std::size_t(k)].get() : nullptr;
}

// Content that breaks the board's rules plays as far as it can: areas of an unknown colour
// stay white and untouchable, pens of a colour no area wants start finished. A record with
// no drawing, no "Root", no pen or no area to colour builds an empty board that counts as
// won once it has moved in, so the playlist goes on.
void WorkshopColorier_GameManager::InitializeWorkshop(std::shared_ptr<Workshop_Data> workshopData) {
    // The record is moved into the base class here, so workshopData must not be read afterwards;
    // the code below goes through Datas() and rawData.
    Workshop_GameManager::InitializeWorkshop(std::move(workshopData));
    LockInput();  // no touch counts before the move-in ends
    _pens.clear();
    _pieces.clear();
    _colorCodes.clear();
    _elementsPosition.clear();
    _currentPenIndex = 0;

    const WorkshopColorier_GameManager_Data* d = Datas();
    if (!d) {
        engine::log::error(Where() + ": the record is " + (rawData ? "a " + rawData->RecordType().name : std::string("missing")) +
                           ", not a WorkshopColorier_GameManager_Data; nothing to play");
        return;
    }
    // A copy: the record's own array is shared by every play of it.
    _colorCodes = d->colorCode;
    Moonfern::Tools::Random rng(Moonfern::Tools::Random::Shared().Next());
    // Shuffling must come before the pens and areas are built, since both store positions in this
    // list. A later reorder would make pens paint with the wrong colours.
    Moonfern::Tools::Extensions_IList::Shuffle(_colorCodes, rng);
    for (std::size_t i = 0; i < _colorCodes.size(); ++i)
        for (std::size_t j = 0; j < i; ++j)
            if (_colorCodes[i].color == _colorCodes[j].color) {
                engine::log::error(Where() + ": data.colorCode holds the same colour twice; its areas go to one pen only");
                // Setting i to the size ends the outer loop too, so the error is logged once. With
                // colours A, B, A the match is found at i = 2, j = 0; areas of A then go to pen 0,
                // and pen 2 starts finished.
                i = _colorCodes.size();
                break;
            }

    // CreateAreas gives up when there are no pens, and Place needs both the pen count and the
    // board, so these three calls cannot be swapped.
    CreatePens(*d);
    CreateAreas(*d);
    Place(*d);

    // A pen no area wants could never be finished: it starts so, and cannot be picked.
    for (auto& pen : _pens)
        if (pen && !ColorHasAreasLeft(pen->id)) {
            engine::log::warning(Where() + ": no area of the drawing wants data.colorCode's colour of pen " +
                                 std::to_string(pen->id) + "; the pen starts finished");
            pen->_isColorCompleted = true;
        }
    WorkshopColorier_Pen* first = PenAt(_currentPenIndex);
    if (!first || first->_isColorCompleted) {
        // Looks for the first pen that still has work. If pens 0 and 1 start finished and pen 2
        // does not, the index becomes 2; if none is left it stays -1 and area touches are ignored.
        _currentPenIndex = -1;
        for (int k = 0; k < penCount(); ++k)
            if (PenAt(k) && !PenAt(k)->_isColorCompleted) {
                _currentPenIndex = k;
                break;
            }
    }
}

void WorkshopColorier_GameManager::CreatePens(const WorkshopColorier_GameManager_Data& d) {
    const engine::GameObject* tpl = d.colorpenPrefab ? d.colorpenPrefab->root.get() : nullptr;
    // The pen component has to sit on the template's root object, because each copy is asked for
    // it with getComponent and the result is used at once.
    if (!tpl || !tpl->getComponent<WorkshopColorier_Pen>()) {
        engine::log::error(Where() + ": data.colorpenPrefab " + (tpl ? "has no WorkshopColorier_Pen" : "names no pen template") +
                           "; no pen to colour with");
        return;
    }
    if (_colorCodes.empty()) engine::log::error(Where() + ": data.colorCode is empty; no pen to colour with");
    engine::Ref<WorkshopColorier_GameManager> self(this);
    for (std::size_t k = 0; k < _colorCodes.size(); ++k) {
        engine::GameObject* copy = engine::instantiate(tpl, gameObject());
        copy->setName("Pen_" + std::to_string(k));
        auto* pen = copy->getComponent<WorkshopColorier_Pen>();
        if (!_colorCodes[k].code)
            engine::log::error(Where() + ": data.colorCode[" + std::to_string(k) + "] has no symbol sprite; its pen shows none");
        pen->SetColor(_colorCodes[k]);
        // Each pass adds exactly one pen, even when its symbol is missing, so k is at once the
        // pen's id, its place in _pens and its place in _colorCodes. Skipping a pass would break
        // that match.
        pen->id = int(k);
        pen->manager = this;
        pen->callBackOnSelect.Add([self](int id) {
            if (self) self->OnPenSelected(id);
        });
        _pens.emplace_back(pen);
    }
}

void WorkshopColorier_GameManager::CreateAreas(const WorkshopColorier_GameManager_Data& d) {
    const engine::GameObject* tpl = d.colorBoardPrefab ? d.colorBoardPrefab->root.get() : nullptr;
    if (!tpl) {
        engine::log::error(Where() + ": data.colorBoardPrefab names no drawing; nothing to colour");
        return;
    }
    engine::GameObject* board = engine::instantiate(tpl, Utils::CameraMiddle(), engine::Quat::identity(), gameObject());
    _board = board;
    engine::GameObject* root = board->findChild("Root");
    if (!root) {
        engine::log::error(Where() + ": the drawing \"" + tpl->name() + "\" has no child \"Root\"; nothing to colour");
        return;
    }
    // Tested after the board has been created, so the drawing still moves in. _pieces stays empty,
    // which makes Intro_MoveIn find nothing to colour and check the win.
    if (_pens.empty()) {
        engine::log::error(Where() + ": no pen to colour the drawing \"" + tpl->name() + "\" with; nothing to colour");
        return;
    }
    engine::Ref<WorkshopColorier_GameManager> self(this);
    for (auto* area : root->getComponentsInChildren<WorkshopColorier_AreaToDraw>(true)) {
        // Stored before the checks below, so _pieces also holds areas that are left out. Code that
        // counts or judges areas must test isInPlay().
        _pieces.emplace_back(area);
        area->_inPlay = false;
        // _isCompleted is a visited field and could arrive set from the template, so it is cleared
        // for each new board.
        area->_isCompleted = false;
        const std::string name = area->gameObject()->name();
        if (!area->sprite) {
            engine::log::error(Where() + ": the area \"" + name + "\" of the drawing \"" + tpl->name() +
                               "\" has no fill sprite; it is left out");
            continue;
        }
        // The template colour is the link between an area and its pen, so it must be read before
        // the fill is painted white further down.
        const engine::Color c = area->sprite->color;
        // An ignored area keeps its template colour and gets no touch handler, so it shows as
        // finished artwork from the start.
        if (std::find(d.toIgnore.begin(), d.toIgnore.end(), c) != d.toIgnore.end()) continue;
        area->colorID = -1;
        for (std::size_t k = 0; k < _colorCodes.size(); ++k)
            if (_colorCodes[k].color == c) {
                area->colorID = int(k);
                break;
            }
        area->manager = this;
        if (area->colorID < 0) {
            // White without a symbol: the child sees an area nothing asks for.
            engine::log::error("Color not found in base for object " + name);
            area->sprite->color = engine::Color::white();
            if (area->code) area->code->gameObject()->setActive(false);
            continue;
        }
        area->_inPlay = true;
        if (area->code) {
            area->code->sprite = _colorCodes[std::size_t(area->colorID)].code;
            area->code->gameObject()->setActive(true);
        }
        area->sprite->color = engine::Color::white();
        // The touch handler goes on the object that carries the fill sprite, which need not be the
        // area's own object. Areas that were skipped above never get one.
        auto* touch = area->sprite->gameObject()->addComponent<CallbackTouchable>();
        engine::Ref<WorkshopColorier_AreaToDraw> which(area);
        touch->callback.Add([self, which] {
            if (!self || !which) return;
            // The area's own position is the fallback for the effect when there is no touch
            // manager or main camera to give the touched point.
            engine::Vec3 at = which->transform()->position();
            if (auto* t = Moonfern::Tools::TouchEventManager::Instance(); t && engine::Camera::main())
                at = engine::Camera::main()->screenToWorldPoint(t->lastInputOnWorld());
            self->OnAreaTouched(which.get(), at);
        });
    }
    if (_pieces.empty())
        engine::log::error(Where() + ": the drawing \"" + tpl->name() + "\" has no WorkshopColorier_AreaToDraw under \"Root\"");
}

void WorkshopColorier_GameManager::Place(const WorkshopColorier_GameManager_Data& d) {
    const engine::Camera* cam = engine::Camera::main();
    // The vertical shift used to take things off screen. An orthographicSize of 5 gives 2 * 5 *
    // 1.3333334, about 13.33 units; without a camera it is 0 and nothing is shifted.
    _positionAboveScreenToStay = 2 * (cam ? cam->orthographicSize : 0) * HORIZONTAL_RATIO;
    // Pre_Intro and Intro_MoveIn index this list by pen number with no range check, so it must
    // hold a position for each pen.
    _elementsPosition = Utils::DisplayLine(penCount(), d.penPadding);
    Utils::AlignPosition(_elementsPosition, Utils::CameraTopMiddle() + engine::Vec3{d.penHorizontalOffset, d.penVerticalOffset, 0});
    for (int k = 0; k < penCount(); ++k)
        if (WorkshopColorier_Pen* p = PenAt(k)) p->transform()->setPosition(_elementsPosition[std::size_t(k)]);
    if (_board) _board->transform()->setPosition(Utils::CameraMiddle() + engine::Vec3{0, d.boardVerticalOffset, 0});
}

void WorkshopColorier_GameManager::UnLoad() {
    // The areas are not destroyed one by one, as they are children of the board and go with it.
    // The lists are cleared after the loop because the loop still needs the pens.
    for (auto& p : _pens)
        if (p) engine::destroy(p->gameObject());
    if (_board) engine::destroy(_board.get());
    _board.reset();
    _pens.clear();
    _pieces.clear();
    _colorCodes.clear();
    _elementsPosition.clear();
    _currentPenIndex = 0;
}

void WorkshopColorier_GameManager::Pre_Intro() {
    const engine::Vec3 up{0, _positionAboveScreenToStay, 0};
    for (int k = 0; k < penCount(); ++k)
        if (WorkshopColorier_Pen* p = PenAt(k)) p->transform()->setPosition(_elementsPosition[std::size_t(k)] + up);
    if (_board) {
        // Remembers where the board rests before lifting it, so Place must have run first. A
        // second call without a new placement would store the lifted position as the resting one.
        // Pens need no such copy, as _elementsPosition keeps theirs.
        _boardOldTransform = _board->transform()->position();
        _board->transform()->setPosition(_boardOldTransform + up);
    }
}

void WorkshopColorier_GameManager::PlaySound(const Moonfern::Tools::DataEnum_AudioClipBank& entry, engine::Vec3 at, float pitch) {
    if (!entry.Clip()) return;  // a record without that sound
    Moonfern::Tools::PooledAudioManager::PlaySound(entry, {}, at, pitch, false);
}

engine::Routine WorkshopColorier_GameManager::Intro_MoveIn() {
    co_await engine::NextFrame{};
    const WorkshopColorier_GameManager_Data* d = Datas();
    if (!d) {
        // With no record there are no areas, and IsWorkshopWin() is true for an empty list, so the
        // game can still move on.
        Check_Win();
        co_return;
    }
    const float speed = d->moveInSpeed;
    double timeLeft = d->transition_workshop_intro;
    if (_board) {
        PlaySound(d->audioCollectorIn, _board->transform()->position(), 1);
        startCoroutine(Utils::MoveToPositionSpecific(_board->transform(), _boardOldTransform, speed));
    }
    // The frame already waited for above is taken off the lead: at a deltaTime of 0.02 s the wait
    // is 0.31 s, and the board still leads by about 0.33 s.
    const double lead = BOARD_LEAD - engine::Time::deltaTime;
    if (lead > 0) co_await engine::WaitSeconds(lead);
    timeLeft -= BOARD_LEAD;
    const int n = penCount();
    double travel = 0;
    // One pen is enough to measure, because Pre_Intro raised them all by the same shift. A shift
    // of 13.33 at speed 10 takes about 1.33 s.
    if (WorkshopColorier_Pen* p0 = PenAt(0); p0 && speed > 0)
        travel = (p0->transform()->position() - _elementsPosition[0]).length() / speed;
    for (int k = 0; k < n; ++k) {
        // Spreads the starts so that the last pen lands as the intro time ends. With an intro of 3
        // s, 2.67 s remain after the lead; less 1.33 s of travel, four pens start about 0.335 s
        // apart. If travel takes longer than the time left, the wait is skipped and the pens set
        // off together.
        const double wait = (timeLeft - travel) / n;
        if (wait > 0) co_await engine::WaitSeconds(wait);
        WorkshopColorier_Pen* p = PenAt(k);
        if (!p) continue;
        PlaySound(d->audioItemIn, p->transform()->position(),
                  WorkshopCollection_GameManager::ProgressPitch(k, n, d->pitchAudioItemInMin, d->pitchAudioItemInMax));
        startCoroutine(Utils::MoveToPositionSpecific(p->transform(), _elementsPosition[std::size_t(k)], speed));
    }
    // The moves above are started without being awaited, so this gives the last pen time to arrive
    // before the selection plays.
    if (n > 0 && travel > 0) co_await engine::WaitSeconds(travel);
    if (WorkshopColorier_Pen* current = PenAt(_currentPenIndex)) current->PlaySelect();
    // Nothing to colour: nobody would ever touch an area to check the win.
    if (AreasInPlay() == 0) {
        engine::log::info(Where() + ": no area to colour, the workshop is won");
        Check_Win();
    }
}

int WorkshopColorier_GameManager::AreasInPlay() const {
    return int(std::count_if(_pieces.begin(), _pieces.end(), [](const auto& a) { return a && a->isInPlay(); }));
}

bool WorkshopColorier_GameManager::IsWorkshopWin() {
    // Areas out of play count as done, and an empty list gives true. With five pieces, one ignored
    // and four completed, the game is won.
    return std::all_of(_pieces.begin(), _pieces.end(), [](const auto& a) { return !a || !a->isInPlay() || a->isCompleted(); });
}

bool WorkshopColorier_GameManager::ColorHasAreasLeft(int colorID) const {
    return std::any_of(_pieces.begin(), _pieces.end(), [colorID](const auto& a) {
        return a && a->isInPlay() && !a->isCompleted() && a->colorID == colorID;
    });
}

void WorkshopColorier_GameManager::OnPenSelected(int penId) {
    WorkshopColorier_Pen* pressed = PenAt(penId);
    if (!pressed || pressed->_isColorCompleted || penId == _currentPenIndex) return;
    // After a colour is finished the current index is -1, so there is no old pen to unselect and
    // just the new one plays.
    if (WorkshopColorier_Pen* old = PenAt(_currentPenIndex); old && !old->_isColorCompleted) old->PlayUnselect();
    _currentPenIndex = penId;
    pressed->PlaySelect();
}

void WorkshopColorier_GameManager::OnAreaTouched(WorkshopColorier_AreaToDraw* area, engine::Vec3 scenePoint) {
    // A completed area takes no further paint, while one painted with the wrong colour stays open
    // and can be touched again with another pen.
    if (!area || IsInputLocked() || !area->isInPlay() || area->isCompleted()) return;
    WorkshopColorier_Pen* pen = PenAt(_currentPenIndex);
    if (!pen) return;
    const int colorID = pen->id;
    // Painted before the colour is judged, so a wrong pen leaves its colour on the area until a
    // later touch replaces it.
    if (area->sprite && colorID >= 0 && colorID < int(_colorCodes.size()))
        area->sprite->color = _colorCodes[std::size_t(colorID)].color;
    // In front of the area it lands on.
    scenePoint.z = area->transform()->position().z - 0.1f;
    startCoroutine(EmitAtEndOfFrame(engine::Ref<WorkshopColorier_Pen>(pen), scenePoint));
    if (colorID == area->colorID) {
        // Must be set before ColorHasAreasLeft() is asked, or the area would count itself as still
        // open and its colour would never finish. With three areas of a colour, the first two play
        // the good feedback and the third ends the pen.
        area->_isCompleted = true;
        if (area->code) area->code->gameObject()->setActive(false);
        if (ColorHasAreasLeft(colorID)) {
            pen->PlayGoodArea();
            // No win check is needed here: an area of this colour is still open, so the game
            // cannot be won yet.
            return;
        }
        pen->PlayColorFinished();
        pen->_isColorCompleted = true;
        _currentPenIndex = -1;  // the child picks the next pen
        Check_Win();
        return;
    }
    pen->PlayBadArea();
    if (area->controller) area->controller->Play(area->interactionColorWrong.value);
}

engine::Routine WorkshopColorier_GameManager::EmitAtEndOfFrame(engine::Ref<WorkshopColorier_Pen> pen, engine::Vec3 at) {
    // The pen is passed as a Ref and tested again after the wait, since the board may have been
    // unloaded in the meantime.
    co_await engine::EndOfFrame{};
    if (!pen || !pen->fxColorier) co_return;
    pen->fxColorier->transform()->setPosition(at);
    pen->fxColorier->Play();
}

engine::Routine WorkshopColorier_GameManager::Outro_Win() {
    if (_board)
        if (auto* c = _board->getComponent<Moonfern::Tools::InteractionController>()) c->Play();
    co_return;
}

engine::Routine WorkshopColorier_GameManager::Outro_MoveOut() {
    // Read through the base type, so the outro timing also works for a record of another kind, for
    // which Datas() is null and the sound is left out.
    const Workshop_Data& d = *rawData;
    const double start = engine::Time::time;
    if (const WorkshopColorier_GameManager_Data* dd = Datas(); dd && _board)
        PlaySound(dd->audioCollectorOut, _board->transform()->position(), 1);
    if (_board) {
        const float outro = d.transition_workshop_outro;
        // The board leaves downwards by the same distance it came in: 13.33 units over an outro of
        // 2 s gives a speed of about 6.67.
        const float speed = outro > 0 ? _positionAboveScreenToStay / outro : 0;  // no time: gone at once
        const engine::Vec3 at = _board->transform()->position();
        co_await Utils::MoveToPositionSpecific(_board->transform(), at - engine::Vec3{0, _positionAboveScreenToStay, 0}, speed);
    }
    // Waits out what remains of the outro, so it lasts its full time even when there is no board
    // to move.
    const double left = d.transition_workshop_outro - (engine::Time::time - start);
    if (left > 0) co_await engine::WaitSeconds(left);
}

}  // namespace Moonfern::Wispwood::Workshop
