/*
 * Fills and reads the column store. appendCell and appendNull write a cell's end offset into a
 * 16384-word page and its bytes into the column's current chunk. Readers find a cell's text from
 * the chunk the row belongs to and the previous row's end. Pages and chunks are never reallocated:
 * new ones are published through GrowingArray, whose release stores pair with the acquire loads
 * the readers make. A row becomes visible only when endRow() raises the published count. The
 * cursor and value methods check the field and the position, and raise AppError when either is out
 * of range.
 */
#include "db/core/Recordset.h"

#include "sql/AppError.h"

#include <algorithm>
#include <cstring>
#include <strings.h>

namespace bm::db {

namespace {
// Chunk sizes double from 16 KiB for each new chunk up to this cap; a single larger cell still
// gets a chunk of its own size.
constexpr std::uint32_t kMaxChunkSize = 8u * 1024 * 1024;
// A cell's end offset never exceeds its chunk's capacity, which stays at or below this, so an end
// word never has kNullBit set.
constexpr std::uint32_t kMaxCellSize = 0x7fffffffu;

[[noreturn]] void itemNotFound() {
    throw AppError(kErrItemNotFound, "Recordset",
                   "Item cannot be found in the collection corresponding to the requested name "
                   "or ordinal.");
}
} // namespace

Recordset::Recordset(std::vector<Field> fields)
    : fields_(std::move(fields)), columns_(fields_.size()) {}

template <class T> void Recordset::GrowingArray<T>::push_back(const T &value) {
    const std::size_t n = size_.load(std::memory_order_relaxed);
    if (n == capacity_) {
        // The capacity doubles, starting at 16. The old block stays in blocks_, so a reader that
        // loaded it before the swap still reads valid entries.
        const std::size_t capacity = capacity_ ? capacity_ * 2 : 16;
        auto block = std::make_unique<T[]>(capacity);
        if (n)
            std::copy(data(), data() + n, block.get());
        // The new block is published before entry n is written and size_ is raised. A reader takes
        // the size first and then the block, so every entry it counts is in the block it loads.
        slots_.store(block.get(), std::memory_order_release);
        blocks_.push_back(std::move(block));
        capacity_ = capacity;
    }
    slots_.load(std::memory_order_relaxed)[n] = value;
    size_.store(n + 1, std::memory_order_release);
}

std::uint32_t *Recordset::endSlot(Column &column) {
    const std::size_t row = rows_.load(std::memory_order_relaxed);
    // Row 16384 is page 1, slot 0. A page is added only when the row being built enters a new one.
    // This uses the unpublished row count, so each field's call writes the row in progress.
    const std::size_t page = row >> kPageShift;
    if (page == column.ownedPages.size()) {
        column.ownedPages.emplace_back(new std::uint32_t[kPageSize]);
        column.ends.push_back(column.ownedPages.back().get());
    }
    return &column.ownedPages[page][row & (kPageSize - 1)];
}

void Recordset::appendCell(int field, std::string_view text) {
    Column &column = columns_[field];
    if (text.size() > kMaxCellSize)
        throw AppError(kErrGeneral, "Recordset", "A value is too large to be fetched.");
    const auto size = static_cast<std::uint32_t>(text.size());
    // A new chunk records the row it starts at. Its end offsets restart from zero, which cell()
    // and ColumnCursor rely on when a row is its chunk's first.
    if (column.ownedChunks.empty() || column.capacity - column.used < size) {
        // A fresh chunk rather than a grown buffer: nothing is copied twice, and nothing a
        // reader holds moves.
        const std::uint32_t capacity = std::max(column.nextChunkSize, size);
        // The sizes run 16384, 32768, … up to kMaxChunkSize. A cell larger than that gets a chunk
        // of exactly its size, and the doubling is unaffected.
        column.nextChunkSize = std::min(kMaxChunkSize, column.nextChunkSize * 2);
        column.ownedChunks.emplace_back(new char[capacity]);
        column.chunks.push_back(
            {column.ownedChunks.back().get(), rows_.load(std::memory_order_relaxed)});
        column.chunkBytes += capacity;
        column.capacity = capacity;
        column.used = 0;
    }
    // An empty cell copies nothing; its end equals the previous one, so it reads back as an empty
    // view that is not null.
    if (size)
        std::memcpy(column.ownedChunks.back().get() + column.used, text.data(), size);
    column.used += size;
    *endSlot(column) = column.used;
}

void Recordset::appendNull(int field) {
    // A null keeps the previous end with the top bit set. It takes no text, and a reader of the
    // next row masks the bit off to find that row's start.
    Column &column = columns_[field];
    *endSlot(column) = column.used | kNullBit;
}

void Recordset::checkField(int field) const {
    if (field < 0 || field >= fieldCount())
        itemNotFound();
}

const std::string &Recordset::fieldName(int field) const {
    checkField(field);
    return fields_[field].name;
}

FieldType Recordset::fieldType(int field) const {
    checkField(field);
    return fields_[field].type;
}

int Recordset::fieldIndex(std::string_view name) const {
    for (int i = 0; i < fieldCount(); ++i) {
        const std::string &candidate = fields_[i].name;
        // The size check comes first, so a field name that merely begins with the requested name
        // does not match; the first of equally named fields wins.
        if (candidate.size() == name.size() &&
            strncasecmp(candidate.data(), name.data(), name.size()) == 0)
            return i;
    }
    return -1;
}

void Recordset::moveNext() {
    if (eof())
        throw AppError(kErrGeneral, "Recordset",
                       "Either BOF or EOF is True, or the current record has been deleted.");
    ++position_;
}

std::optional<std::string_view> Recordset::value(int field) const {
    checkField(field);
    if (eof())
        throw AppError(kErrGeneral, "Recordset",
                       "Either BOF or EOF is True, or the current record has been deleted.");
    return cell(position_, field);
}

std::optional<std::string_view> Recordset::value(std::string_view name) const {
    const int field = fieldIndex(name);
    if (field < 0)
        itemNotFound();
    return value(field);
}

std::optional<std::string_view> Recordset::cell(std::size_t row, int field) const {
    const Column &column = columns_[field];
    // For example, row 20000 is read from page 1, slot 3616.
    const std::uint32_t word = column.ends[row >> kPageShift][row & (kPageSize - 1)];
    if (word & kNullBit)
        return std::nullopt;
    // The chunk holding the row: the last one that starts at or before it.
    const std::size_t chunkCount = column.chunks.size();
    const ChunkInfo *chunks = column.chunks.data();
    const ChunkInfo *it =
        std::upper_bound(chunks, chunks + chunkCount, row,
                         [](std::size_t r, const ChunkInfo &c) { return r < c.firstRow; });
    // A row that is not null had a chunk made or chosen when it was appended, so a chunk starting
    // at or before it exists and it - 1 is valid.
    const ChunkInfo &chunk = *(it - 1);
    std::uint32_t start = 0;
    // With ends 5, then null|5, then 12, row 2 spans bytes 5 to 12 of the chunk: the null's masked
    // end is its follower's start.
    if (row > chunk.firstRow)
        start = column.ends[(row - 1) >> kPageShift][(row - 1) & (kPageSize - 1)] & ~kNullBit;
    return std::string_view(chunk.data + start, word - start);
}

Recordset::ColumnCursor::ColumnCursor(const Recordset &recordset, int field)
    : column_(&recordset.columns_.at(field)) {}

std::optional<std::string_view> Recordset::ColumnCursor::next() {
    const auto &column = *static_cast<const Column *>(column_);
    const std::size_t row = row_++;
    // On reaching the next chunk's first row, the start resets to zero. A null row returns without
    // moving previousEnd_, since its end equals the one before.
    if (chunk_ + 1 < column.chunks.size() && column.chunks[chunk_ + 1].firstRow == row) {
        ++chunk_;
        previousEnd_ = 0;
    }
    const std::uint32_t word = column.ends[row >> kPageShift][row & (kPageSize - 1)];
    if (word & kNullBit)
        return std::nullopt;
    const std::uint32_t start = previousEnd_;
    previousEnd_ = word;
    return std::string_view(column.chunks[chunk_].data + start, word - start);
}

std::optional<std::pair<std::size_t, std::size_t>> Recordset::longestCell(int field) const {
    checkField(field);
    ColumnCursor cursor(*this, field);
    std::optional<std::pair<std::size_t, std::size_t>> best;
    std::size_t bestChars = 0;
    const std::size_t rows = recordCount();
    for (std::size_t row = 0; row < rows; ++row) {
        const auto value = cursor.next();
        // A cell has no more characters than bytes: only a longer one needs counting.
        if (!value || value->size() <= bestChars)
            continue;
        std::size_t chars = 0;
        for (char c : *value)
            chars += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
        // The strict comparison keeps the first row among those with the same largest count.
        if (chars > bestChars) {
            bestChars = chars;
            best = std::make_pair(row, chars);
        }
    }
    return best;
}

std::size_t Recordset::memoryBytes() const {
    std::size_t bytes = 0;
    for (const Column &column : columns_)
        bytes += column.ownedPages.size() * kPageSize * sizeof(std::uint32_t) + column.chunkBytes;
    return bytes;
}

} // namespace bm::db
