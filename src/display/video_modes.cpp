// The display adapter and the Apple's video modes: detection of the adapter path (CGA, or EGA
// when the video BIOS answers the EGA information call and option C has not forced the CGA),
// the two tables of twelve display handlers (four page writes, eight switches), the mode
// set-ups, the eight video switches $C050-$C057 on both paths, the full redraws, the EGA
// palettes and the dual-page option. Reads of $C050-$C057 act as writes do and give the
// open-bus value.
#include "display/video_modes.h"
#include "display/adapter_control.h"
#include "display/display.h"
#include "display/hires_rendering.h"
#include "display/text_rendering.h"
#include "display/video_tables.h"

#include "bus/soft_switches.h"
#include "platform/platform.h"

namespace kelvaron {
namespace {

// BIOS video mode numbers. Low-resolution graphics has none of its own: it is drawn with
// half-block characters in BIOS_TEXT_40.
constexpr uint8_t BIOS_TEXT_40 = 0x00;
constexpr uint8_t BIOS_TEXT_80 = 0x03;
constexpr uint8_t BIOS_CGA_GRAPHICS = 0x04;
constexpr uint8_t BIOS_EGA_GRAPHICS = 0x0D;
// Bit 7 of the mode number tells an EGA BIOS not to clear display memory: 0Dh with it is 8Dh. The
// CGA path never adds it.
constexpr uint8_t KEEP_MEMORY = 0x80;

// Both bits are complements, so finding both clear means that VM_GRAPHICS and VM_HIRES are set.
// This relies on change_mode keeping each pair opposite.
bool hires_shown(uint8_t mode) {
    return (mode & (VM_TEXT | VM_LORES)) == 0;
}

// Only sets flags and never clears one, so with detection switched off the path stays as the
// settings already have it.
void detect(Machine& m) {
    if (m.settings.ega_detection_enabled == 0) return;
    const EgaInformation answer = m.adapter.bios_ega_information(0xFF);
    // A BH still at FFh means that no EGA BIOS answered, and the CGA path stays in use.
    if (answer.bh == 0xFF) return;
    m.settings.set_display_flag(DF_EGA);
    if (answer.cl == 9 || answer.cl == 3) m.settings.set_display_flag(DF_ENHANCED);
}

// --- the switches ------------------------------------------------------------------------------

// The bit each switch sets; its complement is cleared.
constexpr std::array<uint8_t, 8> SWITCH_SETS{VM_GRAPHICS, VM_TEXT,  VM_FULL,  VM_MIXED,
                                             VM_PAGE1,    VM_PAGE2, VM_LORES, VM_HIRES};

// Moves a bit between the nibbles in either direction: VM_PAGE2 (02h) gives VM_PAGE1 (20h), and
// 20h gives 02h. It expects exactly one bit.
constexpr uint8_t complement(uint8_t bit) {
    return static_cast<uint8_t>(bit < 0x10 ? bit << 4 : bit >> 4);
}

// Applies a switch; false when it was already in that state.
bool change_mode(Machine& m, int index) {
    const uint8_t set = SWITCH_SETS[index];
    if ((m.display.video_mode & set) != 0) return false;
    // Setting one bit and clearing its partner together keeps the two nibbles complementary. From
    // the starting E1h, VM_HIRES (04h) gives E5h, and clearing VM_LORES (40h) leaves A5h.
    m.display.video_mode = static_cast<uint8_t>((m.display.video_mode | set) & ~complement(set));
    return true;
}

void enter_cga_text_mode(Machine& m) {
    m.adapter.bios_set_mode(BIOS_TEXT_40);
    // A mode set brings the cursor back, so hiding it has to come second.
    hide_cursor(m);
}

// The caller must still hide the cursor. The mode set puts text memory back at B800h, while this
// path renders through A000h, so the mapping has to be renewed after every such mode set.
void enter_ega_text_mode(Machine& m) {
    m.adapter.bios_set_mode(BIOS_TEXT_40 | KEEP_MEMORY);
    map_text_to_a000(m);
}

template <int Index> void cga_switch(Machine& m) {
    // A program may touch the same switch repeatedly; returning here spares it a mode set and a
    // full redraw.
    if (!change_mode(m, Index)) return;
    AdapterUpdate update(m.adapter);
    const uint8_t mode = m.display.video_mode;
    const bool graphics = (mode & VM_GRAPHICS) != 0;
    const bool hires = (mode & VM_HIRES) != 0;
    switch (Index) {
    case 0:
        // With low resolution selected the adapter is already in 40-column text mode, so only the
        // attribute meaning and the contents change.
        if (hires) m.adapter.bios_set_mode(BIOS_CGA_GRAPHICS);
        select_bright_backgrounds(m);
        redraw_graphics(m);
        break;
    case 1:
        if (hires) enter_cga_text_mode(m);
        select_blinking(m);
        redraw_text(m);
        break;
    case 2:
        // Rows 20-23 of a mixed low-resolution screen held text and have to be drawn again as
        // blocks.
        if (graphics) redraw_graphics(m);
        break;
    case 3: break; // the mixed-screen hook does nothing
    case 4:
    case 5:
        if (graphics)
            redraw_graphics(m);
        else
            redraw_text(m);
        break;
    case 6:
        // While text is shown the choice is only recorded in video_mode; switch 0 reads it when
        // graphics comes back. Switch 7 does the same.
        if (!graphics) break;
        enter_cga_text_mode(m);
        select_bright_backgrounds(m);
        redraw_graphics(m);
        break;
    case 7:
        if (!graphics) break;
        m.adapter.bios_set_mode(BIOS_CGA_GRAPHICS);
        redraw_graphics(m);
        break;
    }
}

template <int Index> void ega_switch(Machine& m) {
    // Stands before the early return, so even an access that changes no switch applies a waiting
    // dual_page change. It also settles dual_page_applied before the page switches below test it.
    service_display_requests(m);
    if (!change_mode(m, Index)) return;
    AdapterUpdate update(m.adapter);
    const uint8_t mode = m.display.video_mode;
    const bool graphics = (mode & VM_GRAPHICS) != 0;
    const bool hires = (mode & VM_HIRES) != 0;
    switch (Index) {
    case 0:
        // The order matters: a mode set loads the BIOS's default palette and blink setting, so
        // both are chosen again after it.
        if (hires) m.adapter.bios_set_mode(BIOS_EGA_GRAPHICS | KEEP_MEMORY);
        load_palette(m);
        select_bright_backgrounds(m);
        redraw_graphics(m);
        break;
    case 1:
        if (hires) {
            enter_ega_text_mode(m);
            hide_cursor(m);
        }
        load_palette(m);
        select_blinking(m);
        redraw_text(m);
        break;
    case 2:
        if (graphics) redraw_graphics(m);
        break;
    case 3: break; // the mixed-screen hook does nothing
    case 4:
    case 5:
        // With dual_page applied, both high-resolution pages are already rendered in their own
        // areas, so a page flip only moves the display start: switch 5 writes 60h and 00h to the
        // CRTC for 6000h. Otherwise the pages share one area and the new one must be drawn over
        // the old.
        if (!graphics)
            redraw_text(m);
        else if (hires && m.display.dual_page_applied != 0)
            set_display_start(m, Index == 4 ? EGA_PAGE_1_AREA : EGA_PAGE_2_AREA);
        else
            redraw_graphics(m);
        break;
    case 6:
        if (!graphics) break;
        enter_ega_text_mode(m);
        // Picks the palette from video_mode, which change_mode has already updated, and must
        // follow the mode set.
        load_palette(m);
        hide_cursor(m);
        select_bright_backgrounds(m);
        redraw_graphics(m);
        break;
    case 7:
        if (!graphics) break;
        m.adapter.bios_set_mode(BIOS_EGA_GRAPHICS | KEEP_MEMORY);
        load_palette(m);
        redraw_graphics(m);
        break;
    }
}

// Index is fixed when the handler is compiled, not worked out from the address, so each handler
// must be installed at the address its Index belongs to.
template <bool Ega, int Index> uint8_t switch_read(Machine& m, uint16_t address) {
    if constexpr (Ega)
        ega_switch<Index>(m);
    else
        cga_switch<Index>(m);
    return open_bus_value(address);
}

// Neither the address nor the value written matters; the access alone throws the switch.
template <bool Ega, int Index> void switch_write(Machine& m, uint16_t, uint8_t) {
    if constexpr (Ega)
        ega_switch<Index>(m);
    else
        cga_switch<Index>(m);
}

// --- the handler tables --------------------------------------------------------------------------

struct VideoHandlers {
    WriteHandler text_page1;
    WriteHandler text_page2;
    WriteHandler hires_page1;
    WriteHandler hires_page2;
    // Entry i of both arrays serves $C050 + i, so their order must agree with SWITCH_SETS and with
    // the case numbers.
    std::array<ReadHandler, 8> switch_reads;
    std::array<WriteHandler, 8> switch_writes;
};

// The index sequence 0-7 expands into one handler per switch: I = 5 yields switch_read<Ega, 5>,
// which sets VM_PAGE2.
template <bool Ega, std::size_t... I>
constexpr VideoHandlers video_handlers(WriteHandler text1, WriteHandler text2, WriteHandler hires1,
                                       WriteHandler hires2, std::index_sequence<I...>) {
    return {text1,
            text2,
            hires1,
            hires2,
            {switch_read<Ega, static_cast<int>(I)>...},
            {switch_write<Ega, static_cast<int>(I)>...}};
}

constexpr VideoHandlers cga_video_handlers =
    video_handlers<false>(cga_text_page1_write, cga_text_page2_write, cga_hires_page1_write,
                          cga_hires_page2_write, std::make_index_sequence<8>());
constexpr VideoHandlers ega_video_handlers =
    video_handlers<true>(ega_text_page1_write, ega_text_page2_write, ega_hires_page1_write,
                         ega_hires_page2_write, std::make_index_sequence<8>());

// A page number is the high byte of an address, so 04h-07h covers $0400-$07FF. Both paths fill the
// same entries, so installing one fully replaces the other.
void install(Machine& m, const VideoHandlers& handlers) {
    auto& pages = m.bus.page_write_handlers;
    for (int page = 0x04; page <= 0x07; ++page)
        pages.set(page, handlers.text_page1);
    for (int page = 0x08; page <= 0x0B; ++page)
        pages.set(page, handlers.text_page2);
    // These handlers also store the byte in memory_image, even when the page is not shown.
    for (int page = 0x20; page <= 0x3F; ++page)
        pages.set(page, handlers.hires_page1);
    for (int page = 0x40; page <= 0x5F; ++page)
        pages.set(page, handlers.hires_page2);
    for (int i = 0; i < 8; ++i) {
        m.bus.c0_read_handlers[0x50 + i] = handlers.switch_reads[i];
        m.bus.c0_write_handlers[0x50 + i] = handlers.switch_writes[i];
    }
}

} // namespace

// --- operations shared with the console
// -------------------------------------------------------------

void load_palette(Machine& m) {
    const uint8_t mode = m.display.video_mode;
    const bool enhanced = m.settings.has_display_flag(DF_ENHANCED);
    // Text is tested first because VM_HIRES may be set while text is shown.
    if ((mode & VM_GRAPHICS) == 0)
        m.adapter.bios_set_palette(enhanced ? TEXT_PALETTE_ENHANCED : TEXT_PALETTE_NORMAL);
    else if ((mode & VM_HIRES) == 0)
        m.adapter.bios_set_palette(enhanced ? LORES_PALETTE_ENHANCED : LORES_PALETTE_NORMAL);
    else
        m.adapter.bios_set_palette(HIRES_PALETTE);
}

void redraw_text(Machine& m) {
    draw_text_page(m);
    // A page flip may have left the start at 6000h; text is drawn from offset 0 whichever Apple
    // page is selected.
    set_display_start(m, 0);
}

// The adapter must already be in the mode that video_mode calls for; this only fills memory and
// sets the start.
void redraw_graphics(Machine& m) {
    const uint8_t mode = m.display.video_mode;
    if ((mode & VM_HIRES) == 0) {
        draw_lores_page(m);
        set_display_start(m, 0);
    } else if (!ega_path(m)) {
        draw_cga_hires_page(m);
        set_display_start(m, 0);
    } else if (m.display.dual_page_applied != 0) {
        // Both pages are drawn whichever is shown, because the write handlers skip high-resolution
        // pages while text or low resolution is on, leaving either area out of date.
        draw_ega_hires_page(m, HIRES_PAGE_2, EGA_PAGE_2_AREA);
        draw_ega_hires_page(m, HIRES_PAGE_1, EGA_PAGE_1_AREA);
        set_display_start(m, (mode & VM_PAGE2) != 0 ? EGA_PAGE_2_AREA : EGA_PAGE_1_AREA);
    } else {
        // Whichever page is selected goes into the area at 4000h, where the write handlers also
        // put it when dual_page is off.
        draw_ega_hires_page(m, (mode & VM_PAGE2) != 0 ? HIRES_PAGE_2 : HIRES_PAGE_1,
                            EGA_PAGE_1_AREA);
        set_display_start(m, EGA_PAGE_1_AREA);
    }
}

// Builds the whole screen from video_mode alone, without relying on the adapter's previous mode,
// which may have been the console's.
void cga_mode_setup(Machine& m) {
    const uint8_t mode = m.display.video_mode;
    if ((mode & VM_GRAPHICS) == 0) {
        enter_cga_text_mode(m);
        select_blinking(m);
        redraw_text(m);
    } else if ((mode & VM_HIRES) == 0) {
        enter_cga_text_mode(m);
        // Works from the BIOS mode byte, which the mode set has just rewritten, so it cannot come
        // earlier.
        select_bright_backgrounds(m);
        redraw_graphics(m);
    } else {
        m.adapter.bios_set_mode(BIOS_CGA_GRAPHICS);
        redraw_graphics(m);
    }
}

void ega_mode_setup(Machine& m) {
    // Takes over a change made while the console was open, when service_display_requests leaves it
    // waiting. The drawing below reads the applied value.
    m.display.dual_page_applied = m.display.dual_page;
    const uint8_t mode = m.display.video_mode;
    if ((mode & VM_GRAPHICS) == 0) {
        enter_ega_text_mode(m);
        hide_cursor(m);
        select_blinking(m);
        redraw_text(m);
    } else if ((mode & VM_HIRES) == 0) {
        enter_ega_text_mode(m);
        hide_cursor(m);
        select_bright_backgrounds(m);
        redraw_graphics(m);
    } else {
        m.adapter.bios_set_mode(BIOS_EGA_GRAPHICS | KEEP_MEMORY);
        if (m.display.dual_page_applied != 0)
            set_display_start(m, (mode & VM_PAGE2) != 0 ? EGA_PAGE_2_AREA : EGA_PAGE_1_AREA);
        else
            redraw_graphics(m);
    }
    // Once at the end serves all three branches, each of which has set a mode and so lost the
    // palette.
    load_palette(m);
}

// --- the display's public operations
// ----------------------------------------------------------------

bool display_init(Machine& m) {
    // Failure leaves DF_VIDEO_SET unset, so restore_dos_text_mode then does nothing.
    if (!m.platform.open_display()) return false;
    AdapterUpdate update(m.adapter);
    // Has to come first: the handlers, the memory base and the set-up all follow from DF_EGA.
    detect(m);
    install_video_handlers(m);
    if (ega_path(m)) {
        m.display.adapter_base = EGA_MEMORY;
        // Without KEEP_MEMORY, so display memory starts out cleared; ega_mode_setup's own mode
        // sets then keep what is there.
        m.adapter.bios_set_mode(BIOS_EGA_GRAPHICS);
        ega_mode_setup(m);
    } else {
        m.display.adapter_base = CGA_MEMORY;
        cga_mode_setup(m);
    }
    m.settings.set_display_flag(DF_VIDEO_SET);
    return true;
}

void install_video_handlers(Machine& m) {
    install(m, ega_path(m) ? ega_video_handlers : cga_video_handlers);
}

void restore_dos_text_mode(Machine& m) {
    if (m.settings.has_display_flag(DF_VIDEO_SET)) m.adapter.bios_set_mode(BIOS_TEXT_80);
}

void toggle_dual_page(Machine& m) {
    // Only the request changes here. Two presses before it is serviced cancel out, and no redraw
    // follows.
    if (ega_path(m)) m.display.dual_page ^= 1;
}

bool dual_page_on(const Machine& m) {
    return m.display.dual_page != 0;
}

void set_dual_page(Machine& m, bool on) {
    m.display.dual_page = on ? 1 : 0;
}

void service_display_requests(Machine& m) {
    const uint8_t requested = m.display.dual_page;
    // With the console open a redraw would write over its screen, so the request waits for
    // ega_mode_setup.
    if (!ega_path(m) || m.display.console_open || requested == m.display.dual_page_applied) return;
    // Recorded before redraw_graphics, which reads it, and also when no high-resolution picture is
    // shown; the next switch to one then draws with the new setting.
    m.display.dual_page_applied = requested;
    if (!hires_shown(m.display.video_mode)) return;
    AdapterUpdate update(m.adapter);
    redraw_graphics(m);
}

} // namespace kelvaron
