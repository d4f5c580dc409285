// Every box a run shows: the system's task dialog with buttons of its own, captioned in the run's
// language, and its text broken to fit the screen.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

namespace win32 {

enum class BoxIcon { Information, Error, Warning };

struct BoxButton {
  int id;               // what ShowBox returns when it is pressed
  std::string caption;  // "&" marks its access key
};

// Shows the box, owned by `parent` (nullptr: none, brought to the front), until a button is
// pressed; returns its id. Esc and the close box give `cancelId`, which must be one of the ids.
int ShowBox(HWND parent, const std::string& title, const std::string& text, BoxIcon icon,
            const std::vector<BoxButton>& buttons, int defaultId, int cancelId);

}  // namespace win32
