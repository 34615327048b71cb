// Golden files: the texts in tests/golden that tests compare the tool's
// output with.  With RESCAT_UPDATE_GOLDEN=1 in the environment a test
// writes the output it has into the golden file instead of comparing, and
// passes; git diff then shows what changed.
#pragma once

#include <gtest/gtest.h>

#include <string>

// Compares actual with the golden file name (below tests/golden), or writes
// it there when RESCAT_UPDATE_GOLDEN is 1.  On a difference it names the
// byte and the line where the two first differ.
testing::AssertionResult rescatGolden(const std::string& name, const std::string& actual);

// The golden file's text, for tests that derive other expectations from it.
std::string rescatGoldenText(const std::string& name);
