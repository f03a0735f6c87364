#pragma once
// The story's own transition out of a story. For now it takes its colour and loads the
// scene in place of all others without its cover animation, which comes with the
// story's animated transitions.
#include <string>

#include "engine/gameobject.h"
#include "engine/math.h"

namespace Moonfern::TulioWispwood {

class Transition : public engine::Component {
    WW_TYPE(Transition)
public:
    void visit(engine::Visitor& v) override;
    bool wantsUpdate() const override { return false; }
    void awake() override;
    void onDestroy() override;
    // The transition of the loaded scenes, or none.
    static Transition* instance();
    void ChangeColor(engine::Color c) { color = c; }
    void LoadScene(const std::string& scene, bool withPause);

    float delay = 1.5f;
    bool useDelay = true;
    engine::Color color = engine::Color::black();
    bool loading = false;

private:
    static inline engine::Ref<Transition> _instance;
};

}  // namespace Moonfern::TulioWispwood
