// The emulated PC display adapter, a CGA or an EGA, standing in for the card and its video BIOS.
// Modelled: BIOS set mode 00h, 03h, 04h, 0Dh (EGA only; bit 7 keeps memory, otherwise text
// memory is filled with blank cells 20h/07h and graphics memory with zeros), cursor shape and
// position, teletype output, the 17 palette registers (1002h), blink or bright backgrounds
// (1003h), the EGA information call (12h, BL=10h); the CGA mode control register 3D8h with its
// BIOS data byte 0040:0065; CRTC start address registers 0Ch/0Dh; the EGA sequencer map mask
// (02h) and the graphics controller read map (04h) and miscellaneous register (06h: memory
// window, odd/even). Left out: EGA write modes 1-3, set/reset, bit mask, latches and rotation;
// loadable fonts, the border, display pages other than 0, the CGA colour select register (mode
// 04h shows the BIOS palette) and the 640x200 mode; teletype output in graphics modes.
//
// Part of the machine: only the emulation thread touches it; the run loop scans it out into
// frames that the host presents. Bulk changes (mode sets, full redraws) are bracketed by
// begin_update/end_update, which count in update_sequence.
#pragma once

#include "platform/adapter_kind.h"

#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

namespace kelvaron {

constexpr uint32_t EGA_MEMORY = 0xA0000;
constexpr uint32_t CGA_MEMORY = 0xB8000;
constexpr std::size_t PLANE_SIZE = 0x10000;
constexpr std::size_t CGA_MEMORY_SIZE = 0x4000;
constexpr std::size_t PALETTE_REGISTERS = 17;
constexpr uint16_t HIDDEN_CURSOR = 0x2000;
constexpr int TEXT_ROWS = 25;

struct EgaInformation {
    uint8_t bh;
    uint8_t cl;
};

// The card's registers as a save state keeps them; the processor's window follows from the
// miscellaneous register (and the kind), so it is not among them.
struct AdapterRegisters {
    uint8_t mode = 0;
    std::array<uint8_t, PALETTE_REGISTERS> palette{};
    bool blink = false;
    uint8_t cga_mode_control = 0;
    uint8_t start_high = 0;
    uint8_t start_low = 0;
    uint16_t cursor_shape = 0;
    uint8_t cursor_row = 0;
    uint8_t cursor_column = 0;
    uint8_t bios_cga_mode_byte = 0;
    uint8_t map_mask = 0;
    uint8_t read_map = 0;
    uint8_t miscellaneous = 0;

    bool operator==(const AdapterRegisters&) const = default;
};

constexpr std::size_t ADAPTER_MEMORY_SIZE = 4 * PLANE_SIZE;

class Adapter {
  public:
    explicit Adapter(AdapterChoice kind = AdapterChoice::ega);

    AdapterChoice kind() const { return kind_; }
    bool is_ega() const { return kind_ != AdapterChoice::cga; }

    // --- video BIOS (INT 10h) ----------------------------------------------------------------
    // AH=00h. A mode the card does not have is ignored.
    void bios_set_mode(uint8_t al);
    // AH=01h; CH bit 5 hides the cursor.
    void bios_set_cursor_shape(uint16_t cx) { cursor_shape_ = cx; }
    // AH=0Eh in the text modes: CR, LF, BS, BEL, wrap after the last column, scroll at the
    // bottom row (the new row takes the attribute under the cursor).
    void bios_teletype(uint8_t character);
    // AX=1002h, EGA only.
    void bios_set_palette(const std::array<uint8_t, PALETTE_REGISTERS>& registers);
    // AX=1003h, EGA only: BL=01h blink, BL=00h bright backgrounds.
    void bios_set_blink(uint8_t bl);
    // AH=12h BL=10h: BH (preset by the caller) comes back unchanged on a card without the EGA
    // BIOS; an EGA answers BH=00h (colour) and its switch setting in CL.
    EgaInformation bios_ega_information(uint8_t bh) const;
    // The BIOS data byte 0040:0065: the last value the BIOS wrote to port 3D8h.
    uint8_t bios_cga_mode_byte() const { return bios_cga_mode_byte_; }
    uint8_t bios_mode() const { return mode_; }
    int cursor_row() const { return cursor_row_; }
    int cursor_column() const { return cursor_column_; }

    // --- registers ---------------------------------------------------------------------------
    // Port 3D8h; only a CGA has it.
    void write_cga_mode_control(uint8_t value);
    // Ports 3D4h/3D5h.
    void write_crtc(uint8_t index, uint8_t value);
    // Ports 3C4h/3C5h and 3CEh/3CFh, EGA only.
    void write_sequencer(uint8_t index, uint8_t value) {
        if (is_ega() && index == 0x02) map_mask_ = value & 0x0F;
    }
    void write_graphics_controller(uint8_t index, uint8_t value) {
        if (!is_ega()) return;
        if (index == 0x04) read_map_ = value & 0x03;
        if (index == 0x06) set_miscellaneous(value);
    }

