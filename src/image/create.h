// The create phase, -c: writes the source that reserves the embedded-file array.
#pragma once

// The mode driver.  Returns after the source is written; every failure ends
// the process.
void rescatCreates(int argc, char** argv);
