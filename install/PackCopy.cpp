// The pack copy: checks first, copies every row to a temporary name, then puts all in place.
#include "install/PackCopy.h"

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "core/files/FileServices.h"
#include "screens/FrmInstalador.h"

namespace wiz {

namespace {

// One row as composed for this press of Install, once its temporary copy exists.
struct Copied {
  // InstallPack adds one entry per row of kPackFiles, in that order, so copied[i] is row i of the
  // pack; the placing loop and PlaceMessage rely on it.
  std::string source, destination, temporary;
};

// Message texts in the screen's language: English for "1", Spanish otherwise.
class Words {
 public:
  explicit Words(flow::Language language) : english_(language == flow::Language::English) {}
  std::string operator()(std::string spanish, std::string english) const {
    // Both texts are built by the caller on each call; they come by value so that the chosen one
    // can be moved out.
    return english_ ? std::move(english) : std::move(spanish);
  }
  bool English() const { return english_; }

 private:
  bool english_;
};

// Unlike a plain substr up to find_last_of, a path without a separator gives an empty folder, not
// the whole path.
std::string FolderOf(const std::string& path) {
  std::size_t cut = path.find_last_of('\\');
  return cut == std::string::npos ? std::string() : path.substr(0, cut);
}

// Below 1024 the exact bytes are given; above, the value is divided until it is under 1024 or the
// unit is TB. 1536 bytes become 1536 / 1024 = 1.5, so "1.5 KB" in English and "1,5 KB" in Spanish.
std::string Size(std::uint64_t bytes, const Words& t) {
  if (bytes < 1024) return std::to_string(bytes) + " bytes";
  static const char* const kUnits[] = {"KB", "MB", "GB", "TB"};
  double value = static_cast<double>(bytes) / 1024.0;
  int unit = 0;
  // Stopping at unit 3 keeps the index within kUnits; still larger sizes stay in TB.
  while (value >= 1024.0 && unit < 3) {
    value /= 1024.0;
    ++unit;
  }
  char text[32];
  std::snprintf(text, sizeof text, "%.1f %s", value, kUnits[unit]);
  std::string out = text;
  // The point of the number is the only one in the text, since the units have none, so replacing
  // each '.' is enough.
  if (!t.English())
    for (char& c : out)
      if (c == '.') c = ',';
  return out;
}

// The system's own words come first. Without them the number stands in, with the call when it is
// known: code 5 from a call X reads "Error 5 (X)".
std::string Reason(const files::Error& e) {
  if (!e.reason.empty()) return e.reason;
  return "Error " + std::to_string(e.code) + (e.api.empty() ? "" : " (" + e.api + ")");
}

// What the user can do about the failure, when the code says it. Only putting
// in place meets the old file, so only then may a read-only one be the cause.
std::string Advice(const files::Error& e, const std::string& folder, bool placing, const Words& t) {
  switch (e.code) {
    case files::codes::kAccessDenied:
      return t("La carpeta " + folder +
                   " necesita permisos de administrador: ejecute el programa de instalación "
                   "como administrador o elija otra ruta." +
                   (placing ? " Si el archivo de destino es de solo lectura, quítele ese atributo."
                            : ""),
               "The folder " + folder +
                   " needs administrator rights: run Setup as an administrator or choose "
                   "another route." +
                   (placing ? " If the destination file is read-only, clear that attribute." : ""));
    case files::codes::kSharingViolation:
      return t("Cierre el programa que está usando el archivo y pulse Instalar de nuevo.",
               "Close the program that is using the file and press Install again.");
    case files::codes::kDiskFull:
      return t("Libere espacio en el disco y pulse Instalar de nuevo.",
               "Free some space on the disk and press Install again.");
    // An empty string means there is nothing to suggest; WithAdvice then leaves the message as it
    // is.
    default:
      return {};
  }
}

void Tell(FrmInstalador& screen, const std::string& text) {
  screen.App().GetBackend().ShowMessage(screen, screen.Peek().caption, text,
                                        tk::MessageIcon::Error);
}

// Indents each line by two spaces and puts no line end after the last, so callers add their own
// separators. An empty list still shows "(none)", which keeps a heading from standing over
// nothing.
std::string Lines(const std::vector<std::string>& lines, const Words& t) {
  if (lines.empty()) return "  " + t("(ninguno)", "(none)");
  std::string out;
  for (const std::string& line : lines) out += (out.empty() ? "  " : "\n  ") + line;
  return out;
}

// Removes what this run (or one that was killed) left under a temporary name;
// returns "path (reason)" for each file that would not go.
std::vector<std::string> RemoveTemporaries(files::FileServices& fs,
                                           const std::vector<std::string>& temporaries) {
  std::vector<std::string> stuck;
  for (const std::string& temporary : temporaries) {
    // A Status tests true when it carries an error. A file that will not go does not stop the
    // loop, so the others are still removed.
    if (files::Status failed = fs.Remove(temporary))
      stuck.push_back(temporary + " (" + Reason(*failed) + ")");
  }
  return stuck;
}

// Every reason not to start, each on its own line; empty when all is well.
std::vector<std::string> Check(files::FileServices& fs, const std::string& route, const Words& t) {
  std::vector<std::string> problems;

  // Leftovers of a killed run go first: they would count against the free space.
  std::vector<std::string> leftovers;
  for (const PackFile& row : kPackFiles) {
    std::string temporary = TemporaryPath(route + row.destination);
    // Only names that exist are passed on, so a route without leftovers gives no problem here.
    if (fs.FileExists(temporary)) leftovers.push_back(temporary);
  }
  for (const std::string& stuck : RemoveTemporaries(fs, leftovers))
    problems.push_back(t("No se puede borrar el archivo temporal de una instalación anterior: ",
                         "A temporary file left by an earlier install cannot be removed: ") +
                       stuck);

  // The files whose size is known already tell whether the drive is too small.
  std::uint64_t needed = 0;
  for (const PackFile& row : kPackFiles) {
    std::string source = fs.AppFolder() + "\\" + row.source;
    // A missing or unmeasurable file is reported and skipped, not returned at once, so that the
    // user sees every problem in one message. `needed` is then a lower bound.
    if (!fs.FileExists(source)) {
      problems.push_back(t("Falta el archivo del paquete: ", "The pack file is missing: ") + source);
      continue;
    }
    files::Result<std::uint64_t> size = fs.FileSize(source);
    if (!size.ok()) {
      problems.push_back(t("No se puede leer el tamaño de ", "The size of ") + source +
                         t(": ", " cannot be read: ") + Reason(size.error));
      continue;
    }
    // Nothing is subtracted for old files being replaced: all the temporaries stand beside them
    // before the first is put in place.
    needed += *size.value;
  }

  // Folders are tested independently, so a missing "\Textures" is reported together with
  // "\Textures\Night".
  for (const char* folder : kRouteFolders) {
    std::string path = route + folder;
    if (!fs.FolderExists(path))
      problems.push_back(t("No existe la carpeta: ", "The folder does not exist: ") + path);
  }

  // A drive that cannot tell its free space is left to the copy itself, which
  // fails cleanly when the disk fills.
  files::Result<std::uint64_t> free = fs.FreeSpace(route);
  // Free space equal to `needed` is enough; only less is a problem.
  if (free.ok() && *free.value < needed) {
    std::string need = Size(needed, t), have = Size(*free.value, t);
    // Rounding can make the two sizes read the same: 2000000 needed and 1999000 free are both "1.9
    // MB". The exact bytes are then shown, or the message would seem to contradict itself.
    if (need == have) {
      need = std::to_string(needed) + " bytes";
      have = std::to_string(*free.value) + " bytes";
    }
    problems.push_back(t("No hay espacio suficiente en el disco de ",
                         "There is not enough space on the disk of ") +
                       route + t(": se necesitan ", ": ") + need + t(" y hay ", " needed, ") + have +
                       t(" libres.", " free."));
  }
  return problems;
}

// The closing sentence holds only because InstallPack calls Check before its first copy.
std::string CheckMessage(const std::vector<std::string>& problems, const Words& t) {
  std::string text = t("No se puede instalar el paquete:", "The pack cannot be installed:") + "\n";
  for (const std::string& problem : problems) text += "\n" + problem;
  return text + "\n\n" + t("No se ha copiado ningún archivo.", "No file has been copied.");
}

// Sets the advice off with a blank line, and adds no blank line when there is none.
std::string WithAdvice(std::string text, const files::Error& e, const std::string& folder,
                       bool placing, const Words& t) {
  std::string advice = Advice(e, folder, placing, t);
  if (!advice.empty()) text += "\n\n" + advice;
  return text;
}

// Brings its own leading blank line and is empty when nothing is stuck, so callers append it
// unconditionally. What it promises is done by Check, which looks for the same temporary names
// when the same route is installed again.
std::string StuckNote(const std::vector<std::string>& stuck, const Words& t) {
  if (stuck.empty()) return {};
  return "\n\n" +
         t("Estos archivos temporales no se pueden borrar ahora; la próxima instalación "
           "los borrará:",
           "These temporary files cannot be removed now; the next install removes them:") +
         "\n" + Lines(stuck, t);
}

// Meant for failures before the first PutInPlace only, since it tells the user that the route is
// unchanged. Later failures need PlaceMessage.
std::string CopyMessage(const std::string& source, const std::string& destination,
                        const files::Error& e, const std::vector<std::string>& stuck,
                        const Words& t) {
  std::string text = t("No se puede copiar el archivo ", "The file ") + source +
                     t("\na ", "\ncannot be copied to ") + destination + ":\n\n" + Reason(e);
  text = WithAdvice(std::move(text), e, FolderOf(destination), /*placing=*/false, t);
  return text + "\n\n" +
         t("No se ha instalado ningún archivo: la ruta queda como estaba.",
           "No file has been installed: the route is as it was.") +
         StuckNote(stuck, t);
}

std::string PlaceMessage(const std::vector<Copied>& copied, std::size_t failedAt,
                         const files::Error& e, const std::vector<std::string>& stuck,
                         const Words& t) {
  const Copied& failed = copied[failedAt];
  std::vector<std::string> placed, notPlaced;
  // Rows before `failedAt` are in place; the failed one and those after it are not. With failedAt
  // 2, rows 0 and 1 are listed as installed and rows 2 and 3 as not installed.
  for (std::size_t i = 0; i < copied.size(); ++i)
    (i < failedAt ? placed : notPlaced).push_back(copied[i].destination);
  std::string text = t("El archivo ", "The file ") + failed.source +
                     t(" se ha copiado, pero no se puede colocar en su destino:\n",
                       " was copied but cannot be put in place:\n") +
                     failed.destination + "\n\n" + Reason(e);
  text = WithAdvice(std::move(text), e, FolderOf(failed.destination), /*placing=*/true, t);
  return text + "\n\n" +
         t("Ya instalados (archivos nuevos y completos):",
           "Already installed (complete new files):") +
         "\n" + Lines(placed, t) + "\n\n" +
         t("No instalados (quedan como estaban):", "Not installed (left as they were):") + "\n" +
         Lines(notPlaced, t) + StuckNote(stuck, t);
}

// After a failure the progress labels must not suggest that anything was installed.
void ClearProgress(FrmInstalador& screen) {
  screen.lblorigen.SetCaption("");
  screen.lbldest.SetCaption("");
}

}  // namespace

// The name depends on the destination alone, which lets Check find the leftovers of an earlier run
// without any list of them. Without a separator the "~" goes at the very start.
std::string TemporaryPath(const std::string& destination) {
  std::size_t cut = destination.find_last_of('\\');
  std::size_t name = cut == std::string::npos ? 0 : cut + 1;
  return destination.substr(0, name) + "~" + destination.substr(name) + ".setup-tmp";
}

// Works in three phases: Check, a loop that copies each row to its temporary name, and a loop that
// puts them in place. A failure in either loop removes the remaining temporaries, clears the
// labels, tells the user and returns false. `copied` is local, so each press of Install starts
// afresh.
bool InstallPack(FrmInstalador& screen, flow::Language language) {
  files::FileServices& fs = screen.App().Files();
  const Words t(language);
  const std::string route = screen.Txtruta.Text();
  if (route.empty()) return false;  // pressed before the first poll tick: nothing to do

  if (std::vector<std::string> problems = Check(fs, route, t); !problems.empty()) {
    Tell(screen, CheckMessage(problems, t));
    return false;
  }

  std::vector<Copied> copied;
  // Captures `copied` by reference, so it sees the rows added up to the moment it is called.
  // `from` leaves out rows whose temporary has already been put in place.
  auto temporaries = [&](std::size_t from) {
    std::vector<std::string> out;
    for (std::size_t i = from; i < copied.size(); ++i) out.push_back(copied[i].temporary);
    return out;
  };

  for (const PackFile& row : kPackFiles) {
    std::string source = fs.AppFolder() + "\\" + row.source;
    std::string destination = screen.Txtruta.Text() + row.destination;
    std::string temporary = TemporaryPath(destination);
    if (files::Status failed = fs.CopyToTemporary(source, temporary)) {
      // The row that failed was not added to `copied`, so this covers the rows before it: a
      // failure at row 2 removes the temporaries of rows 0 and 1.
      std::vector<std::string> stuck = RemoveTemporaries(fs, temporaries(0));
      // Cleared before the message, so that the labels are already empty while the user reads it.
      ClearProgress(screen);
      Tell(screen, CopyMessage(source, destination, *failed, stuck, t));
      return false;
    }
    // Added only after the copy succeeded; from here on a later failure cleans this temporary up.
    copied.push_back({source, destination, temporary});
    screen.lblorigen.SetCaption(row.caption);
    screen.lbldest.SetCaption(screen.Txtruta.Text() + row.destination);
    // Refreshed at once, because the loop goes straight on to the next copy.
    screen.lblorigen.Refresh();
    screen.lbldest.Refresh();
  }

  // Only now does anything under the route change: one file at a time, each whole.
  for (std::size_t i = 0; i < copied.size(); ++i) {
    if (files::Status failed = fs.PutInPlace(copied[i].temporary, copied[i].destination)) {
      // Starts at i, as the temporaries before it have become the destination files. Those rows
      // stay installed and are not rolled back, which is why PlaceMessage lists both groups.
      std::vector<std::string> stuck = RemoveTemporaries(fs, temporaries(i));
      ClearProgress(screen);
      Tell(screen, PlaceMessage(copied, i, *failed, stuck, t));
      return false;
    }
  }
  return true;
}

}  // namespace wiz
