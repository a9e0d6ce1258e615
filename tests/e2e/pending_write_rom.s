; A system ROM that leaves a write pending on drive 1: with the motor on it reads up to the
; data prologue of the first sector of track 0 and writes one $FF nibble there, which turns
; that sector (all zero bytes on the test's image) into 256 $FF bytes once the track is
; written back. Then it stays in a loop with the motor still on and nothing written back yet.

MOTORON  = $C0E9
SELECT1  = $C0EA
SHIFT    = $C0EC
LATCH    = $C0ED
READMODE = $C0EE
WRITEMOD = $C0EF

.segment "CODE"

reset:
        lda MOTORON
        lda SELECT1
        lda READMODE
find_data:
        jsr read_nibble
        cmp #$D5
        bne find_data
        jsr read_nibble
        cmp #$AA
        bne find_data
        jsr read_nibble
        cmp #$AD
        bne find_data
        lda WRITEMOD
        lda #$FF
        sta LATCH
        lda SHIFT
halt:   jmp halt

read_nibble:
        lda SHIFT
        bpl read_nibble
        rts

.segment "VECTORS"
        .word halt, reset, halt
