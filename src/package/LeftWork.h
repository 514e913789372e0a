#pragma once
// What the last session of the windowed program left for this start, and what a session keeps
// when it ends.
//
// After an unclean end (a crash, a kill, a power cut), or a clean end that kept its list, the
// next start offers in one question the list's copy together with the package run that did not
// end (its package path, whose journal still holds rows), instead of a fresh package path that
// would hide that run. Accepted, the list comes back and the package path is set to that
// package, so 生成数据包 continues the run through the journal's own question.

#include "collect/ListCopyKeeper.h"

#include <cstddef>
#include <optional>
#include <string>

namespace package {

struct LeftWork {
    bool uncleanEnd = false;               // else: a clean end that kept its list
    std::optional<collect::ListCopy> list; // the list's copy, when it holds rows
    std::string packagePath;               // GBK: the package of the run that did not end
    int finishedProducts = 0;              // rows its journal holds
    bool any() const { return list.has_value() || !packagePath.empty(); }
};

// What the keeper found at the start: the copy, and the last run's package when its journal is
// still beside it with at least one row. Nothing after a clean end that kept nothing.
LeftWork FindLeftWork(const collect::PreviousSession& previous);

// The question that offers it back (GBK); answered yes, the window restores the list and sets
// the package path.
std::string LeftWorkQuestion(const LeftWork& work);

// Whether a clean end keeps the list for the next start: always when the user kept the running
// package run for later; otherwise when the setting keep_at_exit is on and the list holds
// products.
bool KeepListAtEnd(bool keepAtExitSetting, std::size_t listRows, bool runKeptForLater);

// The question asked when the program is told to end while a package run goes (GBK): yes stops
// the run and keeps its journal and the list for the next start; no stops it as 停止 does.
std::string KeepRunQuestion(const std::string& packagePath);

} // namespace package
