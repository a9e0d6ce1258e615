; The BASIC ROM's output routines that programs written in assembly call, each at its usual
; address: a return, a string, a blank, a question mark, a character, and a number in
; decimal. All of them print through COUT.

.include "apple.inc"
.include "entry.inc"

SEGMENT_BASE = CRDO
DIGIT_SHOWN = NUMBER + 2      ; non-zero once LINPRT has printed a digit

.segment "BASIC_OUTPUT"
segment_start:
        lda #CHAR_RETURN       ; $DAFB CRDO
        bne outdo

; STROUT: the string at Y (high) / A (low), up to its zero byte, through OUTDO.
        at STROUT
        sta STRNG
        sty STRNG + 1
        ldy #0
@char:  lda (STRNG),y
        beq @end
        jsr OUTDO
        iny
        bne @char
        inc STRNG + 1
        bra @char
@end:   rts

; OUTSP: a blank; OUTQUES: a question mark; OUTDO: the character in A, bit 7 set.
        at OUTSP
        lda #CHAR_SPACE
        .byte $2C              ; BIT abs: steps over OUTQUES' LDA, reading RAM at $BFA9
        here OUTQUES
        lda #'?' | $80
        here OUTDO
outdo:  ora #$80
        jmp COUT

.segment "LINPRT"
; LINPRT: the unsigned number in A (high) and X (low) in decimal, without leading zeros.
        sta NUMBER
        stx NUMBER + 1
        stz DIGIT_SHOWN
        ldy #POWERS - 1
@power: ldx #0                 ; how many times this power goes into the number
@subtract:
        lda NUMBER + 1
        cmp power_low,y
        lda NUMBER
        sbc power_high,y
        bcc @digit
        sta NUMBER
        lda NUMBER + 1
        sbc power_low,y        ; carry set: no borrow from the high byte
        sta NUMBER + 1
        inx
        bra @subtract
@digit: txa
        ora DIGIT_SHOWN
        beq @next              ; a leading zero
        txa
        ora #'0' | $80
        sta DIGIT_SHOWN
        jsr COUT
@next:  dey
        bpl @power
        lda NUMBER + 1         ; the units, always shown
        ora #'0' | $80
        jmp COUT

.define POWERS_OF_TEN 10, 100, 1000, 10000
power_low:
        .lobytes POWERS_OF_TEN
power_high:
        .hibytes POWERS_OF_TEN
POWERS = * - power_high
