// The few parts of a run that are the system's: its boxes, its language, the log and the result
// file, the file services and the toolkit. Win32 gives them in Setup.exe, a double in the tests.
#pragma once

#include <memory>
#include <string>

#include "app/Decision.h"
#include "core/flow/Language.h"
#include "core/toolkit/Application.h"
#include "install/Engine.h"

namespace app {

// The run's log: the engine's lines and the run's own, each stamped and flushed as it comes.
class RunLog : public install::Log {
 public:
  virtual const std::string& Path() const = 0;
};

enum class BoxIcon { Information, Error, Question };

class Host {
 public:
  virtual ~Host() = default;

  // The language of the user's interface: Spanish or English.
  virtual flow::Language SystemLanguage() = 0;
  // A box in the run's language, its button too; Confirm's are Yes and No, No the default.
  virtual void Tell(const std::string& text, BoxIcon icon, flow::Language language) = 0;
  virtual bool Confirm(const std::string& text, flow::Language language) = 0;

  // Whether the log (path empty: a new default one) and the result file could be written, asked
  // before either is: a file already there is left exactly as it is.
  virtual files::Status CheckLog(const std::string& path) = 0;
  virtual files::Status CheckResult(const std::string& path) = 0;
  virtual files::Result<std::unique_ptr<RunLog>> OpenLog(const std::string& path) = 0;
  // Whole or not at all.
  virtual files::Status WriteResult(const std::string& path, const std::string& text) = 0;

  // The machine's files and the rest of it, as an install uses them.
  virtual install::System System() = 0;
  // The toolkit, made on first use (only a run with windows pays for it), and its loop, which
  // returns once the run it started has ended.
  virtual tk::Application& Toolkit() = 0;
  virtual void RunLoop() = 0;

  // This run's part in an uninstall's hand-off. Asked of an uninstall alone: the answer takes what a
  // starter hands its copy and looks into the store.
  virtual HandOffPart PartInHandOff() = 0;
};

}  // namespace app
