// The process's hold on its terminal: the mode it found and the mode it sets,
// the bytes that leave the screen for the shell, the signal handlers and the
// close-request thread. Everything a signal handler calls here is
// async-signal-safe, and every way out of the process gives the terminal back.
#pragma once

#include <termios.h>

#include <mutex>
#include <signal.h>
#include <string_view>

#include "platform/Platform.h"

namespace quellivax::platform::terminal {

// Installs the handlers of the process's signals and starts the close-request
// thread; once per process. Without the thread (no memory for its stack, no
// descriptor for its pipe) hang-up and termination give the terminal back
// and end the process in their handler, without a close request.
void holdProcess();
// Whether the close-request thread runs (false before holdProcess or when it
// could not be had).
bool closeThreadRuns();

// The terminal modes to give back and to take again, of the input's terminal.
void noteModes(int inputFd, const termios& original, const termios& raw);
// The descriptor the goodbye bytes go to (-1: none).
void noteOutput(int outputFd);
// The bytes that leave the screen for the shell, as of the last frame.
void noteGoodbye(std::string_view bytes);
// Where the handlers of resizes and resumes write a byte, so that a program
// blocked in a wait draws the screen anew at once (-1: nowhere).
void noteWakePipe(int writeFd);
// The control handler the close request calls, on the close-request thread.
void noteControlHandler(ControlHandler handler);
ControlHandler controlHandler();

// The terminal back: the goodbye bytes, written without waiting long for a
// terminal that has stopped reading, and the mode from before.
// Async-signal-safe.
void giveTerminalBack();
// After the end of the game has given the terminal back: nothing is given
// back a second time, by a signal or at exit.
void forgetTerminal();

// Taken while a frame is written, so that a close request gives the terminal
// back between frames, not inside an escape sequence.
std::timed_mutex& frameLock();
// The signals whose handlers write to the terminal; blocked while a frame is
// written, for the same reason.
sigset_t signalsThatWrite();

// What happened since the last look: the terminal was resized, or the process
// was stopped and continued (so the screen must be drawn anew).
bool takeResized();
bool takeContinued();
// An exit signal is being handled: a frame stops waiting for the terminal.
bool closing();

// The terminal hung up: the close request a hang-up signal would bring.
void requestClose();

// A descriptor numbered above the standard streams (a new one would take the
// number of a closed standard stream and be read or written as that stream);
// `fd` itself when it already is, -1 when it cannot be moved.
int aboveStandardStreams(int fd);

}  // namespace quellivax::platform::terminal
