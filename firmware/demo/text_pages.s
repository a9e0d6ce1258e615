; Demo pages on the text screen: inverse and flashing text, page flipping, the keyboard
; echo and the paddle and button readout.

.include "apple.inc"
.include "demo.inc"

.export show_text_styles, show_page_flip, keyboard_echo, show_paddles
.import text_screen, print, get_key, wait_escape, go_to_row, escape_hint

.macro PRINT text
        lda #<text
        ldy #>text
        jsr print
.endmacro

INVERSE  = $3F
FLASHING = $7F
NORMAL   = $FF
PAGE_2   = $0800
PAGE_DIGIT = 18               ; column of the page number in the first row

.segment "CODE"

show_text_styles:
        jsr text_screen
        PRINT styles_title
        PRINT normal_text
        lda #INVERSE
        sta INVFLG
        PRINT inverse_text
        lda #NORMAL
        sta INVFLG
        jsr CROUT
        lda #FLASHING
        sta INVFLG
        PRINT flashing_text
        lda #NORMAL
        sta INVFLG
        jsr CROUT
        jsr escape_hint
        jmp wait_escape

; Text page 1 and text page 2 hold different pictures; Space shows the other one.
show_page_flip:
        jsr text_screen
        PRINT flip_text
        jsr escape_hint
        ldx #0
@copy:  lda $0400,x
        sta PAGE_2,x
        lda $0500,x
        sta PAGE_2 + $100,x
        lda $0600,x
        sta PAGE_2 + $200,x
        lda $0700,x
        sta PAGE_2 + $300,x
        inx
        bne @copy
        lda #'2'
        sta PAGE_2 + PAGE_DIGIT
        lda #0
        sta FLIPPED
@key:   jsr get_key
        cmp #ESCAPE
        beq @done
        cmp #CHAR_SPACE
        bne @key
        lda FLIPPED
        eor #1
        sta FLIPPED
        tax
        lda LOWSCR,x           ; $C054 page 1, $C055 page 2
        jmp @key
@done:  lda LOWSCR
        rts

; Shows every key typed, and the code of the last one.
keyboard_echo:
        jsr text_screen
        PRINT echo_text
        jsr escape_hint
        lda #5
        jsr go_to_row
@key:   jsr get_key
        cmp #ESCAPE
        beq @done
        sta KEY
        lda CH
        sta SAVED_CH
        lda CV
        sta SAVED_CV
        lda #2
        jsr go_to_row
        PRINT code_text
        lda KEY
        jsr PRBYTE
        lda SAVED_CH
        sta CH
        lda SAVED_CV
        sta CV
        jsr VTAB
        lda KEY
        jsr COUT
        jmp @key
@done:  rts

; Reads both paddles and both buttons over and over until Esc.
show_paddles:
        jsr text_screen
        PRINT paddle_title
        jsr escape_hint
@again: lda #3
        jsr go_to_row
        PRINT paddle_0_text
        ldx #0
        jsr read_paddle
        jsr PRBYTE
        PRINT paddle_1_text
        ldx #1
        jsr read_paddle
        jsr PRBYTE
        lda #4
        jsr go_to_row
        PRINT button_0_text
        lda BUTN0
        jsr print_button
        PRINT button_1_text
        lda BUTN1
        jsr print_button
        lda #$40
        jsr WAIT
        lda KBD
        bpl @again
        bit KBDSTRB
        cmp #ESCAPE
        bne @again
        rts

; The count of paddle X (0 or 1) after a trigger, 0-255.
read_paddle:
        lda PTRIG
        ldy #0
@count: lda PADDL0,x
        bpl @done
        iny
        bne @count
        dey
@done:  tya
        rts

; "DOWN" when bit 7 of A is set, else "UP  ".
print_button:
        bmi @down
        PRINT up_text
        rts
@down:  PRINT down_text
        rts

.segment "RODATA"
styles_title:  .byte "INVERSE AND FLASHING TEXT", CHAR_RETURN, CHAR_RETURN, 0
normal_text:   .byte "NORMAL TEXT", CHAR_RETURN, 0
inverse_text:  .byte "INVERSE TEXT", 0
flashing_text: .byte "FLASHING", 0
flip_text:     .byte "THIS IS TEXT PAGE 1", CHAR_RETURN, CHAR_RETURN
               .byte "SPACE SHOWS THE OTHER PAGE.", 0
echo_text:     .byte "KEYBOARD ECHO: TYPE ANY KEYS.", 0
code_text:     .byte "LAST KEY CODE: ", 0
paddle_title:  .byte "PADDLES AND BUTTONS", 0
paddle_0_text: .byte "PADDLE 0: ", 0
paddle_1_text: .byte "   PADDLE 1: ", 0
button_0_text: .byte "BUTTON 0: ", 0
button_1_text: .byte "   BUTTON 1: ", 0
up_text:       .byte "UP  ", 0
down_text:     .byte "DOWN", 0
