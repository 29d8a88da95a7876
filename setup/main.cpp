/*
 * Hands the command line to runSetup and exits with its code.
 */
#include "setup/setup_program.h"

int main(int argc, char** argv) { return runSetup(argc, argv); }
