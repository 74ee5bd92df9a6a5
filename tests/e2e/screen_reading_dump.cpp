// What the native program gives a screen reader for a key script, as the browser test expects
// the page's canvas to be named:
//   screen_reading_dump ADAPTER KEYS
// Prints the picture's accessible name after the keys, one line.
#include <iostream>
#include <string>

#include "harness.hpp"
#include "platform/picture/screen_reading.hpp"

int main(int argc, char** argv) {
    if (argc != 3) {
        std::cerr << "usage: screen_reading_dump ADAPTER KEYS\n";
        return 2;
    }
    testing_support::Setup setup;
    setup.adapter = argv[1];
    const auto run = testing_support::RunProgram(argv[2], setup);
    std::cout << platform::ScreenLabel(platform::Phrases(run.screen.texts)) << '\n';
    return 0;
}
