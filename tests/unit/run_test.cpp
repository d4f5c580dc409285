// A whole run from its command line, on a host double: the decision, each mode and its one report
// (the exit code, the boxes and their language, the log, the result file), a row per case.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "app/Host.h"
#include "app/Session.h"
#include "core/headless/HeadlessBackend.h"
#include "core/headless/MemoryFiles.h"
#include "core/headless/User.h"
#include "install/Engine.h"
#include "install/Pack.h"
#include "install/Store.h"

namespace {

using flow::Language;
using Json = nlohmann::json;

// The system as a run sees it: boxes recorded, a confirmation answered as scripted, logs and
// result files kept in memory, and a toolkit whose loop is the row's person at the keyboard.
class TestHost : public app::Host {
 public:
  // One entry for each call of Tell() or Confirm(), in the order they came. `question` tells the
  // two apart.
  struct Box {
    std::string text;
    app::BoxIcon icon;
    Language language;
    bool question;
  };
  class MemoryLog : public app::RunLog {
   public:
    // `lines` is a vector inside the host's `logs`, so what a run logs can be read there after the
    // run has dropped its log. The reference holds while other logs are added, because a std::map
    // does not move its elements.
    MemoryLog(std::string path, std::vector<std::string>& lines) : path_(std::move(path)), lines_(lines) {}
    void Line(const std::string& text) override { lines_.push_back(text); }
    const std::string& Path() const override { return path_; }

   private:
    std::string path_;
    std::vector<std::string>& lines_;
  };

  Language system = Language::English;
  // What Confirm() returns. A case that wants the user to say no sets it to false in its setup.
  bool answer = true;
  std::vector<Box> boxes;
  std::map<std::string, std::vector<std::string>> logs;  // an existing log holds its old lines
  std::map<std::string, std::string> results;
  // Opening or checking one of these names fails with system error 3. The names are matched
  // exactly, with no folding of case or slashes.
  std::set<std::string> unwritable;
  std::set<std::string> linked;  // a link stands at each of these names
  std::function<void(TestHost&)> person;  // what happens while the loop runs
  app::HandOffPart part = app::HandOffPart::None;  // the run's part in an uninstall's hand-off
  // Counts the calls of PartInHandOff(), so that a test can tell a run that was told None from a
  // run that never asked.
  int askedPart = 0;

  // `app` is built from these two and so must stay declared after them: members are constructed in
  // this order and destroyed in the reverse one.
  headless::HeadlessBackend backend;
  headless::MemoryFiles files;
  tk::Application app{backend, files};

  TestHost() {
    backend.Attach(app);
    files.AddFile("C:\\Setup\\Licence_es.lic", "Licencia\r\n");
    files.AddFile("C:\\Setup\\Licence_en.lic", "Licence\r\n");
    files.AddFile(files.SelfPath(), "MZ the setup program");  // the running program's own image
    // Each pack file holds its own caption as its contents, so a test can tell from the contents
    // which file was installed.
    for (const auto& row : install::kPackFiles) files.AddFile(files.AppFolder() + "\\" + row.source, row.caption);
  }
  void AddRoute(const std::string& route) {
    // An install needs both of these. With neither there, the cases below expect three missing
    // folders; with Shapes alone, two.
    files.AddFolder(route + "\\Shapes");
    files.AddFolder(route + "\\Textures\\Night");
  }

