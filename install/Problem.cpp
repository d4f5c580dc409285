// A problem from a system error, or of its own code.
#include "install/Problem.h"

namespace install {

namespace {

// Builds Problem values: FromError picks the code through CodeOf and keeps the system's number,
// words and call beside it, while Simple sets code, step and path alone, and PastLimit adds the
// limit to that.
Code CodeOf(const files::Error& e) {
  switch (e.code) {
    case files::codes::kAccessDenied: return Code::AccessDenied;
    case files::codes::kSharingViolation:
    case files::codes::kLockViolation: return Code::InUse;
    case files::codes::kDiskFull:
    case files::codes::kHandleDiskFull: return Code::DiskFull;
    // System codes without a case of their own stay distinguishable by p.system.code.
    default: return Code::Other;
  }
}

}  // namespace

Problem FromError(const files::Error& e, Step step, std::string path) {
  Problem p;
  p.code = CodeOf(e);
  p.step = step;
  p.path = std::move(path);
  p.system.code = e.code;
  p.system.message = e.reason;
  p.system.call = e.api;
  return p;
}

Problem Simple(Code code, std::string path, Step step) {
  Problem p;
  p.code = code;
  p.step = step;
  p.path = std::move(path);
  return p;
}

Problem PastLimit(std::string path, std::uint64_t limit) {
  Problem p = Simple(Code::TooLarge, std::move(path));
  p.tooLarge.limit = limit;
  return p;
}

}  // namespace install
