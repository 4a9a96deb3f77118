#pragma once

#include <QString>

// The images directory the user picked, shared by all configuration views.
// Empty at start; never stored.
extern QString imagesDirectory;
