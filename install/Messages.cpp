// The words of every outcome: one row per code, outcome, step, undo outcome and file state, each in
// both languages, and the one renderer that fills their named placeholders.
#include "install/Messages.h"

#include "install/Uninstall.h"
#include "product/Product.h"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <initializer_list>
#include <iterator>
#include <string_view>
#include <utility>

namespace install {

namespace {

using flow::Language;

// Placeholders: {path} the file or folder, {source} and {destination} the row, {system} the
// system's own words, {line} and {detail} a refused line or what a list lacks, {holder} a program,
// {drive} "X:", {needed} and {free} sizes, {limit} the most a file may hold, {kept} where an old
// content was moved.
constexpr Words kNoWords{};

// Rows must stand in their enum's order: row i is value i.
template <class Rows>
constexpr bool InOrder(const Rows& rows) {
  // The static_asserts under the tables run this loop while compiling, so two swapped rows stop
  // the build and no lookup at run time has to search.
  for (std::size_t i = 0; i < std::size(rows); ++i)
    if (static_cast<std::size_t>(rows[i].value) != i) return false;
  return true;
}

// Each row holds the code, its name, the blank-separated placeholders its texts may use, then one
// or two cases of sentence and advice. A placeholder missing from that list stays in the text with
// its braces, so a new {name} in a sentence goes into the list too, and into the values Describe
// gathers. A second case needs its line in SecondCase, or the first one is told.
constexpr CodeRow kCodes[] = {
    {Code::MissingFolder, "missing-folder", "path",
     {{"No existe la carpeta \"{path}\".", "The folder \"{path}\" does not exist."}, kNoWords}},
    {Code::NotFullPath, "not-full-path", "path",
     {{"\"{path}\" no es una ruta completa.", "\"{path}\" is not a full path."},
      {"Escriba la ruta completa de la carpeta, empezando por la letra de la unidad (por ejemplo "
       "C:\\) o por \\\\servidor\\recurso.",
       "Enter the full path of the folder, starting with its drive letter (such as C:\\) or with "
       "\\\\server\\share."}}},
    {Code::DriveNotReady, "drive-not-ready", "path drive",
     {{"La unidad {drive} de la ruta \"{path}\" no está preparada.",
       "Drive {drive} of the route \"{path}\" is not ready."},
      {"Inserte el disco o elija otra ruta.", "Insert its disk or choose another route."}},
     // No drive has that letter: there is no disk to insert.
     {{"No hay ninguna unidad {drive}, la de la ruta \"{path}\".",
       "There is no drive {drive}, the drive of the route \"{path}\"."},
      {"Compruebe la letra de la unidad o elija otra ruta.",
       "Check the drive letter or choose another route."}}},
    {Code::NotAFile, "not-a-file", "path",
     {{"\"{path}\" es una carpeta, y ahí tiene que haber un archivo.",
       "\"{path}\" is a folder where a file must be."},
      {"Cámbiele el nombre o muévala.", "Rename it or move it."}},
     {{"\"{path}\" es una carpeta con el nombre del archivo temporal en que se copia el paquete.",
       "\"{path}\" is a folder with the name of the temporary file the pack is copied to."},
      {"Cámbiele el nombre o muévala.", "Rename it or move it."}}},
    {Code::PackFileMissing, "pack-file-missing", "path",
     {{"Falta el archivo del paquete \"{path}\".", "The pack file \"{path}\" is missing."}, kNoWords}},
    {Code::PackFileUnreadable, "pack-file-unreadable", "path system",
     {{"No se puede leer el archivo del paquete \"{path}\": {system}",
       "The pack file \"{path}\" cannot be read: {system}"},
      kNoWords}},
    // A file of the pack, read whole, that is larger than any such file can be.
    {Code::TooLarge, "too-large", "path limit",
     {{"\"{path}\" ocupa más de {limit}, más de lo que puede ocupar un archivo así: no se lee.",
       "\"{path}\" is larger than {limit}, more than such a file can be: it is not read."},
      {"Vuelva a descargar o a copiar el paquete.", "Download or copy the pack again."}}},
    {Code::NotEnoughSpace, "not-enough-space", "path needed free",
     {{"No hay espacio suficiente en el disco de \"{path}\": se necesitan {needed} y hay {free} libres.",
       "There is not enough space on the disk of \"{path}\": {needed} needed, {free} free."},
      kNoWords}},
    {Code::ReadOnly, "read-only", "path",
     {{"El archivo \"{path}\" es de solo lectura.", "The file \"{path}\" is read-only."},
      {"Quítele ese atributo y vuelva a intentarlo.", "Clear that attribute and try again."}}},
    {Code::InUse, "in-use", "path holder",
     {{"El archivo \"{path}\" está abierto en otro programa{holder}.",
       "The file \"{path}\" is open in another program{holder}."},
      {"Ciérrelo y vuelva a intentarlo.", "Close it and try again."}},
     // Another run holds the route itself.
     {{"Otra ejecución del programa de instalación está usando la ruta \"{path}\".",
       "Another run of Setup is using the route \"{path}\"."},
      {"Espere a que termine y vuelva a intentarlo.", "Wait for it to end and try again."}}},
    {Code::AccessDenied, "access-denied", "path system",
     {{"No se puede escribir en \"{path}\": {system}", "\"{path}\" cannot be written: {system}"},
      {"Ejecute el programa de instalación como administrador o elija otra ruta.",
       "Run Setup as an administrator or choose another route."}},
     // The install store refuses: another route would not help.
     {{"No se puede escribir en \"{path}\", en el almacén de la instalación: {system}",
       "\"{path}\" in the install store cannot be written: {system}"},
      {"Compruebe los permisos de esa carpeta y que no sea de solo lectura, y vuelva a intentarlo.",
       "Check that folder's permissions and that it is not read-only, then try again."}}},
    {Code::DiskFull, "disk-full", "path system",
     {{"El disco de \"{path}\" está lleno: {system}", "The disk of \"{path}\" is full: {system}"},
      {"Libere espacio y vuelva a intentarlo.", "Free some space and try again."}}},
    {Code::LeftoverTemporary, "leftover-temporary", "path system",
     {{"No se puede borrar el archivo temporal \"{path}\" que dejó una instalación anterior: {system}",
       "The temporary file \"{path}\" left by an earlier install cannot be removed: {system}"},
      kNoWords}},
    {Code::PackDamaged, "pack-damaged", "path detail",
     // Its digest is the program's own, or where the program has none, the one SHA256SUMS gives.
     {{"El archivo del paquete \"{path}\" está dañado: su contenido no es el del paquete.",
       "The pack file \"{path}\" is damaged: its content is not the pack's."},
      {"Vuelva a descargar o a copiar el paquete.", "Download or copy the pack again."}},
     // The list beside disagrees with the digests built into the program.
     {{"\"{path}\" da para \"{detail}\" otro SHA-256 que el del paquete para el que se creó este programa de instalación.",
       "\"{path}\" gives \"{detail}\" another SHA-256 than the pack this Setup was built for."},
      {"Vuelva a descargar o a copiar el paquete con su programa de instalación.",
       "Download or copy the pack again with its Setup."}}},
    {Code::PackSumsMalformed, "pack-sums-malformed", "path line detail",
     {{"La línea {line} de \"{path}\" no es válida ({detail}): el paquete no se puede comprobar.",
       "Line {line} of \"{path}\" is not valid ({detail}): the pack cannot be checked."},
      {"Vuelva a descargar o a copiar el paquete.", "Download or copy the pack again."}},
     // A list that leaves a file out would leave that file unchecked.
     {{"\"{path}\" no da el SHA-256 de \"{detail}\": el paquete no se puede comprobar entero.",
       "\"{path}\" gives no SHA-256 for \"{detail}\": the pack cannot be checked whole."},
      {"Vuelva a descargar o a copiar el paquete.", "Download or copy the pack again."}}},
    {Code::ReadBackDiffers, "read-back-differs", "path",
     {{"Lo que el disco guarda en \"{path}\" no es lo que se ha copiado.",
       "What the disk holds in \"{path}\" is not what was copied."},
      kNoWords}},
    {Code::StoreDamaged, "store-damaged", "path kept",
     {{"\"{path}\", en el almacén de la instalación, no es lo que se guardó allí: no se ha "
       "recuperado nada de él, y el archivo al que correspondía queda como está.",
       "\"{path}\" in the install store is not what was stored there: nothing was put back from "
       "it, and the file it was for is left as it is."},
      kNoWords},
     // An unreadable record or journal, moved aside.
     // Why is the log's: the record's own reasons are not the user's words.
     {{"No se puede leer \"{path}\": está dañado, o no es el que escribió el programa de instalación.",
       "\"{path}\" cannot be read: it is damaged, or not the one Setup wrote."},
      {"Se ha movido, con los contenidos anteriores que guardaba, a \"{kept}\". La ruta queda como "
       "está; la próxima vez se empezará sin registro.",
       "It has been moved, with the old contents it kept, to \"{kept}\". The route is left as it "
       "is; the next run starts without a record."}}},
    {Code::Link, "link", "path",
     {{"\"{path}\" es un enlace a otro sitio: no se escribe ni se borra nada a través de él.",
       "\"{path}\" is a link to another place: nothing is written or removed through it."},
      {"Ponga ahí una carpeta o un archivo de verdad, o elija otra ruta.",
       "Put a real folder or file there, or choose another route."}},
     // A file with a second name elsewhere (a hard link).
     {{"El archivo \"{path}\" tiene más de un nombre (un vínculo físico): no se guarda ni se sustituye.",
       "The file \"{path}\" has more than one name (a hard link): it is neither kept nor replaced."},
      {"Déjelo como un archivo con un solo nombre o elija otra ruta.",
       "Make it a file with a single name, or choose another route."}}},
    {Code::StoreUntrusted, "store-untrusted", "path kept",
     {{"\"{path}\", en el almacén de la instalación, no es de este programa: otros pueden escribir en "
       "él, o es un enlace. No se ha leído nada de él.",
       "\"{path}\" in the install store is not this program's own: others may write it, or it is a "
       "link. Nothing has been read from it."},
      {"Ejecute el programa de instalación como administrador para que lo aparte.",
       "Run Setup as an administrator to have it moved aside."}},
     // Moved aside, as a run that writes does.
     {{"\"{path}\", en el almacén de la instalación, no es de este programa: otros pueden escribir en "
       "él, o es un enlace. No se ha leído nada de él, y se ha apartado a \"{kept}\".",
       "\"{path}\" in the install store is not this program's own: others may write it, or it is a "
       "link. Nothing has been read from it, and it has been moved aside to \"{kept}\"."},
      {"La ruta queda como está; la próxima vez se empezará sin registro.",
       "The route is left as it is; the next run starts without a record."}}},
    {Code::Other, "other", "path system",
     {{"No se puede usar \"{path}\": {system}", "\"{path}\" cannot be used: {system}"}, kNoWords}},
    {Code::Usage, "usage", "detail",
     {{"{detail}", "{detail}"},
      {"No se ha instalado ni cambiado nada.", "Nothing has been installed or changed."}}},
    {Code::NotAFolder, "not-a-folder", "path",
     {{"\"{path}\" es un archivo, y la ruta tiene que ser una carpeta.",
       "\"{path}\" is a file, and the route must be a folder."},
      {"Elija la carpeta de la ruta.", "Choose the route's folder."}}},
};
// CodeName and Describe index the table by the code's number, so both the count and the order are
// checked here. A code added after NotAFolder needs its row and must take the place of NotAFolder
// in this line, since the count is taken from the last code named here.
static_assert(std::size(kCodes) == static_cast<std::size_t>(Code::NotAFolder) + 1 && InOrder(kCodes),
              "one row per code, row i being code i");

constexpr StepRow kSteps[] = {{Step::Check, "check"}, {Step::Copy, "copy"}, {Step::Place, "place"}};
static_assert(std::size(kSteps) == static_cast<std::size_t>(Step::Place) + 1 && InOrder(kSteps));

// Installed's text is the one here with a placeholder, and Message fills it. The other three are
// used as they stand, so a {name} added to one of them would be shown with its braces. Refused
// ends in a colon because the problems follow it.
constexpr OutcomeRow kOutcomes[] = {
    {Outcome::Installed, "installed",
     {"El paquete se ha instalado en \"{path}\".", "The pack has been installed in \"{path}\"."}},
    {Outcome::Refused, "refused", {"No se puede instalar el paquete:", "The pack cannot be installed:"}},
    {Outcome::Failed, "failed",
     {"No se ha instalado ningún archivo: la ruta queda como estaba.",
      "No file has been installed: the route is as it was."}},
    {Outcome::Cancelled, "cancelled",
     {"La instalación se ha cancelado: la ruta queda como estaba.",
      "The install was cancelled: the route is as it was."}},
};
static_assert(std::size(kOutcomes) == static_cast<std::size_t>(Outcome::Cancelled) + 1 && InOrder(kOutcomes));

// The second text is read for Uninstalled, when the route is gone, and for Verified, when a file
// is not intact; the other outcomes have just one. PRODUCT_NAME is joined to its neighbours while
// compiling, so it must stay a string literal. A text that ends in a colon is followed by problems
// or file lines from UndoMessage.
constexpr UndoOutcomeRow kUndoOutcomes[] = {
    {UndoOutcome::Uninstalled, "uninstalled",
     {PRODUCT_NAME " se ha desinstalado de \"{path}\".",
      PRODUCT_NAME " has been uninstalled from \"{path}\"."},
     // By entry, with the route gone.
     {"No se ha encontrado la ruta \"{path}\": se han quitado su registro de la instalación y su "
      "entrada en la lista de programas instalados.",
      "The route \"{path}\" was not found: its install record and its entry in the list of "
      "installed programs have been removed."}},
    {UndoOutcome::Declined, "declined",
     {"No se ha desinstalado nada de \"{path}\".", "Nothing has been uninstalled from \"{path}\"."}},
    {UndoOutcome::Failed, "failed",
     {"No se ha podido desinstalar todo de \"{path}\"; lo que queda sigue en el registro de la "
      "instalación:",
      "Not everything could be uninstalled from \"{path}\"; what is left stays in the install record:"}},
    {UndoOutcome::NotInstalled, "not-installed",
     {PRODUCT_NAME " no está instalado en \"{path}\".",
      PRODUCT_NAME " is not installed in \"{path}\"."}},
    {UndoOutcome::Verified, "verified",
     {"Los cuatro archivos de \"{path}\" están intactos.", "The four files in \"{path}\" are intact."},
     // Not all intact.
     {"No todos los archivos de \"{path}\" son los que se instalaron:",
      "Not all the files in \"{path}\" are the ones installed:"}},
    {UndoOutcome::Interrupted, "interrupted",
     {"Una ejecución en \"{path}\" se interrumpió y aún no se ha terminado ni deshecho: ejecute el "
      "programa de instalación otra vez.",
      "A run on \"{path}\" was cut short and is not finished or undone yet: run Setup again."}},
    {UndoOutcome::Busy, "busy",
     {"Otra ejecución está usando la ruta \"{path}\", que no se ha podido comprobar: espere a que "
      "termine y vuelva a intentarlo.",
      "Another run is using the route \"{path}\", which could not be verified: wait for it to end "
      "and try again."}},
    {UndoOutcome::Unreachable, "unreachable",
     {"No se puede comprobar la ruta \"{path}\":", "The route \"{path}\" cannot be verified:"}},
};
static_assert(std::size(kUndoOutcomes) == static_cast<std::size_t>(UndoOutcome::Unreachable) + 1 &&
              InOrder(kUndoOutcomes));

// The text with {kept} follows the plain one in the states that have such a text: LeftChanged,
// Missing and OldContentDamaged. For the others UndoMessage uses the plain text even when a kept
// path was given, and that path is then not told.
constexpr FileStateRow kFileStates[] = {
    {FileState::Restored, "restored",
     {"\"{path}\" recupera su contenido anterior.", "\"{path}\" has its old content back."}},
    {FileState::Removed, "removed", {"\"{path}\" se ha borrado.", "\"{path}\" has been removed."}},
    {FileState::LeftChanged, "left-changed",
     {"\"{path}\" lo ha cambiado otro paquete y se deja como está.",
      "\"{path}\" was changed by another pack and is left as it is."},
     {"\"{path}\" lo ha cambiado otro paquete y se deja como está; su contenido anterior se guarda "
      "en \"{kept}\".",
      "\"{path}\" was changed by another pack and is left as it is; its old content is kept in "
      "\"{kept}\"."}},
    {FileState::Missing, "missing", {"\"{path}\" ya no estaba.", "\"{path}\" was no longer there."},
     {"\"{path}\" ya no estaba; su contenido anterior se guarda en \"{kept}\".",
      "\"{path}\" was no longer there; its old content is kept in \"{kept}\"."}},
    {FileState::Intact, "intact", {"\"{path}\": intacto.", "\"{path}\": intact."}},
    {FileState::Changed, "changed", {"\"{path}\": cambiado.", "\"{path}\": changed."}},
    {FileState::LeftAsBefore, "left-as-before",
     {"\"{path}\" ya tenía este contenido antes de la instalación y se deja como está.",
      "\"{path}\" held this content before the install too, and is left as it is."}},
    {FileState::OldContentDamaged, "old-content-damaged",
     {"\"{path}\" se deja como está: su contenido anterior, en el almacén de la instalación, estaba "
      "dañado o ya no estaba, y no se puede recuperar.",
      "\"{path}\" is left as it is: its old content in the install store was damaged or gone, and "
      "cannot be put back."},
     {"\"{path}\" se deja como está: su contenido anterior, en el almacén de la instalación, estaba "
      "dañado; se ha apartado, tal como estaba, en \"{kept}\".",
      "\"{path}\" is left as it is: its old content in the install store was damaged; it has been "
      "moved, as it was, to \"{kept}\"."}},
};
static_assert(std::size(kFileStates) == static_cast<std::size_t>(FileState::OldContentDamaged) + 1 &&
              InOrder(kFileStates));

// The texts around the rows.
constexpr Words kRefusedTail{"No se ha copiado ningún archivo.", "No file has been copied."};
// Copying and placing have separate heads, because a failed copy leaves the files in the route
// alone, while a failed placing may come after other files were put in place and had to be given
// back.
constexpr Words kCopyFailedHead{"No se puede copiar el archivo \"{source}\" a \"{destination}\".",
                                "The file \"{source}\" cannot be copied to \"{destination}\"."};
constexpr Words kPlaceFailedHead{
    "El archivo \"{source}\" se ha copiado, pero no se puede colocar en \"{destination}\".",
    "The file \"{source}\" was copied but cannot be put in place as \"{destination}\"."};
// Takes the place of the Failed outcome's own sentence, which says the route is as it was: that
// would be untrue once a file could not get its old content back.
constexpr Words kNotRestored{
    "Estos archivos no han podido recuperar su contenido anterior, que se guarda donde se indica:",
    "These files could not get their old content back, which is kept where shown:"};
constexpr Words kNextRunFinishes{
    "La ruta ha quedado a medias: la próxima vez que se ejecute Setup.exe en esta ruta terminará de devolverles su "
    "contenido anterior.",
    "The route is left mixed: the next run of Setup.exe on this route will finish putting their old content back."};
constexpr Words kNone{"(ninguno)", "(none)"};
constexpr Words kStuck{
    "Estos archivos temporales no se pueden borrar ahora; el próximo uso del programa de instalación los borrará:",
    "These temporary files cannot be removed now; the next run of Setup removes them:"};
// Told when the kept content was moved undamaged; kKeptDamaged is its twin for a damaged one, and
// KeptAside chooses between them by the file's keptDamaged.
constexpr Words kKeptAside{
    "\"{path}\" lo había cambiado otro paquete; el contenido que este paquete le guardaba está "
    "ahora en \"{kept}\".",
    "\"{path}\" had been changed by another pack; the content this pack kept for it is now in "
    "\"{kept}\"."};
constexpr Words kKeptDamaged{
    "\"{path}\" lo había cambiado otro paquete; el contenido que este paquete le guardaba estaba "
    "dañado en el almacén de la instalación y se ha apartado, tal como estaba, en \"{kept}\".",
    "\"{path}\" had been changed by another pack; the content this pack kept for it was damaged in "
    "the install store, and has been moved, as it was, to \"{kept}\"."};
// For a verify. The StoreDamaged row says that nothing was put back, which suits a run that tried
// to restore, so UndoMessage uses this text there and names both the stored content and the file
// it belongs to.
constexpr Words kStoredDamaged{
    "El contenido anterior de \"{destination}\" que guarda el almacén de la instalación, \"{path}\", "
    "está dañado: al desinstalar, ese archivo se dejará como está.",
    "The old content of \"{destination}\" kept in the install store, \"{path}\", is damaged: an "
    "uninstall will leave that file as it is."};
constexpr Words kKeptEarlier{
    "Una ejecución anterior que se interrumpió había apartado un contenido anterior en \"{kept}\".",
    "An earlier run that was cut short had set an old content aside in \"{kept}\"."};

constexpr Words kConfirm{
    "¿Desinstalar " PRODUCT_NAME " de la ruta \"{path}\"? Los archivos que reemplazó "
    "recuperan su contenido anterior.",
    "Uninstall " PRODUCT_NAME " from the route \"{path}\"? The files it replaced get their "
    "old content back."};
// A record or journal verify found unreadable: verify moves nothing.
constexpr Words kNotMovedYet{
    "No se ha cambiado nada; la próxima instalación o desinstalación en esta ruta lo apartará.",
    "Nothing has been changed; the next install or uninstall into this route sets it aside."};
// Indexed by Button's number, and no static_assert guards the order here, so a change to that enum
// has to be matched by hand. The & marks the letter that works as the button's key, as Windows
// captions have it.
constexpr Words kButtons[] = {{"Aceptar", "OK"}, {"&Sí", "&Yes"}, {"&No", "&No"}};

// {token} and {other}: a switch as the line has it and the one it clashes with or needs; {path} a
// file; {reason} why it cannot be made, the system's words or a link's row.
constexpr UsageRow kUsages[] = {
    {Usage::UnknownSwitch, "token",
     {"Modificador desconocido en la línea de órdenes: «{token}».", "Unknown switch on the command line: “{token}”."}},
    {Usage::MalformedSwitch, "token",
     {"Modificador mal escrito en la línea de órdenes: «{token}».",
      "Malformed switch on the command line: “{token}”."}},
    {Usage::ConflictingSwitch, "token other",
     {"El modificador «{token}» de la línea de órdenes choca con «{other}».",
      "The switch “{token}” on the command line conflicts with “{other}”."}},
    {Usage::IncompleteSwitch, "token other",
     {"El modificador «{token}» de la línea de órdenes necesita «{other}».",
      "The switch “{token}” on the command line needs “{other}”."}},
    {Usage::VerifyNeedsRoute, "",
     {"La comprobación necesita la ruta: /VERIFY /DIR=\"ruta\".", "Verify needs the route: /VERIFY /DIR=\"path\"."}},
    {Usage::UnattendedNeedsRoute, "",
     {"Una instalación desatendida necesita la ruta: /DIR=\"ruta\".",
      "An unattended install needs the route: /DIR=\"path\"."}},
    {Usage::LogNotCreated, "reason", {"No se puede crear el registro: {reason}", "The log cannot be created: {reason}"}},
    {Usage::ResultNotCreated, "path reason",
     {"No se puede crear el archivo de resultado \"{path}\": {reason}",
      "The result file \"{path}\" cannot be created: {reason}"}},
    {Usage::LinkRefused, "",
     {"es un enlace a otro lugar, y nada se escribe a través de un enlace: indique un archivo propio.",
      "it is a link to another place, and nothing is written through a link: name a file of its own."}},
    {Usage::LinkRefusedAt, "path",
     {"\"{path}\" es un enlace a otro lugar, y nada se escribe a través de un enlace: indique un archivo propio.",
      "\"{path}\" is a link to another place, and nothing is written through a link: name a file of its own."}},
};
static_assert(std::size(kUsages) == static_cast<std::size_t>(Usage::LinkRefusedAt) + 1 && InOrder(kUsages));

using Values = std::initializer_list<std::pair<const char*, std::string>>;

// Whether `name` is one of the blank-separated names in `list`.
bool Listed(std::string_view list, std::string_view name) {
  // Names are compared whole, so "path" is not found in a list that holds just "paths". With no
  // blank left, end is npos and substr takes the rest, which is the last name. An empty list, as
  // VerifyNeedsRoute has, gives false at once.
  while (!list.empty()) {
    std::size_t end = list.find(' ');
    if (list.substr(0, end) == name) return true;
    if (end == std::string_view::npos) break;
    list.remove_prefix(end + 1);
  }
  return false;
}

// The value of the placeholder `name`, where `supplied` lists it and `values` has it.
const std::string* ValueOf(std::string_view name, Values values, std::string_view supplied) {
  // Asked before the values, so a name the row does not list counts as unknown even when a value
  // was passed. Describe hands over all its values whatever the code, and this keeps a text from
  // using one that means nothing there.
  if (!Listed(supplied, name)) return nullptr;
  for (const auto& [key, value] : values)
    if (name == key) return &value;
  return nullptr;
}

// The template with each "{name}" that `supplied` lists replaced by its value; values are never read
// again, and a placeholder with no value stays as it stands (the row table's test finds it).
std::string Fill(const char* text, Values values, std::string_view supplied) {
  std::string out;
  // Walks the template a character at a time. With path listed, "{path}." finds the closing brace
  // at offset 5, looks up the four letters between, appends the value and goes on at the full
  // stop.
  for (const char* p = text; *p;) {
    const char* end = *p == '{' ? std::strchr(p, '}') : nullptr;
    const std::string* value =
        end ? ValueOf(std::string_view(p + 1, static_cast<std::size_t>(end - p - 1)), values, supplied) : nullptr;
    if (value) {
      out += *value;
      p = end + 1;
    } else {
      // Also where a brace opened no known name: that one character is copied and no more, so a
      // placeholder further on is still found, even one that ends at the same closing brace. "{a
      // {path}" gives "{a " and then the path.
      out += *p++;
    }
  }
  return out;
}

// For texts that carry no list of what they may use. The list is built from the names of the
// values given, "path kept" for a path and a kept place, so each value passed can be used.
std::string Fill(const Words& words, Language language, Values values) {
  std::string supplied;
  for (const auto& [key, value] : values) supplied += std::string(supplied.empty() ? "" : " ") + key;
  return Fill(In(words, language), values, supplied);
}

// Old contents that a run this one finished had set aside, one paragraph each.
std::string KeptEarlier(const std::vector<std::string>& kept, Language language) {
  // Each paragraph brings the blank line before it, so the result can be added to a message as it
  // is, and an empty list adds nothing.
  std::string text;
  for (const std::string& path : kept) text += "\n\n" + Fill(kKeptEarlier, language, {{"kept", path}});
  return text;
}

// Where the content the record kept for a file another pack changed went, a paragraph; none without.
std::string KeptAside(const InstalledFile& f, Language language) {
  if (f.keptAt.empty()) return std::string();
  return "\n\n" + Fill(f.keptDamaged ? kKeptDamaged : kKeptAside, language, {{"path", f.destination}, {"kept", f.keptAt}});
}

// The system's message where there is one, else its number, else nothing. The code is tested for
// being there, not for being nonzero, so a code 0 without a message gives "Error 0.". The word is
// the same in both languages, so no language is asked for.
std::string SystemWords(const Problem& p) {
  if (!p.system.message.empty()) return p.system.message;
  return p.system.code ? "Error " + std::to_string(*p.system.code) + "." : std::string();
}

std::string Drive(const std::string& route) {
  std::size_t at = route.rfind("\\\\?\\", 0) == 0 ? 4 : 0;
  return route.substr(at, 2);
}

// Which of its code's two cases a problem is.
bool SecondCase(const Problem& p) {
  switch (p.code) {
    case Code::DriveNotReady: return p.driveNotReady.noSuchDrive;
    case Code::NotAFile: return p.notAFile.atTemporary;
    case Code::InUse: return p.inUse.route;
    case Code::PackSumsMalformed: return p.sumsMalformed.line == 0;
    case Code::PackDamaged: return p.packDamaged.sumsDisagree;
    case Code::StoreDamaged: return p.store.recordOrJournal;
    case Code::AccessDenied: return p.accessDenied.inStore;
    case Code::Link: return p.link.hardLink;
    case Code::StoreUntrusted: return !p.store.keptAt.empty();
    default: return false;
  }
}

// Lines are set in by two blanks and joined with no line end after the last, so the caller decides
// what follows. An empty list still gives one line, "  (none)".
std::string List(const std::vector<std::string>& lines, Language language) {
  if (lines.empty()) return std::string("  ") + In(kNone, language);
  std::string out;
  for (const std::string& line : lines) out += (out.empty() ? "  " : "\n  ") + line;
  return out;
}

}  // namespace

std::span<const CodeRow> CodeRows() { return kCodes; }
std::span<const FileStateRow> FileStateRows() { return kFileStates; }
std::span<const UndoOutcomeRow> UndoOutcomeRows() { return kUndoOutcomes; }
std::span<const OutcomeRow> OutcomeRows() { return kOutcomes; }

// The names do not depend on the language, and LogText starts its line with one, so rewording a
// sentence leaves them alone. The value's number is the index, which the static_asserts make
// right; a number outside the enum would read past the table.
const char* CodeName(Code code) { return kCodes[static_cast<std::size_t>(code)].name; }
const char* StepName(Step step) { return kSteps[static_cast<std::size_t>(step)].name; }
const char* OutcomeName(Outcome outcome) { return kOutcomes[static_cast<std::size_t>(outcome)].name; }
const char* UndoOutcomeName(UndoOutcome outcome) {
  return kUndoOutcomes[static_cast<std::size_t>(outcome)].name;
}
const char* FileStateName(FileState state) { return kFileStates[static_cast<std::size_t>(state)].name; }

const char* ButtonCaption(Button button, Language language) {
  return In(kButtons[static_cast<std::size_t>(button)], language);
}

std::span<const UsageRow> UsageRows() { return kUsages; }

// All four values are passed whatever the usage, and the row's supplies decides which count. A
// token with braces in it, such as /{path}, is shown as it is, since Fill does not look into a
// value it has put in.
std::string UsageText(Usage usage, Language language, const UsageValues& v) {
  const UsageRow& row = kUsages[static_cast<std::size_t>(usage)];
  return Fill(In(row.text, language), {{"token", v.token}, {"other", v.other}, {"path", v.path}, {"reason", v.reason}},
              row.supplies);
}

std::string SizeText(std::uint64_t bytes, Language language) {
  if (bytes < 1024) return std::to_string(bytes) + " bytes";
  static const char* const kUnits[] = {"KB", "MB", "GB", "TB"};
  // Tenths of the unit, rounded half up, in whole numbers.
  int unit = 0;
  std::uint64_t scale = 1024;
  // Stops at TB, the last unit, however large the size: 2048 TB is told as 2048.0 TB.
  while (unit < 3 && bytes / scale >= 1024) {
    scale *= 1024;
    ++unit;
  }
  // Whole units and the rest are turned into tenths apart, so that multiplying by 10 cannot
  // overflow even for a count near the top of 64 bits. 1536 bytes give 10 + (5120 + 512) / 1024 =
  // 15, told as 1.5 KB; 1075 bytes give 1.0 KB and 1076 give 1.1 KB.
  std::uint64_t tenths = (bytes / scale) * 10 + ((bytes % scale) * 10 + scale / 2) / scale;
  const char point = language == Language::English ? '.' : ',';
  return std::to_string(tenths / 10) + point + std::to_string(tenths % 10) + " " + kUnits[unit];
}

// Gathers the values of all placeholders once, then fills the sentence of the case SecondCase
// picks and, where there is one, its advice. The result has no line break of its own at either
// end: Message and UndoMessage set the spacing.
std::string Describe(const Problem& p, Language language) {
  std::string needed, available;
  if (p.code == Code::NotEnoughSpace) {
    needed = SizeText(p.notEnoughSpace.needed, language);
    available = SizeText(p.notEnoughSpace.available, language);
    // Two sizes that read the same would not say why: then in bytes.
    if (needed == available) {
      // Needing 1048600 with 1048580 free gives 1.0 MB for both, so the message says 1048600 bytes
      // and 1048580 bytes instead.
      needed = std::to_string(p.notEnoughSpace.needed) + " bytes";
      available = std::to_string(p.notEnoughSpace.available) + " bytes";
    }
  }
  const bool badLine = p.code == Code::PackSumsMalformed && p.sumsMalformed.line != 0;
  const CodeRow& row = kCodes[static_cast<std::size_t>(p.code)];
  const CodeCase& which = SecondCase(p) ? row.second : row.first;
  // Built whatever the code, so the fields of other codes are read too and must hold something
  // readable even when the problem does not use them. The holder brings its own blank and
  // brackets: game.exe gives " (game.exe)" and no holder gives nothing, so the InUse sentence
  // reads well in both cases.
  Values values = {{"path", p.path},
                   {"source", p.source},
                   {"destination", p.destination},
                   {"system", SystemWords(p)},
                   {"holder", p.inUse.holder.empty() ? std::string() : " (" + p.inUse.holder + ")"},
                   {"drive", Drive(p.path)},
                   {"needed", needed},
                   {"line", std::to_string(p.sumsMalformed.line)},
                   {"detail", badLine ? SumsProblemText(p.sumsMalformed.problem, language) : p.detail},
                   {"kept", p.store.keptAt},
                   {"free", available},
                   {"limit", SizeText(p.tooLarge.limit, language)}};
  // The second StoreDamaged advice tells where the record was moved. With an empty keptAt nothing
  // was moved, and that advice would claim it was and show empty quotes, so another takes its
  // place.
  const bool notMovedYet = p.code == Code::StoreDamaged && p.store.recordOrJournal && p.store.keptAt.empty();
  const Words& advice = notMovedYet ? kNotMovedYet : which.advice;
  std::string text = Fill(In(which.sentence, language), values, row.supplies);
  // Advice with no Spanish text counts as none, as with kNoWords. Just the Spanish is tested, so a
  // row must have both languages or neither.
  if (advice.es) text += " " + Fill(In(advice, language), values, row.supplies);
  return text;
}

// The files a run could not remove, each as "path (the system's words)"; nothing with none.
std::string Stuck(const std::vector<Problem>& stuck, Language language) {
  // The empty result lets callers add it with no test of their own; otherwise it starts with its
  // own blank line.
  if (stuck.empty()) return std::string();
  std::vector<std::string> lines;
  // Uses the bare message and not SystemWords, so a problem with a code but no message is told by
  // its path alone.
  for (const Problem& p : stuck)
    lines.push_back(p.path + (p.system.message.empty() ? "" : " (" + p.system.message + ")"));
  return std::string("\n\n") + In(kStuck, language) + "\n" + List(lines, language);
}

// The code's name, the path in quotes and, in brackets, the reason: access-denied "C:\Maps\a.pak"
// (CreateFileW: system error 5: Access is denied.). The detail is told when there is no system
// code, but not for Usage, where it is the whole sentence shown to the user.
std::string LogText(const Problem& p) {
  std::string text = std::string(CodeName(p.code)) + " \"" + p.path + "\"";
  if (p.system.code)
    text += " (" + (p.system.call.empty() ? std::string() : p.system.call + ": ") + "system error " +
            std::to_string(*p.system.code) + (p.system.message.empty() ? std::string() : ": " + p.system.message) + ")";
  else if (!p.detail.empty() && p.code != Code::Usage)
    text += " (" + p.detail + ")";
  return text;
}

// The switch returns for Installed, Cancelled and Refused, so the code below it deals with Failed
// alone. Parts that may be empty bring their own blank line and are joined without tests.
std::string Message(const InstallResult& r, Language language) {
  const std::string stuck = Stuck(r.stuck, language);
  const Words& said = kOutcomes[static_cast<std::size_t>(r.outcome)].text;
  switch (r.outcome) {
    // Contents this run moved aside come first, then those an earlier run had set aside, then the
    // temporary files still there. Files with nothing to tell add nothing.
    case Outcome::Installed: {
      std::string text = Fill(said, language, {{"path", r.route}});
      for (const InstalledFile& f : r.files) text += KeptAside(f, language);
      return text + KeptEarlier(r.keptEarlier, language) + stuck;
    }
    case Outcome::Cancelled:
      return In(said, language) + stuck;
    // The head, a blank line, a line for each problem, then the assurance that nothing was copied.
    // All the problems are told here, not just the last as for Failed.
    case Outcome::Refused: {
      std::string text = std::string(In(said, language)) + "\n";
      for (const Problem& p : r.problems) text += "\n" + Describe(p, language);
      return text + "\n\n" + In(kRefusedTail, language) + stuck;
    }
    case Outcome::Failed:
      break;
  }
  // Nothing to explain without a problem, and back() on an empty list would be undefined.
  if (r.problems.empty()) return In(said, language);
  // The last problem is taken as the one that made the run fail; earlier ones are not told.
  const Problem& p = r.problems.back();
  Values where = {{"source", p.source}, {"destination", p.destination}};
  // The system's own words come first, where the advice does not already carry them.
  std::string why = Describe(p, language);
  // Whether the words are already told is asked of the finished text, not of the code. The
  // ReadOnly row has no {system}, so the words go in front; the DiskFull row has it, and they are
  // not told twice.
  const std::string words = SystemWords(p);
  if (!words.empty() && why.find(words) == std::string::npos) why = words + "\n\n" + why;
  // Any step but Place gets the copy head. No file has been put in place by then, so Failed's own
  // sentence holds and there is nothing to list as not given back.
  if (p.step != Step::Place)
    return Fill(kCopyFailedHead, language, where) + "\n\n" + why + "\n\n" + In(said, language) + stuck;
  // The files already placed were given back: only those that could not be are listed.
  // Each as "path (where its old content is)".
  std::vector<std::string> notBack;
  for (const InstallResult::NotGivenBack& f : r.leftChanged)
    notBack.push_back(f.why.path + (f.keptAt.empty() ? "" : " (" + f.keptAt + ")"));
  const std::string state = notBack.empty() ? std::string(In(said, language))
                                            : std::string(In(kNotRestored, language)) + "\n" + List(notBack, language);
  // Gathered after a failed placing too, not just after an install that worked: a kept content may
  // have been moved aside before the failure, and the user has to be told where it is.
  std::string aside;
  for (const InstalledFile& f : r.files) aside += KeptAside(f, language);
  // One a damaged old content: no run can put that back.
  const bool unfinished = std::any_of(r.leftChanged.begin(), r.leftChanged.end(),
                                      [](const InstallResult::NotGivenBack& f) { return f.why.code != Code::StoreDamaged; });
  // One file that a later run can still restore is enough for this promise; it is left out when
  // leftChanged is empty or holds damaged contents alone.
  const std::string next = unfinished ? "\n\n" + std::string(In(kNextRunFinishes, language)) : std::string();
  // From what failed and why, to the state of the route, to what comes next, and last to the paths
  // of what is left over. why and state get their blank lines here; next, aside and stuck bring
  // theirs.
  return Fill(kPlaceFailedHead, language, where) + "\n\n" + why + "\n\n" + state + next + aside + stuck;
}

std::string ConfirmText(const std::string& route, Language language) {
  return Fill(kConfirm, language, {{"path", route}});
}

std::string UndoMessage(const UndoResult& r, Language language) {
  // One line for a file, with the line break before it. The text with {kept} needs both a kept
  // path and a state that has such a text, so a file that is Intact gets the plain one in any
  // case.
  auto line = [&](const UndoneFile& f) {
    const FileStateRow& row = kFileStates[static_cast<std::size_t>(f.state)];
    const Words& words = !f.keptAt.empty() && row.withKept.es ? row.withKept : row.text;
    return "\n" + Fill(words, language, {{"path", f.destination}, {"kept", f.keptAt}});
  };
  Values route = {{"path", r.route}};
  const UndoOutcomeRow& row = kUndoOutcomes[static_cast<std::size_t>(r.outcome)];
  std::string text;
  switch (r.outcome) {
    case UndoOutcome::Uninstalled:
      // The line end here and the one that starts each file's line make a blank line between the
      // sentence and the files.
      text = Fill(r.routeGone ? row.second : row.text, language, route) + "\n";
      for (const UndoneFile& f : r.files) text += line(f);
      return text + KeptEarlier(r.keptEarlier, language) + Stuck(r.stuck, language);
    case UndoOutcome::Verified: {
      // all_of is true for an empty list, so no files also selects the intact sentence; the
      // problems below are told in either case.
      const bool intact = std::all_of(r.files.begin(), r.files.end(), [](const UndoneFile& f) {
        return f.state == FileState::Intact;
      });
      text = Fill(intact ? row.text : row.second, language, route);
      if (!intact)
        for (const UndoneFile& f : r.files) text += line(f);
      // A damaged stored content is told as verify finds it: nothing is put back by a verify.
      for (const Problem& p : r.problems)
        text += "\n\n" + (p.code == Code::StoreDamaged && !p.store.recordOrJournal
                               ? Fill(kStoredDamaged, language, {{"path", p.path}, {"destination", p.destination}})
                               : Describe(p, language));
      return text;
    }
    case UndoOutcome::Unreachable:
      text = Fill(row.text, language, route);
      for (const Problem& p : r.problems) text += "\n\n" + Describe(p, language);
      return text;
    // The problems come before the files: first why something stayed, then what became of each
    // file in the result.
    case UndoOutcome::Failed:
      text = Fill(row.text, language, route) + "\n";
      for (const Problem& p : r.problems) text += "\n" + Describe(p, language);
      for (const UndoneFile& f : r.files) text += line(f);
      return text + KeptEarlier(r.keptEarlier, language) + Stuck(r.stuck, language);
    case UndoOutcome::NotInstalled:
      // Why there is nothing to uninstall, where there is a reason (a route that is not a full path).
      text = Fill(row.text, language, route);
      for (const Problem& p : r.problems) text += "\n\n" + Describe(p, language);
      return text + KeptEarlier(r.keptEarlier, language) + Stuck(r.stuck, language);
    // For these three the row's sentence is the whole message, with no problems or file lines
    // after it.
    case UndoOutcome::Declined:
    case UndoOutcome::Interrupted:
    case UndoOutcome::Busy:
      break;
  }
  return Fill(row.text, language, route);
}

}  // namespace install
