/*
 * Settles the store's thread count from an environment variable, or from the processor count when
 * the variable gives nothing, and refuses other values with a message.
 */
#include "image/store_workers.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "host/host_env.h"
#include "host/host_version.h"

bool rescatStoreWorkersRequested(unsigned* workers, rescatFailure* failure) {
  std::array<char, 32> value{};
  const int length =
      hostGetEnv(RESCAT_STORE_THREADS_VARIABLE, std::strlen(RESCAT_STORE_THREADS_VARIABLE),
                 value.data(), value.size());
  if (length == 0) {
    // A count below 1 becomes 1, and 16 processors give 4.
    const int processors = hostProcessorCount();
    *workers = std::clamp<unsigned>(static_cast<unsigned>(std::max(processors, 1)), 1,
                                    RESCAT_STORE_THREADS_DEFAULT_MOST);
    return true;
  }
  unsigned number = 0;
  // A negative length skips the loop and ends in the error below.
  bool digits = length > 0;
  for (int i = 0; digits && i < length; ++i) {
    const char c = value[static_cast<std::size_t>(i)];
    // Testing number before it grows stops a long run of digits before it can overflow: "650"
    // fails at its 0, since 65 is already over 64.
    digits = c >= '0' && c <= '9' && number <= RESCAT_STORE_THREADS_MOST;
    number = number * 10 + static_cast<unsigned>(c - '0');
  }
  if (!digits || number < 1 || number > RESCAT_STORE_THREADS_MOST) {
    return rescatFail(failure, nullptr,
                      "Error: The value \"%s\" of %s is not a number of threads from 1 to %u\n",
                      length > 0 ? value.data() : "(too long)", RESCAT_STORE_THREADS_VARIABLE,
                      RESCAT_STORE_THREADS_MOST);
  }
  *workers = number;
  return true;
}
