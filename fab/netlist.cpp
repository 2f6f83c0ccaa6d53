/*
 * Gives each pad on copper and each via a net name, worked out from the groups that touching
 * copper items form. When the board lists nets, their members are matched to pads by pin name, and
 * copper is checked against them for shorts and opens. When it lists none, the groups themselves
 * become nets, named after a pin or a place. Pads are known by their board index throughout, so
 * pins, net names and places run in parallel, and all contacts are joined before the final groups
 * are asked for.
 */
#include "fab/netlist.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <set>
#include <sstream>

namespace vesk {

using fabgeometry::Point;

namespace {

// Rounds to a thousandth, then prints with the stream's default six significant digits, without
// trailing zeros: 1625.50 gives "1625.5".
std::string coordinate(double mil) {
    std::ostringstream out;
    out << std::round(mil * 1000) / 1000;
    return out.str();
}

} // namespace

// Compares runs of digits by value and other characters by byte, so "R2" comes before "R10".
// Distinct strings do not tie: "R02" and "R2" match in the loop and the plain comparison at the
// end puts "R02" first.
bool naturalLess(std::string_view a, std::string_view b) {
    std::size_t i = 0;
    std::size_t j = 0;
    const auto digit = [](char c) {
        return c >= '0' && c <= '9';
    };
    while (i < a.size() && j < b.size()) {
        if (digit(a[i]) && digit(b[j])) {
            std::size_t ei = i;
            std::size_t ej = j;
            while (ei < a.size() && digit(a[ei]))
                ++ei;
            while (ej < b.size() && digit(b[ej]))
                ++ej;
            std::string_view da = a.substr(i, ei - i);
            std::string_view db = b.substr(j, ej - j);
            while (da.size() > 1 && da[0] == '0')
                da.remove_prefix(1);
            while (db.size() > 1 && db[0] == '0')
                db.remove_prefix(1);
            // Without leading zeros the longer run is the larger number, and runs of equal length
            // compare as text. Nothing is converted, so a run of any length works.
            if (da.size() != db.size())
                return da.size() < db.size();
            if (da != db)
                return da < db;
            i = ei;
            j = ej;
            continue;
        }
        if (a[i] != b[j])
            return static_cast<unsigned char>(a[i]) < static_cast<unsigned char>(b[j]);
        ++i;
        ++j;
    }
    // One string is used up here, so the one with nothing left comes first: "U1" before "U1-1".
    if ((a.size() - i) != (b.size() - j))
        return a.size() - i < b.size() - j;
    return a < b; // equal in natural order: leading zeros decide
}

Netlist buildNetlist(const BoardModel &model, const CopperConnection &copper) {
    Netlist out;
    const std::size_t padCount = copper.padItem.size();
    out.pins.resize(padCount);
    out.padNet.assign(padCount, std::string());
    out.viaNet.assign(copper.viaItem.size(), std::string());
    std::vector<Point> padAt(padCount);
    {
        // The index follows the model's pad order, which has to match that of copper.padItem.
        std::size_t i = 0;
        for (const PadView pad : model.pads()) {
            out.pins[i].pad = std::string(pad.name().text);
            padAt[i] = {pad.x().mil(), pad.y().mil()};
            ++i;
        }
    }
    for (const ComponentView component : model.components()) {
        const IndexRange pads = component.pads();
        // Clamped to the pads the copper knows. A pad in no component keeps an empty designator.
        for (std::size_t p = pads.begin; p < pads.end && p < padCount; ++p)
            out.pins[p].designator = std::string(component.designator().text);
    }

    // The copper's groups, in the order of its contacts.
    CopperGroups groups(copper.items.size());
    for (const CopperContact &contact : copper.contacts)
        groups.join(contact.first, contact.second);

    const BoardModel::Nets nets = model.nets();
    if (!nets.empty()) {
        out.fromNetdef = true;
        // Several pads may share one pin name, and each then takes the net. Pads with no copper
        // item are left out, so the item lookups made through this map need no NoItem test.
        std::map<std::string, std::vector<std::size_t>> padsByPin;
        for (std::size_t p = 0; p < padCount; ++p) {
            if (copper.padItem[p] != CopperConnection::NoItem && !out.pins[p].designator.empty())
                padsByPin[out.pins[p].name()].push_back(p);
        }
        // Each net's pads; a label on each copper item that holds a pin.
        constexpr std::size_t NoNet = static_cast<std::size_t>(-1);
        std::vector<std::string> names;
        std::vector<std::vector<std::size_t>> netPads;
        std::vector<std::size_t> label(copper.items.size(), NoNet);
        for (const NetView net : nets) {
            const std::size_t n = names.size();
            names.emplace_back(net.name().text);
            netPads.emplace_back();
            for (std::size_t m = 0; m < net.memberCount(); ++m) {
                const std::string member(net.member(m).text.text);
                const auto found = padsByPin.find(member);
                if (found == padsByPin.end()) {
                    out.warnings.push_back(model.boardPath() + ":" + std::to_string(net.line()) +
                                           ": net \"" + names[n] + "\" names " + member +
                                           ", which no pad of the board is");
                    continue;
                }
                for (const std::size_t p : found->second) {
                    netPads[n].push_back(p);
                    // The first net to name a pad, or to reach a copper item, keeps it.
                    if (out.padNet[p].empty())
                        out.padNet[p] = names[n];
                    if (label[copper.padItem[p]] == NoNet)
                        label[copper.padItem[p]] = n;
                }
            }
        }
        // Shorts: copper that joins items labelled with two nets, found where
        // the joining happens.
        CopperGroups replay(copper.items.size());
        // Joins the contacts a second time, one by one, since the finished groups no longer tell
        // which contact brought two nets together. Indexed by group root; at the start each item
        // stands for itself, so its label serves.
        std::vector<std::size_t> groupNet = label;
        std::set<std::pair<std::string, std::string>> seen;
        for (const CopperContact &contact : copper.contacts) {
            const std::size_t a = replay.root(contact.first);
            const std::size_t b = replay.root(contact.second);
            if (a == b)
                continue;
            const std::size_t na = groupNet[a];
            const std::size_t nb = groupNet[b];
            const std::size_t joined = replay.join(a, b);
            // The joined group keeps the net listed first. If nets 0 and 2 meet, the group goes on
            // as 0, and a later contact with net 1 is reported as a short of 0 and 1.
            groupNet[joined] = na == NoNet ? nb : nb == NoNet ? na : std::min(na, nb);
            // Names are compared, not indexes, because two entries may carry the same name.
            if (na != NoNet && nb != NoNet && names[na] != names[nb]) {
                std::string first = names[na];
                std::string second = names[nb];
                // Putting the pair in natural order makes A with B and B with A the same entry in
                // seen, so a pair is reported once, at the contact that first joined it.
                if (naturalLess(second, first))
                    std::swap(first, second);
                if (seen.insert({first, second}).second)
                    out.shorts.push_back({first, second, contact.at});
            }
        }
        // Opens: a net's pins in more than one group.
        for (std::size_t n = 0; n < names.size(); ++n) {
            std::map<std::size_t, std::size_t> parts; // group root to its first pin (natural order)
            for (const std::size_t p : netPads[n]) {
                const std::size_t root = groups.root(copper.padItem[p]);
                auto [at, added] = parts.emplace(root, p);
                // emplace leaves an existing entry alone, so a naturally earlier pin has to
                // replace it here.
                if (!added && naturalLess(out.pins[p].name(), out.pins[at->second].name()))
                    at->second = p;
            }
            // The comma keeps both additions under the if. Nets with fewer than two matched pads
            // are not counted.
            if (netPads[n].size() >= 2)
                ++out.netCount, out.pinCount += netPads[n].size();
            if (parts.size() < 2)
                continue;
            std::vector<std::size_t> firsts;
            for (const auto &[root, p] : parts)
                firsts.push_back(p);
            // The map is ordered by root, which means nothing to a reader, so the parts are listed
            // by their first pins instead.
            std::sort(firsts.begin(), firsts.end(), [&](std::size_t x, std::size_t y) {
                return naturalLess(out.pins[x].name(), out.pins[y].name());
            });
            NetOpen open;
            open.net = names[n];
            for (const std::size_t p : firsts) {
                open.pins.push_back(out.pins[p].name());
                // Runs parallel to pins: each place is that of the pin just added.
                open.places.push_back(padAt[p]);
            }
            out.opens.push_back(std::move(open));
        }
        // A via takes the net of its copper's pins.
        std::vector<std::size_t> rootNet(copper.items.size(), NoNet);
        for (std::size_t i = 0; i < copper.items.size(); ++i) {
            if (label[i] != NoNet) {
                std::size_t &r = rootNet[groups.root(i)];
                // Copper shorting several nets takes the one listed first, the same choice as in
                // the short search.
                r = std::min(r, label[i]);
            }
        }
        for (std::size_t v = 0; v < copper.viaItem.size(); ++v) {
            const std::size_t r = rootNet[groups.root(copper.viaItem[v])];
            out.viaNet[v] = r == NoNet ? "N/C" : names[r];
        }
        // A pad on copper that no net names is marked here, whatever its copper touches; a pad
        // without copper keeps an empty name.
        for (std::size_t p = 0; p < padCount; ++p) {
            if (copper.padItem[p] != CopperConnection::NoItem && out.padNet[p].empty())
                out.padNet[p] = "N/C";
        }
        return out;
    }

    // Derived: each group named after its first pin.
    struct GroupNames {
        std::string pin;
        std::size_t pins = 0;
        std::size_t vias = 0;
        std::size_t firstVia = CopperConnection::NoItem;
        Point firstPad;
    };
    std::map<std::size_t, GroupNames> byRoot;
    for (std::size_t p = 0; p < padCount; ++p) {
        if (copper.padItem[p] == CopperConnection::NoItem)
            continue;
        GroupNames &g = byRoot[groups.root(copper.padItem[p])];
        const std::string name = out.pins[p].name();
        // The naturally first pin names the group, whatever the board order: with U1-10 and U1-2
        // it is U1-2. An empty name is passed over.
        if (!name.empty() && (g.pin.empty() || naturalLess(name, g.pin)))
            g.pin = name;
        if (g.pins++ == 0)
            g.firstPad = padAt[p];
    }
    // A via's item is used without a NoItem test, so each via must have one.
    for (std::size_t v = 0; v < copper.viaItem.size(); ++v) {
        GroupNames &g = byRoot[groups.root(copper.viaItem[v])];
        if (g.vias++ == 0)
            g.firstVia = v;
    }
    // The order of the tests decides. A lone pad without a via is unconnected, but one joined to a
    // via is named after its pin. Groups without a pin name take the place of their first pad or,
    // if they hold a via, of their first via. Called only for items of pads and vias counted
    // above, so the lookup finds an existing group.
    const auto netOf = [&](std::size_t item) -> std::string {
        const GroupNames &g = byRoot[groups.root(item)];
        if (g.pins == 1 && g.vias == 0)
            return "N/C";
        if (!g.pin.empty())
            return g.pin;
        if (g.vias == 0)
            return "PAD-" + coordinate(g.firstPad.x) + "-" + coordinate(g.firstPad.y);
        const Point at = copper.items[copper.viaItem[g.firstVia]].at;
        return "VIA-" + coordinate(at.x) + "-" + coordinate(at.y);
    };
    for (std::size_t p = 0; p < padCount; ++p) {
        if (copper.padItem[p] != CopperConnection::NoItem)
            out.padNet[p] = netOf(copper.padItem[p]);
    }
    for (std::size_t v = 0; v < copper.viaItem.size(); ++v)
        out.viaNet[v] = netOf(copper.viaItem[v]);
    // Only groups of two or more pads count as nets; vias add nothing to the pin count.
    for (const auto &[root, g] : byRoot) {
        if (g.pins >= 2)
            ++out.netCount, out.pinCount += g.pins;
    }
    return out;
}

} // namespace vesk
