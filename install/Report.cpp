// The result file's JSON, rendered from the same outcome and messages as every other view.
#include "install/Report.h"

#include "install/Json.h"
#include "install/Messages.h"

namespace install {

namespace {

void StringOrNull(json::Writer& w, const std::optional<std::string>& value) {
  if (value) w.String(*value);
  else w.Null();
}

}  // namespace

std::string ResultJson(const Result& r, const RunFacts& facts) {
  json::Writer w;
  w.BeginObject();
  w.Key("exitCode").Int(facts.exitCode);
  w.Key("outcome").String(facts.outcome ? facts.outcome : OutcomeName(r.outcome));
  w.Key("language").String(facts.language == flow::Language::English ? "en" : "es");
  w.Key("route");
  StringOrNull(w, facts.route);
  w.Key("log");
  StringOrNull(w, facts.log);
  w.Key("files").BeginArray();
  // Installed: all four; otherwise none is in place but those before a failed placing.
  const std::size_t shown = r.outcome == Outcome::Installed ? r.files.size()
                            : r.outcome == Outcome::Failed   ? r.placed
                                                             : 0;
  for (std::size_t i = 0; i < shown && i < r.files.size(); ++i) {
    const InstalledFile& f = r.files[i];
    w.BeginObject().Key("source").String(f.source).Key("destination").String(f.destination);
    w.Key("bytes").UInt(f.bytes).Key("sha256").String(files::ToHex(f.sha256)).EndObject();
  }
  w.EndArray();
  w.Key("problems").BeginArray();
  for (const Problem& p : r.problems) {
    w.BeginObject();
    w.Key("code").String(CodeName(p.code));
    w.Key("path").String(p.path);
    w.Key("message").String(Describe(p, facts.language));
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
  w.EndObject();
  return w.Text();
}

}  // namespace install
