/*
 * Gathers the state of the running engine into one JSON value: clock, language, date, object
 * trees, log, audio and opened URLs. dumpState() calls dumpObject() on each root of the loaded
 * scenes, and that recurses through the children. Component fields come from the content writer,
 * so only declared fields appear.
 */
#include "engine/dump.h"

#include <nlohmann/json.hpp>

#include "engine/audio/audio.h"
#include "engine/content.h"
#include "engine/gameobject.h"
#include "engine/local_clock.h"
#include "engine/locale.h"
#include "engine/log.h"
#include "engine/scene.h"
#include "engine/time.h"
#include "engine/url.h"

namespace engine {

using nlohmann::json;

json dumpObject(GameObject* go) {
    json o;
    o["name"] = go->name();
    o["path"] = go->path();
    o["activeSelf"] = go->activeSelf();
    o["activeInHierarchy"] = go->activeInHierarchy();
    // An explicit array makes an object without components give [], where a default json value
    // would give null.
    json comps = json::array();
    for (auto& c : go->components()) {
        json cj;
        cj["type"] = c->type().fullName;
        cj["enabled"] = c->enabled();
        cj["fields"] = content::writeFields(*c);
        comps.push_back(std::move(cj));
    }
    o["components"] = std::move(comps);
    json kids = json::array();
    for (std::size_t i = 0; i < go->childCount(); ++i) kids.push_back(dumpObject(go->child(i)));
    o["children"] = std::move(kids);
    return o;
}

json dumpState() {
    json d;
    d["time"] = Time::time;
    d["frame"] = Time::frameCount;
    SystemLanguage lang = locale::deviceLanguage();
    d["deviceLanguage"] = {{"name", locale::languageName(lang)}, {"value", int(lang)}};
    d["date"] = local_clock::format(local_clock::today());
    std::vector<Scene*> list = scenes::loaded();
    // The scene of kept objects joins the list only when it has roots, so an empty one is not
    // named.
    if (Scene* dd = scenes::dontDestroyScene(); dd->rootCount()) list.push_back(dd);
    json names = json::array();
    json objects = json::array();
    for (Scene* s : list) {
        if (!s->isLoaded()) continue;
        names.push_back(s->name());
        for (GameObject* root : s->rootObjects()) {
            json o = dumpObject(root);
            // Only roots carry the scene name; their descendants are found beneath them.
            o["scene"] = s->name();
            objects.push_back(std::move(o));
        }
    }
    d["scenes"] = std::move(names);
    d["objects"] = std::move(objects);
    json lines = json::array();
    // Braced pairs that each start with a string become a JSON object, not an array.
    for (auto& l : log::lines()) lines.push_back({{"level", logLevelName(l.level)}, {"text", l.text}, {"time", l.time}});
    d["log"] = std::move(lines);
    d["audio"] = audio::stateJson();
    d["openedUrls"] = url::opened();
    return d;
}

}  // namespace engine
