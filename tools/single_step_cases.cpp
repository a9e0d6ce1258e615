/*
 * Turns JSON text into test cases, checking the type and range of every value it takes before
 * narrowing it. The parser walks the list and has each case's two states built by one helper,
 * which fetches registers by key and RAM pairs by position. The first problem throws BadInput and
 * discards the cases gathered so far. A location string grows on the way down, so the message
 * names the source, the case and the state.
 */
#include "single_step_cases.h"

#include <nlohmann/json.hpp>

namespace kelvaron {
namespace {

using nlohmann::json;

uint32_t number_in(const json& object, const char* key, uint32_t max, const std::string& where) {
    const auto found = object.find(key);
    if (found == object.end()) throw BadInput{where + ": \"" + key + "\" is missing"};
    // Negative numbers and fractions, even 1.0, are not unsigned integers to the library and are
    // refused. The comparison is made in 64 bits, before the cast: 4294967296 would otherwise wrap
    // to 0 and pass.
    if (!found->is_number_unsigned() || found->get<uint64_t>() > max)
        throw BadInput{where + ": \"" + key + "\" is not a number from 0 to " +
                       std::to_string(max)};
    return static_cast<uint32_t>(found->get<uint64_t>());
}

// The same check for a value already in hand, as in RAM pairs, which have no key to look up or to
// name.
uint32_t number_at(const json& value, uint32_t max, const std::string& where) {
    if (!value.is_number_unsigned() || value.get<uint64_t>() > max)
        throw BadInput{where + " is not a number from 0 to " + std::to_string(max)};
    return static_cast<uint32_t>(value.get<uint64_t>());
}

SingleStepState state_from(const json& case_json, const char* key, const std::string& where) {
    const auto found = case_json.find(key);
    if (found == case_json.end() || !found->is_object())
        throw BadInput{where + ": \"" + key + "\" is missing or not an object"};
    const json& j = *found;
    const std::string here = where + " " + key;
    // The values must follow the field order of SingleStepState. The limits given here make the
    // narrowing casts lossless: a "pc" of 65535 passes, 65536 throws.
    SingleStepState state{static_cast<uint16_t>(number_in(j, "pc", 0xFFFF, here)),
                          static_cast<uint8_t>(number_in(j, "s", 0xFF, here)),
                          static_cast<uint8_t>(number_in(j, "a", 0xFF, here)),
                          static_cast<uint8_t>(number_in(j, "x", 0xFF, here)),
                          static_cast<uint8_t>(number_in(j, "y", 0xFF, here)),
                          static_cast<uint8_t>(number_in(j, "p", 0xFF, here)),
                          {}};
    const auto ram = j.find("ram");
    if (ram == j.end() || !ram->is_array())
        throw BadInput{here + ": \"ram\" is missing or not a list"};
    // Entries keep their order and repeated addresses stay; an empty list is accepted.
    for (const json& entry : *ram) {
        if (!entry.is_array() || entry.size() != 2)
            throw BadInput{here + ": a \"ram\" entry is not an [address, value] pair"};
        state.ram.emplace_back(
            static_cast<uint16_t>(number_at(entry[0], 0xFFFF, here + " ram address")),
            static_cast<uint8_t>(number_at(entry[1], 0xFF, here + " ram value")));
    }
    return state;
}

} // namespace

std::vector<SingleStepCase> parse_single_step_cases(std::string_view text,
                                                    const std::string& source) {
    // The last argument turns parse exceptions off, so malformed text comes back as a discarded
    // value and is reported as BadInput.
    const json document = json::parse(text.begin(), text.end(), nullptr, false);
    if (document.is_discarded()) throw BadInput{"\"" + source + "\" is not valid JSON"};
    if (!document.is_array()) throw BadInput{"\"" + source + "\" is not a list of cases"};
    std::vector<SingleStepCase> cases;
    for (std::size_t i = 0; i < document.size(); ++i) {
        const json& j = document[i];
        // Cases are counted from 0 in messages.
        const std::string where = "\"" + source + "\" case " + std::to_string(i);
        if (!j.is_object()) throw BadInput{where + " is not an object"};
        const auto name = j.find("name");
        if (name == j.end() || !name->is_string())
            throw BadInput{where + ": \"name\" is missing or not a string"};
        cases.push_back({name->get<std::string>(), state_from(j, "initial", where),
                         state_from(j, "final", where)});
    }
    return cases;
}

} // namespace kelvaron
