#include "cli/batch_pipeline.h"

#include <condition_variable>
#include <exception>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "cli/chunk_queue.h"

namespace foliara::cli {
namespace {

// Leaves a compute thread takes at a time: long enough (some 100 us) that
// taking them costs nothing, short enough that the threads end a chunk
// together.
constexpr std::size_t kBlockLeaves = 4;

struct Chunk {
    Chunk(std::size_t leafCapacity, BatchDtype dtype, bool formatsText) {
        std::size_t values = leafCapacity * kBatchValuesPerLeaf;
        leaves.reserve(leafCapacity);
        // Every value is written before it is read: no zero-filling.
        if (dtype == BatchDtype::Float32)
            floats = std::make_unique_for_overwrite<float[]>(values);
        else
            doubles = std::make_unique_for_overwrite<double[]>(values);
        if (formatsText) texts.resize(leafCapacity);
    }

    // Where this filling's results go: the buffers below, or the file itself.
    void placeResults(void* inPlace) {
        doubleResults = floats || !inPlace ? doubles.get() : static_cast<double*>(inPlace);
        floatResults = !floats || !inPlace ? floats.get() : static_cast<float*>(inPlace);
    }

    std::vector<LeafParameters> leaves;
    std::unique_ptr<double[]> doubles;
    std::unique_ptr<float[]> floats;
    double* doubleResults = nullptr;
    float* floatResults = nullptr;
    std::vector<std::string> texts;  // one CSV row a leaf, their capacity kept
    std::size_t bytesRead = 0;
    std::size_t nextLeaf = 0;  // the first leaf no thread has taken
    std::size_t doneLeaves = 0;
};

// Leaves [first, first + count) of a chunk.
struct Block {
    Chunk* chunk = nullptr;
    std::size_t first = 0, count = 0;
};

// Hands blocks of the parsed chunks, in order, to the compute threads, and
// tells the writer when a chunk is complete. A thread with nothing to do
// sleeps on a condition variable rather than spinning in a barrier, which
// on a loaded machine would take the cores the other threads need.
class WorkBoard {
public:
    explicit WorkBoard(ChunkQueue<Chunk>& parsed) : parsed_(parsed) {}

    // The next block; an empty one once every chunk is taken.
    Block take() {
        std::lock_guard lock(takeMutex_);
        if (!current_) current_ = parsed_.pop();
        if (!current_) return {};
        Block block{current_, current_->nextLeaf,
                    std::min(kBlockLeaves, current_->leaves.size() - current_->nextLeaf)};
        current_->nextLeaf += block.count;
        // Let go of a chunk once it is all taken: once complete it goes to the
        // writer and back to the reader, which fills it anew.
        if (current_->nextLeaf == current_->leaves.size()) current_ = nullptr;
        return block;
    }

    void finish(const Block& block) {
        {
            std::lock_guard lock(doneMutex_);
            block.chunk->doneLeaves += block.count;
            if (block.chunk->doneLeaves < block.chunk->leaves.size()) return;
        }
        done_.notify_all();
    }

    void waitUntilComplete(const Chunk& chunk) {
        std::unique_lock lock(doneMutex_);
        done_.wait(lock, [&] { return chunk.doneLeaves == chunk.leaves.size(); });
    }

private:
    ChunkQueue<Chunk>& parsed_;
    std::mutex takeMutex_;
    Chunk* current_ = nullptr;
    std::mutex doneMutex_;
    std::condition_variable done_;
};

// One block: its leaves' results, then their rows.
void computeBlock(const BatchEngine& engine, const BatchOutput& out, const Block& block) {
    Chunk& chunk = *block.chunk;
    std::span leaves = std::span(chunk.leaves).subspan(block.first, block.count);
    std::size_t offset = block.first * kBatchValuesPerLeaf;
    if (chunk.floatResults)
        engine.computeOnThisThread(leaves, chunk.floatResults + offset);
    else
        engine.computeOnThisThread(leaves, chunk.doubleResults + offset);
    if (!out.formatsText()) return;
    for (std::size_t k = block.first; k < block.first + block.count; ++k)
        out.formatLeaf(chunk.leaves[k], chunk.doubleResults + k * kBatchValuesPerLeaf,
                       chunk.texts[k]);
}

}  // namespace

PipelineOutcome runBatchPipeline(LeafTableReader& reader, const BatchEngine& engine,
                                 BatchOutput& out, BatchDtype dtype, int threads,
                                 const PipelineProgress& progress, PipelineShape shape) {
    std::vector<std::unique_ptr<Chunk>> chunks;
    // free: chunks to read into; parsed: read, for the compute threads; inOrder:
    // the same, for the writer, which takes each once it is complete.
    ChunkQueue<Chunk> free, parsed, inOrder;
    for (std::size_t k = 0; k < shape.chunksInFlight; ++k) {
        chunks.push_back(std::make_unique<Chunk>(shape.chunkLeaves, dtype, out.formatsText()));
        free.push(chunks.back().get());
    }

    std::exception_ptr readError;
    std::thread readerThread([&] {
        try {
            while (Chunk* chunk = free.pop()) {
                reader.readChunk(shape.chunkLeaves, chunk->leaves);
                if (chunk->leaves.empty()) break;
                chunk->bytesRead = reader.bytesRead();
                chunk->nextLeaf = chunk->doneLeaves = 0;
                chunk->placeResults(out.resultsInPlace(chunk->leaves.size()));
                inOrder.push(chunk);
                parsed.push(chunk);
            }
        } catch (...) {
            readError = std::current_exception();
        }
        inOrder.close();
        parsed.close();
    });

    WorkBoard board(parsed);
    PipelineOutcome outcome;
    std::thread writerThread([&] {
        while (Chunk* chunk = inOrder.pop()) {
            board.waitUntilComplete(*chunk);
            std::size_t count = chunk->leaves.size();
            if (outcome.written) {
                outcome.written =
                    out.write(chunk->leaves, {chunk->doubleResults, chunk->floatResults},
                              std::span(chunk->texts).first(chunk->texts.empty() ? 0 : count));
                outcome.leaves += count;
                if (progress) progress(chunk->bytesRead, outcome.leaves);
            }
            // After a write error the reader gets no more chunks and stops;
            // what is under way drains through here unwritten.
            if (outcome.written) free.push(chunk);
            else free.close();
        }
    });

#pragma omp parallel num_threads(threads)
    for (Block block = board.take(); block.chunk; block = board.take()) {
        computeBlock(engine, out, block);
        board.finish(block);
    }
    writerThread.join();
    free.close();
    readerThread.join();
    if (readError) std::rethrow_exception(readError);
    return outcome;
}

}  // namespace foliara::cli
