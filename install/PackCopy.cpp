// The pack copy: each row copied in order, the labels showing the row just copied.
#include "install/PackCopy.h"

#include "core/files/FileServices.h"
#include "install/FrmInstalador.h"

namespace wiz {

bool InstallPack(FrmInstalador& screen) {
  files::FileServices& fs = screen.App().Files();
  for (const PackFile& row : kPackFiles) {
    std::string source = fs.AppFolder() + "\\" + row.source;
    std::string destination = screen.Txtruta.Text() + row.destination;
    std::string temporary = destination + ".tmp";
    if (fs.CopyToTemporary(source, temporary) || fs.PutInPlace(temporary, destination)) return false;
    screen.lblorigen.SetCaption(row.caption);
    screen.lbldest.SetCaption(screen.Txtruta.Text() + row.destination);
    screen.lblorigen.Refresh();
    screen.lbldest.Refresh();
  }
  return true;
}

}  // namespace wiz
