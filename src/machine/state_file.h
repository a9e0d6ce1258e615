// The container of a save state: a fixed header (magic, format version, the machine's adapter
// kind and options, the file's size, the program version), then tagged sections, each with its
// length, then a CRC-32 of everything before it. Numbers are little-endian. The writer and the
// reader offer the same field operations, so that one list of fields per section serves both
// directions (state_sections.cpp); the layout is described in docs/save-state.md.
#pragma once

#include <array>
#include <concepts>
#include <cstddef>
#include <cstdint>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

namespace kelvaron {

constexpr std::array<uint8_t, 8> STATE_MAGIC{'K', 'V', 'S', 'T', 'A', 'T', 'E', 0x1A};
// Raised whenever a reader of the previous version would misread a file of this one.
constexpr uint16_t STATE_FORMAT_VERSION = 2;
constexpr std::size_t STATE_HEADER_SIZE = 32;
constexpr std::size_t SECTION_HEADER_SIZE = 8;
constexpr std::size_t STATE_CRC_SIZE = 4;
constexpr std::size_t PROGRAM_VERSION_SIZE = 16;
// Far above any state this program writes; a larger file is not read into memory at all.
constexpr std::size_t MAX_STATE_FILE_SIZE = 16 << 20;

struct StateHeader {
    uint16_t format_version = STATE_FORMAT_VERSION;
    uint8_t adapter_kind = 0;
    uint8_t start_options = 0;
    std::string program_version;
};

// A section's tag: four ASCII characters, such as "CPU ".
using SectionTag = char[5];

// What is wrong with a file, as the one line the user sees.
struct StateFormatError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

class StateWriter {
  public:
    explicit StateWriter(const StateHeader& header);

    template <class Fields> void section(const SectionTag& tag, Fields&& fields) {
        const std::size_t start = begin_section(tag);
        fields();
        end_section(start);
    }

    template <std::integral T> void number(const T& value) {
        for (std::size_t i = 0; i < sizeof(T); ++i)
            bytes_.push_back(static_cast<uint8_t>(static_cast<uint64_t>(value) >> (8 * i)));
    }
    void flag(const bool& value) { bytes_.push_back(value ? 1 : 0); }
    template <class Enum> void choice(const Enum& value, Enum /*last*/) {
        bytes_.push_back(static_cast<uint8_t>(value));
    }
    template <std::size_t N> void chars(const std::array<char, N>& text) {
        bytes_.insert(bytes_.end(), text.begin(), text.end());
    }
    // Exactly size bytes: the caller's block is of that size.
    void block(const std::span<const uint8_t>& data, std::size_t size);

    // The finished file, with its size in the header and the CRC at the end.
    std::vector<uint8_t> finish();

  private:
    std::size_t begin_section(const SectionTag& tag);
    void end_section(std::size_t start);

    std::vector<uint8_t> bytes_;
};

class StateReader {
  public:
    // Checks the magic, the version, the size and the CRC, and finds the sections, before
    // anything is decoded; throws StateFormatError.
    explicit StateReader(std::span<const uint8_t> file);

    const StateHeader& header() const { return header_; }

    // Reads the section's fields; it must be there, and its length must be what they take.
    template <class Fields> void section(const SectionTag& tag, Fields&& fields) {
        enter_section(tag);
        fields();
        leave_section();
    }

    template <std::integral T> void number(T& value) {
        uint64_t bits = 0;
        if (const uint8_t* bytes = take(sizeof(T)))
            for (std::size_t i = 0; i < sizeof(T); ++i)
                bits |= static_cast<uint64_t>(bytes[i]) << (8 * i);
        value = static_cast<T>(bits);
    }
    void flag(bool& value);
    template <class Enum> void choice(Enum& value, Enum last) {
        uint8_t raw = 0;
        number(raw);
        if (raw > static_cast<uint8_t>(last)) impossible_value_ = true;
        value = static_cast<Enum>(raw);
    }
    template <std::size_t N> void chars(std::array<char, N>& text) {
        if (const uint8_t* bytes = take(N))
            for (std::size_t i = 0; i < N; ++i)
                text[i] = static_cast<char>(bytes[i]);
    }
    void block(std::span<const uint8_t>& data, std::size_t size);

    // Throws when the file holds a section that no one read.
    void finish() const;

  private:
    struct Section {
        std::string tag;
        std::span<const uint8_t> payload;
        bool read = false;
    };

    void enter_section(const SectionTag& tag);
    void leave_section();
    // The next count bytes of the section, or null past its end (counted all the same, so
    // that leave_section can tell the size the fields take).
    const uint8_t* take(std::size_t count);

    StateHeader header_;
    std::vector<Section> sections_;
    const Section* current_ = nullptr;
    std::size_t cursor_ = 0;
    // Reported once the section's size is known to be right, since a wrong size shifts
    // every field after it.
    bool impossible_value_ = false;
};

} // namespace kelvaron
