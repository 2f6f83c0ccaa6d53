/*
 * Packs records into a stream of varints and inline texts, and reads them back. The bytes do not
 * say which field they hold, so each read function must take exactly what its write function put,
 * in the same order. Lines are stored as distances, which makes a record readable only after those
 * before it, back to a mark. Each mark therefore keeps the line to count on from.
 */
#include "board/boardpart.h"

#include <cstring>

namespace vesk {

namespace {

// A number's token (see RecordStream::putNumber).
constexpr std::uint64_t AbsentToken = 0;
constexpr std::uint64_t WideToken = 1;

} // namespace

void RecordStream::begin(std::uint32_t line, unsigned flags) {
    // put() checks no bounds, so the room for a record's numbers is made here, before the first of
    // them.
    if (m_used + RecordRoom > m_bytes.size())
        m_bytes.grow(m_used + RecordRoom, m_used);
    // Taken before the record is written and before m_lastLine moves on, so a reader starting here
    // adds this record's distance to the right line.
    if (m_count % MarkEvery == 0)
        m_marks.push_back({m_used, m_lastLine});
    ++m_count;
    put((std::uint64_t(line - m_lastLine) << 3) | flags);
    m_lastLine = line;
}

void RecordStream::putText(std::string_view text, bool cut) {
    // RecordRoom is asked for again on top of the text, as numbers may follow it unchecked.
    if (m_used + text.size() + RecordRoom > m_bytes.size())
        m_bytes.grow(m_used + text.size() + RecordRoom, m_used);
    put((std::uint64_t(text.size()) << 1) | (cut ? 1 : 0));
    std::memcpy(m_bytes.data() + m_used, text.data(), text.size());
    m_used += text.size();
}

StreamReader::StreamReader(const RecordStream &stream, std::size_t record) {
    const RecordStream::Mark &mark = stream.markBefore(record);
    m_at = stream.bytes() + mark.offset;
    m_line = mark.line;
    // Reading starts at the mark, not at the record asked for: for record 70 it starts at 64, and
    // the caller must read six records to reach it.
    m_record = record / RecordStream::MarkEvery * RecordStream::MarkEvery;
}

std::uint32_t StreamReader::beginRecord(unsigned &flags) {
    const std::uint64_t token = take();
    flags = static_cast<unsigned>(token & 7);
    m_line += static_cast<std::uint32_t>(token >> 3);
    ++m_record;
    return m_line;
}

NumberCode StreamReader::takeNumber() {
    const std::uint64_t token = take();
    if (token == AbsentToken)
        return AbsentNumber;
    if (token == WideToken)
        return wideNumberCode(static_cast<std::uint32_t>(take()));
    const auto zigzag = static_cast<std::uint32_t>(token - 2);
    // Undoes the zigzag: -3 was written as 5 + 2 = 7; here 5 gives 2 with all bits flipped, which
    // is -3 again.
    const auto value = static_cast<std::int32_t>((zigzag >> 1) ^ (~(zigzag & 1) + 1));
    return wholeNumberCode(value);
}

BoardText StreamReader::takeText() {
    const std::uint64_t token = take();
    const auto size = static_cast<std::size_t>(token >> 1);
    // The view points into the stream's own bytes and lasts only as long as they stay in place.
    const BoardText text{{reinterpret_cast<const char *>(m_at), size}, (token & 1) != 0};
    m_at += size;
    return text;
}

namespace {

// The third flag bit; the two below it hold a pad's keywordAfter.
constexpr unsigned FFormFlag = 4;

RecordLine lineOf(std::uint32_t line, unsigned flags) {
    return {line | ((flags & FFormFlag) != 0 ? RecordLine::FForm : 0)};
}

} // namespace

void writePad(RecordStream &stream, const PadRecord &pad) {
    stream.begin(pad.line.line(), (pad.line.fForm() ? FFormFlag : 0) | pad.keywordAfter);
    for (const NumberCode code : pad.fields)
        stream.putNumber(code);
    stream.putText(pad.name.text, pad.name.cut);
}

void readPad(StreamReader &reader, PadRecord &pad) {
    unsigned flags = 0;
    const std::uint32_t line = reader.beginRecord(flags);
    pad.line = lineOf(line, flags);
    pad.keywordAfter = static_cast<std::uint8_t>(flags & 3);
    for (NumberCode &code : pad.fields)
        code = reader.takeNumber();
    pad.name = reader.takeText();
}

void writeTrack(RecordStream &stream, const TrackRecord &track) {
    stream.begin(track.line.line(), track.line.fForm() ? FFormFlag : 0);
    for (const NumberCode code : track.fields)
        stream.putNumber(code);
}

void readTrack(StreamReader &reader, TrackRecord &track) {
    unsigned flags = 0;
    const std::uint32_t line = reader.beginRecord(flags);
    track.line = lineOf(line, flags);
    for (NumberCode &code : track.fields)
        code = reader.takeNumber();
}

void writeComponent(RecordStream &stream, const ComponentRecord &component) {
    stream.begin(component.line.line(), 0);
    for (const BoardText &text : component.texts)
        stream.putText(text.text, text.cut);
    for (const NumberCode code : component.fields)
        stream.putNumber(code);
    stream.put(component.endLine == 0 ? 0 : component.endLine - component.line.line() + 1);
    for (std::size_t i = 0; i < ComponentParts; ++i) {
        stream.put(component.begin[i]);
        // The end is stored as a count from begin, which is mostly a shorter varint: 500 and 508
        // become 500 and 8.
        stream.put(component.end[i] - component.begin[i]);
    }
}

void readComponent(StreamReader &reader, ComponentRecord &component) {
    unsigned flags = 0;
    const std::uint32_t line = reader.beginRecord(flags);
    component.line = lineOf(line, flags);
    for (BoardText &text : component.texts)
        text = reader.takeText();
    for (NumberCode &code : component.fields)
        code = reader.takeNumber();
    const auto endLine = static_cast<std::uint32_t>(reader.take());
    component.endLine = endLine == 0 ? 0 : line + endLine - 1;
    for (std::size_t i = 0; i < ComponentParts; ++i) {
        component.begin[i] = static_cast<std::uint32_t>(reader.take());
        component.end[i] = component.begin[i] + static_cast<std::uint32_t>(reader.take());
    }
}

} // namespace vesk
