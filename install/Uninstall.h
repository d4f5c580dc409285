// Uninstall: the route's old files given back, as its install record says, by route or by the list's entry.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "core/flow/Language.h"
#include "install/Engine.h"
#include "install/Outcome.h"
#include "install/System.h"
#include "install/UndoResult.h"

namespace install {

// Gives the route its old files back, as its record says. `confirm` is asked
// once, in the record's language, before anything changes (nullptr: no one to ask).
UndoResult Uninstall(System fs, const std::string& route, Log* log,
                     const std::function<bool(flow::Language)>& confirm);
// The same for the route of an entry of the list of installed programs, by its
// 16 hex digits; with the route gone, the record and the entry go, and the old
// contents the record kept are moved where the user finds them.
UndoResult UninstallEntry(System fs, const std::string& id, Log* log,
                          const std::function<bool(flow::Language)>& confirm);
// The route that an entry of the list of installed programs names; nullopt when the list has no such entry.
std::optional<std::string> RouteOfEntry(System fs, const std::string& id);

// The words of a confirmation.
std::string ConfirmText(const std::string& route, flow::Language language);

}  // namespace install
