#pragma once
// Whether the process can afford one more board link now: its thread needs
// a stack, and the thread's event loop file descriptors it cannot run
// without (Qt and GLib end the whole process when those cannot be had).

#include <QString>

// Empty when there is room for a link; else what is missing, in the user's
// language.
QString linkResourcesMissing();
