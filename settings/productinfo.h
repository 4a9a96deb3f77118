#pragma once
// Facts about the program shown to the user.

// The version shown in the main window and the About view.
inline constexpr const char *tessalinkVersion = "v1.9a build150526";

// The maker's web address in the window title, chosen when the program is
// configured (CMake cache variable TESSALINK_MAKER_WEB_ADDRESS); the default
// names no real site.
#ifndef TESSALINK_MAKER_WEB_ADDRESS
#define TESSALINK_MAKER_WEB_ADDRESS "corvidstone.example"
#endif
inline constexpr const char *makerWebAddress = TESSALINK_MAKER_WEB_ADDRESS;
