#pragma once
// The PC keyboard as its users' manuals give it, written from its rows and its code ranges,
// not from the program's table: the window's and the page's key tests check against it.
#include <string_view>
#include <vector>

namespace pc_keyboard {

// The typing block, row by row, each row's first scan code.
struct Row {
    std::string_view keys;
    int first_scan;
};
inline constexpr Row kRows[] = {
    {"1234567890-=", 2}, {"qwertyuiop[]", 16}, {"asdfghjkl;'`", 30}, {"\\zxcvbnm,./", 43}};

// Scan code of the key that types `c` (lower case) on a US layout; 0 when there is none.
inline int ScanOf(char c) {
    for (const Row& row : kRows) {
        const auto at = row.keys.find(c);
        if (at != std::string_view::npos) return row.first_scan + static_cast<int>(at);
    }
    return 0;
}

// The keys at the ends of the first two rows give a control character: Escape before the digit
// row, Backspace after it, Tab before the top letter row, Enter after it.
struct ControlKey {
    std::string_view browser;  // KeyboardEvent.code
    char character;
    int scan;
};

inline std::vector<ControlKey> ControlKeys() {
    const auto after = [](const Row& row) {
        return row.first_scan + static_cast<int>(row.keys.size());
    };
    return {{"Escape", 27, kRows[0].first_scan - 1},
            {"Backspace", 8, after(kRows[0])},
            {"Tab", 9, kRows[1].first_scan - 1},
            {"Enter", 13, after(kRows[1])}};
}

// Alt with a digit row key: 120 for 1 on to 129 for 0, then - and =.
inline int AltCodeOfDigitRow(char c) {
    const std::string_view row = "1234567890-=";
    return 120 + static_cast<int>(row.find(c));
}

// A key without a character: 0 and these codes, plain, with Shift, Ctrl and Alt.
struct Extended {
    std::string_view browser;  // KeyboardEvent.code and .key
    std::string_view sdl;      // SDL's name of the key
    int plain, shift, ctrl, alt;
};

inline std::vector<Extended> ExtendedKeys() {
    std::vector<Extended> keys;
    // F1 to F10 in four runs of ten; F11 and F12 came later, with codes from 133 on.
    static constexpr std::string_view kNames[] = {"F1", "F2", "F3", "F4",  "F5",  "F6",
                                                  "F7", "F8", "F9", "F10", "F11", "F12"};
    for (int n = 1; n <= 12; ++n) {
        const std::string_view name = kNames[n - 1];
        if (n <= 10)
            keys.push_back({name, name, 58 + n, 83 + n, 93 + n, 103 + n});
        else
            keys.push_back({name, name, 122 + n, 124 + n, 126 + n, 128 + n});
    }
    // The cursor and editing block: Shift leaves it alone.
    const Extended cursor[] = {
        {"Home", "Home", 71, 71, 119, 151},        {"ArrowUp", "Up", 72, 72, 141, 152},
        {"PageUp", "PageUp", 73, 73, 132, 153},    {"ArrowLeft", "Left", 75, 75, 115, 155},
        {"ArrowRight", "Right", 77, 77, 116, 157}, {"End", "End", 79, 79, 117, 159},
        {"ArrowDown", "Down", 80, 80, 145, 160},   {"PageDown", "PageDown", 81, 81, 118, 161},
        {"Insert", "Insert", 82, 82, 146, 162},    {"Delete", "Delete", 83, 83, 147, 163},
    };
    keys.insert(keys.end(), std::begin(cursor), std::end(cursor));
    return keys;
}

// The keypad with Num Lock off: the cursor key each digit stands for.
struct KeypadKey {
    std::string_view browser;  // KeyboardEvent.code
    std::string_view sdl;      // SDL's name
    std::string_view cursor;   // the browser name of the cursor key it is
};
inline constexpr KeypadKey kKeypad[] = {
    {"Numpad7", "Keypad 7", "Home"},       {"Numpad8", "Keypad 8", "ArrowUp"},
    {"Numpad9", "Keypad 9", "PageUp"},     {"Numpad4", "Keypad 4", "ArrowLeft"},
    {"Numpad6", "Keypad 6", "ArrowRight"}, {"Numpad1", "Keypad 1", "End"},
    {"Numpad2", "Keypad 2", "ArrowDown"},  {"Numpad3", "Keypad 3", "PageDown"},
    {"Numpad0", "Keypad 0", "Insert"},     {"NumpadDecimal", "Keypad .", "Delete"},
};

}  // namespace pc_keyboard
