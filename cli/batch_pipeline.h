#pragma once
// foliara-cli batch as a pipeline: a reader thread reads chunks of lines
// ahead, one parallel region kept open for the whole table parses them,
// computes them and formats their CSV rows a few leaves at a time, and a
// writer thread writes each chunk behind, in the table's order, once it is
// complete. The output is byte for byte what reading, computing and writing
// one chunk after the other gives, and a bad line stops it as it stops that.

#include <cstddef>
#include <functional>

#include "data/leaf_table.h"
#include "data/table_writer.h"
#include "model/band_set.h"
#include "model/batch_engine.h"

namespace foliara::cli {

struct PipelineShape {
    // Leaves per chunk: enough to share among all cores, few enough that the
    // chunks in flight, with their CSV text, stay within some tens of megabytes.
    std::size_t chunkLeaves = 512;
    // Being read, computed (by threads that may be a chunk apart) and
    // written, with spares to even out their speeds; their buffers are
    // allocated once.
    std::size_t chunksInFlight = 6;
};

struct PipelineOutcome {
    std::size_t leaves = 0;  // written
    bool written = true;     // false after a write error, after which nothing more is read
};

// Called by the writer after each chunk: the table's bytes read by then, the leaves written.
using PipelineProgress = std::function<void(std::size_t bytesRead, std::size_t leaves)>;

// Every leaf of the reader through the engine on up to `threads` threads (0:
// all processors; see startableTeam, whose ThreadStartError it throws) into
// out, a writer opened for simulatedLeafShape with these values, which the
// caller commits; with `bands`, each quantity's values in those bands. The table's first bad line throws its LeafTableError once every
// thread has stopped; what was written before it is the caller's to discard.
PipelineOutcome runBatchPipeline(LeafTableReader& reader, const BatchEngine& engine,
                                 TableWriter& out, SpectrumValues values, int threads,
                                 const PipelineProgress& progress, PipelineShape shape = {},
                                 const BandSet* bands = nullptr);

}  // namespace foliara::cli
