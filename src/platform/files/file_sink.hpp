#pragma once
// Sinks that are files of the output layer: written as they are made, in place only once whole.
#include <memory>
#include <string>
#include <string_view>

#include "platform/files/byte_sink.hpp"
#include "platform/files/output_file.hpp"

namespace platform {

// A capture's file: its name in the folder, and the path messages show.
struct CaptureFile {
    std::string name;
    std::string shown;
    int lock = -1;  // the reservation, open and locked while the capture runs
};

class FileSink final : public ByteSink {
  public:
    explicit FileSink(const std::string& path) : file_(path) {}
    // A capture's file FreeCaptureFile reserved in the folder `folder` holds (held for the
    // run); the sink takes its lock, and given up, the empty file goes too.
    FileSink(int folder, const CaptureFile& reserved);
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
    int lock_ = -1;                               // held while the reservation is ours
    std::unique_ptr<RemovedOnSignal> on_signal_;  // the reservation, while it is one
};

// The first free capture name (hypercube-NNNN.<extension>) in the folder held by `folder`
// (`shown` in messages; empty: the current one), reserved by creating it empty and
// exclusively, so two captures, or two programs, never take one name and no file or link that
// appears there meanwhile is written through. The reservation stays locked while it is one;
// an empty one of the user's that no one holds was left by a killed run and is taken again.
// An empty name with `error` set when there is none.
CaptureFile FreeCaptureFile(int folder, const std::string& shown, std::string_view extension,
                            std::string& error);

}  // namespace platform
