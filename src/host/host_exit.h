// The end of the process: the one service that ends it.
#pragma once

// Flushes standard output and ends the process with status.
[[noreturn]] void hostExit(int status);
