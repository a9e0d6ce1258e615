; Text screen output: the 40 x 24 text page 1 at $0400, rows interleaved in three groups
; of eight. Output goes through the text window ($20-$23); the cursor is CH (within the
; window) and CV, with BASL/BASH pointing at the start of the cursor row inside the window.
; Also the screen set-up calls (INIT, SETTXT, SETGR, SETWND, TABV), the bell and the
; output and input hooks.

.include "apple.inc"

.export row_low, row_high, bascalc, vidout, cout1, scroll, clreop, home, bell1, prbl2
.export init, settxt, setgr, setwnd, tabv, point_hook

.segment "SCREEN_CODE"

; A = text row 0-23: A = the low byte of its start, (row mod 8) / 2 * 256 being the rest.
; Keeps X and Y.
row_low:
        phy
        pha
        and #$18
        lsr a
        lsr a
        lsr a
        tay
        pla
        lsr a                  ; carry: an odd row, in the second half of its 256 bytes
        lda thirds,y
        bcc @even
        ora #$80
@even:  ply
        rts
thirds: .byte $00, $28, $50

; A = text row 0-23: A = the high byte of its start on page 1. Keeps X and Y.
row_high:
        and #$07
        lsr a
        ora #$04
        rts

; BASCALC: BASL/BASH <- start of text row A on page 1. Keeps A, X and Y.
bascalc:
        pha
        jsr row_low
        sta BASL
        pla
        pha
        jsr row_high
        sta BASH
        pla
        rts

; COUT1: the character in A on the screen, with the inverse mask for the printable ones
; ($A0-$FF); see VIDOUT for the rest. Keeps A, X and Y.
cout1:  pha
        sty YSAV1
        cmp #CHAR_SPACE
        bcc @put
        and INVFLG
@put:   jsr vidout
        ldy YSAV1
        pla
        rts

; VIDOUT: A is a screen code or a control character. Return, line feed, backspace and bell
; ($8D, $8A, $88, $87) act, the other controls ($80-$9F) are ignored, and everything else is
; stored at the cursor, which moves on (to the next row at the window's right edge).
; Keeps X.
vidout: cmp #CHAR_SPACE
        bcs @store
        cmp #$80
        bcc @store             ; inverse and flashing codes, stored as they are
        cmp #CHAR_RETURN
        bne @not_return
        jmp CR
@not_return:
        cmp #CHAR_LINEFEED
        bne @not_linefeed
        jmp LF
@not_linefeed:
        cmp #CHAR_BACKSPACE
        bne @not_backspace
        jmp BS
@not_backspace:
        cmp #CHAR_BELL
        bne @ignored
        jmp bell1
@ignored:
        rts
@store: ldy CH
        sta (BASL),y
        inc CH
        lda CH
        cmp WNDWDTH
        bcc @ignored
        jmp CR

; SCROLL: moves the window's rows up by one and blanks its last row. The cursor row CV
; stays; BASL/BASH point at it. Keeps X.
scroll: lda WNDTOP
@row:   pha                    ; the row being filled
        jsr VTABZ
        lda BASL
        sta BAS2L
        lda BASH
        sta BAS2H
        pla
        inc a
        cmp WNDBTM
        bcs @last
        pha
        jsr VTABZ              ; the row below it
        ldy WNDWDTH
        dey
@copy:  lda (BASL),y
        sta (BAS2L),y
        dey
        bpl @copy
        pla
        bra @row
@last:  ldy #0
        jsr CLEOLZ
        jmp VTAB

; CLREOP: blanks the window from the cursor to its end; the cursor stays. Keeps X.
clreop: ldy CH
        lda CV
@row:   pha
        jsr VTABZ
        jsr CLEOLZ
        ldy #0
        pla
        inc a
        cmp WNDBTM
        bcc @row
        jmp VTAB

; HOME: blanks the window and puts the cursor in its top left corner. Keeps X.
home:   lda WNDTOP
        sta CV
        stz CH
        jmp clreop

; BELL1: about a tenth of a second of a 1 kHz tone on the speaker. Keeps X and Y.
bell1:  phx
        phy
        ldy #200
@cycle: lda #$0C               ; half a millisecond of delay
        jsr WAIT
        lda SPKR
        dey
        bne @cycle
        ply
        plx
        rts

; PRBL2: X blanks (256 when X = 0); returns X = 0.
prbl2:  lda #CHAR_SPACE
        jsr COUT
        dex
        bne prbl2
        rts

; INIT: text page 1, full screen, low resolution; then SETTXT: text, the window the whole
; screen, the cursor on the bottom row. SETGR: mixed low-resolution graphics with the top
; 40 rows black and the window on the four text rows below them. SETWND: the window from
; row A to the bottom, full width, the cursor on the bottom row. TABV: the cursor on row A.
init:   lda MIXCLR
        lda LORES
        lda LOWSCR
settxt: lda TXTSET
        lda #0
        bra setwnd
setgr:  lda MIXSET
        lda LORES
        lda TXTCLR
        jsr CLRTOP
        lda #20
setwnd: sta WNDTOP
        stz WNDLFT
        lda #40
        sta WNDWDTH
        lda #24
        sta WNDBTM
        lda #23
tabv:   sta CV
        jmp VTAB

; INPORT and OUTPORT: X = the hook (KSWL or CSWL), Y = the low byte of the keyboard or
; screen routine in page $FD, A = slot: 0 for the keyboard or the screen, else $Cn00.
point_hook:
        and #$07
        beq @own
        ora #$C0
        sta 1,x
        stz 0,x
        rts
@own:   sty 0,x
        lda #>COUT1
        sta 1,x
        rts
