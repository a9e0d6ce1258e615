// Speed of the processor on CPU-heavy programs of our own, in emulated instructions per
// second (items_per_second). Each program starts at $0800 and loops for ever on the Apple's
// initial page map (RAM pages read and written through the page tables' plain-memory
// handlers); a warm-up runs it through whole rounds first, and each benchmark then checks the
// result the program leaves in zero page. The programs were assembled with ca65; the source
// is beside each byte.
#include "cpu/cpu.h"
#include "bus/page_map.h"
#include "debug/debugger.h"
#include "hosts/headless/headless_platform.h"
#include "machine/machine.h"
#include "machine/run_loop.h"
#include "shell/startup.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <memory>
#include <span>
#include <string>
#include <vector>

namespace {

using namespace kelvaron;

// Sieve of Eratosthenes over 0-8191, one flag byte a number at $4000, through
// (zp),Y; the prime count (1028) lands in $10-$11.
constexpr uint8_t sieve_program[] = {
    0xA9, 0x00,       // lda #<flags
    0x85, 0x00,       // sta ptr
    0xA9, 0x40,       // lda #>flags
    0x85, 0x01,       // sta ptr+1
    0xA2, 0x20,       // ldx #$20
    0xA9, 0x01,       // lda #1
    0xA0, 0x00,       // ldy #0
    0x91, 0x00,       // fill: sta (ptr),y
    0xC8,             // iny
    0xD0, 0xFB,       // bne fill
    0xE6, 0x01,       // inc ptr+1
    0xCA,             // dex
    0xD0, 0xF6,       // bne fill
    0xA9, 0x02,       // lda #2
    0x85, 0x02,       // sta num
    0xA9, 0x00,       // lda #0
    0x85, 0x03,       // sta num+1
    0x85, 0x04,       // sta count
    0x85, 0x05,       // sta count+1
    0x18,             // outer: clc
    0xA5, 0x02,       // lda num
    0x69, 0x00,       // adc #<flags
    0x85, 0x00,       // sta ptr
    0xA5, 0x03,       // lda num+1
    0x69, 0x40,       // adc #>flags
    0x85, 0x01,       // sta ptr+1
    0xB1, 0x00,       // lda (ptr),y
    0xF0, 0x1C,       // beq next
    0xE6, 0x04,       // inc count
    0xD0, 0x02,       // bne mark
    0xE6, 0x05,       // inc count+1
    0x18,             // mark: clc
    0xA5, 0x00,       // lda ptr
    0x65, 0x02,       // adc num
    0x85, 0x00,       // sta ptr
    0xA5, 0x01,       // lda ptr+1
    0x65, 0x03,       // adc num+1
    0x85, 0x01,       // sta ptr+1
    0xC9, 0x60,       // cmp #>(flags+$2000)
    0xB0, 0x05,       // bcs next
    0x98,             // tya
    0x91, 0x00,       // sta (ptr),y
    0x90, 0xEA,       // bcc mark
    0xE6, 0x02,       // next: inc num
    0xD0, 0x02,       // bne check
    0xE6, 0x03,       // inc num+1
    0xA5, 0x03,       // check: lda num+1
    0xC9, 0x20,       // cmp #$20
    0x90, 0xC7,       // bcc outer
    0xA5, 0x04,       // lda count
    0x85, 0x10,       // sta $10
    0xA5, 0x05,       // lda count+1
    0x85, 0x11,       // sta $11
    0x4C, 0x00, 0x08, // jmp $0800
};

// Every product a * b for a, b in 1-255 by shift and add, divided back by b with a
// 16/8 restoring division; mismatches are counted at $12 and the count copied to $13.
constexpr uint8_t muldiv_program[] = {
    0xA9, 0x00,       // start: lda #0
    0x85, 0x12,       // sta errors
    0xA9, 0x01,       // lda #1
    0x85, 0x20,       // sta fa
    0xA9, 0x01,       // loopa: lda #1
    0x85, 0x21,       // sta fb
    0x20, 0x2D, 0x08, // loopb: jsr multiply
    0x20, 0x45, 0x08, // jsr divide
    0xA5, 0x24,       // lda quot
    0xC5, 0x20,       // cmp fa
    0xD0, 0x04,       // bne bad
    0xA5, 0x25,       // lda quot+1
    0xF0, 0x02,       // beq ok
    0xE6, 0x12,       // bad: inc errors
    0xE6, 0x21,       // ok: inc fb
    0xD0, 0xEA,       // bne loopb
    0xE6, 0x20,       // inc fa
    0xD0, 0xE2,       // bne loopa
    0xA5, 0x12,       // lda errors
    0x85, 0x13,       // sta $13
    0x4C, 0x00, 0x08, // jmp start
    0xA2, 0x08,       // ldx #8
    0xA5, 0x21,       // lda fb
    0x85, 0x26,       // sta mtmp
    0xA9, 0x00,       // lda #0
    0x46, 0x26,       // mloop: lsr mtmp
    0x90, 0x03,       // bcc :+
    0x18,             // clc
    0x65, 0x20,       // adc fa
    0x6A,             // : ror a
    0x66, 0x22,       // ror prod
    0xCA,             // dex
    0xD0, 0xF3,       // bne mloop
    0x85, 0x23,       // sta prod+1
    0x60,             // rts
    0xA5, 0x22,       // divide: lda prod
    0x85, 0x24,       // sta quot
    0xA5, 0x23,       // lda prod+1
    0x85, 0x25,       // sta quot+1
    0xA9, 0x00,       // lda #0
    0xA2, 0x10,       // ldx #16
    0x06, 0x24,       // dloop: asl quot
    0x26, 0x25,       // rol quot+1
    0x2A,             // rol a
    0xB0, 0x04,       // bcs dsub
    0xC5, 0x21,       // cmp fb
    0x90, 0x04,       // bcc dnext
    0xE5, 0x21,       // dsub: sbc fb
    0xE6, 0x24,       // inc quot
    0xCA,             // dnext: dex
    0xD0, 0xEE,       // bne dloop
    0x60,             // rts
};

// Copies 4 KB from $2000 to $8000 with LDA (zp),Y / STA (zp),Y, then adds the copy
// up with ADC (zp),Y; the sum lands in $14.
constexpr uint8_t copy_program[] = {
    0xA9, 0x00,       // start: lda #$00
    0x85, 0x00,       // sta src
    0x85, 0x02,       // sta dst
    0xA9, 0x20,       // lda #$20
    0x85, 0x01,       // sta src+1
    0xA9, 0x80,       // lda #$80
    0x85, 0x03,       // sta dst+1
    0xA2, 0x10,       // ldx #$10
    0xA0, 0x00,       // ldy #0
    0xB1, 0x00,       // copy: lda (src),y
    0x91, 0x02,       // sta (dst),y
    0xC8,             // iny
    0xD0, 0xF9,       // bne copy
    0xE6, 0x01,       // inc src+1
    0xE6, 0x03,       // inc dst+1
    0xCA,             // dex
    0xD0, 0xF2,       // bne copy
    0xA9, 0x80,       // lda #$80
    0x85, 0x03,       // sta dst+1
    0xA2, 0x10,       // ldx #$10
    0xA9, 0x00,       // lda #0
    0x18,             // clc
    0x71, 0x02,       // check: adc (dst),y
    0xC8,             // iny
    0xD0, 0xFB,       // bne check
    0xE6, 0x03,       // inc dst+1
    0xCA,             // dex
    0xD0, 0xF6,       // bne check
    0x85, 0x14,       // sta sum
    0x4C, 0x00, 0x08, // jmp start
};

// Recursive Fibonacci of 13 with JSR/RTS, PHA/PLA and PLX at every level; fib(13) =
// 233 lands in $15.
constexpr uint8_t calls_program[] = {
    0xA9, 0x0D,       // start: lda #13
    0x20, 0x0A, 0x08, // jsr fib
    0x85, 0x15,       // sta $15
    0x4C, 0x00, 0x08, // jmp start
    0xC9, 0x02,       // fib: cmp #2
    0x90, 0x13,       // bcc done
    0x48,             // pha
    0x3A,             // dec a
    0x20, 0x0A, 0x08, // jsr fib
    0xFA,             // plx
    0x48,             // pha
    0x8A,             // txa
    0x3A,             // dec a
    0x3A,             // dec a
    0x20, 0x0A, 0x08, // jsr fib
    0x85, 0x30,       // sta tmp
    0x68,             // pla
    0x18,             // clc
    0x65, 0x30,       // adc tmp
    0x60,             // done: rts
};

// Shift-and-add multiply and restoring division as above, on pseudo-random operand pairs
// from an 8-bit xorshift, 256 pairs a round; mismatches land in $16, copied to $17.
constexpr uint8_t random_muldiv_program[] = {
    0xA9, 0x00,       // start: lda #0
    0x85, 0x16,       // sta errors
    0x85, 0x27,       // sta count
    0xA9, 0x5A,       // lda #$5A
    0x85, 0x40,       // sta seed
    0x20, 0x33, 0x08, // pair: jsr random
    0x85, 0x20,       // sta fa
    0x20, 0x33, 0x08, // nonzero: jsr random
    0xF0, 0xFB,       // beq nonzero
    0x85, 0x21,       // sta fb
    0x20, 0x4B, 0x08, // jsr multiply
    0x20, 0x63, 0x08, // jsr divide
    0xA5, 0x24,       // lda quot
    0xC5, 0x20,       // cmp fa
    0xD0, 0x04,       // bne bad
    0xA5, 0x25,       // lda quot+1
    0xF0, 0x02,       // beq ok
    0xE6, 0x16,       // bad: inc errors
    0xC6, 0x27,       // ok: dec count
    0xD0, 0xDE,       // bne pair
    0xA5, 0x16,       // lda errors
    0x85, 0x17,       // sta $17
    0x4C, 0x00, 0x08, // jmp start
    0xA5, 0x40,       // random: lda seed
    0x0A,             // asl a
    0x0A,             // asl a
    0x0A,             // asl a
    0x45, 0x40,       // eor seed
    0x85, 0x40,       // sta seed
    0x4A,             // lsr a
    0x4A,             // lsr a
    0x4A,             // lsr a
    0x4A,             // lsr a
    0x4A,             // lsr a
    0x45, 0x40,       // eor seed
    0x85, 0x40,       // sta seed
    0x0A,             // asl a
    0x45, 0x40,       // eor seed
    0x85, 0x40,       // sta seed
    0x60,             // rts
    0xA2, 0x08,       // multiply: ldx #8
    0xA5, 0x21,       // lda fb
    0x85, 0x26,       // sta mtmp
    0xA9, 0x00,       // lda #0
    0x46, 0x26,       // mloop: lsr mtmp
    0x90, 0x03,       // bcc :+
    0x18,             // clc
    0x65, 0x20,       // adc fa
    0x6A,             // : ror a
    0x66, 0x22,       // ror prod
    0xCA,             // dex
    0xD0, 0xF3,       // bne mloop
    0x85, 0x23,       // sta prod+1
    0x60,             // rts
    0xA5, 0x22,       // divide: lda prod
    0x85, 0x24,       // sta quot
    0xA5, 0x23,       // lda prod+1
    0x85, 0x25,       // sta quot+1
    0xA9, 0x00,       // lda #0
    0xA2, 0x10,       // ldx #16
    0x06, 0x24,       // dloop: asl quot
    0x26, 0x25,       // rol quot+1
    0x2A,             // rol a
    0xB0, 0x04,       // bcs dsub
    0xC5, 0x21,       // cmp fb
    0x90, 0x04,       // bcc dnext
    0xE5, 0x21,       // dsub: sbc fb
    0xE6, 0x24,       // inc quot
    0xCA,             // dnext: dex
    0xD0, 0xEE,       // bne dloop
    0x60,             // rts
};

// The 65C02's own instructions: BBR0 over each bit of 256 bytes at $2000 read through
// (zp),Y, PHX/PHY/PLY/PLX, STZ, TSB, TRB, SMB7, BBS7, RMB7, INC A, LDA (zp) and BRA; the
// count of set bits (841) is copied to $18-$19 after each round.
constexpr uint8_t cmos_program[] = {
    0x64, 0x32,       // start: stz total
    0x64, 0x33,       // stz total+1
    0x64, 0x00,       // stz ptr
    0xA9, 0x20,       // lda #$20
    0x85, 0x01,       // sta ptr+1
    0xA0, 0x00,       // ldy #0
    0xB1, 0x00,       // byte: lda (ptr),y
    0x85, 0x30,       // sta bits
    0xA2, 0x08,       // ldx #8
    0x0F, 0x30, 0x06, // nextbit: bbr0 bits, clear
    0xE6, 0x32,       // inc total
    0xD0, 0x02,       // bne clear
    0xE6, 0x33,       // inc total+1
    0x46, 0x30,       // clear: lsr bits
    0xCA,             // dex
    0xD0, 0xF2,       // bne nextbit
    0xDA,             // phx
    0x5A,             // phy
    0x7A,             // ply
    0xFA,             // plx
    0xC8,             // iny
    0xD0, 0xE5,       // bne byte
    0xA9, 0x0F,       // lda #$0F
    0x64, 0x31,       // stz flags
    0x04, 0x31,       // tsb flags
    0x14, 0x31,       // trb flags
    0xF7, 0x31,       // smb7 flags
    0xFF, 0x31, 0x01, // bbs7 flags, done
    0x1A,             // inc a
    0x77, 0x31,       // done: rmb7 flags
    0xA5, 0x32,       // lda total
    0x85, 0x18,       // sta $18
    0xA5, 0x33,       // lda total+1
    0x85, 0x19,       // sta $19
    0xB2, 0x00,       // lda (ptr)
    0x1A,             // inc a
    0x80, 0xBC,       // bra start
};

constexpr uint16_t PROGRAM_START = 0x0800;
constexpr uint64_t WARM_UP_CYCLES = 200'000'000;
constexpr uint64_t SLICE_CYCLES = 10'000'000;

struct Program {
    std::span<const uint8_t> bytes;
    uint16_t result_address;
    uint16_t expected; // the 16-bit little-endian word at result_address
    bool slow_disk;
    // One breakpoint armed that the program never reaches: the debugger's checked loop runs.
    bool armed = false;
    // The bare processor watches for a self-loop, as kelvaron-6502 --until-loop does; the
    // programs never reach one.
    bool until_loop = false;
};

void run_program(benchmark::State& state, Program program) {
    HeadlessPlatform platform;
    auto m = std::make_unique<Machine>(platform);
    if (!reserve_memory_image(*m)) {
        state.SkipWithError("no memory");
        return;
    }
    uint8_t* memory = m->bus.memory_image;
    std::ranges::copy(program.bytes, memory + PROGRAM_START);
    for (int i = 0; i < 0x1000; ++i)
        memory[0x2000 + i] = static_cast<uint8_t>(i * i >> 3);
    memory[0xFFFC] = PROGRAM_START & 0xFF;
    memory[0xFFFD] = PROGRAM_START >> 8;
    reset(*m);
    main_disk(*m).timing.disk_speed_slow = program.slow_disk ? 1 : 0;
    if (program.armed) {
        debug::Breakpoint never;
        never.address = 0xF000;
        debug::set_breakpoints(m->debug, debug::BreakpointKind::instruction, {never});
    }
    run_slice(*m, WARM_UP_CYCLES);

    const uint64_t first = m->cpu.instructions;
    for (auto _ : state)
        run_slice(*m, m->cpu.emulated_cycles + SLICE_CYCLES);
    state.SetItemsProcessed(static_cast<int64_t>(m->cpu.instructions - first));

    const unsigned result = memory[program.result_address] | memory[program.result_address + 1]
                                                                 << 8;
    if (result != program.expected)
        state.SkipWithError(("wrong result " + std::to_string(result)).c_str());
}

// The same programs on the bare processor of kelvaron-6502: 64 KB of plain RAM, no Apple.
void run_bare_program(benchmark::State& state, Program program) {
    ProcessorState cpu;
    Bus bus;
    std::vector<uint8_t> memory(MEMORY_IMAGE_SIZE);
    bus.memory_image = memory.data();
    install_flat_ram_map(bus);
    const Processor processor{cpu, bus};
    std::ranges::copy(program.bytes, memory.begin() + PROGRAM_START);
    for (int i = 0; i < 0x1000; ++i)
        memory[0x2000 + i] = static_cast<uint8_t>(i * i >> 3);
    cpu.pc = PROGRAM_START;
    cpu.stop_at_self_loop = program.until_loop;
    run_slice(processor, WARM_UP_CYCLES);

    const uint64_t first = cpu.instructions;
    for (auto _ : state)
        run_slice(processor, cpu.emulated_cycles + SLICE_CYCLES);
    state.SetItemsProcessed(static_cast<int64_t>(cpu.instructions - first));

    const unsigned result = memory[program.result_address] | memory[program.result_address + 1]
                                                                 << 8;
    if (result != program.expected)
        state.SkipWithError(("wrong result " + std::to_string(result)).c_str());
}

// The expected words include the byte after each result, which the programs leave at 0.
BENCHMARK_CAPTURE(run_program, sieve, Program{sieve_program, 0x10, 1028, false});
BENCHMARK_CAPTURE(run_program, multiply_divide, Program{muldiv_program, 0x12, 0, false});
BENCHMARK_CAPTURE(run_program, indirect_copy, Program{copy_program, 0x14, 135, false});
BENCHMARK_CAPTURE(run_program, subroutine_calls, Program{calls_program, 0x15, 233, false});
BENCHMARK_CAPTURE(run_program, random_multiply_divide,
                  Program{random_muldiv_program, 0x16, 0, false});
BENCHMARK_CAPTURE(run_program, cmos_instructions, Program{cmos_program, 0x18, 841, false});
BENCHMARK_CAPTURE(run_program, sieve_slow_disk, Program{sieve_program, 0x10, 1028, true});
BENCHMARK_CAPTURE(run_program, sieve_breakpoint_armed,
                  Program{sieve_program, 0x10, 1028, false, true});
BENCHMARK_CAPTURE(run_program, multiply_divide_breakpoint_armed,
                  Program{muldiv_program, 0x12, 0, false, true});
BENCHMARK_CAPTURE(run_program, indirect_copy_breakpoint_armed,
                  Program{copy_program, 0x14, 135, false, true});
BENCHMARK_CAPTURE(run_program, subroutine_calls_breakpoint_armed,
                  Program{calls_program, 0x15, 233, false, true});
BENCHMARK_CAPTURE(run_bare_program, bare_sieve, Program{sieve_program, 0x10, 1028, false});
BENCHMARK_CAPTURE(run_bare_program, bare_multiply_divide, Program{muldiv_program, 0x12, 0, false});
BENCHMARK_CAPTURE(run_bare_program, bare_random_multiply_divide,
                  Program{random_muldiv_program, 0x16, 0, false});
BENCHMARK_CAPTURE(run_bare_program, until_loop_sieve,
                  Program{sieve_program, 0x10, 1028, false, false, true});
BENCHMARK_CAPTURE(run_bare_program, until_loop_multiply_divide,
                  Program{muldiv_program, 0x12, 0, false, false, true});
BENCHMARK_CAPTURE(run_bare_program, until_loop_indirect_copy,
                  Program{copy_program, 0x14, 135, false, false, true});
BENCHMARK_CAPTURE(run_bare_program, until_loop_subroutine_calls,
                  Program{calls_program, 0x15, 233, false, false, true});
BENCHMARK_CAPTURE(run_bare_program, until_loop_random_multiply_divide,
                  Program{random_muldiv_program, 0x16, 0, false, false, true});
BENCHMARK_CAPTURE(run_bare_program, until_loop_cmos_instructions,
                  Program{cmos_program, 0x18, 841, false, false, true});

} // namespace

BENCHMARK_MAIN();
