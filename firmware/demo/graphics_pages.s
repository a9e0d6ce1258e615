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
END_OF_SHAPES = $FF           ; in place of a first byte: the table ends

BLACK   = 0                   ; the picture's colours, in the order of their patterns
WHITE_0 = 1
VIOLET  = 2
GREEN   = 3
BLUE    = 4
ORANGE  = 5
WHITE_1 = 6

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

; A small picture that shows both palettes: blue sky, an orange sun and lit windows
; (palette bit 1), green hills and a violet door (palette bit 0), a white house outline, and
; along the bottom swatches of white, violet, green, blue, orange and white again.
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
        ldx #0
@rectangle:
        ldy #0
@copy_rectangle:
        lda rectangles,x
        sta SHAPE,y
        inx
        iny
        cpy #5
        bne @copy_rectangle
        stx SHAPE_NEXT
        jsr fill_rectangle
        ldx SHAPE_NEXT
        lda rectangles,x
        cmp #END_OF_SHAPES
        bne @rectangle
        ldx #0
@line:  ldy #0
@copy_line:
        lda lines,x
        sta SHAPE,y
        inx
        iny
        cpy #4
        bne @copy_line
        stx SHAPE_NEXT
        jsr draw_line
        ldx SHAPE_NEXT
        lda lines,x
        cmp #END_OF_SHAPES
        bne @line
        jmp wait_escape

; Fills lines SHAPE to SHAPE + 1, byte columns SHAPE + 2 to SHAPE + 3 (both inclusive) with
; colour SHAPE + 4, whose pattern pair gives the bytes of even and odd columns.
fill_rectangle:
        asl SHAPE + 4          ; offset of the pattern pair
@line:  lda SHAPE
        jsr hires_line
        ldy SHAPE + 2
@byte:  tya
        and #1
        ora SHAPE + 4
        tax
        lda patterns,x
        sta (POINTER),y
        cpy SHAPE + 3
        iny
        bcc @byte
        lda SHAPE
        cmp SHAPE + 1
        inc SHAPE
        bcc @line
        rts

; A white line from (SHAPE, SHAPE + 1) to (SHAPE + 2, SHAPE + 3), x below 255: one dot a
; step along the longer axis, and a step along the other each time the error, which grows
; by the shorter distance, passes the longer.
draw_line:
        ldx #1
@axis:  lda SHAPE + 2,x
        sec
        sbc SHAPE,x
        ldy #1
        bcs @forward
        eor #$FF               ; carry clear: this negates
        adc #1
        ldy #$FF
@forward:
        sta DELTA,x
        sty STEP,x
        dex
        bpl @axis
        inx
        lda DELTA
        cmp DELTA + 1
        bcs @x_longer
        inx
@x_longer:
        stx MAJOR
        lda DELTA,x
        sta DOTS
        lsr a
        sta ERROR
@dot:   jsr plot_dot
        lda DOTS
        beq @done
        dec DOTS
        ldx MAJOR
        jsr step_axis
        txa
        eor #1
        tay                    ; the shorter axis
        lda ERROR
        clc
        adc DELTA,y
        bcs @other_axis
        cmp DELTA,x
        bcc @keep
@other_axis:
        sbc DELTA,x            ; carry set
        sta ERROR
        tya
        tax
        jsr step_axis
        jmp @dot
@keep:  sta ERROR
        jmp @dot
@done:  rts

; SHAPE,X moves one step along axis X.
step_axis:
        lda SHAPE,x
        clc
        adc STEP,x
        sta SHAPE,x
        rts

; Sets pixels x and x + 1 of line y (SHAPE, SHAPE + 1): white in either palette.
plot_dot:
        lda SHAPE + 1
        jsr hires_line
        ldx SHAPE
        jsr set_pixel
        inx                    ; and on into set_pixel for the second pixel
set_pixel:
        ldy pixel_byte,x
        lda (POINTER),y
        ora pixel_bit,x
        sta (POINTER),y
        rts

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
; Pattern pairs (even column, odd column) of the picture's colours. Bit 7 picks the palette;
; a lone pixel is violet or blue at an even x, green or orange at an odd one.
patterns:
        .byte $00, $00         ; black
        .byte $7F, $7F         ; white, palette 0
        .byte $55, $2A         ; violet
        .byte $2A, $55         ; green
        .byte $D5, $AA         ; blue
        .byte $AA, $D5         ; orange
        .byte $FF, $FF         ; white, palette 1
; Rectangles, drawn in this order: top line, bottom line, left byte, right byte, colour.
rectangles:
        .byte 0, 119, 0, 39, BLUE                ; sky
        .byte 14, 17, 32, 33, ORANGE             ; sun, a stack of ever wider bars
        .byte 18, 21, 31, 34, ORANGE
        .byte 22, 37, 30, 35, ORANGE
        .byte 38, 41, 31, 34, ORANGE
        .byte 42, 45, 32, 33, ORANGE
        .byte 88, 91, 5, 7, GREEN                ; hill on the left
        .byte 92, 99, 3, 9, GREEN
        .byte 100, 119, 0, 12, GREEN
        .byte 96, 103, 30, 37, GREEN             ; hill on the right
        .byte 104, 119, 26, 39, GREEN
        .byte 120, 167, 0, 39, GREEN             ; ground
        .byte 118, 150, 16, 23, BLACK            ; house, pixels 112-167
        .byte 124, 132, 17, 17, ORANGE           ; lit windows
        .byte 124, 132, 22, 22, ORANGE
        .byte 134, 150, 19, 20, VIOLET           ; door, pixels 133-146
        .repeat 6, S                             ; swatches
        .byte 174, 189, 2 + 6 * S, 6 + 6 * S, WHITE_0 + S
        .endrepeat
        .byte END_OF_SHAPES
; White lines: x and y of one end, then of the other.
lines:
        .byte 112, 118, 139, 92                  ; roof
        .byte 139, 92, 166, 118
        .byte 112, 118, 166, 118                 ; walls
        .byte 112, 150, 166, 150
        .byte 112, 118, 112, 150
        .byte 166, 118, 166, 150
        .byte 133, 150, 133, 134                 ; door frame
        .byte 133, 134, 145, 134
        .byte 145, 134, 145, 150
        .byte END_OF_SHAPES
; Byte column and bit of pixel x on a high-resolution line.
pixel_byte:
        .repeat 256, P
        .byte P / 7
        .endrepeat
pixel_bit:
        .repeat 256, P
        .byte 1 << (P .mod 7)
        .endrepeat
times_40:
        .byte 0, 40, 80
mixed_text:
        .byte "MIXED SCREEN: COLOURS ABOVE,", CHAR_RETURN
        .byte "FOUR LINES OF TEXT BELOW.", 0
