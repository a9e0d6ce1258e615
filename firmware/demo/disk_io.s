; The demo's own sector read and write for 16-sector disks: head stepping by phases,
; the address field search, and data fields in the 6-and-2 encoding.
;
; A data field is $D5 $AA $AD, 342 values of six bits and a checksum, $DE $AA $EB. The
; first 86 values carry the low two bits of the bytes (value j: bytes j, j + 86 and
; j + 172, the last pair wrapping to bytes 0 and 1; bit 0 of a byte in the higher bit of
; its pair), the other 256 the high six bits of bytes 0-255. Each value is written XORed
; with the one before it; the checksum is the last value itself.

.include "apple.inc"
.include "disk.inc"
.include "demo.inc"

.export disk_init, disk_on, disk_off, seek, write_sector, read_sector
SEARCH_PAGES   = 80           ; times 256 nibbles: about three turns of a track
GAP_LENGTH     = 8

.segment "CODE"

; Builds the nibble-to-value table and the fixed parts of the write buffer.
disk_init:
        ldx #63
@table: lda nibbles,x
        tay
        txa
        sta NIBBLE_VALUE,y
        dex
        bpl @table
        ldx #2
@marks: lda data_prologue,x
        sta WRITE_BUFFER + GAP_LENGTH,x
        lda epilogue,x
        sta WRITE_BUFFER + WRITE_LENGTH - 3,x
        dex
        bpl @marks
        ldx #GAP_LENGTH - 1
        lda #$FF
@lead:  sta WRITE_BUFFER,x
        dex
        bpl @lead
        rts

disk_on:
        ldx DISK_SLOT
        lda DRIVE_1,x
        lda MOTOR_ON,x
        lda READ_MODE,x
        rts

disk_off:
        ldx DISK_SLOT
        lda MOTOR_OFF,x
        rts

; Moves the head to track A, one half-track per phase.
seek:   asl a
        sta TARGET
@step:  lda HALF_TRACK
        cmp TARGET
        beq @done
        bcc @up
        dec HALF_TRACK
        bcs @phase
@up:    inc HALF_TRACK
@phase: lda HALF_TRACK
        and #3
        asl a
        ora DISK_SLOT
        tax
        lda PHASE_0_ON,x
        lda #$10
        jsr WAIT
        lda PHASE_0_OFF,x
        jmp @step
@done:  ldx DISK_SLOT
        rts

; Finds the address field of sector WANTED of track TARGET / 2 and reads it to its end.
; Carry set when it does not come round. Each nibble is read within a nibble time, as
; the slow disk speed needs.
find_sector:
        ldx DISK_SLOT
        lda #0
        sta COUNT
        lda #SEARCH_PAGES
        sta COUNT + 1
@search:
        dec COUNT
        bne @read
        dec COUNT + 1
        bne @read
        sec
        rts
@read:  lda SHIFT,x
        bpl @read
@is_d5: cmp #$D5
        bne @search
@aa:    lda SHIFT,x
        bpl @aa
        cmp #$AA
        bne @is_d5
@96:    lda SHIFT,x
        bpl @96
        cmp #$96
        bne @is_d5
        ldy #0
@field: lda SHIFT,x            ; volume, track, sector, checksum, $DE $AA $EB
        bpl @field
        sta ADDRESS,y
        iny
        cpy #11
        bne @field
        lda ADDRESS + 2        ; track
        sec
        rol a
        and ADDRESS + 3
        asl a
        cmp TARGET
        bne @search
        lda ADDRESS + 4        ; sector
        sec
        rol a
        and ADDRESS + 5
        cmp WANTED
        bne @search
        clc
        rts

; Writes the 256 bytes at SECTOR_DATA as sector A of the current track. Returns a
; DISK_ status in A.
write_sector:
        sta WANTED
        jsr encode
        ldx DISK_SLOT
        lda LOAD_LATCH,x
        lda READ_MODE,x
        bpl @writable
        lda #DISK_PROTECTED
        rts
@writable:
        jsr find_sector
        bcc @found
        lda #DISK_NOT_FOUND
        rts
@found: sta WRITE_MODE,x
        ldy #0
@first: lda WRITE_BUFFER,y
        sta LOAD_LATCH,x
        lda SHIFT,x
        iny
        bne @first
