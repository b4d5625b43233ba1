// The card's way into the parameters dialog.
#pragma once

#include <QString>

class QWidget;

namespace vesmar {

// Opens the parameters dialog on `text`; true with the new text on OK.
bool EditParametersText(QWidget* parent, QString& text);

}  // namespace vesmar
