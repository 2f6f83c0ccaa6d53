/*
 * Knows a Gerber file by its first bytes; a file shorter than the buffer is compared by the count
 * that was really read.
 */
#include "fab/owngerber.h"

#include "base/nativepath.h"
#include "fab/gerberwriter.h"

#include <fstream>
#include <string_view>

namespace vesk {

bool isOwnGerberFile(const std::string &path) {
    std::ifstream in(toFsPath(path), std::ios::binary);
    if (!in)
        return false;
    char head[64];
    in.read(head, sizeof head);
    const std::string_view text(head, static_cast<std::size_t>(in.gcount()));
    return text.starts_with(GerberFirstLine);
}

} // namespace vesk
