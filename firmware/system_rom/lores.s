; Low-resolution graphics on page 1: 40 x 48 blocks, two to a text byte (the upper block
; in the low nibble). Blocks are plotted in COLOR, which holds the colour in both nibbles.

.include "apple.inc"

.export plot, hline, vline, clear_rows, gbascalc, scrn
.import row_low, row_high

.segment "SCREEN_CODE"

; GBASCALC: GBASL/GBASH <- start of text row A (0-23) on page 1. Keeps A, X and Y.
gbascalc:
        pha
        jsr row_low
        sta GBASL
        pla
        pha
        jsr row_high
        sta GBASH
        pla
        rts

; PLOT: A = y (0-47), Y = x (0-39): that block in COLOR. Sets GBASL/GBASH and MASK.
; Keeps X and Y.
plot:   lsr a
        php
        jsr gbascalc
        plp
        lda #$0F
        bcc @upper
        lda #$F0
@upper: sta MASK
plot_at:
        lda (GBASL),y
        eor COLOR
        and MASK
        eor (GBASL),y
        sta (GBASL),y
        rts

; HLINE: A = y, Y = left x, H2 = right x: the blocks from Y to H2. Y ends at H2. Keeps X.
hline:  jsr plot
@next:  cpy H2
        bcs @done
        iny
        jsr plot_at
        bra @next
@done:  rts

; VLINE: A = top y, Y = x, V2 = bottom y: the blocks from A down to V2. Keeps X and Y.
vline:  pha
        jsr plot
        pla
        cmp V2
        bcs @done
        inc a
        bra vline
@done:  rts

; CLRSCR and CLRTOP: Y = the bottom row (47 or 39): rows 0 to Y black; COLOR = 0. Keeps X.
clear_rows:
        phx
        stz COLOR
        tya
        lsr a
        tax                    ; the text row that holds row Y
        bcs @whole             ; Y odd: that text row is cleared whole
        txa
        jsr gbascalc
        ldy #39
@upper: lda (GBASL),y
        and #$F0
        sta (GBASL),y
        dey
        bpl @upper
        dex
        bmi @done
@whole: txa
        jsr gbascalc
        ldy #39
        lda #0
@blank: sta (GBASL),y
        dey
        bpl @blank
        dex
        bpl @whole
@done:  plx
        rts

; SCRN: A = y, Y = x: A = the colour (0-15) of that block. Sets GBASL/GBASH. Keeps X, Y.
scrn:   lsr a
        php
        jsr gbascalc
        lda (GBASL),y
        plp
        bcc @upper
        lsr a
        lsr a
        lsr a
        lsr a
@upper: and #$0F
        rts
