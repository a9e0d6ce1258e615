; The disk page: writes a sector of a known pattern (byte i = i EOR $A5) to physical
; sector 0 of the scratch track 34, turns the motor off so that the drive keeps it,
; steps away and back so that the track is read from the disk anew, reads the sector
; back and compares.

.include "apple.inc"
.include "demo.inc"

.export disk_test
.import text_screen, print, wait_escape, escape_hint, go_to_row
.import disk_on, disk_off, seek, write_sector, read_sector

.macro PRINT text
        lda #<text
        ldy #>text
        jsr print
.endmacro

SCRATCH_TRACK = 34
SCRATCH_SECTOR = 0
PATTERN = $A5

.segment "CODE"

disk_test:
        jsr text_screen
        PRINT title_text
        ldx #0
@fill:  txa
        eor #PATTERN
        sta SECTOR_DATA,x
        inx
        bne @fill

        PRINT writing_text
        jsr disk_on
        lda #SCRATCH_TRACK
        jsr seek
        lda #SCRATCH_SECTOR
        jsr write_sector
        pha
        jsr disk_off
        pla
        bne @failed

        PRINT reading_text
        jsr disk_on
        lda #SCRATCH_TRACK - 1
        jsr seek
        lda #SCRATCH_TRACK
        jsr seek
        lda #SCRATCH_SECTOR
        jsr read_sector
        pha
        jsr disk_off
        pla
        bne @failed
        ldx #0
@compare:
        lda READ_DATA,x
        cmp SECTOR_DATA,x
        bne @differs
        inx
        bne @compare
        PRINT ok_text
        jmp @end

@differs:
        lda #4
@failed:
        asl a
        tax
        lda failures - 2,x
        ldy failures - 1,x
        jsr print
@end:   jsr escape_hint
        jmp wait_escape

.segment "RODATA"
failures:
        .word not_found_text, protected_text, bad_data_text, differs_text
title_text:     .byte "DISK WRITE AND READ-BACK", CHAR_RETURN, CHAR_RETURN, 0
writing_text:   .byte "WRITING TRACK 34, SECTOR 0...", CHAR_RETURN, 0
reading_text:   .byte "READING IT BACK...", CHAR_RETURN, 0
ok_text:        .byte "DISK TEST OK", CHAR_RETURN, 0
not_found_text: .byte "FAILED: SECTOR NOT FOUND", CHAR_RETURN, 0
protected_text: .byte "FAILED: DISK IS WRITE-PROTECTED", CHAR_RETURN, 0
bad_data_text:  .byte "FAILED: BAD DATA FIELD", CHAR_RETURN, 0
differs_text:   .byte "FAILED: DATA DIFFERS", CHAR_RETURN, 0
