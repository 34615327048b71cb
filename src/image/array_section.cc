/*
 * Decides whether an array found in a library may stay where it is, by looking up the section or
 * loadable segment around its start and comparing the two. rescatFindHolder does the lookup and
 * fills a holder; its result settles the cases where there is nothing to compare, and the holder's
 * kind settles the rest. A refusal leaves its reason in why, worded with the help of holderText
 * and formatText, while a failed read leaves why unwritten.
 */
#include "image/array_section.h"

#include "diagnostics/hints.h"
#include "host/host_error.h"
#include "host/host_file.h"
#include "host/host_text.h"
#include "image/library_sections.h"

namespace {

// "section 8 (.rodata)", "section 8" for a name that cannot be read, or
// "loadable segment 2".
void holderText(const rescatHolder& holder, char* text, std::size_t size) {
  // The segment case comes first because a segment is named by its index alone.
  if (holder.segment_rescatHolder) {
    hostFormat(text, size, "loadable segment %u", holder.index_rescatHolder);
    return;
  }
  if (holder.name_rescatHolder[0] == '\0') {
    hostFormat(text, size, "section %u", holder.index_rescatHolder);
    return;
  }
  char shown[RESCAT_SHOWN_TEXT];
  rescatShowText(holder.name_rescatHolder, shown);
  hostFormat(text, size, "section %u (%s)", holder.index_rescatHolder, shown);
}

const char* formatText(rescatLibraryFormat format) {
  return format == rescatLibraryFormat::pe ? "PE" : "ELF";
}

}  // namespace

rescatArrayPlace rescatCheckArraySection(hostFile* file, std::uint64_t fileSize,
                                         std::span<const std::uint8_t> head, std::uint64_t start,
                                         std::uint64_t bytes, char* why, hostError* err) {
  rescatHolder holder;
  const rescatHolderSearch search = rescatFindHolder(file, fileSize, head, start, &holder, err);
  // Without ELF or PE headers there is no layout to break, so the array passes.
  if (search == rescatHolderSearch::neither) {
    return rescatArrayPlace::fits;
  }
  if (search == rescatHolderSearch::unreadable) {
    return rescatArrayPlace::unreadable;
  }
  if (search == rescatHolderSearch::damaged) {
    hostFormat(why, RESCAT_ARRAY_PLACE_TEXT,
               "cannot be placed in the file's layout: its %s headers are damaged (%s)",
               formatText(holder.format_rescatHolder), holder.damage_rescatHolder);
    return rescatArrayPlace::refused;
  }
  // The 64 extra characters hold the words and the index around the shown name.
  char name[RESCAT_SHOWN_TEXT + 64];
  holderText(holder, name, sizeof name);
  // The %llu format needs exactly this type, which std::uint64_t is not on every platform.
  const auto number = [](std::uint64_t value) { return static_cast<unsigned long long>(value); };
  switch (holder.kind_rescatHolder) {
    case rescatHolderKind::data:
      // Comparing with the room left avoids start + bytes, which could overflow. With start 4096
      // and end 8192, 4096 bytes fit and 4097 are refused. The subtraction is unsigned, so it
      // counts on start not lying past the end.
      if (bytes <= holder.end_rescatHolder - start) {
        return rescatArrayPlace::fits;
      }
      hostFormat(why, RESCAT_ARRAY_PLACE_TEXT,
                 "runs past the end of its %s: %llu bytes from byte %llu, but the %s ends at byte "
                 "%llu",
                 name, number(bytes), number(start),
                 holder.segment_rescatHolder ? "segment" : "section",
                 number(holder.end_rescatHolder));
      break;
    case rescatHolderKind::code:
      hostFormat(why, RESCAT_ARRAY_PLACE_TEXT, "lies in %s, which holds code", name);
      break;
    case rescatHolderKind::noBytes:
      hostFormat(why, RESCAT_ARRAY_PLACE_TEXT, "lies in %s, which has no bytes in the file there",
                 name);
      break;
    // No holder was found here, so the text uses only the segment flag, to say which kind was
    // searched.
    case rescatHolderKind::none:
      hostFormat(why, RESCAT_ARRAY_PLACE_TEXT, "lies in no %s of the file",
                 holder.segment_rescatHolder ? "loadable segment" : "section");
      break;
  }
  // Every case that breaks out of the switch has written its reason to why.
  return rescatArrayPlace::refused;
}
