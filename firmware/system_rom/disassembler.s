; The monitor's disassembler. The L command lists 65C02 instructions one a line from PC, as
;   0300-  A9 4B     LDA  #$4B
; the address, the instruction's bytes, its mnemonic (with the bit number of RMB, SMB,
; BBR and BBS) and its operand. An undefined opcode shows as "???" with the bytes the
; processor skips for it. Its pieces are the entry points INSDS1, INSDS2, INSTDSP, INSDS3
; and PCADJ, which programs call as well.

.include "apple.inc"

.export list_instructions, address_dash, insds2, instruction_line, insds3

.segment "MONITOR_CODE"

; Twenty instructions from PC; PC ends past the last one.
list_instructions:
        lda #20
@line:  pha
        jsr instruction_line
        jsr CROUT
        jsr PCADJ
        sta PCL
        sty PCH
        pla
        dec a
        bne @line
        rts

; The line of the instruction at PC, without a return.
instruction_line:
        jsr address_dash
        lda (PCL)
        jsr insds2
        pha
        jsr print_bytes
        pla
        ; fall through

; A = the opcode at PC, FORMAT and LENGTH set for it: its mnemonic and operand.
insds3: jsr print_mnemonic
        jmp print_operand

; PC as four hex digits, a dash and two blanks.
address_dash:
        lda PCH
        ldx PCL
        jsr PRNTAX
        lda #'-' | $80
        jsr COUT
        ldx #2
        jmp PRBL2

; A = an opcode: FORMAT and LENGTH for it, A and X the opcode, Y = 0.
insds2: tax
        ldy format_of,x
        sty FORMAT
        lda format_length,y
        sta LENGTH
        txa
        ldy #0
        rts

; The instruction's bytes, each followed by a blank, in a column three bytes wide, then a
; blank.
print_bytes:
        ldy #0
@byte:  lda (PCL),y
        jsr PRBYTE
        jsr blank
        iny
        cpy LENGTH
        bcc @byte
        beq @byte
@pad:   cpy #3                 ; line the mnemonics up
        bcs blank
        ldx #3
        jsr PRBL2
        iny
        bra @pad

blank:  lda #CHAR_SPACE
        jmp COUT

; A = opcode: its mnemonic and a blank, or its bit number in place of the blank.
print_mnemonic:
        pha
        tax
        lda mnemonic_of,x
        sta A2L
        asl a
        adc A2L                ; three letters each
        tax
        lda names,x
        jsr COUT
        lda names + 1,x
        jsr COUT
        lda names + 2,x
        jsr COUT
        pla
        tax
        and #$07
        cmp #$07               ; $x7 and $xF: RMB, SMB, BBR, BBS
        bne @blank
        txa
        lsr a
        lsr a
        lsr a
        lsr a
        and #$07
        ora #'0' | $80
        jsr COUT
        bra @gap
@blank: jsr blank
@gap:   jmp blank

; FORMAT and LENGTH set for the instruction at PC: its operand.
print_operand:
        ldx FORMAT
        ldy mode_prefix,x
        jsr print_affix
        ldx FORMAT
        lda mode_value,x
        beq @suffix
        cmp #VALUE_WORD
        beq @word
        cmp #VALUE_TARGET
        beq @target
        ldy #1
        lda (PCL),y
        jsr PRBYTE
        ldx FORMAT
        lda mode_value,x
        cmp #VALUE_ZP_TARGET
        bne @suffix
        ldy #AFFIX_COMMA
        jsr print_affix
        ldy #2
        lda (PCL),y
        jsr print_target
        bra @suffix
@word:  ldy #2
        lda (PCL),y
        jsr PRBYTE
        dey
        lda (PCL),y
        jsr PRBYTE
        bra @suffix
@target:
        ldy #1
        lda (PCL),y
        jsr print_target
@suffix:
        ldx FORMAT
        ldy mode_suffix,x
        ; fall through

