; Demo pages in graphics: low-resolution colour bars (all sixteen colours), a
; high-resolution picture in both palettes, and the mixed screen.

.include "apple.inc"
.include "demo.inc"

.export show_lores_bars, show_hires, show_mixed
.import print, wait_escape, go_to_row, escape_hint

.macro PRINT text
        lda #<text
        ldy #>text
        jsr print
.endmacro

BAR_LEFT  = 4                 ; sixteen bars of two columns each, columns 4-35
HIRES_PAGE = $20
BAND_LINES = 32

.segment "CODE"

; POINTER <- start of text (or low-resolution) row A of page 1.
row_start:
        tax
        lda row_low,x
        sta POINTER
        lda row_high,x
        sta POINTER + 1
        rts

; Sixteen vertical bars over the whole screen, colour 0 on the left to 15 on the right.
show_lores_bars:
        lda MIXCLR             ; the other switches first: graphics on redraws the screen
        lda LORES
        lda LOWSCR
        lda TXTCLR
        lda #23
        sta TEMP
@row:   lda TEMP
        jsr row_start
        ldy #39
@column:
        tya
        sec
        sbc #BAR_LEFT
        cmp #32
        bcc @bar
        lda #0
        beq @store
@bar:   lsr a
        tax
        lda colour_pairs,x
@store: sta (POINTER),y
        dey
        bpl @column
        dec TEMP
        bpl @row
        jmp wait_escape

; Rows 0-19 in horizontal stripes of all sixteen colours, four rows of text below.
show_mixed:
        lda #19
        sta TEMP
@row:   lda TEMP
        jsr row_start
        lda TEMP
        asl a                  ; the top block of row r shows colour 2r mod 16,
        and #$0F               ; the bottom block 2r + 1
        sta PACKED
        asl a
        asl a
        asl a
        asl a
        ora #$10
        ora PACKED
        ldy #39
@column:
        sta (POINTER),y
        dey
        bpl @column
        dec TEMP
        bpl @row
        lda #20
        sta WNDTOP
        jsr HOME
        PRINT mixed_text
        jsr escape_hint
        lda MIXSET             ; before graphics on: the mixed switch alone redraws nothing
        lda LORES
        lda LOWSCR
        lda TXTCLR
        jmp wait_escape

; Six bands of 32 lines: white, violet, green (palette bit 0), blue, orange, white
; (palette bit 1), each byte pair making the colour from its even and odd pixels.
show_hires:
        lda #HIRES_PAGE
        sta POINTER + 1
        ldy #0
        sty POINTER
        tya
@clear: sta (POINTER),y
        iny
        bne @clear
        inc POINTER + 1
        ldx POINTER + 1
        cpx #HIRES_PAGE + $20
        bne @clear
        lda MIXCLR
        lda HIRES
        lda LOWSCR
        lda TXTCLR
        lda #191
        sta TEMP
@line:  lda TEMP
        jsr hires_line
        lda TEMP
        lsr a                  ; band = line / 32, times two for the byte pair
        lsr a
        lsr a
        lsr a
        and #$0E
        tax
        ldy #39
@pair:  lda band_bytes + 1,x   ; odd columns
        sta (POINTER),y
        dey
        lda band_bytes,x       ; even columns
        sta (POINTER),y
        dey
        bpl @pair
        dec TEMP
        lda TEMP
        cmp #$FF
        bne @line
        jmp wait_escape

; POINTER <- start of high-resolution line A (0-191) of page 1:
; $2000 + (A mod 8) * $400 + ((A / 8) mod 8) * $80 + (A / 64) * $28.
hires_line:
        pha
        and #7
        asl a
        asl a
        ora #HIRES_PAGE
        sta POINTER + 1
        pla
        pha
        lsr a
        lsr a
        lsr a
        and #7
        lsr a                  ; carry: (A / 8) odd, worth $80
        php
        ora POINTER + 1
        sta POINTER + 1
        pla
        and #1                 ; the pushed carry
        lsr a
        ror a                  ; $80 or 0
        sta POINTER
        pla
        rol a
        rol a
        rol a
        and #3                 ; A / 64
        tax
        lda POINTER
        ora times_40,x
        sta POINTER
        rts

.segment "RODATA"
row_low:
        .repeat 24, R
        .byte <($0400 + (R .mod 8) * $80 + (R / 8) * $28)
        .endrepeat
row_high:
        .repeat 24, R
        .byte >($0400 + (R .mod 8) * $80 + (R / 8) * $28)
        .endrepeat
colour_pairs:
        .repeat 16, C
        .byte C * $11
        .endrepeat
band_bytes:
        .byte $7F, $7F, $55, $2A, $2A, $55, $D5, $AA, $AA, $D5, $FF, $FF
times_40:
        .byte 0, 40, 80
mixed_text:
        .byte "MIXED SCREEN: COLOURS ABOVE,", CHAR_RETURN
        .byte "FOUR LINES OF TEXT BELOW.", 0
