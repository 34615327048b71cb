/*
 * Narrows the half-open range [low, high) of record indices until a probed name matches or the
 * range is empty. With 5 records the first probe is 2, and a name sorting after it leaves [3, 5).
 */
#include "image/lookup.h"

#include "diagnostics/limits.h"
#include "image/name_order.h"

int rescatLookupName(rescatImage* image, const char* name, std::uint32_t* index, rescatFR* record) {
  std::uint32_t low = 0;
  std::uint32_t high = rescatRecordCount(*image);
  // The name of the record being probed.
  char probed[RESCAT_MAX_FILENAME];
  while (low < high) {
    const std::uint32_t middle = low + (high - low) / 2;
    rescatFR probe;
    std::size_t length = 0;
    bool tooLong = false;
    // A name without a terminator returns 0 and ends the search as well, since nothing could be
    // compared.
    if (!rescatReadRecord(image, middle, &probe) ||
        rescatReadName(image, probe.name_rescatFR, probed, &length, &tooLong) != 1) {
      return -1;
    }
    const int order = rescatLookupCompare(name, probed);
    if (order < 0) {
      high = middle;
    } else if (order > 0) {
      low = middle + 1;
    } else {
      *index = middle;
      *record = probe;
      return 1;
    }
  }
  return 0;
}
