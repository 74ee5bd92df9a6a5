#pragma once
// Where an encoder's bytes go as they are made: a file (file_sink.hpp) or memory, for the
// page's download and for tests.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace platform {

class ByteSink {
  public:
    virtual ~ByteSink() = default;
    // False once anything has failed; later writes are dropped.
    virtual bool Write(const void* data, std::size_t size) = 0;
    // No write has failed so far.
    virtual bool ok() const = 0;
    // The output is complete: empty, or why it could not be had, naming the output.
    virtual std::string Close() = 0;
    // The output is given up and nothing of it is left.
    virtual void Abandon() = 0;
    // The output as a message names it: a path, or what the page calls it.
    virtual const std::string& name() const = 0;
};

class MemorySink final : public ByteSink {
  public:
    explicit MemorySink(std::string name = "the picture") : name_(std::move(name)) {}
    bool Write(const void* data, std::size_t size) override;
    bool ok() const override { return !failed_; }
    std::string Close() override;
    void Abandon() override;
    const std::string& name() const override { return name_; }
    const std::vector<std::uint8_t>& bytes() const { return bytes_; }
    std::vector<std::uint8_t> Take() { return std::move(bytes_); }

  private:
    std::string name_;
    std::vector<std::uint8_t> bytes_;
    bool failed_ = false;
};

}  // namespace platform