  Language SystemLanguage() override { return system; }
  void Tell(const std::string& text, app::BoxIcon icon, Language language) override {
    boxes.push_back({text, icon, language, false});
  }
  bool Confirm(const std::string& text, Language language) override {
    // The question is recorded whatever the answer, so a declined run still shows what it asked
    // and in which language.
    boxes.push_back({text, app::BoxIcon::Question, language, true});
    return answer;
  }
  files::Status Refused(const std::string& path) {
    // An empty status means that nothing stands in the way. The link is looked for first, so a
    // name in both sets is reported as a link.
    if (linked.count(path)) return files::Error{"CreateFileW", files::codes::kLinkRefused, "(no system text)"};
    if (!unwritable.count(path)) return std::nullopt;
    return files::Error{"CreateFileW", 3, "The system cannot find the path specified."};
  }
  // A check creates nothing and clears nothing, unlike OpenLog(). A run can therefore find out
  // that a name will not do while an older log still has its lines.
  files::Status CheckLog(const std::string& path) override { return Refused(path); }
  files::Status CheckResult(const std::string& path) override { return Refused(path); }
  files::Result<std::unique_ptr<app::RunLog>> OpenLog(const std::string& path) override {
    // An empty path is a /LOG given with no value, and it gets a fixed default name. The
    // word-for-word test below repeats this name to put a link there, so the two must stay alike.
    const std::string name = path.empty() ? "C:\\Temp\\Setup Log 2026-01-01 #001.txt" : path;
    if (files::Status refused = Refused(name)) return files::Result<std::unique_ptr<app::RunLog>>::Fail(*refused);
    // Empties an earlier log and, for a new name, makes its entry. An empty `logs` therefore
    // proves that no log was opened, even one with nothing written to it.
    logs[name].clear();
    return {std::make_unique<MemoryLog>(name, logs[name]), {}};
  }
  files::Status WriteResult(const std::string& path, const std::string& text) override {
    // The same refusal as CheckResult() gives. A refused result leaves no entry, so the count of a
    // name in `results` says whether it was written.
    if (files::Status refused = Refused(path)) return refused;
    results[path] = text;
    return std::nullopt;
  }
  install::System System() override { return files; }
  tk::Application& Toolkit() override { return app; }
  void RunLoop() override {
    // The person acts first, then the remaining time passes by itself in up to 1000 steps of 10.
    // The bound makes a run that never ends its loop fail its case instead of hanging the test.
    if (person) person(*this);
    // A run's windows left to themselves: a /SILENT copy goes on to its end.
    for (int i = 0; i < 1000 && !backend.ended; ++i) backend.Advance(10);
  }
  app::HandOffPart PartInHandOff() override {
    ++askedPart;
    return part;
  }

