#pragma once

// The maker's addresses, in one place: the support mail, the home page (also the caption of
// its Help menu item) and the product page (read by the update check as well); the version
// and release date the update check compares with.
namespace AppLinks {
inline constexpr char ProgramTitle[] = "Orvanta Capturo";
inline constexpr char Version[] = "1.0.1";
inline constexpr char ReleaseDate[] = "June-16-2014";
inline constexpr char SupportMail[] = "support@orvanta.com";
inline constexpr char HomePage[] = "https://www.orvanta.com/";
inline constexpr char ProductPage[] = "https://www.orvanta.com/capturo/";
} // namespace AppLinks
