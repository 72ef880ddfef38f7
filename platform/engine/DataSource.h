#pragma once

namespace engine {

class Dataset;

// What data-aware controls bind to: a dataset, and whether typing into a control may start an edit.
struct DataSource {
    Dataset* dataSet = nullptr;
    bool autoEdit = true;
};

} // namespace engine
