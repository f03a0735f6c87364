/*
 * Builds a directed graph whose links start as the caller's identifiers and become node ids once
 * the named node exists, then searches it breadth first. New nodes wait in a list of their own and
 * join the searched list at the next query. A search leaves its distances in the nodes, and the
 * closest-neighbour query reads them, so the search has to come first.
 */
#include "toolkit/curves/djikstra.h"

#include <deque>

#include "engine/log.h"

namespace Moonfern::Utils {

int Djikstra::AddNode(int instanceID, std::vector<int> linkTo) {
    Node added;
    added.instanceID = instanceID;
    // Numbered by every node present, so that ids stay indices after a search has cached
    // the earlier ones.
    added.id = static_cast<int>(Count());
    added.linkTo = std::move(linkTo);
    added.linkKnown.assign(added.linkTo.size(), false);
    // Matches links in both directions. A matched entry holds an id, and linkKnown keeps that id
    // from being read as an identifier: once 50 has become id 0, a later node with identifier 0
    // must not match it.
    auto link = [&added](Node& other) {
        for (std::size_t i = 0; i < added.linkTo.size(); ++i)
            if (!added.linkKnown[i] && added.linkTo[i] == other.instanceID) {
                added.linkTo[i] = other.id;
                added.linkKnown[i] = true;
            }
        for (std::size_t i = 0; i < other.linkTo.size(); ++i)
            if (!other.linkKnown[i] && other.linkTo[i] == added.instanceID) {
                other.linkTo[i] = added.id;
                other.linkKnown[i] = true;
            }
    };
    for (Node& n : _nodes) link(n);
    for (Node& n : _unCachedNodes) link(n);
    _unCachedNodes.push_back(std::move(added));
    editSinceCached = true;
    return _unCachedNodes.back().id;
}

void Djikstra::Cache() {
    // Moved in order of adding, which keeps each id equal to its index in _nodes.
    for (Node& n : _unCachedNodes) _nodes.push_back(std::move(n));
    _unCachedNodes.clear();
    editSinceCached = false;
}

std::vector<int> Djikstra::ShortestPath(int from, int to) {
    if (editSinceCached) Cache();
    const int count = static_cast<int>(_nodes.size());
    if (from < 0 || from >= count || to < 0 || to >= count) {
        engine::log::warning("Djikstra.ShortestPath: no node " + std::to_string(from < 0 || from >= count ? from : to));
        return {};
    }
    for (Node& n : _nodes) {
        n.distanceValue = INT_MAX;
        n.nodeFromID = -1;
    }
    _nodes[from].distanceValue = 0;
    std::deque<int> queue{from};
    while (!queue.empty()) {
        const int current = queue.front();
        queue.pop_front();
        const Node& node = _nodes[current];
        for (std::size_t i = 0; i < node.linkTo.size(); ++i) {
            const int next = node.linkTo[i];
            if (!node.linkKnown[i] || next < 0 || next >= count) continue;
            // Only reached nodes are queued, so node.distanceValue is finite here and adding 1
            // cannot overflow INT_MAX.
            if (_nodes[next].distanceValue > node.distanceValue + 1) {
                _nodes[next].distanceValue = node.distanceValue + 1;
                _nodes[next].nodeFromID = current;
                queue.push_back(next);
            }
        }
    }
    // Filled from the target backwards: with links 0 to 1 and 1 to 2, a search from 0 to 2 gives
    // 2, 1, 0.
    std::vector<int> result;
    // Each step goes to a node one hop nearer, so this ends at `from` or at an unreached end.
    for (int at = to; at >= 0; at = _nodes[at].nodeFromID) result.push_back(at);
    return result;
}

int Djikstra::ClosesetNode(int from) {
    if (editSinceCached) Cache();
    if (from < 0 || from >= static_cast<int>(_nodes.size())) return -1;
    const Node& node = _nodes[from];
    int best = -1;
    for (std::size_t i = 0; i < node.linkTo.size(); ++i) {
        const int next = node.linkTo[i];
        if (!node.linkKnown[i] || next < 0 || next >= static_cast<int>(_nodes.size())) continue;
        // Strictly less, so the neighbour listed first wins a tie.
        if (best < 0 || _nodes[next].distanceValue < _nodes[best].distanceValue) best = next;
    }
    return best;
}

}  // namespace Moonfern::Utils
