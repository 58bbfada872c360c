#pragma once

// Ends the process at once with `code`, skipping the application object's teardown, static destructors and the
// unloading of shared libraries. Together these took most of the time between the window closing and the process
// being gone (freeing every heap block one by one, unloading the platform plugins), and none of it keeps anything
// the user saved. Call it only once everything that writes has finished: the services are destroyed (the catalog
// closed, preferences written) and the log flushed. Standard streams are flushed here.
[[noreturn]] void endProcessNow(int code);
