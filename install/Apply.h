// The transaction's apply: the copied rows put in place through the route's one transaction.
#pragma once

#include "core/flow/Language.h"
#include "install/Checked.h"
#include "install/Copies.h"
#include "install/Log.h"
#include "install/Outcome.h"
#include "install/Plan.h"
#include "install/System.h"

namespace install {

// The journal and the record from the plan and the copied rows, then every file in place, each
// read back, and the commit. On a failure all is given back as it was (what cannot be is in
// `result.leftChanged`), the temporaries removed, and the failure returned. The kept folders of
// rows another program changed and the leftovers go to `result` too.
Checked<> Apply(System fs, Plan& plan, Copied copied, const Progress& progress, flow::Language language, Log* log,
                InstallResult& result);

}  // namespace install
