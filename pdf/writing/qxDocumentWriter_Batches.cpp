// The numbered objects of both stores, written on two threads. Every object is
// encrypted with its own key and its text depends only on the object and the
// stores, which stay unchanged while they are written: both threads see them
// through one const text builder and a const list of the objects, so the texts of
// consecutive objects (a run) can be built apart from the output: a helper
// thread and the calling thread each build whichever run comes next, and the
// calling thread writes the built runs in store order, recording offsets and
// progress exactly as writing one object after the other would. A run's text
// is bounded by bytes and few runs are held at once, so memory stays bounded
// however large the document.
#include <algorithm>
#include <array>
#include <condition_variable>
#include <list>
#include <exception>
#include <functional>
#include <mutex>
#include <thread>
#include <utility>

#include "qxDocumentWriter.h"
#include "qxObjectTextBuilder.h"

namespace qx {

namespace {

// Up to this many objects are written on the calling thread alone; the first
// runs of a larger document have as many, until the size of a text is known.
constexpr size_t kFirstRunObjects = 64;
// No run has more objects than this, however small they are.
constexpr size_t kMaxRunObjects = 1 << 16;

// How many objects the next run gets: about enough for runBytes of text, by
// the average size of the texts built so far.
class TRunSizer {
public:
    explicit TRunSizer(size_t runBytes) : runBytes_(runBytes) {}

    void Add(size_t textBytes, size_t objects) {
        bytes_ += textBytes;
        objects_ += objects;
    }

    size_t Objects() const {
        if (objects_ == 0) return kFirstRunObjects;
        const double perObject = static_cast<double>(std::max<size_t>(bytes_, 1)) / static_cast<double>(objects_);
        return std::clamp<size_t>(static_cast<size_t>(static_cast<double>(runBytes_) / perObject), 1, kMaxRunObjects);
    }

private:
    size_t runBytes_;
    size_t bytes_ = 0;
    size_t objects_ = 0;
};

// Runs of consecutive objects, handed out in store order to whichever
// thread asks first: a helper thread builds runs as long as there are
// buffers free, the calling thread builds runs while the oldest one is not
// ready yet and takes the built runs in order. A run whose text grew too
// large stops early and hands the rest of its objects back as a run of
// their own, next in order, for either thread to take. At most kBuffers runs
// are held at a time. What the helper raises reaches the calling thread as
// the same exception; when the queue goes, the helper ends after the run in
// hand.
template <class TBatch>
class TRunQueue {
public:
    // Builds the objects [from, to) into the batch and returns where it
    // stopped: the objects from there to `to` are queued again.
    using TBuild = std::function<size_t(size_t from, size_t to, TBatch& batch)>;

    // The helper starts at once with the first run.
    TRunQueue(size_t count, size_t runBytes, TBuild build)
        : count_(count), sizer_(runBytes), build_(std::move(build)) {
        TSlot* first = Claim();
        thread_ = std::thread([this, first] { BuildOnHelper(first); });
    }
    TRunQueue(const TRunQueue&) = delete;
    TRunQueue& operator=(const TRunQueue&) = delete;
    ~TRunQueue() {
        {
            std::lock_guard lock(mutex_);
            quit_ = true;
        }
        changed_.notify_all();
        if (thread_.joinable()) thread_.join();
    }

    // The oldest run, once built; nullptr when every run has been taken.
    // Hand it back with ReleaseOldest before asking again.
    const TBatch* Oldest() {
        std::unique_lock lock(mutex_);
        for (;;) {
            if (error_) std::rethrow_exception(error_);
            if (!inOrder_.empty() && inOrder_.front().Built) return inOrder_.front().Batch;
            if (inOrder_.empty() && next_ == count_) return nullptr;
            if (CanClaim()) {
                Build(lock, Claim());
                continue;
            }
            changed_.wait(lock);
        }
    }

