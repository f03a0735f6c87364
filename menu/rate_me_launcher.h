#pragma once
// A second usage counter over the same preferences as the application's one, for scenes that
// place it. Finished games are only counted and saved here; the check runs when another copy
// of it is released, on the copy that registered first. Sessions and the end of counting are
// shared with the other counters of the run: both read and write the same keys.
#include "toolkit/rateme/rate_me_linker.h"

namespace Moonfern::Wispwood::Workshop {

class RateMeLauncher : public Moonfern::Tools::RateMe_Linker {
    WW_TYPE(RateMeLauncher)
public:
    // The registered launcher of the current environment, made when there is none.
    static RateMeLauncher* Instance();
    void AddGame() override;
    void Deinit() override;
    // A singleton of its own: never taken for the application's counter, whose links the
    // prompt reads.
    bool StandsInFor(const std::type_info& asked) const override { return asked == typeid(RateMeLauncher); }

private:
    bool released_ = false;
};

}  // namespace Moonfern::Wispwood::Workshop
