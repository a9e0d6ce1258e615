; The monitor's entry points, $F800-$FFFF, each at its usual address with its usual
; registers and zero page. Most are a jump into the routine; where two entries are closer
; than a jump, or a short routine is all there is, the code itself sits at the address
; and the first entry falls into the second. Then the processor vectors.

.include "apple.inc"
.include "entry.inc"

.import plot, hline, vline, clear_rows, gbascalc, scrn, prbl2, init, settxt, setgr
.import setwnd, tabv, bascalc, bell1, vidout, clreop, home, scroll, rdkey, keyin, rdchar
.import getln1, cout1, move, verify, point_hook, monz, reset, nmi, irq
.import address_dash, insds2, instruction_line, insds3

SEGMENT_BASE = $F800

.segment "MONITOR_ENTRIES"
segment_start:
        jmp plot               ; $F800 PLOT
        at HLINE
        jmp hline
        at VLINE
        jmp vline
        at CLRSCR
        ldy #47                ; the bottom row of the whole screen
        bne @clear
        at CLRTOP
        ldy #39                ; the bottom row above the four lines of text
@clear: jmp clear_rows
        at GBASCALC
        jmp gbascalc

; NXTCOL: COLOR three colours on. SETCOL: A = colour 0-15; COLOR gets it in both nibbles.
        at NXTCOL
        lda COLOR
        clc
        adc #3
        here SETCOL
        and #$0F
        sta COLOR
        asl a
        asl a
        asl a
        asl a
        ora COLOR
        sta COLOR
        rts
        at SCRN
        jmp scrn

; The disassembler's pieces, for the instruction at PCL/PCH. INSDS1: a return, the address
; and a dash, then INSDS2 on its opcode. INSDS2: A = an opcode, FORMAT and LENGTH for it.
; INSTDSP: the whole line. INSDS3: A as INSDS2 left it, the mnemonic and the operand.
        at INSDS1
        jsr CROUT
        jsr address_dash
        lda (PCL)
        jmp insds2
        at INSDS2
        jmp insds2
        at INSTDSP
        jsr CROUT
        jmp instruction_line
        at INSDS3
        jmp insds3

; PRNTYX: Y and X as hex; PRNTAX: A and X; PRNTX: X. PRBLNK: three blanks; PRBL2: X.
        at PRNTYX
        tya
        here PRNTAX
        jsr PRBYTE
        here PRNTX
        txa
        jmp PRBYTE
        here PRBLNK
        ldx #3
        here PRBL2
        jmp prbl2

; PCADJ: A (low) and Y (high) = PC + LENGTH + 1, the next instruction's address; X = LENGTH.
        at PCADJ
        sec
        lda LENGTH
        ldy PCH
        tax
        adc PCL
        bcc @same_page
        iny
@same_page:
        rts

; X = paddle 0-3: Y = its count after a trigger, 0-255. The paddle stays set for as many
; reads as its position, so the count is the position.
        at PREAD
        lda PTRIG
        ldy #0
@count: lda PADDL0,x
        bpl @done
        iny
        bne @count
        dey
