// Memory blocks.
#pragma once

#include <cstddef>

// A block of size bytes, or null.
void* hostMemAlloc(std::size_t size);
// Frees a block of hostMemAlloc; null is ignored.
void hostMemFree(void* block);
