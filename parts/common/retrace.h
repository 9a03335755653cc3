// Frame pacing by the vertical retrace: every part waits for it by polling bit 3 of input
// status 1 (3DAh). Each poll is one port read, one bus cycle (1 us) of virtual time; that is how
// time passes while a part waits, and what lets the music's timer interrupt run meanwhile.
//
// A frame's work costs the programs almost no virtual time, so a loop that only waited "while
// bit 3 is clear" would run several times inside one retrace pulse (which lasts two or more
// scan lines). `wait_retrace_start` therefore waits for the start of the next retrace: if one is
// in progress it first waits for it to end. Called twice within one retrace, it returns at two
// successive retraces, so every frame loop runs once per refresh.
//
// Neither wait has a time-out, as on the machines the programs were made for: they rely on the
// VGA's retrace bit (a machine's stop time still ends a run that waits forever).
#pragma once

#include "pc/cpu.h"

namespace parts::common {

// Returns at the first poll that sees bit 3 set after having seen it clear.
void wait_retrace_start(pc::Cpu& cpu);
// Returns at the first poll that sees bit 3 clear (at once outside a retrace).
void wait_retrace_end(pc::Cpu& cpu);

}  // namespace parts::common