; Y = an affix's offset: prints it up to its zero byte.
print_affix:
        lda affixes,y
        beq @end
        jsr COUT
        iny
        bra print_affix
@end:   rts

; A = a branch's offset: prints its target, the next instruction's address plus A.
print_target:
        sta A2L
        jsr PCADJ
        clc
        adc A2L
        tax
        bcc @no_carry
        iny
@no_carry:
        lda A2L
        bpl @print
        dey                    ; a branch back
@print: tya
        jmp PRNTAX

affixes:
AFFIX_NONE = * - affixes
        .byte 0
AFFIX_DOLLAR = * - affixes
        .byte "$", 0
AFFIX_IMMEDIATE = * - affixes
        .byte "#$", 0
AFFIX_OPEN = * - affixes
        .byte "($", 0
AFFIX_X = * - affixes
        .byte ",X", 0
AFFIX_Y = * - affixes
        .byte ",Y", 0
AFFIX_X_CLOSE = * - affixes
        .byte ",X)", 0
AFFIX_CLOSE_Y = * - affixes
        .byte "),Y", 0
AFFIX_CLOSE = * - affixes
        .byte ")", 0
AFFIX_COMMA = * - affixes
        .byte ",$", 0

VALUE_NONE      = 0
VALUE_BYTE      = 1
VALUE_WORD      = 2
VALUE_TARGET    = 3           ; a branch target
VALUE_ZP_TARGET = 4           ; a zero page byte, then a branch target

; The formats FORMAT holds, one for each addressing mode, and three for the undefined
; opcodes that skip operand bytes ($63 one, $DC two, $5C three; the others skip none):
; prefix, value, suffix and operand bytes of each.
F_IMP   = 0               ; implied or accumulator, and the other undefined opcodes
F_IMM   = 1               ; #$12
F_ZP    = 2               ; $12
F_ZPX   = 3               ; $12,X
F_ZPY   = 4               ; $12,Y
F_ABS   = 5               ; $1234
F_ABX   = 6               ; $1234,X
F_ABY   = 7               ; $1234,Y
F_IZX   = 8               ; ($12,X)
F_IZY   = 9               ; ($12),Y
F_IZP   = 10              ; ($12)
F_REL   = 11              ; a branch's target
F_ZPR   = 12              ; $12,$target: BBR and BBS
F_IND   = 13              ; ($1234)
F_IAX   = 14              ; ($1234,X)
F_SKIP1 = 15              ; undefined, one byte skipped
F_SKIP2 = 16              ; two
F_SKIP3 = 17              ; three
mode_prefix:
        .byte AFFIX_NONE, AFFIX_IMMEDIATE, AFFIX_DOLLAR, AFFIX_DOLLAR, AFFIX_DOLLAR
        .byte AFFIX_DOLLAR, AFFIX_DOLLAR, AFFIX_DOLLAR, AFFIX_OPEN, AFFIX_OPEN, AFFIX_OPEN
        .byte AFFIX_DOLLAR, AFFIX_DOLLAR, AFFIX_OPEN, AFFIX_OPEN
        .byte AFFIX_NONE, AFFIX_NONE, AFFIX_NONE
mode_value:
        .byte VALUE_NONE, VALUE_BYTE, VALUE_BYTE, VALUE_BYTE, VALUE_BYTE
        .byte VALUE_WORD, VALUE_WORD, VALUE_WORD, VALUE_BYTE, VALUE_BYTE, VALUE_BYTE
        .byte VALUE_TARGET, VALUE_ZP_TARGET, VALUE_WORD, VALUE_WORD
        .byte VALUE_NONE, VALUE_NONE, VALUE_NONE
