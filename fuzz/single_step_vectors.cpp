// The single-step vector reader of kelvaron-6502 on arbitrary text: every input is either a
// list of cases or one BadInput, never a crash or another exception.
#include "single_step_cases.h"

#include <cstdint>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    try {
        kelvaron::parse_single_step_cases(
            std::string_view(reinterpret_cast<const char*>(data), size), "input");
    } catch (const kelvaron::BadInput&) {
    }
    return 0;
}
