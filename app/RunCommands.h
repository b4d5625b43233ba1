// Running registered pipelines from the desktop program: the shared steps
// of the run commands ("Весмар...", "Импорт...", "Экспорт...") once the
// pipeline is known. The run goes through the feedback in force (the GUI
// windows in the desktop program).
#pragma once

#include <string>

#include "engine/run/RunPipeline.h"
#include "engine/runtime/Settings.h"

namespace vesmar {

inline constexpr int kImportType = 1;
inline constexpr int kExportType = 2;

// The first registered pipeline whose file name equals `file`, letter case
// ignored; null when there is none.
const _PPL* FindRegisteredPipeline(const std::string& file);

// What every run of the desktop program is asked beyond its pipeline: the
// run options its command line gave (`--batch=N`, `--dry-run`...), set once
// at its start.
void SetDesktopRunOptions(const RunOptions& options);

// Runs a registered pipeline interactively: DirPpl followed by its file
// name, its name as title, its type, no outside parameter values, the
// desktop program's run options. Returns RunPipeline's result.
int RunRegisteredPipeline(const _PPL& entry);

// "Импорт..." (type 1) and "Экспорт..." (type 2) with UseImp or UseExp on:
// runs the registered pipeline named by PplImp or PplExp; does nothing when
// it is not registered or the setting is off. True when a run started.
bool RunConfiguredPipeline(int type);

}  // namespace vesmar