mode_suffix:
        .byte AFFIX_NONE, AFFIX_NONE, AFFIX_NONE, AFFIX_X, AFFIX_Y
        .byte AFFIX_NONE, AFFIX_X, AFFIX_Y, AFFIX_X_CLOSE, AFFIX_CLOSE_Y, AFFIX_CLOSE
        .byte AFFIX_NONE, AFFIX_NONE, AFFIX_CLOSE, AFFIX_X_CLOSE
        .byte AFFIX_NONE, AFFIX_NONE, AFFIX_NONE
FORMATS = * - mode_suffix
format_length:
        .byte 0, 1, 1, 1, 1, 2, 2, 2, 1, 1, 1, 1, 2, 2, 2, 1, 2, 3
.assert * - format_length = FORMATS, error, "a length for each format"

; The mnemonics, three letters each; M_xxx is the number of xxx.
.macro mnemonic name
        .ident(.concat("M_", name)) = (* - names) / 3
        .byte name
.endmacro
names:
M_UND = 0
        .byte "???"
        mnemonic "ADC"
        mnemonic "AND"
        mnemonic "ASL"
        mnemonic "BBR"
        mnemonic "BBS"
        mnemonic "BCC"
        mnemonic "BCS"
        mnemonic "BEQ"
        mnemonic "BIT"
        mnemonic "BMI"
        mnemonic "BNE"
        mnemonic "BPL"
        mnemonic "BRA"
        mnemonic "BRK"
        mnemonic "BVC"
        mnemonic "BVS"
        mnemonic "CLC"
        mnemonic "CLD"
        mnemonic "CLI"
        mnemonic "CLV"
        mnemonic "CMP"
        mnemonic "CPX"
        mnemonic "CPY"
        mnemonic "DEC"
        mnemonic "DEX"
        mnemonic "DEY"
        mnemonic "EOR"
        mnemonic "INC"
        mnemonic "INX"
        mnemonic "INY"
        mnemonic "JMP"
        mnemonic "JSR"
        mnemonic "LDA"
        mnemonic "LDX"
        mnemonic "LDY"
        mnemonic "LSR"
        mnemonic "NOP"
        mnemonic "ORA"
        mnemonic "PHA"
        mnemonic "PHP"
        mnemonic "PHX"
        mnemonic "PHY"
        mnemonic "PLA"
        mnemonic "PLP"
        mnemonic "PLX"
        mnemonic "PLY"
        mnemonic "RMB"
        mnemonic "ROL"
        mnemonic "ROR"
        mnemonic "RTI"
        mnemonic "RTS"
        mnemonic "SBC"
        mnemonic "SEC"
        mnemonic "SED"
        mnemonic "SEI"
        mnemonic "SMB"
        mnemonic "STA"
        mnemonic "STX"
        mnemonic "STY"
        mnemonic "STZ"
        mnemonic "TAX"
        mnemonic "TAY"
        mnemonic "TRB"
        mnemonic "TSB"
        mnemonic "TSX"
        mnemonic "TXA"
        mnemonic "TXS"
        mnemonic "TYA"

