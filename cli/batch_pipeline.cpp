#include "cli/batch_pipeline.h"

#include <condition_variable>
#include <exception>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "cli/chunk_queue.h"
#include "model/thread_team.h"

namespace foliara::cli {
namespace {

// Leaves a compute thread takes at a time: long enough (some 100 us) that
// taking them costs nothing, short enough that the threads end a chunk
// together.
constexpr std::size_t kBlockLeaves = 4;

constexpr std::size_t kParameterCount = kParameterTable.size();

struct Chunk {
    Chunk(std::size_t leafCapacity, SpectrumValues type, bool formatsText, std::size_t perLeaf)
        : valuesPerLeaf(perLeaf) {
        std::size_t values = leafCapacity * valuesPerLeaf;
        lines.resize(leafCapacity);
        leaves.resize(leafCapacity);
        parameters.resize(leafCapacity * kParameterCount);
        // Every value is written before it is read: no zero-filling.
        if (type == SpectrumValues::Float)
            floats = std::make_unique_for_overwrite<float[]>(values);
        else
            doubles = std::make_unique_for_overwrite<double[]>(values);
        if (formatsText) texts.resize(leafCapacity);
    }

    // Leaves [first, first + count) as the writer takes them.
    TableChunk rows(std::size_t first, std::size_t leafCount) const {
        std::size_t offset = first * valuesPerLeaf;
        return {leafCount, parameters.data() + first * kParameterCount, nullptr,
                doubles ? doubles.get() + offset : nullptr, floats ? floats.get() + offset : nullptr,
                {}};
    }

    std::size_t valuesPerLeaf;         // 3 quantities of the grid or of the bands
    std::vector<LeafTableLine> lines;  // as read; parsed into leaves by the compute threads
    std::vector<LeafParameters> leaves;
    std::vector<double> parameters;  // the leaves' as the table's columns
    std::unique_ptr<double[]> doubles;
    std::unique_ptr<float[]> floats;
    std::vector<std::string> texts;  // one CSV row a leaf, their capacity kept
    std::size_t bytesRead = 0;
    std::size_t count = 0;     // lines read, leaves[0..count) once parsed
    std::size_t nextLeaf = 0;  // the first leaf no thread has taken
    std::size_t doneLeaves = 0;
    std::optional<LeafTableError> badLine;  // the chunk's first, if any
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
                    std::min(kBlockLeaves, current_->count - current_->nextLeaf)};
        current_->nextLeaf += block.count;
        // Let go of a chunk once it is all taken: once complete it goes to the
        // writer and back to the reader, which fills it anew.
        if (current_->nextLeaf == current_->count) current_ = nullptr;
        return block;
    }

    void finish(const Block& block, std::optional<LeafTableError> badLine) {
        {
            std::lock_guard lock(doneMutex_);
            std::optional<LeafTableError>& first = block.chunk->badLine;
            if (badLine && (!first || badLine->place().line < first->place().line))
                first = std::move(badLine);
            block.chunk->doneLeaves += block.count;
            if (block.chunk->doneLeaves < block.chunk->count) return;
        }
        done_.notify_all();
    }

    void waitUntilComplete(const Chunk& chunk) {
        std::unique_lock lock(doneMutex_);
        done_.wait(lock, [&] { return chunk.doneLeaves == chunk.count; });
    }

private:
    ChunkQueue<Chunk>& parsed_;
    std::mutex takeMutex_;
    Chunk* current_ = nullptr;
    std::mutex doneMutex_;
    std::condition_variable done_;
};

// One block: its lines parsed, its leaves' results, then their rows. The
// first bad line of the block is returned and its leaves are not computed.
std::optional<LeafTableError> computeBlock(const LeafTableReader& reader,
                                           const BatchEngine& engine, const BandSet* bands,
                                           const TableWriter& out, const Block& block) {
    Chunk& chunk = *block.chunk;
    try {
        for (std::size_t k = block.first; k < block.first + block.count; ++k)
            chunk.leaves[k] = reader.parseLeaf(chunk.lines[k]);
    } catch (LeafTableError& e) {
        return std::move(e);
    }
    std::span leaves = std::span(chunk.leaves).subspan(block.first, block.count);
    std::size_t offset = block.first * chunk.valuesPerLeaf;
    parameterValues(leaves, chunk.parameters.data() + block.first * kParameterCount, reader.units());
    if (bands) {
        // The grid's values of a block at a time, then each leaf's bands.
        thread_local std::vector<double> grid;
        grid.resize(leaves.size() * kBatchValuesPerLeaf);
        engine.computeOnThisThread(leaves, grid.data());
        for (std::size_t k = 0; k < leaves.size(); ++k)
            for (std::size_t q = 0; q < kBatchQuantities; ++q) {
                const double* in = grid.data() + k * kBatchValuesPerLeaf + q * kSampleCount;
                std::size_t at = offset + k * chunk.valuesPerLeaf + q * bands->size();
                if (chunk.floats) bands->apply(in, chunk.floats.get() + at);
                else bands->apply(in, chunk.doubles.get() + at);
            }
    } else if (chunk.floats) {
        engine.computeOnThisThread(leaves, chunk.floats.get() + offset);
    } else {
        engine.computeOnThisThread(leaves, chunk.doubles.get() + offset);
    }
    if (out.formatsRows()) {
        TableChunk rows = chunk.rows(block.first, block.count);
        for (std::size_t k = 0; k < block.count; ++k)
            out.formatRow(rows, k, chunk.texts[block.first + k]);
    }
    return std::nullopt;
}

