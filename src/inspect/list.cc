#include "inspect/list.h"

#include <algorithm>
#include <array>
#include <cinttypes>
#include <string>

#include "host/host_console.h"
#include "host/host_error.h"
#include "image/array_section.h"
#include "image/marker.h"
#include "image/reader.h"
#include "inspect/json.h"
#include "inspect/library.h"
#include "inspect/say.h"

namespace {

// One listing's state, in static storage with the other subcommands': the
// findings alone are larger than a stack frame should be.  One listing
// runs per process, and each run sets what it reads before it reads it.
struct listState {
  rescatImage image;
  rescatRecordCursor cursor;
  // The arrays behind the one listed: a library carries one image, but one
  // that links two is shown as it is.
  rescatOtherArrays others;
  // Every finding of one run, for the JSON object's list: the header's and
  // one per record at most.
  std::array<rescatImageFinding, RESCAT_INSPECT_MAX_FINDINGS> findings;
};
listState state;
rescatImage& image = state.image;
rescatRecordCursor& cursor = state.cursor;
rescatOtherArrays& others = state.others;
std::array<rescatImageFinding, RESCAT_INSPECT_MAX_FINDINGS>& findings = state.findings;

void printHeader(const char* path, bool checked, const rescatInspectPass& pass) {
  // The array size is in 4-byte words, widened first: 0x40000000 words are 4294967296 bytes, which
  // 32 bits cannot hold.
  const std::uint64_t bytes = 4 * std::uint64_t{image.arrSize_rescatImage};
  hostPrintf("library: %s\n", path);
  hostPrintf("array: byte %" PRIu64 ", %u words (%" PRIu64 " bytes)\n", image.marker_rescatImage,
             image.arrSize_rescatImage, bytes);
  const std::uint32_t shown =
      std::min<std::uint32_t>(others.count_rescatOtherArrays, RESCAT_OTHER_ARRAYS_SHOWN);
  for (std::uint32_t i = 0; i < shown; ++i) {
    const std::uint32_t words = others.arrSizes_rescatOtherArrays[i];
    hostPrintf("other array: byte %" PRIu64 ", %u words (%" PRIu64 " bytes)\n",
               others.positions_rescatOtherArrays[i], words, 4 * std::uint64_t{words});
  }
  if (shown < others.count_rescatOtherArrays) {
    hostPrintf("other arrays: %u more\n", others.count_rescatOtherArrays - shown);
  }
  hostPrintf("create version: 0x%08X\n", image.createVersion_rescatImage);
  hostPrintf("store version: 0x%08X\n", image.storeVersion_rescatImage);
  hostPrintf("state: %s\n", rescatStateText(image.state_rescatImage));
  hostPrintf("files: %u\n", image.numFiles_rescatImage);
  // Without a verify the pass holds just the header and records area, so no used figure is
  // printed.
  if (checked) {
    hostPrintf("bytes: %" PRIu64 " used of %" PRIu64 " reserved\n",
               pass.usedBytes_rescatInspectPass, bytes);
    // Room that -c reserved beyond the need (RESCAT_HEADROOM), or that a
    // tree which shrank left: what the files may grow by and still be
    // stored by -s alone.
    if (bytes > pass.usedBytes_rescatInspectPass) {
      hostPrintf("headroom: %" PRIu64 " bytes free after the files\n",
                 bytes - pass.usedBytes_rescatInspectPass);
    }
  } else {
    hostPrintf("bytes: %" PRIu64 " reserved\n", bytes);
    hostPrintf("records: unchecked, as they lie (the image is not stored)\n");
  }
  // The widths match those in printRow; change both together.
  hostPrintf("%-6s %-10s %-10s %s\n", "index", "offset", "size", "name");
}

void printRow(const rescatRecordCursor& at) {
  const rescatFR& record = at.record_rescatRecordCursor;
  hostPrintf("%-6u %-10u %-10u ", at.index_rescatRecordCursor, record.offset_rescatFR,
             record.size_rescatFR);
  // Written by length, so the name needs no terminator and a percent sign in it is not taken as a
  // format.
  hostWrite(HOST_STDOUT, at.name_rescatRecordCursor, at.length_rescatRecordCursor);
  hostWrite(HOST_STDOUT, "\n", 1);
}

// Leaves both the object and its records array open: rows come next, and printJsonTail must follow
// to close them.
void printJsonHead(const char* path, bool checked, const rescatInspectPass& pass) {
  hostPrintf("{");
  rescatJsonKey(2, "library", true);
  rescatJsonText(path);
  rescatJsonKey(2, "marker", false);
  hostPrintf("%" PRIu64, image.marker_rescatImage);
  rescatJsonKey(2, "array_words", false);
  hostPrintf("%u", image.arrSize_rescatImage);
  rescatJsonKey(2, "array_bytes", false);
  hostPrintf("%" PRIu64, 4 * std::uint64_t{image.arrSize_rescatImage});
  rescatJsonKey(2, "file_bytes", false);
  hostPrintf("%" PRIu64, image.fileSize_rescatImage);
  // Both keys are absent when there is a single array. other_array_count is the full total and can
  // exceed the entries in other_arrays.
  if (others.count_rescatOtherArrays > 0) {
    rescatJsonKey(2, "other_arrays", false);
    hostPrintf("[");
    const std::uint32_t shown =
        std::min<std::uint32_t>(others.count_rescatOtherArrays, RESCAT_OTHER_ARRAYS_SHOWN);
    for (std::uint32_t i = 0; i < shown; ++i) {
      hostPrintf("%s{\"marker\": %" PRIu64 ", \"array_words\": %u}", i == 0 ? "" : ", ",
                 others.positions_rescatOtherArrays[i], others.arrSizes_rescatOtherArrays[i]);
    }
    hostPrintf("]");
    rescatJsonKey(2, "other_array_count", false);
    hostPrintf("%u", others.count_rescatOtherArrays);
  }
  rescatJsonKey(2, "create_version", false);
  rescatJsonHex(image.createVersion_rescatImage);
  rescatJsonKey(2, "store_version", false);
  rescatJsonHex(image.storeVersion_rescatImage);
  rescatJsonKey(2, "state", false);
  rescatJsonText(rescatStateText(image.state_rescatImage));
  rescatJsonKey(2, "files", false);
  hostPrintf("%u", image.numFiles_rescatImage);
  rescatJsonKey(2, "used_bytes", false);
  if (checked) {
    hostPrintf("%" PRIu64, pass.usedBytes_rescatInspectPass);
  } else {
    hostPrintf("null");
  }
  rescatJsonKey(2, "reserved_bytes", false);
  hostPrintf("%" PRIu64, 4 * std::uint64_t{image.arrSize_rescatImage});
  rescatJsonKey(2, "headroom_bytes", false);
  const std::uint64_t reserved = 4 * std::uint64_t{image.arrSize_rescatImage};
  if (checked) {
    const std::uint64_t used = pass.usedBytes_rescatInspectPass;
    // The test keeps the unsigned subtraction from wrapping: 800 reserved and 760 used give 40,
    // while 800 and 800 give 0.
    hostPrintf("%" PRIu64, reserved > used ? reserved - used : 0);
  } else {
    hostPrintf("null");
  }
  rescatJsonKey(2, "checked", false);
  hostPrintf("%s", checked ? "true" : "false");
  rescatJsonKey(2, "records", false);
  hostPrintf("[");
}

void printJsonRow(const rescatRecordCursor& at, bool first) {
  const rescatFR& record = at.record_rescatRecordCursor;
  // The separator goes in front of each row but the first, so no row has to know whether another
  // follows.
  hostPrintf("%s\n    {\"index\": %u, \"offset\": %u, \"size\": %u, \"name\": ", first ? "" : ",",
             at.index_rescatRecordCursor, record.offset_rescatFR, record.size_rescatFR);
  if (at.named_rescatRecordCursor) {
    rescatJsonString(at.name_rescatRecordCursor, at.length_rescatRecordCursor);
  } else {
    hostPrintf("null");
  }
  hostPrintf("}");
}

// placeProblem: what the array's place says, after "the array "; empty
// when it is in its place.
void printJsonTail(bool anyRow, std::size_t found, const char* placeProblem) {
  hostPrintf("%s]", anyRow ? "\n  " : "");
  rescatJsonKey(2, "problems", false);
  hostPrintf("[");
  if (placeProblem[0] != '\0') {
    hostPrintf("\n    {\"record\": null, \"message\": ");
    rescatJsonText((std::string("the array ") + placeProblem).c_str());
    hostPrintf("}%s", found > 0 ? "," : "");
  }
  for (std::size_t i = 0; i < found; ++i) {
    const rescatImageFinding& finding = findings[i];
    char text[512];
    rescatFormatFinding(finding, text, sizeof text);
    hostPrintf("%s\n    {\"record\": ", i == 0 ? "" : ",");
    if (finding.record_rescatImageFinding < 0) {
      hostPrintf("null");
    } else {
      hostPrintf("%lld", static_cast<long long>(finding.record_rescatImageFinding));
    }
    hostPrintf(", \"message\": ");
    rescatJsonText(text);
    hostPrintf("}");
  }
  hostPrintf("%s]\n}\n", found > 0 || placeProblem[0] != '\0' ? "\n  " : "");
}

}  // namespace