    void ReleaseOldest() {
        {
            std::lock_guard lock(mutex_);
            free_.push_back(inOrder_.front().Batch);
            inOrder_.pop_front();
        }
        changed_.notify_all();
    }

private:
    static constexpr size_t kBuffers = 8;

    // Objects [From, To) in output order; Batch is null until a thread takes them.
    struct TSlot {
        size_t From, To;
        TBatch* Batch = nullptr;
        bool Built = false;
    };

    TSlot* FirstUnclaimed() {
        for (TSlot& slot : inOrder_)
            if (!slot.Batch) return &slot;
        return nullptr;
    }

    // With the lock held, as everything below.
    bool CanClaim() { return !free_.empty() && (next_ < count_ || FirstUnclaimed()); }

    // No run is left to take, nor can one appear.
    bool AllTaken() { return next_ == count_ && !FirstUnclaimed() && building_ == 0; }

    // Takes the earliest objects nobody has taken, and a free buffer for them.
    TSlot* Claim() {
        TSlot* slot = FirstUnclaimed();
        if (!slot) {
            const size_t from = next_;
            next_ = std::min(count_, from + sizer_.Objects());
            slot = &inOrder_.emplace_back(TSlot{from, next_});
        }
        slot->Batch = free_.back();
        free_.pop_back();
        return slot;
    }

    // Builds a claimed run without the lock and marks it built; objects it
    // left are queued right behind it.
    void Build(std::unique_lock<std::mutex>& lock, TSlot* slot) {
        ++building_;
        lock.unlock();
        size_t stopped;
        try {
            stopped = build_(slot->From, slot->To, *slot->Batch);
        } catch (...) {
            lock.lock();
            --building_;
            throw;
        }
        lock.lock();
        --building_;
        if (stopped < slot->To) {
            auto at = std::find_if(inOrder_.begin(), inOrder_.end(), [slot](const TSlot& s) { return &s == slot; });
            inOrder_.insert(std::next(at), TSlot{stopped, slot->To});
            slot->To = stopped;
        }
        slot->Built = true;
        sizer_.Add(slot->Batch->Text.size(), slot->Batch->Starts.size());
        changed_.notify_all();
    }

    void BuildOnHelper(TSlot* slot) {
        std::unique_lock lock(mutex_);
        try {
            for (;;) {
                Build(lock, slot);
                changed_.wait(lock, [this] { return quit_ || AllTaken() || CanClaim(); });
                if (quit_ || !CanClaim()) return;
                slot = Claim();
            }
        } catch (...) {
            if (!lock.owns_lock()) lock.lock();
            error_ = std::current_exception();
            changed_.notify_all();
        }
    }

    const size_t count_;
    TRunSizer sizer_;
    TBuild build_;
    std::mutex mutex_;
    std::condition_variable changed_;
    std::array<TBatch, kBuffers> batches_;
    std::vector<TBatch*> free_ = [this] {
        std::vector<TBatch*> all;
        for (TBatch& batch : batches_) all.push_back(&batch);
        return all;
    }();
    std::list<TSlot> inOrder_;  // oldest first; a slot keeps its address
    size_t next_ = 0;           // the first object not in a slot yet
    size_t building_ = 0;       // runs being built right now
    bool quit_ = false;
    std::exception_ptr error_;
    std::thread thread_;  // started once everything it uses exists
};

}  // namespace

// The texts of consecutive objects of the list, built apart from the output.
struct TqxDocumentWriter::TqxTextBatch {
    size_t First = 0;                // index of its first object in the list
    std::string Text;
    std::vector<size_t> Starts;      // where each object's text begins in Text
    size_t End() const { return First + Starts.size(); }
};

// The objects to write. An object is found by its position among all stored
// objects, so that a large document needs one small number per object
// written rather than two words.
struct TqxDocumentWriter::TqxObjectsToWrite {
    TqxObjectsToWrite(const TqxPDFObjectStore& loaded, const TqxPDFObjectStore& saved)
        : Loaded(loaded), Saved(saved), StoredCount(static_cast<int64_t>(loaded.Count()) + saved.Count()) {
        for (int position = 0; position < StoredCount; ++position)
            if (Stored(position).UseCount != 0) Positions.push_back(static_cast<uint32_t>(position));
    }

