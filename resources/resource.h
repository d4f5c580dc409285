// Identifiers of the resources compiled into Setup.exe from Setup.rc.
#pragma once

#define IDI_LOGO       101   // logo.ico, window icon of every screen but the finish screen
#define IDI_LOGO_FIN   102   // logo_fin.ico, finish screen
#define IDI_FLAG_ES    103
#define IDI_FLAG_UK    104
#define IDR_HOUSE_GIF  201   // house.gif as RCDATA
