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
    std::unique_ptr<RemovedOnSignal> on_signal_;  // the reservation, while it is one
};

// The first free capture name (hypercube-NNNN.<extension>) in `folder` (empty: the current
// one), reserved by creating it empty and exclusively, so two captures, or two programs,
// never take one name and no file or link that appears there meanwhile is written through.
// Empty with `error` set when there is none.
std::string FreeCaptureFile(const std::string& folder, std::string_view extension,
                            std::string& error);

}  // namespace platform
