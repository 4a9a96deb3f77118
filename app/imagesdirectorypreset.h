#pragma once
// An images directory given to the program before it starts, so that a
// demonstration or a test begins with the views filled in. Nothing is
// stored: a directory the user picks later replaces it for the rest of the
// run, and the next start begins from the preset again.

#include <QString>

inline const char kImagesDirectoryVariable[] = "TESSALINK_IMAGES_DIR";

class ImagesDirectoryPreset
{
public:
    enum Outcome {
        NotGiven,     // nothing to preset
        Applied,      // imagesDirectory holds the directory
        NoConfigFile, // the directory holds no board configuration file: ignored
    };

    // Takes `directory` (relative to the working directory, or absolute) as
    // the images directory when it holds the board configuration file.
    static Outcome apply(const QString &directory);
    // The same with the value of TESSALINK_IMAGES_DIR, saying on stderr what
    // became of it.
    static Outcome applyFromEnvironment();
};
