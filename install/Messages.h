// The words of every outcome, in whole sentences with named placeholders, one table per language.
#pragma once

#include <string>

#include "core/flow/Language.h"
#include "install/Outcome.h"

namespace install {

// One problem as one or more whole sentences (the log and the result file carry these).
std::string Describe(const Problem& problem, flow::Language language);

// The whole message a person reads: what happened, each problem, and the state
// of the route. Paths stand whole between double quotes.
std::string Message(const Result& result, flow::Language language);

// A size as people read it: "512 bytes", "1.5 KB", "2,0 MB" in Spanish.
std::string SizeText(std::uint64_t bytes, flow::Language language);

}  // namespace install
