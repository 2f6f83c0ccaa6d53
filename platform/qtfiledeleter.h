#pragma once

#include "platform/filedeleter.h"

namespace vesk {

// Files are matched as the platform's own shell would match them: without
// regard to case on Windows, case-sensitively elsewhere; a pattern takes
// neither hidden files (dot files outside Windows) nor subdirectories. A
// symbolic link whose name matches is taken as a link only when it points to
// a file; its target, which may lie outside the directory, is never touched.
class QtFileDeleter final : public FileDeleter {
public:
    enum class Disposal {
        // Into the desktop's trash; for good where a file cannot go there.
        TrashWhereAvailable,
        ForGood,
    };

    explicit QtFileDeleter(Disposal disposal = Disposal::TrashWhereAvailable)
        : m_disposal(disposal) {}

    Status deleteFile(const QString &path) override;
    DeletionReport deleteMatching(const QString &directory, const QString &pattern) override;

private:
    // The reason path could not be removed; empty once it is gone.
    QString remove(const QString &path) const;

    Disposal m_disposal;
};

} // namespace vesk
