#pragma once

#include "base/result.h"
#include "drillfiles/sortedlist.h"
#include "files/filetable.h"
#include "files/itemwriter.h"
#include "files/outputset.h"

#include <optional>
#include <string>
#include <vector>

namespace vesk {

// The files one conversion writes, as one set: the point, sorted and final
// files, and any further output added to the set. Each is open in the file
// table under a number of its own until the set is committed, which puts
// them all in place, or abandoned, which leaves every existing file as it
// was. Files of the table that belong to others are never touched. A set
// that is neither committed nor abandoned is abandoned when it goes. From
// its first output to its commit or abandon the set is claimed (OutputSet):
// no other conversion writes the same files meanwhile.
class DrillOutputs {
public:
    explicit DrillOutputs(FileTable &files) : m_files(&files) {}
    ~DrillOutputs() { abandon(); }
    DrillOutputs(DrillOutputs &&other) noexcept;
    DrillOutputs &operator=(DrillOutputs &&other) noexcept;
    DrillOutputs(const DrillOutputs &) = delete;
    DrillOutputs &operator=(const DrillOutputs &) = delete;

    // Opens one more output of the set, under the lowest free file number.
    Result<ItemWriter *> add(const std::string &path);

    // The board the outputs are made from (its plain file name): whatever a
    // record left beside them says, the set never touches it. Before add().
    void protectBoard(std::string boardName) { m_boardName = std::move(boardName); }
    // What the set's settling left alone, for the user to hear of.
    std::vector<std::string> warnings() const {
        return m_set ? m_set->warnings() : std::vector<std::string>();
    }

    // The point file comes first, then the sorted and final files.
    Status openPointFile(const std::string &txtPath);
    Status openSortedAndFinal(const std::string &srtPath, const std::string &finPath);
    ItemWriter &points() { return *m_outputs[PointFile].writer; }

    // Writes every entry of list, in sorted order, to the sorted and the final
    // file: a large list in pieces at once, each straight to its place.
    Status writeSortedEntries(SortedList &list);

    // Puts every output of the set in place and closes them, all or none:
    // on a failure every target is as it was.
    Status commit();
    void abandon();

    std::size_t size() const { return m_outputs.size(); }

private:
    enum Role : std::size_t { PointFile };
    struct Output {
        int number;
        ItemWriter *writer;
    };

    FileTable *m_files;
    std::vector<Output> m_outputs;
    std::optional<OutputSet> m_set;
    std::string m_boardName;
    // Where the sorted file stands in m_outputs, the final file after it:
    // outputs added before them move them on.
    std::size_t m_sortedAt = 1;
};

} // namespace vesk
