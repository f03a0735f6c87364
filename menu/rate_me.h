#pragma once
// The application's rate-me counter: the shared counter with a store link always configured.
// Finished stories and workshop playlists count a game through it.
#include "engine/asset.h"
#include "toolkit/rateme/rate_me_linker.h"

namespace Moonfern::Wispwood::Workshop {

class RateMe_Manager : public Moonfern::Tools::RateMe_Linker {
    WW_TYPE(RateMe_Manager)
public:
    // The counter singleton as a RateMe_Manager; none when it is of another class.
    static RateMe_Manager* Instance();
    bool HaveLinker() const override { return true; }
    void visit(engine::Visitor& v) override;
    // Puts a copy of the prompt template in place, kept across scenes, unless a prompt is
    // there already; then counts the session.
    void Init() override;
    // Finished games reported in this process, counted or not.
    int games() const;

    engine::Ref<engine::Prefab> promptTemplate;
};

}  // namespace Moonfern::Wispwood::Workshop
