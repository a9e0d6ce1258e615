; Reset, NMI and IRQ/BRK handling. A reset sets up text page 1 and the screen hooks; if
; the soft entry vector at $03F2 is valid (its check byte $03F4 = $03F3 EOR $A5) it
; goes there, otherwise it is a cold start: page 3's vectors, the banner, a boot from slot
; 6, then the monitor. A cold start points the soft entry at the monitor, so a later reset
; stops there.

.include "apple.inc"

.export reset, nmi, irq, no_basic
.import print_message, boot_slot, MSG_BANNER, MSG_BREAK, MSG_NO_BASIC

.segment "START_CODE"

reset:  cld
        ldx #$FF
        txs
        jsr SETNORM
        jsr INIT
        jsr SETVID
        jsr SETKBD
        bit KBDSTRB
        lda SOFT_ENTRY + 1
        eor #$A5
        cmp POWER_UP
        bne @cold
        jmp (SOFT_ENTRY)
@cold:  ldx #PAGE_3_SIZE - 1
@vector:
        lda page_3,x
        sta BRK_VECTOR,x
        dex
        bpl @vector
        jsr HOME
        ldx #<MSG_BANNER
        jsr print_message
        lda #6
        jsr boot_slot
        jmp MONZ

; $03F0-$03FF after a cold start.
page_3: .word report_break     ; $03F0 BRK
        .word MONZ             ; $03F2 soft entry
        .byte >MONZ ^ $A5      ; $03F4 its check byte
        jmp IORTS              ; $03F5 BASIC's "&": nothing
        jmp MON                ; $03F8 the monitor's Ctrl-Y: nothing but a beep
        jmp MONZ               ; $03FB NMI
        .word MONZ             ; $03FE IRQ
PAGE_3_SIZE = * - page_3
.assert PAGE_3_SIZE = 16, error, "page 3's vectors run from $03F0 to $03FF"

nmi:    jmp NMI_JUMP

; An IRQ goes through $03FE with A as it was. A BRK saves A, X, Y, P and S in $45-$49 and
; its own address in PCL/PCH, then goes through $03F0.
irq:    sta ACC
        pla
        pha
        and #$10               ; the B flag in the pushed status
        bne @break
        lda ACC
        jmp (IRQ_VECTOR)
@break: stx XREG
        sty YREG
        pla
        sta STATUS
        pla                    ; the pushed PC is the BRK's address + 2
        sec
        sbc #2
        sta PCL
        pla
        sbc #0
        sta PCH
        tsx
        stx SPNT
        cld
        jmp (BRK_VECTOR)

; Where $03F0 points after a cold start: "BRK AT ADDR", then the monitor. A BRK in a slot's
; ROM page is most likely output or input sent to a slot without firmware: the report
; then goes to the screen, and input comes from the keyboard again.
report_break:
        lda PCH
        cmp #$C1
        bcc @report
        cmp #$D0
        bcs @report
        jsr SETVID
        jsr SETKBD
@report:
        jsr new_line
        ldx #<MSG_BREAK
        jsr print_message
        lda PCH
        jsr PRBYTE
        lda PCL
        jsr PRBYTE
        jmp MONZ

; BASIC's cold and warm starts: this ROM has none, so it says so and enters the monitor.
no_basic:
        jsr new_line
        ldx #<MSG_NO_BASIC
        jsr print_message
        jmp MONZ

; A carriage return unless the cursor is at the left edge.
new_line:
        lda CH
        beq @left
        jsr CROUT
@left:  rts