; Each opcode's mnemonic, a row for each high digit.
mnemonic_of:
        .byte M_BRK, M_ORA, M_UND, M_UND, M_TSB, M_ORA, M_ASL, M_RMB
        .byte M_PHP, M_ORA, M_ASL, M_UND, M_TSB, M_ORA, M_ASL, M_BBR
        .byte M_BPL, M_ORA, M_ORA, M_UND, M_TRB, M_ORA, M_ASL, M_RMB
        .byte M_CLC, M_ORA, M_INC, M_UND, M_TRB, M_ORA, M_ASL, M_BBR
        .byte M_JSR, M_AND, M_UND, M_UND, M_BIT, M_AND, M_ROL, M_RMB
        .byte M_PLP, M_AND, M_ROL, M_UND, M_BIT, M_AND, M_ROL, M_BBR
        .byte M_BMI, M_AND, M_AND, M_UND, M_BIT, M_AND, M_ROL, M_RMB
        .byte M_SEC, M_AND, M_DEC, M_UND, M_BIT, M_AND, M_ROL, M_BBR
        .byte M_RTI, M_EOR, M_UND, M_UND, M_UND, M_EOR, M_LSR, M_RMB
        .byte M_PHA, M_EOR, M_LSR, M_UND, M_JMP, M_EOR, M_LSR, M_BBR
        .byte M_BVC, M_EOR, M_EOR, M_UND, M_UND, M_EOR, M_LSR, M_RMB
        .byte M_CLI, M_EOR, M_PHY, M_UND, M_UND, M_EOR, M_LSR, M_BBR
        .byte M_RTS, M_ADC, M_UND, M_UND, M_STZ, M_ADC, M_ROR, M_RMB
        .byte M_PLA, M_ADC, M_ROR, M_UND, M_JMP, M_ADC, M_ROR, M_BBR
        .byte M_BVS, M_ADC, M_ADC, M_UND, M_STZ, M_ADC, M_ROR, M_RMB
        .byte M_SEI, M_ADC, M_PLY, M_UND, M_JMP, M_ADC, M_ROR, M_BBR
        .byte M_BRA, M_STA, M_UND, M_UND, M_STY, M_STA, M_STX, M_SMB
        .byte M_DEY, M_BIT, M_TXA, M_UND, M_STY, M_STA, M_STX, M_BBS
        .byte M_BCC, M_STA, M_STA, M_UND, M_STY, M_STA, M_STX, M_SMB
        .byte M_TYA, M_STA, M_TXS, M_UND, M_STZ, M_STA, M_STZ, M_BBS
        .byte M_LDY, M_LDA, M_LDX, M_UND, M_LDY, M_LDA, M_LDX, M_SMB
        .byte M_TAY, M_LDA, M_TAX, M_UND, M_LDY, M_LDA, M_LDX, M_BBS
        .byte M_BCS, M_LDA, M_LDA, M_UND, M_LDY, M_LDA, M_LDX, M_SMB
        .byte M_CLV, M_LDA, M_TSX, M_UND, M_LDY, M_LDA, M_LDX, M_BBS
        .byte M_CPY, M_CMP, M_UND, M_UND, M_CPY, M_CMP, M_DEC, M_SMB
        .byte M_INY, M_CMP, M_DEX, M_UND, M_CPY, M_CMP, M_DEC, M_BBS
        .byte M_BNE, M_CMP, M_CMP, M_UND, M_UND, M_CMP, M_DEC, M_SMB
        .byte M_CLD, M_CMP, M_PHX, M_UND, M_UND, M_CMP, M_DEC, M_BBS
        .byte M_CPX, M_SBC, M_UND, M_UND, M_CPX, M_SBC, M_INC, M_SMB
        .byte M_INX, M_SBC, M_NOP, M_UND, M_CPX, M_SBC, M_INC, M_BBS
        .byte M_BEQ, M_SBC, M_SBC, M_UND, M_UND, M_SBC, M_INC, M_SMB
        .byte M_SED, M_SBC, M_PLX, M_UND, M_UND, M_SBC, M_INC, M_BBS

