#pragma once

// How the program is ending, shared by the application and the progress
// box (framework-internal).

class QObject;

namespace afx {

// Lets SIGTERM, SIGHUP, SIGINT and SIGQUIT end the program as below; the
// program's entry does it once the application exists.
void WatchEndSignals(QObject* parent);

// True once a signal has asked the program to end (SIGTERM, SIGHUP,
// SIGINT, SIGQUIT): work under way is stopped, message boxes go to the
// error stream, and the program ends with 128 + the signal's number as
// soon as no work is under way.
bool EndingBySignal();
// Called when work beside a progress box has ended.
void WorkEnded();

}  // namespace afx
