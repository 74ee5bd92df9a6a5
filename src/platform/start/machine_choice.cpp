#include "platform/start/machine_choice.hpp"

#include <variant>

#include "platform/start/decimal.hpp"

namespace platform {

std::optional<MachineConfig> AdapterByName(const std::string& name, MachineConfig base) {
    struct Named {
        const char* name;
        int driver;
        int mode;
    };
    // The modes are what detection reports for each card's best mode.
    static constexpr Named kAdapters[] = {
        {"vga", 9, 2}, {"ega", 3, 1}, {"cga", 1, 4}, {"hercules", 7, 0}, {"none", -2, 0}};
    for (const auto& a : kAdapters) {
        if (name == a.name) {
            base.adapter_driver = a.driver;
            base.adapter_mode = a.mode;
            return base;
        }
    }
    const auto driver = ParseDecimal(name, -32768, 32767);
    const auto* number = std::get_if<long long>(&driver);
    if (number == nullptr) return std::nullopt;
    base.adapter_driver = static_cast<int>(*number);
    base.adapter_mode = 0;
    return base;
}

std::variant<std::int32_t, std::string> PoolSizeFromText(const std::string& text) {
    // The same decimal rule as every number of the command line.
    const auto bytes = ParseDecimal(text, 1, Pool::kMaxSize);
    if (const auto* value = std::get_if<long long>(&bytes))
        return static_cast<std::int32_t>(*value);
    if (std::get<DecimalError>(bytes) == DecimalError::kNotANumber)
        return "\"" + text + "\" is not a whole number of bytes";
    return "\"" + text + "\" is out of range: the pool holds 1 to 655360 bytes";
}

}  // namespace platform
