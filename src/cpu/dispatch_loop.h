// The 256 instruction handlers of the 65C02 and the dispatch between them, in one function so
// that the registers stay in host registers for a whole slice. Dispatch is a computed goto
// through a table laid out like the opcode map; every handler ends with its own copy of the
// per-instruction step (budget test, fetch, slow-disk count, cycle charge), which lets
// the host's branch predictor learn each handler's successors. Each handler is entered with PC
// on the first operand byte and leaves PC on the next instruction.
//
// The 46 undefined opcodes change nothing but PC: one byte each, except $63 (two), $DC (three)
// and $5C (four).
//
// Included by the two files that instantiate it, the ordinary loops and the debugger's checked
// ones, which so compile side by side.
#pragma once

#include "cpu/interpreter.h"

#include "cpu/core.h"
#include "cpu/instructions.h"
#include "cpu/opcode_cycles.h"

// Packing the byte registers into vectors costs the loop half its speed, and global common
// subexpression elimination works against computed gotos. Every label starts a 64-byte line,
// and the function a page (interpreter.h): how fast a branchy program runs depends on where
// its handlers fall for the host's predictors, and without this, code added anywhere else in
// the program (the debugger's loops) moved them and cost a tenth of the speed.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC optimize("no-tree-slp-vectorize", "no-gcse", "ira-region=one",                         \
                     "ira-algorithm=priority", "align-labels=64")
#endif

