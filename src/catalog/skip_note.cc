#include "catalog/skip_note.h"

#include <algorithm>
#include <string>
#include <vector>

void rescatNoteSkipped(std::string_view directory, std::string_view name, const rescatSink& sink,
                       std::vector<std::string>* said) {
  if (name == "." || name == ".." || std::find(said->begin(), said->end(), name) != said->end()) {
    return;
  }
  said->emplace_back(name);
  rescatMessage(sink.log_rescatSink,
                "rescat: note: %.*s%.*s is passed over: rescat never embeds a file or directory "
                "named %.*s (its skip list)\n",
                static_cast<int>(directory.size()), directory.data(), static_cast<int>(name.size()),
                name.data(), static_cast<int>(name.size()), name.data());
}
