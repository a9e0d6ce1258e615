/*
 * Holds the state of an emulated CGA or EGA and applies BIOS calls, port writes and memory
 * accesses to it. A mode set loads the register defaults; update_window then derives from them the
 * address window, offset mask and odd/even flag that read and write go through. Teletype output
 * and scrolling take the same path, so they follow the map mask and read map in force. Restoring a
 * save state sets the registers and derives the window again.
 */
#include "adapter/adapter.h"

#include <cstring>

namespace kelvaron {
namespace {

constexpr uint8_t BLANK_CHARACTER = 0x20;
constexpr uint8_t BLANK_ATTRIBUTE = 0x07;
constexpr uint16_t DEFAULT_CURSOR = 0x0607;

bool is_text_mode(uint8_t mode) {
    return mode == 0x00 || mode == 0x03;
}

// What the BIOS writes to the CGA mode control port for each mode: 40x25 colour text with
// blink, 80x25 colour text with blink, 320x200 graphics.
uint8_t cga_mode_control_for(uint8_t mode) {
    switch (mode) {
    case 0x00: return 0x2C;
    case 0x03: return 0x29;
    default: return 0x2A;
    }
}

// The EGA BIOS palettes: 64-colour values for the 350-line text modes of an enhanced display,
// 16-colour values everywhere else.
constexpr std::array<uint8_t, PALETTE_REGISTERS> ENHANCED_TEXT_PALETTE{
    0x00, 0x01, 0x02, 0x03, 0x04, 0x05, 0x14, 0x07, 0x38,
    0x39, 0x3A, 0x3B, 0x3C, 0x3D, 0x3E, 0x3F, 0x00};
constexpr std::array<uint8_t, PALETTE_REGISTERS> STANDARD_PALETTE{
    0x00, 0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x10,
    0x11, 0x12, 0x13, 0x14, 0x15, 0x16, 0x17, 0x00};
constexpr std::array<uint8_t, PALETTE_REGISTERS> CGA_GRAPHICS_PALETTE{
    0x00, 0x13, 0x15, 0x17, 0x02, 0x04, 0x06, 0x07, 0x10,
    0x11, 0x12, 0x13, 0x14, 0x15, 0x16, 0x17, 0x00};

} // namespace

Adapter::Adapter(AdapterChoice kind) : kind_(kind), memory_(std::make_unique<Memory>()) {
    bios_set_mode(0x03);
}

void Adapter::bios_set_mode(uint8_t al) {
    const uint8_t mode = al & 0x7F;
    const bool text = is_text_mode(mode);
    // Returns before anything is stored, so a refused mode leaves registers, cursor and memory as
    // they were.
    if (!text && mode != 0x04 && !(mode == 0x0D && is_ega())) return;
    mode_ = mode;
    // Mode 0Dh has no CGA control value, so the data byte keeps that of the mode before it.
    if (mode != 0x0D) bios_cga_mode_byte_ = cga_mode_control_for(mode);
    if (is_ega()) {
        // Bits 2-3 select the window and bit 1 odd/even: 0Eh and 0Fh give B8000h with odd/even,
        // 05h gives A0000h without it.
        miscellaneous_ = text ? 0x0E : mode == 0x04 ? 0x0F : 0x05;
        // Odd/even modes need only planes 0 and 1; in mode 0Dh a processor write reaches all four
        // planes.
        map_mask_ = mode == 0x0D ? 0x0F : 0x03;
        read_map_ = 0;
        blink_ = true;
        load_default_palette(mode);
    } else {
        cga_mode_control_ = bios_cga_mode_byte_;
    }
    // Has to follow the miscellaneous register, from which an EGA's window is derived.
    update_window();
    start_high_ = 0;
    start_low_ = 0;
    cursor_shape_ = DEFAULT_CURSOR;
    put_cursor(0, 0);
    if ((al & 0x80) == 0) clear_memory(text);
}

void Adapter::load_default_palette(uint8_t mode) {
    // Only the ega kind gets the enhanced text palette; ega_normal uses the standard one in text
    // modes too.
    const auto& registers = mode == 0x04 ? CGA_GRAPHICS_PALETTE
                            : is_text_mode(mode) && kind_ == AdapterChoice::ega
                                ? ENHANCED_TEXT_PALETTE
                                : STANDARD_PALETTE;
    for (std::size_t i = 0; i < PALETTE_REGISTERS; ++i)
        palette_[i] = registers[i];
}

void Adapter::clear_memory(bool text) {
    if (!is_ega()) {
        // A CGA keeps characters at even and attributes at odd offsets of the one plane, so a
        // blank cell is 20h, 07h in sequence.
        for (std::size_t i = 0; i < CGA_MEMORY_SIZE; ++i)
            store(0, static_cast<uint32_t>(i),
                  text ? (i & 1 ? BLANK_ATTRIBUTE : BLANK_CHARACTER) : 0);
        return;
    }
    // A mode set clears all 256 KB: a fill per plane rather than a store per byte.
    std::memset(memory_->planes[0], text ? BLANK_CHARACTER : 0, PLANE_SIZE);
    // An EGA splits each text cell over two planes at the same even offset: B8002h and B8003h both
    // map to offset 2, the character in plane 0 and the attribute in plane 1.
    std::memset(memory_->planes[1], text ? BLANK_ATTRIBUTE : 0, PLANE_SIZE);
    std::memset(memory_->planes[2], 0, PLANE_SIZE);
    std::memset(memory_->planes[3], 0, PLANE_SIZE);
}

void Adapter::update_window() {
    if (!is_ega()) {
        window_base_ = CGA_MEMORY;
        window_size_ = 0x8000;
        // The window is 32 KB over 16 KB of memory, so the contents appear twice: BC000h gives
        // offset 4000h, which the mask turns into 0.
        offset_mask_ = CGA_MEMORY_SIZE - 1;
        odd_even_ = false;
        // Fixes reads and writes to plane 0, the only one a CGA uses.
        map_mask_ = 0x01;
        read_map_ = 0;
        return;
    }
    static constexpr uint32_t BASES[4] = {EGA_MEMORY, EGA_MEMORY, 0xB0000, CGA_MEMORY};
    static constexpr uint32_t SIZES[4] = {0x20000, 0x10000, 0x8000, 0x8000};
    // For example 0Eh gives 3, the 32 KB at B8000h, and 05h gives 1, the 64 KB at A0000h. With 0
    // the window is 128 KB, and its upper half wraps onto the same plane offsets.
    const unsigned map = (miscellaneous_ >> 2) & 3;
    window_base_ = BASES[map];
    window_size_ = SIZES[map];
    offset_mask_ = PLANE_SIZE - 1;
    odd_even_ = (miscellaneous_ & 0x02) != 0;
}

void Adapter::put_cursor(int row, int column) {
    cursor_row_ = static_cast<uint8_t>(row);
    cursor_column_ = static_cast<uint8_t>(column);
}

void Adapter::bios_teletype(uint8_t character) {
    const uint8_t mode = bios_mode();
    if (!is_text_mode(mode)) return;
    const int columns = mode == 0x00 ? 40 : 80;
    int row = cursor_row();
    int column = cursor_column();
    switch (character) {
    case '\r': column = 0; break;
    case '\n': ++row; break;
    case 0x08:
        if (column > 0) --column;
        break;
    case 0x07: break;
    default:
        // Only the character byte is written; the cell keeps its attribute. At 80 columns, row 1,
        // column 5 is cell 85, at B80AAh.
        write(CGA_MEMORY + static_cast<uint32_t>(row * columns + column) * 2, character);
        // The wrap happens at once, not at the next character, so filling the bottom right cell
        // already scrolls the screen.
        if (++column == columns) {
            column = 0;
            ++row;
        }
    }
    // One call moves down by at most one row, so from a row on the screen an equality test is
    // enough.
    if (row == TEXT_ROWS) {
        row = TEXT_ROWS - 1;
        scroll_text_up(columns, column);
    }
    put_cursor(row, column);
}

void Adapter::scroll_text_up(int columns, int cursor_column) {
    const uint32_t row_bytes = static_cast<uint32_t>(columns) * 2;
    const uint32_t last_row = CGA_MEMORY + (TEXT_ROWS - 1) * row_bytes;
    // Has to be read before the last row is blanked. The column is the one after the move, so
    // after a wrap it is column 0.
    const uint8_t attribute = read(last_row + static_cast<uint32_t>(cursor_column) * 2 + 1);
    // Ascending order matters: each source byte lies one row ahead and is read before the copy
    // overwrites it.
    for (uint32_t address = CGA_MEMORY; address < last_row; ++address)
        write(address, read(address + row_bytes));
    for (uint32_t i = 0; i < row_bytes; i += 2)
        write16(last_row + i, static_cast<uint16_t>(attribute << 8 | BLANK_CHARACTER));
}

void Adapter::bios_set_palette(const std::array<uint8_t, PALETTE_REGISTERS>& registers) {
    if (!is_ega()) return;
    for (std::size_t i = 0; i < PALETTE_REGISTERS; ++i)
        palette_[i] = registers[i];
}

void Adapter::bios_set_blink(uint8_t bl) {
    if (is_ega()) blink_ = (bl & 1) != 0;
}

EgaInformation Adapter::bios_ega_information(uint8_t bh) const {
    switch (kind_) {
    case AdapterChoice::ega: return {0x00, 9};
    case AdapterChoice::ega_normal: return {0x00, 6};
    case AdapterChoice::cga: break;
    }
    return {bh, 0};
}

// Leaves bios_cga_mode_byte_ alone, so the BIOS data byte and the register can differ after a
// direct port write.
void Adapter::write_cga_mode_control(uint8_t value) {
    if (!is_ega()) cga_mode_control_ = value;
}

void Adapter::write_crtc(uint8_t index, uint8_t value) {
    if (index == 0x0C) start_high_ = value;
    if (index == 0x0D) start_low_ = value;
}

void Adapter::set_miscellaneous(uint8_t value) {
    miscellaneous_ = value;
    update_window();
}

void Adapter::write_run(uint32_t address, const uint8_t* bytes, std::size_t count) {
    // Unsigned: an address below the window wraps to a huge offset and fails the range test that
    // follows.
    const uint32_t first = address - window_base_;
    // The fast path needs the whole run inside the window. With a 10000h window and first at
    // FFF0h, 10h bytes fit; a run of 20h goes byte by byte, and write drops those past the end.
    if (odd_even_ || first >= window_size_ || window_size_ - first < count) {
        for (std::size_t i = 0; i < count; ++i)
            write(address + static_cast<uint32_t>(i), bytes[i]);
        return;
    }
    for (unsigned plane = 0; plane < 4; ++plane) {
        if (((map_mask_ >> plane) & 1) == 0) continue;
        for (std::size_t i = 0; i < count; ++i)
            store(plane, (first + static_cast<uint32_t>(i)) & offset_mask_, bytes[i]);
    }
}

// A CGA is judged by its control register, which a port write can change: 29h gives 80, 2Ch gives
// 40, and 2Ah has the graphics bit and gives 0. An EGA is judged by its BIOS mode.
int Adapter::text_columns() const {
    if (!is_ega()) {
        const uint8_t control = cga_mode_control();
        if ((control & 0x02) != 0) return 0;
        return (control & 0x01) != 0 ? 80 : 40;
    }
    const uint8_t mode = bios_mode();
    return mode == 0x00 ? 40 : mode == 0x03 ? 80 : 0;
}

std::vector<uint8_t> Adapter::dump(bool ega_planes) const {
    std::vector<uint8_t> bytes;
    if (ega_planes) {
        bytes.reserve(4 * PLANE_SIZE);
        for (unsigned plane = 0; plane < 4; ++plane)
            for (uint32_t i = 0; i < PLANE_SIZE; ++i)
                bytes.push_back(plane_byte(plane, i));
        return bytes;
    }
    bytes.reserve(CGA_MEMORY_SIZE);
    // Goes through the processor's window, so an EGA whose window does not cover B8000h, as in
    // mode 0Dh, yields FFh bytes.
    for (uint32_t i = 0; i < CGA_MEMORY_SIZE; ++i)
        bytes.push_back(read(CGA_MEMORY + i));
    return bytes;
}

AdapterRegisters Adapter::registers() const {
    // Filled by position, so the order has to match the fields of AdapterRegisters.
    return {mode_,      palette_,      blink_,        cga_mode_control_, start_high_,
            start_low_, cursor_shape_, cursor_row_,   cursor_column_,    bios_cga_mode_byte_,
            map_mask_,  read_map_,     miscellaneous_};
}

void Adapter::restore_registers(const AdapterRegisters& r) {
    mode_ = r.mode;
    palette_ = r.palette;
    blink_ = r.blink;
    cga_mode_control_ = r.cga_mode_control;
    start_high_ = r.start_high;
    start_low_ = r.start_low;
    cursor_shape_ = r.cursor_shape;
    put_cursor(r.cursor_row, r.cursor_column);
    bios_cga_mode_byte_ = r.bios_cga_mode_byte;
    miscellaneous_ = r.miscellaneous;
    // The window first: on a CGA it also fixes the plane selection.
    update_window();
    if (!is_ega()) return;
    // The masks bound what a save state can bring in: read_map_ indexes the four planes directly
    // in read.
    map_mask_ = r.map_mask & 0x0F;
    read_map_ = r.read_map & 0x03;
}

// Updates nest, and only the outermost pair counts: two begins and two ends take the sequence from
// 4 to 5 and then to 6. Every begin needs its own end, or the sequence stays odd.
void Adapter::begin_update() {
    if (update_depth_++ != 0) return;
    ++update_sequence_;
}

void Adapter::end_update() {
    if (--update_depth_ != 0) return;
    ++update_sequence_;
}

} // namespace kelvaron
