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

// The program's id on the desktop (CMake variable TESSALINK_APP_ID): the
// desktop entry is "<id>.desktop" and the icon "<id>". The window names it,
// since on Wayland that is the desktop's only way to find the window's icon
// and name.
#ifndef TESSALINK_APP_ID
#define TESSALINK_APP_ID "invalid.tessalink.tessalink"
#endif
inline constexpr const char *desktopId = TESSALINK_APP_ID;
