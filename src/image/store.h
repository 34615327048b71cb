// The store phase, -s: fills the reserved array of a linked library in place.
#pragma once

// The mode driver.  Returns when everything was stored; every failure ends
// the process.
void rescatStore(int argc, char** argv);
