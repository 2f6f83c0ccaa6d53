/*
 * Gives each pad, via, track and arc an index into one shared list of net names. Contacts are
 * first joined into groups of touching copper; then pads and vias take their own nets from the
 * netlist and offer them to their group, and the best-ranked offer names it. Tracks and arcs come
 * last, because they read the name their group ended up with.
 */
#include "ui/boardnets.h"

#include "board/boardmodel.h"
#include "fab/copperconnect.h"
#include "fab/netlist.h"

#include <algorithm>
#include <unordered_map>

namespace vesk {

namespace {} // namespace

// The pointer leads into names, so it holds only as long as that list is neither changed nor
// destroyed. An index past the end of its list gives nullptr, as None does.
const std::string *BoardNets::netOf(SourceRef source) const {
    const std::vector<std::uint32_t> *list = nullptr;
    switch (source.kind) {
    case SourceKind::Pad:
        list = &pads;
        break;
    case SourceKind::Via:
        list = &vias;
        break;
    case SourceKind::Track:
        list = &tracks;
        break;
    case SourceKind::Arc:
        list = &arcs;
        break;
    default:
        return nullptr;
    }
    if (source.index >= list->size() || (*list)[source.index] == None)
        return nullptr;
    return &names[(*list)[source.index]];
}

BoardNets boardNets(const BoardModel &model, const CopperConnection &copper,
                    const Netlist &netlist) {
    BoardNets nets;
    std::unordered_map<std::string, std::uint32_t> known;
    const auto intern = [&](const std::string &name) {
        // The size before the push is the new name's index, which keeps known and names in step:
        // GND gets 0, VCC 1, and a second GND 0 again.
        const auto [at, added] = known.try_emplace(name, std::uint32_t(nets.names.size()));
        if (added)
            nets.names.push_back(name);
        return at->second;
    };
    // Where two nets' pins share copper, the first in the blocks' order
    // names it, as the netlist names a via there; derived nets are one a
    // group, so any pin's will do.
    std::unordered_map<std::string, std::size_t> rank;
    if (netlist.fromNetdef) {
        std::size_t n = 0;
        // A name that comes twice keeps its first rank; the count still moves on, which leaves a
        // gap but keeps the order.
        for (const NetView net : model.nets())
            rank.try_emplace(std::string(net.name().text), n++);
    }
    // The largest value, so an unranked name never passes the strict comparison in offer() and
    // cannot name a group.
    constexpr std::size_t Unranked = static_cast<std::size_t>(-1);
    const auto rankOf = [&](const std::string &name) {
        if (!netlist.fromNetdef)
            return name == "N/C" ? Unranked : 0;
        const auto found = rank.find(name);
        return found == rank.end() ? Unranked : found->second;
    };

    CopperGroups groups(copper.items.size());
    for (const CopperContact &contact : copper.contacts)
        groups.join(contact.first, contact.second);
    std::vector<std::uint32_t> groupNet(copper.items.size(), BoardNets::None);
    std::vector<std::size_t> groupRank(copper.items.size(), Unranked);
    // Needs all contacts joined first, since a later join could change the root. With GND ranked 0
    // and VCC 1, a group offered VCC and then GND ends as GND; on equal ranks the first offer
    // stays.
    const auto offer = [&](std::size_t item, const std::string &name) {
        const std::size_t root = groups.root(item);
        const std::size_t r = rankOf(name);
        if (r < groupRank[root]) {
            groupRank[root] = r;
            groupNet[root] = intern(name);
        }
    };

    nets.pads.assign(copper.padItem.size(), BoardNets::None);
    for (std::size_t p = 0; p < copper.padItem.size() && p < netlist.padNet.size(); ++p) {
        if (copper.padItem[p] == CopperConnection::NoItem || netlist.padNet[p].empty())
            continue;
        // The pad keeps its own net even where its group ends up with another name.
        nets.pads[p] = intern(netlist.padNet[p]);
        offer(copper.padItem[p], netlist.padNet[p]);
    }
    nets.vias.assign(copper.viaItem.size(), BoardNets::None);
    for (std::size_t v = 0; v < copper.viaItem.size() && v < netlist.viaNet.size(); ++v) {
        if (copper.viaItem[v] == CopperConnection::NoItem || netlist.viaNet[v].empty())
            continue;
        nets.vias[v] = intern(netlist.viaNet[v]);
        offer(copper.viaItem[v], netlist.viaNet[v]);
    }
    nets.tracks.assign(model.tracks().size(), BoardNets::None);
    nets.arcs.assign(model.arcs().size(), BoardNets::None);
    for (std::size_t i = 0; i < copper.items.size(); ++i) {
        const CopperItem &item = copper.items[i];
        if (item.kind != CopperKind::Track && item.kind != CopperKind::Arc)
            continue;
        std::vector<std::uint32_t> &list = item.kind == CopperKind::Track ? nets.tracks : nets.arcs;
        if (item.index >= list.size())
            continue;
        const std::uint32_t net = groupNet[groups.root(i)];
        // "N/C" enters names only when some track or arc needs it.
        list[item.index] = net == BoardNets::None ? intern("N/C") : net;
    }
    return nets;
}

} // namespace vesk
