/*
 * Shared steps for puzzles whose pieces wait in a column until they are placed. MakePlaces creates
 * the waiting places, PreparreNextRow assigns free ones to unplaced pieces, and NextRow then sends
 * those pieces over one by one. The board helpers put the board and pieces at their starting
 * heights and take the board out again. The class's functions work on what the caller passes in,
 * so the same positions and Distributor must be used throughout.
 */
#include "workshop/puzzle/waiting_column.h"

#include "engine/render/camera.h"
#include "engine/time.h"
#include "workshop/utils.h"
#include "workshop/workshop_game_manager.h"

namespace Moonfern::Wispwood::Workshop {

namespace {
// The view is 4/3 as wide as it is high whatever the screen's shape.
constexpr float HORIZONTAL_RATIO = 1.3333334f;
// A waiting position lies at its place within this distance; a piece this close has arrived.
constexpr float SAME_PLACE = 0.01f;
constexpr float NEXT_PIECE_DELAY = 0.1f;
constexpr float NEXT_ROW_TAIL = 0.5f;
}  // namespace

// This is the view's width used as a height: an orthographicSize of 5 gives 2 × 5 × 4/3, about
// 13.3, against a view 10 high. Without a camera it is 0.
float WaitingColumn::DistanceAboveScreen() {
    const engine::Camera* cam = engine::Camera::main();
    return 2 * (cam ? cam->orthographicSize : 0) * HORIZONTAL_RATIO;
}

void WaitingColumn::MakePlaces(Workshop_GameManager& manager, Distributor& places, int count, float padding, float alignX) {
    std::vector<engine::Vec3> positions = Utils::DisplayColumn(count, padding);
    if (!positions.empty()) Utils::AlignPosition(positions, Utils::CameraMiddle() + engine::Vec3{alignX, 0, 0});
    // The manager keeps the same positions the places are made from; PreparreNextRow later matches
    // places against such a list to find a piece's index.
    manager._elementsPosition = positions;
    for (std::size_t k = 0; k < positions.size(); ++k) {
        auto* place = engine::GameObject::create("WaitingPlace_" + std::to_string(k), manager.gameObject());
        place->transform()->setPosition(positions[k]);
        places.AddLocation(place->transform());
    }
}

bool WaitingColumn::HasPlace(const Distributor& places, Workshop_ItemToCollect* item) {
    return item && places.FindLocation(item) != nullptr;
}

// Hands out places in the order of the items until none is free. Pieces already matched or already
// holding a place are passed over, so calling it again only fills what has come free.
void WaitingColumn::PreparreNextRow(Distributor& places, const Items& items, const std::vector<engine::Vec3>& positions) {
    for (const auto& ref : items) {
        if (!places.isLocationAvalaible()) return;
        Workshop_ItemToCollect* item = ref.get();
        if (!item || item->IsMatch() || HasPlace(places, item)) continue;
        engine::Transform* place = places.AssignFirstLocationAvailable(item);
        item->positionIndex = -1;
        if (!place) continue;
        // The Distributor returns a transform, not a number, so the index is found by comparing
        // positions. A piece whose place matches none keeps -1.
        for (std::size_t k = 0; k < positions.size(); ++k)
            if ((positions[k] - place->position()).length() <= SAME_PLACE) {
                item->positionIndex = int(k);
                break;
            }
    }
}

void WaitingColumn::ParkAbove(const Items& items, const std::vector<engine::Vec3>& positions, float height) {
    const float x = positions.empty() ? Utils::CameraMiddle().x : positions.front().x;
    for (const auto& ref : items)
        if (Workshop_ItemToCollect* item = ref.get(); item && !item->IsMatch())
            item->transform()->setPosition({x, height, 0});
}

float WaitingColumn::PlaceBoard(engine::GameObject* board, float alignX, const Items& items,
                                const std::vector<engine::Vec3>& positions) {
    const float height = DistanceAboveScreen();
    if (board) board->transform()->setPosition(Utils::CameraMiddle() + engine::Vec3{alignX, 0, 0});
    // Pieces already matched stay where they are; the others wait in the column's x at the
    // returned height, ready to come down.
    ParkAbove(items, positions, height);
    return height;
}

engine::Vec3 WaitingColumn::LiftBoard(engine::GameObject* board, float height) {
    if (!board) return {};
    // The resting position is read before the lift and returned, so the caller knows where to
    // bring the board back to; without a board it is a zero vector.
    const engine::Vec3 rest = board->transform()->position();
    board->transform()->setPosition(rest + engine::Vec3{0, height, 0});
    return rest;
}

// The items are taken by value because the routine outlives the call and the caller's list may
// change between waits. The Distributor is only pointed to and must live until the routine ends.
engine::Routine WaitingColumn::NextRow(Items items, Distributor* places, float speed, bool skipHeld,
                                       std::function<void(Workshop_ItemToCollect*)> sound) {
    for (const auto& ref : items) {
        Workshop_ItemToCollect* item = ref.get();
        if (!item || item->IsMatch() || (skipHeld && item->isPressed())) continue;
        engine::Transform* place = places->FindLocation(item);
        // Pieces that have arrived cost no delay, so the pace depends only on those that still
        // have to move: three of them set off at about 0.1, 0.2 and 0.3 seconds.
        if (!place || (item->transform()->position() - place->position()).length() <= SAME_PLACE) continue;
        co_await engine::WaitSeconds(NEXT_PIECE_DELAY);
        // The piece may have been taken, placed or destroyed meanwhile.
        item = ref.get();
        if (!item || item->IsMatch() || item->isPressed()) continue;
        if (sound) sound(item);
        item->UpdatePosition(speed, false);
    }
    // Waited even when no piece moved.
    co_await engine::WaitSeconds(NEXT_ROW_TAIL);
}

engine::Routine WaitingColumn::MoveBoardOut(engine::Ref<engine::Transform> board, float distance, float speed, float outro) {
    const double start = engine::Time::time;
    if (board) {
        engine::Vec3 down = board->position();
        down.y -= distance;
        co_await Utils::MoveToPositionSpecific(board.get(), down, speed);
    }
    // The routine lasts at least the outro time: a move of 1.5 seconds in an outro of 2 leaves 0.5
    // to wait, and a longer move adds no wait.
    const double left = double(outro) - (engine::Time::time - start);
    if (left > 0) co_await engine::WaitSeconds(float(left));
}

engine::Routine WaitingColumn::WaitUntil(double at) {
    // A moment already past still gives up one frame, so a loop of such waits cannot run through
    // in a single frame.
    if (at <= engine::Time::time) co_await engine::NextFrame{};
    else co_await engine::WaitSeconds(float(at - engine::Time::time));
}

}  // namespace Moonfern::Wispwood::Workshop