namespace kelvaron {

// What each instruction adds to the tally of Core, in the layout of each disk speed.
template <bool DiskSlow> constexpr std::array<uint64_t, 256> make_charges() {
    std::array<uint64_t, 256> charges{};
    for (int op = 0; op < 256; ++op)
        charges[op] = Core<false, DiskSlow>::charge_of(opcode_cycles[op]);
    return charges;
}

template <bool DiskSlow>
inline constexpr std::array<uint64_t, 256> CHARGES = make_charges<DiskSlow>();

// The tables in one object, so that the loop needs one base register for them.
struct DispatchTable {
    std::array<const void*, 256> handlers;
    std::array<uint64_t, 256> charges;
};

// The handler bodies below use these; they are undefined again at the end of the function.

// The debugger's look before an instruction, PC on its opcode (cpu/debug_hooks.h): a quick
// test in every handler's step, the rest in one place, so that the handlers stay small.
#define KELVARON_DEBUG_TEST                                                                        \
    do {                                                                                           \
        if constexpr (Checked) {                                                                   \
            const debug::DebugState& d = *debug_state;                                             \
            if (debug::wants_instruction(d, c.pc, c.image()[c.pc])) [[unlikely]]                   \
                goto debug_look;                                                                   \
        }                                                                                          \
    } while (0)

#define KELVARON_DEBUG_LOOK                                                                        \
    do {                                                                                           \
        if constexpr (Checked) {                                                                   \
            debug::DebugState& d = *debug_state;                                                   \
            if (debug::wants_instruction(d, c.pc, c.image()[c.pc])) {                              \
                c.store();                                                                         \
                if (debug::stop_before_instruction(d, c.cpu, c.image()))                           \
                    return SliceEnd::debug_stop;                                                   \
                c.load();                                                                          \
            }                                                                                      \
            if (d.record_history)                                                                  \
                debug::record_instruction(d,                                                       \
                                          {c.cycles(), c.pc, c.a, c.x, c.y, c.s, c.f.status()});   \
        }                                                                                          \
    } while (0)

// Fetch, slow-disk count, charge, dispatch through a table.
#define KELVARON_DISPATCH_FROM(dispatch)                                                           \
    do {                                                                                           \
        opcode = c.fetch();                                                                        \
        if constexpr (DiskSlow) c.count_nibble_time();                                             \
        c.charge(dispatch.charges[opcode]);                                                        \
        goto* dispatch.handlers[opcode];                                                           \
    } while (0)
#define KELVARON_DISPATCH KELVARON_DISPATCH_FROM(table)

#define KELVARON_NEXT_FROM(dispatch)                                                               \
    do {                                                                                           \
        if (c.budget_spent()) goto slice_end;                                                      \
        KELVARON_DEBUG_TEST;                                                                       \
        KELVARON_DISPATCH_FROM(dispatch);                                                          \
    } while (0)
#define KELVARON_NEXT KELVARON_NEXT_FROM(table)

// A conditional branch dispatches from two places, taken and not, so that the host predicts
// each successor from its own jump: on data-driven branches one shared jump mispredicts.
#define KELVARON_BRANCH(label, length, condition)                                                  \
    label:                                                                                         \
    if (condition) {                                                                               \
        c.branch(true, length);                                                                    \
        KELVARON_NEXT;                                                                             \
    }                                                                                              \
    c.pc = static_cast<uint16_t>(c.pc + 1);                                                        \
    KELVARON_NEXT

#define KELVARON_HANDLER(label, ...)                                                               \
    label:                                                                                         \
    __VA_ARGS__;                                                                                   \
    KELVARON_NEXT

// The eight-mode family of ORA, AND, EOR, ADC, LDA, CMP and SBC; prefix names the labels.
#define KELVARON_READ_MODES(prefix, operation, read_absolute)                                      \
    KELVARON_HANDLER(prefix##izx, operation(c, c.read(c.izx())));                                  \
    KELVARON_HANDLER(prefix##zp, operation(c, c.mem[c.zp()]));                                     \
    KELVARON_HANDLER(prefix##imm, operation(c, c.fetch()));                                        \
    KELVARON_HANDLER(prefix##abs, operation(c, read_absolute(c.abs())));                           \
    KELVARON_HANDLER(prefix##izy, operation(c, c.read(c.izy())));                                  \
    KELVARON_HANDLER(prefix##izp, operation(c, c.read(c.izp())));                                  \
    KELVARON_HANDLER(prefix##zpx, operation(c, c.mem[c.zpx()]));                                   \
    KELVARON_HANDLER(prefix##absy, operation(c, c.read(c.absy())));                                \
    KELVARON_HANDLER(prefix##absx, operation(c, c.read(c.absx())))

// Read-modify-write on memory: one read, one write of the result.
#define KELVARON_MODIFY_MODES(prefix, operation)                                                   \
    KELVARON_HANDLER(prefix##zp, c.template modify_zero_page<operation>(c.zp()));                  \
    KELVARON_HANDLER(prefix##abs, c.template modify<operation>(c.abs()));                          \
    KELVARON_HANDLER(prefix##zpx, c.template modify_zero_page<operation>(c.zpx()));                \
    KELVARON_HANDLER(prefix##absx, c.template modify<operation>(c.absx()))

#define KELVARON_BIT_INSTRUCTIONS(n)                                                               \
    KELVARON_HANDLER(rmb##n, c.mem[c.zp()] &= static_cast<uint8_t>(~(1u << n)));                   \
    KELVARON_HANDLER(smb##n, c.mem[c.zp()] |= static_cast<uint8_t>(1u << n));                      \
    KELVARON_BRANCH(bbr##n, 3, (c.mem[c.fetch()] & (1u << n)) == 0);                               \
    KELVARON_BRANCH(bbs##n, 3, (c.mem[c.fetch()] & (1u << n)) != 0)

// The handlers laid out like the opcode map; the three that can start a counted delay loop are
// parameters, so that a second table can send them elsewhere.
// clang-format off
#define KELVARON_OPCODE_MAP(DEY_, DEX_, NOP_) \
        &&brk,     &&ora_izx, &&nop,     &&nop,  &&tsb_zp,  &&ora_zp,  &&asl_zp,  &&rmb0, &&php, &&ora_imm,  &&asl_a, &&nop, &&tsb_abs,  &&ora_abs,  &&asl_abs,  &&bbr0, \
        &&bpl,     &&ora_izy, &&ora_izp, &&nop,  &&trb_zp,  &&ora_zpx, &&asl_zpx, &&rmb1, &&clc, &&ora_absy, &&inc_a, &&nop, &&trb_abs,  &&ora_absx, &&asl_absx, &&bbr1, \
        &&jsr,     &&and_izx, &&nop,     &&nop,  &&bit_zp,  &&and_zp,  &&rol_zp,  &&rmb2, &&plp, &&and_imm,  &&rol_a, &&nop, &&bit_abs,  &&and_abs,  &&rol_abs,  &&bbr2, \
        &&bmi,     &&and_izy, &&and_izp, &&nop,  &&bit_zpx, &&and_zpx, &&rol_zpx, &&rmb3, &&sec, &&and_absy, &&dec_a, &&nop, &&bit_absx, &&and_absx, &&rol_absx, &&bbr3, \
        &&rti,     &&eor_izx, &&nop,     &&nop,  &&nop,     &&eor_zp,  &&lsr_zp,  &&rmb4, &&pha, &&eor_imm,  &&lsr_a, &&nop, &&jmp_abs,  &&eor_abs,  &&lsr_abs,  &&bbr4, \
        &&bvc,     &&eor_izy, &&eor_izp, &&nop,  &&nop,     &&eor_zpx, &&lsr_zpx, &&rmb5, &&cli, &&eor_absy, &&phy,   &&nop, &&skip3,    &&eor_absx, &&lsr_absx, &&bbr5, \
        &&rts,     &&adc_izx, &&nop,     &&skip1,&&stz_zp,  &&adc_zp,  &&ror_zp,  &&rmb6, &&pla, &&adc_imm,  &&ror_a, &&nop, &&jmp_ind,  &&adc_abs,  &&ror_abs,  &&bbr6, \
        &&bvs,     &&adc_izy, &&adc_izp, &&nop,  &&stz_zpx, &&adc_zpx, &&ror_zpx, &&rmb7, &&sei, &&adc_absy, &&ply,   &&nop, &&jmp_indx, &&adc_absx, &&ror_absx, &&bbr7, \
        &&bra,     &&sta_izx, &&nop,     &&nop,  &&sty_zp,  &&sta_zp,  &&stx_zp,  &&smb0, DEY_, &&bit_imm,  &&txa,   &&nop, &&sty_abs,  &&sta_abs,  &&stx_abs,  &&bbs0, \
        &&bcc,     &&sta_izy, &&sta_izp, &&nop,  &&sty_zpx, &&sta_zpx, &&stx_zpy, &&smb1, &&tya, &&sta_absy, &&txs,   &&nop, &&stz_abs,  &&sta_absx, &&stz_absx, &&bbs1, \
        &&ldy_imm, &&lda_izx, &&ldx_imm, &&nop,  &&ldy_zp,  &&lda_zp,  &&ldx_zp,  &&smb2, &&tay, &&lda_imm,  &&tax,   &&nop, &&ldy_abs,  &&lda_abs,  &&ldx_abs,  &&bbs2, \
        &&bcs,     &&lda_izy, &&lda_izp, &&nop,  &&ldy_zpx, &&lda_zpx, &&ldx_zpy, &&smb3, &&clv, &&lda_absy, &&tsx,   &&nop, &&ldy_absx, &&lda_absx, &&ldx_absy, &&bbs3, \
        &&cpy_imm, &&cmp_izx, &&nop,     &&nop,  &&cpy_zp,  &&cmp_zp,  &&dec_zp,  &&smb4, &&iny, &&cmp_imm,  DEX_,   &&nop, &&cpy_abs,  &&cmp_abs,  &&dec_abs,  &&bbs4, \
        &&bne,     &&cmp_izy, &&cmp_izp, &&nop,  &&nop,     &&cmp_zpx, &&dec_zpx, &&smb5, &&cld, &&cmp_absy, &&phx,   &&nop, &&skip2,    &&cmp_absx, &&dec_absx, &&bbs5, \
        &&cpx_imm, &&sbc_izx, &&nop,     &&nop,  &&cpx_zp,  &&sbc_zp,  &&inc_zp,  &&smb6, &&inx, &&sbc_imm,  NOP_,   &&nop, &&cpx_abs,  &&sbc_abs,  &&inc_abs,  &&bbs6, \
        &&beq,     &&sbc_izy, &&sbc_izp, &&nop,  &&nop,     &&sbc_zpx, &&inc_zpx, &&smb7, &&sed, &&sbc_absy, &&plx,   &&nop, &&nop,      &&sbc_absx, &&inc_absx, &&bbs7,
// clang-format on

template <bool DiskSlow, bool SelfLoops, DebugChecks Checks>
SliceEnd interpret(const Processor& p, uint64_t deadline) {
    constexpr bool Checked = Checks != DebugChecks::none;
    using namespace instructions;
    static constexpr DispatchTable table{{KELVARON_OPCODE_MAP(&&dey, &&dex, &&nop)},
                                         CHARGES<DiskSlow>};
    // After a taken BNE: a DEY, DEX or NOP where it lands may start a counted delay loop.
    static constexpr DispatchTable after_branch_back{
        {KELVARON_OPCODE_MAP(&&delay_loop, &&delay_loop, &&delay_loop)}, CHARGES<DiskSlow>};

    Core<Checks == DebugChecks::instructions_and_accesses, DiskSlow> c(p, deadline, SelfLoops,
                                                                       Checked);
    [[maybe_unused]] debug::DebugState* const debug_state = p.debug;
    uint8_t opcode;
    switch (c.cpu.resume) {
    case Resume::fetch: break;
    case Resume::fetched_opcode:
        c.cpu.resume = Resume::fetch;
        opcode = c.cpu.fetched_opcode;
        goto* table.handlers[opcode];
    case Resume::next_uncharged:
        // A stop here keeps the uncharged resume for when the machine goes on.
        KELVARON_DEBUG_LOOK;
        c.cpu.resume = Resume::fetch;
        opcode = c.fetch();
        c.charge(c.ONE_INSTRUCTION);
        goto* table.handlers[opcode];
    }
    KELVARON_NEXT;

    KELVARON_READ_MODES(ora_, ora, c.read);
    KELVARON_READ_MODES(and_, bitwise_and, c.read);
    KELVARON_READ_MODES(eor_, eor, c.read);
    KELVARON_READ_MODES(adc_, adc, c.read);
    KELVARON_READ_MODES(lda_, lda, c.template read_polled<0xAD>);
    KELVARON_READ_MODES(cmp_, cmp, c.read);
    KELVARON_READ_MODES(sbc_, sbc, c.read);

    KELVARON_MODIFY_MODES(asl_, shift_left);
    KELVARON_MODIFY_MODES(rol_, rotate_left);
    KELVARON_MODIFY_MODES(lsr_, shift_right);
    KELVARON_MODIFY_MODES(ror_, rotate_right);
    KELVARON_MODIFY_MODES(dec_, decrement);
    KELVARON_MODIFY_MODES(inc_, increment);
    KELVARON_HANDLER(asl_a, c.a = shift_left(c.f, c.a));
    KELVARON_HANDLER(rol_a, c.a = rotate_left(c.f, c.a));
    KELVARON_HANDLER(lsr_a, c.a = shift_right(c.f, c.a));
    KELVARON_HANDLER(ror_a, c.a = rotate_right(c.f, c.a));

    KELVARON_BIT_INSTRUCTIONS(0);
    KELVARON_BIT_INSTRUCTIONS(1);
    KELVARON_BIT_INSTRUCTIONS(2);
    KELVARON_BIT_INSTRUCTIONS(3);
    KELVARON_BIT_INSTRUCTIONS(4);
    KELVARON_BIT_INSTRUCTIONS(5);
    KELVARON_BIT_INSTRUCTIONS(6);
    KELVARON_BIT_INSTRUCTIONS(7);

    // Stores: one write, no read.
    KELVARON_HANDLER(sta_izx, c.write(c.izx(), c.a));
    KELVARON_HANDLER(sta_zp, c.mem[c.zp()] = c.a);
    KELVARON_HANDLER(sta_abs, c.write(c.abs(), c.a));
    KELVARON_HANDLER(sta_izy, c.write(c.izy(), c.a));
    KELVARON_HANDLER(sta_izp, c.write(c.izp(), c.a));
    KELVARON_HANDLER(sta_zpx, c.mem[c.zpx()] = c.a);
    KELVARON_HANDLER(sta_absy, c.write(c.absy(), c.a));
    KELVARON_HANDLER(sta_absx, c.write(c.absx(), c.a));
    KELVARON_HANDLER(stx_zp, c.mem[c.zp()] = c.x);
    KELVARON_HANDLER(stx_abs, c.write(c.abs(), c.x));
    KELVARON_HANDLER(stx_zpy, c.mem[c.zpy()] = c.x);
    KELVARON_HANDLER(sty_zp, c.mem[c.zp()] = c.y);
    KELVARON_HANDLER(sty_abs, c.write(c.abs(), c.y));
    KELVARON_HANDLER(sty_zpx, c.mem[c.zpx()] = c.y);
    KELVARON_HANDLER(stz_zp, c.mem[c.zp()] = 0);
    KELVARON_HANDLER(stz_zpx, c.mem[c.zpx()] = 0);
    KELVARON_HANDLER(stz_abs, c.write(c.abs(), 0));
    KELVARON_HANDLER(stz_absx, c.write(c.absx(), 0));

    // Loads and compares of X and Y.
    KELVARON_HANDLER(ldx_imm, c.x = load_register(c, c.fetch()));
    KELVARON_HANDLER(ldx_zp, c.x = load_register(c, c.mem[c.zp()]));
    KELVARON_HANDLER(ldx_abs, c.x = load_register(c, c.template read_polled<0xAE>(c.abs())));
    KELVARON_HANDLER(ldx_zpy, c.x = load_register(c, c.mem[c.zpy()]));
    KELVARON_HANDLER(ldx_absy, c.x = load_register(c, c.read(c.absy())));
    KELVARON_HANDLER(ldy_imm, c.y = load_register(c, c.fetch()));
    KELVARON_HANDLER(ldy_zp, c.y = load_register(c, c.mem[c.zp()]));
    KELVARON_HANDLER(ldy_abs, c.y = load_register(c, c.template read_polled<0xAC>(c.abs())));
    KELVARON_HANDLER(ldy_zpx, c.y = load_register(c, c.mem[c.zpx()]));
    KELVARON_HANDLER(ldy_absx, c.y = load_register(c, c.read(c.absx())));
    KELVARON_HANDLER(cpx_imm, compare(c.f, c.x, c.fetch()));
    KELVARON_HANDLER(cpx_zp, compare(c.f, c.x, c.mem[c.zp()]));
    KELVARON_HANDLER(cpx_abs, compare(c.f, c.x, c.read(c.abs())));
    KELVARON_HANDLER(cpy_imm, compare(c.f, c.y, c.fetch()));
    KELVARON_HANDLER(cpy_zp, compare(c.f, c.y, c.mem[c.zp()]));
    KELVARON_HANDLER(cpy_abs, compare(c.f, c.y, c.read(c.abs())));

    // BIT, TSB, TRB.
    KELVARON_HANDLER(bit_zp, bit_test(c.f, c.a, c.mem[c.zp()]));
    KELVARON_HANDLER(bit_abs, bit_test(c.f, c.a, c.template read_polled<0x2C>(c.abs())));
    KELVARON_HANDLER(bit_zpx, bit_test(c.f, c.a, c.mem[c.zpx()]));
    KELVARON_HANDLER(bit_absx, bit_test(c.f, c.a, c.read(c.absx())));
    KELVARON_HANDLER(bit_imm, c.f.set_z((c.a & c.fetch()) == 0));
    KELVARON_HANDLER(tsb_zp, {
        const uint8_t address = c.zp();
        c.f.set_z((c.a & c.mem[address]) == 0);
        c.mem[address] |= c.a;
    });
    KELVARON_HANDLER(tsb_abs, {
        const uint16_t address = c.abs();
        const uint8_t value = c.read(address);
        c.f.set_z((c.a & value) == 0);
        c.write(address, value | c.a);
    });
    KELVARON_HANDLER(trb_zp, {
        const uint8_t address = c.zp();
        c.f.set_z((c.a & c.mem[address]) == 0);
        c.mem[address] &= static_cast<uint8_t>(~c.a);
    });
    KELVARON_HANDLER(trb_abs, {
        const uint16_t address = c.abs();
        const uint8_t value = c.read(address);
        c.f.set_z((c.a & value) == 0);
        c.write(address, value & static_cast<uint8_t>(~c.a));
    });

    // Register increments, decrements and transfers.
    KELVARON_HANDLER(inc_a, c.a = increment(c.f, c.a));
    KELVARON_HANDLER(dec_a, c.a = decrement(c.f, c.a));
    KELVARON_HANDLER(inx, c.x = increment(c.f, c.x));
    KELVARON_HANDLER(dex, c.x = decrement(c.f, c.x));
    KELVARON_HANDLER(iny, c.y = increment(c.f, c.y));
    KELVARON_HANDLER(dey, c.y = decrement(c.f, c.y));
    KELVARON_HANDLER(tax, c.x = load_register(c, c.a));
    KELVARON_HANDLER(tay, c.y = load_register(c, c.a));
    KELVARON_HANDLER(txa, c.a = load_register(c, c.x));
    KELVARON_HANDLER(tya, c.a = load_register(c, c.y));
    KELVARON_HANDLER(tsx, c.x = load_register(c, c.s));
    KELVARON_HANDLER(txs, c.s = c.x);

    // Stack.
    KELVARON_HANDLER(pha, c.push(c.a));
    KELVARON_HANDLER(phx, c.push(c.x));
    KELVARON_HANDLER(phy, c.push(c.y));
    KELVARON_HANDLER(pla, c.a = load_register(c, c.pull()));
    KELVARON_HANDLER(plx, c.x = load_register(c, c.pull()));
    KELVARON_HANDLER(ply, c.y = load_register(c, c.pull()));
    KELVARON_HANDLER(php, c.push(stack_form_of_status(c.f, 0x20)));
    KELVARON_HANDLER(plp, pull_status(c));

    // Flags.
    KELVARON_HANDLER(clc, c.f.set(ST_C, false));
    KELVARON_HANDLER(sec, c.f.set(ST_C, true));
    KELVARON_HANDLER(cli, c.f.set(ST_I, false));
    KELVARON_HANDLER(sei, c.f.set(ST_I, true));
    KELVARON_HANDLER(clv, c.f.set(ST_V, false));
    KELVARON_HANDLER(cld, c.f.set(ST_D, false));
    KELVARON_HANDLER(sed, c.f.set(ST_D, true));

    // Branches.
    KELVARON_BRANCH(bpl, 2, !c.f.n());
    KELVARON_BRANCH(bmi, 2, c.f.n());
    KELVARON_BRANCH(bvc, 2, !c.f.has(ST_V));
    KELVARON_BRANCH(bvs, 2, c.f.has(ST_V));
    KELVARON_BRANCH(bcc, 2, !c.f.has(ST_C));
    KELVARON_BRANCH(bcs, 2, c.f.has(ST_C));
bne:
    if (!c.f.z()) {
        c.branch(true);
        // The slow disk counts every instruction's time, and the debugger looks at each.
        if constexpr (DiskSlow || Checked)
            KELVARON_NEXT;
        else
            KELVARON_NEXT_FROM(after_branch_back);
    }
    c.pc = static_cast<uint16_t>(c.pc + 1);
    KELVARON_NEXT;
    KELVARON_BRANCH(beq, 2, c.f.z());
    KELVARON_HANDLER(bra, c.branch(true));

    // Jumps, subroutines, BRK and RTI.
    KELVARON_HANDLER(jmp_abs, c.jump(c.fetch_word(), 3));
    KELVARON_HANDLER(jmp_ind, c.jump(c.word_at(c.fetch_word()), 3));
    KELVARON_HANDLER(jmp_indx, c.jump(c.word_at(static_cast<uint16_t>(c.fetch_word() + c.x)), 3));
    KELVARON_HANDLER(jsr, {
        const uint16_t target = c.fetch_word();
        c.push_word(static_cast<uint16_t>(c.pc - 1));
        c.pc = target;
    });
    KELVARON_HANDLER(rts, c.pc = static_cast<uint16_t>(c.pull_word() + 1));
    KELVARON_HANDLER(rti, {
        pull_status(c);
        c.pc = c.pull_word();
    });
    KELVARON_HANDLER(brk, {
        ++c.pc;
        c.push_word(c.pc);
        c.push(stack_form_of_status(c.f, 0x30));
        c.f.set(ST_I, true);
        c.pc = c.word_at(0xFFFE);
    });

    // NOP and the undefined opcodes.
    KELVARON_HANDLER(nop, );
    KELVARON_HANDLER(skip1, c.pc = static_cast<uint16_t>(c.pc + 1));
    KELVARON_HANDLER(skip2, c.pc = static_cast<uint16_t>(c.pc + 2));
    KELVARON_HANDLER(skip3, c.pc = static_cast<uint16_t>(c.pc + 3));

    // The budget is spent: the deadline is reached, or the marker pulled it in, or it was too
    // far for one budget.
slice_end:
    if (!c.cpu.self_loop_reached && c.cycles() < c.deadline) {
        if (c.cpu.event_marker) {
            // The events are dispatched by the caller, outside the loop; the fetched
            // instruction waits in the state until the next slice, looked at already.
            KELVARON_DEBUG_LOOK;
            opcode = c.fetch();
            if constexpr (DiskSlow) c.count_nibble_time();
            c.charge(table.charges[opcode]);
            c.store();
            c.cpu.fetched_opcode = opcode;
            c.cpu.resume = Resume::fetched_opcode;
            return SliceEnd::event;
        }
        c.set_budget(c.cycles(), c.instructions());
        KELVARON_NEXT;
    }
    c.store();
    return SliceEnd::deadline;

    // A counted delay loop's turns, after the taken branch back to it.
delay_loop:
    __attribute__((unused));
    // The opcode is fetched and charged already: undone, so that the turns start from it.
    c.pc = static_cast<uint16_t>(c.pc - 1);
    c.charge(uint64_t{0} - table.charges[opcode]);
    if constexpr (!DiskSlow && !Checked) c.skip_delay_turns();
    KELVARON_NEXT;

    // The debugger's look, then the instruction as every handler's step would have run it.
debug_look:
    __attribute__((unused));
    KELVARON_DEBUG_LOOK;
    KELVARON_DISPATCH;
}

#undef KELVARON_DEBUG_TEST
#undef KELVARON_DEBUG_LOOK
#undef KELVARON_DISPATCH_FROM
#undef KELVARON_DISPATCH
#undef KELVARON_NEXT_FROM
#undef KELVARON_NEXT
#undef KELVARON_OPCODE_MAP
#undef KELVARON_HANDLER
#undef KELVARON_BRANCH
#undef KELVARON_READ_MODES
#undef KELVARON_MODIFY_MODES
#undef KELVARON_BIT_INSTRUCTIONS

} // namespace kelvaron
