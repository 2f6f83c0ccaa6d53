#pragma once

#include "platform/fileopendialog.h"

namespace vesk {

class Drives;
class FileDeleter;
class FileSaveDialog;
class Launcher;
class MessageBoxes;
class ProgramEnd;
class Screen;

// What the desktop provides to both windows, gathered once: the Qt services
// in app/, doubles in the tests. The services outlive the windows.
struct Desktop {
    MessageBoxes &messageBoxes;
    const Screen &screen;
    Drives &drives;
    Launcher &launcher;
    FileDeleter &deleter;
    ProgramEnd &programEnd;
    // Asks where an export goes.
    FileSaveDialog &saveDialog;
    // Makes each window's file-open dialog, parented to that window.
    FileOpenDialogFactory makeDialog;
};

} // namespace vesk
