/*
 * Hands the command line to rescatMain and returns its status.
 */
#include "driver/driver.h"

int main(int argc, char** argv) { return rescatMain(argc, argv); }
