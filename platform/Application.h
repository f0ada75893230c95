// The application object's services that the program's waits and handlers rely on.
#pragma once

#include <exception>
#include <string>

namespace platform {

// Handles every window message that is pending now, then returns; never blocks.
void ProcessMessages();

// Handles pending window messages; when none is pending, sleeps until the next one
// (a timer expiry counts). Used by waits that must stay responsive without spinning.
void ProcessMessagesOrWait();

// A plain sleep: no window message is handled meanwhile.
void Sleep(unsigned milliseconds);

// For tests: called by every Sleep on the sleeping thread just before it sleeps, with its
// milliseconds; null, the default, for none.
using SleepObserver = void (*)(unsigned milliseconds);
void SetSleepObserver(SleepObserver observer);

// Shows an exception that escaped a handler, as the application object does: a box with
// the exception's message.
void ShowException(const std::exception& error);

// Shows the contents of the help file, looked up beside the program.
void ShowHelpContents(const std::string& helpFile);

// Shows the help file's topic for the context. The plain-text viewer holds one topic, the
// whole file, whatever the context.
void ShowHelpContext(const std::string& helpFile, int context);

} // namespace platform
