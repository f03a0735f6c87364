#include "shell/story_transition.h"

#include "engine/log.h"
#include "engine/reflect.h"
#include "engine/scene.h"
#include "engine/world.h"

namespace Moonfern::TulioWispwood {

WW_REGISTER(Transition, "Moonfern.TulioWispwood.Transition", engine::Component)

void Transition::visit(engine::Visitor& v) {
    WW_FIELD(v, useDelay);
    WW_FIELD(v, delay);
    WW_FIELD(v, color);
}

void Transition::awake() {
    if (!_instance) _instance = this;
}

void Transition::onDestroy() {
    if (_instance.get() == this) _instance.reset();
}

Transition* Transition::instance() {
    if (!_instance) _instance = engine::world::findObjectOfType<Transition>();
    return _instance.get();
}

void Transition::LoadScene(const std::string& scene, bool withPause) {
    engine::log::info("Story transition to " + scene + (withPause ? " (with pause)" : ""));
    loading = true;
    engine::scenes::loadScene(scene, engine::LoadSceneMode::Single);
}

}  // namespace Moonfern::TulioWispwood
