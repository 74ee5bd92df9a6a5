#pragma once
// Output files that replace what stood there whole or leave it alone. A regular file is
// written into a fresh temporary file beside it (made with exclusive creation, so no link
// or earlier file there is followed), flushed and renamed over it. A symlink is written
// through to what it names; a device, a pipe or a stream the program was given (/dev/stdout)
// is written straight into. An existing file keeps its permission bits and owner.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace platform {

class OutputFile {
  public:
    // Opens the temporary file (or the device itself); a failure is kept and reported by
    // Commit, and every write after it is dropped.
    explicit OutputFile(std::string path);
    ~OutputFile();  // an output never committed leaves nothing behind
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;

    // Buffered; false once anything has failed.
    bool Write(const void* data, std::size_t size);
    bool ok() const { return error_.empty(); }
    // Flushes, syncs and moves the file into place. Empty, or the error naming the file.
    std::string Commit();
    // Removes the temporary file; the earlier file stays as it was.
    void Abandon();
    const std::string& path() const { return path_; }

  private:
    bool Flush();
    void Fail(int error_number);
    void Release();

    std::string path_;    // as the user named it, for messages
    std::string target_;  // the file finally named, links followed
    std::string temporary_;
    int fd_ = -1;
    int slot_ = -1;  // in the list a signal handler cleans up
    bool direct_ = false;
    bool in_place_ = false;  // a file with other hard links is copied into, not replaced
    std::string error_;
    std::vector<std::uint8_t> buffer_;
};

// Writes the bytes whole or not at all; the error naming the file, or empty.
std::string WriteWholeFile(const std::string& path, const std::vector<std::uint8_t>& bytes);

// Empty when the path can be written, else why not; checked before the run so a run is not
// wasted on an output that cannot be had.
std::string CheckOutputPath(const std::string& path);

// What the path finally names (device and inode, or folder and name for a new file), so two
// outputs naming one file are told apart from two that do not.
std::string OutputIdentity(const std::string& path);

// Removes every temporary file still open. Safe in a signal handler.
void RemoveTemporaryFiles() noexcept;

}  // namespace platform
