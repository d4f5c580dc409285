// The product this setup installs and the setup itself, each name said once: the program's
// titles, the programs-list entry, the store's folder and the resource script all read them here.
// Plain string macros, so that the resource compiler reads this file as the C++ code does, and
// adjacent literals build a sentence around a name without splitting its words.
#pragma once

// The pack.
#define PRODUCT_NAME "Pack Maruvel Sorvane 6"
#define PRODUCT_SHORT_NAME "Maruvel Sorvane 6"  // in the window titles
#define PRODUCT_PUBLISHER "Maruvel Sorvane"     // as the list of installed programs shows it
#define PRODUCT_VERSION "6"
// The programs-list key of a route's entry is "<prefix>-<id>"; the route's lock is named so too.
#define PRODUCT_REGISTRY_PREFIX "PackMaruvelSorvane6"
// The store's folder under %ProgramData% or %LOCALAPPDATA%.
#define PRODUCT_STORE_FOLDER PRODUCT_NAME

// The setup program.
#define SETUP_MAKER "Quillmere"
#define SETUP_VERSION "0.1"
#define SETUP_BRAND SETUP_MAKER " Beta " SETUP_VERSION
#define SETUP_DESCRIPTION PRODUCT_NAME " Setup"  // the executable's own description
// The manifest's assembly name (the build writes it into the manifest it embeds).
#define SETUP_ASSEMBLY_NAME "Quillmere.PackSorvane6.Setup"

// Window titles.
#define SETUP_TITLE SETUP_BRAND " - " PRODUCT_SHORT_NAME  // the wizard's and the boxes'
#define SETUP_WELCOME_TITLE SETUP_MAKER " BETA"
#define SETUP_LANGUAGE_TITLE SETUP_BRAND " "  // the blank at its end is the design's
#define SETUP_LICENCE_TITLE_ES SETUP_BRAND " - Licencia"
#define SETUP_LICENCE_TITLE_EN SETUP_BRAND " - Licence"

// The banner's brand on the welcome and finish screens.
#define SETUP_BANNER "QUILLMERE"
