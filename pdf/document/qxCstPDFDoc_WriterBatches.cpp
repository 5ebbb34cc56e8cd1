// The numbered objects of both stores, written on two threads. Every object is
// encrypted with its own key and its text depends only on the object and the
// stores, which stay unchanged while they are written, so the texts of
// consecutive objects (a run) can be built apart from the output: a helper
// thread builds one run while the calling thread builds the next, and the
// calling thread then writes both in store order, recording offsets and
// progress exactly as writing one object after the other would. A run's text
// is bounded by bytes, so memory stays bounded however large the document.
#include <algorithm>
#include <condition_variable>
#include <exception>
#include <functional>
#include <mutex>
#include <thread>
#include <utility>

#include "qxCstPDFDoc.h"

namespace qx {

namespace {

// Up to this many objects are written on the calling thread alone; the first
// run of a larger document has as many.
constexpr size_t kFirstRunObjects = 64;
// No run has more objects than this, however small they are.
constexpr size_t kMaxRunObjects = 1 << 16;

// One thread that runs the tasks the calling thread gives it, one at a time.
// What a task raises reaches the caller through Wait as the same exception.
// When the helper goes, its thread ends after the task in hand.
class THelperThread {
public:
    THelperThread() : thread_([this] { Run(); }) {}
    THelperThread(const THelperThread&) = delete;
    THelperThread& operator=(const THelperThread&) = delete;
    ~THelperThread() {
        {
            std::lock_guard lock(mutex_);
            quit_ = true;
        }
        changed_.notify_all();
        thread_.join();
    }

    // Call only when no task is running (after Wait).
    void Start(std::function<void()> task) {
        {
            std::lock_guard lock(mutex_);
            task_ = std::move(task);
            busy_ = true;
        }
        changed_.notify_all();
    }

    // Waits for the task started last; raises what it raised.
    void Wait() {
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [this] { return !busy_; });
        if (error_) std::rethrow_exception(std::exchange(error_, nullptr));
    }

private:
    void Run() {
        std::unique_lock lock(mutex_);
        for (;;) {
            changed_.wait(lock, [this] { return quit_ || task_; });
            if (quit_) return;
            std::function<void()> task = std::exchange(task_, nullptr);
            lock.unlock();
            std::exception_ptr error;
            try {
                task();
            } catch (...) {
                error = std::current_exception();
            }
            lock.lock();
            error_ = error;
            busy_ = false;
            changed_.notify_all();
        }
    }

    std::mutex mutex_;
    std::condition_variable changed_;
    std::function<void()> task_;
    bool busy_ = false;
    bool quit_ = false;
    std::exception_ptr error_;
    std::thread thread_;  // last: starts once everything it uses exists
};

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

}  // namespace

// The texts of consecutive objects of the list, built apart from the output.
struct TqxCustomPDFDocument::TqxTextBatch {
    size_t First = 0;                // index of its first object in the list
    size_t Requested = 0;            // end of the run it was asked for
    std::string Text;
    std::vector<size_t> Starts;      // where each object's text begins in Text
    bool StoppedForSerial = false;   // the object at End() must be written on its own
    size_t End() const { return First + Starts.size(); }
};

// The objects to write and the progress over every stored object.
struct TqxCustomPDFDocument::TqxObjectsToWrite {
    explicit TqxObjectsToWrite(TqxCustomPDFDocument& document) : Document(document) {}

    // One progress step per stored object, written or not, up to count.
    void CountStoredUpTo(int64_t count) {
        for (; Counted < count; ++Counted) Document.Progress(static_cast<int>((Counted + 1) * 100 / StoredCount));
    }

    TqxCustomPDFDocument& Document;
    std::vector<const TqxPDFIndirectObject*> Objects;  // in store order
    std::vector<int64_t> Positions;                    // of each among all stored objects
    int64_t StoredCount = 0;
    int64_t Counted = 0;
};

