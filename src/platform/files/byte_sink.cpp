/*
 * Collects an encoder's output in memory. The first failed allocation empties the buffer and is
 * remembered, so Write keeps refusing and Close reports it.
 */
#include "platform/files/byte_sink.hpp"

#include <new>

namespace platform {

bool MemorySink::Write(const void* data, std::size_t size) {
    if (failed_) return false;
    const auto* from = static_cast<const std::uint8_t*>(data);
    try {
        bytes_.insert(bytes_.end(), from, from + size);
    } catch (const std::bad_alloc&) {
        failed_ = true;
        bytes_.clear();
    }
    return !failed_;
}

std::string MemorySink::Close() {
    if (!failed_) return {};
    return "out of memory for " + name_;
}

void MemorySink::Abandon() {
    bytes_.clear();
    // clear alone keeps the capacity.
    bytes_.shrink_to_fit();
}

}  // namespace platform
