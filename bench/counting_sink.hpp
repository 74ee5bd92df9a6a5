#pragma once
// A capture's sink that counts the bytes and keeps none, so a long run costs no memory.
#include <cstddef>
#include <string>

#include "platform/files/byte_sink.hpp"

namespace bench_support {

class CountingSink final : public platform::ByteSink {
  public:
    bool Write(const void*, std::size_t size) override {
        bytes_ += size;
        return true;
    }
    bool ok() const override { return true; }
    std::string Close() override { return {}; }
    void Abandon() override {}
    const std::string& name() const override { return name_; }
    std::size_t bytes() const { return bytes_; }

  private:
    std::size_t bytes_ = 0;
    std::string name_ = "nowhere";
};

}  // namespace bench_support
