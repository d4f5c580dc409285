// The result file's JSON, rendered from the same outcome and messages as every other view.
#include "install/Report.h"

#include "install/Json.h"
#include "install/Messages.h"
#include "install/Undo.h"

namespace install {

namespace {

void StringOrNull(json::Writer& w, const std::optional<std::string>& value) {
  if (value) w.String(*value);
  else w.Null();
}

void Problems(json::Writer& w, const std::vector<Problem>& problems, flow::Language language) {
  w.Key("problems").BeginArray();
  for (const Problem& p : problems) {
    w.BeginObject();
    w.Key("code").String(CodeName(p.code));
    w.Key("path").String(p.path);
    w.Key("message").String(Describe(p, language));
    w.Key("step").String(StepName(p.step));
    w.Key("systemCode");
    if (p.systemCode) w.UInt(*p.systemCode);
    else w.Null();
    w.Key("systemMessage");
    if (p.systemCode) w.String(p.systemMessage);
    else w.Null();
    w.EndObject();
  }
  w.EndArray();
}

void Head(json::Writer& w, const RunFacts& facts, const char* outcome) {
  w.BeginObject();
  w.Key("exitCode").Int(facts.exitCode);
  w.Key("outcome").String(facts.outcome ? facts.outcome : outcome);
  w.Key("language").String(flow::LanguageName(facts.language));
  w.Key("route");
  StringOrNull(w, facts.route);
  w.Key("log");
  StringOrNull(w, facts.log);
}

}  // namespace

std::string ResultJson(const UndoResult& r, const RunFacts& facts) {
  json::Writer w;
  Head(w, facts, UndoOutcomeName(r.outcome));
  w.Key("files").BeginArray();
  for (const UndoneFile& f : r.files) {
    w.BeginObject().Key("destination").String(f.destination).Key("state").String(FileStateName(f.state));
    w.Key("kept");
    StringOrNull(w, f.keptAt.empty() ? std::nullopt : std::optional<std::string>(f.keptAt));
    w.EndObject();
  }
  w.EndArray();
  Problems(w, r.problems, facts.language);
  w.EndObject();
  return w.Text();
}

std::string ResultJson(const Result& r, const RunFacts& facts) {
  json::Writer w;
  Head(w, facts, OutcomeName(r.outcome));
  w.Key("files").BeginArray();
  // Installed: all four; otherwise none is in place.
  if (r.outcome == Outcome::Installed)
    for (const InstalledFile& f : r.files) {
      w.BeginObject().Key("source").String(f.source).Key("destination").String(f.destination);
      w.Key("bytes").UInt(f.bytes).Key("sha256").String(files::ToHex(f.sha256));
      w.Key("kept");
      StringOrNull(w, f.keptAt.empty() ? std::nullopt : std::optional<std::string>(f.keptAt));
      w.EndObject();
    }
  w.EndArray();
  Problems(w, r.problems, facts.language);
  w.EndObject();
  return w.Text();
}

}  // namespace install