int rescatInspectList(const char* path, bool json) {
  if (!rescatInspectOpen(path, &image)) {
    return RESCAT_INSPECT_FAILED;
  }
  hostError err{};
  others = rescatScanOtherArrays(image.file_rescatImage, image.marker_rescatImage,
                                 image.arrSize_rescatImage, &err);
  if (others.readFailed_rescatOtherArrays) {
    rescatInspectSayFailure(&err, "cannot read %s\n", path);
    rescatCloseImage(&image);
    return RESCAT_INSPECT_FAILED;
  }
  if (others.count_rescatOtherArrays > 0) {
    rescatInspectSay(
        "%s holds %u arrays reserved by `rescat -c`: a library carries one image, and `rescat -s` "
        "stores into none of them; the first is listed\n",
        path, others.count_rescatOtherArrays + 1);
  }
  // `rescat -s` stores into no array that leaves its section, in any state.
  char placeProblem[RESCAT_ARRAY_PLACE_TEXT];
  const bool placed = rescatInspectArrayPlaced(path, &image, placeProblem);
  // The checks are for stored images; any other state is shown as it lies.
  // A stored image is read twice: the summary in front of the rows needs
  // every record, and the rows are those that passed.
  const bool checked = image.state_rescatImage == rescatImageState::stored;
  rescatInspectPass pass = rescatInspectStartPass(image);
  bool failed = checked && !rescatInspectVerify(path, &image, &cursor, &pass, findings.data());
  const auto found = static_cast<std::size_t>(pass.findings_rescatInspectPass);
  if (json) {
    printJsonHead(path, checked, pass);
  } else {
    printHeader(path, checked, pass);
  }
  bool anyRow = false;
  rescatStartRecords(&cursor);
  while (!failed) {
    rescatImageFinding finding;
    const int step = rescatNextRecord(&image, &cursor, checked, &finding);
    if (step == RESCAT_STEP_END) {
      break;
    }
    if (step == RESCAT_STEP_FAILED) {
      rescatInspectSayReadFailure(path, image);
      failed = true;
    } else if (step == RESCAT_STEP_RECORD) {
      if (json) {
        printJsonRow(cursor, !anyRow);
      } else {
        printRow(cursor);
      }
      anyRow = true;
    }
  }
  if (json) {
    printJsonTail(anyRow, found, placeProblem);
  }
  rescatCloseImage(&image);
  return failed || found > 0 || !placed ? RESCAT_INSPECT_FAILED : RESCAT_INSPECT_OK;
}
