#pragma once

// Turns SIGTERM, SIGINT and SIGHUP into an end of the event loop, so the program leaves by the same step as when
// its window is closed: what the open pages hold is saved, the log's last lines reach the file and every service
// is torn down in order. Without it these signals end the process on the spot. The windows are left as they are
// (not closed first): the leaving step decides what happens to them. The handler only writes a byte to a pipe; the
// loop is ended from the event loop. Call once, on the event loop's thread, after the application object exists.
void quitOnTerminationSignals();