    // --- memory as the processor sees it (linear addresses, A0000h-BFFFFh) ---------------------
    void write(uint32_t address, uint8_t value) {
        const uint32_t offset = address - window_base_;
        if (offset >= window_size_) return;
        if (odd_even_) {
            const unsigned plane = offset & 1;
            if ((map_mask_ >> plane) & 1) store(plane, (offset & 0xFFFE) & offset_mask_, value);
            return;
        }
        for (unsigned plane = 0; plane < 4; ++plane)
            if ((map_mask_ >> plane) & 1) store(plane, offset & offset_mask_, value);
    }
    uint8_t read(uint32_t address) const {
        const uint32_t offset = address - window_base_;
        if (offset >= window_size_) return 0xFF;
        if (odd_even_) return plane_byte(offset & 1, (offset & 0xFFFE) & offset_mask_);
        return plane_byte(read_map_, offset & offset_mask_);
    }
    // Whether the processor's window is the planar one at A0000h without odd/even (mode 0Dh's):
    // then a byte of plane p at linear address A0000h + o is plane(p)[o], for o below 64 KB,
    // and the planes lie one after the other.
    bool planar_window() const { return window_base_ == EGA_MEMORY && !odd_even_; }
    uint8_t* plane(unsigned p) { return memory_->planes[p]; }
    // count bytes to consecutive addresses, as a string store would write them.
    void write_run(uint32_t address, const uint8_t* bytes, std::size_t count);
    // A little-endian word: the low byte at address, the high byte after it.
    void write16(uint32_t address, uint16_t value) {
        write(address, static_cast<uint8_t>(value));
        write(address + 1, static_cast<uint8_t>(value >> 8));
    }

    // --- what the picture is made of --------------------------------------
    // A CGA keeps its 16 KB in plane 0.
    uint8_t plane_byte(unsigned plane, uint32_t offset) const {
        return memory_->planes[plane][offset];
    }
    uint8_t palette_register(int index) const { return palette_[index]; }
    uint16_t display_start() const { return static_cast<uint16_t>(start_high_ << 8 | start_low_); }
    bool blink_enabled() const { return blink_; }
    uint8_t cga_mode_control() const { return cga_mode_control_; }
    uint16_t cursor_shape() const { return cursor_shape_; }
    // 40 or 80 while the card shows a text mode, else 0.
    int text_columns() const;
    // Character (low byte) and attribute (high byte) of the text cell with this index, counted
    // from the start of memory as the CRTC scans it.
    uint16_t text_cell(uint32_t index) const {
        const uint32_t offset = index * 2;
        if (!is_ega())
            return static_cast<uint16_t>(plane_byte(0, offset & (CGA_MEMORY_SIZE - 1)) |
                                         plane_byte(0, (offset + 1) & (CGA_MEMORY_SIZE - 1)) << 8);
        return static_cast<uint16_t>(plane_byte(0, offset & (PLANE_SIZE - 1)) |
                                     plane_byte(1, offset & (PLANE_SIZE - 1)) << 8);
    }

    // Adapter memory for dumps: the 16 KB at B800h as the processor sees them, or the four EGA
    // planes of 64 KB each, plane 0 first.
    std::vector<uint8_t> dump(bool ega_planes) const;

    // --- save states: every register, and the four planes one after the other ----------------
    AdapterRegisters registers() const;
    void restore_registers(const AdapterRegisters& registers);
    std::span<const uint8_t, ADAPTER_MEMORY_SIZE> memory() const {
        return std::span<const uint8_t, ADAPTER_MEMORY_SIZE>(&memory_->planes[0][0],
                                                             ADAPTER_MEMORY_SIZE);
    }
    std::span<uint8_t, ADAPTER_MEMORY_SIZE> memory() {
        return std::span<uint8_t, ADAPTER_MEMORY_SIZE>(&memory_->planes[0][0], ADAPTER_MEMORY_SIZE);
    }

    // Brackets a bulk change; update_sequence() is odd while one is under way.
    void begin_update();
    void end_update();
    uint32_t update_sequence() const { return update_sequence_; }

  private:
    struct Memory {
        uint8_t planes[4][PLANE_SIZE];
    };

    void store(unsigned plane, uint32_t offset, uint8_t value) {
        memory_->planes[plane][offset] = value;
    }
    void set_miscellaneous(uint8_t value);
    void update_window();
    void clear_memory(bool text);
    void load_default_palette(uint8_t mode);
    void put_cursor(int row, int column);
    // The new bottom row takes the attribute of the cell under the cursor.
    void scroll_text_up(int columns, int cursor_column);

    AdapterChoice kind_;
    std::unique_ptr<Memory> memory_;

    uint8_t mode_{0x03};
    std::array<uint8_t, PALETTE_REGISTERS> palette_{};
    bool blink_{true};
    uint8_t cga_mode_control_{0};
    uint8_t start_high_{0};
    uint8_t start_low_{0};
    uint16_t cursor_shape_{0x0607};
    uint8_t cursor_row_{0};
    uint8_t cursor_column_{0};
    uint32_t update_sequence_{0};
    int update_depth_ = 0;

    // The processor's window onto the planes; touched by the emulation thread only.
    uint8_t bios_cga_mode_byte_ = 0;
    uint8_t map_mask_ = 0x03;
    uint8_t read_map_ = 0;
    uint8_t miscellaneous_ = 0x0E;
    uint32_t window_base_ = CGA_MEMORY;
    uint32_t window_size_ = 0x8000;
    uint32_t offset_mask_ = 0xFFFF;
    bool odd_even_ = true;
};

// Holds an adapter update open for a scope.
class AdapterUpdate {
  public:
    explicit AdapterUpdate(Adapter& adapter) : adapter_(adapter) { adapter_.begin_update(); }
    ~AdapterUpdate() { adapter_.end_update(); }
    AdapterUpdate(const AdapterUpdate&) = delete;
    AdapterUpdate& operator=(const AdapterUpdate&) = delete;

  private:
    Adapter& adapter_;
};

} // namespace kelvaron
