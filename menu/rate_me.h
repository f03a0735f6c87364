#pragma once
// The rate-me counter. For now only the finished-game count exists; the prompt, its
// preferences and the parental gate come later.
namespace Moonfern::Wispwood::Workshop {

class RateMe_Manager {
public:
    static RateMe_Manager* Instance();
    void AddGame();
    int games() const { return games_; }

private:
    int games_ = 0;
};

}  // namespace Moonfern::Wispwood::Workshop
