#pragma once
// Sinks that are files of the output layer: written as they are made, in place only once whole.
#include <memory>
#include <string>
#include <string_view>

#include "platform/files/byte_sink.hpp"
#include "platform/files/output_file.hpp"

namespace platform {

class FileSink final : public ByteSink {
  public:
    explicit FileSink(const std::string& path) : file_(path) {}
    // For a name FreeCaptureFile reserved: given up, the empty file it made goes too.
    FileSink(const std::string& path, bool reserved);
    // `name` in the folder `folder` holds (a capture folder held for the run), `shown` in
    // messages.
    FileSink(int folder, const std::string& name, const std::string& shown, bool reserved);
    ~FileSink() override;
    bool Write(const void* data, std::size_t size) override { return file_.Write(data, size); }
    bool ok() const override { return file_.ok(); }
    std::string Close() override;
    void Abandon() override;
    const std::string& name() const override { return file_.path(); }

  private:
    void Unreserve();

    OutputFile file_;
    bool reserved_ = false;
    int folder_ = -1;                             // where the reservation is, while there is one
    std::string name_;                            // its name there
    std::unique_ptr<RemovedOnSignal> on_signal_;  // the reservation, while it is one
};

// A capture's file: its name in the folder, and the path messages show.
struct CaptureFile {
    std::string name;
    std::string shown;
};

// The first free capture name (hypercube-NNNN.<extension>) in the folder held by `folder`
// (`shown` in messages; empty: the current one), reserved by creating it empty and
// exclusively, so two captures, or two programs, never take one name and no file or link that
// appears there meanwhile is written through. An empty name with `error` set when there is
// none.
CaptureFile FreeCaptureFile(int folder, const std::string& shown, std::string_view extension,
                            std::string& error);
// The same in a folder named by its path, walked as an output's path is; the path of the
// file reserved.
std::string FreeCaptureFile(const std::string& folder, std::string_view extension,
                            std::string& error);

}  // namespace platform
