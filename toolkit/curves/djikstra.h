#pragma once
// A graph of nodes built from the caller's identifiers and links, answering shortest paths
// in number of hops.
#include <climits>
#include <vector>

namespace Moonfern::Utils {

class Djikstra {
public:
    struct Node {
        int instanceID = 0;
        bool allLink = false;
        int distanceValue = INT_MAX;
        int nodeFromID = -1;
        // Neighbours: the caller's identifiers until the node they name is added, then its id.
        std::vector<int> linkTo;
        int id = 0;
        // Which entries of linkTo have been matched to a node; the others name nodes the
        // graph does not know and are never followed.
        std::vector<bool> linkKnown;
    };

    // Adds a node linked to the nodes of the identifiers `linkTo`; returns its id.
    int AddNode(int instanceID, std::vector<int> linkTo);
    // Node ids from `to` back to `from`; only `to` when it cannot be reached. Empty when
    // either id is not a node.
    std::vector<int> ShortestPath(int from, int to);
    // The neighbour of `from` with the smallest distance of the last search; -1 when none.
    int ClosesetNode(int from);

    const std::vector<Node>& Nodes() const { return _nodes; }
    std::size_t Count() const { return _nodes.size() + _unCachedNodes.size(); }

private:
    void Cache();

    std::vector<Node> _unCachedNodes;
    std::vector<Node> _nodes;
    bool editSinceCached = false;
};

}  // namespace Moonfern::Utils
