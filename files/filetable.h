#pragma once

#include "base/result.h"
#include "files/itemreader.h"
#include "files/itemwriter.h"

#include <array>
#include <initializer_list>
#include <memory>
#include <string>
#include <variant>

namespace vesk {

// The program's one table of open text files, keyed by file numbers 1 to 255.
// It is made once per run and handed down by reference; a test makes its own.
class FileTable {
public:
    static constexpr int MaxFiles = 255;

    FileTable() = default;
    FileTable(const FileTable &) = delete;
    FileTable &operator=(const FileTable &) = delete;
    // Whatever is still open is closed and its output put in place.
    ~FileTable();

    Result<int> FreeFileNumber() const;
    Status OpenForInput(int number, const std::string &path);
    Status OpenForOutput(int number, const std::string &path);

    bool AtEnd(int number);
    Result<ItemValue> ReadItem(int number);
    Result<TextValue> ReadLine(int number);
    Status WriteItems(int number, std::initializer_list<ItemValue> values);

    Status CloseFile(int number);
    // Closes every file, whoever opened it; reports the first failure.
    Status CloseAllFiles();
    // Closes a file without putting its output in place: a failed operation
    // leaves the old file as it was.
    void AbandonFile(int number) noexcept;
    void AbandonAllFiles() noexcept;

    bool isOpen(int number) const;
    int openCount() const;
    // Direct access for loops over millions of items.
    ItemReader *reader(int number);
    ItemWriter *writer(int number);

private:
    using Entry =
        std::variant<std::monostate, std::unique_ptr<ItemReader>, std::unique_ptr<ItemWriter>>;
    Entry *entry(int number);
    const Entry *entry(int number) const;
    Status checkFree(int number) const;

    std::array<Entry, MaxFiles> m_files;
};

} // namespace vesk
