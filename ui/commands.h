#pragma once

#include "base/result.h"
#include "platform/filedeleter.h"

#include <QString>

#include <array>
#include <functional>

namespace vesk {

// The by-products a wash takes from the shown directory, in the order they go;
// board files are never among them.
inline constexpr std::array<const char *, 5> WashPatterns = {"*.eco", "*.fin", "*.vld", "*.srt",
                                                             "*.txt"};

// Asks the user question, Yes or No; true only for Yes.
using AskYesNo = std::function<bool(const QString &question)>;

// Deletes directory, the separator and fileName, joined as they are. A file
// the trash cannot take goes for good only when askForGood says Yes. With no
// file selected it fails naming the directory rather than asking the deleter
// to remove the directory itself.
Status deleteSelectedFile(FileDeleter &deleter, const QString &directory, const QString &fileName,
                          const AskYesNo &askForGood);

// Deletes every file of directory matching one of WashPatterns, pattern after
// pattern, then the .drl and .drr files this tool wrote (ownDrillOutputsIn),
// going on past a file that cannot be removed; the files the trash
// cannot take go for good only when askForGood, asked once about all of them,
// says Yes. The report gathers every pattern's.
DeletionReport washDirectory(FileDeleter &deleter, const QString &directory,
                             const AskYesNo &askForGood);

// One text for every file a deletion left behind, each with its reason.
QString failureMessage(const DeletionReport &report);

} // namespace vesk
