#pragma once

#include <QString>

#include <functional>
#include <memory>

class QWidget;

namespace vesk {

// The desktop's file-open dialog, with the members a window sets before each
// showing. Whatever is set stays set for the showings after it.
class FileOpenDialog {
public:
    // The Flags bit that hides the read-only check box.
    static constexpr int HideReadOnly = 4;

    virtual ~FileOpenDialog() = default;

    // Kept for the callers that ask for it; every cancel is reported by
    // ShowOpen's result whatever its value.
    bool CancelError = false;
    int Flags = 0;
    // Description and pattern pairs, each followed by "|":
    // "All Files (*.*)|*.*|Text Files(*.txt)|*.txt|".
    QString Filter;
    // Which pair is selected when the dialog opens, counted from 1.
    int FilterIndex = 0;
    // After a chosen file: its full path, with the platform's separators.
    QString FileName;

    // Shows the dialog and returns when the user has closed it: true when a
    // file was chosen (FileName then holds it), false on a cancel, which
    // leaves FileName as it was.
    virtual bool ShowOpen() = 0;
};

// Makes the dialog a window keeps for its lifetime, parented to that window.
using FileOpenDialogFactory = std::function<std::unique_ptr<FileOpenDialog>(QWidget *parent)>;

} // namespace vesk