@done:  rts
        at INIT
        jmp init
        at SETTXT
        jmp settxt
        at SETGR
        jmp setgr
        at SETWND
        jmp setwnd
        at TABV
        jmp tabv
        at $FBB3               ; the byte that tells an Apple ][+ from an Apple ][
        .byte $EA
        at BASCALC
        jmp bascalc
        at BELL1
        jmp bell1
        at VIDOUT
        jmp vidout

; BS: the cursor one to the left, to the end of the row above from the left edge.
        at BS
        dec CH
        bpl cursor_done
        lda WNDWDTH
        sta CH
        dec CH
; UP: the cursor one row up, unless it is on the window's top row.
        here UP
        lda WNDTOP
        cmp CV
        bcs cursor_done
        dec CV
; VTAB: BASL/BASH for row CV; VTABZ: for row A. Both add the window's left edge.
        here VTAB
        lda CV
        here VTABZ
vtabz:  jsr bascalc
        pha
        lda BASL
        clc
        adc WNDLFT
        sta BASL
        pla
cursor_done:
        rts
        at CLREOP
        jmp clreop
        at HOME
        jmp home

; CR: the cursor to the left edge and down a row; LF: down a row. Below the window's
; last row the window scrolls.
        at CR
        lda #0
        sta CH
        here LF
        inc CV
        lda CV
        cmp WNDBTM
        bcc vtabz
        dec CV
        here SCROLL
        jmp scroll

; CLREOL: blanks the cursor row from the cursor to the window's right edge; CLEOLZ: from
; column Y.
        at CLREOL
        ldy CH
        here CLEOLZ
        lda #CHAR_SPACE
@blank: sta (BASL),y
        iny
        cpy WNDWDTH
        bcc @blank
        rts

; Waits about (5 * A * A + 27 * A + 26) / 2 cycles; returns with A = 0. Keeps X and Y.
        at WAIT
        sec
@outer: pha
@inner: sbc #1
        bne @inner
        pla
        sbc #1
        bne @outer
        rts

; NXTA4: A4 one on, then NXTA1: carry set when A1 has reached A2, then A1 one on.
        here NXTA4
        inc A4L
        bne @a1
        inc A4H
@a1:
        here NXTA1
        lda A1L
        cmp A2L
        lda A1H
        sbc A2H
        inc A1L
        bne @same_page
        inc A1H
@same_page:
        rts

        at RDKEY
        jmp rdkey
        at KEYIN
        jmp keyin
        at RDCHAR
        jmp rdchar

; GETLNZ: a carriage return first; GETLN: the prompt first; GETLN1: neither.
        at GETLNZ
        jsr CROUT
        here GETLN
        lda PROMPT
        jsr COUT
        here GETLN1
        jmp getln1

; CROUT1: blanks the rest of the row, then CROUT: a carriage return.
        at CROUT1
        jsr CLREOL
        here CROUT
        lda #CHAR_RETURN
        jmp COUT

; PRBYTE: A as two hex digits; PRHEX: its low four bits as one. Both keep X and Y.
        at PRBYTE
        pha
        lsr a
        lsr a
        lsr a
        lsr a
        jsr PRHEX
        pla
        here PRHEX
        and #$0F
        ora #'0' | $80
        cmp #('9' | $80) + 1
        bcc cout
        adc #6                 ; carry set: + 7 takes $BA to $C1, "A"
        here COUT
cout:   jmp (CSWL)
        at COUT1
        jmp cout1

; A program that wants to know whether it runs on an Apple IIgs sets the carry and calls
; $FE1F: there it is cleared, on every earlier model this is an RTS that keeps it.
        at $FE1F
        rts

        at MOVE
        jmp move
        at VERIFY
        jmp verify

; SETINV / SETNORM: inverse or normal characters from now on.
        at SETINV
        ldy #$3F
        bne @mask
        here SETNORM
        ldy #$FF
@mask:  sty INVFLG
        rts

; SETKBD / INPORT: input from the keyboard, or from slot A's $Cn00 (A = 1-7).
        here SETKBD
        lda #0
        here INPORT
        ldx #KSWL
        ldy #<KEYIN
        jmp point_hook
; SETVID / OUTPORT: output to the screen, or to slot A's $Cn00.
        at SETVID
        lda #0
        here OUTPORT
        ldx #CSWL
        ldy #<COUT1
        jmp point_hook

; PRERR: "ERR", then BELL: a bell character through COUT.
        at PRERR
        lda #'E' | $80
        jsr COUT
        lda #'R' | $80
        jsr COUT
        jsr COUT
        here BELL
        lda #CHAR_BELL
        jmp COUT

; IOREST: A, X, Y and P back from $45-$48. IOSAVE: A, X, Y, P and S into $45-$49,
; decimal mode off. IORTS is its RTS: the disk controller ROM calls it to find its slot.
        at IOREST
        lda STATUS
        pha
        lda ACC
        ldx XREG
        ldy YREG
        plp
        rts
        here IOSAVE
        sta ACC
        stx XREG
        sty YREG
        php
        pla
        sta STATUS
        tsx
        stx SPNT
        cld
        here IORTS
        rts

; OLDRST: normal text on the screen from the keyboard, then MON: a beep, then MONZ: the
; monitor's prompt.
        here OLDRST
        jsr SETNORM
        jsr INIT
        jsr SETVID
        jsr SETKBD
        here MON
        cld
        jsr BELL
        here MONZ
        jmp monz

.segment "VECTORS"
        .word nmi, reset, irq
