/*
 * Builds a save state in memory and takes one apart again. The writer appends the header and the
 * sections to one byte vector, leaving zeros for the lengths and the file size until they are
 * known; finish() adds the CRC-32 last. The reader checks the container in its constructor and
 * keeps a view of each section, so the file's bytes must outlive it. Fields are then read through
 * a cursor that starts again at each section entered.
 */
#include "machine/state_file.h"

#include "machine/crc32.h"

#include <algorithm>
#include <cstring>

namespace kelvaron {
namespace {

// These offsets must match the order in which the StateWriter constructor appends the header; the
// program version's 16 bytes from offset 16 end it at byte 32.
constexpr std::size_t VERSION_OFFSET = 8;
constexpr std::size_t ADAPTER_OFFSET = 10;
constexpr std::size_t OPTIONS_OFFSET = 11;
constexpr std::size_t SIZE_OFFSET = 12;
constexpr std::size_t PROGRAM_VERSION_OFFSET = 16;

// The top byte is made unsigned before its shift, since 0x80 or more moved up 24 bits does not fit
// an int. Bytes 2C 01 00 00 give 300.
uint32_t get32(std::span<const uint8_t> bytes, std::size_t at) {
    return static_cast<uint32_t>(bytes[at] | bytes[at + 1] << 8 | bytes[at + 2] << 16 |
                                 static_cast<uint32_t>(bytes[at + 3]) << 24);
}

void put32(std::vector<uint8_t>& bytes, std::size_t at, uint32_t value) {
    for (std::size_t i = 0; i < 4; ++i)
        bytes[at + i] = static_cast<uint8_t>(value >> (8 * i));
}

std::string tag_text(const char* tag) {
    return std::string(tag, 4);
}

std::string quoted(const std::string& tag) {
    return "\"" + tag + "\"";
}

} // namespace

StateWriter::StateWriter(const StateHeader& header) {
    bytes_.assign(STATE_MAGIC.begin(), STATE_MAGIC.end());
    number(header.format_version);
    number(header.adapter_kind);
    number(header.start_options);
    number(uint32_t{0}); // the size, once known
    // At most 15 characters go into the zeroed array, so a longer version is cut and the field
    // still ends in a zero.
    std::array<char, PROGRAM_VERSION_SIZE> version{};
    std::copy_n(header.program_version.begin(),
                std::min(header.program_version.size(), PROGRAM_VERSION_SIZE - 1), version.begin());
    chars(version);
}

void StateWriter::block(const std::span<const uint8_t>& data, std::size_t size) {
    // A block of another size would put every later field in the wrong place.
    if (data.size() != size) throw std::logic_error("save state block of the wrong size");
    bytes_.insert(bytes_.end(), data.begin(), data.end());
}

// Returns the position of the payload's first byte, just past the length field; end_section goes
// back 4 bytes from there to fill the length in.
std::size_t StateWriter::begin_section(const SectionTag& tag) {
    bytes_.insert(bytes_.end(), tag, tag + 4);
    number(uint32_t{0});
    return bytes_.size();
}

void StateWriter::end_section(std::size_t start) {
    put32(bytes_, start - 4, static_cast<uint32_t>(bytes_.size() - start));
}

std::vector<uint8_t> StateWriter::finish() {
    // The size counts the CRC that is still to be added, and must be in place before the CRC is
    // computed, because the CRC covers it. The vector is moved out, so the writer is spent
    // afterwards.
    put32(bytes_, SIZE_OFFSET, static_cast<uint32_t>(bytes_.size() + STATE_CRC_SIZE));
    number(crc32(bytes_));
    return std::move(bytes_);
}

StateReader::StateReader(std::span<const uint8_t> file) {
    // Only the bytes present are compared, so a file that breaks off inside the magic, or an empty
    // one, is reported as cut short and not as foreign.
    const std::size_t magic_bytes = std::min(file.size(), STATE_MAGIC.size());
    if (!std::equal(file.begin(), file.begin() + static_cast<std::ptrdiff_t>(magic_bytes),
                    STATE_MAGIC.begin()))
        throw StateFormatError("not a Kelvaron save state");
    if (file.size() < STATE_HEADER_SIZE + STATE_CRC_SIZE)
        throw StateFormatError("the file is cut short (" + std::to_string(file.size()) + " bytes)");
    // The version is judged before the size and the CRC, so that a file of another format is
    // refused by its format number.
    header_.format_version =
        static_cast<uint16_t>(file[VERSION_OFFSET] | file[VERSION_OFFSET + 1] << 8);
    if (header_.format_version > STATE_FORMAT_VERSION)
        throw StateFormatError("saved in format " + std::to_string(header_.format_version) +
                               " by a newer Kelvaron; this one reads format " +
                               std::to_string(STATE_FORMAT_VERSION));
    if (header_.format_version < STATE_FORMAT_VERSION)
        throw StateFormatError("saved in format " + std::to_string(header_.format_version) +
                               " by an older Kelvaron, which kept the cards in fixed places; "
                               "this one reads format " +
                               std::to_string(STATE_FORMAT_VERSION) + " only");
    const uint32_t size = get32(file, SIZE_OFFSET);
    if (size != file.size())
        throw StateFormatError("the file has " + std::to_string(file.size()) +
                               " bytes where its header says " + std::to_string(size) +
                               (size > file.size() ? " (cut short)" : ""));
    const std::size_t body = file.size() - STATE_CRC_SIZE;
    if (crc32(file.first(body)) != get32(file, body))
        throw StateFormatError("the file is damaged (its CRC-32 does not match)");
    header_.adapter_kind = file[ADAPTER_OFFSET];
    header_.start_options = file[OPTIONS_OFFSET];
    const auto* version = reinterpret_cast<const char*>(file.data() + PROGRAM_VERSION_OFFSET);
    // The field may fill all 16 bytes with no zero; strnlen stops at its end.
    header_.program_version.assign(version, ::strnlen(version, PROGRAM_VERSION_SIZE));

    for (std::size_t at = STATE_HEADER_SIZE; at < body;) {
        if (body - at < SECTION_HEADER_SIZE)
            throw StateFormatError("a section header is cut short at byte " + std::to_string(at));
        const std::string tag = tag_text(reinterpret_cast<const char*>(file.data() + at));
        const uint32_t length = get32(file, at + 4);
        at += SECTION_HEADER_SIZE;
        // Comparing with the bytes left, instead of adding length to the position, cannot
        // overflow; the loop keeps the position at or below body.
        if (length > body - at)
            throw StateFormatError("section " + quoted(tag) + " runs past the end of the file");
        const bool seen = std::any_of(sections_.begin(), sections_.end(),
                                      [&](const Section& s) { return s.tag == tag; });
        if (seen) throw StateFormatError("section " + quoted(tag) + " appears twice");
        sections_.push_back({tag, file.subspan(at, length)});
        at += length;
    }
}

void StateReader::enter_section(const SectionTag& tag) {
    const std::string name = tag_text(tag);
    const auto found = std::find_if(sections_.begin(), sections_.end(),
                                    [&](const Section& s) { return s.tag == name; });
    if (found == sections_.end()) throw StateFormatError("section " + quoted(name) + " is missing");
    found->read = true;
    current_ = &*found;
    cursor_ = 0;
    impossible_value_ = false;
}

void StateReader::leave_section() {
    // Fields that take 12 bytes from a payload of 10 end up here with the cursor at 12.
    if (cursor_ != current_->payload.size())
        throw StateFormatError("section " + quoted(current_->tag) + " has " +
                               std::to_string(current_->payload.size()) + " bytes, not " +
                               std::to_string(cursor_));
    if (impossible_value_)
        throw StateFormatError("section " + quoted(current_->tag) + " holds an impossible value");
    current_ = nullptr;
}

const uint8_t* StateReader::take(std::size_t count) {
    const std::size_t at = cursor_;
    cursor_ += count;
    // The cursor does not go back within a section, so once one field runs past the end every
    // later one that takes bytes gets null as well, and numbers read as 0.
    if (cursor_ > current_->payload.size()) return nullptr;
    return current_->payload.data() + at;
}

void StateReader::flag(bool& value) {
    uint8_t raw = 0;
    number(raw);
    if (raw > 1) impossible_value_ = true;
    value = raw != 0;
}

void StateReader::block(std::span<const uint8_t>& data, std::size_t size) {
    // The result is a view into the file, not a copy.
    const uint8_t* bytes = take(size);
    data = bytes ? std::span<const uint8_t>(bytes, size) : std::span<const uint8_t>();
}

void StateReader::finish() const {
    for (const Section& section : sections_)
        if (!section.read) throw StateFormatError("unknown section " + quoted(section.tag));
}

} // namespace kelvaron
