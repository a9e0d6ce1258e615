// The conditions of breakpoints and watchpoints, as an editor sends them: comparisons of a
// register, the byte at an address or the value a watched access carried, joined by "&&"
// ("A == $41 && $06 >= 3", "value & $80"), and hit counts ("5": the fifth hit only, ">= 5",
// "> 5", "< 5", "<= 5", "% 5": every fifth).
#pragma once

#include "cpu/processor_state.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace kelvaron::debug {

enum class Compare : uint8_t {
    equal,
    not_equal,
    less,
    less_equal,
    greater,
    greater_equal,
    any_bit
};

enum class Register : uint8_t { a, x, y, s, p, pc };

// The byte at an address, read the way the debugger reads: from the memory image, which holds
// what a read would see, without a soft switch's side effect.
struct ByteAt {
    uint16_t address;
};

// What a watched access read or wrote.
struct AccessValue {};

struct Comparison {
    std::variant<Register, ByteAt, AccessValue> left;
    Compare compare;
    uint16_t right;
};

struct Condition {
    std::vector<Comparison> all; // every one must hold
};

struct HitCondition {
    enum class Kind : uint8_t { equal, greater_equal, greater, less, less_equal, every } kind;
    uint32_t count;
};

// Parses or says in one line what is wrong. Numbers are $HEX, 0xHEX, %BINARY or decimal;
// registers A X Y S P PC, in any case; P is the status byte in the 6502's order.
std::variant<Condition, std::string> parse_condition(std::string_view text);
std::variant<HitCondition, std::string> parse_hit_condition(std::string_view text);

// access_value is the byte of the access, for the conditions of watchpoints.
bool holds(const Condition& condition, const ProcessorState& cpu, const uint8_t* memory_image,
           std::optional<uint8_t> access_value = std::nullopt);
// hits counts this hit too.
bool holds(const HitCondition& condition, uint32_t hits);

} // namespace kelvaron::debug
