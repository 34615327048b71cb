#include "support/library_file.h"

#include "host/host.h"
#include "image/layout.h"

std::string rescatMarkerBytes() {
  return {reinterpret_cast<const char*>(RESCAT_PATTERN_BYTES.data()), RESCAT_PATTERN_BYTES.size()};
}

std::string rescatWordBytes(std::uint32_t word) {
  std::string bytes(4, '\0');
  rescatPutWord(reinterpret_cast<std::uint8_t*>(bytes.data()), word);
  return bytes;
}

std::string rescatFiller(std::size_t size, int seed) {
  std::string bytes(size, '\0');
  for (std::size_t i = 0; i < size; ++i) {
    bytes[i] = static_cast<char>((i * 7 + static_cast<std::size_t>(seed) * 13) % 200);
  }
  return bytes;
}

std::uint64_t rescatImageBytes(const std::vector<rescatImageFile>& files) {
  std::uint64_t names = 0;
  std::uint64_t data = 0;
  for (const rescatImageFile& file : files) {
    names += file.name.size() + 1;
    data += (file.bytes.size() + 7) / 8 * 8;
  }
  return 32 + 16 * files.size() + (names + 7) / 8 * 8 + data;
}

rescatLibraryShape rescatShapeFor(const std::vector<rescatImageFile>& files) {
  return {hostLibVersion(), static_cast<std::uint32_t>(files.size()),
          static_cast<std::uint32_t>(rescatImageBytes(files) / 4)};
}

std::string rescatLibraryBytes(const rescatLibraryShape& shape, std::string_view head,
                               std::string_view tail, char fill) {
  std::string bytes(head);
  bytes += rescatMarkerBytes();
  bytes += rescatWordBytes(shape.version) + rescatWordBytes(0) + rescatWordBytes(shape.numFiles) +
           rescatWordBytes(shape.arrSize);
  const std::size_t array = 4 * std::size_t{shape.arrSize};
  bytes.append(array > 32 ? array - 32 : 0, fill);
  bytes += tail;
  return bytes;
}

std::string rescatStoredLibraryBytes(const std::vector<rescatImageFile>& files,
                                     std::string_view head, std::string_view tail) {
  const rescatLibraryShape shape = rescatShapeFor(files);
  std::string bytes = rescatLibraryBytes(shape, head, tail, '\0');
  const std::size_t marker = head.size();
  bytes.replace(marker + 20, 4, rescatWordBytes(shape.version));
  const std::size_t srcOff = marker + 32;
  std::uint64_t name = 16 * files.size();
  for (const rescatImageFile& file : files) {
    name += file.name.size() + 1;
  }
  std::uint64_t data = (name + 7) / 8 * 8;
  name = 16 * files.size();
  for (std::size_t i = 0; i < files.size(); ++i) {
    const rescatImageFile& file = files[i];
    const std::string record = rescatWordBytes(static_cast<std::uint32_t>(data)) +
                               rescatWordBytes(static_cast<std::uint32_t>(name)) +
                               rescatWordBytes(static_cast<std::uint32_t>(file.bytes.size())) +
                               rescatWordBytes(0);
    bytes.replace(srcOff + 16 * i, 16, record);
    bytes.replace(srcOff + name, file.name.size() + 1, file.name + '\0');
    bytes.replace(srcOff + data, file.bytes.size(), file.bytes);
    name += file.name.size() + 1;
    data += (file.bytes.size() + 7) / 8 * 8;
  }
  return bytes;
}

std::string rescatCountMessage(std::uint64_t reserved, std::uint64_t storing) {
  return "Error: Number of files computed during create phase does not match the one in store "
         "phase: reserved: " +
         std::to_string(reserved) + " storing: " + std::to_string(storing) +
         "\nThis is a problem where number of files accessible during create phase(rescat -c) do "
         "not match the ones in final store phase (rescat -s). Please rerun gmake -r clean_vtxei "
         "and gmake -r libvtxei\nIf problem persists make sure that the files are accessible in "
         "both phases by listing them from each directory specifed in rescat.\n";
}

std::string rescatSpaceMessage(std::uint32_t arrSize, std::uint64_t need) {
  return "Error: Insufficient space to store data: reserved: " + std::to_string(arrSize) +
         " storing: " + std::to_string(need) +
         " phase(rescat -c) do not match the ones in final store phase (rescat -s). Please rerun "
         "\"gmake -r clean_vtxei and gmake -r libvtxei\".\nIf problem persists make sure that the "
         "files are accessible in both phases by listing them from each directory specifed in "
         "rescat.\n";
}
