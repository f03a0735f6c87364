// SDL events: finger ids mapped to small reused numbers, touch positions from the
// bottom-left, mouse buttons and keys.
#include <SDL.h>

#include "support/render_fixture.h"

namespace rendertest {
namespace {

namespace input = engine::input;
using input::TouchPhase;

// Hands prepared SDL events to the input module and checks the state that a game would poll
// afterwards. The helpers fill a zeroed event and pass it straight to handleEvent, so a test
// decides exactly what arrives in which frame. input::update() opens a frame by dropping one-frame
// values such as button edges and wheel steps, so it has to come before the events of that frame.
// Expected points are pixels of an 80 x 60 picture with y going up.
class InputDevice : public RenderFixture {
protected:
    void finger(Uint32 type, SDL_FingerID id, float x, float y) {
        SDL_Event e{};
        e.type = type;
        e.tfinger.fingerId = id;
        e.tfinger.x = x;
        e.tfinger.y = y;
        input::handleEvent(e);
    }
    void key(Uint32 type, SDL_Keycode k, bool repeat = false) {
        SDL_Event e{};
        e.type = type;
        e.key.keysym.sym = k;
        e.key.repeat = repeat;
        input::handleEvent(e);
    }
    // The index is a place in the current touch list and shifts when an ended touch leaves; the
    // returned number stays with the touch.
    int idOf(int index) { return input::getTouch(index).fingerId; }
};

// Wheel steps add up within a frame, a flipped wheel is turned back, touch-made wheels are
// left out, and the next frame starts from none.
TEST_F(InputDevice, WheelStepsCountForOneFrame) {
    auto wheel = [](Sint32 x, Sint32 y, Uint32 direction = SDL_MOUSEWHEEL_NORMAL, Uint32 which = 0) {
        SDL_Event e{};
        e.type = SDL_MOUSEWHEEL;
        e.wheel.x = x;
        e.wheel.y = y;
        e.wheel.direction = direction;
        e.wheel.which = which;
        input::handleEvent(e);
    };
    input::update();
    wheel(0, -1);
    wheel(0, -2);
    // Flipped means the sign is reversed, so this counts as (-1, 0). With the two steps above the
    // sum is x = -1, y = -1 - 2 = -3; the touch-made 5 below would turn y into 2 if it counted.
    wheel(1, 0, SDL_MOUSEWHEEL_FLIPPED);
    wheel(0, 5, SDL_MOUSEWHEEL_NORMAL, SDL_TOUCH_MOUSEID);
    EXPECT_EQ(input::mouseScrollDelta(), (engine::Vec2{-1, -3}));
    input::update();
    EXPECT_EQ(input::mouseScrollDelta(), (engine::Vec2{0, 0}));
}

TEST_F(InputDevice, FingerIdsAreSmallAndReusedOnceATouchIsOver) {
    // One id needs more than 32 bits and one is negative, so neither could pass through as a small
    // number unchanged.
    const SDL_FingerID a = 0x7fff000011112222, b = 3, c = -42;
    input::update();
    finger(SDL_FINGERDOWN, a, 0.5f, 0.25f);
    finger(SDL_FINGERDOWN, b, 0.1f, 0.9f);
    ASSERT_EQ(input::touchCount(), 2);
    EXPECT_EQ(idOf(0), 0);
    EXPECT_EQ(idOf(1), 1);
    // 0.5 * 80 = 40 across, and 60 - 0.25 * 60 = 45 up from the bottom.
    EXPECT_EQ(input::getTouch(0).position, Vec2(40, 45));  // normalised from the top-left
    input::update();
    finger(SDL_FINGERUP, a, 0.5f, 0.25f);
    finger(SDL_FINGERDOWN, c, 0.2f, 0.2f);  // id 0 is still in its Ended frame
    ASSERT_EQ(input::touchCount(), 3);
    EXPECT_EQ(input::getTouch(0).phase, TouchPhase::Ended);
    EXPECT_EQ(idOf(2), 2);
    // Now the ended touch leaves the list: b moves to index 0, c to index 1, and number 0 is free
    // again.
    input::update();
    ASSERT_EQ(input::touchCount(), 2);
    finger(SDL_FINGERDOWN, a, 0.5f, 0.5f);  // the same device id again is a new touch
    EXPECT_EQ(idOf(2), 0);
    finger(SDL_FINGERMOTION, b, 0.2f, 0.9f);
    EXPECT_EQ(input::getTouch(0).phase, TouchPhase::Moved);
    EXPECT_EQ(input::getTouch(0).fingerId, 1);
    input::update();
    EXPECT_EQ(input::getTouch(0).phase, TouchPhase::Stationary);
}

TEST_F(InputDevice, MouseButtonsAndPosition) {
    struct Case {
        Uint8 sdlButton;
        int button;
    } cases[] = {{SDL_BUTTON_LEFT, 0}, {SDL_BUTTON_RIGHT, 1}, {SDL_BUTTON_MIDDLE, 2}};
    for (const auto& c : cases) {
        // A new frame for each button, so the release edge of the previous case is gone before the
        // next press.
        input::update();
        SDL_Event e{};
        e.type = SDL_MOUSEBUTTONDOWN;
        e.button.button = c.sdlButton;
        e.button.x = 10;
        e.button.y = 5;
        input::handleEvent(e);
        EXPECT_TRUE(input::getMouseButtonDown(c.button));
        EXPECT_TRUE(input::getMouseButton(c.button));
        EXPECT_EQ(input::mousePosition(), Vec2(10, 55));
        input::update();
        EXPECT_FALSE(input::getMouseButtonDown(c.button));
        // The event keeps its button and position; only the type changes between press and
        // release.
        e.type = SDL_MOUSEBUTTONUP;
        input::handleEvent(e);
        EXPECT_TRUE(input::getMouseButtonUp(c.button));
        EXPECT_FALSE(input::getMouseButton(c.button));
    }
    // Mouse events SDL makes from touches are not a second pointer.
    input::update();
    SDL_Event e{};
    e.type = SDL_MOUSEBUTTONDOWN;
    e.button.button = SDL_BUTTON_LEFT;
    // The loop above shows that this same press counts as button 0 without the mark, so the mark
    // alone makes the difference.
    e.button.which = SDL_TOUCH_MOUSEID;
    input::handleEvent(e);
    EXPECT_FALSE(input::getMouseButtonDown(0));
}

TEST_F(InputDevice, AndroidBackIsEscapeAndRepeatsAreIgnored) {
    input::update();
    key(SDL_KEYDOWN, SDLK_AC_BACK);
    EXPECT_TRUE(input::backPressed());
    EXPECT_TRUE(input::getButtonDown("Cancel"));
    input::update();
    // The new frame has dropped the first press, so only an accepted repeat could report back
    // again here.
    key(SDL_KEYDOWN, SDLK_AC_BACK, true);
    EXPECT_FALSE(input::backPressed());
    key(SDL_KEYUP, SDLK_AC_BACK);
    EXPECT_TRUE(input::getKeyUp("escape"));
    key(SDL_KEYDOWN, SDLK_SPACE);
    EXPECT_TRUE(input::getKeyDown("space"));
}

}  // namespace
}  // namespace rendertest
