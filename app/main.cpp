/*
 * Hands the process arguments to runMain and returns its exit code.
 */
#include "app/cli.h"

int main(int argc, char** argv) { return wispwood::runMain(argc, argv); }
