#pragma once

// Turns SIGTERM, SIGINT and SIGHUP into a normal quit of the event loop, so the program leaves the way closing
// its window does: the log's last lines reach the file and every service is torn down in order. Without it these
// signals end the process on the spot. The handler only writes a byte to a pipe; the quit itself runs on the event
// loop. Call once, on the event loop's thread, after the application object exists.
void quitOnTerminationSignals();