; Each opcode's format, a row for each high digit.
format_of:
        .byte F_IMP,   F_IZX,   F_IMP,   F_IMP,   F_ZP,    F_ZP,    F_ZP,    F_ZP,    F_IMP,   F_IMM,   F_IMP,   F_IMP,   F_ABS,   F_ABS,   F_ABS,   F_ZPR
        .byte F_REL,   F_IZY,   F_IZP,   F_IMP,   F_ZP,    F_ZPX,   F_ZPX,   F_ZP,    F_IMP,   F_ABY,   F_IMP,   F_IMP,   F_ABS,   F_ABX,   F_ABX,   F_ZPR
        .byte F_ABS,   F_IZX,   F_IMP,   F_IMP,   F_ZP,    F_ZP,    F_ZP,    F_ZP,    F_IMP,   F_IMM,   F_IMP,   F_IMP,   F_ABS,   F_ABS,   F_ABS,   F_ZPR
        .byte F_REL,   F_IZY,   F_IZP,   F_IMP,   F_ZPX,   F_ZPX,   F_ZPX,   F_ZP,    F_IMP,   F_ABY,   F_IMP,   F_IMP,   F_ABX,   F_ABX,   F_ABX,   F_ZPR
        .byte F_IMP,   F_IZX,   F_IMP,   F_IMP,   F_IMP,   F_ZP,    F_ZP,    F_ZP,    F_IMP,   F_IMM,   F_IMP,   F_IMP,   F_ABS,   F_ABS,   F_ABS,   F_ZPR
        .byte F_REL,   F_IZY,   F_IZP,   F_IMP,   F_IMP,   F_ZPX,   F_ZPX,   F_ZP,    F_IMP,   F_ABY,   F_IMP,   F_IMP,   F_SKIP3, F_ABX,   F_ABX,   F_ZPR
        .byte F_IMP,   F_IZX,   F_IMP,   F_SKIP1, F_ZP,    F_ZP,    F_ZP,    F_ZP,    F_IMP,   F_IMM,   F_IMP,   F_IMP,   F_IND,   F_ABS,   F_ABS,   F_ZPR
        .byte F_REL,   F_IZY,   F_IZP,   F_IMP,   F_ZPX,   F_ZPX,   F_ZPX,   F_ZP,    F_IMP,   F_ABY,   F_IMP,   F_IMP,   F_IAX,   F_ABX,   F_ABX,   F_ZPR
        .byte F_REL,   F_IZX,   F_IMP,   F_IMP,   F_ZP,    F_ZP,    F_ZP,    F_ZP,    F_IMP,   F_IMM,   F_IMP,   F_IMP,   F_ABS,   F_ABS,   F_ABS,   F_ZPR
        .byte F_REL,   F_IZY,   F_IZP,   F_IMP,   F_ZPX,   F_ZPX,   F_ZPY,   F_ZP,    F_IMP,   F_ABY,   F_IMP,   F_IMP,   F_ABS,   F_ABX,   F_ABX,   F_ZPR
        .byte F_IMM,   F_IZX,   F_IMM,   F_IMP,   F_ZP,    F_ZP,    F_ZP,    F_ZP,    F_IMP,   F_IMM,   F_IMP,   F_IMP,   F_ABS,   F_ABS,   F_ABS,   F_ZPR
        .byte F_REL,   F_IZY,   F_IZP,   F_IMP,   F_ZPX,   F_ZPX,   F_ZPY,   F_ZP,    F_IMP,   F_ABY,   F_IMP,   F_IMP,   F_ABX,   F_ABX,   F_ABY,   F_ZPR
        .byte F_IMM,   F_IZX,   F_IMP,   F_IMP,   F_ZP,    F_ZP,    F_ZP,    F_ZP,    F_IMP,   F_IMM,   F_IMP,   F_IMP,   F_ABS,   F_ABS,   F_ABS,   F_ZPR
        .byte F_REL,   F_IZY,   F_IZP,   F_IMP,   F_IMP,   F_ZPX,   F_ZPX,   F_ZP,    F_IMP,   F_ABY,   F_IMP,   F_IMP,   F_SKIP2, F_ABX,   F_ABX,   F_ZPR
        .byte F_IMM,   F_IZX,   F_IMP,   F_IMP,   F_ZP,    F_ZP,    F_ZP,    F_ZP,    F_IMP,   F_IMM,   F_IMP,   F_IMP,   F_ABS,   F_ABS,   F_ABS,   F_ZPR
        .byte F_REL,   F_IZY,   F_IZP,   F_IMP,   F_IMP,   F_ZPX,   F_ZPX,   F_ZP,    F_IMP,   F_ABY,   F_IMP,   F_IMP,   F_IMP,   F_ABX,   F_ABX,   F_ZPR
