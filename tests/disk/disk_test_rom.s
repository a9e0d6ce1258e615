; Disk test ROM: with the motor on and drive 1 selected it reads raw nibbles from the data
; latch until it meets the address field of physical sector 3 and that sector's data prologue,
; then writes a new data field in write mode (343 nibbles of table[(3 + 5i) mod 64], then the
; epilogue), steps the head on to track 1 and stops the motor. $10 holds $AA when it is done.

SLOT16   = $60
PHASE0   = $C080
MOTOROFF = $C088
MOTORON  = $C089
SELECT1  = $C08A
SHIFT    = $C08C
LATCH    = $C08D
READMODE = $C08E
WRITEMOD = $C08F

INDEX    = $00           ; table index of the next data nibble
COUNT    = $01           ; data nibbles still to write, 16 bits
DONE     = $10
FIELD_NIBBLES = 343

.segment "CODE"

reset:
        ldx #SLOT16
        lda MOTORON,x
        lda SELECT1,x
        lda READMODE,x

find_address:
        jsr read_nibble
        cmp #$D5
        bne find_address
        jsr read_nibble
        cmp #$AA
        bne find_address
        jsr read_nibble
        cmp #$96
        bne find_address
        ldy #4                  ; volume and track
skip:   jsr read_nibble
        dey
        bne skip
        jsr read_nibble         ; sector 3 is $AB $AB in 4-and-4
        cmp #$AB
        bne find_address
        jsr read_nibble
        cmp #$AB
        bne find_address

find_data:
        jsr read_nibble
        cmp #$D5
        bne find_data
        jsr read_nibble
        cmp #$AA
        bne find_data
        jsr read_nibble
        cmp #$AD
        bne find_data

        lda #3
        sta INDEX
        lda #<FIELD_NIBBLES
        sta COUNT
        lda #>FIELD_NIBBLES
        sta COUNT+1
        lda WRITEMOD,x
write_field:
        ldy INDEX
        lda six_and_two,y
        jsr write_nibble
        lda INDEX
        clc
        adc #5
        and #63
        sta INDEX
        lda COUNT
        bne :+
        dec COUNT+1
:       dec COUNT
        lda COUNT
        ora COUNT+1
        bne write_field
        lda #$DE
        jsr write_nibble
        lda #$AA
        jsr write_nibble
        lda #$EB
        jsr write_nibble
        lda READMODE,x

        lda PHASE0+3,x          ; phase 1 on: half-track 1
        lda PHASE0+2,x
        lda PHASE0+5,x          ; phase 2 on: track 1
        lda PHASE0+4,x
        lda MOTOROFF,x
        lda #$AA
        sta DONE
halt:   jmp halt

read_nibble:
        lda SHIFT,x
        bpl read_nibble
        rts

write_nibble:
        sta LATCH,x
        lda SHIFT,x
        rts

six_and_two:
        .byte $96, $97, $9A, $9B, $9D, $9E, $9F, $A6, $A7, $AB, $AC, $AD, $AE, $AF, $B2, $B3
        .byte $B4, $B5, $B6, $B7, $B9, $BA, $BB, $BC, $BD, $BE, $BF, $CB, $CD, $CE, $CF, $D3
        .byte $D6, $D7, $D9, $DA, $DB, $DC, $DD, $DE, $DF, $E5, $E6, $E7, $E9, $EA, $EB, $EC
        .byte $ED, $EE, $EF, $F2, $F3, $F4, $F5, $F6, $F7, $F9, $FA, $FB, $FC, $FD, $FE, $FF

.segment "VECTORS"
        .word halt, reset, halt
