// The three menu commands that start a run of a registered pipeline: any
// pipeline ("Весмар..."), the import pipeline ("Импорт...") and the export
// pipeline ("Экспорт..."). Each clears the abort flag first and ends in
// RunPipeline with the entry's path (DirPpl + file), its name as title, its
// type, interactively and without outside parameter values.
#pragma once

class QWidget;

namespace vesmar {

// "Весмар...": the picker over every registered pipeline, then the run.
void RunAnyPipelineCommand(QWidget* parent);

// "Импорт..." (type 1) and "Экспорт..." (type 2). With UseImp / UseExp on,
// the registered pipeline named by PplImp / PplExp runs at once (nothing
// happens when it is not registered); otherwise the picker offers the
// pipelines of that type with that one preselected.
void RunTypedPipelineCommand(QWidget* parent, int type);

}  // namespace vesmar
