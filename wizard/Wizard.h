// The six screens of the wizard, owned in one place so that each reaches the others by name.
#pragma once

#include "screens/FrmInstalador.h"
#include "screens/Frmbuscar.h"
#include "screens/FrmLicencia.h"
#include "screens/FrmFin.h"
#include "screens/FrmInicio.h"
#include "screens/Frmidioma.h"

namespace wiz {

// A plain container: no flow logic and no state of its own.
struct Wizard {
  explicit Wizard(tk::Application& app)
      : app(app),
        FrmInicio(*this),
        Frmidioma(*this),
        FrmLicencia(*this),
        FrmInstalador(*this),
        Frmbuscar(*this),
        FrmFin(*this) {}
  Wizard(const Wizard&) = delete;
  Wizard& operator=(const Wizard&) = delete;

  tk::Application& app;
  wiz::FrmInicio FrmInicio;
  wiz::Frmidioma Frmidioma;
  wiz::FrmLicencia FrmLicencia;
  wiz::FrmInstalador FrmInstalador;
  wiz::Frmbuscar Frmbuscar;
  wiz::FrmFin FrmFin;
};

// The run begins by loading the welcome screen and showing it, centred.
inline void StartRun(Wizard& w) {
  w.app.Start([&w] { w.FrmInicio.Show(); });
}

}  // namespace wiz
