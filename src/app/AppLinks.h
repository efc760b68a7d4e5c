#pragma once

#include "CapturoVersion.h"

// The maker's addresses, in one place: the support mail, the home page (also the caption of
// its Help menu item) and the product page (read by the update check as well); the version
// and release date the update check compares with (set in the top CMakeLists.txt).
namespace AppLinks {
inline constexpr char ProgramTitle[] = "Orvanta Capturo";
inline constexpr char Version[] = CAPTURO_VERSION;
inline constexpr char ReleaseDate[] = CAPTURO_RELEASE_DATE_TEXT;
inline constexpr char SupportMail[] = "support@orvanta.com";
inline constexpr char HomePage[] = "https://www.orvanta.com/";
inline constexpr char ProductPage[] = "https://www.orvanta.com/capturo/";
} // namespace AppLinks
