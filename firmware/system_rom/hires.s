; The high-resolution package: 280 x 192 points on page 1 ($2000) or 2 ($4000), the page in
; HPAG. A row is 40 bytes of seven points each, bit 0 leftmost; bit 7 picks the palette.
; Colours 0-7 (SETHCOL) are colour bytes: black, green, violet, white, black, orange, blue,
; white. In a colour byte the lit bits alternate, so a colour lights only the points of
; its own column parity: the byte for an odd byte column is the even one's pattern moved
; by a point. Plotting copies the point's bit and the palette bit from that byte.
;
; The current point is kept twice: as x/y in HXL/HXH/HY, and as the cursor the plotting
; uses: HBASL/HBASH (row start), HNDX (byte column), HMASK (the point's bit with bit 7)
; and HCOLOR1 (the colour byte for that column).

.include "apple.inc"

.export text, hgr2, hgr, bkgnd, hposn, hplot, hlin, hfind, draw, xdraw, sethcol
.import row_low

TEMP    = $1D
; HLIN's line.
DXL     = $D0                 ; distance along x and along y
DXH     = $D1
DY      = $D2
ACCL    = $D3                 ; how far the shorter axis has come towards its next step
ACCH    = $D4
DIRS    = $D5                 ; bit 7: towards smaller x; bit 6: towards smaller y
ENDXL   = $D6
ENDXH   = $D7
ENDY    = $D8
; DRAW's shape.
SECTIONS = $D0                ; the shape byte being drawn
QUARTERS = $D1                ; the rotation in quarter turns
VECTOR  = $D2                 ; the vector being drawn: direction (bits 0-1), plot (bit 2)
INVERT  = $D3                 ; bit 7: XDRAW
REPEATS = $D4                 ; SCALE, counted down

.segment "HIRES_CODE"

; TEXT: text page 1, the whole screen as the window, the cursor on the bottom row.
text:   lda LOWSCR
        jmp SETTXT

; HGR2: page 2, full screen, cleared. HGR: page 1 with four lines of text, cleared.
hgr2:   lda MIXCLR
        lda HISCR
        lda #$40
        bra graphics
hgr:    lda MIXSET
        lda LOWSCR
        lda #$20
graphics:
        sta HPAG
        lda HIRES
        lda TXTCLR
        jmp HCLR

; BKGND: the page in HPAG filled with the colour byte HCOLOR1.
bkgnd:  lda HPAG
        sta HBASH
        stz HBASL
        lda HCOLOR1
        jsr other_parity
        sta TEMP
        ldy #0
@fill:  lda HCOLOR1
        sta (HBASL),y
        iny
        lda TEMP
        sta (HBASL),y
        iny
        bne @fill
        inc HBASH
        lda HBASH
        and #$1F
        bne @fill
        rts

; A = colour byte: the same colour for a byte column of the other parity. Black and white
; stay; in the others the seven point bits are inverted.
other_parity:
        pha
        and #$03
        beq @same
        cmp #$03
        beq @same
        pla
        eor #$7F
        rts
@same:  pla
        rts

; SETHCOL: X = colour 0-7: HCOLOR <- its colour byte (also in A).
sethcol:
        lda colour_bytes,x
        sta HCOLOR
        rts
colour_bytes:
        .byte $00, $2A, $55, $7F, $80, $AA, $D5, $FF

; HPOSN: A = y (0-191), Y:X = x (0-279): the current point. Y and HNDX = the byte column,
; HMASK = the point's bit, HCOLOR1 = HCOLOR for that column. Keeps X.
hposn:  sta HY
        stx HXL
        sty HXH
        phx
        jsr row_start
        ; x / 7: 256 is 36 sevens and 4, then a division of what is left
        lda HXH
        beq @low
        lda HXL
        clc
        adc #4
        ldy #36
        bra @divide
@low:   lda HXL
        ldy #0
@divide:
        ldx #5
@step:  cmp sevens,x
        bcc @smaller
        sbc sevens,x
        pha
        tya
        clc
        adc powers,x
        tay
        pla
@smaller:
        dex
        bpl @step
        sty HNDX
        tax
        lda point_bits,x
        sta HMASK
        tya
        lsr a                  ; carry: an odd column
        lda HCOLOR
        bcc @even
        jsr other_parity
@even:  sta HCOLOR1
        plx
        rts
sevens: .byte 7, 14, 28, 56, 112, 224
powers: .byte 1, 2, 4, 8, 16, 32
point_bits:
        .byte $81, $82, $84, $88, $90, $A0, $C0

; A = y: HBASL/HBASH <- the start of row y on page HPAG. The row is y mod 8 in bits 2-4
; of the high byte, y / 8 as a text row in the rest. Keeps X and Y.
row_start:
        pha
        lsr a
        lsr a
        lsr a
        jsr row_low
        sta HBASL
        pla
        pha
        and #$07
        asl a
        asl a
        sta HBASH
        pla
        pha
        lsr a
        lsr a
        lsr a
        lsr a
        and #$03
        ora HBASH
        ora HPAG
        sta HBASH
        pla
        rts

; HPLOT: HPOSN, then the point in its colour.
hplot:  jsr hposn
; The current point in HCOLOR1; Y = HNDX.
plot_point:
        lda HCOLOR1
        eor (HBASL),y
        and HMASK
        eor (HBASL),y
        sta (HBASL),y
        rts

; HLIN: a line from the current point to A = x low, X = x high, Y = y, both ends plotted,
; in HCOLOR. The end becomes the current point.
hlin:   sta ENDXL
        stx ENDXH
        sty ENDY
        lda HY
        ldx HXL
        ldy HXH
        jsr hposn
        stz DIRS
        sec
        lda ENDXL
        sbc HXL
        sta DXL
        lda ENDXH
        sbc HXH
        sta DXH
        bcs @y
        lda #0                 ; leftwards: the distance is the negated difference
        sec
        sbc DXL
        sta DXL
        lda #0
        sbc DXH
        sta DXH
        lda #$80
        sta DIRS
@y:     sec
        lda ENDY
        sbc HY
        bcs @down
        eor #$FF
        inc a
        pha
        lda DIRS
        ora #$40
        sta DIRS
        pla
@down:  sta DY
        lda DXH
        bne along_x
        lda DXL
        cmp DY
        bcs along_x

; Longer along y: one point per row, a step along x whenever the distance along x has
; added up to the distance along y.
        lda DY
        lsr a
        sta ACCL
        stz ACCH
@point: ldy HNDX
        jsr plot_point
        lda HY
        cmp ENDY
        beq finish
        jsr step_y
        clc
        lda ACCL
        adc DXL
        sta ACCL
        lda ACCH
        adc DXH
        sta ACCH
        sec
        lda ACCL
        sbc DY
        tax
        lda ACCH
        sbc #0
        bcc @point
        sta ACCH
        stx ACCL
        jsr step_x
        bra @point

; Longer along x: one point per column.
along_x:
        lda DXH
        lsr a
        sta ACCH
        lda DXL
        ror a
        sta ACCL
@point: ldy HNDX
        jsr plot_point
        lda HXL
        cmp ENDXL
        bne @step
        lda HXH
        cmp ENDXH
        beq finish
@step:  jsr step_x
        clc
        lda ACCL
        adc DY
        sta ACCL
        bcc @compare
        inc ACCH
@compare:
        sec
        lda ACCL
        sbc DXL
        tax
        lda ACCH
        sbc DXH
        bcc @point
        sta ACCH
        stx ACCL
        jsr step_y
        bra @point
finish: ldy HNDX
        rts

; The current point one column along x, in the direction of DIRS bit 7.
step_x: bit DIRS
        bmi @left
        inc HXL
        bne @right_bit
        inc HXH
@right_bit:
        lda HMASK
        asl a                  ; the palette bit goes, the point bit moves up
        cmp #$80
        bne @same_byte
        inc HNDX
        jsr next_column_colour
        lda #$01
        bra @same_byte
@left:  lda HXL
        bne @left_low
        dec HXH
@left_low:
        dec HXL
        lda HMASK
        and #$7F
        lsr a
        bne @same_byte
        dec HNDX
        jsr next_column_colour
        lda #$40
@same_byte:
        ora #$80
        sta HMASK
        rts

next_column_colour:
        lda HCOLOR1
        jsr other_parity
        sta HCOLOR1
        rts

; The current point one row along y, in the direction of DIRS bit 6. Keeps Y.
step_y: lda HY
        bit DIRS
        bvs @up
        inc a
        bra @set
@up:    dec a
@set:   sta HY
        jmp row_start

; HFIND: HXL/HXH/HY <- the cursor's point (HBASL/HBASH, HNDX, HMASK).
hfind:  lda HBASL
        and #$7F
        ldx #0
@third: cmp #40                ; which third of the screen: 0, 40 or 80
        bcc @found
        sbc #40
        inx
        bra @third
@found: txa
        asl a
        asl a
        sta TEMP
        lda HBASH
        and #$03
        ora TEMP               ; y / 16
        asl a
        bit HBASL
        bpl @upper_half
        ora #$01               ; y / 8
@upper_half:
        asl a
        asl a
        asl a
        sta TEMP
        lda HBASH
        lsr a
        lsr a
        and #$07
        ora TEMP
        sta HY
        ; x = HNDX * 7 + the point's bit number
        lda HMASK
        and #$7F
        ldx #0
@bit:   lsr a
        beq @bit_found
        inx
        bra @bit
@bit_found:
        stx TEMP
        stz HXH
        lda HNDX
        asl a
        rol HXH
        asl a
        rol HXH
        asl a
        rol HXH
        sec
        sbc HNDX
        bcs @no_borrow
        dec HXH
@no_borrow:
        clc
        adc TEMP
        bcc @no_carry
        inc HXH
@no_carry:
        sta HXL
        rts

; DRAW and XDRAW: the shape at Y:X (Y high), rotation A (0-63, rounded to a quarter turn),
; each vector SCALE times (0 counts as 256), from the cursor's point. A shape byte holds
; three vectors, bits 0-2, 3-5 and 6-7: a direction (0 up, 1 right, 2 down, 3 left) and a
; plot bit that the last one lacks; vectors of zero at the end of a byte are left out,
; and a zero byte ends the shape. DRAW plots in HCOLOR, XDRAW inverts the points. Both
; count in COLLISIONS the points they find lit, and leave the current point at the end.
draw:   stx SHAPEL
        sty SHAPEH
        ldy #0
        bra shape
xdraw:  stx SHAPEL
        sty SHAPEH
        ldy #$80
shape:  sty INVERT
        clc
        adc #8
        lsr a
        lsr a
        lsr a
        lsr a
        and #$03
        sta QUARTERS
        stz COLLISIONS
        jsr hfind
@byte:  lda (SHAPEL)
        beq @done
        sta SECTIONS
        jsr vector             ; bits 0-2
        lda SECTIONS
        lsr a
        lsr a
        lsr a
        beq @next
        jsr vector             ; bits 3-5, unless they and bits 6-7 are zero
        lda SECTIONS
        lsr a
        lsr a
        lsr a
        lsr a
        lsr a
        lsr a
        beq @next
        jsr vector             ; bits 6-7, unless zero
@next:  inc SHAPEL
        bne @byte
        inc SHAPEH
        bra @byte
@done:  ldy HNDX
        rts

; A = a vector in bits 0-2: SCALE times, the point if it plots, then a step.
vector: and #$07
        sta VECTOR
        lda SCALE
        sta REPEATS
@again: lda VECTOR
        and #$04
        beq @move
        jsr shape_point
@move:  lda VECTOR
        clc
        adc QUARTERS
        and #$03
        jsr move_point
        dec REPEATS
        bne @again
        rts

; A shape's point at the cursor: plotted, or inverted for XDRAW; a lit one is counted.
shape_point:
        ldy HNDX
        lda HMASK
        and #$7F
        and (HBASL),y
        beq @unlit
        inc COLLISIONS
@unlit: bit INVERT
        bmi @invert
        jmp plot_point
@invert:
        lda HMASK
        and #$7F
        eor (HBASL),y
        sta (HBASL),y
        rts

; A = direction (0 up, 1 right, 2 down, 3 left): the current point one step that way, the
; screen wrapping round at its edges.
move_point:
        cmp #1
        beq @right
        cmp #2
        beq @down
        cmp #3
        beq @left
        lda HY
        bne @up
        lda #192
@up:    dec a
        bra @set_y
@down:  lda HY
        inc a
        cmp #192
        bcc @set_y
        lda #0
@set_y: sta HY
        bra @place
@right: inc HXL
        bne @right_end
        inc HXH
@right_end:
        lda HXH
        beq @place
        lda HXL
        cmp #<280
        bne @place
        stz HXL
        stz HXH
        bra @place
@left:  lda HXL
        ora HXH
        bne @left_step
        lda #<280
        sta HXL
        lda #>280
        sta HXH
@left_step:
        lda HXL
        bne @left_low
        dec HXH
@left_low:
        dec HXL
@place: lda HY
        ldx HXL
        ldy HXH
        jmp hposn
