// The licence screen: its load, the text it shows, its poll tick, its buttons and its failures.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "Harness.h"

namespace {

using namespace testing_support;
using namespace std::string_literals;

const std::string kSpanishFile = "C:\\Setup\\Licence_es.lic";
const std::string kEnglishFile = "C:\\Setup\\Licence_en.lic";

// Compares whole log entries, so a read of a different path, or of this one spelled otherwise, is
// not counted.
int Reads(const Harness& h, const std::string& path) {
  return static_cast<int>(std::count(h.files.ops.begin(), h.files.ops.end(), "read " + path));
}

// A UTF-16 file with its byte-order mark.
std::string Utf16File(std::u16string_view text, bool bigEndian) {
  // The mark is the same number, U+FEFF, in either byte order: FE FF when the high byte comes
  // first, FF FE when the low one does.
  std::string bytes = bigEndian ? "\xFE\xFF" : "\xFF\xFE";
  for (char16_t u : text) {
    // Bytes swap within a unit, but the units keep their order, so a surrogate pair has its high
    // half first in both forms. For example, U+00F1 is F1 00 in little-endian and 00 F1 in
    // big-endian.
    char hi = static_cast<char>(u >> 8), lo = static_cast<char>(u & 0xFF);
    bytes += bigEndian ? hi : lo;
    bytes += bigEndian ? lo : hi;
  }
  return bytes;
}

// The harness is a base class, so a test uses w, files and user directly, and each test gets a new
// one.
class Licence : public ::testing::Test, public Harness {};

// A licence is there to be read: a long one scrolls in its box, and no one can change what it says.
TEST_F(Licence, ALongTextScrollsAndCannotBeChanged) {
  std::string text;
  // The last line ends in CR LF too, so the box should hold exactly this text with nothing added.
  for (int line = 1; line <= 200; ++line) text += "Clause " + std::to_string(line) + "\r\n";
  files.AddFile(kSpanishFile, text);
  ToLicence(/*english=*/false);
  const tk::ControlState& box = peek(w.FrmLicencia.txtlicencia);
  EXPECT_EQ(box.text, text);
  EXPECT_TRUE(box.multiLine && box.vScroll) << "every line in the box, and a scroll bar to reach it";
  // The simulated user reports a refusal as false. The text is compared again after a tick, in
  // case a change shows up late.
  EXPECT_FALSE(user.Type(w.FrmLicencia.txtlicencia, "x"));
  EXPECT_FALSE(user.Clear(w.FrmLicencia.txtlicencia));
  Advance(100);
  EXPECT_EQ(peek(w.FrmLicencia.txtlicencia).text, text);
}

// What the box shows for each kind of file: every line, in order, followed by CR LF.
TEST(LicenceText, EveryLineOfTheFileFollowedByCrLf) {
  struct Case {
    const char* name;
    std::string bytes;
    std::string text;
  };
  // CR LF counts as one line end, while a lone CR or LF counts as one each, so "\r\r" leaves a
  // blank line between. A last line without an end gains one, but an empty file gains nothing.
  // Bytes without a mark are read here as Windows-1252, where 0x80 is the euro sign; a mark
  // selects UTF-8 or UTF-16 and does not appear in the box.
  const std::vector<Case> cases = {
      {"CR LF with blank lines", "Uno\r\n\r\nDos\r\n\r\n\r\nTres\r\n", "Uno\r\n\r\nDos\r\n\r\n\r\nTres\r\n"},
      {"blank first and last lines", "\r\nUno\r\n\r\n", "\r\nUno\r\n\r\n"},
      {"no line end after the last line", "Uno\r\nDos", "Uno\r\nDos\r\n"},
      {"one line, no line end", "Uno", "Uno\r\n"},
      {"empty file", "", ""},
      {"a line end alone", "\r\n", "\r\n"},
      {"LF only", "Uno\n\nDos\n", "Uno\r\n\r\nDos\r\n"},
      {"CR only", "Uno\r\rDos\r", "Uno\r\n\r\nDos\r\n"},
      {"mixed line ends", "Uno\r\nDos\nTres\rCuatro", "Uno\r\nDos\r\nTres\r\nCuatro\r\n"},
      {"Windows-1252 with accents", "Cl\xE1usula 1: atenci\xF3n, espa\xF1ol, \xBFs\xED? \x80 \x93" "A\x94\r\n",
       "Cláusula 1: atención, español, ¿sí? € “A”\r\n"},
      {"UTF-8 with its mark", "\xEF\xBB\xBF" "Cláusula ñ €\r\nÚltima 😀", "Cláusula ñ €\r\nÚltima 😀\r\n"},
      {"UTF-16 LE with its mark", Utf16File(u"Cláusula ñ €\r\nÚltima 😀", false),
       "Cláusula ñ €\r\nÚltima 😀\r\n"},
      {"UTF-16 BE with its mark", Utf16File(u"Cláusula\n\nÚltima 😀\r\n", true),
       "Cláusula\r\n\r\nÚltima 😀\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A new harness for each case keeps the read count below at one per load, with nothing left
    // from the case before.
    Harness h;
    // The file has to be in place before ToLicence, because loading the screen is what reads it.
    h.files.AddFile(kSpanishFile, c.bytes);
    h.ToLicence(/*english=*/false);
    EXPECT_EQ(peek(h.w.FrmLicencia.txtlicencia).text, c.text);
    EXPECT_EQ(Reads(h, kSpanishFile), 1);
    // Any file that could be read, even an empty one, can be accepted.
    h.Select(h.w.FrmLicencia.Op1);
    // Next is switched by the screen's timer, so time must pass after the choice before the button
    // can be checked.
    h.Advance(100);
    EXPECT_TRUE(peek(h.w.FrmLicencia.cmdsiguiente).enabled);
  }
}

TEST(LicenceLanguage, EachLanguageHasItsTextsAndReadsItsOwnFile) {
  struct Case {
    bool english;
    const char *caption, *op1, *op2, *next, *back;
    std::string file, other, text;
  };
  // These are the exact captions, odd wording and capitals included, so a change to any of them
  // fails here. The ampersand marks the access key and is part of the caption.
  const std::vector<Case> cases = {
      {false, "Quillmere Beta 0.1 - Licencia", "Acepto la licencia", "No acepto la licencia",
       "&Siguiente", "&Atras", kSpanishFile, kEnglishFile, "Licencia\r\n"},
      {true, "Quillmere Beta 0.1 - Licence", "I'm agree", "i'm NOT agree", "&Next", "&Back",
       kEnglishFile, kSpanishFile, "Licence\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.caption);
    Harness h;
    h.ToLicence(c.english);
    EXPECT_EQ(peek(h.w.FrmLicencia).caption, c.caption);
    EXPECT_EQ(peek(h.w.FrmLicencia.Op1).caption, c.op1);
    EXPECT_EQ(peek(h.w.FrmLicencia.Op2).caption, c.op2);
    EXPECT_EQ(peek(h.w.FrmLicencia.cmdsiguiente).caption, c.next);
    EXPECT_EQ(peek(h.w.FrmLicencia.Cmdatras).caption, c.back);
    EXPECT_EQ(peek(h.w.FrmLicencia.txtlicencia).text, c.text);
    // The whole log is compared, so a second read of the right file would fail as well.
    EXPECT_EQ(h.files.ops, (Screens{"read " + c.file})) << "the other file is not touched";
  }
}

// The separator is added whatever the folder ends with; Windows reads a doubled one as one.
TEST_F(Licence, FileNameJoinedToTheAppFolderWithASeparator) {
  struct Case {
    const char *folder, *read;
  };
  // A folder that already ends in a backslash gets another: "D:\" gives "D:\\Licence_en.lic", with
  // two backslashes in the path itself.
  for (const Case& c : {Case{"D:\\Kit", "read D:\\Kit\\Licence_en.lic"},
                        Case{"D:\\", "read D:\\\\Licence_en.lic"}}) {
    SCOPED_TRACE(c.folder);
    Harness h;
    h.files.AddDrive('D');
    // Each folder has its own licence, with a text unlike the usual one, so what the box shows
    // also proves where it came from.
    h.files.AddFile("D:\\Kit\\Licence_en.lic", "Kit licence");
    h.files.AddFile("D:\\Licence_en.lic", "Root licence");
    // The folder is set before the screen loads, since the path is built during the load.
    h.files.SetAppFolder(c.folder);
    h.ToLicence(/*english=*/true);
    EXPECT_EQ(h.files.ops, (Screens{c.read}));
    // The leading space matters: "Kit licence" and "Root licence" both match, while the usual
    // "Licence" does not.
    EXPECT_NE(peek(h.w.FrmLicencia.txtlicencia).text.find(" licence\r\n"), std::string::npos);
  }
}

// Follows the button through a full cycle: disabled at first, enabled by agreeing, disabled by
// changing back. Each step is checked both before and after the tick that applies it.
TEST_F(Licence, NextFollowsTheAgreeOptionWithinOneTick) {
  ToLicence(/*english=*/false);
  EXPECT_TRUE(peek(w.FrmLicencia.Op2).value);
  EXPECT_FALSE(peek(w.FrmLicencia.Op1).value);
  EXPECT_FALSE(peek(w.FrmLicencia.cmdsiguiente).enabled) << "disabled before any tick";
  Select(w.FrmLicencia.Op1);
  EXPECT_FALSE(peek(w.FrmLicencia.Op2).value) << "one group";
  EXPECT_FALSE(peek(w.FrmLicencia.cmdsiguiente).enabled) << "the tick decides, not the click";
  Advance(100);
  EXPECT_TRUE(peek(w.FrmLicencia.cmdsiguiente).enabled);
  Select(w.FrmLicencia.Op2);
  EXPECT_FALSE(peek(w.FrmLicencia.Op1).value);
  Advance(100);
  EXPECT_FALSE(peek(w.FrmLicencia.cmdsiguiente).enabled);
  // More ticks with the refusal still selected must not bring the button back.
  Advance(300);
  EXPECT_FALSE(peek(w.FrmLicencia.cmdsiguiente).enabled);
  // Agreeing again and waiting one tick is needed before the click, as Next is disabled at this
  // point.
  Select(w.FrmLicencia.Op1);
  Advance(100);
  Click(w.FrmLicencia.cmdsiguiente);
  // Going on unloads the licence screen, while the language screen stays loaded but hidden.
  EXPECT_EQ(Loaded(), (Screens{"Frmidioma (hidden)", "FrmInstalador"}));
}

TEST_F(Licence, BackThenNextReadsTheFileAfreshAndStartsOver) {
  ToLicence(/*english=*/false);
  Select(w.FrmLicencia.Op1);
  Advance(100);
  ASSERT_TRUE(peek(w.FrmLicencia.cmdsiguiente).enabled);
  Click(w.FrmLicencia.Cmdatras);
  EXPECT_EQ(Loaded(), (Screens{"Frmidioma"}));
  // The language screen sets its language code on its tick; clicking Next before that would load
  // the licence with no language.
  Advance(50);
  Click(w.Frmidioma.cmdsiguiente);
  EXPECT_EQ(peek(w.FrmLicencia.txtlicencia).text, "Licencia\r\n") << "shown once, not appended";
  EXPECT_TRUE(peek(w.FrmLicencia.Op2).value);
  EXPECT_FALSE(peek(w.FrmLicencia.Op1).value);
  EXPECT_FALSE(peek(w.FrmLicencia.cmdsiguiente).enabled);
  // A tick after the reload shows that the earlier agreement is gone and cannot enable Next again.
  Advance(100);
  EXPECT_FALSE(peek(w.FrmLicencia.cmdsiguiente).enabled);
  // One read for each time the screen was loaded.
  EXPECT_EQ(Reads(*this, kSpanishFile), 2);
}

// Loaded before the language screen's first tick: the code is still empty.
TEST_F(Licence, LanguageCodeNeitherKeepsTheBuiltInTextsAndReadsNothing) {
  // The clicks are made here one after another, with no time passing between them, so the language
  // screen's timer has not run when the licence loads.
  Start();
  Click(w.FrmInicio.Cmssiguiente);
  Click(w.Frmidioma.cmdsiguiente);
  // The test means nothing unless the code is still empty, so it stops here if it is not.
  ASSERT_EQ(peek(w.Frmidioma.Label1).caption, "");
  EXPECT_EQ(peek(w.FrmLicencia).caption, "");
  // The list needs a single element type, so each control is cast to the shared base.
  for (tk::Control* c : {static_cast<tk::Control*>(&w.FrmLicencia.Op1), static_cast<tk::Control*>(&w.FrmLicencia.Op2),
                         static_cast<tk::Control*>(&w.FrmLicencia.cmdsiguiente),
                         static_cast<tk::Control*>(&w.FrmLicencia.Cmdatras)})
    EXPECT_EQ(peek(*c).caption, "") << c->Name();
  EXPECT_EQ(peek(w.FrmLicencia.txtlicencia).text, "");
  EXPECT_EQ(files.ops, Screens{}) << "no licence file is opened";
  EXPECT_TRUE(peek(w.FrmLicencia.Op2).value);
  EXPECT_FALSE(peek(w.FrmLicencia.cmdsiguiente).enabled);
  // Having no file to read is not the same as failing to read one: agreeing still enables Next
  // here, unlike in the LicenceUnreadable tests.
  Select(w.FrmLicencia.Op1);
  Advance(100);
  EXPECT_TRUE(peek(w.FrmLicencia.cmdsiguiente).enabled) << "the normal rule stands";
}

TEST(LicenceUnreadable, MessageNamesTheFileAndTheReasonInTheChosenLanguage) {
  struct Case {
    bool english;
    std::string text;
  };
  // The frame of the message follows the chosen language, but the reason is put in as the file
  // layer gives it, so the Spanish message carries an English sentence.
  const std::vector<Case> cases = {
      {false,
       "No se ha podido leer el archivo de licencia:\r\n"
       "C:\\Setup\\Licence_es.lic\r\n\r\n"
       "Motivo: The system cannot find the file specified.\r\n\r\n"
       "Sin leer la licencia no es posible aceptarla ni continuar con la instalación. "
       "Compruebe que el archivo está junto al programa de instalación; se leerá de nuevo al "
       "volver a esta pantalla."},
      {true,
       "The licence file could not be read:\r\n"
       "C:\\Setup\\Licence_en.lic\r\n\r\n"
       "Reason: The system cannot find the file specified.\r\n\r\n"
       "The licence must be read before it can be accepted, so the installation cannot "
       "continue. Check that the file is beside the setup program; it is read again when you "
       "come back to this screen."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.english ? "English" : "Spanish");
    Harness h;
    // False is the good outcome: the file was removed without an error. If it stayed, the load
    // below would show a licence instead of the message.
    EXPECT_FALSE(h.files.Remove(c.english ? kEnglishFile : kSpanishFile));
    h.ToLicence(c.english);
    EXPECT_EQ(peek(h.w.FrmLicencia.txtlicencia).text, c.text);
  }
}

// A licence is read up to its limit, and one byte past it is not read at all: the screen says so in
// the chosen language, as it does for a licence it cannot read, and nobody can accept it.
TEST(LicenceUnreadable, ALicencePastItsLimitIsRefusedInTheChosenLanguage) {
  const std::size_t limit = wiz::FrmLicencia::kLicenceLimit;
  // Lines of 62 letters and CR LF, as many as make up the size (a multiple of 64).
  auto licence = [](std::size_t size) {
    // Whole lines of 64 bytes are added while they fit, then single letters fill the rest. A size
    // of 129 gives two lines and one letter. At the limit itself nothing is left over, so the text
    // ends in CR LF and the box adds nothing to it.
    std::string line = std::string(62, 'l') + "\r\n";
    std::string text;
    text.reserve(size);
    while (text.size() + line.size() <= size) text += line;
    return text + std::string(size - text.size(), 'l');
  };
  struct Case {
    bool english;
    std::size_t size;
    std::string shown;  // empty: the whole licence
  };
  // The first case is the largest licence accepted, and the others are one byte longer. The size
  // in the message follows the language too, with a decimal point in English and a comma in
  // Spanish.
  const std::vector<Case> cases = {
      {true, limit, ""},
      {true, limit + 1,
       "The licence file could not be read:\r\nC:\\Setup\\Licence_en.lic\r\n\r\n"
       "Reason: \"C:\\Setup\\Licence_en.lic\" is larger than 32.0 MB, more than such a file can be: it is not read. "
       "Download or copy the pack again.\r\n\r\n"
       "The licence must be read before it can be accepted, so the installation cannot continue. Check that the file is "
       "beside the setup program; it is read again when you come back to this screen."},
      {false, limit + 1,
       "No se ha podido leer el archivo de licencia:\r\nC:\\Setup\\Licence_es.lic\r\n\r\n"
       "Motivo: \"C:\\Setup\\Licence_es.lic\" ocupa más de 32,0 MB, más de lo que puede ocupar un archivo así: no se lee. "
       "Vuelva a descargar o a copiar el paquete.\r\n\r\n"
       "Sin leer la licencia no es posible aceptarla ni continuar con la instalación. Compruebe que el archivo está junto "
       "al programa de instalación; se leerá de nuevo al volver a esta pantalla."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.size) + " bytes");
    Harness h;
    const std::string text = licence(c.size);
    h.files.AddFile(c.english ? kEnglishFile : kSpanishFile, text);
    h.ToLicence(c.english);
    const std::string& shown = peek(h.w.FrmLicencia.txtlicencia).text;
    if (c.shown.empty()) {
      // EXPECT_EQ would print both texts on a failure, which is megabytes of output; this prints
      // the short message alone.
      EXPECT_TRUE(shown == text) << "the licence whole";
    } else {
      EXPECT_EQ(shown, c.shown);
    }
    h.Select(h.w.FrmLicencia.Op1);
    h.Advance(100);
    // Next is enabled exactly when the whole licence was shown, even though the agree option is
    // selected in every case.
    EXPECT_EQ(peek(h.w.FrmLicencia.cmdsiguiente).enabled, c.shown.empty());
  }
}

TEST(LicenceUnreadable, ScreenOpensNextStaysDisabledAndBackWorks) {
  struct Case {
    const char* name;
    bool english;
    std::uint32_t code;  // 0: the file is missing
  };
  // The two ways a read can fail are both here: the file is absent, or it is there and the system
  // refuses it. All must end in the same state.
  const std::vector<Case> cases = {
      {"missing, Spanish", false, 0},
      {"missing, English", true, 0},
      {"locked by another program", false, files::codes::kSharingViolation},
      {"access denied", true, files::codes::kAccessDenied},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Harness h;
    const std::string& path = c.english ? kEnglishFile : kSpanishFile;
    // For a missing file this error is not injected; it supplies the reason that the text should
    // contain.
    files::Error error = headless::MemoryFiles::MakeError(c.code ? c.code : files::codes::kFileNotFound);
    // Either way the failure is arranged before the load, because the result of that one read
    // decides what the screen allows.
    if (c.code)
      h.files.Fail(path, error);
    else
      EXPECT_FALSE(h.files.Remove(path));
    h.ToLicence(c.english);
    EXPECT_EQ(h.Loaded(), (Screens{"Frmidioma (hidden)", "FrmLicencia"}));
    EXPECT_EQ(peek(h.w.FrmLicencia).caption,
              c.english ? "Quillmere Beta 0.1 - Licence" : "Quillmere Beta 0.1 - Licencia");
    EXPECT_EQ(peek(h.w.FrmLicencia.Op1).caption, c.english ? "I'm agree" : "Acepto la licencia");
    const std::string& text = peek(h.w.FrmLicencia.txtlicencia).text;
    // The exact wording is compared in the message test, so here it is enough that the path and
    // the reason appear.
    EXPECT_NE(text.find(path), std::string::npos) << text;
    EXPECT_NE(text.find(error.reason), std::string::npos) << text;

    h.Select(h.w.FrmLicencia.Op1);
    // Long enough for several ticks, so a button enabled late would be noticed.
    h.Advance(500);
    EXPECT_TRUE(peek(h.w.FrmLicencia.Op1).value);
    EXPECT_FALSE(peek(h.w.FrmLicencia.cmdsiguiente).enabled) << "nobody accepts what they cannot read";
    // The user's click must be refused as well, so the disabled state really blocks the way
    // forward.
    EXPECT_FALSE(h.user.Click(h.w.FrmLicencia.cmdsiguiente));

    // A failed read must not trap the user: Back still unloads this screen and shows the language
    // screen again.
    h.Click(h.w.FrmLicencia.Cmdatras);
    EXPECT_EQ(h.Loaded(), (Screens{"Frmidioma"}));
  }
}

TEST_F(Licence, AFileThatComesBackIsReadWhenTheScreenIsShownAgain) {
  // The first load has to fail, or the end of the test could not show that the failure was
  // forgotten.
  EXPECT_FALSE(files.Remove(kSpanishFile));
  ToLicence(/*english=*/false);
  Click(w.FrmLicencia.Cmdatras);
  // The file returns while the licence screen is unloaded; the next load picks it up, with no
  // retry in between.
  files.AddFile(kSpanishFile, "Vuelta\r\n");
  Advance(50);
  Click(w.Frmidioma.cmdsiguiente);
  EXPECT_EQ(peek(w.FrmLicencia.txtlicencia).text, "Vuelta\r\n");
  Select(w.FrmLicencia.Op1);
  Advance(100);
  EXPECT_TRUE(peek(w.FrmLicencia.cmdsiguiente).enabled) << "no failure carried over";
}

// ---- the order of the load, as the backend and the files see it; the buttons' steps are the flow's ----

std::string PropName(tk::Prop p) {
  // The names become part of the log entries that the load test compares as text. Properties not
  // listed share one name, so they still leave an entry.
  switch (p) {
    case tk::Prop::Caption: return "Caption";
    case tk::Prop::Text: return "Text";
    case tk::Prop::Visible: return "Visible";
    case tk::Prop::Enabled: return "Enabled";
    case tk::Prop::Value: return "Value";
    case tk::Prop::Front: return "Front";
    default: return "other";
  }
}

// Writes every change to a log owned by the fixture. The file recorder writes to the same one, so
// changes on screen and file reads fall into a single order.
class RecordingBackend : public headless::HeadlessBackend {
 public:
  explicit RecordingBackend(std::vector<std::string>& log) : log_(log) {}
  void ControlChanged(tk::Control& c, tk::Prop p) override {
    const tk::ControlState& s = c.Peek();
    // Flags are written as 1 or 0. Any property without a branch here is logged with nothing after
    // the equals sign.
    std::string value = p == tk::Prop::Caption ? s.caption
                        : p == tk::Prop::Text  ? s.text
                        : p == tk::Prop::Enabled ? std::to_string(s.enabled)
                        : p == tk::Prop::Value   ? std::to_string(s.value)
                                                 : "";
    log_.push_back(c.FullName() + " " + PropName(p) + "=" + value);
  }
  void FormChanged(tk::Form& f, tk::Prop p) override {
    // A caption change logs the new caption; every other form property logs whether the form is
    // visible at that moment.
    log_.push_back(f.Name() + " " + PropName(p) + "=" +
                   (p == tk::Prop::Caption ? f.Peek().caption : std::to_string(f.IsVisible())));
    // The entry is written before the base class handles the change, so anything that handling
    // sets off is logged after it.
    HeadlessBackend::FormChanged(f, p);
  }

 private:
  std::vector<std::string>& log_;
};

// Adds reads to the shared log and leaves the reading to the in-memory files. Both licences are
// added at construction, so either language can load.
class RecordingFiles : public headless::MemoryFiles {
 public:
  explicit RecordingFiles(std::vector<std::string>& log) : log_(log) {
    AddFile(kSpanishFile, "Licencia\r\n");
    AddFile(kEnglishFile, "Licence\r\n");
  }
  files::Result<std::string> ReadBytes(const std::string& path, std::size_t limit) override {
    // Logged before the read is tried, so an attempt that failed would appear too.
    log_.push_back("read " + path);
    return MemoryFiles::ReadBytes(path, limit);
  }

 private:
  std::vector<std::string>& log_;
};

// The members are in dependency order: the log comes first because both recorders keep a reference
// to it, and the application needs the backend and the files before the wizard and the user can be
// built on it. Destruction runs the other way, so the log outlives those that write to it.
struct Recorded : ::testing::Test {
  std::vector<std::string> log;
  RecordingBackend backend{log};
  RecordingFiles files{log};
  tk::Application app{backend, files};
  wiz::Wizard w{app, files};
  headless::User user{app};

  // The backend is built before the application, so it can be given the application only once both
  // exist.
  Recorded() { backend.Attach(app); }

  void ToLicence(bool english) {
    // The ASSERT checks need a function that returns void, and a failed one leaves this function,
    // not the test that called it.
    wiz::StartRun(w);
    ASSERT_TRUE(user.Click(w.FrmInicio.Cmssiguiente));
    if (english) {
      ASSERT_TRUE(user.Select(w.Frmidioma.O2));
    }
    // Lets the language screen's tick record the choice before Next is clicked.
    backend.Advance(50);
    // Drops everything logged on the way here, so the log holds just what the next click causes.
    log.clear();
    ASSERT_TRUE(user.Click(w.Frmidioma.cmdsiguiente)) << user.Refusal();
  }
  // Only what concerns the screens named, and the files read.
  Screens Seen(std::initializer_list<const char*> prefixes) const {
    Screens out;
    // An entry is kept if it starts with one of the prefixes, in its original order. "FrmLicencia"
    // therefore matches the form and its controls alike, and "read" matches the file reads.
    for (const std::string& e : log)
      if (std::any_of(prefixes.begin(), prefixes.end(), [&](const char* p) { return e.rfind(p, 0) == 0; }))
        out.push_back(e);
    return out;
  }
};

// The full list is compared, so an extra, missing or moved step fails. Next is disabled before the
// file is read, and the form becomes visible last, when its captions and text are already set.
TEST_F(Recorded, LoadSetsTheOptionThenNextThenTheTextsThenReadsTheFile) {
  ToLicence(/*english=*/true);
  EXPECT_EQ(Seen({"FrmLicencia", "read"}), (Screens{
                                                "FrmLicencia.Op2 Value=1",
                                                "FrmLicencia.cmdsiguiente Enabled=0",
                                                "FrmLicencia Caption=Quillmere Beta 0.1 - Licence",
                                                "FrmLicencia.Op1 Caption=I'm agree",
                                                "FrmLicencia.Op2 Caption=i'm NOT agree",
                                                "FrmLicencia.cmdsiguiente Caption=&Next",
                                                "FrmLicencia.Cmdatras Caption=&Back",
                                                "read C:\\Setup\\Licence_en.lic",
                                                "FrmLicencia.txtlicencia Text=Licence\r\n",
                                                "FrmLicencia Visible=1",
                                            }));
}

}  // namespace
