; Kelvaron serial card ROM: 2 KB, the expansion ROM at $C800 followed by the card's page
; $Cn00, built for slot 2.
;
; Text output and input through the monitor's hooks: PR#n points CSW at $Cn00, IN#n points
; KSW there. The first call sets the line up from the DIP switches and moves the hook that
; made it to $Cn07 (output) or $Cn05 (input), so the switches are read again only by another
; PR#n or IN#n. Output sends the character without bit 7, waiting for the transmitter (and
; for CTS when the switches ask), and a line feed after a return when they ask; the screen
; is left alone. Input returns the first character from the line or from the Apple's own
; keyboard, with bit 7 set, and puts back the character under the cursor, as key hooks do.
; Hooks keep X and Y, and output keeps A. Should both hooks point at $Cn00, the first
; call counts as input.
;
; The generic interface for communication programs: $Cn05 = $38, $Cn07 = $18, $Cn0B = $01
; (the interface), $Cn0C = $31 (a serial card), and at $Cn0D-$Cn10 the low bytes of the
; entries init, read, write and status in the page. Each is called with X = $Cn and
; Y = $n0, keeps Y and returns X = 0 (no error). init reads the switches; read waits for a
; byte and returns it in A as received; write sends A as it is (keeping A); status keeps A:
; A = 0 asks whether a byte can be sent, A = 1 whether one has arrived, the answer in the
; carry (set for yes); any other request gets X = 3 and the carry clear.
;
; The switches (a switch counts as on in the panel's row "1"):
;   bank 1, 1-4   speed: the control register's index, switch 1 its lowest bit; 9600 baud
;                 as delivered (14)
;   bank 1, 5-6   data bits: 5 + switch 5 + 2 x switch 6 (both on: 8)
;   bank 1, 7     on: one stop bit, off: two
;   bank 2, 1     on: a line feed after each return sent by text output
;   bank 2, 2     on: parity, of the kind that switches 3 and 4 give
;   bank 2, 3     on: even parity, off: odd (with switch 4 on)
;   bank 2, 4     off: stick parity instead, switch 3 on: space, off: mark
;   bank 2, 5     on: wait for CTS before sending each byte
; As delivered: 9600 baud, 8 data bits, no parity, one stop bit, a line feed after return.
;
; RAM used: MSLOT ($07F8, set to $Cn on every entry) and the slot's own screen holes
; $0478+n (mode), $04F8+n (scratch) and $0578+n (the character under the cursor).

.include "apple.inc"

SLOT       = 2
PAGE       = $C000 + SLOT * $100
IO         = $C080 + SLOT * $10
SWITCHES_1 = IO + 1
SWITCHES_2 = IO + 2           ; bit 0: 1 while CTS is not asserted
DATA       = IO + 8
ACIA_STATUS = IO + 9
COMMAND    = IO + 10
CONTROL    = IO + 11

RECEIVED   = $08              ; status: a byte waits in the receive register
SEND_READY = $10              ; status: the transmit register takes a byte

MODE       = $0478 + SLOT
SCRATCH    = $04F8 + SLOT
UNDER_CURSOR = $0578 + SLOT
MSLOT      = $07F8

MODE_LINE_FEED = $80
MODE_WAIT_CTS  = $40

CHAR_CR = $0D
CHAR_LF = $0A

; Every entry tells who owns $C800 and touches the card's registers, which brings its ROM
; there, before going on in the expansion ROM. Keeps A, X, Y and the carry.
.macro ENTER target
        pha
        lda #>PAGE
        sta MSLOT
        pla
        bit IO
        jmp target
.endmacro

.segment "SLOTPAGE"

page:
        clc                     ; $Cn00: the first call after PR#n or IN#n
        bcc basic
        .byte $00, $00
.assert * = page + 5, error, "input entry"
input_entry:
        sec                     ; $Cn05, also the interface's first identification byte
        .byte $90               ; BCC, never taken: its offset is the next instruction
.assert * = page + 7, error, "output entry"
output_entry:
        clc                     ; $Cn07 ($18), the second identification byte
        clv
        bvc text_io
.assert * = page + $0B, error, "interface bytes"
        .byte $01, $31
        .byte <init_entry, <read_entry, <write_entry, <status_entry

basic:  ENTER basic_init

; Carry set for input, clear for output.
text_io:
        pha
        lda #>PAGE
        sta MSLOT
        pla
        bit IO
        bcs @input
        jmp text_output
@input: jmp text_input

init_entry:   ENTER protocol_init
read_entry:   ENTER protocol_read
write_entry:  ENTER protocol_write
status_entry: ENTER protocol_status

.segment "EXPANSION"

; The first call through a hook: the line from the switches, then the hook moved on and
; the call served.
basic_init:
        pha
        jsr init_line
        lda KSWH
        cmp #>PAGE
        bne @output
        lda KSWL
        bne @output
        lda #<input_entry
        sta KSWL
        pla
        jmp text_input
@output:
        lda CSWH
        cmp #>PAGE
        bne @served
        lda CSWL
        bne @served
        lda #<output_entry
        sta CSWL
@served:
        pla
        jmp text_output

; Control, command and mode from the two switch banks. Keeps Y and X.
init_line:
        txa
        pha
        lda SWITCHES_1
        pha
        lsr a
        lsr a
        lsr a
        lsr a
        tax
        lda speed_of_switches,x
        ora #$10                ; the receiver's clock from the speed setting too
        sta SCRATCH
        pla
        and #$07
        tax
        lda format_of_switches,x
        ora SCRATCH
        sta CONTROL
        lda SWITCHES_2
        eor #$FF                ; switches 1-5 of bank 2: 1 = on
        sta SCRATCH
        and #MODE_LINE_FEED     ; switch 1, bit 7
        sta MODE
        lda SCRATCH
        and #$02                ; switch 5
        beq @parity
        lda MODE
        ora #MODE_WAIT_CTS
        sta MODE
@parity:
        lda SCRATCH             ; switches 2, 3 and 4 in bits 5, 3 and 2
        lsr a
        lsr a
        and #$0F
        tax
        lda command_of_switches,x
        sta COMMAND
        pla
        tax
        rts

; Bank 1 bits 7-4 (switches 1-4, each on while its bit is clear) as the speed index.
speed_of_switches:
.repeat 16, I
        .byte ((~I >> 3) & 1) | (((~I >> 2) & 1) << 1) | (((~I >> 1) & 1) << 2) | ((~I & 1) << 3)
.endrepeat

; Bank 1 bits 2-0 (switch 7 on while set, 5 and 6 on while clear) as control bits 5-7:
; the word length 8 - (switch 5 + 2 x switch 6), two stop bits with switch 7 off.
format_of_switches:
.repeat 8, I
        .byte ((I & 2) << 4) | ((I & 1) << 6) | ((~I & 4) << 5)
.endrepeat

; Bank 2 switches 2 (index bit 3), 3 (bit 1) and 4 (bit 0), as on, as the command: DTR on,
; RTS on with the transmitter's interrupt off, the receiver's interrupt off, and the parity.
command_of_switches:
.repeat 16, I
    .if I & 8
        .byte $2B | ((I & 2) << 5) | ((~I & 1) << 7)
    .else
        .byte $0B
    .endif
.endrepeat

; A: the character, bit 7 ignored. Keeps A, X and Y.
text_output:
        pha
        and #$7F
        jsr send_byte
        cmp #CHAR_CR
        bne @done
        bit MODE
        bpl @done
        lda #CHAR_LF
        jsr send_byte
@done:  pla
        rts

; Sends A once the transmitter takes it, and CTS is asserted when the mode asks. Keeps A,
; X and Y.
send_byte:
        pha
@wait:  lda ACIA_STATUS
        and #SEND_READY
        beq @wait
        bit MODE
        bvc @send
        lda SWITCHES_2
        lsr a                   ; carry set while CTS is not asserted
        bcs @wait
@send:  pla
        sta DATA
        rts

; A: the character under the cursor, Y: the cursor's column. Keeps X and Y.
text_input:
        sta UNDER_CURSOR
@poll:  lda ACIA_STATUS
        and #RECEIVED
        beq @keyboard
        lda DATA
        ora #$80
        bne @got                ; always: bit 7 is set
@keyboard:
        lda KBD
        bpl @poll
        bit KBDSTRB
@got:   pha
        lda UNDER_CURSOR
        sta (BASL),y
        pla
        rts

protocol_init:
        jsr init_line
        ldx #0
        rts

protocol_read:
        lda ACIA_STATUS
        and #RECEIVED
        beq protocol_read
        lda DATA
        ldx #0
        rts

protocol_write:
        jsr send_byte
        ldx #0
        rts

protocol_status:
        cmp #2
        bcs @bad
        pha
        cmp #1
        beq @input
        lda ACIA_STATUS
        and #SEND_READY
        beq @no
        bit MODE
        bvc @yes
        lda SWITCHES_2
        lsr a                   ; carry set while CTS is not asserted
        bcs @no
        bcc @yes
@input: lda ACIA_STATUS
        and #RECEIVED
        beq @no
@yes:   pla
        ldx #0
        sec
        rts
@no:    pla
        ldx #0
        clc
        rts
@bad:   ldx #3
        clc
        rts
