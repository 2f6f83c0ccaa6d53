/*
 * Keeps a table of numbered slots, each free or owning one reader or one writer. Opening checks
 * that the number is free and fills its slot; reads and writes then look the number up and report
 * an error if the slot holds the wrong kind. Closing commits a writer before freeing its slot,
 * while abandoning frees it with no commit. Destroying the table closes whatever is still open.
 */
#include "files/filetable.h"

namespace vesk {

namespace {

Error badNumber(int number, const char *what) {
    return Error{ErrorKind::BadArgument, "file number " + std::to_string(number) + " " + what};
}

} // namespace

FileTable::~FileTable() {
    // A destructor must not throw: should closing fail for want of memory,
    // what is left is dropped, and the writers remove their temporary files.
    try {
        (void)CloseAllFiles();
    } catch (...) {
        AbandonAllFiles();
    }
}

// Numbers start at 1 and slots at 0, so number 1 is m_files[0]. A number out of range gives null,
// which callers taking a number from outside must test.
FileTable::Entry *FileTable::entry(int number) {
    if (number < 1 || number > MaxFiles)
        return nullptr;
    return &m_files[static_cast<std::size_t>(number - 1)];
}

const FileTable::Entry *FileTable::entry(int number) const {
    return const_cast<FileTable *>(this)->entry(number);
}

// Reserves nothing: the lowest free number is returned again until an open call on it succeeds.
Result<int> FileTable::FreeFileNumber() const {
    for (int number = 1; number <= MaxFiles; ++number) {
        if (std::holds_alternative<std::monostate>(*entry(number)))
            return number;
    }
    return Error{ErrorKind::NoFreeNumber, "all 255 file numbers are in use"};
}

Status FileTable::checkFree(int number) const {
    const Entry *e = entry(number);
    if (e == nullptr)
        return badNumber(number, "is outside 1 to 255");
    if (!std::holds_alternative<std::monostate>(*e))
        return badNumber(number, "is already in use");
    return {};
}

// The number is checked before the path is touched, and the slot is filled only once opening has
// succeeded, so a failed call leaves the table as it was.
Status FileTable::OpenForInput(int number, const std::string &path) {
    if (Status free = checkFree(number); !free)
        return free;
    auto opened = ItemReader::open(path);
    if (!opened)
        return opened.error();
    *entry(number) = std::move(opened).value();
    return {};
}

Status FileTable::OpenForOutput(int number, const std::string &path) {
    if (Status free = checkFree(number); !free)
        return free;
    auto opened = ItemWriter::open(path);
    if (!opened)
        return opened.error();
    *entry(number) = std::move(opened).value();
    return {};
}

// Null for a number out of range, a free one and one open for writing alike.
ItemReader *FileTable::reader(int number) {
    Entry *e = entry(number);
    if (e == nullptr)
        return nullptr;
    auto *r = std::get_if<std::unique_ptr<ItemReader>>(e);
    return r != nullptr ? r->get() : nullptr;
}

ItemWriter *FileTable::writer(int number) {
    Entry *e = entry(number);
    if (e == nullptr)
        return nullptr;
    auto *w = std::get_if<std::unique_ptr<ItemWriter>>(e);
    return w != nullptr ? w->get() : nullptr;
}

// A number not open for reading counts as at its end, so a loop that reads until the end stops at
// once.
bool FileTable::AtEnd(int number) {
    ItemReader *r = reader(number);
    return r == nullptr || r->AtEnd();
}

Result<ItemValue> FileTable::ReadItem(int number) {
    ItemReader *r = reader(number);
    if (r == nullptr)
        return badNumber(number, "is not open for reading");
    auto item = r->ReadItem();
    if (!item)
        return item.error();
    return toItemValue(item.value());
}

Result<TextValue> FileTable::ReadLine(int number) {
    ItemReader *r = reader(number);
    if (r == nullptr)
        return badNumber(number, "is not open for reading");
    auto line = r->ReadLine();
    if (!line)
        return line.error();
    return TextValue{std::string(line.value())};
}

Status FileTable::WriteItems(int number, std::initializer_list<ItemValue> values) {
    ItemWriter *w = writer(number);
    if (w == nullptr)
        return badNumber(number, "is not open for writing");
    w->WriteItems(values);
    return {};
}

// Closing a free number in range succeeds and does nothing.
Status FileTable::CloseFile(int number) {
    Entry *e = entry(number);
    if (e == nullptr)
        return badNumber(number, "is outside 1 to 255");
    Status status;
    // The commit must come before the slot is reset, which destroys the writer. A commit that
    // returns an error still frees the number.
    if (auto *w = std::get_if<std::unique_ptr<ItemWriter>>(e))
        status = (*w)->commit();
    *e = std::monostate{};
    return status;
}

// One failure does not stop the rest: if 2 and 5 fail, the others are still closed and the error
// of 2 is returned.
Status FileTable::CloseAllFiles() {
    Status first;
    for (int number = 1; number <= MaxFiles; ++number) {
        Status status = CloseFile(number);
        if (first.ok() && !status.ok())
            first = status;
    }
    return first;
}

// Free numbers and those out of range are passed over silently, so guardFailures() may call this
// for each number that was not open before.
void FileTable::AbandonFile(int number) noexcept {
    if (Entry *e = entry(number))
        *e = std::monostate{};
}

void FileTable::AbandonAllFiles() noexcept {
    for (Entry &e : m_files)
        e = std::monostate{};
}

bool FileTable::isOpen(int number) const {
    const Entry *e = entry(number);
    return e != nullptr && !std::holds_alternative<std::monostate>(*e);
}

int FileTable::openCount() const {
    int count = 0;
    for (const Entry &e : m_files)
        count += std::holds_alternative<std::monostate>(e) ? 0 : 1;
    return count;
}

} // namespace vesk
