#pragma once
// The application's rate-me counter: the shared counter with a store link always configured.
// Finished stories and workshop playlists count a game through it.
#include "toolkit/rateme/rate_me_linker.h"

namespace Moonfern::Wispwood::Workshop {

class RateMe_Manager : public Moonfern::Tools::RateMe_Linker {
    WW_TYPE(RateMe_Manager)
public:
    // The counter singleton as a RateMe_Manager; none when it is of another class.
    static RateMe_Manager* Instance();
    bool HaveLinker() const override { return true; }
    // Finished games reported in this process, counted or not.
    int games() const;
};

}  // namespace Moonfern::Wispwood::Workshop