// Fills a chunk with the next lines of the table; false at its end.
bool readChunk(LeafTableReader& reader, PipelineShape shape, Chunk& chunk) {
    chunk.count = reader.readLines(shape.chunkLeaves, chunk.lines);
    if (chunk.count == 0) return false;
    chunk.bytesRead = reader.bytesRead();
    chunk.nextLeaf = chunk.doneLeaves = 0;
    chunk.badLine.reset();
    return true;
}

// A column of a whole chunk in other units than the table is read in.
std::optional<LeafTableError> implausibleColumn(const LeafTableReader& reader, const Chunk& chunk) {
    return reader.implausibleColumn(std::span(chunk.lines).first(chunk.count),
                                    std::span(chunk.leaves).first(chunk.count));
}

bool writeChunk(TableWriter& out, const Chunk& chunk) {
    TableChunk rows = chunk.rows(0, chunk.count);
    rows.formatted = std::span(chunk.texts).first(out.formatsRows() ? chunk.count : 0);
    return out.append(rows);
}

// One thread does everything, chunk after chunk: for a team of one, which
// then needs no thread beyond the caller's (where no other can start).
PipelineOutcome runOnThisThread(LeafTableReader& reader, const BatchEngine& engine,
                                const BandSet* bands, TableWriter& out,
                                const PipelineProgress& progress, PipelineShape shape,
                                Chunk& chunk) {
    PipelineOutcome outcome;
    do {
        std::optional<LeafTableError> badLine =
            computeBlock(reader, engine, bands, out, Block{&chunk, 0, chunk.count});
        if (!badLine) badLine = implausibleColumn(reader, chunk);
        if (badLine) throw *badLine;
        outcome.written = writeChunk(out, chunk);
        outcome.leaves += chunk.count;
        if (progress) progress(chunk.bytesRead, outcome.leaves);
    } while (outcome.written && readChunk(reader, shape, chunk));
    return outcome;
}

// A thread of the pipeline; one that cannot start is a ThreadStartError, as
// for the compute team.
template <typename Work>
std::thread startThread(Work work) {
    try {
        return std::thread(std::move(work));
    } catch (const std::system_error& e) {
        throw ThreadStartError{"could not start the batch's reader and writer threads (" +
                               e.code().message() + "); ask for one thread"};
    }
}

}  // namespace

PipelineOutcome runBatchPipeline(LeafTableReader& reader, const BatchEngine& engine,
                                 TableWriter& out, SpectrumValues values, int threads,
                                 const PipelineProgress& progress, PipelineShape shape,
                                 const BandSet* bands) {
    std::vector<std::unique_ptr<Chunk>> chunks;
    // free: chunks to read into; parsed: read, for the compute threads; inOrder:
    // the same, for the writer, which takes each once it is complete.
    ChunkQueue<Chunk> free, parsed, inOrder;
    for (std::size_t k = 0; k < shape.chunksInFlight; ++k) {
        chunks.push_back(std::make_unique<Chunk>(shape.chunkLeaves, values, out.formatsRows(),
                                                 bands ? kBatchQuantities * bands->size() : kBatchValuesPerLeaf));
        free.push(chunks.back().get());
    }

    // The first chunk is read here: a table shorter than a chunk needs no
    // more threads than it has leaves.
    Chunk* first = free.pop();
    if (!readChunk(reader, shape, *first)) return {};
    // The team, and beside it the reader and the writer.
    const int team = startableTeam(threads, first->count, 2);
    if (team == 1) return runOnThisThread(reader, engine, bands, out, progress, shape, *first);
    inOrder.push(first);
    parsed.push(first);

    std::exception_ptr readError;
    std::thread readerThread = startThread([&] {
        try {
            while (Chunk* chunk = free.pop()) {
                if (!readChunk(reader, shape, *chunk)) break;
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
    // The first bad line in the table's order: that of the first chunk that has one.
    std::optional<LeafTableError> badLine;
    auto writeInOrder = [&] {
        while (Chunk* chunk = inOrder.pop()) {
            board.waitUntilComplete(*chunk);
            if (!chunk->badLine) chunk->badLine = implausibleColumn(reader, *chunk);
            if (chunk->badLine && !badLine) badLine = chunk->badLine;
            if (outcome.written && !badLine) {
                outcome.written = writeChunk(out, *chunk);
                outcome.leaves += chunk->count;
                if (progress) progress(chunk->bytesRead, outcome.leaves);
            }
            // After a bad line or a write error the reader gets no more
            // chunks and stops; what is under way drains through here unwritten.
            if (outcome.written && !badLine) free.push(chunk);
            else free.close();
        }
    };
    std::thread writerThread;
    try {
        writerThread = startThread(writeInOrder);
    } catch (...) {
        // The reader stops at its next chunk; what it has read is not written.
        free.close();
        inOrder.close();
        parsed.close();
        readerThread.join();
        throw;
    }

#pragma omp parallel num_threads(team)
    for (Block block = board.take(); block.chunk; block = board.take()) {
        board.finish(block, computeBlock(reader, engine, bands, out, block));
    }
    writerThread.join();
    free.close();
    readerThread.join();
    // A bad line comes before whatever stopped the reader after it.
    if (badLine) throw *badLine;
    if (readError) std::rethrow_exception(readError);
    return outcome;
}

}  // namespace foliara::cli
