; The Kelvaron demo: a menu of pages that show what the machine can do. Each page
; returns to the menu with Esc. A reset also comes back to the menu.

.include "apple.inc"
.include "demo.inc"

.export menu, text_screen, print, get_key, wait_escape, go_to_row, escape_hint
.import show_text_styles, show_lores_bars, show_hires, show_mixed, show_page_flip
.import play_scale, keyboard_echo, show_paddles, disk_test, disk_init

.macro PRINT text
        lda #<text
        ldy #>text
        jsr print
.endmacro

.segment "STARTUP"
start:  stx DISK_SLOT
        lda #0
        sta HALF_TRACK         ; the boot left the head on track 0
        jsr disk_init
        lda #<menu
        sta SOFT_ENTRY
        lda #>menu
        sta SOFT_ENTRY + 1
        eor #$A5
        sta POWER_UP
        jmp menu

.segment "CODE"
menu:   ldx #$FF
        txs
        jsr text_screen
        PRINT menu_text
@key:   jsr get_key
        sec
        sbc #'1'
        cmp #9
        bcs @key
        jsr run_page
        jmp menu

run_page:
        asl a
        tax
        lda pages + 1,x
        pha
        lda pages,x
        pha
        rts

pages:  .word show_text_styles - 1, show_lores_bars - 1, show_hires - 1, show_mixed - 1
        .word show_page_flip - 1, play_scale - 1, keyboard_echo - 1, show_paddles - 1
        .word disk_test - 1

; Text page 1, full window, normal characters, cleared.
text_screen:
        lda TXTSET
        lda LOWSCR
        lda MIXCLR
        lda LORES
        lda #0
        sta WNDLFT
        sta WNDTOP
        lda #40
        sta WNDWDTH
        lda #24
        sta WNDBTM
        lda #$FF
        sta INVFLG
        jmp HOME

; Prints the string at A (low) / Y (high), ended by a zero byte.
print:  sta POINTER
        sty POINTER + 1
        ldy #0
@next:  lda (POINTER),y
        beq @end
        jsr COUT
        iny
        bne @next
        inc POINTER + 1
        bne @next
@end:   rts

; Waits for a key and returns it (bit 7 set), without drawing a cursor: the graphics
; pages share memory with the text page.
get_key:
        lda KBD
        bpl get_key
        bit KBDSTRB
        rts

wait_escape:
        jsr get_key
        cmp #ESCAPE
        bne wait_escape
        rts

; Cursor to the start of row A.
go_to_row:
        sta CV
        lda #0
        sta CH
        jmp VTAB

escape_hint:
        PRINT escape_text
        rts

.segment "RODATA"
menu_text:
        .byte "KELVARON DEMO", CHAR_RETURN, CHAR_RETURN
        .byte "1  INVERSE AND FLASHING TEXT", CHAR_RETURN
        .byte "2  LOW-RESOLUTION COLOUR BARS", CHAR_RETURN
        .byte "3  HIGH-RESOLUTION DRAWING", CHAR_RETURN
        .byte "4  MIXED SCREEN", CHAR_RETURN
        .byte "5  PAGE FLIPPING", CHAR_RETURN
        .byte "6  MUSICAL SCALE", CHAR_RETURN
        .byte "7  KEYBOARD ECHO", CHAR_RETURN
        .byte "8  PADDLES AND BUTTONS", CHAR_RETURN
        .byte "9  DISK WRITE AND READ-BACK", CHAR_RETURN, CHAR_RETURN
        .byte "PRESS 1-9. ESC RETURNS TO THIS MENU.", 0
escape_text:
        .byte CHAR_RETURN, "ESC: BACK TO THE MENU", 0
