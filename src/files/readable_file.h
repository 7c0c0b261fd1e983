#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "files/file_system.h"

namespace halvernp::inline files::platform {

// The platform's part of reading a whole file: the file opened for reading
// without waiting on it, shared with everyone, and closed when this goes.
// A call that fails leaves the system's reason in error().
class ReadableFile {
  public:
    explicit ReadableFile(const std::string& path);
    ~ReadableFile();
    ReadableFile(const ReadableFile&) = delete;
    ReadableFile& operator=(const ReadableFile&) = delete;

    bool opened() const;
    // What the open file is: the name may stand for something else by now.
    std::optional<FileKind> kind();
    // Its size in bytes.
    std::optional<std::uint64_t> size();
    // Up to count bytes into `into`: how many came, 0 at the end.
    std::optional<std::size_t> read(char* into, std::size_t count);
    const std::string& error() const { return error_; }

  private:
    std::intptr_t handle_;
    std::string error_;
};

}  // namespace halvernp::inline files::platform
