#pragma once
// The column of waiting places beside a board, shared by the puzzle and the shape fitting:
// a few pieces wait there at a time; a placed piece frees its place for the next one.
#include <functional>
#include <string>
#include <vector>

#include "engine/math.h"
#include "engine/routine.h"
#include "workshop/collection/workshop_item_collect.h"

namespace Moonfern::Wispwood::Workshop {

class Workshop_GameManager;

class WaitingColumn {
public:
    using Distributor = Workshop_ItemCollectorMultiple::LocationDistributor;
    using Items = std::vector<engine::Ref<Workshop_ItemToCollect>>;

    // The board travels this far to leave or enter the view: 2 x orthographic size x 4/3.
    static float DistanceAboveScreen();

    // `count` places in a column, `padding` apart, centred on the camera middle moved by
    // (alignX, 0, 0): written to the manager's element positions, one empty child object of
    // the manager per place, handed to `places` in order.
    static void MakePlaces(Workshop_GameManager& manager, Distributor& places, int count, float padding, float alignX);

    // Walks the pieces in order while a place is free; a piece neither placed nor already
    // waiting takes the first free place and the index of the position at that place.
    static void PreparreNextRow(Distributor& places, const Items& items, const std::vector<engine::Vec3>& positions);

    // Whether the piece has a waiting place.
    static bool HasPlace(const Distributor& places, Workshop_ItemToCollect* item);

    // Pieces not yet placed wait at (x of the first place, height, 0), above the view.
    static void ParkAbove(const Items& items, const std::vector<engine::Vec3>& positions, float height);

    // The board on the camera middle moved by (alignX, 0, 0), the pieces not yet placed
    // parked above the view; returns the distance the board travels to leave the view.
    static float PlaceBoard(engine::GameObject* board, float alignX, const Items& items,
                            const std::vector<engine::Vec3>& positions);
    // Lifts the board out of the view for its move-in; returns where it rests.
    static engine::Vec3 LiftBoard(engine::GameObject* board, float height);

    // Each piece that has a place, is not placed and is away from it (and, with skipHeld,
    // is not held) flies in 0.1 s after the previous one at `speed`; `sound` is told each
    // one as it leaves. Ends 0.5 s after the last.
    static engine::Routine NextRow(Items items, Distributor* places, float speed, bool skipHeld,
                                   std::function<void(Workshop_ItemToCollect*)> sound);

    // Moves the board down by `distance` at `speed`, then waits what remains of `outro`
    // seconds since the start.
    static engine::Routine MoveBoardOut(engine::Ref<engine::Transform> board, float distance, float speed, float outro);

    // Wait for a moment of game time, or one frame when it has passed.
    static engine::Routine WaitUntil(double at);
};

}  // namespace Moonfern::Wispwood::Workshop
