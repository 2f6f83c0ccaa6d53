/*
 * Builds an output file under a temporary name and renames it over the target once it is complete.
 * open() checks the target and creates the temporary file; bytes then reach the stream through
 * writeToStream(), from the caller or from a background thread. The first failure stays in
 * m_failed and m_reason, later writes are dropped, and finishWriting() reports it. The thread
 * shares the stream and these fields without a lock, so the other methods join it before they
 * touch them.
 */
#include "files/itemwriter.h"

#include "base/nativepath.h"
#include "files/outputnames.h"
#include "system/filesync.h"

#include <cerrno>
#include <system_error>
#include <utility>

namespace vesk {

namespace {

bool isWritable(std::filesystem::perms granted) {
    using std::filesystem::perms;
    return (granted & (perms::owner_write | perms::group_write | perms::others_write)) !=
           perms::none;
}

} // namespace

Result<std::unique_ptr<ItemWriter>> ItemWriter::open(const std::string &path) {
    std::error_code ec;
    auto target = toFsPath(path);
    const auto parent = target.parent_path();
    if (!parent.empty() && !std::filesystem::is_directory(parent, ec))
        return Error{ErrorKind::NotFound, path + ": its directory does not exist"};
    const auto status = std::filesystem::status(target, ec);
    if (std::filesystem::is_directory(status))
        return Error{ErrorKind::CannotOpen, path + ": is a directory, not a file"};
    // On POSIX systems a rename needs write permission on the directory, not on the file, so
    // without this check a read-only target would be replaced.
    if (std::filesystem::exists(status) && !isWritable(status.permissions()))
        return Error{ErrorKind::CannotOpen, path + ": cannot be written: the file is read-only"};

    auto temporary = temporaryNameFor(target);
    // Registered before it exists, so that no moment is left in which an
    // ending signal would leave it behind.
    RemovedOnSignal removedOnSignal(temporary);
    // Cleared so that the reason reported below cannot be one left over from an earlier call.
    errno = 0;
    std::ofstream stream;
    stream.rdbuf()->pubsetbuf(nullptr, 0); // the writer has a buffer of its own
    stream.open(temporary, std::ios::binary | std::ios::trunc);
    if (!stream)
        return Error{ErrorKind::CannotOpen, path + ": cannot be written: " + lastSystemReason()};
    auto writer = std::make_unique<ItemWriter>(Opened{}, path, std::move(target),
                                               std::move(temporary), std::move(stream));
    writer->m_removedOnSignal = std::move(removedOnSignal);
    return writer;
}

ItemWriter::ItemWriter(Opened, std::string path, std::filesystem::path target,
                       std::filesystem::path temporary, std::ofstream stream)
    : BufferedOutput(FlushSize), m_path(std::move(path)), m_target(std::move(target)),
      m_temporary(std::move(temporary)), m_stream(std::move(stream)) {}

// A writer destroyed before commit() or placed() removes its temporary file. abandon() also joins
// the thread, since destroying a joinable std::thread ends the program.
ItemWriter::~ItemWriter() {
    abandon();
}

void ItemWriter::writeInBackground(std::vector<Block> blocks) {
    waitForBackground();
    // Bytes still in the buffer were written earlier, so they must reach the file ahead of the
    // blocks.
    flush();
    m_background = std::move(blocks);
    // Each block is given back as soon as it is written, so that the file's
    // pages can take its memory rather than memory never touched before.
    const auto writeAll = [this] {
        for (Block &block : m_background) {
            // Calls writeToStream() directly because flush() and writeThrough() join the
            // background thread, which would here be joining itself.
            writeToStream(std::string_view(block.bytes.data(), block.size));
            block.bytes = ByteBuffer();
        }
        // Nothing more is written after these blocks as a rule: the disk
        // may take them while the caller writes its other files.
        if (!m_failed)
            startWritingToDisk(m_temporary);
    };
    try {
        m_backgroundThread = std::thread(writeAll);
    } catch (const std::system_error &) {
        writeAll();
        m_background.clear();
    }
}

void ItemWriter::restart() {
    waitForBackground();
    m_used = 0;
    m_written = 0;
    m_failed = false;
    m_reason.clear();
    // A stream in a failed state ignores seekp(), so its state is reset first.
    m_stream.clear();
    std::error_code ec;
    errno = 0;
    // Seeking back is not enough: after 5000 bytes, a new output of 3000 would keep 2000 old ones
    // at its end, so the file is also cut to zero length.
    if (!m_stream.seekp(0)) {
        m_failed = true;
        m_reason = lastSystemReason();
    } else if (std::filesystem::resize_file(m_temporary, 0, ec); ec) {
        m_failed = true;
        m_reason = ec.message();
    }
}

void ItemWriter::waitForBackground() noexcept {
    if (m_backgroundThread.joinable()) {
        m_backgroundThread.join();
        m_background.clear();
    }
}

// A number takes a sign column (a space when not negative), its digits and one space; text goes
// out as it is and an empty value adds nothing. The values 1.5, -2 and "M" give " 1.5 -2 M" before
// the line end.
void ItemWriter::WriteItems(std::initializer_list<ItemValue> values) {
    for (const ItemValue &value : values) {
        if (const auto *number = std::get_if<NumberValue>(&value); number != nullptr) {
            char sign = number->isNegative() ? '-' : ' ';
            writeRaw(std::string_view(&sign, 1));
            writeRaw(number->magnitude());
            writeRaw(" ");
        } else if (const auto *text = std::get_if<TextValue>(&value); text != nullptr) {
            writeRaw(text->text);
        }
    }
    writeRaw("\r\n");
}

void ItemWriter::flush() {
    waitForBackground();
    writeToStream(std::string_view(m_buffer.data(), m_used));
    m_used = 0;
}

// Large blocks go to the file at once rather than through the buffer.
void ItemWriter::writeThrough(std::string_view bytes) {
    flush();
    writeToStream(bytes);
}

void ItemWriter::writeToStream(std::string_view bytes) {
    if (bytes.empty() || m_failed)
        return;
    errno = 0;
    m_stream.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    m_written += bytes.size();
    if (!m_stream) {
        m_failed = true;
        m_reason = lastSystemReason(); // before anything else can change errno
    }
}

std::uint64_t ItemWriter::skipRegion(std::uint64_t size) {
    flush();
    const std::uint64_t offset = m_written;
    // m_written doubles as the file offset: with 100 bytes written, a gap of 50 returns 100 and
    // the next write lands at 150. Seeking alone does not lengthen the file; a later write does.
    m_written += size;
    if (!m_failed && !m_stream.seekp(static_cast<std::streamoff>(m_written))) {
        m_failed = true;
        m_reason = lastSystemReason();
    }
    return offset;
}

Status ItemWriter::finishWriting() {
    // Once finished, a further call does nothing, so commit() can follow a separate
    // finishWriting() and go straight to the rename.
    if (!m_open || m_finished)
        return {};
    flush();
    errno = 0;
    m_stream.close();
    if (!m_failed && m_stream.fail()) {
        m_failed = true;
        m_reason = lastSystemReason();
    }
    if (!m_failed) {
        if (Status synced = syncFile(m_temporary); !synced) {
            m_failed = true;
            m_reason = synced.error().message;
        }
    }
    if (m_failed) {
        abandon();
        return Error{ErrorKind::WriteFailed, m_path + ": cannot be written: " + m_reason};
    }
    m_finished = true;
    return {};
}

// An error from the directory sync comes after the rename, so the target already has its new
// content by then; the earlier errors leave it as it was.
Status ItemWriter::commit() {
    if (!m_open)
        return {};
    if (Status finished = finishWriting(); !finished)
        return finished;
    m_open = false;
    // The replacement keeps the permissions of the file it replaces.
    std::error_code ec;
    const auto old = std::filesystem::status(m_target, ec);
    if (!ec && std::filesystem::is_regular_file(old))
        std::filesystem::permissions(m_temporary, old.permissions(), ec);
    ec.clear();
    std::filesystem::rename(m_temporary, m_target, ec);
    if (ec) {
        // A separate code, so that ec still holds the rename's reason for the message.
        std::error_code ignored;
        std::filesystem::remove(m_temporary, ignored);
        m_removedOnSignal.release();
        return Error{ErrorKind::WriteFailed, m_path + ": cannot be replaced: " + ec.message()};
    }
    m_removedOnSignal.release();
    // The rename itself is on the disk only once the directory is.
    if (Status synced = syncDirectory(m_target.parent_path()); !synced)
        return Error{ErrorKind::WriteFailed,
                     m_path + ": cannot be flushed to disk: " + synced.error().message};
    return {};
}

// Repeated calls are harmless: m_open lets only the first one remove the file. The stream is
// closed before that because Windows refuses to remove a file that is held open.
void ItemWriter::abandon() noexcept {
    waitForBackground();
    if (!m_open)
        return;
    m_open = false;
    if (!m_finished)
        m_stream.close();
    std::error_code ec;
    std::filesystem::remove(m_temporary, ec);
    m_removedOnSignal.release();
}

void ItemWriter::placed() noexcept {
    waitForBackground();
    // Keeps the destructor's abandon() from removing anything at the temporary path.
    m_open = false;
    m_removedOnSignal.release();
}

} // namespace vesk
