// Whole-sentence templates, one table per language, and the one renderer that fills them.
#include "install/Messages.h"

#include "install/Undo.h"

#include <array>
#include <cstddef>
#include <initializer_list>
#include <utility>

namespace install {

namespace {

enum Text : std::size_t {
  kRefusedHead, kRefusedTail,
  kMissingFolder, kNotFullPath, kDriveNotReady, kNotAFile, kPackFileMissing, kPackFileUnreadable,
  kNotEnoughSpace, kReadOnly, kInUseNamed, kInUse, kRouteInUse, kAccessDenied, kDiskFull,
  kLeftoverTemporary, kPackDamaged, kPackSumsMalformed, kReadBackDiffers, kStoreDamaged, kStoreUnreadable, kOther,
  kCopyFailedHead, kCopyFailedTail, kPlaceFailedHead, kNotRestored, kNone, kStuck,
  kCancelled, kInstalled,
  kConfirm, kUninstalled, kRestored, kRemoved, kLeftChanged, kMissing, kMissingKept, kNotInstalled,
  kUninstallFailed, kIntactAll, kNotIntact, kIntact, kChanged, kInterrupted, kBusy, kRouteGone,
  kKeptAside, kKeptEarlier,
  kTextCount
};

using Table = std::array<const char*, kTextCount>;

// Placeholders: {path} the file or folder, {source} and {destination} the row, {system} the
// system's own words, {line} and {detail} a refused line, {holder} a program, {drive} "X:", {needed} and {free} sizes.
constexpr Table kSpanish = {
    "No se puede instalar el paquete:",
    "No se ha copiado ningún archivo.",
    "No existe la carpeta \"{path}\".",
    "\"{path}\" no es una ruta completa: escriba la ruta completa de la carpeta, empezando por "
    "la letra de la unidad (por ejemplo C:\\) o por \\\\servidor\\recurso.",
    "La unidad {drive} de la ruta \"{path}\" no está preparada: inserte el disco o elija otra ruta.",
    "\"{path}\" es una carpeta, y ahí tiene que haber un archivo: cámbiele el nombre o muévala.",
    "Falta el archivo del paquete \"{path}\".",
    "No se puede leer el archivo del paquete \"{path}\": {system}",
    "No hay espacio suficiente en el disco de \"{path}\": se necesitan {needed} y hay {free} libres.",
    "El archivo \"{path}\" es de solo lectura: quítele ese atributo o elija otra ruta.",
    "El archivo \"{path}\" está abierto en {holder}: cierre ese programa y vuelva a intentarlo.",
    "El archivo \"{path}\" está abierto en otro programa: ciérrelo y vuelva a intentarlo.",
    "Otra instalación está usando la ruta \"{path}\": espere a que termine y vuelva a intentarlo.",
    "No se puede escribir en \"{path}\": {system} Ejecute el programa de instalación como "
    "administrador o elija otra ruta.",
    "El disco de \"{path}\" está lleno: {system} Libere espacio y vuelva a intentarlo.",
    "No se puede borrar el archivo temporal \"{path}\" que dejó una instalación anterior: {system}",
    "El archivo del paquete \"{path}\" está dañado: su contenido no es el que indica SHA256SUMS. "
    "Vuelva a descargar o a copiar el paquete.",
    "La línea {line} de \"{path}\" no es válida ({detail}): el paquete no se puede comprobar.",
    "Lo que el disco guarda en \"{path}\" no es lo que se ha copiado.",
    "\"{path}\", en el almacén de la instalación, no es lo que se guardó allí: no se ha "
    "recuperado nada de él, y el archivo al que correspondía queda como está.",
    "No se puede leer \"{path}\": {system} Se ha movido, con los contenidos anteriores que "
    "guardaba, a \"{kept}\". La ruta queda como está; la próxima vez se empezará sin registro.",
    "No se puede usar \"{path}\": {system}",
    "No se puede copiar el archivo \"{source}\" a \"{destination}\".",
    "No se ha instalado ningún archivo: la ruta queda como estaba.",
    "El archivo \"{source}\" se ha copiado, pero no se puede colocar en \"{destination}\".",
    "Estos archivos no han podido recuperar su contenido anterior, que se guarda donde se indica:",
    "(ninguno)",
    "Estos archivos temporales no se pueden borrar ahora; la próxima instalación los borrará:",
    "La instalación se ha cancelado: la ruta queda como estaba.",
    "El paquete se ha instalado en \"{path}\".",
    "¿Desinstalar Pack Maruvel Sorvane 6 de la ruta \"{path}\"? Los archivos que reemplazó "
    "recuperan su contenido anterior.",
    "Pack Maruvel Sorvane 6 se ha desinstalado de \"{path}\".",
    "\"{path}\" recupera su contenido anterior.",
    "\"{path}\" se ha borrado.",
    "\"{path}\" lo ha cambiado otro paquete y se deja como está; su contenido anterior se guarda "
    "en \"{kept}\".",
    "\"{path}\" ya no estaba.",
    "\"{path}\" ya no estaba; su contenido anterior se guarda en \"{kept}\".",
    "Pack Maruvel Sorvane 6 no está instalado en \"{path}\".",
    "No se ha podido desinstalar todo de \"{path}\"; lo que queda sigue en el registro de la "
    "instalación:",
    "Los cuatro archivos de \"{path}\" están intactos.",
    "No todos los archivos de \"{path}\" son los que se instalaron:",
    "\"{path}\": intacto.",
    "\"{path}\": cambiado.",
    "Una instalación en \"{path}\" se interrumpió y aún no se ha deshecho: ejecute el programa de "
    "instalación otra vez.",
    "Otra ejecución está usando la ruta \"{path}\", que no se ha podido comprobar: espere a que "
    "termine y vuelva a intentarlo.",
    "No se ha encontrado la ruta \"{path}\": se han quitado su registro de la instalación y su "
    "entrada en la lista de programas instalados.",
    "\"{path}\" lo había cambiado otro paquete; el contenido que este paquete le guardaba está "
    "ahora en \"{kept}\".",
    "Una ejecución anterior que se interrumpió había apartado un contenido anterior en \"{kept}\".",
};

constexpr Table kEnglish = {
    "The pack cannot be installed:",
    "No file has been copied.",
    "The folder \"{path}\" does not exist.",
    "\"{path}\" is not a full path: enter the full path of the folder, starting with its drive "
    "letter (such as C:\\) or with \\\\server\\share.",
    "Drive {drive} of the route \"{path}\" is not ready: insert its disk or choose another route.",
    "\"{path}\" is a folder where a file must be: rename it or move it.",
    "The pack file \"{path}\" is missing.",
    "The pack file \"{path}\" cannot be read: {system}",
    "There is not enough space on the disk of \"{path}\": {needed} needed, {free} free.",
    "The file \"{path}\" is read-only: clear that attribute or choose another route.",
    "The file \"{path}\" is open in {holder}: close that program and try again.",
    "The file \"{path}\" is open in another program: close it and try again.",
    "Another install is using the route \"{path}\": wait for it to end and try again.",
    "\"{path}\" cannot be written: {system} Run Setup as an administrator or choose another route.",
    "The disk of \"{path}\" is full: {system} Free some space and try again.",
    "The temporary file \"{path}\" left by an earlier install cannot be removed: {system}",
    "The pack file \"{path}\" is damaged: its content is not the one SHA256SUMS gives. Download "
    "or copy the pack again.",
    "Line {line} of \"{path}\" is not valid ({detail}): the pack cannot be checked.",
    "What the disk holds in \"{path}\" is not what was copied.",
    "\"{path}\" in the install store is not what was stored there: nothing was put back from "
    "it, and the file it was for is left as it is.",
    "\"{path}\" cannot be read: {system} It has been moved, with the old contents it kept, to "
    "\"{kept}\". The route is left as it is; the next run starts without a record.",
    "\"{path}\" cannot be used: {system}",
    "The file \"{source}\" cannot be copied to \"{destination}\".",
    "No file has been installed: the route is as it was.",
    "The file \"{source}\" was copied but cannot be put in place as \"{destination}\".",
    "These files could not get their old content back, which is kept where shown:",
    "(none)",
    "These temporary files cannot be removed now; the next install removes them:",
    "The install was cancelled: the route is as it was.",
    "The pack has been installed in \"{path}\".",
    "Uninstall Pack Maruvel Sorvane 6 from the route \"{path}\"? The files it replaced get their "
    "old content back.",
    "Pack Maruvel Sorvane 6 has been uninstalled from \"{path}\".",
    "\"{path}\" has its old content back.",
    "\"{path}\" has been removed.",
    "\"{path}\" was changed by another pack and is left as it is; its old content is kept in "
    "\"{kept}\".",
    "\"{path}\" was no longer there.",
    "\"{path}\" was no longer there; its old content is kept in \"{kept}\".",
    "Pack Maruvel Sorvane 6 is not installed in \"{path}\".",
    "Not everything could be uninstalled from \"{path}\"; what is left stays in the install record:",
    "The four files in \"{path}\" are intact.",
    "Not all the files in \"{path}\" are the ones installed:",
    "\"{path}\": intact.",
    "\"{path}\": changed.",
    "An install into \"{path}\" was interrupted and is not undone yet: run Setup again.",
    "Another run is using the route \"{path}\", which could not be verified: wait for it to end "
    "and try again.",
    "The route \"{path}\" was not found: its install record and its entry in the list of "
    "installed programs have been removed.",
    "\"{path}\" had been changed by another pack; the content this pack kept for it is now in "
    "\"{kept}\".",
    "An earlier run that was cut short had set an old content aside in \"{kept}\".",
};

const Table& TableFor(flow::Language language) {
  return language == flow::Language::English ? kEnglish : kSpanish;
}

using Values = std::initializer_list<std::pair<const char*, std::string>>;

// The template with each "{name}" replaced by its value; values are never read again.
std::string Fill(const char* text, Values values) {
  std::string out;
  for (const char* p = text; *p;) {
    if (*p == '{') {
      const char* end = p + 1;
      while (*end && *end != '}') ++end;
      std::string name(p + 1, end);
      bool found = false;
      for (const auto& [key, value] : values)
        if (name == key) {
          out += value;
          found = true;
        }
      if (found && *end) {
        p = end + 1;
        continue;
      }
    }
    out += *p++;
  }
  return out;
}

std::string SystemWords(const Problem& p) {
  if (!p.systemMessage.empty()) return p.systemMessage;
  return p.systemCode ? "Error " + std::to_string(*p.systemCode) + "." : std::string();
}

std::string Drive(const std::string& route) {
  std::size_t at = route.rfind("\\\\?\\", 0) == 0 ? 4 : 0;
  return route.substr(at, 2);
}

Text TextOf(const Problem& p) {
  switch (p.code) {
    case Code::MissingFolder: return kMissingFolder;
    case Code::NotFullPath: return kNotFullPath;
    case Code::DriveNotReady: return kDriveNotReady;
    case Code::NotAFile: return kNotAFile;
    case Code::PackFileMissing: return kPackFileMissing;
    case Code::PackFileUnreadable: return kPackFileUnreadable;
    case Code::NotEnoughSpace: return kNotEnoughSpace;
    case Code::ReadOnly: return kReadOnly;
    case Code::InUse: return p.routeInUse ? kRouteInUse : p.holder.empty() ? kInUse : kInUseNamed;
    case Code::AccessDenied: return kAccessDenied;
    case Code::DiskFull: return kDiskFull;
    case Code::LeftoverTemporary: return kLeftoverTemporary;
    case Code::PackDamaged: return kPackDamaged;
    case Code::PackSumsMalformed: return kPackSumsMalformed;
    case Code::ReadBackDiffers: return kReadBackDiffers;
    case Code::StoreDamaged: return p.keptAt.empty() ? kStoreDamaged : kStoreUnreadable;
    case Code::Other: return kOther;
  }
  return kOther;
}

std::string List(const std::vector<std::string>& lines, const Table& t) {
  if (lines.empty()) return std::string("  ") + t[kNone];
  std::string out;
  for (const std::string& line : lines) out += (out.empty() ? "  " : "\n  ") + line;
  return out;
}

}  // namespace

std::string SizeText(std::uint64_t bytes, flow::Language language) {
  if (bytes < 1024) return std::to_string(bytes) + " bytes";
  static const char* const kUnits[] = {"KB", "MB", "GB", "TB"};
  // Tenths of the unit, rounded half up, in whole numbers.
  int unit = 0;
  std::uint64_t scale = 1024;
  while (unit < 3 && bytes / scale >= 1024) {
    scale *= 1024;
    ++unit;
  }
  std::uint64_t tenths = (bytes / scale) * 10 + ((bytes % scale) * 10 + scale / 2) / scale;
  const char point = language == flow::Language::English ? '.' : ',';
  return std::to_string(tenths / 10) + point + std::to_string(tenths % 10) + " " + kUnits[unit];
}

std::string Describe(const Problem& p, flow::Language language) {
  const Table& t = TableFor(language);
  std::string needed, available;
  if (p.code == Code::NotEnoughSpace) {
    needed = SizeText(p.needed, language);
    available = SizeText(p.available, language);
    // Two sizes that read the same would not say why: then in bytes.
    if (needed == available) {
      needed = std::to_string(p.needed) + " bytes";
      available = std::to_string(p.available) + " bytes";
    }
  }
  return Fill(t[TextOf(p)], {{"path", p.path},
                             {"source", p.source},
                             {"system", SystemWords(p)},
                             {"holder", p.holder},
                             {"drive", Drive(p.path)},
                             {"needed", needed},
                             {"line", std::to_string(p.line)},
                             {"detail", p.detail},
                             {"kept", p.keptAt},
                             {"free", available}});
}

std::string Message(const Result& r, flow::Language language) {
  const Table& t = TableFor(language);
  std::string stuck;
  if (!r.stuck.empty()) stuck = std::string("\n\n") + t[kStuck] + "\n" + List(r.stuck, t);
  switch (r.outcome) {
    case Outcome::Installed: {
      std::string text = Fill(t[kInstalled], {{"path", r.route}});
      for (const InstalledFile& f : r.files)
        if (!f.keptAt.empty()) text += "\n\n" + Fill(t[kKeptAside], {{"path", f.destination}, {"kept", f.keptAt}});
      for (const std::string& kept : r.keptEarlier) text += "\n\n" + Fill(t[kKeptEarlier], {{"kept", kept}});
      return text + stuck;
    }
    case Outcome::Cancelled:
      return t[kCancelled] + stuck;
    case Outcome::Refused: {
      std::string text = std::string(t[kRefusedHead]) + "\n";
      for (const Problem& p : r.problems) text += "\n" + Describe(p, language);
      return text + "\n\n" + t[kRefusedTail];
    }
    case Outcome::Failed:
      break;
  }
  if (r.problems.empty()) return t[kCopyFailedTail];
  const Problem& p = r.problems.back();
  Values where = {{"source", p.source}, {"destination", p.destination}};
  // The system's own words come first, where the advice does not already carry them.
  std::string why = Describe(p, language);
  const std::string words = SystemWords(p);
  if (!words.empty() && why.find(words) == std::string::npos) why = words + "\n\n" + why;
  if (p.step != Step::Place)
    return Fill(t[kCopyFailedHead], where) + "\n\n" + why + "\n\n" + t[kCopyFailedTail] + stuck;
  // The files already placed were given back: only those that could not be are listed.
  const std::string state = r.leftChanged.empty()
                                ? std::string(t[kCopyFailedTail])
                                : std::string(t[kNotRestored]) + "\n" + List(r.leftChanged, t);
  return Fill(t[kPlaceFailedHead], where) + "\n\n" + why + "\n\n" + state + stuck;
}

std::string ConfirmText(const std::string& route, flow::Language language) {
  return Fill(TableFor(language)[kConfirm], {{"path", route}});
}

std::string UndoMessage(const UndoResult& r, flow::Language language) {
  const Table& t = TableFor(language);
  auto line = [&](const UndoneFile& f) {
    Text text = kMissing;
    switch (f.state) {
      case FileState::Restored: text = kRestored; break;
      case FileState::Removed: text = kRemoved; break;
      case FileState::LeftChanged: text = kLeftChanged; break;
      case FileState::Missing: text = f.keptAt.empty() ? kMissing : kMissingKept; break;
      case FileState::Intact: text = kIntact; break;
      case FileState::Changed: text = kChanged; break;
    }
    return "\n" + Fill(t[text], {{"path", f.destination}, {"kept", f.keptAt}});
  };
  Values route = {{"path", r.route}};
  std::string earlier;
  for (const std::string& kept : r.keptEarlier) earlier += "\n\n" + Fill(t[kKeptEarlier], {{"kept", kept}});
  std::string text;
  switch (r.outcome) {
    case UndoOutcome::Uninstalled:
      text = Fill(t[r.routeGone ? kRouteGone : kUninstalled], route) + "\n";
      for (const UndoneFile& f : r.files) text += line(f);
      return text + earlier;
    case UndoOutcome::Declined:
      return {};
    case UndoOutcome::NotInstalled:
      return Fill(t[kNotInstalled], route) + earlier;
    case UndoOutcome::Interrupted:
      return Fill(t[kInterrupted], route);
    case UndoOutcome::Busy:
      return Fill(t[kBusy], route);
    case UndoOutcome::Verified: {
      bool intact = ExitCode(r) == exit_codes::kInstalled;
      text = Fill(t[intact ? kIntactAll : kNotIntact], route);
      if (!intact)
        for (const UndoneFile& f : r.files) text += line(f);
      return text;
    }
    case UndoOutcome::Failed:
      break;
  }
  text = Fill(t[kUninstallFailed], route) + "\n";
  for (const Problem& p : r.problems) text += "\n" + Describe(p, language);
  for (const UndoneFile& f : r.files) text += line(f);
  return text + earlier;
}

}  // namespace install
