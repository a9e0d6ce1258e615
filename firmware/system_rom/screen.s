; Text screen output: the 40 x 24 text page 1 at $0400, rows interleaved in three groups
; of eight. Output goes through the text window ($20-$23); the cursor is CH/CV with BASL/
; BASH pointing at the start of the cursor row, inside the window.

.include "apple.inc"

.export init_screen, home, vtab, cout, cout1, crout, prbyte, prhex, bell, beep, print

TEXT_PAGE = $04
SCROLL_FROM = $2A             ; second row pointer while scrolling
CHARACTER   = $35             ; the character COUT1 is writing
STRING      = $2C             ; the string PRINT is writing

.segment "CODE"

; Full window, normal text, output to the screen and input from the keyboard.
.import keyin
init_screen:
        lda #0
        sta WNDLFT
        sta WNDTOP
        lda #40
        sta WNDWDTH
        lda #24
        sta WNDBTM
        lda #$FF
        sta INVFLG
        lda #<cout1
        sta CSWL
        lda #>cout1
        sta CSWH
        lda #<keyin
        sta KSWL
        lda #>keyin
        sta KSWH
        rts

; BASL/BASH <- start of text row A (0-23): $0400 + (A mod 8) * 128 + (A div 8) * 40.
row_base:
        pha
        and #7
        lsr a
        ora #TEXT_PAGE
        sta BASH
        pla
        pha
        and #$18
        sta BASL
        asl a
        asl a
        adc BASL               ; carry clear: the sums stay below 256
        sta BASL
        pla
        lsr a
        lda #0
        ror a
        ora BASL
        sta BASL
        rts

; BASL/BASH for the cursor row CV, moved right by the window's left edge.
vtab:   pha
        lda CV
        jsr row_base
        clc
        lda BASL
        adc WNDLFT
        sta BASL
        pla
        rts

; Clears the window and puts the cursor in its top left corner. Keeps A, X, Y.
home:   pha
        tya
        pha
        lda WNDTOP
        sta CV
@row:   jsr vtab
        jsr clear_row
        inc CV
        lda CV
        cmp WNDBTM
        bcc @row
        lda WNDTOP
        sta CV
        lda #0
        sta CH
        jsr vtab
        pla
        tay
        pla
        rts

; Blanks the cursor row inside the window. Changes Y.
clear_row:
        lda #CHAR_SPACE
        ldy WNDWDTH
@blank: dey
        sta (BASL),y
        bne @blank
        rts

; Output through the hook at CSWL; COUT1 is the screen itself.
cout:   jmp (CSWL)

; Writes the character in A at the cursor (with the inverse mask) and moves on; handles
; return, line feed, backspace and bell. Keeps A, X, Y.
cout1:  pha
        sta CHARACTER
        tya
        pha
        lda CHARACTER
        cmp #CHAR_SPACE
        bcc @control
        and INVFLG
        ldy CH
        sta (BASL),y
        iny
        sty CH
        cpy WNDWDTH
        bcc @done
        jsr newline
        jmp @done
@control:
        cmp #CHAR_RETURN
        bne @not_return
        jsr newline
        jmp @done
@not_return:
        cmp #CHAR_LINEFEED
        bne @not_linefeed
        jsr line_down
        jmp @done
@not_linefeed:
        cmp #CHAR_BACKSPACE
        bne @not_backspace
        lda CH
        beq @done
        dec CH
        jmp @done
@not_backspace:
        cmp #CHAR_BELL
        bne @done
        jsr beep
@done:  pla
        tay
        pla
        rts

newline:
        lda #0
        sta CH
line_down:
        inc CV
        lda CV
        cmp WNDBTM
        bcc @same
        dec CV
        jsr scroll
@same:  jmp vtab

; Moves the window's rows up by one and blanks the bottom row.
scroll: lda WNDTOP
        sta CV
@row:   jsr vtab
        lda BASL
        sta SCROLL_FROM
        lda BASH
        sta SCROLL_FROM + 1
        inc CV
        lda CV
        cmp WNDBTM
        bcs @last
        jsr vtab
        ldy WNDWDTH
@copy:  dey
        lda (BASL),y
        sta (SCROLL_FROM),y
        tya
        bne @copy
        jmp @row
@last:  dec CV
        jsr vtab
        jmp clear_row

crout:  lda #CHAR_RETURN
        jmp cout

; Prints A as two hex digits; PRHEX prints its low four bits. Keeps X and Y.
prbyte: pha
        lsr a
        lsr a
        lsr a
        lsr a
        jsr prhex
        pla
prhex:  and #$0F
        ora #'0' | $80
        cmp #('9' | $80) + 1
        bcc @digit
        adc #6                 ; carry set: + 7 takes $BA to $C1, "A"
@digit: jmp cout

bell:   lda #CHAR_BELL
        jmp cout

; About a tenth of a second of a 1 kHz tone on the speaker. Keeps X and Y.
beep:   tya
        pha
        txa
        pha
        ldy #200
@cycle: lda #$0C               ; half a millisecond of delay
        jsr wait
        lda SPKR
        dey
        bne @cycle
        pla
        tax
        pla
        tay
        rts

; Prints the string at A (low) / Y (high), ended by a zero byte.
print:  sta STRING
        sty STRING + 1
        ldy #0
@next:  lda (STRING),y
        beq @end
        jsr cout
        iny
        bne @next
@end:   rts

.import wait
