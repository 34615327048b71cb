// The version and time zone report, -v and -t: the one room of both modes.
#pragma once

// Prints the whole report; baseNames selects base names (-t) over full paths
// (-v) for the time zone files.  0, the file-virtualisation layer's failure
// number, or -1.
int rescatReport(bool baseNames);
