/*
 * Turns the text of conditions and hit counts into plain data and tests that data against the
 * machine. Both parsers move a Cursor along the text and answer either the parsed form or a
 * message that quotes from the input. The two holds() overloads change nothing: one weighs
 * registers, memory bytes and an access's value, the other a hit count that its caller keeps. They
 * rely on the ranges checked while parsing.
 */
#include "cpu/debug_conditions.h"

#include "cpu/status_tables.h"

#include <cctype>
#include <charconv>

namespace kelvaron::debug {
namespace {

// The text still to be parsed. A successful read shortens the view from the front; the characters
// belong to the caller and must outlive it.
struct Cursor {
    std::string_view text;

    void skip_blanks() {
        while (!text.empty() && std::isspace(static_cast<unsigned char>(text.front())))
            text.remove_prefix(1);
    }
    // Matches a bare prefix, case included, with no word boundary, so a longer word must be tried
    // before one that begins it.
    bool take(std::string_view word) {
        skip_blanks();
        if (!text.starts_with(word)) return false;
        text.remove_prefix(word.size());
        return true;
    }
    bool at_end() {
        skip_blanks();
        return text.empty();
    }

    // Decimal unless a prefix says otherwise: "$1F" and "0x1F" give 31, "%101" gives 5. Reading
    // ends at the first character that is no digit of the base, which stays for the caller. No
    // digits, a sign or a value above 32 bits gives nullopt, with the prefix already consumed.
    std::optional<uint32_t> number() {
        skip_blanks();
        int base = 10;
        if (take("$") || take("0x") || take("0X"))
            base = 16;
        else if (take("%"))
            base = 2;
        uint32_t value = 0;
        const auto [end, error] =
            std::from_chars(text.data(), text.data() + text.size(), value, base);
        if (error != std::errc{}) return std::nullopt;
        text.remove_prefix(static_cast<std::size_t>(end - text.data()));
        return value;
    }

