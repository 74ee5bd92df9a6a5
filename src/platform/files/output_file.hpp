#pragma once
// Output files that replace what stood there whole or leave it alone. A regular file is
// written into an unnamed file in its folder (O_TMPFILE; where the file system has none, a
// fresh name made with exclusive creation, locked while it lives), synced, named and renamed
// over the target, and the folder synced. The path is walked one name at a time from a folder
// held open, and every link on the way is followed as the kernel's protected-links rule would:
// in a shared sticky folder only a link of the user's own or of the folder's owner. A device
// (never a block device or a socket), a pipe or a stream the program was given (/dev/stdout)
// is written straight into, opened without waiting. An existing file keeps its owner where we
// may give it, its permission bits and its ACL; set-user-ID and set-group-ID bits are dropped.
// A file with other hard links is replaced like any other: the other names keep the earlier
// contents.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace platform {

struct OutputPlace;

class OutputFile {
  public:
    // Finds where the file goes and holds that folder; the file itself (or the device) is
    // opened with the first write, there, wherever the folder has gone. A failure is kept and
    // reported by Commit, and every write after it is dropped.
    explicit OutputFile(const std::string& path);
    // `name` looked up from the folder `at` holds, `shown` in messages.
    OutputFile(int at, const std::string& name, std::string shown);
    ~OutputFile();  // an output never committed leaves nothing behind
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;

    // Buffered; false once anything has failed.
    bool Write(const void* data, std::size_t size);
    bool ok() const { return error_.empty(); }
    // The error so far (empty while all is well), e.g. to show at once that a capture failed.
    const std::string& error() const { return error_; }
    // Flushes, syncs and moves the file into place. Empty, or the error naming the file.
    std::string Commit();
    // Removes the temporary file; the earlier file stays as it was.
    void Abandon();
    const std::string& path() const { return path_; }

  private:
    void Open();
    bool Flush();
    void Fail(int error_number);
    void Release();

    std::string path_;                    // as the user named it, for messages
    std::unique_ptr<OutputPlace> place_;  // where it goes, found at the start, until opened
    int folder_ = -1;        // the target's folder, held open so a renamed folder is cleaned too
    std::string name_;       // the target's name in it
    std::string temporary_;  // the temporary file's name in the folder, while it has one
    int fd_ = -1;
    int slot_ = -1;  // in the list a signal handler cleans up
    bool direct_ = false;
    bool unnamed_ = false;           // O_TMPFILE: named only once complete
    unsigned long other_names_ = 0;  // hard links that keep the earlier contents
    std::string error_;
    std::vector<std::uint8_t> buffer_;
};

// Writes the bytes whole or not at all; the error naming the file, or empty.
std::string WriteWholeFile(const std::string& path, const std::vector<std::uint8_t>& bytes);

// Empty when the path can be written, else why not; checked before the run so a run is not
// wasted on an output that cannot be had (links, sticky folders, attributes, permissions).
std::string CheckOutputPath(const std::string& path);

// For a file of the user's own keeping (the window's state, the default settings), as the
// base directory rules ask: empty when its folder and the `levels - 1` above it are the user's
// or root's and writable by no one else, no link on the way is another user's, and the file,
// if there (`exists`), is the user's or root's; else why not. What kind of file it is, is the
// reader's to check (without waiting on it).
std::string PrivateFileProblem(const std::string& path, int levels, bool& exists);

// The folder a path names, walked as an output's path is (every link by the rule above) and
// held open, for the captures made in it during the run; -1 with `problem` set when it
// cannot be had.
int HoldOutputFolder(const std::string& path, std::string& problem);

// What the path finally names (device and inode, or folder and name for a new file), so two
// outputs naming one file are told apart from two that do not. Empty for a character device,
// which two outputs may share.
std::string OutputIdentity(const std::string& path);

// The identity of an open file, as OutputIdentity gives it for an existing one.
std::string FileIdentity(int fd);

// A file of the caller's own making that a signal takes away with the unfinished outputs, while
// this lives: a capture's reserved name, empty until the capture is saved over it.
class RemovedOnSignal {
  public:
    RemovedOnSignal(int folder, const std::string& name);
    ~RemovedOnSignal() { Forget(); }
    RemovedOnSignal(const RemovedOnSignal&) = delete;
    RemovedOnSignal& operator=(const RemovedOnSignal&) = delete;
    // From here on the file is the caller's to keep or remove.
    void Forget();

  private:
    int folder_ = -1;
    int slot_ = -1;
};

// Removes every temporary file still named (and each RemovedOnSignal). Safe in a signal
// handler.
void RemoveTemporaryFiles() noexcept;

}  // namespace platform
