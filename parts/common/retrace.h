// Frame pacing by the vertical retrace: every part waits for it by polling bit 3 of input
// status 1 (3DAh). Each poll is one port read, one bus cycle (1 us) of virtual time; that is how
// time passes while a part waits, and what lets the music's timer interrupt run meanwhile. The
// polls go through Cpu::poll_in8, which lets the reads pass at once that cannot see the bit
// change.
//
// `wait_retrace_start` is the programs' own wait, "until bit 3 is set": inside a retrace it
// returns at once, so what a scene's entry writes after it lands in the same retrace as what
// it wrote before it (a start address latched at this retrace's end shows with the palette
// and row registers written after the wait).
//
// A frame's work costs the programs almost no virtual time here, where on the real machine it
// outlasts the retrace pulse (two or more scan lines). A frame loop whose only wait is
// `wait_retrace_start` would therefore run several times inside one pulse; such a loop calls
// `wait_next_retrace`, which first lets a retrace in progress end, and says why where it does.
//
// None of the waits has a time-out, as on the machines the programs were made for: they rely
// on the VGA's retrace bit (a machine's stop time still ends a run that waits forever).
#pragma once

#include "pc/cpu.h"

namespace parts::common {

// Returns at the first poll that sees bit 3 set (at once inside a retrace).
void wait_retrace_start(pc::Cpu& cpu);
// Returns at the first poll that sees bit 3 set after one that saw it clear: the start of the
// next retrace, never the one in progress.
void wait_next_retrace(pc::Cpu& cpu);
// Returns at the first poll that sees bit 3 clear (at once outside a retrace).
void wait_retrace_end(pc::Cpu& cpu);

}  // namespace parts::common
