/*
 * Defines the single string behind the extern declaration, shared program-wide.
 */
#include "flashing/imagesdirectory.h"

QString imagesDirectory;
