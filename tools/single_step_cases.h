// The single-step test vectors that kelvaron-6502 checks the processor against (the common
// JSON format: a list of cases, each with a name and an initial and a final state of the
// registers and of the RAM bytes it lists), read from text that may be anything.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace kelvaron {

// Input that cannot be used, in one line: kelvaron-6502 ends with exit code 2.
struct BadInput {
    std::string message;
};

struct SingleStepState {
    uint16_t pc;
    uint8_t s, a, x, y, p;
    std::vector<std::pair<uint16_t, uint8_t>> ram;
};

struct SingleStepCase {
    std::string name;
    SingleStepState initial;
    SingleStepState final;
};

// The cases of one file's text; source names the file in messages. Throws BadInput.
std::vector<SingleStepCase> parse_single_step_cases(std::string_view text,
                                                    const std::string& source);

} // namespace kelvaron
