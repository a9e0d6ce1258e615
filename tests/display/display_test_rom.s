; The display test ROM: shows full-screen low-resolution graphics, page 1, with rows 0-7 in
; colour 1, rows 8-15 in colour 6 and rows 16-23 in colour 13, then waits for ever.

.segment "CODE"

reset:  sei
        cld
        ldx #$FF
        txs
        ldy #39
@fill:  lda #$11
        .repeat 8, block
        sta $0400 + 128 * block, y
        .endrepeat
        lda #$66
        .repeat 8, block
        sta $0400 + 128 * block + 40, y
        .endrepeat
        lda #$DD
        .repeat 8, block
        sta $0400 + 128 * block + 80, y
        .endrepeat
        dey
        bpl @fill
        lda $C050               ; graphics
        lda $C052               ; full screen
        lda $C054               ; page 1
        lda $C056               ; low resolution
@idle:  jmp @idle

.segment "VECTORS"
        .word reset, reset, reset
