// The result file's JSON, rendered from the same report and messages as every other view.
#include "install/Report.h"

#include "install/Json.h"
#include "install/Messages.h"

namespace install {

namespace {

void StringOrNull(json::Writer& w, const std::optional<std::string>& value) {
  if (value) w.String(*value);
  else w.Null();
}

void Kept(json::Writer& w, const std::string& kept) {
  w.Key("kept");
  StringOrNull(w, kept.empty() ? std::nullopt : std::optional<std::string>(kept));
}

}  // namespace

RunReport ReportOf(const InstallResult& r) {
  RunReport report;
  report.exitCode = ExitCode(r);
  report.outcome = OutcomeName(r.outcome);
  report.route = r.route;
  // Installed: all four; otherwise none is in place.
  if (r.outcome == Outcome::Installed) report.installed = r.files;
  report.keptEarlier = r.keptEarlier;
  report.problems = r.problems;
  return report;
}

RunReport ReportOf(const UndoResult& r) {
  RunReport report;
  report.exitCode = ExitCode(r);
  report.outcome = UndoOutcomeName(r.outcome);
  report.route = r.route;
  report.undo = true;
  report.undone = r.files;
  report.keptEarlier = r.keptEarlier;
  report.problems = r.problems;
  return report;
}

std::string ResultJson(const RunReport& r) {
  json::Writer w;
  w.BeginObject();
  w.Key("exitCode").Int(r.exitCode);
  w.Key("outcome").String(r.outcome);
  w.Key("language").String(flow::LanguageName(r.language));
  w.Key("route");
  StringOrNull(w, r.route);
  w.Key("log");
  StringOrNull(w, r.log);
  w.Key("files").BeginArray();
  for (const InstalledFile& f : r.installed) {
    w.BeginObject().Key("source").String(f.source).Key("destination").String(f.destination);
    w.Key("bytes").UInt(f.bytes).Key("sha256").String(files::ToHex(f.sha256));
    Kept(w, f.keptAt);
    w.EndObject();
  }
  for (const UndoneFile& f : r.undone) {
    w.BeginObject().Key("destination").String(f.destination).Key("state").String(FileStateName(f.state));
    Kept(w, f.keptAt);
    w.EndObject();
  }
  w.EndArray();
  w.Key("keptEarlier").BeginArray();
  for (const std::string& path : r.keptEarlier) w.String(path);
  w.EndArray();
  w.Key("problems").BeginArray();
  for (const Problem& p : r.problems) {
    w.BeginObject();
    w.Key("code").String(CodeName(p.code));
    w.Key("path").String(p.path);
    w.Key("message").String(Describe(p, r.language));
    w.Key("step").String(StepName(p.step));
    w.Key("systemCode");
    if (p.system.code) w.UInt(*p.system.code);
    else w.Null();
    w.Key("systemMessage");
    if (p.system.code) w.String(p.system.message);
    else w.Null();
    w.EndObject();
  }
  w.EndArray();
  w.EndObject();
  return w.Text();
}

}  // namespace install
