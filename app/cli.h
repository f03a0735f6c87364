#pragma once
// The command line of the wispwood program.
#include <string>
#include <vector>

namespace wispwood {
int runMain(int argc, char** argv);
}
