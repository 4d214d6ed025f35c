/*
 * Passes the command line to RunHeadless and exits with whatever code it returns.
 */
#include "quirlo/app/headless.h"

int main(int argc, char** argv) { return quirlo::app::RunHeadless(argc, argv); }
