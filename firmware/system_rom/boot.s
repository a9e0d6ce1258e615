; Booting a disk: before handing over to the controller's own ROM at $Cn00, check that the
; slot holds a disk controller (the signature bytes $Cn01 = $20, $Cn03 = $00, $Cn05 = $03,
; $Cn07 = $3C), that the drive holds a disk (an empty drive answers $F3 to every read)
; and that track 0 sector 0 can be found within a bounded number of nibbles. A failure
; prints a message and returns to the caller.

.include "apple.inc"
.include "disk.inc"

.export boot_slot
.import print, crout

SLOT_PAGE  = $3A              ; $Cn00, the controller ROM
SLOT16     = $2B
COUNT      = $3C              ; nibbles left to look at (16 bits)
NO_DISK    = $F3
PROBE      = 64               ; nibbles that tell an empty drive from a disk
SEARCH_PAGES = 80            ; times 256 nibbles: about three turns of a track
STEPS      = 164              ; half-tracks stepped down: more than the head can be away

.segment "CODE"

; A = slot number (1-7).
boot_slot:
        and #7
        beq @not_controller
        ora #$C0
        sta SLOT_PAGE + 1
        asl a
        asl a
        asl a
        asl a
        sta SLOT16
        lda #0
        sta SLOT_PAGE
        ldx #3
@signature:
        ldy signature_offsets,x
        lda (SLOT_PAGE),y
        cmp signature_bytes,x
        bne @not_controller
        dex
        bpl @signature

        ldx SLOT16
        lda DRIVE_1,x
        lda MOTOR_ON,x
        lda READ_MODE,x
        ldy #STEPS
@step:  dey
        tya
        and #3
        asl a
        ora SLOT16
        tax
        lda PHASE_0_ON,x
        tya
        bne @step

        ldx SLOT16
        ldy #PROBE
@probe: jsr next_nibble
        cmp #NO_DISK
        bne @disk
        dey
        bne @probe
        lda #<no_disk
        ldy #>no_disk
        jmp fail

@not_controller:
        lda #<no_controller
        ldy #>no_controller
        jmp print

; Looks for the address field of track 0, sector 0: $D5 $AA $96, two volume nibbles,
; then $AA $AA $AA $AA for track and sector 0 in 4-and-4. The loops read each nibble
; within a nibble time, as the slow disk speed needs.
@disk:  lda #0
        sta COUNT
        lda #SEARCH_PAGES
        sta COUNT + 1
@search:
        dec COUNT
        bne @read
        dec COUNT + 1
        beq @unreadable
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
        ldy #6
@field: lda SHIFT,x
        bpl @field
        cpy #5
        bcs @volume
        cmp #$AA
        bne @is_d5
@volume:
        dey
        bne @field
        jmp (SLOT_PAGE)

@unreadable:
        lda #<unreadable
        ldy #>unreadable
fail:   pha
        lda MOTOR_OFF,x
        pla
        jmp print

; The next nibble (bit 7 set) in A; X = slot * 16.
next_nibble:
        lda SHIFT,x
        bpl next_nibble
        rts

signature_offsets: .byte $01, $03, $05, $07
signature_bytes:   .byte $20, $00, $03, $3C

no_controller: .byte "NO DISK CONTROLLER IN THAT SLOT", CHAR_RETURN, 0
no_disk:       .byte "NO DISK IN THE DRIVE", CHAR_RETURN, 0
unreadable:    .byte "THE DISK CANNOT BE READ", CHAR_RETURN, 0
