; The monitor: a "*" prompt and one command line at a time, numbers in hex, lower case
; counting as upper case. Several commands may share a line, separated by spaces.
;   ADDR              show the byte at ADDR               ("0300- A9")
;   ADDR.ADDR         show a range, eight bytes a line
;   Return alone      show on from the last byte shown to the end of its line of eight
;   ADDR: BB BB ..    store bytes from ADDR on; ": BB" goes on after the last one stored
;   DEST<START.ENDM   copy START..END to DEST
;   DEST<START.ENDV   compare START..END with DEST, a line for each difference
;   ADDRG             run the code at ADDR with A, X, Y, P from $45-$48; its RTS ends the line
;   ADDRL             list 20 instructions from ADDR; L alone lists the next 20
;   nP                boot the disk controller in slot n (6 when n is left out)
;   n Ctrl-P, n Ctrl-K  output or input through slot n's $Cn00 (0: screen, keyboard); a
;                     slot holding a disk controller boots instead, as its first use would
;   Ctrl-E            show the registers saved at $45-$49; ": BB .." then changes them
;   Ctrl-Y            call the user's JMP at $03F8
;   Ctrl-B, Ctrl-C    BASIC's cold and warm start
; Anything else answers "?" and a beep, and the rest of the line is dropped.

.include "apple.inc"

.export monz
.import boot_slot, controller_in_slot, list_instructions

DIGITS  = $2D                 ; hex digits read for the number in A2
MODE    = $31                 ; 0, "." after a range start, ":" while storing
INDEX   = $34                 ; position in the input line

.segment "MONITOR_CODE"

monz:   cld
        ldx #$FF
        txs
        jsr CROUT
@line:  lda #'*' | $80
        sta PROMPT
        lda CH
        beq @prompt
        jsr CROUT
@prompt:
        jsr GETLN
        jsr run_line
        bra @line

; Runs the commands of the line in $0200.
run_line:
        lda INPUT_BUFFER
        cmp #CHAR_RETURN
        bne @commands
        lda A1L
        ora #7
        sta A2L
        lda A1H
        sta A2H
        jmp show_range
@commands:
        stz INDEX
        stz MODE
@number:
        stz A2L
        stz A2H
        stz DIGITS
@char:  ldy INDEX
        inc INDEX
        lda INPUT_BUFFER,y
        cmp #'a' | $80
        bcc @upper
        and #$DF
@upper: jsr hex_digit
        bcs @command
        ldx #4
@shift: asl A2L
        rol A2H
        dex
        bne @shift
        ora A2L
        sta A2L
        inc DIGITS
        bra @char
@command:
        ldx #COMMANDS - 1
@find:  cmp command_keys,x
        beq @found
        dex
        bpl @find
        lda #'?' | $80
        jsr COUT
        jsr BELL
        jmp CROUT
@found: jsr @run               ; carry set: the command ended the line
        bcc @number
        rts
@run:   lda command_high,x
        pha
        lda command_low,x
        pha
        rts

command_keys:
        .byte CHAR_SPACE, CHAR_RETURN, '.', ':', '<', 'M', 'V', 'G', 'L', 'P'
        .byte CHAR_CTRL_P, CHAR_CTRL_K, CHAR_CTRL_E, CHAR_CTRL_Y, CHAR_CTRL_B, CHAR_CTRL_C
COMMANDS = * - command_keys
; Each command's routine, less one, for the RTS that starts it.
.define COMMAND_ACTIONS blank-1, end_of_line-1, range_start-1, store_start-1, destination-1, move_command-1, verify_command-1, go-1, list-1, boot_command-1, output_command-1, input_command-1, show_registers-1, user_command-1, BASIC_COLD-1, BASIC_WARM-1
command_low:
        .lobytes COMMAND_ACTIONS
command_high:
        .hibytes COMMAND_ACTIONS
.assert * - command_high = COMMANDS, error, "one routine for each command key"

blank:  jsr end_number
        clc
        rts

end_of_line:
        jsr end_number
        sec
        rts

range_start:
        jsr take_first
        lda #'.'
        sta MODE
        clc
        rts

store_start:
        lda DIGITS
        beq @go_on
        lda A2L
        sta A3L
        lda A2H
        sta A3H
@go_on: lda #':'
        sta MODE
        clc
        rts

destination:
        lda A2L
        sta A4L
        lda A2H
        sta A4H
        stz MODE
        clc
        rts

; A1 from the range start, A2 the number just read, A4 from "<".
move_command:
        jsr MOVE
        stz MODE
        clc
        rts

verify_command:
        jsr VERIFY
        stz MODE
        clc
        rts

go:     jsr take_first
        jsr @call
        sec
        rts
@call:  jsr IOREST
        jmp (A1L)

list:   lda DIGITS
        beq @go_on
        lda A2L
        sta PCL
        lda A2H
        sta PCH
@go_on: jsr list_instructions
        clc
        rts

boot_command:
        lda DIGITS
        bne @slot
        lda #6
        sta A2L
@slot:  lda A2L
        jsr boot_slot
        sec
        rts

output_command:
        jsr slot_number
        jsr controller_in_slot
        beq boot_instead
        jsr slot_number
        jsr OUTPORT
        clc
        rts

input_command:
        jsr slot_number
        jsr controller_in_slot
        beq boot_instead
        jsr slot_number
        jsr INPORT
        clc
        rts

boot_instead:
        jsr slot_number
        jsr boot_slot
        sec
        rts

; A = the slot typed before the command, 0 if none.
slot_number:
        lda DIGITS
        beq @none
        lda A2L
        and #7
@none:  rts

; "A=00 X=00 Y=00 P=00 S=00" from $45-$49; a ":" that follows stores from $45 on.
show_registers:
        ldx #0
@register:
        lda register_names,x
        jsr COUT
        lda #'=' | $80
        jsr COUT
        lda ACC,x
        jsr PRBYTE
        inx
        cpx #5
        beq @end
        lda #CHAR_SPACE
        jsr COUT
        bra @register
@end:   jsr CROUT
        lda #ACC
        sta A3L
        stz A3H
        stz MODE
        clc
        rts
register_names:
        .byte "AXYPS"

user_command:
        jsr USER_VECTOR
        sec
        rts

; A1 <- A2 when digits were typed.
take_first:
        lda DIGITS
        beq @keep
        lda A2L
        sta A1L
        lda A2H
        sta A1H
@keep:  rts

; A number ended by a space or the end of the line: store it, end a range with it, or
; show the byte it names.
end_number:
        lda DIGITS
        beq @nothing
        lda MODE
        cmp #':'
        bne @not_store
        lda A2L
        sta (A3L)
        inc A3L
        bne @nothing
        inc A3H
@nothing:
        rts
@not_store:
        cmp #'.'
        beq @range
        lda A2L
        sta A1L
        lda A2H
        sta A1H
@range: stz MODE
        ; fall through

; Shows A1 to A2 (just A1 when A2 is below it), eight bytes a line; A1 ends one past.
show_range:
        lda A2L
        cmp A1L
        lda A2H
        sbc A1H
        bcs @header
        lda A1L
        sta A2L
        lda A1H
        sta A2H
@header:
        lda A1H
        jsr PRBYTE
        lda A1L
        jsr PRBYTE
        lda #'-' | $80
        jsr COUT
@byte:  lda #CHAR_SPACE
        jsr COUT
        lda (A1L)
        jsr PRBYTE
        jsr NXTA1
        bcs @done
        lda A1L
        and #7
        bne @byte
        jsr CROUT
        bra @header
@done:  jmp CROUT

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
