; The monitor: a "*" prompt and one command line at a time, in hex.
;   ADDR            show the byte at ADDR          ("0300- A9")
;   ADDR.ADDR       show a range, eight bytes a line
;   ADDR: BB BB ..  store bytes from ADDR on
;   ADDRG           run the code at ADDR; an RTS comes back to the prompt
;   nP or n Ctrl-P  boot the disk controller in slot n (6 when n is left out)
; Several commands may share a line, separated by spaces; G and P end it.

.include "apple.inc"

.export monitor, monitor_line
.import getln, cout, crout, prbyte, bell, boot_slot

FIRST   = $3C                 ; start of a range; the address last shown or given
VALUE   = $3E                 ; the number being read
STORE   = $40                 ; where the next deposited byte goes
SHOWN   = $3A                 ; the address being shown
MODE    = $31                 ; 0, "." after a range start, ":" while depositing
DIGITS  = $2F                 ; number of hex digits read for VALUE
INDEX   = $34                 ; position in the input line

.segment "CODE"

monitor:
        cld
        ldx #$FF
        txs
        jsr crout
@line:  lda #'*' | $80
        sta PROMPT
        jsr getln
        jsr monitor_line
        jmp @line

; Runs the commands of the line in $0200.
monitor_line:
        lda #0
        sta INDEX
        sta MODE
@number:
        lda #0
        sta VALUE
        sta VALUE + 1
        sta DIGITS
@char:  ldy INDEX
        inc INDEX
        lda INPUT_BUFFER,y
        cmp #'a' | $80         ; lower case counts as upper case
        bcc @upper
        and #$DF
@upper: jsr hex_digit
        bcs @not_digit
        ldx #4
@shift: asl VALUE
        rol VALUE + 1
        dex
        bne @shift
        ora VALUE
        sta VALUE
        inc DIGITS
        jmp @char
@not_digit:
        cmp #'.' | $80
        bne @not_range
        jsr take_first
        lda #'.'
        sta MODE
        jmp @number
@not_range:
        cmp #':' | $80
        bne @not_deposit
        lda VALUE
        sta STORE
        lda VALUE + 1
        sta STORE + 1
        lda #':'
        sta MODE
        jmp @number
@not_deposit:
        cmp #'G' | $80
        bne @not_go
        jsr take_first
        jmp (FIRST)            ; the program's RTS returns to the caller of monitor_line
@not_go:
        cmp #'P' | $80
        beq @boot
        cmp #CHAR_CTRL_P
        bne @not_boot
@boot:  lda DIGITS
        bne @slot
        lda #6
        sta VALUE
@slot:  lda VALUE
        jmp boot_slot
@not_boot:
        cmp #CHAR_SPACE
        beq @end_number
        cmp #CHAR_RETURN
        bne @error
        jmp end_number
@end_number:
        jsr end_number
        jmp @number
@error: lda #'?' | $80
        jsr cout
        jsr bell
        jmp crout

; FIRST <- VALUE when digits were typed.
take_first:
        lda DIGITS
        beq @keep
        lda VALUE
        sta FIRST
        lda VALUE + 1
        sta FIRST + 1
@keep:  rts

; A number ended by a space or the end of the line: deposit it, end a range with it, or
; show the byte it names.
end_number:
        lda DIGITS
        beq @nothing
        lda MODE
        cmp #':'
        bne @not_deposit
        lda VALUE
        ldy #0
        sta (STORE),y
        inc STORE
        bne @nothing
        inc STORE + 1
@nothing:
        rts
@not_deposit:
        cmp #'.'
        beq @range
        jsr take_first
        lda FIRST
        sta VALUE
        lda FIRST + 1
        sta VALUE + 1
@range: lda #0
        sta MODE
        ; fall through

; Shows FIRST to VALUE (just FIRST when VALUE is below it), eight bytes a line.
show_range:
        lda FIRST
        sta SHOWN
        lda FIRST + 1
        sta SHOWN + 1
        lda VALUE
        cmp FIRST
        lda VALUE + 1
        sbc FIRST + 1
        bcs @header
        lda FIRST
        sta VALUE
        lda FIRST + 1
        sta VALUE + 1
@header:
        lda SHOWN + 1
        jsr prbyte
        lda SHOWN
        jsr prbyte
        lda #'-' | $80
        jsr cout
@byte:  lda #CHAR_SPACE
        jsr cout
        ldy #0
        lda (SHOWN),y
        jsr prbyte
        lda SHOWN
        cmp VALUE
        bne @more
        lda SHOWN + 1
        cmp VALUE + 1
        beq @done
@more:  inc SHOWN
        bne @same_page
        inc SHOWN + 1
@same_page:
        lda SHOWN
        and #7
        bne @byte
        jsr crout
        jmp @header
@done:  jmp crout

; Carry clear and A = 0-15 for a hex digit character in A; carry set otherwise (A kept).
hex_digit:
        cmp #'0' | $80
        bcc @no
        cmp #('9' | $80) + 1
        bcc @decimal
        cmp #'A' | $80
        bcc @no
        cmp #('F' | $80) + 1
        bcs @no
        sbc #('A' | $80) - 10 - 1   ; carry clear here
        clc
        rts
@decimal:
        and #$0F
        rts                    ; carry clear
@no:    sec
        rts
