#pragma once
// The menu's home button. For now only its entry point exists: the shared screen
// transition that takes the child back to the menu comes with the menu itself.
namespace Moonfern::Wispwood::Workshop {

class BTN_Home {
public:
    static void CallHome(int transition);
    // How often CallHome was asked for in this run.
    static int CallCount();
};

}  // namespace Moonfern::Wispwood::Workshop