    // A register name, whole: "PC" but not the start of "PCX".
    std::optional<Register> register_name() {
        skip_blanks();
        std::size_t length = 0;
        while (length < text.size() && std::isalpha(static_cast<unsigned char>(text[length])))
            ++length;
        // Upper-cased so that "pc" matches too. Letters are consumed only on a match, which lets
        // parse_condition() try a number next.
        std::string name;
        for (std::size_t i = 0; i < length; ++i)
            name += static_cast<char>(std::toupper(static_cast<unsigned char>(text[i])));
        static constexpr std::pair<std::string_view, Register> NAMES[] = {
            {"A", Register::a}, {"X", Register::x}, {"Y", Register::y},
            {"S", Register::s}, {"P", Register::p}, {"PC", Register::pc}};
        for (const auto& [word, reg] : NAMES) {
            if (name != word) continue;
            text.remove_prefix(length);
            return reg;
        }
        return std::nullopt;
    }
};

std::optional<Compare> comparison_operator(Cursor& c) {
    // The two-character operators first.
    static constexpr std::pair<std::string_view, Compare> OPERATORS[] = {
        {"==", Compare::equal},         {"!=", Compare::not_equal}, {"<=", Compare::less_equal},
        {">=", Compare::greater_equal}, {"<", Compare::less},       {">", Compare::greater},
        {"&", Compare::any_bit},
    };
    // Were "<" tried first, "<=" would leave "=" behind and number() would fail on it.
    for (const auto& [word, compare] : OPERATORS)
        if (c.take(word)) return compare;
    return std::nullopt;
}

bool compare(Compare how, uint16_t left, uint16_t right) {
    switch (how) {
    case Compare::equal: return left == right;
    case Compare::not_equal: return left != right;
    case Compare::less: return left < right;
    case Compare::less_equal: return left <= right;
    case Compare::greater: return left > right;
    case Compare::greater_equal: return left >= right;
    case Compare::any_bit: return (left & right) != 0;
    }
    return false;
}

uint16_t register_value(Register reg, const ProcessorState& cpu) {
    switch (reg) {
    case Register::a: return cpu.a;
    case Register::x: return cpu.x;
    case Register::y: return cpu.y;
    case Register::s: return cpu.s;
    // Bit 5 is kept clear in internal_status and maps to bit 5, so P reads with it set: with Z
    // alone, 0x40 | 0x20 becomes $22.
    case Register::p: return STATUS_TO_6502[cpu.internal_status | 0x20];
    case Register::pc: return cpu.pc;
    }
    return 0;
}

} // namespace

// Accepts one or more comparisons joined by "&&"; there is no "or". Empty text fails at the first
// operand, as does a trailing "&&".
std::variant<Condition, std::string> parse_condition(std::string_view text) {
    Cursor c{text};
    Condition condition;
    do {
        Comparison comparison{};
        if (c.take("value") || c.take("VALUE")) {
            comparison.left = AccessValue{};
        } else if (const std::optional<Register> reg = c.register_name()) {
            comparison.left = *reg;
        } else if (const std::optional<uint32_t> address = c.number();
                   address && *address <= 0xFFFF) {
            comparison.left = ByteAt{static_cast<uint16_t>(*address)};
        } else {
            return "a condition compares A, X, Y, S, P, PC, value or an address: " +
                   std::string(text);
        }
        const std::optional<Compare> how = comparison_operator(c);
        // Empty when the operator is missing too, so the test below covers both and *how can be
        // read after it.
        const std::optional<uint32_t> right = how ? c.number() : std::nullopt;
        if (!right || *right > 0xFFFF)
            return "a condition needs ==, !=, <, <=, >, >= or & and a number: " + std::string(text);
        comparison.compare = *how;
        comparison.right = static_cast<uint16_t>(*right);
        condition.all.push_back(comparison);
    } while (c.take("&&"));
    if (!c.at_end()) return "unexpected text in the condition: " + std::string(c.text);
    return condition;
}

// A bare number means equal: "3" picks the third hit alone, ">=3" the third and later. A leading
// "%" is taken as the kind before number() can see a binary prefix, so "%10" is each tenth hit,
// not each second.
std::variant<HitCondition, std::string> parse_hit_condition(std::string_view text) {
    Cursor c{text};
    static constexpr std::pair<std::string_view, HitCondition::Kind> PREFIXES[] = {
        {">=", HitCondition::Kind::greater_equal}, {"<=", HitCondition::Kind::less_equal},
        {"==", HitCondition::Kind::equal},         {">", HitCondition::Kind::greater},
        {"<", HitCondition::Kind::less},           {"%", HitCondition::Kind::every},
        {"=", HitCondition::Kind::equal},
    };
    HitCondition::Kind kind = HitCondition::Kind::equal;
    for (const auto& [word, k] : PREFIXES) {
        if (!c.take(word)) continue;
        kind = k;
        break;
    }
    const std::optional<uint32_t> count = c.number();
    // Zero is refused for "%" because holds() takes the remainder by it.
    if (!count || !c.at_end() || (kind == HitCondition::Kind::every && *count == 0))
        return "a hit count is a number, with >=, >, <, <=, == or % in front: " + std::string(text);
    return HitCondition{kind, *count};
}

// The comparisons are joined by "and", so an empty list holds. memory_image is indexed by a full
// 16-bit address and must span 65,536 bytes.
bool holds(const Condition& condition, const ProcessorState& cpu, const uint8_t* memory_image,
           std::optional<uint8_t> access_value) {
    for (const Comparison& comparison : condition.all) {
        uint16_t left = 0;
        if (const auto* reg = std::get_if<Register>(&comparison.left))
            left = register_value(*reg, cpu);
        else if (const auto* byte = std::get_if<ByteAt>(&comparison.left))
            left = memory_image[byte->address];
        else if (access_value)
            left = *access_value;
        else
            return false; // "value" outside a watchpoint
        if (!compare(comparison.compare, left, comparison.right)) return false;
    }
    return true;
}

// hits already includes the current one: with every and a count of 3 this holds at 3, 6 and 9.
bool holds(const HitCondition& condition, uint32_t hits) {
    switch (condition.kind) {
    case HitCondition::Kind::equal: return hits == condition.count;
    case HitCondition::Kind::greater_equal: return hits >= condition.count;
    case HitCondition::Kind::greater: return hits > condition.count;
    case HitCondition::Kind::less: return hits < condition.count;
    case HitCondition::Kind::less_equal: return hits <= condition.count;
    case HitCondition::Kind::every: return hits % condition.count == 0;
    }
    return false;
}

} // namespace kelvaron::debug
