#pragma once
// A clip: curves over time on properties of an object or of its children, sprite swaps,
// and events. Data asset "Engine.AnimationClip".
#include <string>
#include <vector>

#include "engine/asset.h"
#include "engine/content_call.h"
#include "engine/curve.h"
#include "engine/reflect.h"

namespace engine {

class Sprite;

// What a float curve writes. Colour channels go to the object's SpriteRenderer, its first
// UI Graphic, or its CanvasGroup; `active` switches the object on above 0.5.
enum class AnimatedProperty {
    LocalPositionX, LocalPositionY, LocalPositionZ,
    LocalEulerX, LocalEulerY, LocalEulerZ,
    LocalScaleX, LocalScaleY, LocalScaleZ,
    SpriteColorR, SpriteColorG, SpriteColorB, SpriteColorA,
    GraphicColorR, GraphicColorG, GraphicColorB, GraphicColorA,
    CanvasGroupAlpha,
    AnchoredPositionX, AnchoredPositionY,
    SizeDeltaX, SizeDeltaY,
    Active,
};

// A float curve bound to a property of the object at `path` below the animated one ("" is itself).
struct ClipCurve {
    std::string path;
    AnimatedProperty property = AnimatedProperty::LocalPositionX;
    Curve curve;
    void visit(Visitor& v);
};

// Which sprite a swap track writes.
enum class SpriteTarget { SpriteRenderer, Image };

struct SpriteKey {
    float time = 0;
    Ref<Sprite> sprite;  // null clears the sprite
    void visit(Visitor& v);
};

// Keyframed sprites: each key holds until the next one.
struct SpriteTrack {
    std::string path;
    SpriteTarget target = SpriteTarget::SpriteRenderer;
    std::vector<SpriteKey> keys;
    void visit(Visitor& v);
};

// At `time` seconds, `function` is called with its argument on the animated object: a content
// call whose target is always the animated object (a clip is shared), so it names none.
struct AnimationClipEvent : ContentCall {
    float time = 0;
    void visit(Visitor& v);
};

class AnimationClip final : public ScriptableObject {
    WW_TYPE(AnimationClip)
public:
    void visit(Visitor& v) override;

    float length = 0;  // seconds; 0: up to the last key or event
    bool loop = false;
    std::vector<ClipCurve> curves;
    std::vector<SpriteTrack> sprites;
    std::vector<AnimationClipEvent> events;

    // Length in seconds as played (never 0, so normalised times stay defined).
    float duration() const;
    // Checks the content once and reports problems with the file and JSON path.
    void prepare() const;
    // Nothing in it changes with time (flat curves, one sprite per track, no events): played
    // on, it writes the same values again, so looping it needs no more frames.
    bool isStill() const;
    // The sprite a track shows at `time`.
    static Sprite* spriteAt(const SpriteTrack& track, float time);

private:
    mutable bool prepared_ = false;
};

}  // namespace engine

WW_ENUM(engine::AnimatedProperty,
        {"localPosition.x", 0}, {"localPosition.y", 1}, {"localPosition.z", 2},
        {"localEulerAngles.x", 3}, {"localEulerAngles.y", 4}, {"localEulerAngles.z", 5},
        {"localScale.x", 6}, {"localScale.y", 7}, {"localScale.z", 8},
        {"SpriteRenderer.color.r", 9}, {"SpriteRenderer.color.g", 10}, {"SpriteRenderer.color.b", 11}, {"SpriteRenderer.color.a", 12},
        {"Graphic.color.r", 13}, {"Graphic.color.g", 14}, {"Graphic.color.b", 15}, {"Graphic.color.a", 16},
        {"CanvasGroup.alpha", 17},
        {"anchoredPosition.x", 18}, {"anchoredPosition.y", 19},
        {"sizeDelta.x", 20}, {"sizeDelta.y", 21},
        {"active", 22})
WW_ENUM(engine::SpriteTarget, {"SpriteRenderer", 0}, {"Image", 1})
