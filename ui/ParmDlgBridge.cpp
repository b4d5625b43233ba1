#include "ui/ParmDlgBridge.h"

namespace vesmar {

// Until the parameters dialog is in the tree, the text stays as it is.
bool EditParametersText(QWidget*, QString&) {
    return false;
}

}  // namespace vesmar
