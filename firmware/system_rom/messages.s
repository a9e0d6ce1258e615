; The ROM's own messages, kept together so that one index register picks any of them.

.include "apple.inc"

.export print_message, MSG_BANNER, MSG_NO_CONTROLLER, MSG_NO_DISK, MSG_UNREADABLE
.export MSG_BREAK, MSG_NO_BASIC

.segment "START_CODE"

; X = a message's offset: prints it up to its zero byte. Keeps Y.
print_message:
        lda messages,x
        beq @end
        jsr COUT
        inx
        bne print_message
@end:   rts

messages:
banner:        .byte "KELVARON STAND-IN ROM", CHAR_RETURN, 0
no_controller: .byte "NO DISK CONTROLLER IN THAT SLOT", CHAR_RETURN, 0
no_disk:       .byte "NO DISK IN THE DRIVE", CHAR_RETURN, 0
unreadable:    .byte "THE DISK CANNOT BE READ", CHAR_RETURN, 0
break:         .byte "BRK AT ", 0
no_basic:      .byte "THIS ROM HAS NO BASIC", 0
.assert * - messages <= 256, error, "the messages must fit one index register"

MSG_BANNER        = banner - messages
MSG_NO_CONTROLLER = no_controller - messages
MSG_NO_DISK       = no_disk - messages
MSG_UNREADABLE    = unreadable - messages
MSG_BREAK         = break - messages
MSG_NO_BASIC      = no_basic - messages
