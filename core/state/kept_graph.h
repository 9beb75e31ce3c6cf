#pragma once

#include <string>

namespace corvane {

// The graph a file kept for later was dropped for, as the list keeps it.
struct KeptGraph {
    std::string id;
    std::string name;

    bool operator==(const KeptGraph&) const = default;
};

}  // namespace corvane
