#pragma once
// Scene components that ask for the rate-me prompt: a button, and a session counter of
// its own ("rateme") for scenes that place one.
#include "engine/gameobject.h"
#include "services/mono_singleton.h"

namespace Moonfern::Tools {

// Removes its object when no store link is configured; otherwise its UI button asks for the
// prompt's stars, behind the parental gate when `withControl`.
class RateMeCaller : public engine::Component {
    WW_TYPE(RateMeCaller)
public:
    void visit(engine::Visitor& v) override;
    void awake() override;
    bool withControl = false;
};

// Counts its own sessions in "rateme" and asks for the prompt once enough have passed.
class RequestRateMeBySessionCount : public engine::Component {
    WW_TYPE(RequestRateMeBySessionCount)
public:
    inline static const char* SESSION_KEY = "rateme";
    void visit(engine::Visitor& v) override;
    void awake() override;
    int sessionCountBeforeRequest = 3;
};

// Thresholds for scenes that place their own request, kept across scenes; `delayed` tells
// whether remind-me-later was chosen when it started.
class RateMeRequest : public MonoSingleton<RateMeRequest> {
    WW_TYPE(RateMeRequest)
public:
    void visit(engine::Visitor& v) override;
    void Init() override;
    int daysCount = 1;
    int sessionsCount = 2;
    int experiencesCount = 2;
    int delayedDaysCount = 2;
    int delayedSessionsCount = 2;
    int delayedExperiencesCount = 2;
    bool delayed = false;
};

}  // namespace Moonfern::Tools
