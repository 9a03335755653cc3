// The window front end (SDL2): the machine's screen in a 4:3 window and its sound through the
// host's audio device, in real time.
//
// Threads: the emulation runs on a thread of its own, in virtual time; in the frame sink it
// hands each frame to the main thread (a mutex and the latest frame), queues the frame's sound
// to SDL, takes the keys that arrived from the main thread (a mutex-protected inbox) into the
// keyboard at the present virtual time, and sleeps until the wall clock has caught up with
// virtual time (less AUDIO_LEAD, the sound queued ahead so the device never runs dry). The
// main thread shows frames, turns host keys into scan codes and handles the window. Every way
// out of the window, a failure on the main thread included, first stops the machine and waits
// for its thread.
//
// Pacing follows the wall clock and is nudged by the fill of the audio queue, so the audio
// device's own clock, which drifts against the host's, neither starves nor floods the queue.
// A machine slower than real time is not made to rush to catch up after a stall: pacing
// restarts from the present when it falls behind by more than MAX_LAG.
//
// Picture: the frame scaled into the largest whole multiple of 640x480 that fits the window
// (a smaller window gets the largest 4:3 rectangle), black around it, nearest-neighbour.
// F11 or Alt+Enter toggles full screen. Closing the window stops the run at the next frame; a
// machine that reaches no frame for STOP_GRACE after that (a program looping without letting
// virtual time pass) is abandoned with a message and exit status 1.
//
// Keys: Esc, Ctrl (left or right), Enter (main or keypad), letters, digits, - = Backspace Tab
// [ and ] (the keys TIME's scene selection reads), by position
// (scan codes are positional, so the US layout's key positions count), make on press, break on
// release; key repeat is not forwarded. Keys held when the window loses the focus are released.
// The bytes reach the keyboard at the next frame, spaced as they came from the host and at
// least MIN_KEY_GAP apart, so a quick tap is never lost to a program that polls port 60h once
// per frame.
#pragma once

#include <functional>

#include "host/options.h"
#include "host/session.h"
#include "pc/frame.h"

namespace host {

// Called on the window's thread with each frame right after the window shows it (tests look at
// the run from the window's side with it). What it throws ends the window's run: the machine is
// stopped and waited for, the window closed, and the exception passed on.
using FrameShown = std::function<void(const pc::Frame&)>;

// Runs the options' program in a window; returns the exit status. Throws std::runtime_error
// with a one-line message (naming --headless when there is no display), pc::MachineFault.
int run_window(const Options& options);
int run_window(Session& session, const FrameShown& frame_shown = {});

}  // namespace host
