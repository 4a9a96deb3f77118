#pragma once

#include <QString>

// The images directory the user picked, shared by all configuration views.
// Empty at start unless start-up presets it; never stored.
extern QString imagesDirectory;
