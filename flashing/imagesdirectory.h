#pragma once

#include <QString>

// The images directory the user picked, shared by all configuration views.
// Empty at start unless start-up presets it (with the one given for the run
// or the one remembered from an earlier run).
extern QString imagesDirectory;
