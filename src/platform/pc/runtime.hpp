#pragma once
// Run-time checks of the emulated machine: a failed check ends the program at once with
// "Runtime error NNN at PLACE." and the error number as exit code.
#include <array>
#include <cmath>
#include <concepts>
#include <cstdint>
#include <limits>
#include <source_location>
#include <utility>

namespace platform {

enum RuntimeErrorCode : int {
    kDivisionByZero = 200,
    kRangeCheck = 201,
    kInvalidPointer = 204,
    kRealOverflow = 205,
    kInvalidRealOperation = 207,
};

[[noreturn]] void RunError(int code, std::source_location where = std::source_location::current());

// Checked narrowing of an integer: out of range is run-time error 201.
template <std::integral To, std::integral From>
constexpr To Narrow(From value, std::source_location where = std::source_location::current()) {
    if (!std::in_range<To>(value)) RunError(kRangeCheck, where);
    return static_cast<To>(value);
}

// Checked integer division (signed, truncating toward zero): a zero divisor is error 200.
template <std::integral T>
constexpr T Div(T a, T b, std::source_location where = std::source_location::current()) {
    if (b == 0) RunError(kDivisionByZero, where);
    return a / b;
}

// Truncation of a real toward zero into a 16-bit screen coordinate.
inline std::int16_t TruncToInt16(double value,
                                 std::source_location where = std::source_location::current()) {
    if (std::isnan(value)) RunError(kInvalidRealOperation, where);
    if (std::isinf(value)) RunError(kRealOverflow, where);
    const double t = std::trunc(value);
    if (t < std::numeric_limits<std::int16_t>::min() ||
        t > std::numeric_limits<std::int16_t>::max())
        RunError(kRangeCheck, where);
    return static_cast<std::int16_t>(t);
}

// An index that remembers where it was written, so a failed check names the caller's line.
struct CheckedIndex {
    // Implicit on purpose: `a[i]` stays plain, and the default argument is taken at the call.
    // cppcheck-suppress noExplicitConstructor
    CheckedIndex(int value, std::source_location at = std::source_location::current())  // NOLINT
        : i(value), where(at) {}
    int i;
    std::source_location where;
};

// An array indexed First..Last with every index checked (error 201 outside).
template <typename T, int First, int Last>
class CheckedArray {
  public:
    T& operator[](CheckedIndex index) { return items_[Offset(index)]; }
    const T& operator[](CheckedIndex index) const { return items_[Offset(index)]; }
    static constexpr int first() { return First; }
    static constexpr int last() { return Last; }

  private:
    static std::size_t Offset(const CheckedIndex& index) {
        if (index.i < First || index.i > Last) RunError(kRangeCheck, index.where);
        return static_cast<std::size_t>(index.i - First);
    }
    std::array<T, Last - First + 1> items_{};
};

}  // namespace platform