    const TqxPDFIndirectObject& Stored(int position) const {
        return position < Loaded.Count() ? *Loaded.GetObject(position) : *Saved.GetObject(position - Loaded.Count());
    }
    const TqxPDFIndirectObject& Object(size_t index) const { return Stored(static_cast<int>(Positions[index])); }

    const TqxPDFObjectStore& Loaded;
    const TqxPDFObjectStore& Saved;
    const int64_t StoredCount;
    std::vector<uint32_t> Positions;  // of each object to write, in store order
};

// The progress over every stored object, on the calling thread only.
struct TqxDocumentWriter::TqxStoredProgress {
    // One progress step per stored object, written or not, up to count.
    void CountUpTo(int64_t count) {
        for (; Counted < count; ++Counted) Writer.Progress(static_cast<int>((Counted + 1) * 100 / StoredCount));
    }

    const TqxDocumentWriter& Writer;
    const int64_t StoredCount;
    int64_t Counted = 0;
};

namespace {

// Builds the texts of the objects from `from` on, up to `to`, until the text
// passes limit bytes (the first object always goes in). Runs on either thread.
template <class TBatch, class TObjects>
void BuildTextBatch(const TqxObjectTextBuilder& text, const TObjects& objects, size_t from, size_t to,
                    size_t limit, TBatch& batch) {
    batch.First = from;
    batch.Text.clear();
    batch.Starts.clear();
    for (size_t i = from; i < to && (i == from || batch.Text.size() < limit); ++i) {
        batch.Starts.push_back(batch.Text.size());
        text.AppendIndirectObjectText(batch.Text, objects.Object(i));
    }
}

}  // namespace

void TqxDocumentWriter::WriteNumberedObjects() {
    const TqxObjectsToWrite objects(model_.Objects, *saveObjects_);
    const TqxObjectTextBuilder text = TextBuilder();
    TqxStoredProgress progress{*this, objects.StoredCount};
    const size_t count = objects.Positions.size();
    const size_t limit = 2 * runBytes_;
    xrefOffsets_.reserve(xrefOffsets_.size() + count);
    if (count <= kFirstRunObjects) {
        TqxTextBatch batch;
        for (size_t from = 0; from < count; from = batch.End()) {
            BuildTextBatch(text, objects, from, count, limit, batch);
            WriteTextBatch(objects, progress, batch);
        }
    } else {
        // All the helper thread may touch: the const builder and list, not
        // the writer (its output, offsets and model stay on this thread).
        // Objects a run leaves for being too many bytes go back to the queue.
        auto build = [&text, &objects, limit](size_t from, size_t to, TqxTextBatch& batch) {
            BuildTextBatch(text, objects, from, to, limit, batch);
            return batch.End();
        };
        TRunQueue<TqxTextBatch> runs(count, runBytes_, build);
        while (const TqxTextBatch* built = runs.Oldest()) {
            WriteTextBatch(objects, progress, *built);
            runs.ReleaseOldest();
        }
    }
    progress.CountUpTo(objects.StoredCount);
}

void TqxDocumentWriter::WriteTextBatch(const TqxObjectsToWrite& objects, TqxStoredProgress& progress,
                                       const TqxTextBatch& batch) {
    const int64_t base = output_->Size();
    output_->WriteString(batch.Text);
    if (events_.ObjectTextWritten) events_.ObjectTextWritten(static_cast<int64_t>(batch.Text.size()));
    for (size_t k = 0; k < batch.Starts.size(); ++k) {
        const int64_t position = objects.Positions[batch.First + k];
        progress.CountUpTo(position);
        xrefOffsets_.push_back(base + static_cast<int64_t>(batch.Starts[k]));
        progress.CountUpTo(position + 1);
    }
}

}  // namespace qx
