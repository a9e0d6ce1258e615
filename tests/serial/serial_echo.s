; A boot sector that sends back every byte the serial card in slot 2 receives, through the
; card ROM's generic interface. Byte 4 of the sector, when not 0, and byte 5 are control
; and command values that it then writes to the card itself, over what the switches gave.

VECTOR = $06                  ; the entry being called
BYTE   = $08                  ; the byte being echoed
PAGE   = $C2
INIT   = $C20D                ; the interface's offsets in the card's page
READ   = $C20E
WRITE  = $C20F

.segment "CODE"
        .byte 1                ; the controller ROM loads one sector, this one
        jmp start
control: .byte 0
command: .byte 0

start:  lda INIT
        jsr call
        lda control
        beq echo
        sta $C0AB
        lda command
        sta $C0AA
echo:   lda READ
        jsr call
        sta BYTE
        lda WRITE
        jsr call
        jmp echo

; Calls the entry whose offset is in A, with X = $Cn, Y = $n0 and A = BYTE.
call:   sta VECTOR
        lda #PAGE
        sta VECTOR + 1
        ldx #PAGE
        ldy #(PAGE & $0F) << 4
        lda BYTE
        jmp (VECTOR)
