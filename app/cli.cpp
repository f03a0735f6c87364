#include "app/cli.h"
namespace wispwood {
int runMain(int, char**) { return 0; }
}
