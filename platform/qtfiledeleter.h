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
        // Into the desktop's trash; a file it cannot take is kept.
        TrashWhereAvailable,
        // For good, as on a desktop without a trash.
        ForGood,
    };

    explicit QtFileDeleter(Disposal disposal = Disposal::TrashWhereAvailable)
        : m_disposal(disposal) {}

    Result<Removal> deleteFile(const QString &path) override;
    DeletionReport deleteMatching(const QString &directory, const QString &pattern) override;
    Status deleteForGood(const QString &path) override;

private:
    // What became of path; reason says why it could not be removed at all.
    struct Outcome {
        Removal removal = Removal::Removed;
        QString reason;
    };
    Outcome remove(const QString &path) const;

    Disposal m_disposal;
};

} // namespace vesk