  // ---- the person's hands, by the screens' and controls' names ----
  template <class Kind>
  Kind& Find(const std::string& form, const std::string& control) {
    // Form name, control name and type must all match. A control of the right name and another
    // type is passed over, and the search goes on.
    for (tk::Form* f : app.Forms())
      if (f->Name() == form)
        for (tk::Control* c : f->Controls())
          if (c->Name() == control)
            if (auto* found = dynamic_cast<Kind*>(c)) return *found;
    // The failure names what was looked for, and the throw is needed because the function returns
    // a reference and has none to give.
    ADD_FAILURE() << "no " << form << "." << control;
    throw std::runtime_error("no such control");
  }
  tk::Form& Form(const std::string& name) {
    for (tk::Form* f : app.Forms())
      if (f->Name() == name) return *f;
    throw std::runtime_error("no such form");
  }
  void Click(const std::string& form, const std::string& button) {
    headless::User user(app);
    // A click the toolkit would not allow a user, is a failure with the user's refusal as its
    // reason. ASSERT_TRUE leaves only this helper, so the steps after it in a case still run and
    // may fail in turn.
    ASSERT_TRUE(user.Click(Find<tk::CommandButton>(form, button))) << user.Refusal();
    // Lets time pass so that what the click set going can happen before the next step looks for
    // its screen.
    backend.Advance(100);
  }
  void Select(const std::string& form, const std::string& option) {
    headless::User user(app);
    ASSERT_TRUE(user.Select(Find<tk::OptionButton>(form, option))) << user.Refusal();
    backend.Advance(100);
  }
  void Retype(const std::string& text) {
    headless::User user(app);
    tk::TextBox& box = Find<tk::TextBox>("FrmInstalador", "Txtruta");
    // The box is emptied first because it can already hold the route from /DIR. If emptying is
    // refused nothing is typed, and the one assertion reports either refusal.
    ASSERT_TRUE(user.Clear(box) && user.Type(box, text)) << user.Refusal();
    backend.Advance(100);
  }
  void Close(const std::string& form) {
    headless::User user(app);
    // No time is advanced here; RunLoop() goes on advancing it once the person has finished.
    ASSERT_TRUE(user.CloseBox(Form(form))) << user.Refusal();
  }
  // Welcome, the language, the licence agreed: the destination screen.
  void ToDestination(bool spanish) {
    Click("FrmInicio", "Cmssiguiente");
    // The option is selected even when it is the language already in use, so a run through here
    // always has a choice made on the screen. O1 is Spanish and O2 English.
    Select("Frmidioma", spanish ? "O1" : "O2");
    Click("Frmidioma", "cmdsiguiente");
    Select("FrmLicencia", "Op1");
    Click("FrmLicencia", "cmdsiguiente");
  }
};

const std::string kR3 = "C:\\Rutas\\r3", kR4 = "C:\\Rutas\\r4", kResult = "C:\\out\\r.json";

// Rows are filled by position, so a new field belongs at the end, with a default, or the rows
// would shift. Fields left off take their defaults, but `{}` in the place of `setup` gives an
// empty function and not the default one, which is why the loop tests it before the call.
struct Case {
  const char* what;
  std::string line;
  std::function<void(TestHost&)> setup = [](TestHost&) {};
  int exitCode;
  // The result file: nullopt when none may be written.
  std::optional<std::string> outcome;
  std::string language = "en";
  // Left empty, it means that the result's route must be null, not that the route goes unchecked.
  // It is looked at only when `outcome` is set.
  std::optional<std::string> route = {};
  std::vector<std::string> codes = {};     // the problems' codes
  // Compared as a part of the message, and only if the result has a problem; a row that expects
  // one must give its code too.
  std::string message = {};                // in the first problem's message
  // The boxes: each one's language, in order, and words the first one holds.
  std::vector<Language> boxes = {};
  // Words looked for in the first box only. With several boxes, `boxes` still checks the language
  // of each.
  std::string boxSays = {};
  std::function<void(TestHost&)> also = [](TestHost&) {};
};

std::vector<std::string> Codes(const Json& result) {
  std::vector<std::string> out;
  // The order of the problems and repeated codes are kept, so three missing folders must appear as
  // three equal codes.
  for (const Json& p : result["problems"]) out.push_back(p["code"]);
  return out;
}

bool Has(const std::vector<std::string>& lines, const std::string& part) {
  for (const std::string& l : lines)
    if (l.find(part) != std::string::npos) return true;
  return false;
}

// The whole run of the line on the host, as Setup.exe's own run makes it when it does not hand off.
int RunLine(TestHost& h, const std::string& line) { return app::Run(h, app::Decide(h, line), line); }

// An English install into the route, recorded, as an earlier run left it.
void InstalledInEnglish(TestHost& h, const std::string& route) {
  h.AddRoute(route);
  // The real installer does the work on the files in memory, so the record that a later uninstall
  // or verify reads is one the program itself wrote.
  install::InstallResult r = install::Installer(h.files, route, {}, nullptr, Language::English).Run();
  ASSERT_EQ(r.outcome, install::Outcome::Installed);
}
void InstalledInSpanish(TestHost& h, const std::string& route) {
  h.AddRoute(route);
  // The Spanish twin of the helper above. Tests of the language install in one and set the system
  // or /LANG to the other, so that the language heard shows where it came from.
  install::InstallResult r = install::Installer(h.files, route, {}, nullptr, Language::Spanish).Run();
  ASSERT_EQ(r.outcome, install::Outcome::Installed);
}

TEST(Run, EachCaseDecidesOnceAndReportsWhatHappenedInTheLanguageItSpoke) {
  // Declared outside the table because the lock must outlast the setup that takes it and still be
  // held while the run is made. The loop drops it before the next row.
  std::unique_ptr<files::Lock> held;
  // The exit codes the rows pin down: 0 for work done or help, 1 for a run stopped before it
  // opened anything, 2 for declined or cancelled, 4 for a verify that finds files wanting or a
  // route in use, and 7 for a route that is refused, unreachable or not installed.
  const Case cases[] = {
      // ---- unattended installs ----
      {"very silent on an English system", "Setup.exe /VERYSILENT /DIR=" + kR3 + " /RESULT=" + kResult + " /LOG=C:\\l.txt",
       [](TestHost& h) { h.AddRoute(kR3); }, 0, "installed", "en", kR3, {}, {}, {}, {},
       [](TestHost& h) {
         EXPECT_TRUE(Has(h.logs["C:\\l.txt"], "outcome: installed, exit code 0, language: en"));
       }},
      {"/LANG counts over the system's", "Setup.exe /S /LANG=es /DIR=" + kR3 + " /RESULT=" + kResult,
       [](TestHost& h) { h.files.AddFolder(kR3 + "\\Shapes"); }, 7, "refused", "es", kR3, {"missing-folder", "missing-folder"},
       "No existe la carpeta"},
      {"a refused /SILENT install tells once", "Setup.exe /SILENT /DIR=" + kR3 + " /RESULT=" + kResult, {}, 7,
       "refused", "en", kR3, {"missing-folder", "missing-folder", "missing-folder"}, "does not exist",
       {Language::English}, "The pack cannot be installed"},
      {"/SUPPRESSMSGBOXES keeps the /SILENT failure quiet", "Setup.exe /SILENT /SUPPRESSMSGBOXES /DIR=" + kR3, {},
       7, std::nullopt},
      {"/NOCANCEL: no Cancel, and no room left for it", "Setup.exe /SILENT /NOCANCEL /DIR=" + kR3,
       [](TestHost& h) {
         // Both folders are there, so the install can finish and exit with 0. The window is looked
         // at while the run is still under way.
         h.AddRoute(kR3);
         h.person = [](TestHost& h) {
           tk::Form& window = h.Form("FrmProgreso");
           const tk::CommandButton& cancel = h.Find<tk::CommandButton>("FrmProgreso", "CmdCancelar");
           const tk::ProgressBar& bar = h.Find<tk::ProgressBar>("FrmProgreso", "Progreso1");
           EXPECT_FALSE(tk::peek(cancel).visible);
           // Hiding the button is not enough: the window must end 120 below the bar's lower edge,
           // with no gap where Cancel would have been.
           EXPECT_EQ(window.Peek().clientHeight, tk::peek(bar).rect.top + tk::peek(bar).rect.height + 120);
         };
       },
       0, std::nullopt},

      // ---- exit 1: nothing opened first, the reason in the box and the result ----
      {"a bad /LANG with /VERYSILENT: no box, a result saying why", "Setup.exe /VERYSILENT /DIR=" + kR3 +
       " /LANG=fr /RESULT=" + kResult, {}, 1, "usage", "en", kR3, {"usage"}, "/LANG=fr"},
      {"an unknown switch past the quiet ones", "Setup.exe /CLOSEAPPLICATIONS /VERYSILENT /DIR=" + kR3 +
       " /RESULT=" + kResult, {}, 1, "usage", "en", kR3, {"usage"}, "/CLOSEAPPLICATIONS"},
      {"a bad line in Spanish, /LANG after it", "Setup.exe /FOO /LANG=es /RESULT=" + kResult, {}, 1, "usage",
       "es", std::nullopt, {"usage"}, "Modificador desconocido", {Language::Spanish}, "Códigos de salida",
       [](TestHost& h) {
         EXPECT_EQ(h.boxes[0].text.find("/? "), std::string::npos) << "no line sends to the list it sits above";
       }},
      {"unattended without /DIR", "Setup.exe /VERYSILENT /LOG=C:\\l.txt /RESULT=" + kResult, {}, 1, "usage", "en",
       std::nullopt, {"usage"}, "needs the route",
       {}, {}, [](TestHost& h) { EXPECT_FALSE(h.logs.count("C:\\l.txt")) << "no log for a run that did nothing"; }},
      {"an existing log is left as it was when the result cannot be written",
       "Setup.exe /SILENT /DIR=" + kR3 + " /LOG=C:\\Rutas\\keep.log /RESULT=C:\\nonexistent\\r.json",
       [](TestHost& h) {
         // OpenLog() would empty this entry, so its one old line survives only if the result file
         // is checked before the log is opened.
         h.logs["C:\\Rutas\\keep.log"] = {"what an earlier run wrote"};
         h.unwritable.insert("C:\\nonexistent\\r.json");
       },
       1, std::nullopt, "en", {}, {}, {}, {Language::English}, "C:\\nonexistent\\r.json",
       [](TestHost& h) {
         EXPECT_EQ(h.logs["C:\\Rutas\\keep.log"], std::vector<std::string>{"what an earlier run wrote"});
       }},
      {"a log that cannot be created", "Setup.exe /VERYSILENT /DIR=" + kR3 + " /LOG=C:\\no\\l.txt /RESULT=" + kResult,
       [](TestHost& h) { h.unwritable.insert("C:\\no\\l.txt"); }, 1, "usage", "en", kR3, {"usage"},
       "The log cannot be created"},
      {"a link at the log's name", "Setup.exe /VERYSILENT /DIR=" + kR3 + " /LOG=C:\\Rutas\\link.log /RESULT=" + kResult,
       [](TestHost& h) { h.linked.insert("C:\\Rutas\\link.log"); }, 1, "usage", "en", kR3, {"usage"},
       "The log cannot be created: \"C:\\Rutas\\link.log\" is a link to another place, and nothing is written "
       "through a link: name a file of its own."},
      {"a link at the log's name, in Spanish", "Setup.exe /S /LANG=es /DIR=" + kR3 + " /LOG=C:\\Rutas\\link.log /RESULT=" + kResult,
       [](TestHost& h) { h.linked.insert("C:\\Rutas\\link.log"); }, 1, "usage", "es", kR3, {"usage"},
       "No se puede crear el registro: \"C:\\Rutas\\link.log\" es un enlace a otro lugar, y nada se escribe a "
       "través de un enlace: indique un archivo propio."},
      {"/? with /VERYSILENT shows nothing", "Setup.exe /? /VERYSILENT", {}, 0, std::nullopt},
      {"/LOG and /RESULT naming one file, spelt apart", "Setup.exe /VERYSILENT /DIR=" + kR3 +
       " /LOG=C:/Rutas/r.json /RESULT=C:\\RUTAS\\R.JSON",
       [](TestHost& h) { h.AddRoute(kR3); }, 1, std::nullopt, "en", {}, {}, {}, {}, {},
       [](TestHost& h) {
         EXPECT_TRUE(h.logs.empty()) << "no log opened";
         // The route has its folders and would have taken an install, so the missing file shows
         // that the clash of the two names, spelt with other slashes and capitals, stopped the run
         // first.
         EXPECT_FALSE(h.files.Contents(kR3 + "\\Shapes\\Sorvane6y.s")) << "nothing installed";
       }},
      {"/LOG and /RESULT naming one file: the result says why", "Setup.exe /VERYSILENT /DIR=" + kR3 +
       " /LOG=" + kResult + " /RESULT=" + kResult, [](TestHost& h) { h.AddRoute(kR3); }, 1, "usage", "en", kR3,
       {"usage"}, "conflicts with"},

      // ---- uninstall and verify ----
      {"verify takes only a full path", "Setup.exe /VERIFY /DIR=R2 /S /RESULT=" + kResult, {}, 7,
       "not-installed", "en", "R2", {"not-full-path"}, "\"R2\" is not a full path"},
      {"uninstall takes only a full path", "Setup.exe /UNINSTALL \"/DIR=R 2\" /S /RESULT=" + kResult, {}, 7,
       "not-installed", "en", "R 2", {"not-full-path"}, "\"R 2\" is not a full path"},
      {"verify of a route that is not there tells the route's problem", "Setup.exe /VERIFY /DIR=" + kR4 +
       " /S /RESULT=" + kResult, {}, 7, "unreachable", "en", kR4, {"missing-folder"}, "does not exist"},
      {"verify speaks its record's language", "Setup.exe /VERIFY /DIR=" + kR3 + " /RESULT=" + kResult,
       [](TestHost& h) {
         // The system speaks Spanish and the record English, so an English box can only come from
         // the record.
         h.system = Language::Spanish;
         InstalledInEnglish(h, kR3);
       },
       0, "verified", "en", kR3, {}, {}, {Language::English}, "are intact"},
      {"verify with no record speaks the system's", "Setup.exe /VERIFY /DIR=" + kR3 + " /RESULT=" + kResult,
       [](TestHost& h) { h.AddRoute(kR3); }, 4, "verified", "en", kR3, {}, {}, {Language::English},
       "Not all the files"},
      {"the confirmation asks in the record's language, its buttons too",
       "Setup.exe /UNINSTALL /DIR=" + kR3 + " /RESULT=" + kResult,
       [](TestHost& h) {
         InstalledInSpanish(h, kR3);
         // The person says no. The run then ends with 2, and its result is still written, in the
         // language of the question.
         h.answer = false;
       },
       2, "declined", "es", kR3, {}, {}, {Language::Spanish}, "¿Desinstalar"},
      {"/LANG over the record's", "Setup.exe /UNINSTALL /LANG=en /DIR=" + kR3 + " /RESULT=" + kResult,
       [](TestHost& h) { InstalledInSpanish(h, kR3); }, 0, "uninstalled", "en", kR3, {}, {},
       {Language::English, Language::English}, "Uninstall Pack"},
      {"uninstall while another run holds the route speaks the system's",
       "Setup.exe /UNINSTALL /S /DIR=" + kR3 + " /RESULT=" + kResult,
       [&held](TestHost& h) {
         InstalledInSpanish(h, kR3);
         // The lock is taken after the install, to stand for another run that began in between.
         // The record is in Spanish, yet the run speaks the system's English, so the record's
         // language is not used while the route is held.
         held = *install::LockRoute(h.files, install::LocateEntry(h.files, kR3).value->id);
       },
       4, "failed", "en", kR3, {"in-use"}, "Another run of Setup"},

      // ---- the wizard ----
      {"the wizard reports the route it installed into, not /DIR", "Setup.exe /DIR=" + kR3 + " /RESULT=" + kResult,
       [](TestHost& h) {
         // Only r4 gets folders, while the line names r3. An install into the route from /DIR
         // would be refused, so success already shows that the retyped route was used.
         h.AddRoute(kR4);
         h.person = [](TestHost& h) {
           h.ToDestination(false);
           h.Retype(kR4);
           h.Click("FrmInstalador", "CmdInstalar");
           h.Click("FrmFin", "Cmdfinalizar");
         };
       },
       0, "installed", "en", kR4, {}, {}, {}, {},
       [](TestHost& h) { EXPECT_EQ(h.files.Contents(kR4 + "\\Shapes\\Sorvane6y.s"), "Sorvane6y.s"); }},
      {"Español chosen on an English system: the log, the messages and the result",
       "Setup.exe /DIR=" + kR3 + " /RESULT=" + kResult + " /LOG=C:\\l.txt",
       [](TestHost& h) {
         h.person = [](TestHost& h) {
           h.ToDestination(true);
           h.Click("FrmInstalador", "CmdInstalar");  // refused: no folders
           // Closing the window after a refused install ends with 7 and "refused", where closing
           // it with no attempt ends with 2 and "cancelled", as a later row shows.
           h.Close("FrmInstalador");
         };
       },
       7, "refused", "es", kR3, {"missing-folder", "missing-folder", "missing-folder"}, "No existe la carpeta",
       {Language::Spanish}, "No se puede instalar el paquete",
       [](TestHost& h) {
         const std::vector<std::string>& log = h.logs["C:\\l.txt"];
         EXPECT_TRUE(Has(log, "language: es (chosen on the language screen)"));
         // The system is English, so this also requires that nothing was logged about the language
         // before the choice on the screen settled it.
         EXPECT_FALSE(Has(log, "language: en"));
         // One message must exist before its button is read; the assertion leaves the lambda if it
         // does not.
         ASSERT_EQ(h.backend.messages.size(), 1u);
         EXPECT_EQ(h.backend.messages[0].button, "Aceptar");
       }},
      {"the wizard closed without Install reports the route shown", "Setup.exe /DIR=" + kR3 + " /RESULT=" + kResult,
       [](TestHost& h) {
         h.person = [](TestHost& h) {
           h.ToDestination(false);
           // Retyped but never installed: the result must give the route on the screen, r4, and
           // not the one from the line.
           h.Retype(kR4);
           h.Close("FrmInstalador");
         };
       },
       2, "cancelled", "en", kR4},
      {"the wizard cancelled on its first screen", "Setup.exe /LANG=es /DIR=" + kR3 + " /RESULT=" + kResult,
       [](TestHost& h) { h.person = [](TestHost& h) { h.Click("FrmInicio", "Cmdcancelar"); }; }, 2, "cancelled",
       "es", kR3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A new host for each row, so files, boxes, logs and results cannot pass from one case to the
    // next.
    TestHost h;
    held.reset();
    if (c.setup) c.setup(h);
    EXPECT_EQ(RunLine(h, c.line), c.exitCode);
    // Checks both ways: a result that is wanted must be there, and one that is not must be
    // missing. Only kResult is looked at, so a row that names another result file checks it in
    // `also`. An ASSERT here ends the whole test, with the rows that follow.
    ASSERT_EQ(h.results.count(kResult), c.outcome ? 1u : 0u);
    if (c.outcome) {
      const Json result = Json::parse(h.results[kResult]);
      EXPECT_EQ(result["exitCode"], c.exitCode);
      EXPECT_EQ(result["outcome"], *c.outcome);
      EXPECT_EQ(result["language"], c.language);
      if (c.route) {
        EXPECT_EQ(result["route"], *c.route);
      } else {
        EXPECT_TRUE(result["route"].is_null());
      }
      EXPECT_EQ(Codes(result), c.codes);
      if (!c.message.empty() && !result["problems"].empty()) {
        EXPECT_NE(result["problems"][0]["message"].get<std::string>().find(c.message), std::string::npos)
            << result["problems"][0]["message"];
      }
    }
    // The run's own boxes, then the windows' (whose one button says which language they speak).
    std::vector<Language> languages;
    for (const TestHost::Box& b : h.boxes) languages.push_back(b.language);
    for (const auto& m : h.backend.messages)
      languages.push_back(m.button == "Aceptar" ? Language::Spanish : Language::English);
    // The two lists are joined, the host's boxes before the windows' messages, and compared whole.
    // A row that lists no language thus requires that nothing was shown at all.
    EXPECT_EQ(languages, c.boxes);
    const std::string first = !h.boxes.empty() ? h.boxes[0].text
                              : !h.backend.messages.empty() ? h.backend.messages[0].text : "";
    if (!c.boxSays.empty()) {
      EXPECT_NE(first.find(c.boxSays), std::string::npos) << first;
    }
    if (c.also) c.also(h);
  }
}

// Only an uninstall that goes ahead asks its part in the hand-off, and it knows it with nothing
// opened yet: the copy it goes to gets the log and the result whole.
TEST(Run, OnlyAnUninstallAsksItsPartInTheHandOffBeforeAnythingIsOpened) {
  using app::HandOffPart;
  // The line asks for both a log and a result, so that anything opened too early would show. No
  // entry has this id in the host, which does not matter as Decide() is called without Run().
  const std::string id = "0123456789abcdef", logged = " /LOG=C:\\l.txt /RESULT=" + kResult;
  struct Case {
    const char* what;
    std::string line;
    bool asked;
  };
  const Case cases[] = {
      {"the list's uninstall", "Setup.exe /UNINSTALL=" + id + logged, true},
      {"its quiet uninstall", "Setup.exe /UNINSTALL=" + id + " /VERYSILENT" + logged, true},
      {"by route", "Setup.exe /UNINSTALL /DIR=" + kR3 + logged, true},
      {"verify", "Setup.exe /VERIFY /DIR=" + kR3 + logged, false},
      {"an install", "Setup.exe /VERYSILENT /DIR=" + kR3 + logged, false},
      {"help", "Setup.exe /UNINSTALL=" + id + " /?", false},
      {"a bad line", "Setup.exe /UNINSTALL=" + id + " /FOO" + logged, false},
  };
  // Seven lines with three parts each make 21 decisions. The host offers its part every time, so a
  // line that must not ask has to end with None even when the host would have said Starter or
  // Copy.
  for (const Case& c : cases)
    for (HandOffPart part : {HandOffPart::None, HandOffPart::Starter, HandOffPart::Copy}) {
      SCOPED_TRACE(std::string(c.what) + ", part " + std::to_string(static_cast<int>(part)));
      TestHost h;
      h.part = part;
      EXPECT_EQ(app::Decide(h, c.line).handOff, c.asked ? part : HandOffPart::None);
      // The part alone cannot tell "asked and told None" from "not asked"; the count can. It also
      // fails if one decision asks twice.
      EXPECT_EQ(h.askedPart, c.asked ? 1 : 0);
      EXPECT_TRUE(h.logs.empty() && h.results.empty() && h.boxes.empty()) << "nothing opened or shown";
    }
}

// The copy does the uninstall as any run does, and so does the entry's copy where it could not hand off.
TEST(Run, AnUninstallWithAPartInTheHandOffDoesItsWorkWhereItIsRun) {
  for (app::HandOffPart part : {app::HandOffPart::Starter, app::HandOffPart::Copy}) {
    SCOPED_TRACE(static_cast<int>(part));
    TestHost h;
    InstalledInEnglish(h, kR3);
    const std::string line = "Setup.exe /UNINSTALL=" + install::LocateEntry(h.files, kR3).value->id +
                             " /VERYSILENT /RESULT=" + kResult;
    // The part has to be set before Decide(), which is where it is asked for. Deciding and running
    // are separate calls here so that the decision can be checked in between.
    h.part = part;
    const app::Decision decision = app::Decide(h, line);
    ASSERT_EQ(decision.handOff, part);
    // Run() does the whole uninstall in place whatever the decision says of the hand-off. Starting
    // the copy is the caller's work, before this call.
    EXPECT_EQ(app::Run(h, decision, line), 0);
    EXPECT_EQ(Json::parse(h.results[kResult])["outcome"], "uninstalled");
    EXPECT_FALSE(h.files.Contents(kR3 + "\\Shapes\\Sorvane6y.s")) << "the pack's file is gone";
  }
}

// Why a run stops before it opens anything, word for word in either language: the box says it whole.
TEST(Run, ExitOneSaysWhyWordForWord) {
  // These repeat the double's default log name and, below, its system error text, because the
  // messages are compared whole.
  const std::string kDefaultLog = "C:\\Temp\\Setup Log 2026-01-01 #001.txt", kNoPath = "C:\\no\\l.txt";
  const std::string kNoResult = "C:\\no\\r.json", kLinkedLog = "C:\\Rutas\\link.log", kLinkedResult = "C:\\Rutas\\link.json";
  const std::string kSystem = "The system cannot find the path specified.";
  struct Case {
    std::string line;
    std::function<void(TestHost&)> setup;
    std::string es, en;
  };
  // The messages differ in what they name. A log given by name is quoted when a link stands there,
  // a default log has no name on the line and is called "it", and a result file is named in both
  // of its refusals.
  const Case cases[] = {
      {"Setup.exe /VERIFY", {}, "La comprobación necesita la ruta: /VERIFY /DIR=\"ruta\".",
       "Verify needs the route: /VERIFY /DIR=\"path\"."},
      {"Setup.exe /SILENT", {}, "Una instalación desatendida necesita la ruta: /DIR=\"ruta\".",
       "An unattended install needs the route: /DIR=\"path\"."},
      {"Setup.exe /SILENT /DIR=" + kR3 + " /LOG=" + kNoPath, [&](TestHost& h) { h.unwritable.insert(kNoPath); },
       "No se puede crear el registro: " + kSystem, "The log cannot be created: " + kSystem},
      {"Setup.exe /SILENT /DIR=" + kR3 + " /LOG=" + kLinkedLog, [&](TestHost& h) { h.linked.insert(kLinkedLog); },
       "No se puede crear el registro: \"" + kLinkedLog +
           "\" es un enlace a otro lugar, y nada se escribe a través de un enlace: indique un archivo propio.",
       "The log cannot be created: \"" + kLinkedLog +
           "\" is a link to another place, and nothing is written through a link: name a file of its own."},
      {"Setup.exe /SILENT /DIR=" + kR3 + " /LOG", [&](TestHost& h) { h.linked.insert(kDefaultLog); },
       "No se puede crear el registro: es un enlace a otro lugar, y nada se escribe a través de un enlace: indique "
       "un archivo propio.",
       "The log cannot be created: it is a link to another place, and nothing is written through a link: name a "
       "file of its own."},
      {"Setup.exe /SILENT /DIR=" + kR3 + " /RESULT=" + kNoResult, [&](TestHost& h) { h.unwritable.insert(kNoResult); },
       "No se puede crear el archivo de resultado \"" + kNoResult + "\": " + kSystem,
       "The result file \"" + kNoResult + "\" cannot be created: " + kSystem},
      {"Setup.exe /SILENT /DIR=" + kR3 + " /RESULT=" + kLinkedResult,
       [&](TestHost& h) { h.linked.insert(kLinkedResult); },
       "No se puede crear el archivo de resultado \"" + kLinkedResult +
           "\": es un enlace a otro lugar, y nada se escribe a través de un enlace: indique un archivo propio.",
       "The result file \"" + kLinkedResult +
           "\" cannot be created: it is a link to another place, and nothing is written through a link: name a file "
           "of its own."},
  };
  for (const Case& c : cases)
    for (Language language : {Language::Spanish, Language::English}) {
      // /LANG comes last on the line, after the switch at fault, and still decides the language of
      // the box. In the row that ends in a bare /LOG it must not be taken for the log's name.
      const std::string line = c.line + (language == Language::Spanish ? " /LANG=es" : " /LANG=en");
      SCOPED_TRACE(line);
      TestHost h;
      if (c.setup) c.setup(h);
      // The route's folders are never made here, yet the exit is 1 and not 7: these reasons are
      // found before the route is looked at.
      EXPECT_EQ(RunLine(h, line), 1);
      // There must be exactly one box before its text is read. It comes even with /SILENT, since
      // /SUPPRESSMSGBOXES is not on the line.
      ASSERT_EQ(h.boxes.size(), 1u);
      EXPECT_EQ(h.boxes[0].text, language == Language::Spanish ? c.es : c.en);
      EXPECT_EQ(h.boxes[0].icon, app::BoxIcon::Error);
      EXPECT_TRUE(h.logs.empty()) << "no log opened";
    }
}

}  // namespace
