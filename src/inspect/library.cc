#include "inspect/library.h"

#include <algorithm>
#include <array>
#include <span>

#include "host/host_error.h"
#include "host/host_text.h"
#include "image/array_section.h"
#include "image/layout.h"
#include "inspect/say.h"

bool rescatInspectOpen(const char* path, rescatImage* image) {
  const int opened = rescatOpenImage(path, image);
  if (opened == RESCAT_IMAGE_UNREADABLE) {
    rescatInspectSayReadFailure(path, *image);
    return false;
  }
  if (opened == RESCAT_IMAGE_NO_ARRAY) {
    rescatInspectSay("%s: no image: the file holds no marker that a whole header follows\n", path);
    return false;
  }
  return true;
}

bool rescatInspectArrayPlaced(const char* path, rescatImage* image, char* why) {
  char text[RESCAT_ARRAY_PLACE_TEXT];
  char* reason = why != nullptr ? why : text;
  hostError err{};
  const std::uint64_t bytes = 4 * std::uint64_t{image->arrSize_rescatImage};
  // An array that runs past the end of the file is the header check's to say.
  if (image->fileSize_rescatImage - image->marker_rescatImage < bytes) {
    reason[0] = '\0';
    return true;
  }
  const std::span<const std::uint8_t> head(image->head_rescatImage.data(),
                                           image->headLength_rescatImage);
  switch (rescatCheckArraySection(image->file_rescatImage, image->fileSize_rescatImage, head,
                                  image->marker_rescatImage, bytes, reason, &err)) {
    case rescatArrayPlace::fits:
      reason[0] = '\0';
      return true;
    case rescatArrayPlace::refused:
      rescatInspectSay("%s: the array %s\n", path, reason);
      return false;
    case rescatArrayPlace::unreadable:
      break;
  }
  hostFormat(reason, RESCAT_ARRAY_PLACE_TEXT, "cannot be placed: the file cannot be read");
  rescatInspectSayFailure(&err, "cannot read %s\n", path);
  return false;
}

bool rescatInspectNeedStored(const char* path, const rescatImage& image) {
  if (image.state_rescatImage == rescatImageState::stored) {
    return true;
  }
  rescatInspectSay("%s: the image is not stored: %s\n", path,
                   rescatStateText(image.state_rescatImage));
  return false;
}

rescatInspectPass rescatInspectStartPass(const rescatImage& image) {
  rescatInspectPass pass;
  // Widened to 64 bits before the multiply, so a large file count cannot wrap the product.
  pass.usedBytes_rescatInspectPass =
      RESCAT_SRC_OFF + RESCAT_FR_SIZE * std::uint64_t{image.numFiles_rescatImage};
  return pass;
}

namespace {

// Counts the record at hand in cursor, which passed the checks, into pass.
void rescatInspectCount(rescatInspectPass* pass, const rescatRecordCursor& cursor) {
  const rescatFR& record = cursor.record_rescatRecordCursor;
  // Name and data offsets count from RESCAT_SRC_OFF. A name at 100 of length 10 ends at 111 with
  // its terminator, which aligns to 112.
  const std::uint64_t nameEnd =
      std::uint64_t{record.name_rescatFR} + cursor.length_rescatRecordCursor + 1;
  const std::uint64_t dataEnd = std::uint64_t{record.offset_rescatFR} + record.size_rescatFR;
  // The furthest end wins, so the order of the records does not matter.
  pass->usedBytes_rescatInspectPass =
      std::max({pass->usedBytes_rescatInspectPass, RESCAT_SRC_OFF + rescatAlign8(nameEnd),
                RESCAT_SRC_OFF + rescatAlign8(dataEnd)});
  pass->nameBytes_rescatInspectPass += cursor.length_rescatRecordCursor + 1;
}

}  // namespace

bool rescatInspectVerify(const char* path, rescatImage* image, rescatRecordCursor* cursor,
                         rescatInspectPass* pass, rescatImageFinding* kept) {
  *pass = rescatInspectStartPass(*image);
  std::array<rescatImageFinding, 4> header;
  const int headerFindings = rescatCheckHeader(*image, header.data());
  for (int i = 0; i < headerFindings; ++i) {
    rescatInspectSayFinding(path, header[static_cast<std::size_t>(i)]);
    if (kept != nullptr) {
      kept[i] = header[static_cast<std::size_t>(i)];
    }
  }
  pass->findings_rescatInspectPass = headerFindings;
  rescatStartRecords(cursor);
  for (;;) {
    rescatImageFinding finding;
    const int step = rescatNextRecord(image, cursor, true, &finding);
    if (step == RESCAT_STEP_END) {
      return true;
    }
    if (step == RESCAT_STEP_FAILED) {
      rescatInspectSayReadFailure(path, *image);
      return false;
    }
    if (step == RESCAT_STEP_FINDING) {
      rescatInspectSayFinding(path, finding);
      if (kept != nullptr) {
        // The running count is the next free slot: after two header findings the first record
        // finding lands in kept[2].
        kept[pass->findings_rescatInspectPass] = finding;
      }
      ++pass->findings_rescatInspectPass;
      continue;
    }
    rescatInspectCount(pass, *cursor);
  }
}
