/*
 * Turns an adapter name or a pool size given as text into machine settings, or into the words that
 * refuse it. A name is looked up in kAdapters first and read as a driver number only when no entry
 * matches. AdapterRefusal repeats that number parse to tell why a name failed, so it is meant for
 * names AdapterByName has turned down.
 */
#include "platform/start/machine_choice.hpp"

#include <string>
#include <variant>

#include "platform/keys/decimal.hpp"

namespace platform {
namespace {

// The signed 16-bit range. Parse and refusal share these bounds, so a number refused by one is
// explained by the other.
constexpr int kLowestDriver = -32768;
constexpr int kHighestDriver = 32767;

}  // namespace

// Driver and mode must both match a default-built MachineConfig; the first entry stands in when no
// pair does.
std::string_view DefaultAdapterName() {
    const MachineConfig fitted;
    for (const AdapterName& a : kAdapters)
        if (a.driver == fitted.adapter_driver && a.mode == fitted.adapter_mode) return a.name;
    return kAdapters.front().name;
}

std::string AdapterNames(bool mark_default) {
    std::string names;
    for (const AdapterName& a : kAdapters) {
        if (!names.empty()) names += ", ";
        names += a.name;
        if (mark_default && a.name == DefaultAdapterName()) names += " (default)";
    }
    return names;
}

std::optional<MachineConfig> AdapterByName(const std::string& name, MachineConfig base) {
    for (const AdapterName& a : kAdapters) {
        if (name == a.name) {
            base.adapter_driver = a.driver;
            base.adapter_mode = a.mode;
            return base;
        }
    }
    const auto driver = ParseDecimal(name, kLowestDriver, kHighestDriver);
    const auto* number = std::get_if<long long>(&driver);
    if (number == nullptr) return std::nullopt;
    // A bare number has no entry to take a mode from, so it gets 0: "vga" gives driver 9 with mode
    // 2, "9" gives driver 9 with mode 0.
    base.adapter_driver = static_cast<int>(*number);
    base.adapter_mode = 0;
    return base;
}

std::string AdapterRefusal(const std::string& name) {
    const auto driver = ParseDecimal(name, kLowestDriver, kHighestDriver);
    if (std::holds_alternative<DecimalError>(driver) &&
        std::get<DecimalError>(driver) == DecimalError::kOutOfRange)
        return "driver number \"" + name + "\" is out of range: " + std::to_string(kLowestDriver) +
               " to " + std::to_string(kHighestDriver);
    return "unknown adapter \"" + name + "\" (" + AdapterNames() + " or a driver number)";
}

std::variant<std::int32_t, std::string> PoolSizeFromText(const std::string& text) {
    // The same decimal rule as every number of the command line.
    const auto bytes = ParseDecimal(text, 1, Pool::kMaxSize);
    if (const auto* value = std::get_if<long long>(&bytes))
        return static_cast<std::int32_t>(*value);
    if (std::get<DecimalError>(bytes) == DecimalError::kNotANumber)
        return "\"" + text + "\" is not a whole number of bytes";
    return "\"" + text + "\" is out of range: the pool holds 1 to " +
           std::to_string(Pool::kMaxSize) + " bytes";
}

}  // namespace platform
