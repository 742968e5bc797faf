// Greetings taken byte by byte up to their terminating zero.
#include "net/greeting_intake.h"

int greeting_intake_next(GreetingIntake& intake, NetReadBytes read, void* source, int& available) {
    while (intake.result == GREETING_MORE && available > 0) {
        char byte = 0;
        if (!read(source, &byte, 1)) {
            available = 0;  // the source has fewer than it counted: wait for more
            break;
        }
        --available;
        if (intake.length < NET_GREETING_KEPT) intake.text[intake.length] = byte;
        ++intake.length;
        if (byte == 0) {
            intake.result = GREETING_WHOLE;
        } else if (intake.length >= NET_GREETING_MAX) {
            intake.result = GREETING_TOO_LONG;
        }
    }
    return intake.result;
}
