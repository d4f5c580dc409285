; The smallest installer of the pack's four files that another tool makes: the yardstick of the
; small unattended install (its /S beside Setup.exe /VERYSILENT).
; makensis -DDIST=<dist folder> -DOUT=<installer> minimal.nsi
Unicode true
Target amd64-unicode  ; the prefix runs 64-bit programs only, as Setup.exe is one
Name "Minimal"
OutFile "${OUT}"
RequestExecutionLevel user
InstallDir "C:\Route"

Section
  SetOutPath "$INSTDIR\Shapes"
  File "${DIST}/Archivos/Shapes/Sorvane6y.s"
  File "${DIST}/Archivos/Shapes/Sorvane6y.sd"
  SetOutPath "$INSTDIR\Textures"
  File "${DIST}/Archivos/Textures/Sorvane6y.ace"
  SetOutPath "$INSTDIR\Textures\Night"
  File "${DIST}/Archivos/Textures/Night/Sorvane6y.ace"
SectionEnd
