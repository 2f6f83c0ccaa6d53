#pragma once

#include "base/result.h"
#include "files/bytebuffer.h"
#include "files/itemvalue.h"
#include "system/endingsignals.h"

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <memory>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace vesk {

// Writes one text file through a large buffer into a temporary file beside
// the target. Only commit() puts it in the target's place, in one rename
// after its content is on the disk, so a failed or interrupted write, a kill
// or a power cut never leaves a half-written file, and an existing file stays
// as it was until its replacement is complete. A set of outputs is put in
// place together by OutputSet instead.
class ItemWriter final : public BufferedOutput {
public:
    static Result<std::unique_ptr<ItemWriter>> open(const std::string &path);
    ~ItemWriter();

    ItemWriter(const ItemWriter &) = delete;
    ItemWriter &operator=(const ItemWriter &) = delete;

    // The values one after another, then CR LF.
    void WriteItems(std::initializer_list<ItemValue> values);
    // Bytes exactly as given, for callers that build whole lines themselves.
    void writeRaw(std::string_view bytes) {
        if (bytes.size() >= FlushSize) {
            writeThrough(bytes);
            return;
        }
        writeBytes(bytes);
    }

    // Bytes gathered elsewhere, handed over whole.
    struct Block {
        ByteBuffer bytes;
        std::size_t size = 0;
    };
    // Writes the blocks after what was written so far, on a thread of the
    // writer's own, while the caller goes on with other work; whatever the
    // writer is asked next waits for that thread first. Where no thread can
    // start they are written at once.
    void writeInBackground(std::vector<Block> blocks);

    // Forgets everything written so far, as if the writer had just been
    // opened: for bytes written ahead that turned out not to be wanted.
    void restart();

    Status commit();
    void abandon() noexcept;
    // The first half of commit(): everything written is in the temporary
    // file and on the disk, or the reason why not (the temporary file is then
    // gone); the target is not touched yet.
    Status finishWriting();
    // For OutputSet: the finished temporary file has been renamed into place
    // (or removed); nothing is left to clean up.
    void placed() noexcept;

    // For writing parts of the output on several threads at once: leaves a
    // gap of size bytes after what was written so far, to be filled through
    // the temporary file, and returns where it begins.
    std::uint64_t skipRegion(std::uint64_t size);

    const std::string &path() const { return m_path; }
    const std::filesystem::path &target() const { return m_target; }
    const std::filesystem::path &temporaryPath() const { return m_temporary; }

    static constexpr std::size_t FlushSize = std::size_t(1) << 20;

    struct Opened {}; // lets open() use make_unique with the private state below
    ItemWriter(Opened, std::string path, std::filesystem::path target,
               std::filesystem::path temporary, std::ofstream stream);

private:
    void flush() override;
    void writeThrough(std::string_view bytes);
    void writeToStream(std::string_view bytes);
    void waitForBackground() noexcept;

    std::string m_path;
    std::filesystem::path m_target;
    std::filesystem::path m_temporary;
    std::ofstream m_stream;
    RemovedOnSignal m_removedOnSignal;
    std::uint64_t m_written = 0; // bytes handed to the stream
    std::string m_reason;
    bool m_failed = false;
    bool m_open = true;
    bool m_finished = false;         // written and closed, not yet in place
    std::vector<Block> m_background; // what the thread below writes
    std::thread m_backgroundThread;
};

} // namespace vesk
