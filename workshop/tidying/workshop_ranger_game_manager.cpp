#include "workshop/tidying/workshop_ranger_game_manager.h"

#include <algorithm>
#include <cmath>
#include <sstream>

#include "engine/content.h"
#include "engine/log.h"
#include "engine/render/camera.h"
#include "engine/render/sprite_renderer.h"
#include "engine/time.h"
#include "services/extensions.h"
#include "services/random.h"
#include "toolkit/actions/interaction.h"
#include "workshop/utils.h"
#include "workshop/workshop_asset.h"
#include "workshop/workshop_player.h"

namespace Moonfern::Wispwood::Workshop {

WW_REGISTER(WorkshopRanger_GameManager, "Moonfern.Wispwood.Workshop.WorkshopRanger_GameManager", WorkshopCard_GameManager)
WW_REGISTER_WORKSHOP_RECORD(WorkshopRanger_GameManager_Data, WorkshopCard_Data, WorkshopRanger_GameManager,
                            (Workshop_Data_Attribute{"Ordonner Workshop", true}))

void WorkshopRanger_GameManager_Data::visit(engine::Visitor& v) {
    WorkshopCard_Data::visit(v);
    WW_FIELD(v, orientation);
    WW_FIELD(v, cardMaxOrientedSize);
    WW_FIELD(v, cardNoOrientedSideSize);
    WW_FIELD(v, autoComputeCardNoOrientedSideSize);
    WW_FIELD(v, margin);
    WW_FIELD(v, imageToCut);
    WW_FIELD(v, cardsQuantity);
    WW_FIELD(v, frame);
    WW_FIELD(v, prefabBoard);
}

namespace {
// The horizontal extent of a board is always 4/3 of the vertical one.
constexpr float HORIZONTAL_RATIO = 1.3333334f;
// Strips and the finished picture are drawn this much larger than their slot, so that no
// seam shows between neighbours.
constexpr float OVERLAP = 0.1f;
// A shuffle that keeps coming out solved is given up after this many draws, and the order
// turned by one slot instead: the loop must end whatever the generator does.
constexpr int MAX_SHUFFLES = 64;

// Scales every sprite renderer under `go` so that its picture is drawn `size` units.
void FitRenderers(engine::GameObject* go, engine::Vec2 size) {
    if (!go) return;
    for (auto& c : go->components())
        if (auto* r = dynamic_cast<engine::SpriteRenderer*>(c.get()); r && r->sprite) {
            const engine::Vec2 own = r->sprite->worldSize();
            if (own.x > 0 && own.y > 0) r->transform()->localScale = {size.x / own.x, size.y / own.y, 1};
        }
    for (std::size_t i = 0; i < go->childCount(); ++i) FitRenderers(go->child(i), size);
}

engine::SpriteRenderer* FirstRenderer(engine::GameObject* go) {
    if (!go) return nullptr;
    if (auto* r = go->getComponent<engine::SpriteRenderer>()) return r;
    for (std::size_t i = 0; i < go->childCount(); ++i)
        if (auto* r = FirstRenderer(go->child(i))) return r;
    return nullptr;
}

// 6, 0.5 or 2.125: no trailing zeros in log lines.
std::string Num(float v) {
    std::ostringstream o;
    o << v;
    return o.str();
}

bool IsSolved(const std::vector<int>& order) {
    for (std::size_t i = 0; i < order.size(); ++i)
        if (order[i] != int(i)) return false;
    return true;
}
}  // namespace

RangerGeometry RangerGeometry::Compute(float picturePixels, float length, int n, float padding, float maxStripLength) {
    RangerGeometry g;
    g.length = length;
    if (n <= 0 || !(length > 0)) return g;
    float s = n < 2 ? length : (length - padding * float(n - 1)) / float(n);
    if (maxStripLength > 0) s = std::min(s, maxStripLength);
    g.stripLength = std::max(0.f, s);
    g.pixelsPerUnit = picturePixels / length;
    for (int i = 0; i < n; ++i) {
        g.stripStart.push_back(g.pixelsPerUnit * (g.stripLength * float(i) + padding * float(i)));
        g.stripSize.push_back(g.stripLength * g.pixelsPerUnit);
    }
    return g;
}

std::string WorkshopRanger_GameManager::Where() const { return AssetLabel("Tidying workshop"); }

bool WorkshopRanger_GameManager::IsHorizontal() const {
    const WorkshopRanger_GameManager_Data* d = Datas();
    return !d || d->orientation != WorkshopRanger_GameManager_Data::EOrientation::Vertical;
}

// A record that cannot be played (no strips, no picture, no card template, no room on
// screen) builds an empty board, which counts as won once it has moved in, so the
// playlist goes on.
void WorkshopRanger_GameManager::InitializeWorkshop(std::shared_ptr<Workshop_Data> workshopData) {
    WorkshopCard_GameManager::InitializeWorkshop(std::move(workshopData));
    _cards.clear();
    _elementsPosition.clear();
    _strips.clear();
    _resultSprite.reset();
    _geometry = {};

    WorkshopRanger_GameManager_Data* d = Datas();
    if (!d) {
        engine::log::error(Where() + ": the record is " + (rawData ? "a " + rawData->RecordType().name : std::string("missing")) +
                           ", not a WorkshopRanger_GameManager_Data; nothing to play");
        return;
    }
    auto* root = engine::GameObject::create("Root", gameObject());
    root->transform()->localPosition = {0, 0, 0};
    _root = root;

    const engine::GameObject* tpl = d->card ? d->card->root.get() : nullptr;
    if (!tpl || !tpl->getComponent<Workshop_Card>()) {
        engine::log::error(Where() + ": data.card " + (tpl ? "has no Workshop_Card" : "names no card template") +
                           "; nothing to play");
        return;
    }
    const engine::Sprite* picture = d->imageToCut.get();
    if (!picture || !picture->texture()) {
        engine::log::error(Where() + ": data.imageToCut " + (picture ? "has no pixels" : "names no picture") +
                           "; nothing to play");
        return;
    }
    const bool horizontal = IsHorizontal();
    const float picturePixels = float(horizontal ? picture->rect().w : picture->rect().h);
    int n = d->cardsQuantity;
    if (n <= 0) {
        engine::log::error(Where() + ": data.cardsQuantity is " + std::to_string(n) + "; there is no strip to play");
        return;
    }
    // Every strip needs at least one pixel of the picture.
    if (float(n) > picturePixels) {
        const int most = int(picturePixels);
        engine::log::error(Where() + ": data.cardsQuantity " + std::to_string(n) + " is more strips than the picture's " +
                           std::to_string(most) + " pixels; " + std::to_string(most) + " strips are played");
        n = most;
        if (n <= 0) return;
    }

    const engine::Camera* cam = engine::Camera::main();
    const float ortho = cam ? cam->orthographicSize : 0;
    const float length = Utils::AreaSize(horizontal) - 2 * d->margin;
    if (!(length > 0)) {
        engine::log::error(Where() + ": data.margin " + Num(d->margin) + " leaves no room on the screen (" +
                           Num(Utils::AreaSize(horizontal)) + " units); nothing to play");
        return;
    }
    if (d->cardMaxOrientedSize <= 0)
        engine::log::warning(Where() + ": data.cardMaxOrientedSize is " + Num(d->cardMaxOrientedSize) +
                             "; the strips are not limited in length");
    _geometry = RangerGeometry::Compute(picturePixels, length, n, d->padding, d->cardMaxOrientedSize);
    const float s = _geometry.stripLength;
    if (!(s > 0)) {
        engine::log::error(Where() + ": data.padding " + Num(d->padding) + " leaves no room for " +
                           std::to_string(n) + " strips; nothing to play");
        _geometry = {};
        return;
    }

    if (d->autoComputeCardNoOrientedSideSize)
        d->cardNoOrientedSideSize =
            horizontal ? 2 * ortho - 1.5f * d->margin : 2 * ortho * HORIZONTAL_RATIO - 2 * d->margin * HORIZONTAL_RATIO;
    _cardSize = horizontal ? engine::Vec2{s, d->cardNoOrientedSideSize} : engine::Vec2{d->cardNoOrientedSideSize, s};
    _positionAboveScreenForCardToStay = ortho + _cardSize.y * 0.5f + 1;

    _elementsPosition = horizontal ? Utils::DisplayLine(n, d->padding + _cardSize.x)
                                   : Utils::DisplayColumn(n, d->padding + _cardSize.y);
    AlignCamera();

    CutStrips(*d);
    const int made = int(_strips.size());
    if (made < n) {
        engine::log::error(Where() + ": only " + std::to_string(made) + " of " + std::to_string(n) +
                           " strips could be cut from data.imageToCut; nothing to play");
        _strips.clear();
        _elementsPosition.clear();
        return;
    }

    _cards.resize(std::size_t(n));
    const Workshop_Card::EOrientationLock lock =
        horizontal ? Workshop_Card::EOrientationLock::lockHorizontal : Workshop_Card::EOrientationLock::lockVerical;
    engine::Ref<WorkshopRanger_GameManager> self(this);
    for (int i = 0; i < n; ++i) {
        const engine::Vec3 at = _elementsPosition[std::size_t(i)];
        engine::GameObject* copy = engine::instantiate(tpl, at, engine::Quat::identity(), root);
        Workshop_Card* card = copy ? copy->getComponent<Workshop_Card>() : nullptr;
        if (!card) continue;
        copy->setName("Strip_" + std::to_string(i));
        _cards[std::size_t(i)] = card;
        card->id = i;
        card->positionIndex = i;
        card->manager = this;
        card->lockOnAxies = lock;
        card->SetBackgroundColor(d->cardBackgroundColorRecto);
        card->SetSize(_cardSize + engine::Vec2{OVERLAP, OVERLAP}, s);
        card->SetObject(_strips[std::size_t(i)].get());
        card->callBackOnTouch.Add([self](Workshop_Card* c) {
            if (self) self->OnCardPress(c);
        });
        card->ForceRectoSide();
    }
    BuildResult(*d);
}

// The strips are sprites on the picture's own texture, made once for the board: with no
// gap between strips they are the picture's equal cut; with a gap each strip shows the
// part of the picture that lies under its slot, so the finished picture replaces them
// without a jump.
void WorkshopRanger_GameManager::CutStrips(const WorkshopRanger_GameManager_Data& d) {
    const engine::Sprite* picture = d.imageToCut.get();
    engine::Texture* texture = picture->texture();
    if (!texture->isReadable())
        engine::log::warning(Where() + ": data.imageToCut is not readable; its strips are cut from its drawn texture");
    const bool horizontal = IsHorizontal();
    const int n = int(_geometry.stripStart.size());
    const float p = _geometry.pixelsPerUnit;
    const bool equalCut = d.padding == 0 && std::fabs(_geometry.stripLength * float(n) - _geometry.length) < 1e-4f;
    if (equalCut) {
        _strips = Utils::CutImage_2(picture, n, horizontal);
        for (auto& strip : _strips) strip->pixelsPerUnit = p;
        return;
    }
    const engine::PixelRect rect = picture->rect();
    const int length = horizontal ? rect.w : rect.h;
    for (int i = 0; i < n; ++i) {
        // Edges rounded, not sizes, so neighbours' edges stay where the picture has them.
        const int from = std::clamp(int(std::nearbyint(_geometry.stripStart[std::size_t(i)])), 0, length);
        const int to = std::clamp(
            int(std::nearbyint(_geometry.stripStart[std::size_t(i)] + _geometry.stripSize[std::size_t(i)])), 0, length);
        if (to <= from) break;
        engine::PixelRect part = rect;
        if (horizontal) {
            part.x += from;
            part.w = to - from;
        } else {
            part.y += from;
            part.h = to - from;
        }
        auto strip = engine::Sprite::create(texture, part, {float(part.w) * 0.5f, float(part.h) * 0.5f}, p);
        if (!strip) break;
        _strips.push_back(std::move(strip));
    }
}

void WorkshopRanger_GameManager::BuildResult(const WorkshopRanger_GameManager_Data& d) {
    const engine::Vec3 middle = Utils::CameraMiddle();
    const int n = cardCount();
    const bool horizontal = IsHorizontal();
    const engine::GameObject* board = d.prefabBoard ? d.prefabBoard->root.get() : nullptr;
    engine::GameObject* result = board ? engine::instantiate(board, middle, engine::Quat::identity(), gameObject())
                                       : engine::GameObject::create("Image Result", gameObject());
    if (!board)
        engine::log::warning(Where() + ": data.prefabBoard names no template; the finished picture shows without its celebration");
    result->setName("Image Result");
    result->transform()->setPosition(middle);
    _backGroundResult = result;

    const engine::Sprite* picture = d.imageToCut.get();
    const engine::PixelRect rect = picture->rect();
    _resultSprite = engine::Sprite::create(picture->texture(), rect, {float(rect.w) * 0.5f, float(rect.h) * 0.5f},
                                           _geometry.pixelsPerUnit);
    engine::SpriteRenderer* shown = FirstRenderer(result);
    if (!shown) shown = result->addComponent<engine::SpriteRenderer>();
    shown->sprite = _resultSprite.get();
    // Drawn at p pixels per unit the picture spans the row exactly, over the strips it
    // replaces; the renderer keeps the template's own scale.

    if (const engine::GameObject* frameTpl = d.frame ? d.frame->root.get() : nullptr) {
        engine::GameObject* f =
            engine::instantiate(frameTpl, middle, frameTpl->transform()->localRotation, shown->gameObject());
        if (f) {
            f->transform()->setPosition(middle);
            const engine::Vec2 size = horizontal ? engine::Vec2{(_cardSize.x + d.padding) * float(n), _cardSize.y + OVERLAP}
                                                 : engine::Vec2{_cardSize.x + OVERLAP, (_cardSize.y + d.padding) * float(n)};
            FitRenderers(f, size);
            _frame = f;
        }
    }
    result->setActive(false);
}

void WorkshopRanger_GameManager::UnLoad() {
    if (_root) engine::destroy(_root.get());
    if (_backGroundResult) engine::destroy(_backGroundResult.get());
    _root.reset();
    _backGroundResult.reset();
    _frame.reset();
    _cards.clear();
    _elementsPosition.clear();
    _strips.clear();
    _resultSprite.reset();
}

// The slot numbers shuffled from the shared generator (a seeded run deals the same
// board) until the order is accepted: never the solved order while another one exists.
void WorkshopRanger_GameManager::Pre_Intro() {
    const int n = cardCount();
    if (n == 0) return;
    // One strip has no other order; two strips pass IsNumberMixed in any order, so the solved
    // one is refused here as well.
    DealToSlots(ShuffledSlots(
        n, [n](const std::vector<int>& order) { return n < 2 || (Utils::IsNumberMixed(order) && !IsSolved(order)); },
        MAX_SHUFFLES));
}

engine::Routine WorkshopRanger_GameManager::Intro_MoveIn() {
    co_await engine::NextFrame{};
    const Workshop_Data& d = *rawData;
    const int n = cardCount();
    if (n == 0) {
        Check_Win();  // an empty board: nothing to tidy, on to the next workshop
        co_return;
    }
    const double start = engine::Time::time;
    const double interval = d.transition_workshop_intro / n;
    for (int k = 0; k < n; ++k) {
        const double at = start + interval * k;
        if (at <= engine::Time::time || k == n - 1) co_await engine::NextFrame{};
        else co_await engine::WaitSeconds(at - engine::Time::time);
        PlayAudioCardIn(k);
        if (Workshop_Card* c = CardAt(k)) c->UpdatePosition(d.moveInSpeed);
    }
    const double left = d.transition_workshop_intro - (engine::Time::time - start);
    if (left > 0) co_await engine::WaitSeconds(left);
    Check_Win();  // one strip has no other order: it is home as soon as it lands
}

bool WorkshopRanger_GameManager::IsWorkshopWin() {
    for (auto& c : _cards)
        if (c && c->id != c->positionIndex) return false;
    return true;
}

void WorkshopRanger_GameManager::OnCardPress(Workshop_Card* card) {
    if (card) card->Animation_Touch();
}

void WorkshopRanger_GameManager::CardSwaped(int index) {
    if (Workshop_Card* c = CardAt(index)) c->Animation_CardSwaped();
}

engine::Routine WorkshopRanger_GameManager::Outro_Win() {
    for (auto& c : _cards)
        if (c) c->gameObject()->setActive(false);
    if (engine::GameObject* result = _backGroundResult.get()) {
        result->setActive(true);
        if (auto* ic = result->getComponent<Moonfern::Tools::InteractionController>()) ic->Play();
    }
    co_return;
}

engine::Routine WorkshopRanger_GameManager::Outro_MoveOut() {
    const Workshop_Data& d = *rawData;
    const double start = engine::Time::time;
    PlayAudioCardOut(1);
    if (engine::GameObject* result = _backGroundResult.get()) {
        engine::Vec3 to = result->transform()->position();
        to.y -= _positionAboveScreenForCardToStay;
        auto moving = Utils::MoveToPositionSpecific(result->transform(), to, d.moveOutSpeed);
        co_await std::move(moving);
    }
    const double left = d.transition_workshop_outro - (engine::Time::time - start);
    if (left > 0) co_await engine::WaitSeconds(left);
}

}  // namespace Moonfern::Wispwood::Workshop
