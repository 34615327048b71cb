// What the test process holds open, to show that nothing leaks.
#pragma once

// The number of open descriptors of this process, or -1 where the system
// does not show them (/proc/self/fd).
int rescatOpenDescriptors();