@rest:  lda WRITE_BUFFER + $100,y
        sta LOAD_LATCH,x
        lda SHIFT,x
        iny
        cpy #WRITE_LENGTH - $100
        bne @rest
        lda READ_MODE,x
        lda #DISK_OK
        rts

; Fills the data nibbles of the write buffer from SECTOR_DATA.
encode: ldx #0
@aux:   lda #0
        sta PACKED
        txa
        clc
        adc #172
        tay
        lda SECTOR_DATA,y
        jsr pack_pair
        txa
        clc
        adc #86
        tay
        lda SECTOR_DATA,y
        jsr pack_pair
        lda SECTOR_DATA,x
        jsr pack_pair
        lda PACKED
        sta AUX_VALUES,x
        inx
        cpx #86
        bne @aux
        lda #0
        sta PREVIOUS
        tax
@chain_aux:
        lda AUX_VALUES,x
        jsr chain
        sta WRITE_BUFFER + GAP_LENGTH + 3,x
        inx
        cpx #86
        bne @chain_aux
        ldx #0
@chain_main:
        lda SECTOR_DATA,x
        lsr a
        lsr a
        jsr chain
        sta WRITE_BUFFER + GAP_LENGTH + 3 + 86,x
        inx
        bne @chain_main
        ldy PREVIOUS
        lda nibbles,y
        sta WRITE_BUFFER + GAP_LENGTH + 3 + 342
        rts

; Shifts the low two bits of A into PACKED, bit 0 first.
pack_pair:
        lsr a
        rol PACKED
        lsr a
        rol PACKED
        rts

; The nibble for value A XORed with PREVIOUS; PREVIOUS <- A.
chain:  tay
        eor PREVIOUS
        sty PREVIOUS
        tay
        lda nibbles,y
        rts

; Reads sector A of the current track into READ_DATA. Returns a DISK_ status in A.
read_sector:
        sta WANTED
@retry: jsr find_sector
        bcc @found
        lda #DISK_NOT_FOUND
        rts
@found: ldy #32                ; the data field follows within a few nibbles
@look:  dey
        beq @retry
@next:  lda SHIFT,x
        bpl @next
@is_d5: cmp #$D5
        bne @look
@aa:    lda SHIFT,x
        bpl @aa
        cmp #$AA
        bne @is_d5
@ad:    lda SHIFT,x
        bpl @ad
        cmp #$AD
        bne @is_d5
        ldy #0
@first: lda SHIFT,x
        bpl @first
        sta RAW_BUFFER,y
        iny
        bne @first
@rest:  lda SHIFT,x
        bpl @rest
        sta RAW_BUFFER + $100,y
        iny
        cpy #343 - $100
        bne @rest

        lda #0
        tax
@chain_aux:
        ldy RAW_BUFFER,x
        eor NIBBLE_VALUE,y
        sta AUX_VALUES,x
        inx
        cpx #86
        bne @chain_aux
        ldx #0
@chain_main:
        ldy RAW_BUFFER + 86,x
        eor NIBBLE_VALUE,y
        sta READ_DATA,x
        inx
        bne @chain_main
        ldy RAW_BUFFER + 342
        eor NIBBLE_VALUE,y
        beq @merge
        lda #DISK_BAD_DATA
        rts
@merge: ldx #0
        ldy #0
@byte:  lda READ_DATA,y
        lsr AUX_VALUES,x
        rol a
        lsr AUX_VALUES,x
        rol a
        sta READ_DATA,y
        inx
        cpx #86
        bne @same
        ldx #0
@same:  iny
        bne @byte
        lda #DISK_OK
        rts

.segment "RODATA"
nibbles:
        .byte $96, $97, $9A, $9B, $9D, $9E, $9F, $A6, $A7, $AB, $AC, $AD, $AE, $AF, $B2, $B3
        .byte $B4, $B5, $B6, $B7, $B9, $BA, $BB, $BC, $BD, $BE, $BF, $CB, $CD, $CE, $CF, $D3
        .byte $D6, $D7, $D9, $DA, $DB, $DC, $DD, $DE, $DF, $E5, $E6, $E7, $E9, $EA, $EB, $EC
        .byte $ED, $EE, $EF, $F2, $F3, $F4, $F5, $F6, $F7, $F9, $FA, $FB, $FC, $FD, $FE, $FF
data_prologue:
        .byte $D5, $AA, $AD
epilogue:
        .byte $DE, $AA, $EB
