#pragma once

// The whole start-up: single-instance guard, application object, settings,
// language and font, main window, event loop and orderly end.
int runTessalink(int argc, char *argv[]);
