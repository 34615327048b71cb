// Standard output taken into memory: the create phase writes its source
// into a file of the build (RESCAT_SOURCE) through the very services that
// print it, so the text is the same byte for byte.
#pragma once

#include <string>

// From now on hostPrintf, hostVPrintf, hostWrite and hostFlush append what
// they would write to standard output to *into, and write nothing there;
// null ends that and writes to standard output again.
void hostCaptureStdout(std::string* into);