void TqxCustomPDFDocument::WriteNumberedObjects() {
    TqxObjectsToWrite objects(*this);
    for (TqxPDFObjectStore* store : {ObjectStore.get(), SaveObjectStore.get()}) {
        for (int i = 0; i < store->Count(); ++i, ++objects.StoredCount) {
            const TqxPDFIndirectObject* object = store->GetObject(i);
            if (object->UseCount == 0) continue;
            objects.Objects.push_back(object);
            objects.Positions.push_back(objects.StoredCount);
        }
    }
    const size_t count = objects.Objects.size();
    TqxTextBatch own, scratch;
    if (count <= kFirstRunObjects) {
        WriteObjectsInOrder(objects, 0, count, scratch);
    } else {
        TqxTextBatch helperBatches[2];
        // Declared last: it is joined before anything its tasks use goes.
        THelperThread helper;
        auto startHelper = [&](TqxTextBatch& batch, size_t from, size_t to) {
            helper.Start([this, &objects, &batch, from, to] { BuildTextBatch(objects, from, to, batch); });
        };
        TRunSizer sizer(writerRunBytes_);
        int current = 0;
        size_t next = kFirstRunObjects;
        startHelper(helperBatches[current], 0, next);
        for (;;) {
            BuildTextBatch(objects, next, std::min(count, next + sizer.Objects()), own);
            helper.Wait();
            const TqxTextBatch& built = helperBatches[current];
            sizer.Add(built.Text.size(), built.Starts.size());
            sizer.Add(own.Text.size(), own.Starts.size());
            // What this thread did not build goes first to the helper's next run.
            next = own.End();
            const bool more = next < count;
            if (more) {
                const size_t to = std::min(count, next + sizer.Objects());
                current ^= 1;
                startHelper(helperBatches[current], next, to);
                next = to;
            }
            WriteTextBatch(objects, built);
            WriteObjectsInOrder(objects, built.End(), built.Requested, scratch);
            WriteTextBatch(objects, own);
            if (!more) break;
        }
    }
    objects.CountStoredUpTo(objects.StoredCount);
}

// Builds the texts of the objects from `from` on, up to `to`, until the text
// passes the batch limit (the first object always goes in) or an object
// must be written on its own.
void TqxCustomPDFDocument::BuildTextBatch(const TqxObjectsToWrite& objects, size_t from, size_t to,
                                          TqxTextBatch& batch) {
    batch.First = from;
    batch.Requested = to;
    batch.Text.clear();
    batch.Starts.clear();
    batch.StoppedForSerial = false;
    const size_t limit = 2 * writerRunBytes_;
    for (size_t i = from; i < to && (i == from || batch.Text.size() < limit); ++i) {
        const size_t start = batch.Text.size();
        try {
            AppendIndirectObjectText(batch.Text, *objects.Objects[i]);
        } catch (const TqxNeedsSerialWrite&) {
            batch.Text.resize(start);
            batch.StoppedForSerial = true;
            return;
        }
        batch.Starts.push_back(start);
    }
}

void TqxCustomPDFDocument::WriteTextBatch(TqxObjectsToWrite& objects, const TqxTextBatch& batch) {
    const int64_t base = OutputFilter->Size();
    OutputFilter->WriteString(batch.Text);
    for (size_t k = 0; k < batch.Starts.size(); ++k) {
        const int64_t position = objects.Positions[batch.First + k];
        objects.CountStoredUpTo(position);
        XRefOffsets.push_back(base + static_cast<int64_t>(batch.Starts[k]));
        objects.CountStoredUpTo(position + 1);
    }
}

// Builds and writes the objects from `from` to `to` on this thread alone.
void TqxCustomPDFDocument::WriteObjectsInOrder(TqxObjectsToWrite& objects, size_t from, size_t to,
                                               TqxTextBatch& scratch) {
    while (from < to) {
        BuildTextBatch(objects, from, to, scratch);
        WriteTextBatch(objects, scratch);
        from = scratch.End();
        if (scratch.StoppedForSerial) {
            const int64_t position = objects.Positions[from];
            objects.CountStoredUpTo(position);
            WriteIndirectObject(*objects.Objects[from]);
            objects.CountStoredUpTo(position + 1);
            ++from;
        }
    }
}

}  // namespace qx
