#pragma once
// Numbers as the user writes them: decimal digits only, an optional leading minus, nothing
// before or after (no blank, no "+", no "0x"), so "010" is ten.
#include <charconv>
#include <string>
#include <string_view>
#include <variant>

namespace platform {

enum class DecimalError { kNotANumber, kOutOfRange };

inline std::variant<long long, DecimalError> ParseDecimal(std::string_view text, long long low,
                                                          long long high) {
    long long value = 0;
    const char* end = text.data() + text.size();
    const auto [ptr, ec] = std::from_chars(text.data(), end, value);
    if (text.empty() || ec == std::errc::invalid_argument || ptr != end)
        return DecimalError::kNotANumber;
    if (ec == std::errc::result_out_of_range || value < low || value > high)
        return DecimalError::kOutOfRange;
    return value;
}

}  // namespace platform
