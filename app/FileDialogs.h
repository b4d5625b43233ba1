// Qt's own file dialog in the interface language: in the Russian interface
// the default locale is Russian (type descriptions, dates and sizes follow
// it), the few texts Qt's Russian translation lacks come from here, and every
// file dialog of the program opens large enough to show its columns.
#pragma once

class QFileDialog;

namespace vesmar {

// Makes the default locale follow the interface language (`english`: the
// English texts are in force) and, for Russian, installs the texts Qt's
// Russian translation lacks. Needs the application object; called again
// when the language changes.
void SelectInterfaceLocale(bool english);

// Gives a file dialog its size and its columns in the default locale; call
// before exec().
void PrepareFileDialog(QFileDialog& dialog);

}  // namespace vesmar
