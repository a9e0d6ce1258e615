; Booting a disk: before handing over to the controller's own ROM at $Cn00, check that the
; slot holds a disk controller (the signature bytes $Cn01 = $20, $Cn03 = $00, $Cn05 = $03,
; $Cn07 = $3C), that the drive holds a disk (an empty drive answers $F3 to every read)
; and that track 0 sector 0 can be found within a bounded number of nibbles. A failure
; prints a message and returns to the caller.

.include "apple.inc"
.include "disk.inc"

.export boot_slot, controller_in_slot
.import print_message, MSG_NO_CONTROLLER, MSG_NO_DISK, MSG_UNREADABLE

SLOT_PAGE  = $3A              ; $Cn00, the controller ROM
SLOT16     = $2B
COUNT      = $3C              ; nibbles left to look at (16 bits)
NO_DISK    = $F3
PROBE      = 64               ; nibbles that tell an empty drive from a disk
SEARCH_PAGES = 80            ; times 256 nibbles: about three turns of a track
STEPS      = 164              ; half-tracks stepped down: more than the head can be away

.segment "START_CODE"

; A = slot number (1-7).
boot_slot:
        jsr controller_in_slot
        bne @not_controller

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
        ldy #<MSG_NO_DISK
        jmp fail

@not_controller:
        ldx #<MSG_NO_CONTROLLER
        jmp print_message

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
        ldy #<MSG_UNREADABLE
fail:   lda MOTOR_OFF,x        ; Y = the message to print
        tya
        tax
        jmp print_message

; A = slot number: Z set when the slot's ROM carries the disk controller's signature; then
; SLOT_PAGE points at that ROM and SLOT16 holds slot * 16.
controller_in_slot:
        and #7
        beq @none
        ora #$C0
        sta SLOT_PAGE + 1
        asl a
        asl a
        asl a
        asl a
        sta SLOT16
        stz SLOT_PAGE
        ldx #3
@signature:
        ldy signature_offsets,x
        lda (SLOT_PAGE),y
        cmp signature_bytes,x
        bne @end
        dex
        bpl @signature
        lda #0
@end:   rts
@none:  lda #1                 ; Z clear: slot 0 holds no controller
        rts

; The next nibble (bit 7 set) in A; X = slot * 16.
next_nibble:
        lda SHIFT,x
        bpl next_nibble
        rts

signature_offsets: .byte $01, $03, $05, $07
signature_bytes:   .byte $20, $00, $03, $3C
