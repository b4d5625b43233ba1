// Command numbers of the desktop program. Every menu item, toolbar button and
// accelerator names its command by one of these numbers; each QAction of the
// main window carries it as its objectName "cmd<number>" and in its data().
#pragma once

namespace vesmar {

enum Command : unsigned {
    kCmdSettings = 32770,
    kCmdVesmar = 32771,
    kCmdExport = 32772,
    kCmdImport = 32773,
    kCmdProfiles = 32774,
    kCmdRowAdd = 32790,
    kCmdRowRefresh = 32791,
    kCmdRowSave = 32792,
    kCmdRowEdit = 32793,
    kCmdRowDelete = 32794,
    kCmdRowFirst = 32795,
    kCmdRowPrevious = 32796,
    kCmdRowNext = 32797,
    kCmdRowLast = 32798,
    kCmdRowClose = 32799,
    kCmdExchangeStart = 32821,
    kCmdExchangeStop = 32822,
    kCmdCustomizeMain = 32829,
    kCmdViewProfilesBar = 32830,
    kCmdCustomizeProfiles = 32831,
    kCmdFileNew = 57600,
    kCmdFileOpen = 57601,
    kCmdFileClose = 57602,
    kCmdFileSave = 57603,
    kCmdFileSaveAs = 57604,
    kCmdFilePageSetup = 57605,
    kCmdFilePrintSetup = 57606,
    kCmdFilePrint = 57607,
    kCmdClear = 57632,
    kCmdCopy = 57634,
    kCmdCut = 57635,
    kCmdFind = 57636,
    kCmdPaste = 57637,
    kCmdReplace = 57641,
    kCmdSelectAll = 57642,
    kCmdUndo = 57643,
    kCmdWindowArrange = 57649,
    kCmdWindowCascade = 57650,
    kCmdWindowTile = 57651,
    kCmdAbout = 57664,
    kCmdExit = 57665,
    kCmdHelpIndex = 57667,
    kCmdHelpContext = 57669,
    kCmdViewMainBar = 59392,
    kCmdViewStatusBar = 59393,
};

// The file and edit commands that act on the active document window.
inline bool IsDocumentCommand(unsigned command) {
    switch (command) {
        case kCmdFileClose:
        case kCmdFileSave:
        case kCmdFileSaveAs:
        case kCmdFilePageSetup:
        case kCmdFilePrint:
        case kCmdUndo:
        case kCmdCut:
        case kCmdCopy:
        case kCmdPaste:
        case kCmdClear:
        case kCmdSelectAll:
        case kCmdFind:
        case kCmdReplace:
            return true;
        default:
            return false;
    }
}

}  // namespace vesmar
