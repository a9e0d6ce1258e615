// kelvaron: the emulator in a desktop window. The command line is the option letters.
#include "hosts/sdl/desktop.h"

#include <string>
#include <vector>

int main(int argc, char** argv) {
    return kelvaron::run_desktop(std::vector<std::string>(argv + 1, argv + argc));
}
